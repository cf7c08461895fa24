/*
 * Draws the page's texts: a ruled information box along the bottom edge, and titles and free
 * fields that each stand in a box of their own. InfoBlockCells builds the box's texts from the
 * current section, and DrawInfoBlock sizes the box by the number of rows it gets back. The titles
 * and fields share DrawTitleBox, which measures the text anew on each call and writes the far
 * corner back into the model.
 */
#include "render/text_boxes.h"

#include <cmath>
#include <cstdio>
#include <cstring>

#include "render/core_layout.h"

namespace {

// Rows of the information box are 4 pixels taller than the label font;
// title boxes are grown by 2 pixels on every side around their text.
constexpr int32_t kInfoRowPadding = 4;
constexpr int32_t kTitleBoxMargin = 2;

// Stops at the field's end if no terminator is found, so a field filled to its last byte can still
// be read.
std::string Text(const char* s, std::size_t cap) { return std::string(s, strnlen(s, cap)); }

template <std::size_t N>
std::string Text(const char (&s)[N]) {
    return Text(s, N);
}

// Measures text from the box's top-left corner (page units), stores the far
// corner, then draws the text or erases the box.
void DrawTitleBox(Model& m, DeviceContext& dc, int bDraw, const std::string& text, int fontSize, Rect& box) {
    // The font has to be selected before the text is measured, since the box follows from its
    // size.
    const FontSpec old =
        dc.SelectFont(MakePointFont(kFaceMsSansSerif, fontSize, FW_BOLD, dc.GetDeviceCaps(LOGPIXELSY)));
    dc.SetTextColor(m.defaults.crText);
    dc.SetBkMode(OPAQUE);
    const int32_t x = UnitsToPageX(m, box.left);
    const int32_t y = UnitsToPageY(m, box.top);
    Rect rc{x, y, x, y};
    dc.DrawText(text, rc, DT_CALCRECT);
    // The corner is stored before the margin is added, so the margin does not pile up over
    // repeated calls. It is stored when erasing too.
    box.right = PageXToUnits(m, rc.right);
    box.bottom = PageYToUnits(m, rc.bottom);
    rc.left -= kTitleBoxMargin;
    rc.top -= kTitleBoxMargin;
    rc.right += kTitleBoxMargin;
    rc.bottom += kTitleBoxMargin;
    // The erased area is measured from the text and font size the model holds now, so erase an
    // item before changing either; otherwise parts of the old text can stay on the page.
    if (bDraw)
        dc.DrawText(text, rc, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    else
        dc.FillRect(rc, m.defaults.crBackground);
    dc.SelectFont(old);
}

}  // namespace

// Searches from the end, so a V earlier in the title is not taken for the version mark.
std::string TitleVersion(const char* szTitle) {
    const char* v = std::strrchr(szTitle, 'V');
    if (!v) return {};
    return std::string(Utf8Prefix(v + 1, 4));
}

// Tests for the V itself, so that a title without one gives an empty string and not the bare
// prefix.
std::string VersionSuffix(const char* szTitle) {
    if (!std::strrchr(szTitle, 'V')) return {};
    return " - Vorda-PLOT V" + TitleVersion(szTitle);
}

int32_t RoundedXrfStepMicrons(float fXrfStepSize) {
    const double x = double(fXrfStepSize) * 100;
    const double lo = std::floor(x), hi = std::ceil(x);
    // The nearer whole hundredth wins, and a tie goes up because the comparison is strict: 0.125
    // mm gives 12.5, then 13, and so 130 microns.
    const double n = (x - lo < hi - x) ? lo : hi;
    return int32_t(n) * 10;
}

std::string RadiographNote(const Model& m) {
    const RadiographImage* r = m.pCurRadiograph;
    if (!r || r->nHeight <= 0 || !r->bWidenedFrom8Bit) return {};
    return "8-bit radiograph, widened to 16 bit";
}

// Needs a current section, as pCurSection is used without a test. Each row has four cells, and a
// text that does not apply leaves its cell empty so that the columns keep their places.
std::vector<std::array<std::string, 4>> InfoBlockCells(const Model& m) {
    const CoreSection& cs = *m.pCurSection;
    char buf[160];
    std::vector<std::array<std::string, 4>> rows;

    std::snprintf(buf, sizeof buf, "Date: %02d/%02d/%d", cs.nDay, cs.nMonth, cs.nYear);
    std::string core = "Core: " + Text(cs.szCoreNo), section = "Section: " + Text(cs.szSectionTitle);
    if (IsCoreView(m)) {
        // The core as a whole, then which of its sections the details are of.
        char range[96];
        std::snprintf(range, sizeof range, " - %d sections, %.0f-%.0f mm", SectionsInUse(m), CoreTopDepth(m),
                      CoreBottomDepth(m));
        // Has to be appended before the next snprintf writes over range.
        core += range;
        // nCurSection counts from 0 and the text from 1: index 0 of three sections reads "(1 of
        // 3)".
        std::snprintf(range, sizeof range, " (%d of %d)", m.display.nCurSection + 1, SectionsInUse(m));
        section += range;
    }
    // buf still holds the date here; the XRF row below reuses it for the step size.
    rows.push_back({core, section, "User: " + Text(cs.szUser), buf + VersionSuffix(m.szTitle)});

    const std::string camera = Text(cs.szCameraSignal);
    rows.push_back({"X-Ray tube: " + Text(cs.szTube) + " target",
                    camera.empty() ? std::string() : "Line camera signal " + camera,
                    "Filename: " + Text(cs.szFileName), RadiographNote(m)});

    // The count time alone decides whether the XRF row appears, and with it whether the box has
    // three or four rows.
    if (cs.szCountTime[0] != '\0') {
        std::snprintf(buf, sizeof buf, "Step Size: %i microns", RoundedXrfStepMicrons(cs.fXrfStepSize));
        rows.push_back({"XRF Conditions", Text(cs.szXrfConditions), buf,
                        "Count-time: " + Text(cs.szCountTime) + "/increment"});
    }

    // Built whole, not in a fixed buffer that could cut the unit inside a character.
    const std::string dwell =
        "Dwell time: " + std::to_string(cs.nExposure) + " " + Text(cs.szExposureUnit) + "/increment";
    rows.push_back(
        {"X-radiograph Conditions", Text(cs.szXrayConditions), "Step Size: " + Text(cs.szStepSize), dwell});
    return rows;
}

void DrawInfoBlock(Model& m, DeviceContext& dc, const PageRender& r) {
    const DisplayState& d = m.display;
    if (!d.bInfoOnPlot) return;
    if (d.nZoom > 1) dc.SetWindowOrg(0, r.nOriginY);

    const FontSpec old = dc.SelectFont(r.labelFont);
    // Row height and cell indent come from the label font, so it must already be selected.
    const TextMetric tm = dc.GetTextMetrics();
    const int32_t lh = tm.tmHeight + kInfoRowPadding;
    dc.SetTextColor(m.defaults.crText);
    dc.SetBkMode(TRANSPARENT);

    const auto cells = InfoBlockCells(m);
    const int32_t rows = int32_t(cells.size());
    const int32_t left = d.rcPage.left + d.nLeftMargin;
    const int32_t right = d.rcPage.right - d.nRightMargin;
    // The box stands at the foot of the zoomed page: with zoom 4, a page bottom of 800 and four
    // rows of 20 pixels it runs from 3120 to 3200.
    const int32_t bottom = d.nZoom * d.rcPage.bottom;
    // The division drops up to 3 pixels, which widen the last column: a width of 1002 gives
    // columns of 250, 250, 250 and 252.
    const int32_t quarter = (right - left) / 4;
    const int32_t top = bottom - rows * lh;

    dc.Rectangle(left, top, right, bottom);
    for (int32_t k = 1; k < rows; ++k) {
        dc.MoveTo(left, top + k * lh);
        dc.LineTo(right, top + k * lh);
    }
    for (int32_t k = 1; k <= 3; ++k) {
        dc.MoveTo(left + k * quarter, top);
        dc.LineTo(left + k * quarter, bottom);
    }
    for (int32_t row = 0; row < rows; ++row)
        for (int32_t k = 0; k < 4; ++k) {
            // The text starts one average character in from the cell's left rule.
            Rect rc{left + k * quarter + tm.tmAveCharWidth, top + row * lh, left + (k + 1) * quarter,
                    top + (row + 1) * lh};
            dc.DrawText(cells[std::size_t(row)][std::size_t(k)], rc, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
        }
    dc.SelectFont(old);
}

void DrawMainTitle(Model& m, DeviceContext& dc, int bDraw) {
    DisplayState& d = m.display;
    DrawTitleBox(m, dc, bDraw, Text(d.szMainTitle), d.nMainTitleFontSize, d.rcMainTitle);
}

void DrawSectionTitle(Model& m, DeviceContext& dc, int bDraw, int s) {
    // An index outside the section records is ignored, so nothing is drawn or stored.
    if (s < 0 || s >= kMaxSections) return;
    CoreSection& cs = m.Section(s);
    DrawTitleBox(m, dc, bDraw, "Section: " + Text(cs.szSectionTitle), cs.nSectionTitleFontSize,
                 cs.rcSectionTitle);
}

void DrawTextField(Model& m, DeviceContext& dc, int bDraw, int i) {
    if (i < 0 || i >= kMaxTextFields) return;
    DisplayState& d = m.display;
    DrawTitleBox(m, dc, bDraw, Text(d.szTextField[i]), d.nTextFieldFontSize[std::size_t(i)],
                 d.rcTextField[std::size_t(i)]);
}
