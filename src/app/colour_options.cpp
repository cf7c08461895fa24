/*
 * Works the colour dialog on state held in the model: a selected slot, the colour being edited and
 * its red, green and blue parts. Scrolls and swatches change that working colour alone;
 * StoreEditColour then copies it through SlotColourField into the defaults record.
 * SelectColourSlot replaces the working colour, so an edit has to be stored before the selection
 * moves. OpenColourDialog has to run first, because it takes the backup that CancelColourDialog
 * can restore.
 */
#include "app/colour_options.h"

#include <algorithm>

#include "model/settings.h"
#include "platform/device_context.h"
#include "platform/ui.h"

namespace {

// The order must match the case numbers in SlotColourField, since a row of the list is used as the
// slot number.
constexpr std::array<const char*, kNamedColourSlots> kNamedEntries{
    "Background",       "Axis",          "Text", "Shaded H/L Region", "Highlighted Region",
    "Horizontal Lines", "Vertical Lines"};

constexpr std::array<uint32_t, kSwatchCount> kSwatches{
    MakeColour(128, 0, 0),   MakeColour(0, 128, 0),     MakeColour(0, 0, 128),    MakeColour(128, 128, 0),
    MakeColour(0, 128, 128), MakeColour(128, 0, 128),   MakeColour(255, 0, 0),    MakeColour(0, 255, 0),
    MakeColour(0, 0, 255),   MakeColour(255, 255, 0),   MakeColour(0, 255, 255),  MakeColour(255, 0, 255),
    MakeColour(0, 0, 0),     MakeColour(192, 192, 192), MakeColour(255, 255, 255)};

// The clamp keeps a stored plot count from indexing past the plot arrays. The list and the field
// lookup share it, so they agree on which plot rows exist.
int PlotCount(const Model& m) { return std::clamp(m.display.nPlots, 0, kMaxPlots); }

}  // namespace

const std::array<uint32_t, kSwatchCount>& SwatchColours() { return kSwatches; }

std::vector<std::string> ColourListEntries(const Model& m) {
    std::vector<std::string> entries(kNamedEntries.begin(), kNamedEntries.end());
    for (int p = 0; p < PlotCount(m); ++p) {
        // Plot elements are stored counting from one: a stored 3 names element index 2.
        const int e = m.defaults.nPlotElement[std::size_t(p)] - 1;
        entries.push_back(ElementName(m, e) + " Data");
    }
    return entries;
}

uint32_t* SlotColourField(Model& m, int slot) {
    DefaultsRecord& d = m.defaults;
    switch (slot) {
        case 0:
            return &d.crBackground;
        case 1:
            return &d.crAxis;
        case 2:
            return &d.crText;
        case 3:
            return &d.crShadedRegion;
        case 4:
            return &d.crHighlightRegion;
        case 5:
            return &d.crHorizontalLines;
        case 6:
            return &d.crVerticalLines;
        default:
            break;
    }
    // Plot slots follow the named ones: slot 7 is plot 0 and slot 9 is plot 2. A negative slot or
    // one past the plots in use ends in nullptr, which callers must test.
    const int p = slot - kNamedColourSlots;
    if (p >= 0 && p < PlotCount(m)) return &d.crPlot[std::size_t(p)];
    return nullptr;
}

uint32_t GetSlotColour(Model& m) {
    const uint32_t* c = SlotColourField(m, m.nColourSlot);
    return c ? *c : 0;
}

void SetSlotColour(Model& m, uint32_t colour) {
    if (uint32_t* c = SlotColourField(m, m.nColourSlot)) *c = colour;
}

int ScrollColourComponent(int value, int code, int thumb) {
    switch (code) {
        case SB_LINEUP:
            value += 1;
            break;
        case SB_LINEDOWN:
            value -= 1;
            break;
        case SB_PAGEUP:
            value += 16;
            break;
        case SB_PAGEDOWN:
            value -= 16;
            break;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            // The bar runs opposite to the component, so a thumb at 55 means 200. This is the
            // inverse of ColourBarPosition.
            value = kColourBarMax - thumb;
            break;
        case SB_TOP:
            value = kColourBarMax;
            break;
        case SB_BOTTOM:
            value = 0;
            break;
        default:
            break;
    }
    // Steps may overshoot and are cut here: a page up from 250 gives 266, which becomes 255.
    return std::clamp(value, 0, kColourBarMax);
}

DataOptions OpenColourDialog(Model& m) {
    m.nColourSlot = 0;
    m.crEditColour = GetSlotColour(m);
    SetEditComponents(m, m.crEditColour);
    // The backup is the whole record, not just its colours, so a restore also reverts anything
    // else changed in it since the dialog opened.
    m.backupDefaults = m.defaults;
    return {m.defaults.bCorrectCameraSignal != 0, m.defaults.bCorrectCountTime != 0,
            m.defaults.bShowWarnings != 0};
}

void SetEditComponents(Model& m, uint32_t colour) {
    m.nRgb = {ColourRed(colour), ColourGreen(colour), ColourBlue(colour)};
}

void ScrollColourBar(Model& m, int k, int code, int thumb) {
    if (k < 0 || k > 2) return;
    m.nRgb[std::size_t(k)] = ScrollColourComponent(m.nRgb[std::size_t(k)], code, thumb);
    // The colour is rebuilt from all three parts, so nRgb must already match crEditColour; the
    // functions that set the colour refresh both.
    m.crEditColour = MakeColour(m.nRgb[0], m.nRgb[1], m.nRgb[2]);
}

void StoreEditColour(Model& m) { SetSlotColour(m, m.crEditColour); }

void SelectColourSlot(Model& m, int slot) {
    if (slot < 0) return;
    m.nColourSlot = slot;
    m.crEditColour = GetSlotColour(m);
    SetEditComponents(m, m.crEditColour);
}

void ChooseSwatch(Model& m, int index) {
    if (index < 0 || index >= kSwatchCount) return;
    m.crEditColour = kSwatches[std::size_t(index)];
    SetEditComponents(m, m.crEditColour);
}

void AcceptColourDialog(Model& m, const DataOptions& options, const std::string& folder) {
    // The working colour is not stored here; what gets written is what StoreEditColour has already
    // put into the record.
    m.defaults.bCorrectCountTime = options.bCorrectCountTime ? 1 : 0;
    m.defaults.bCorrectCameraSignal = options.bCorrectCameraSignal ? 1 : 0;
    m.defaults.bShowWarnings = options.bShowWarnings ? 1 : 0;
    WriteSettings(m, folder);
}

int CancelColourDialog(Model& m, Ui& ui) {
    const int answer = ui.MessageBox(kResetColoursQuestion, kResetColoursCaption, MB_YESNOCANCEL);
    // Any answer but Yes leaves the record as edited, and the caller decides from the answer
    // whether to close.
    if (answer == IDYES) m.defaults = m.backupDefaults;
    return answer;
}

void PaintColourPreview(Model& m, DeviceContext& dc, const Rect& rc, uint32_t colour) {
    const int32_t l = rc.left, t = rc.top, r = rc.right, b = rc.bottom;
    const int32_t half = (b - t) / 2;

    const PenSpec oldPen = dc.SelectPen({PS_SOLID, 1, 0});
    const BrushSpec oldBrush = dc.SelectBrush({m.defaults.crBackground, false});
    // For an odd height the two boxes share one row: with a height of 41, half is 20, the upper
    // box ends at 21 and the lower starts at 20.
    dc.Rectangle(l, t, r, b - half);
    dc.SelectBrush({colour, false});
    dc.Rectangle(l, t + half, r, b);

    const int32_t y0 = t + half - 10;
    const int32_t y1 = y0 - half / 2;
    const int32_t q = (r - l) / 4;
    const int32_t x1 = l + q, x2 = r - q, xm = (l + r) / 2;
    switch (m.nColourSlot) {
        case 1: {  // axis: a dotted base line with one peak
            int32_t x = l;
            for (; x < x1; x += 2) dc.SetPixel(x, y0, colour);
            int32_t y = y0;
            for (x = x1; x <= xm; ++x) {
                dc.SetPixel(x, y, colour);
                // The last step does not climb, so both flanks meet at the same height in the
                // middle column.
                if (x < xm) y -= 5;
            }
            for (x = xm; x < x2; ++x, y += 5) dc.SetPixel(x, y, colour);
            for (x = x2; x <= r; x += 2) dc.SetPixel(x, y, colour);
            break;
        }
        case 4: {  // highlighted region: the word "Text"
            dc.SetBkMode(TRANSPARENT);
            dc.SetTextColor(colour);
            Rect box{l, y1, r, y0};
            dc.DrawText("Text", box, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
            break;
        }
        case 6: {  // vertical lines: a dot pattern
            int32_t y = y1;
            // Starting on an even column makes x % 4 alternate between 0 and 2, so the top of the
            // pattern zigzags by two pixels.
            for (int32_t x = x1 + (x1 & 1); x <= x2; x += 2) {
                y += (x % 4 == 0) ? -2 : 2;
                for (int32_t yy = y; yy < y0; yy += 4) dc.SetPixel(x, yy, colour);
            }
            break;
        }
        default:
            dc.SelectPen({PS_SOLID, 1, colour});
            dc.MoveTo(xm, y0);
            dc.LineTo(xm, y1);
            break;
    }
    dc.SelectBrush(oldBrush);
    dc.SelectPen(oldPen);
    SetEditComponents(m, colour);
}
