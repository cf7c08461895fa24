/*
 * Controls which part of the page the main window shows: scroll position, zoom, overlays and the
 * depth interval of the expand dialog. The handlers change m.display, set bRecalcPlots where the
 * plots must be computed anew, and call InvalidatePage for the repaint. SetZoom with
 * IDM_EXPAND_REGION creates the dialog; OpenExpandDialog turns the depth band tool on,
 * ApplyExpandInterval takes an interval, and CloseExpandDialog must follow to release the tool and
 * return to 100 %.
 */
#include "app/view.h"

#include <algorithm>
#include <array>
#include <cfloat>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "app/main_window_port.h"
#include "model/number_text.h"
#include "platform/command_ids.h"
#include "platform/tool_ports.h"
#include "platform/ui.h"
#include "render/core_layout.h"

namespace {

// Win32 shows this caption when a message box is given none.
constexpr const char* kDefaultCaption = "Error";

// The longest number text an expand edit is read from.
constexpr std::size_t kDepthTextChars = 16;

struct ZoomCommand {
    int id;
    int nZoom;
};

// IDM_EXPAND_REGION counts as factor 1: choosing it drops the zoom to 100 % before the dialog is
// created.
constexpr std::array<ZoomCommand, 7> kZoomCommands{{
    {IDM_ZOOM_100, 1},
    {IDM_ZOOM_200, 2},
    {IDM_ZOOM_400, 4},
    {IDM_ZOOM_800, 8},
    {IDM_ZOOM_1600, 16},
    {IDM_ZOOM_3200, 32},
    {IDM_EXPAND_REGION, 1},
}};

double ReadDepth(ToolDialog& dlg, int controlId) {
    const std::string text(Utf8Prefix(dlg.ItemText(controlId), kDepthTextChars));
    double depth = 0;
    ScanDecimal(text, depth);
    return depth;
}

// Whole numbers only, so an untouched edit may read back rounded: start 100 and top 12.6 are shown
// as 113, which returns a top of 13.
std::string FormatDepth(double depth) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%1.0f", depth);
    return buf;
}

}  // namespace

// The result is added to the position, so up is negative. For a client height of 480 a line is 31
// down or -29 up, a page 161 or -159.
int ScrollStep(int code, int nPos, int h, int nThumbPos, int nMax) {
    switch (code) {
        case SB_LINEUP:
            return 1 - h / 16;
        case SB_LINEDOWN:
            return h / 16 + 1;
        case SB_PAGEUP:
            return 1 - h / 3;
        case SB_PAGEDOWN:
            return h / 3 + 1;
        case SB_THUMBPOSITION:
        case SB_THUMBTRACK:
            return nThumbPos - nPos;
        case SB_TOP:
            return -nPos;
        case SB_BOTTOM:
            return nMax - nPos;
        default:
            return 0;
    }
}

void HandleVScroll(Model& m, MainWindowPort& w, int code, int nThumbPos) {
    // At 100 % there is no scroll bar and so nothing to scroll.
    if (m.display.nZoom <= 1) return;
    const int pos = w.VScrollPos();
    int nMin = 0, nMax = 0;
    w.GetVScrollRange(nMin, nMax);
    int next = pos + ScrollStep(code, pos, w.ClientHeight(), nThumbPos, nMax);
    if (next < nMin) next = nMin;
    if (next > nMax) next = nMax;
    if (next == pos) return;
    // Uses the clamped position, so page and scroll bar move by the same distance; scrolling down
    // gives a negative amount.
    w.ScrollPage(pos - next, m.display.nAreaTop + m.display.rcPage.top + 7);
    w.SetVScrollPos(next);
}

// -1 stands for no key because 0 is a real code in Win32, SB_LINEUP; HandleKeyDown therefore tests
// for >= 0.
int ScrollCodeForKey(int vk) {
    switch (vk) {
        case VK_PRIOR:
            return SB_PAGEUP;
        case VK_NEXT:
            return SB_PAGEDOWN;
        case VK_HOME:
            return SB_TOP;
        case VK_END:
            return SB_BOTTOM;
        case VK_UP:
            return SB_LINEUP;
        case VK_DOWN:
            return SB_LINEDOWN;
        default:
            return -1;
    }
}

void HandleKeyDown(MainWindowPort& w, int vk) {
    const int code = ScrollCodeForKey(vk);
    if (code >= 0) w.PostVScroll(code);
}

// At zoom 4 and a client height of 500 the page is 2000 high and the range ends at 1500, where the
// last screenful begins.
void HandleResize(Model& m, Ui& ui, MainWindowPort& w) {
    // A zoomed page is nZoom client heights high whatever the window's size.
    if (m.display.nZoom > 1) w.SetVScrollRange(0, (m.display.nZoom - 1) * w.ClientHeight());
    m.display.bRecalcPlots = 1;
    ui.InvalidatePage();
}

void BeginSizeMove(Model& m) { m.display.bSizing = 1; }

void EndSizeMove(Model& m, Ui& ui) {
    m.display.bSizing = 0;
    m.display.bRecalcPlots = 1;
    ui.InvalidatePage();
}

int ZoomFactorOf(int command) {
    for (const ZoomCommand& z : kZoomCommands)
        if (z.id == command) return z.nZoom;
    return 0;
}

void SetZoom(Model& m, Ui& ui, MainWindowPort* w, int command) {
    DisplayState& d = m.display;
    const int factor = ZoomFactorOf(command);
    if (factor == 0) return;
    d.bRadiographMoved = 0;
    d.nZoom = factor;

    ShowZoomMark(ui, command);
    if (!w) return;

    const int h = w->ClientHeight();
    if (d.nZoom > 1) {
        w->SetVScrollRange(0, (d.nZoom - 1) * h);
        w->ShowVScrollBar(true);
        // The page point last clicked, scaled to the new zoom, lands in the
        // middle of the window; the bar keeps the position within its range.
        int64_t pos = int64_t(d.nZoom) * d.nLastClickY - h / 2;
        // With zoom 4, height 500 and a click at 300 the position is 1200 - 250 = 950; a click at
        // 480 gives 1670 and is held at 1500. The product is taken in 64 bits so that it cannot
        // overflow before these limits apply.
        if (pos < 0) pos = 0;
        if (pos > int64_t(d.nZoom - 1) * h) pos = int64_t(d.nZoom - 1) * h;
        w->SetVScrollPos(int(pos));
    } else {
        w->SetVScrollRange(0, 0);
        w->ShowVScrollBar(false);
    }

    // Span, increments and bExpanded stay as they are until the dialog applies an interval.
    if (command == IDM_EXPAND_REGION) {
        w->CreateExpandDialog();
        return;
    }
    d.fDisplaySpan = AxisLength(m);
    d.nFirstIncrement = 0;
    d.nLastIncrement = m.pCurSection->nPoints;
    if (d.bExpanded) {
        d.bRecalcPlots = 1;
        d.bExpanded = 0;
    }
    ui.InvalidatePage();
}

void ToggleOverlay(Model& m, Ui& ui, int command) {
    const bool isOr = command == IDM_OVERLAY_OR;
    if (!isOr && command != IDM_OVERLAY_AND) return;
    int32_t& mine = isOr ? m.display.bOverlayOr : m.display.bOverlayAnd;
    int32_t& other = isOr ? m.display.bOverlayAnd : m.display.bOverlayOr;
    if (mine) {
        mine = 0;
    } else {
        mine = 1;
        other = 0;
    }
    ShowOverlayMarks(m, ui);
    ui.InvalidatePage();
}

void ShowZoomMark(Ui& ui, int command) {
    for (const ZoomCommand& z : kZoomCommands) ui.CheckMenuItem(z.id, false);
    ui.CheckMenuItem(command, true);
}

void ShowOverlayMarks(const Model& m, Ui& ui) {
    ui.CheckMenuItem(IDM_OVERLAY_OR, m.display.bOverlayOr != 0);
    ui.CheckMenuItem(IDM_OVERLAY_AND, m.display.bOverlayAnd != 0);
}

void OpenExpandDialog(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas) {
    m.display.bMouseTool = 1;
    m.display.bDepthBandTool = 1;
    ResetExpandFrame(m, dlg, canvas);
}

void ResetExpandFrame(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas) {
    DisplayState& d = m.display;
    // A Win32 focus rectangle is drawn by XOR: drawing it again at the same place erases it.
    // Clearing rcDrag afterwards keeps a later call from drawing it back.
    if (d.rcDrag.right > 0) canvas.DrawFocusRect(d.rcDrag);
    d.rcDrag = Rect{};
    const int start = AxisStartDepth(m);
    // The edits show depths on the axis, while fExpandTop and fExpandBottom count from its start;
    // ExpandDialogExpand subtracts the same start again.
    dlg.SetItemText(IDC_TOP_DEPTH, FormatDepth(start + d.fExpandTop));
    dlg.SetItemText(IDC_BOTTOM_DEPTH, FormatDepth(start + d.fExpandBottom));
}

// Scales depths to point numbers: 500 points over a length of 1000 turn 200 to 500 into 100 to
// 250, with last one past the final point. A bottom smaller than top gives an empty range, as last
// is never below first.
void ExpandIncrements(const Model& m, double top, double bottom, int32_t& first, int32_t& last) {
    const CoreSection& sec = *m.pCurSection;
    const double length = AxisLength(m);
    // Written as a negation so that a NaN length ends here too, before the divisions.
    if (!(length > 0)) {
        first = last = 0;
        return;
    }
    const double a = std::clamp(top, 0.0, length), b = std::clamp(bottom, 0.0, length);
    first = std::clamp(RoundToInt(sec.nPoints * a / length), 0, sec.nPoints);
    last = std::clamp(RoundToInt(sec.nPoints * b / length), first, sec.nPoints);
}

ExpandResult ApplyExpandInterval(Model& m, double top, double bottom) {
    DisplayState& d = m.display;
    // The page's axis: the section, or the whole core.
    const double length = AxisLength(m);
    // "nan" and "inf" read as numbers, and a float cannot hold every double.
    if (!std::isfinite(top) || !std::isfinite(bottom) || std::fabs(top) > FLT_MAX)
        return ExpandResult::TooSmall;
    // Cut before the 5 % test: in a length of 1000, 960 to 1100 becomes 960 to 1000, and 40 is
    // less than the 50 needed.
    if (bottom > length) bottom = length;
    if (bottom < -FLT_MAX) return ExpandResult::TooSmall;
    // Stored before the length test, so an interval refused as too short is still what
    // ResetExpandFrame would write into the edits.
    d.fExpandTop = float(top);
    d.fExpandBottom = float(bottom);
    // The interval must cover at least 5 % of the section; this also refuses
    // an empty section, where the increments could not be had.
    if (!(length > 0) || bottom - top < length * 0.05) return ExpandResult::TooSmall;
    d.fDisplaySpan = float(bottom - top);
    // A top above the section start shows depths before the first point;
    // the points themselves are those within the section.
    ExpandIncrements(m, top, bottom, d.nFirstIncrement, d.nLastIncrement);
    d.bRecalcPlots = 1;
    d.bExpanded = 1;
    return ExpandResult::Applied;
}

int ExpandDialogExpand(Model& m, Ui& ui, ToolDialog& dlg) {
    const int start = AxisStartDepth(m);
    const double top = ReadDepth(dlg, IDC_TOP_DEPTH) - start;
    const double bottom = ReadDepth(dlg, IDC_BOTTOM_DEPTH) - start;
    if (ApplyExpandInterval(m, top, bottom) != ExpandResult::Applied) {
        ui.MessageBox(kExpandTooSmall, kDefaultCaption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    dlg.Close();
    return 1;
}

void ExpandDialogNormal(Model& m, ToolDialog& dlg) {
    DisplayState& d = m.display;
    d.nFirstIncrement = 0;
    d.nLastIncrement = m.pCurSection->nPoints;
    // A dialog opened later fills its edits from these two, and so shows the whole axis again.
    d.fExpandTop = 0;
    d.fExpandBottom = AxisLength(m);
    d.bRecalcPlots = 1;
    d.bExpanded = 0;
    dlg.Close();
}

void CloseExpandDialog(Model& m, Ui& ui) {
    DisplayState& d = m.display;
    // No erasing draw is needed, as the page is repainted below. bExpanded and the increments are
    // left alone, so an applied interval outlives the dialog.
    d.rcDrag = Rect{};
    d.bMouseTool = 0;
    d.bDepthBandTool = 0;
    d.nZoom = 1;
    // Back at 100 %: a zoom chosen while the dialog was open loses its mark.
    ShowZoomMark(ui, IDM_ZOOM_100);
    ui.InvalidatePage();
}
