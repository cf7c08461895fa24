/*
 * Turns drags and dialog numbers into the place of contrast regions, the data region, the optical
 * image and the radiograph. In the radiograph window a press fills the tracker, held moves shift
 * rcRadiographMark, and the release stores a contrast region's mark as bitmap columns and rows.
 * The two size tools instead hand rcDrag to the main window's mouse handlers. Each tool's open
 * call saves the values it may change; edits then go straight into the model, so Cancel needs that
 * same tool struct to put them back. A spin notification must precede the edit change it causes,
 * or that change is ignored.
 */
#include "interact/placement.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "platform/command_ids.h"
#include "render/core_layout.h"
#include "render/page.h"
#include "tone/contrast.h"

namespace {

constexpr int kEdgeZone = 5;  // pixels on each side of an edge that grab it

// Sums and products are formed in 64 bits and saturate here, so an extreme typed depth stops at
// the int32_t limit instead of wrapping round.
int32_t Clamp32(int64_t v) {
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

// A rectangle counts as present once its right edge lies beyond 0; a cleared Rect{} therefore
// counts as none.
bool Shows(const Rect& r) { return r.right > 0; }

// Edit `id` as "%d" reads it, or `fallback` when it holds no number.
int32_t EditValue(ToolDialog& dlg, int id, int32_t fallback) {
    const auto v = ParseDialogInt(dlg.ItemText(id));
    return v ? *v : fallback;
}

// Bitmap column of a radiograph-window x.
int32_t ColumnOfX(const RadiographImage& r, int32_t x) {
    // The frame's right edge stands for the full bitmap width: with 2000 columns and a right edge
    // of 400, x 100 gives column 500. A frame with no width gives column 0 instead of dividing by
    // zero.
    const int64_t f = r.rcRadiographFrame.right;
    return f > 0 ? Clamp32(int64_t(r.nWidth) * x / f) : 0;
}

// Drawing the focus frame again at the same place removes it, so call this while rcDrag still
// holds the rectangle last drawn.
void EraseDragFrame(DisplayState& d, FeedbackCanvas& canvas) {
    if (Shows(d.rcDrag)) canvas.DrawFocusRect(d.rcDrag);
}

}  // namespace

// ---- Image windows ----

// ---- Region rectangles ----

unsigned RegionEdgesAt(const Rect& k, int32_t x, int32_t y) {
    // Inside a narrow mark the zones shrink to half its size, so that both edges stay within
    // reach. For a mark from 100 to 106 the zone is 3: x 103 takes the left edge and x 104 the
    // right.
    const int32_t dx = std::min(kEdgeZone, std::max(k.right - k.left, 0) / 2);
    const int32_t dy = std::min(kEdgeZone, std::max(k.bottom - k.top, 0) / 2);
    if (x < k.left - kEdgeZone || x > k.right + kEdgeZone || y < k.top - kEdgeZone ||
        y > k.bottom + kEdgeZone)
        return kEdgeNone;
    unsigned edges = kEdgeNone;
    // Left excludes right and top excludes bottom, so a corner yields two edges but opposite edges
    // never move together.
    if (x <= k.left + dx)
        edges |= kEdgeLeft;
    else if (x >= k.right - dx)
        edges |= kEdgeRight;
    if (y <= k.top + dy)
        edges |= kEdgeTop;
    else if (y >= k.bottom - dy)
        edges |= kEdgeBottom;
    return edges;
}

namespace {

// A new rectangle from the press point whose lower right corner follows the
// pointer (from the pointer itself when no press was seen).
void StartNewMark(RegionContext& c, int32_t x, int32_t y) {
    RadiographImage& r = *c.m.pCurRadiograph;
    // The press point is used because the pointer has already moved on by the time the first held
    // move arrives.
    const Point from = c.tracker.bPressed ? c.tracker.ptPress : Point{x, y};
    c.m.display.bContrastRegionDrag = 1;
    r.rcRadiographMark = Rect{std::max(from.x - 2, 0), std::max(from.y - 2, 0), x, y};
    // A right edge of 0 means that no mark exists, so a pointer at x 0 must still leave 1 here.
    if (r.rcRadiographMark.right == 0) r.rcRadiographMark.right = 1;
    // Later moves of this drag then find a mark and these two edges, and carry on as an ordinary
    // resize.
    c.tracker.nDragEdges = kEdgeRight | kEdgeBottom;
    c.tracker.bMoved = c.tracker.bNewMark = true;
    c.port.RedrawMark();
}

// The data region is a range of columns, so its top and bottom edges cannot be taken; a press near
// one of those alone yields kEdgeNone.
unsigned GrabbedEdges(const Model& m, const Rect& mark, int32_t x, int32_t y) {
    unsigned edges = RegionEdgesAt(mark, x, y);
    if (m.display.bDataRegionTool) edges &= kEdgeLeft | kEdgeRight;
    return edges;
}

}  // namespace

void RadiographWindowButtonDown(RegionContext& c, int32_t x, int32_t y) {
    DisplayState& d = c.m.display;
    RadiographImage& r = *c.m.pCurRadiograph;
    c.tracker = RegionTracker{};
    if (!d.bDataRegionTool) {
        if (r.nSelRegion == 0) {
            c.ui.MessageBox(kSelectRegionFirst, "", MB_OK);
            return;
        }
        // While this flag is set, HandleButtonUp of the main window passes a release on to the
        // radiograph window, so the drag also ends when the button comes up over the page.
        d.bContrastRegionDrag = 1;
    }
    c.tracker.bPressed = true;
    c.tracker.ptPress = Point{x, y};
    // Without a rectangle the first move with the button held makes one.
    if (d.bDataRegionTool || r.rcRadiographMark.right != 0)
        c.tracker.nDragEdges = GrabbedEdges(c.m, r.rcRadiographMark, x, y);
}

CursorKind TrackRegionFrame(RegionContext& c, int32_t x, int32_t y, bool bButtonHeld) {
    DisplayState& d = c.m.display;
    RadiographImage& r = *c.m.pCurRadiograph;
    Rect& mark = r.rcRadiographMark;
    const bool dataRegion = d.bDataRegionTool != 0;
    if (!dataRegion && r.nSelRegion == 0) return CursorKind::Arrow;

    if (!bButtonHeld) {
        // A move with the button up forgets the last press, so edges taken by an earlier drag
        // cannot be moved by the next one.
        c.tracker = RegionTracker{};
        if (!Shows(mark)) return CursorKind::Arrow;
        const unsigned edges = RegionEdgesAt(mark, x, y);
        if (edges == kEdgeNone || dataRegion) return CursorKind::Arrow;
        return (edges & (kEdgeTop | kEdgeBottom)) ? CursorKind::SizeNS : CursorKind::SizeWE;
    }

    if (!dataRegion && mark.right == 0) {
        StartNewMark(c, x, y);
        return CursorKind::Arrow;
    }
    // A press away from the edges takes none; the held pointer then picks up the first edge it
    // reaches and keeps it until the release.
    if (c.tracker.nDragEdges == kEdgeNone) c.tracker.nDragEdges = GrabbedEdges(c.m, mark, x, y);
    const unsigned edges = c.tracker.nDragEdges;
    if (edges == kEdgeNone) return CursorKind::Arrow;

    c.tracker.bMoved = true;
    // The release reads this set to tell which edges were dragged and which must keep their stored
    // values.
    c.tracker.nMovedEdges |= edges;
    // An edge may be dragged past its opposite one; the mark stays reversed until
    // StoreRegionFromMark puts the sides in order.
    if (edges & kEdgeLeft) mark.left = x;
    if (edges & kEdgeRight) mark.right = x;
    if (dataRegion) {
        const int32_t column = ColumnOfX(r, x);
        const bool left = (edges & kEdgeLeft) != 0;
        (left ? d.nDataRegionLeft : d.nDataRegionRight) = column;
        if (c.pCurrentDialog)
            c.pCurrentDialog->SetItemInt(left ? IDC_LEFT_POSITION : IDC_RIGHT_POSITION, column);
    } else {
        if (edges & kEdgeTop) mark.top = y;
        if (edges & kEdgeBottom) mark.bottom = y;
    }
    c.port.RedrawMark();
    c.port.SetDialogTitle(ContrastRegionTitle(r));
    return CursorKind::Arrow;
}

// Copies the mark into region j in bitmap units. Every check comes before the first write, so a
// false result leaves both the region and the mark as they were. Index 0 is refused, as nSelRegion
// uses it for no selection.
bool StoreRegionFromMark(RadiographImage& r, int j, unsigned keepEdges) {
    if (j <= 0 || j >= kMaxContrastRegions) return false;
    const Rect mark = r.rcRadiographMark;
    const int64_t f = r.rcRadiographFrame.right;
    if (f <= 0 || !(r.fRadWindowRowScale > 0) || r.nWidth <= 0) return false;
    ContrastRegion& e = r.rgRegion[std::size_t(j)];
    // A window pixel covers several columns or rows: an edge that was not
    // dragged keeps its own value instead of the one its pixel maps back to.
    const auto column = [&](int32_t x, unsigned edge, int32_t own) {
        // With 2000 columns shown across 400 pixels, a left edge at column 503 that shows at pixel
        // 100 would come back as 500; keeping it avoids a drift with each drag of another edge.
        return (keepEdges & edge) ? int64_t(own) : int64_t(r.nWidth) * x / f;
    };
    const auto row = [&](int32_t y, unsigned edge, int32_t own) {
        return (keepEdges & edge) ? int64_t(own) : int64_t(RoundToInt(y * double(r.fRadWindowRowScale)));
    };
    int64_t left = column(mark.left, kEdgeLeft, e.nLeft), right = column(mark.right, kEdgeRight, e.nRight);
    int64_t top = row(mark.top, kEdgeTop, e.nTop), bottom = row(mark.bottom, kEdgeBottom, e.nBottom);
    Rect k = mark;
    if (k.left > k.right) std::swap(k.left, k.right);
    if (k.top > k.bottom) std::swap(k.top, k.bottom);
    // A mark with no width or height on screen is refused even if kept edges would still give a
    // region with some extent.
    if (k.left == k.right || k.top == k.bottom) return false;
    if (left > right) std::swap(left, right);
    if (top > bottom) std::swap(top, bottom);
    left = std::clamp<int64_t>(left, 0, r.nWidth);
    right = std::clamp<int64_t>(right, 0, r.nWidth);
    top = std::clamp<int64_t>(top, 0, r.nHeight);
    bottom = std::clamp<int64_t>(bottom, 0, r.nHeight);
    // A mark lying wholly beyond the bitmap has both sides clamped to the same limit and is
    // refused here.
    if (left >= right || top >= bottom) return false;
    // The limits stay as they were; automatic ones of the old rectangle are typed now.
    r.bAutoLimits[std::size_t(j)] = 0;
    e.nLeft = int32_t(left);
    e.nRight = int32_t(right);
    e.nTop = int32_t(top);
    e.nBottom = int32_t(bottom);
    r.rcRadiographMark = k;
    return true;
}

void RadiographWindowButtonUp(RegionContext& c) {
    DisplayState& d = c.m.display;
    RadiographImage& r = *c.m.pCurRadiograph;
    const bool dragging = d.bContrastRegionDrag != 0;
    // The tracker is copied and then cleared, along with the drag flag, ahead of the early return,
    // so every release ends the drag.
    const RegionTracker t = c.tracker;
    d.bContrastRegionDrag = 0;
    c.tracker = RegionTracker{};
    if (!dragging || d.bDataRegionTool || r.nSelRegion <= 0 || r.nSelRegion >= kMaxContrastRegions) return;
    const bool used = r.rgRegion[std::size_t(r.nSelRegion)].nRight > 0;
    // Dragging only the right edge keeps left, top and bottom. A newly drawn mark, or a region not
    // yet in use, has no earlier edges worth keeping, so all four come from the mark.
    const unsigned keep =
        used && !t.bNewMark ? ~t.nMovedEdges & (kEdgeLeft | kEdgeRight | kEdgeTop | kEdgeBottom) : kEdgeNone;
    if (t.bMoved && StoreRegionFromMark(r, r.nSelRegion, keep)) {
        c.port.RedrawContrastHistogram();
        c.port.RepaintWindow();
    } else {
        // Nothing stored: the mark shows the region as it is.
        r.rcRadiographMark = RegionMark(r, r.nSelRegion);
        c.port.RedrawMark();
    }
    c.port.SetDialogTitle(ContrastRegionTitle(r));
}

// ---- Optical image size and offset ----

void OpenOpticalSize(Model& m, OpticalSizeTool& t, ToolDialog& dlg, SpinPort& spins, FeedbackCanvas& canvas) {
    DisplayState& d = m.display;
    OpticalImage& o = *m.pCurOptical;
    EraseDragFrame(d, canvas);
    t.nSavedTop = o.nOpticalTop;
    t.nSavedLength = o.nOpticalLength;
    // With rcDrag already filled, a press in the main window reshapes this rectangle instead of
    // creating a new one.
    d.rcDrag = o.rcOpticalDrawn;
    d.bMouseTool = 1;
    d.bOpticalPlaceTool = 1;
    t.bSpin = false;
    if (d.nZoom == 1) canvas.DrawFocusRect(d.rcDrag);
    // The model holds the top relative to the floored start depth, while the edit shows the
    // absolute depth. With a start of 1000.7 and a top of 25 the edit reads 1025, and
    // ApplyOpticalPlacement subtracts the same 1000 again.
    const int32_t top = Clamp32(int64_t(o.nOpticalTop) + int64_t(std::floor(ToolStartDepth(m))));
    dlg.SetItemInt(IDC_TOP_DEPTH, top);
    spins.SetSpin(IDC_TOP_SPIN, SpinSetting{Clamp32(int64_t(top) + 500), Clamp32(int64_t(top) - 500), top});
    const int32_t bottom = Clamp32(int64_t(top) + o.nOpticalLength);
    dlg.SetItemInt(IDC_BOTTOM_DEPTH, bottom);
    spins.SetSpin(IDC_BOTTOM_SPIN, SpinSetting{Clamp32(2 * int64_t(bottom)), bottom / 2, bottom});
}

void OpticalSizeSpinNotify(OpticalSizeTool& t) { t.bSpin = true; }

// Typed changes are passed over, so a half-typed depth does not move the image;
// OpticalSizeFinished reads the edits in any case.
void OpticalSizeEditChanged(Model& m, OpticalSizeTool& t, ToolDialog& dlg, FeedbackCanvas& canvas) {
    if (!t.bSpin) return;
    // Cleared before the edits are written, so a further change notification caused by that write
    // returns at once.
    t.bSpin = false;
    ApplyOpticalPlacement(m, dlg, canvas, false);
}

void OpticalSizeFinished(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas) {
    m.display.bChangesMade = 1;
    ApplyOpticalPlacement(m, dlg, canvas, false);
    dlg.Close();
}

// Needed because spins and drags have already changed the model. Only the two numbers are
// restored; nothing is redrawn here.
void OpticalSizeCancel(Model& m, const OpticalSizeTool& t) {
    m.pCurOptical->nOpticalTop = t.nSavedTop;
    m.pCurOptical->nOpticalLength = t.nSavedLength;
}

void ApplyOpticalPlacement(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas, bool bFromMouse) {
    DisplayState& d = m.display;
    OpticalImage& o = *m.pCurOptical;
    const int64_t start = int64_t(std::floor(ToolStartDepth(m)));
    int64_t top = EditValue(dlg, IDC_TOP_DEPTH, Clamp32(o.nOpticalTop + start)) - start;
    int64_t bottom =
        EditValue(dlg, IDC_BOTTOM_DEPTH, Clamp32(int64_t(o.nOpticalTop) + o.nOpticalLength + start)) - start;
    if (!bFromMouse) {
        // A new top carries the bottom along and so keeps the length. From top 10 and length 200,
        // a top of 15 moves the bottom from 210 to 215. A mouse drag has written both depths
        // itself, so no shift is added then.
        bottom += top - o.nOpticalTop;
        dlg.SetItemInt(IDC_BOTTOM_DEPTH, Clamp32(bottom + start));
    }
    o.nOpticalTop = Clamp32(top);
    o.nOpticalLength = Clamp32(bottom - top);

    // The outline follows the image at every zoom, as the page draws it:
    // rcDrag is the frame the tool shows. A drag moves it itself.
    const bool outline = !bFromMouse;
    if (outline) EraseDragFrame(d, canvas);
    const Rect area = o.rcOpticalArea;
    const int s = d.nCurSection;
    canvas.DrawOnPage(area, [&m, &o, area, s](DeviceContext& dc) {
        DrawOpticalImage(m, dc, s, area.left, area.top, area.right - area.left, area.bottom - area.top);
        const uint32_t bg = m.defaults.crBackground;
        // Clears what an image at an earlier place left above and below. In an area from 100 to
        // 900 with the image at 300 to 700, the strips run from 100 to 299 and from 701 to 900.
        if (o.rcOpticalDrawn.top - 1 > area.top)
            dc.FillRect(Rect{area.left, area.top, area.right, o.rcOpticalDrawn.top - 1}, bg);
        if (o.rcOpticalDrawn.bottom + 1 < area.bottom)
            dc.FillRect(Rect{area.left, o.rcOpticalDrawn.bottom + 1, area.right, area.bottom}, bg);
    });
    if (outline) {
        d.rcDrag = o.rcOpticalDrawn;
        canvas.DrawFocusRect(d.rcDrag);
    }
}

// ---- Radiograph size and position ----

void OpenRadiographSize(Model& m, RadiographSizeTool& t, FeedbackCanvas& canvas) {
    DisplayState& d = m.display;
    const RadiographImage& r = *m.pCurRadiograph;
    EraseDragFrame(d, canvas);
    // The width as it is, 0 (automatic) included: Cancel must not turn the
    // automatic width into a fixed one (a pixel narrower, since the frame's
    // right edge is its last column).
    t.nSavedWidth = d.nRadiographWidth;
    t.fSavedHeightFrac = r.fRadiographHeightFrac;
    t.nSavedTop = r.nRadiographTop;
    // The mouse handlers reshape this frame, and ApplyRadiographWidth stores the result at each
    // release.
    d.rcDrag = r.rcRadiographFrame;
    d.bMouseTool = 1;
    d.bRadiographWidthTool = 1;
    canvas.DrawFocusRect(d.rcDrag);
}

// The releases have already stored the size, so only the change flag is left to set.
void RadiographSizeFinished(Model& m) { m.display.bChangesMade = 1; }

void RadiographSizeCancel(Model& m, const RadiographSizeTool& t) {
    m.display.nRadiographWidth = t.nSavedWidth;
    m.pCurRadiograph->nRadiographTop = t.nSavedTop;
    m.pCurRadiograph->fRadiographHeightFrac = t.fSavedHeightFrac;
    m.display.bChangesMade = 1;
}

// ---- Data region ----

void DataRegionMark(RadiographImage& r, const DisplayState& d) {
    // The inverse of ColumnOfX: column 500 of 2000 in a frame 400 wide lands at x 100. Only the
    // left and right sides are set; top and bottom stay as the caller left them.
    if (r.nWidth <= 0) return;
    const int64_t f = r.rcRadiographFrame.right;
    r.rcRadiographMark.left = Clamp32(f * d.nDataRegionLeft / r.nWidth);
    r.rcRadiographMark.right = Clamp32(f * d.nDataRegionRight / r.nWidth);
}

void OpenDataRegion(Model& m, DataRegionTool& t, ToolDialog& dlg, SpinPort& spins) {
    DisplayState& d = m.display;
    RadiographImage& r = *m.pCurRadiograph;
    d.bDataRegionTool = 1;
    t.bSpin = false;
    // The whole frame comes first to give the mark its full height; DataRegionMark then narrows it
    // to the chosen columns.
    r.rcRadiographMark = r.rcRadiographFrame;
    DataRegionMark(r, d);
    t.nSavedLeft = d.nDataRegionLeft;
    t.nSavedRight = d.nDataRegionRight;
    dlg.SetItemInt(IDC_LEFT_POSITION, d.nDataRegionLeft);
    spins.SetSpin(IDC_TOP_SPIN, SpinSetting{r.nWidth, 0, d.nDataRegionLeft});
    dlg.SetItemInt(IDC_RIGHT_POSITION, d.nDataRegionRight);
    spins.SetSpin(IDC_BOTTOM_SPIN, SpinSetting{r.nWidth, 1, d.nDataRegionRight});
}

void DataRegionSpinNotify(DataRegionTool& t) { t.bSpin = true; }

void DataRegionEditChanged(Model& m, DataRegionTool& t, ToolDialog& dlg, RegionWindowPort& port) {
    if (!t.bSpin) return;
    t.bSpin = false;
    DisplayState& d = m.display;
    // An edit without a number leaves its column unchanged. Values are not limited to the bitmap
    // here; DataRegionFinished does that.
    d.nDataRegionLeft = EditValue(dlg, IDC_LEFT_POSITION, d.nDataRegionLeft);
    d.nDataRegionRight = EditValue(dlg, IDC_RIGHT_POSITION, d.nDataRegionRight);
    DataRegionMark(*m.pCurRadiograph, d);
    port.RedrawMark();
}

void DataRegionFinished(Model& m, ToolDialog& dlg) {
    DisplayState& d = m.display;
    const int32_t width = std::max(m.pCurRadiograph->nWidth, 0);
    // Typed columns are held inside the radiograph; the strip is never empty.
    d.nDataRegionLeft = std::clamp(EditValue(dlg, IDC_LEFT_POSITION, d.nDataRegionLeft), 0, width);
    d.nDataRegionRight = std::clamp(EditValue(dlg, IDC_RIGHT_POSITION, d.nDataRegionRight), 0, width);
    // Spins and drags move only the mark and the columns; the plots are flagged for recalculation
    // once, on Finished.
    d.bRecalcPlots = 1;
    d.bChangesMade = 1;
    if (d.nDataRegionRight <= d.nDataRegionLeft) d.nDataRegionRight = d.nDataRegionLeft + 1;
    dlg.Close();
}

void DataRegionCancel(Model& m, const DataRegionTool& t) {
    m.display.nDataRegionLeft = t.nSavedLeft;
    m.display.nDataRegionRight = t.nSavedRight;
}

// While the tool is open the mark is in radiograph window coordinates, and RadiographOnPage hides
// it from the main window. It has to be emptied along with the flag, or the page handlers would
// take it for the radiograph's place on the page.
void CloseDataRegion(Model& m) {
    m.pCurRadiograph->rcRadiographMark = Rect{};
    m.display.bDataRegionTool = 0;
}
