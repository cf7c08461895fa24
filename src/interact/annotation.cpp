/*
 * Carries the state of the annotation dialogs between the model and the controls: regions and
 * marker lines in numbered slots of the current section, titles, and free text fields. For regions
 * and lines, opening turns on the mouse tool flags and puts the current slot on the page as
 * rcDrag. Storing reads horizontal items back from the depth edits and vertical ones from rcDrag,
 * so both sides must agree on the same page-to-model conversion. Finishing and clearing change the
 * model before they close the dialog, because the close step wipes rcDrag and the flags. Titles
 * and text fields are simpler: their text and size go straight to the model through separate store
 * calls.
 */
#include "interact/annotation.h"

#include <array>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "platform/command_ids.h"
#include "platform/ui.h"
#include "render/core_layout.h"

namespace {

// StoreCurrentItem keeps the list's selection index as the pattern, so reordering these names or
// inserting one would change the meaning of regions already stored. The line format names below
// are bound in the same way.
constexpr std::array<const char*, 8> kPatternNames{
    "Shading",        "Horizontal hatch", "Vertical hatch",       "Upward hatch",
    "Downward hatch", "Crosshatch",       "45-degree crosshatch", "Stipple",
};
constexpr std::array<const char*, 5> kLineFormatNames{"Solid", "Dashes", "Dots", "Dash-Dot", "Dash-Dot-Dot"};
// Here the text itself is read as the size by ReadFontSize, not its index, so the order of these
// entries carries no meaning in the model.
constexpr std::array<const char*, 5> kFontSizeNames{"8", "10", "12", "14", "18"};

// The slot count in these records is the bound CurrentItem and SwitchItem apply before indexing,
// so it must not exceed the size of the matching CoreSection arrays.
constexpr ItemDialogInfo kHRegionDialog{IDD_HREGION,
                                        "Define Highlighted Horizontal Region",
                                        "Current Region",
                                        "rectangle to define the required region",
                                        kMaxHRegions,
                                        IDC_PATTERN,
                                        false};
constexpr ItemDialogInfo kVRegionDialog{IDD_VREGION,
                                        "Define Highlighted Vertical Region",
                                        "Current Region",
                                        "rectangle to define the required region",
                                        kMaxVRegions,
                                        IDC_PATTERN,
                                        false};
constexpr ItemDialogInfo kHLineDialog{IDD_HLINE,
                                      "Define Horizontal Line",
                                      "Current Horizontal Line",
                                      "horizontal line to the required position",
                                      kMaxHLines,
                                      IDC_LINE_FORMAT,
                                      true};
constexpr ItemDialogInfo kVLineDialog{IDD_VLINE,
                                      "Define Vertical Line",
                                      "Current Vertical Line",
                                      "vertical line to the required position",
                                      kMaxVLines,
                                      IDC_LINE_FORMAT,
                                      true};

// Blanks as the C library's number reading skips them.
bool IsBlank(char ch) {
    // Compared directly because std::isspace depends on the locale and must not be given a
    // negative char, which a byte of a UTF-8 sequence can be.
    return ch == ' ' || ch == '\t' || ch == '\n' || ch == '\r' || ch == '\f' || ch == '\v';
}

// The text a number is read from: at most maxChars characters, blanks and
// a leading plus sign skipped. Empty when a second sign follows the plus.
std::string_view NumberText(std::string_view text, std::size_t maxChars) {
    // The cut comes first, so skipped blanks and the sign count towards the limit: with a limit of
    // 15, ten leading blanks leave five characters for the number.
    text = Utf8Prefix(text, maxChars);
    std::size_t i = 0;
    while (i < text.size() && IsBlank(text[i])) ++i;
    // std::from_chars takes a leading minus but not a plus, so the plus is removed here. Without
    // the check on the next sign, "+-5" would then be read as -5; the empty result makes the
    // callers report that there is no number.
    if (i < text.size() && text[i] == '+') {
        ++i;
        if (i < text.size() && (text[i] == '-' || text[i] == '+')) return {};
    }
    return text.substr(i);
}

// A depth edit: a finite number within the bounds of a depth.
bool ReadDepthEdit(ToolDialog& dlg, int controlId, double& value) {
    // Works on a copy, so value changes once both tests have passed. StoreCurrentItem relies on
    // this when it uses one variable for two edits.
    double v = value;
    if (!ReadDoubleText(dlg.ItemText(controlId), kDepthEditChars, v)) return false;
    // The bound is inclusive, holds in both directions, and applies to the depth as typed, before
    // the start depth is taken off. 10000000 passes and 10000001 is refused.
    if (!(std::fabs(v) <= kMaxTypedDepth)) return false;
    value = v;
    return true;
}

// A line width edit, read as a signed integer (0 when it holds none).
int ReadLineWidth(ToolDialog& dlg) {
    // The result always lies in 0 to kMaxLineWidth: "45" gives 20, "-3" gives 0 and "12.7" gives
    // 12. A number too large for an int counts as unreadable and gives 0, not the maximum.
    int w = 0;
    if (!ReadIntText(dlg.ItemText(IDC_LINE_WIDTH), 32, w)) w = 0;
    if (w < 0) w = 0;
    if (w > kMaxLineWidth) w = kMaxLineWidth;
    return w;
}

std::string FormatNumber(const char* format, double v) {
    char buf[64];
    // snprintf cuts a longer result to 63 characters and terminates it, so the buffer cannot
    // overrun.
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

// An index outside the section range falls back to section 0, so the result can index the section
// arrays without a further check.
int CurrentSectionIndex(const DisplayState& d) {
    return d.nCurSection >= 0 && d.nCurSection < kMaxSections ? d.nCurSection : 0;
}

int CurrentTextField(const DisplayState& d) {
    return d.nCurTextField >= 0 && d.nCurTextField < kMaxTextFields ? d.nCurTextField : 0;
}

// Gives the stored index itself, which may be out of range. Use it to set the current item, and
// CurrentItem to get an index fit for the arrays.
int32_t& CurrentItemRef(Model& m, ItemDialogKind kind) {
    DisplayState& d = m.display;
    switch (kind) {
        case ItemDialogKind::HRegion:
            return d.nCurHRegion;
        case ItemDialogKind::VRegion:
            return d.nCurVRegion;
        case ItemDialogKind::HLine:
            return d.nCurHLine;
        case ItemDialogKind::VLine:
            break;
    }
    return d.nCurVLine;
}

float SectionLength(const Model& m) {
    return m.display.fSectionLength[std::size_t(CurrentSectionIndex(m.display))];
}

// Page y of a depth below the section start, as the show routines place it.
int32_t DepthY(const Model& m, double depth) {
    const DisplayState& d = m.display;
    // On a core page the section starts where the page's axis puts it.
    depth += RoundToInt(SectionAxisOffset(m, std::clamp(d.nCurSection, 0, kMaxSections - 1)));
    // In the expanded view the span starts at fExpandTop rather than at the top, so that depth
    // maps to the top of the area.
    if (d.bExpanded) depth -= d.fExpandTop;
    const int32_t y0 = d.nAreaTop + d.rcPage.top;
    // Without a span there is no scale to divide by; every depth then lands on the top of the
    // area.
    if (d.fDisplaySpan == 0) return y0;
    // With an area 800 high, a span of 1000 and y0 at 50, depth 250 gives 800 * 250 / 1000 + 50 =
    // 250.
    return RoundToInt(d.nAreaHeight * depth / d.fDisplaySpan) + y0;
}

// Page x of a plot position of the current section.
int32_t PositionX(const Model& m, double p) {
    const DisplayState& d = m.display;
    const float len = SectionLength(m);
    if (len == 0) return d.nPlotLeft;
    // With nAreaRight 600, a section length of 200 and nPlotLeft 50, position 50 gives 50 * 600 /
    // 200 + 50 = 200. The result is a whole pixel, so converting it back with XToPosition can
    // differ from p by a fraction of a pixel.
    return RoundToInt(p * d.nAreaRight / len) + d.nPlotLeft;
}

// Plot position of a page x of the current section.
double XToPosition(const Model& m, int32_t x) {
    const DisplayState& d = m.display;
    if (d.nAreaRight == 0) return 0;
    // The inverse of PositionX: with the same numbers, x 200 gives (200 - 50) * 200 / 600 = 50. An
    // x left of the plot gives a negative position.
    return double(x - d.nPlotLeft) * SectionLength(m) / d.nAreaRight;
}

// Replaces rcDrag on the page by r.
void ShowRect(Model& m, FeedbackCanvas& canvas, const Rect& r) {
    Rect& drag = m.display.rcDrag;
    // Focus rectangles are drawn by inversion, so drawing the old one a second time takes it off
    // the page. rcDrag must therefore match what is on the page when this is called. A right edge
    // of 0 means there is no rectangle.
    if (drag.right > 0) canvas.DrawFocusRect(drag);
    drag = r;
    if (drag.right > 0) canvas.DrawFocusRect(drag);
}

// Moves every item after `from` down one slot.
template <class A>
void ShiftDown(A& a, int from) {
    // The last slot keeps its value and so ends up doubled: {a, b, c, d} from 1 becomes {a, c, d,
    // d}. The caller has to blank the last slot.
    for (std::size_t i = std::size_t(from); i + 1 < a.size(); ++i) a[i] = a[i + 1];
}

// A title or text field's text: at most kTitleChars characters, whole.
template <std::size_t N>
void CopyText(char (&dst)[N], std::string_view text) {
    SetText(dst, Utf8Prefix(text, kTitleChars));
}

// A font size from the box, bounded; false when the text is no number.
bool ReadFontSize(std::string_view text, int32_t& size) {
    int v = 0;
    if (!ReadIntText(text, kFontSizeEditChars, v)) return false;
    // A size of 0 is accepted here, but the dialogs take 0 as not set and replace it with their
    // default the next time the size is shown.
    if (v < 0) v = 0;
    if (v > kMaxFontSize) v = kMaxFontSize;
    size = v;
    return true;
}

}  // namespace

bool ReadDoubleText(std::string_view text, std::size_t maxChars, double& value) {
    const std::string_view s = NumberText(text, maxChars);
    double v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v, std::chars_format::general);
    // Text after the number is ignored, so "12.5mm" gives 12.5. from_chars also accepts "inf" and
    // "nan", which the isfinite test turns away, and reports "1e999" as out of range.
    if (ec != std::errc() || end == s.data() || !std::isfinite(v)) return false;
    value = v;
    return true;
}

bool ReadIntText(std::string_view text, std::size_t maxChars, int& value) {
    const std::string_view s = NumberText(text, maxChars);
    int v = 0;
    const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), v);
    // Reading stops at the first character that is no digit, so "12.5" gives 12. A number beyond
    // the range of int fails and leaves value alone.
    if (ec != std::errc() || end == s.data()) return false;
    value = v;
    return true;
}

std::span<const char* const> PatternNames() { return kPatternNames; }
std::span<const char* const> LineFormatNames() { return kLineFormatNames; }
std::span<const char* const> FontSizeNames() { return kFontSizeNames; }

const ItemDialogInfo& ItemDialog(ItemDialogKind kind) {
    switch (kind) {
        case ItemDialogKind::HRegion:
            return kHRegionDialog;
        case ItemDialogKind::VRegion:
            return kVRegionDialog;
        case ItemDialogKind::HLine:
            return kHLineDialog;
        case ItemDialogKind::VLine:
            break;
    }
    return kVLineDialog;
}

int CurrentItem(const Model& m, ItemDialogKind kind) {
    const int n = ItemDialog(kind).nItems;
    // The const_cast is for reading alone: CurrentItemRef takes a mutable model because SwitchItem
    // and ClearCurrentItem write through it. The bounded index is not written back.
    const int cur = CurrentItemRef(const_cast<Model&>(m), kind);
    return cur >= 0 && cur < n ? cur : 0;
}

// One field per kind marks a slot as used: the bottom, the right edge, the depth or the position.
// An item at 0 or below counts as empty, and so does a depth that is not a number. The index is
// not checked, so callers pass one from CurrentItem.
bool ItemSlotEmpty(const Model& m, ItemDialogKind kind, int i) {
    const CoreSection& cs = *m.pCurSection;
    const std::size_t k = std::size_t(i);
    switch (kind) {
        case ItemDialogKind::HRegion:
            return !(cs.fHRegionBottom[k] > 0);
        case ItemDialogKind::VRegion:
            return !(cs.fVRegionRight[k] > 0);
        case ItemDialogKind::HLine:
            return !(cs.fHLineDepth[k] > 0);
        case ItemDialogKind::VLine:
            break;
    }
    return cs.nVLinePos[k] <= 0;
}

bool ItemDialogIsCurrentDialog(ItemDialogKind kind) { return kind != ItemDialogKind::VLine; }

void ShowCurrentHRegion(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas) {
    const DisplayState& d = m.display;
    const CoreSection& cs = *m.pCurSection;
    const int i = CurrentItem(m, ItemDialogKind::HRegion);
    Rect r;
    if (!ItemSlotEmpty(m, ItemDialogKind::HRegion, i))
        r = Rect{d.nLeftMargin, DepthY(m, cs.fHRegionTop[std::size_t(i)]), d.nPageWidth - d.nRightMargin,
                 DepthY(m, cs.fHRegionBottom[std::size_t(i)])};
    ShowRect(m, canvas, r);
    // The model holds depths below the section start while the edits show them with the start
    // depth added; StoreCurrentItem takes it off again. The edits are filled for an empty slot
    // too.
    const double start = ToolStartDepth(m);
    // Shown as whole numbers, and the edits are what gets stored: a top of 12.4 with a start of
    // 1000 appears as 1012 and is stored back as 12.
    dlg.SetItemText(IDC_TOP_DEPTH, FormatNumber("%1.0f", cs.fHRegionTop[std::size_t(i)] + start));
    dlg.SetItemText(IDC_BOTTOM_DEPTH, FormatNumber("%1.0f", cs.fHRegionBottom[std::size_t(i)] + start));
}

void ShowCurrentVRegion(Model& m, FeedbackCanvas& canvas) {
    const DisplayState& d = m.display;
    const CoreSection& cs = *m.pCurSection;
    const int i = CurrentItem(m, ItemDialogKind::VRegion);
    Rect r;
    if (!ItemSlotEmpty(m, ItemDialogKind::VRegion, i))
        r = Rect{PositionX(m, cs.fVRegionLeft[std::size_t(i)]), d.nAreaTop,
                 PositionX(m, cs.fVRegionRight[std::size_t(i)]), d.nPageHeight - d.nBottomMargin};
    ShowRect(m, canvas, r);
}

void ShowCurrentHLine(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas) {
    const DisplayState& d = m.display;
    const CoreSection& cs = *m.pCurSection;
    const int i = CurrentItem(m, ItemDialogKind::HLine);
    Rect r;
    if (!ItemSlotEmpty(m, ItemDialogKind::HLine, i)) {
        const int32_t y = DepthY(m, cs.fHLineDepth[std::size_t(i)]);
        // A depth line is shown as a box one pixel high whose lower edge is the line's y.
        r = Rect{d.nLeftMargin, y - 1, d.nPageWidth - d.nRightMargin, y};
    }
    ShowRect(m, canvas, r);
    // One decimal is kept here, so a stored depth of 12.34 comes back as 12.3 when the dialog
    // stores it, provided the start depth has no finer fraction.
    dlg.SetItemText(IDC_BOTTOM_DEPTH,
                    FormatNumber("%3.1f", double(cs.fHLineDepth[std::size_t(i)]) + ToolStartDepth(m)));
}

void ShowCurrentVLine(Model& m, FeedbackCanvas& canvas) {
    const DisplayState& d = m.display;
    const CoreSection& cs = *m.pCurSection;
    const int i = CurrentItem(m, ItemDialogKind::VLine);
    Rect r;
    if (!ItemSlotEmpty(m, ItemDialogKind::VLine, i)) {
        const int32_t x = PositionX(m, cs.nVLinePos[std::size_t(i)]);
        // The box reaches two pixels to each side of the line, whatever line width is stored.
        r = Rect{x - 2, d.nAreaTop, x + 2, d.nPageHeight - d.nBottomMargin};
    }
    ShowRect(m, canvas, r);
}

void ShowCurrentItem(Model& m, ItemDialogKind kind, ToolDialog& dlg, FeedbackCanvas& canvas) {
    switch (kind) {
        case ItemDialogKind::HRegion:
            ShowCurrentHRegion(m, dlg, canvas);
            break;
        case ItemDialogKind::VRegion:
            ShowCurrentVRegion(m, canvas);
            break;
        case ItemDialogKind::HLine:
            ShowCurrentHLine(m, dlg, canvas);
            break;
        case ItemDialogKind::VLine:
            ShowCurrentVLine(m, canvas);
            break;
    }
}

void StoreCurrentItem(Model& m, ItemDialogKind kind, ToolDialog& dlg) {
    CoreSection& cs = *m.pCurSection;
    // The rectangle is read for the vertical kinds alone. For horizontal regions and lines a drag
    // counts once it has changed the depth edits.
    const Rect& r = m.display.rcDrag;
    const std::size_t i = std::size_t(CurrentItem(m, kind));
    const double start = ToolStartDepth(m);
    switch (kind) {
        case ItemDialogKind::HRegion: {
            // One value for both edits: a bottom that is no number takes the top just read.
            double value = 0;
            // With a start of 1000, a top of "1200" and an unreadable bottom store 200 for both.
            // If neither edit holds a number, both become -1000, and ItemSlotEmpty takes the slot
            // as empty.
            ReadDepthEdit(dlg, IDC_TOP_DEPTH, value);
            cs.fHRegionTop[i] = float(value - start);
            ReadDepthEdit(dlg, IDC_BOTTOM_DEPTH, value);
            cs.fHRegionBottom[i] = float(value - start);
            cs.nHRegionPattern[i] = dlg.ListSelection(IDC_PATTERN);
            break;
        }
        case ItemDialogKind::VRegion:
            cs.nVRegionPattern[i] = dlg.ListSelection(IDC_PATTERN);
            cs.fVRegionLeft[i] = float(XToPosition(m, r.left));
            // With no rectangle, right is 0, which lies left of a plot that starts at a positive
            // x. The position comes out negative, so an untouched empty slot stays empty.
            cs.fVRegionRight[i] = float(XToPosition(m, r.right));
            break;
        case ItemDialogKind::HLine: {
            double value = 0;
            // Text that is no number leaves value at 0, so the stored depth is minus the start
            // depth. With a positive start the slot then counts as empty.
            ReadDepthEdit(dlg, IDC_BOTTOM_DEPTH, value);
            cs.fHLineDepth[i] = float(value - start);
            cs.nHLineFormat[i] = dlg.ListSelection(IDC_LINE_FORMAT);
            cs.nHLineWidth[i] = ReadLineWidth(dlg);
            break;
        }
        case ItemDialogKind::VLine:
            cs.nVLinePos[i] = RoundToInt(XToPosition(m, r.left)) + 2;
            cs.nVLineFormat[i] = dlg.ListSelection(IDC_LINE_FORMAT);
            cs.nVLineWidth[i] = ReadLineWidth(dlg);
            break;
    }
}

void OpenItemDialog(Model& m, ItemDialogKind kind, ToolDialog& dlg, FeedbackCanvas& canvas) {
    DisplayState& d = m.display;
    CoreSection& cs = *m.pCurSection;
    // The flags set here must match those CloseItemDialog resets, or a tool would stay on after
    // its dialog has gone.
    d.bMouseTool = 1;
    switch (kind) {
        case ItemDialogKind::HRegion:
            d.bDepthBandTool = 1;
            break;
        case ItemDialogKind::VRegion:
            // Both vertical kinds set bVerticalTool; bVRegionTool is what tells a region from a
            // line.
            d.bVerticalTool = 1;
            d.bVRegionTool = 1;
            break;
        case ItemDialogKind::HLine:
            d.bDepthLineTool = 1;
            break;
        case ItemDialogKind::VLine:
            d.bVerticalTool = 1;
            break;
    }
    const ItemDialogInfo& info = ItemDialog(kind);
    const int i = CurrentItem(m, kind);
    const std::size_t k = std::size_t(i);
    // The radio buttons have consecutive ids in slot order, which is what lets SwitchItem turn an
    // id back into a slot by subtraction.
    dlg.SetChecked(IDC_ITEM_FIRST + i, true);
    if (!ItemSlotEmpty(m, kind, i)) {
        switch (kind) {
            case ItemDialogKind::HRegion:
                dlg.SetListSelection(info.listId, cs.nHRegionPattern[k]);
                break;
            case ItemDialogKind::VRegion:
                dlg.SetListSelection(info.listId, cs.nVRegionPattern[k]);
                break;
            case ItemDialogKind::HLine:
                dlg.SetListSelection(info.listId, cs.nHLineFormat[k]);
                dlg.SetItemInt(IDC_LINE_WIDTH, cs.nHLineWidth[k]);
                break;
            case ItemDialogKind::VLine:
                dlg.SetListSelection(info.listId, cs.nVLineFormat[k]);
                dlg.SetItemInt(IDC_LINE_WIDTH, cs.nVLineWidth[k]);
                break;
        }
    } else {
        // An empty slot may still hold the pattern or format of a removed item, since
        // ClearCurrentItem resets just the field that marks it used. The list therefore starts at
        // its first entry and the width at 1, not at the stored values.
        dlg.SetListSelection(info.listId, 0);
        if (kind == ItemDialogKind::HLine) {
            dlg.SetItemInt(IDC_LINE_WIDTH, 1);
            cs.nHLineWidth[k] = 1;
        } else if (kind == ItemDialogKind::VLine) {
            dlg.SetItemInt(IDC_LINE_WIDTH, 1);
            cs.nVLineWidth[k] = 1;
        }
    }
    ShowCurrentItem(m, kind, dlg, canvas);
}

void SwitchItem(Model& m, Ui& ui, ItemDialogKind kind, ToolDialog& dlg, FeedbackCanvas& canvas, int radioId) {
    const ItemDialogInfo& info = ItemDialog(kind);
    const int k = radioId - IDC_ITEM_FIRST;
    // Leaves before anything is stored when the id is not one of this dialog's radio buttons.
    if (k < 0 || k >= info.nItems) return;
    // Must come before the current index changes: StoreCurrentItem writes to the current slot, so
    // the other order would put the old item's values over the chosen one.
    StoreCurrentItem(m, kind, dlg);
    CurrentItemRef(m, kind) = k;
    const CoreSection& cs = *m.pCurSection;
    const std::size_t i = std::size_t(k);
    // The width edit is not reloaded: the width shown goes to the next item stored.
    switch (kind) {
        case ItemDialogKind::HRegion:
            // A negative pattern has no list entry; the list then keeps the selection of the item
            // just left.
            if (cs.nHRegionPattern[i] >= 0) dlg.SetListSelection(info.listId, cs.nHRegionPattern[i]);
            break;
        case ItemDialogKind::VRegion:
            if (cs.nVRegionPattern[i] >= 0) dlg.SetListSelection(info.listId, cs.nVRegionPattern[i]);
            break;
        case ItemDialogKind::HLine:
            if (cs.nHLineWidth[i] >= 0) dlg.SetListSelection(info.listId, cs.nHLineFormat[i]);
            break;
        case ItemDialogKind::VLine:
            if (cs.nVLinePos[i] >= 0) dlg.SetListSelection(info.listId, cs.nVLineFormat[i]);
            break;
    }
    ui.InvalidatePage();
    ShowCurrentItem(m, kind, dlg, canvas);
}

void FinishItemDialog(Model& m, ItemDialogKind kind, ToolDialog& dlg) {
    // Stores while the controls and rcDrag still hold the item. After the close step rcDrag is all
    // zeros, and a vertical item would lose its position.
    StoreCurrentItem(m, kind, dlg);
    m.display.bChangesMade = 1;
    dlg.Close();
}

void ClearCurrentItem(Model& m, ItemDialogKind kind, ToolDialog& dlg) {
    CoreSection& cs = *m.pCurSection;
    const int i = CurrentItem(m, kind);
    switch (kind) {
        case ItemDialogKind::HRegion:
            // The arrays of a kind run in parallel, so they are shifted together; leaving one out
            // would give later items another item's pattern, format or width.
            ShiftDown(cs.fHRegionTop, i);
            ShiftDown(cs.fHRegionBottom, i);
            ShiftDown(cs.nHRegionPattern, i);
            // ShiftDown leaves the last item in place as a double. Zeroing the field ItemSlotEmpty
            // tests is enough to free the slot.
            cs.fHRegionBottom.back() = 0;
            break;
        case ItemDialogKind::VRegion:
            ShiftDown(cs.fVRegionLeft, i);
            ShiftDown(cs.fVRegionRight, i);
            ShiftDown(cs.nVRegionPattern, i);
            cs.fVRegionRight.back() = 0;
            break;
        case ItemDialogKind::HLine:
            ShiftDown(cs.fHLineDepth, i);
            ShiftDown(cs.nHLineFormat, i);
            ShiftDown(cs.nHLineWidth, i);
            cs.fHLineDepth.back() = 0;
            break;
        case ItemDialogKind::VLine:
            ShiftDown(cs.nVLinePos, i);
            ShiftDown(cs.nVLineFormat, i);
            ShiftDown(cs.nVLineWidth, i);
            cs.nVLinePos.back() = 0;
            break;
    }
    // The item before the removed one becomes current: clearing slot 3 selects 2, and clearing
    // slot 0 stays at 0. The edits are not stored first, as that would write the removed item over
    // the one moved into its slot.
    CurrentItemRef(m, kind) = i > 0 ? i - 1 : 0;
    m.display.bChangesMade = 1;
    dlg.Close();
}

void CloseItemDialog(Model& m, Ui& ui, ItemDialogKind kind) {
    DisplayState& d = m.display;
    // There is no canvas here to undraw the outline, so rcDrag is simply emptied and the page
    // invalidated. A rectangle left in rcDrag would be drawn again by the next dialog's ShowRect.
    d.rcDrag = Rect{};
    d.bMouseTool = 0;
    switch (kind) {
        case ItemDialogKind::HRegion:
            d.bDepthBandTool = 0;
            break;
        case ItemDialogKind::VRegion:
            d.bVerticalTool = 0;
            d.bVRegionTool = 0;
            break;
        case ItemDialogKind::HLine:
            d.bDepthLineTool = 0;
            break;
        case ItemDialogKind::VLine:
            d.bVerticalTool = 0;
            break;
    }
    ui.InvalidatePage();
}

void OpenTitleDialog(Model& m, TitleVariant v, ToolDialog& dlg) {
    DisplayState& d = m.display;
    if (v == TitleVariant::Main) {
        d.bMainTitleDialog = 1;
        // A size of 0 means not yet set. The default goes into the model as soon as the dialog
        // opens, so it stays even if nothing is edited.
        if (d.nMainTitleFontSize == 0) d.nMainTitleFontSize = 14;
        dlg.SetItemText(IDC_FONT_SIZE, std::to_string(d.nMainTitleFontSize));
        dlg.SetItemText(IDC_ITEM_TEXT,
                        std::string(d.szMainTitle, strnlen(d.szMainTitle, sizeof d.szMainTitle)));
    } else {
        CoreSection& cs = m.Section(CurrentSectionIndex(d));
        d.bSectionTitleDialog = 1;
        if (cs.nSectionTitleFontSize == 0) cs.nSectionTitleFontSize = 8;
        dlg.SetItemText(IDC_FONT_SIZE, std::to_string(cs.nSectionTitleFontSize));
        dlg.SetItemText(IDC_ITEM_TEXT,
                        std::string(cs.szSectionTitle, strnlen(cs.szSectionTitle, sizeof cs.szSectionTitle)));
    }
}

void StoreTitleText(Model& m, TitleVariant v, std::string_view text) {
    DisplayState& d = m.display;
    if (v == TitleVariant::Main) {
        CopyText(d.szMainTitle, text);
    } else {
        // The section is looked up at the time of the call, so the text goes to whichever section
        // is current then, not the one the dialog was opened on.
        CoreSection& cs = m.Section(CurrentSectionIndex(d));
        CopyText(cs.szSectionTitle, text);
    }
}

void StoreTitleFontSize(Model& m, TitleVariant v, std::string_view text) {
    DisplayState& d = m.display;
    if (v == TitleVariant::Main)
        ReadFontSize(text, d.nMainTitleFontSize);
    else
        ReadFontSize(text, m.Section(CurrentSectionIndex(d)).nSectionTitleFontSize);
}

void CloseTitleDialog(Model& m, Ui& ui, TitleVariant v) {
    // Nothing is stored on closing; text and size must already have gone through StoreTitleText
    // and StoreTitleFontSize.
    if (v == TitleVariant::Main)
        m.display.bMainTitleDialog = 0;
    else
        m.display.bSectionTitleDialog = 0;
    ui.InvalidatePage();
}

namespace {

void ShowTextField(Model& m, ToolDialog& dlg) {
    DisplayState& d = m.display;
    const int i = CurrentTextField(d);
    // A reference into the model, so the default of 10 is stored for the field as soon as it is
    // shown, on opening as well as on switching.
    int32_t& size = d.nTextFieldFontSize[std::size_t(i)];
    if (size == 0) size = 10;
    dlg.SetItemText(IDC_FONT_SIZE, std::to_string(size));
    dlg.SetItemText(IDC_ITEM_TEXT,
                    std::string(d.szTextField[i], strnlen(d.szTextField[i], sizeof d.szTextField[i])));
}

}  // namespace

void OpenTextFieldDialog(Model& m, ToolDialog& dlg) {
    DisplayState& d = m.display;
    d.bTextFieldDialog = 1;
    // Unlike CurrentItem, this writes the bounded index back, so the checked radio button and the
    // stored index agree from here on.
    d.nCurTextField = CurrentTextField(d);
    dlg.SetChecked(IDC_ITEM_FIRST + d.nCurTextField, true);
    ShowTextField(m, dlg);
}

void StoreTextFieldText(Model& m, std::string_view text) {
    DisplayState& d = m.display;
    const int i = CurrentTextField(d);
    CopyText(d.szTextField[i], text);
}

void StoreTextFieldFontSize(Model& m, std::string_view text) {
    DisplayState& d = m.display;
    ReadFontSize(text, d.nTextFieldFontSize[std::size_t(CurrentTextField(d))]);
}

void SwitchTextField(Model& m, ToolDialog& dlg, int radioId) {
    const int k = radioId - IDC_ITEM_FIRST;
    if (k < 0 || k >= kMaxTextFields) return;
    // Nothing is stored for the field being left, unlike in SwitchItem. StoreTextFieldText and
    // StoreTextFieldFontSize write to the current field, so they have to run before this line, or
    // the old field's text would land in the new one.
    m.display.nCurTextField = k;
    ShowTextField(m, dlg);
}

void CloseTextFieldDialog(Model& m, Ui& ui) {
    m.display.bTextFieldDialog = 0;
    ui.InvalidatePage();
}
