#include "interact/mouse_tools.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#include "platform/command_ids.h"
#include "platform/ui.h"
#include "render/core_layout.h"
#include "render/geometry.h"
#include "render/page.h"
#include "render/text_boxes.h"

namespace {

// Pointer distance from an edge that still grabs it.
constexpr int kEdgeGrab = 5;
// How far outside the rectangle the pointer still counts as near it.
constexpr int kNearDistance = 20;

bool Shows(const Rect& r) { return r.right > 0; }

Rect Inflated(const Rect& r, int d) { return Rect{r.left - d, r.top - d, r.right + d, r.bottom + d}; }

bool StrictlyInside(const Rect& r, Point p) {
    return r.left < p.x && p.x < r.right && r.top < p.y && p.y < r.bottom;
}

// Characters of a stored text, as wide as the drag frame it is picked up with.
int TextLength(const char* s, std::size_t cap) {
    return int(Utf8Length(std::string_view(s, strnlen(s, cap))));
}

int CurrentSectionIndex(const DisplayState& d) {
    return d.nCurSection >= 0 && d.nCurSection < kMaxSections ? d.nCurSection : 0;
}

int CurrentTextField(const DisplayState& d) {
    return d.nCurTextField >= 0 && d.nCurTextField < kMaxTextFields ? d.nCurTextField : 0;
}

// The part of the page the window shows, in page pixels.
Rect ShownPage(const MouseContext& c) {
    const DisplayState& d = c.m.display;
    const int scroll = d.nZoom > 1 ? c.nScrollPos : 0;
    return Rect{d.rcPage.left, d.rcPage.top + scroll, d.rcPage.right, d.rcPage.bottom + scroll};
}

void WriteEdit(MouseContext& c, int controlId, int value) {
    if (c.pCurrentDialog) c.pCurrentDialog->SetItemInt(controlId, value);
}

void WriteBandEdits(MouseContext& c, int top, int bottom) {
    WriteEdit(c, IDC_TOP_DEPTH, PageYToDepth(c.m, top));
    WriteEdit(c, IDC_BOTTOM_DEPTH, PageYToDepth(c.m, bottom));
}

void EraseShown(MouseContext& c) {
    if (Shows(c.m.display.rcDrag)) c.canvas.DrawFocusRect(c.m.display.rcDrag);
}

// The radiograph's rectangle on the page; none while the data region tool
// is open, when the mark is the radiograph window's.
Rect RadiographOnPage(const Model& m) {
    return m.display.bDataRegionTool ? Rect{} : m.pCurRadiograph->rcRadiographMark;
}

// An item drag begins: the mouse belongs to it until the release.
void StartDrag(MouseContext& c, int32_t& bDragFlag, const Rect& r) {
    DisplayState& d = c.m.display;
    EraseShown(c);
    d.bMouseTool = 1;
    bDragFlag = 1;
    d.rcDrag = r;
    if (Shows(d.rcDrag)) c.canvas.DrawFocusRect(d.rcDrag);
}

// A press while a tool owns the mouse: create the tool's rectangle where
// none exists yet; an existing one is only reshaped by dragging near it.
void PressWithTool(MouseContext& c, Point p) {
    DisplayState& d = c.m.display;
    if (d.rcDrag.bottom != 0) return;
    if (d.bVerticalTool) {
        d.rcDrag = Rect{p.x - 1, d.nAreaTop, p.x + 1, d.nPageHeight - d.nBottomMargin};
    } else {
        d.rcDrag = Rect{d.nLeftMargin, p.y - 1, d.nPageWidth - d.nRightMargin, p.y + 1};
        if (d.bDepthLineTool) WriteEdit(c, IDC_BOTTOM_DEPTH, PageYToDepth(c.m, p.y));
        if (d.bDepthBandTool) WriteBandEdits(c, p.y - 1, p.y + 1);
    }
    if (Shows(d.rcDrag)) c.canvas.DrawFocusRect(d.rcDrag);
}

// A press with no tool active: the first rule that applies is taken.
void PressIdle(MouseContext& c, Point p) {
    Model& m = c.m;
    DisplayState& d = m.display;
    // In 100 % page units, so that any later zoom centres the same point.
    d.nLastClickY = d.nZoom > 1 ? p.y / d.nZoom : p.y;

    // With a title or text dialog open a press anywhere picks its item up at
    // the pointer (lower left corner); a press on an item moves it.
    const Rect title = UnitsBoxToPage(m, d.rcMainTitle);
    if (d.bMainTitleDialog) {
        StartDrag(c, d.bDragMainTitle, Rect{p.x, p.y - d.nTextHeight, p.x + (title.right - title.left), p.y});
        return;
    }
    if (StrictlyInside(title, p)) {
        StartDrag(c, d.bDragMainTitle, title);
        return;
    }

    const CoreSection& cs = m.Section(CurrentSectionIndex(d));
    if (d.bSectionTitleDialog) {
        const int w = d.nCharWidth * TextLength(cs.szSectionTitle, sizeof cs.szSectionTitle);
        StartDrag(c, d.bDragSectionTitle, Rect{p.x, p.y - d.nTextHeight, p.x + w, p.y});
        return;
    }
    const Rect section = UnitsBoxToPage(m, cs.rcSectionTitle);
    if (StrictlyInside(section, p)) {
        StartDrag(c, d.bDragSectionTitle, section);
        return;
    }

    if (d.bTextFieldDialog) {
        const int i = CurrentTextField(d);
        const int w = d.nCharWidth * TextLength(d.szTextField[i], sizeof d.szTextField[i]);
        StartDrag(c, d.bDragTextField, Rect{p.x, p.y - d.nTextHeight, p.x + w, p.y});
        return;
    }
    for (int i = 0; i < kMaxTextFields; ++i) {
        // A field whose text was removed is not drawn; its last box is no target.
        if (d.szTextField[i][0] == '\0') continue;
        const Rect box = UnitsBoxToPage(m, d.rcTextField[std::size_t(i)]);
        if (StrictlyInside(box, p)) {
            d.nCurTextField = i;
            StartDrag(c, d.bDragTextField, box);
            return;
        }
    }

    const Rect mark = RadiographOnPage(m);
    if (p.y > d.nAreaTop && mark.left < p.x && p.x < mark.right) {
        StartDrag(c, d.bDragRadiograph, mark);
        d.bRadiographMoved = 1;
        return;
    }

    if (m.pCurSection->nPoints != 0 && d.nAreaTop < p.y && p.y < d.nPageHeight - d.nBottomMargin) {
        if (c.pHost) c.pHost->OpenReadout(p);
        d.bReadoutShown = 1;
    }
}

// What a press takes of the tool's rectangle; it follows the pointer until
// the release. kGrabNone: the button is up.
enum ToolGrab : int32_t {
    kGrabNone = 0,
    kGrabNothing,     // the press was away from it
    kGrabInside,      // near it but on no part that moves
    kGrabBottom,      // the bottom edge (depth tools: the bottom depth)
    kGrabTop,         // the top edge (the radiograph width tool: the whole box)
    kGrabRight,       // the right edge (the radiograph width tool: the width)
    kGrabLeft,        // the vertical region's left edge
    kGrabFollowX,     // the vertical line or the dragged radiograph, centred on x
    kGrabFollowY,     // the horizontal line, centred on y
    kGrabLowerThird,  // the optical image's length
    kGrabUpperThird,  // the optical image's place
};

// The optical size tool changes the image only at 100 % of the whole section.
bool OpticalLive(const DisplayState& d) { return d.bOpticalPlaceTool && d.nZoom == 1 && !d.bExpanded; }

// The part of the rectangle under p, by the zones: within 20 pixels of the
// rectangle, then the edge zones of 5 pixels (first match wins: bottom, top,
// right; right, left for the vertical region) or the optical image's thirds.
ToolGrab GrabAt(const DisplayState& d, Point p) {
    const Rect& r = d.rcDrag;
    const Rect near = Inflated(r, kNearDistance);
    const bool nearX = near.left < p.x && p.x < near.right;
    const bool nearY = near.top < p.y && p.y < near.bottom;
    if (d.bVerticalTool || d.bDragRadiograph) {
        if (!nearX) return kGrabNothing;
        if (!d.bVRegionTool) return kGrabFollowX;
        if (p.x > r.right - kEdgeGrab) return kGrabRight;
        if (p.x < r.left + kEdgeGrab) return kGrabLeft;
        return kGrabInside;
    }
    if (d.bDragMainTitle || d.bDragSectionTitle || d.bDragTextField) return kGrabNothing;
    if (!(nearX && nearY)) return kGrabNothing;
    if (d.bDepthLineTool) return kGrabFollowY;
    if (OpticalLive(d)) {
        const int t = (r.bottom - r.top) / 3;
        if (p.y > r.bottom - t) return kGrabLowerThird;
        if (p.y < r.top + t) return kGrabUpperThird;
        return kGrabInside;
    }
    if (p.y > r.bottom - kEdgeGrab) return kGrabBottom;
    if (p.y < r.top + kEdgeGrab) return kGrabTop;
    if (p.x > r.right - kEdgeGrab) return kGrabRight;
    return kGrabInside;
}

// The cursor over the rectangle with the button up.
CursorKind CursorAt(const DisplayState& d, Point p) {
    if (d.bVerticalTool || d.bDragRadiograph) {
        const Rect near = Inflated(d.rcDrag, kNearDistance);
        return near.left < p.x && p.x < near.right ? CursorKind::SizeWE : CursorKind::Arrow;
    }
    switch (GrabAt(d, p)) {
        case kGrabRight:
            return CursorKind::SizeWE;
        case kGrabBottom:
        case kGrabTop:
        case kGrabFollowY:
        case kGrabLowerThird:
        case kGrabUpperThird:
            return CursorKind::SizeNS;
        default:
            return CursorKind::Arrow;
    }
}

// A move with the button held: the part the press took follows the pointer.
void FollowGrab(MouseContext& c, ToolGrab grab, Point p, int dy) {
    DisplayState& d = c.m.display;
    Rect& r = d.rcDrag;
    switch (grab) {
        case kGrabBottom:
            r.bottom = p.y;
            break;
        case kGrabTop:
            if (d.bRadiographWidthTool) r.bottom += p.y - r.top;
            r.top = p.y;
            break;
        case kGrabRight:
            if (d.bVRegionTool || d.bRadiographWidthTool) r.right = p.x;
            break;
        case kGrabLeft:
            r.left = p.x;
            break;
        case kGrabFollowX: {
            // The radiograph keeps its width, rounded down to an even number.
            const int half = d.bDragRadiograph ? (r.right - r.left) / 2 : 1;
            r.left = p.x - half;
            r.right = p.x + half;
            break;
        }
        case kGrabFollowY:
            r.top = p.y - 1;
            r.bottom = p.y + 1;
            WriteEdit(c, IDC_BOTTOM_DEPTH, PageYToDepth(c.m, r.top));
            return;
        case kGrabLowerThird:
            r.bottom += dy;
            break;
        case kGrabUpperThird:
            r.top += dy;
            r.bottom += dy;
            break;
        case kGrabInside:
            break;
        case kGrabNone:
        case kGrabNothing:
            return;
    }
    // At zoom or in the expanded display the optical rectangle can be
    // reshaped, but the image and the edits stay as they are.
    const bool opticalLive = OpticalLive(d);
    if (d.bDepthBandTool || opticalLive) {
        WriteBandEdits(c, r.top, r.bottom);
        if (opticalLive && c.pHost) c.pHost->ApplyOpticalPlacement();
    }
}

void DrawTitleItem(Model& m, DeviceContext& dc, int bDraw, int kind, int index) {
    if (kind == 0)
        DrawMainTitle(m, dc, bDraw);
    else if (kind == 1)
        DrawSectionTitle(m, dc, bDraw, index);
    else
        DrawTextField(m, dc, bDraw, index);
}

// The pixels a title or text item covers on the page: its box, whose far
// corner each draw measures, grown by the 2 pixels the draw adds around the
// text. Empty when the item has not been drawn.
Rect DrawnExtent(const Model& m, const Rect& units) {
    const Rect r = UnitsBoxToPage(m, units);
    if (r.right <= r.left || r.bottom <= r.top) return Rect{};
    return Inflated(r, 2);
}

Rect Union(const Rect& a, const Rect& b) {
    if (a.right <= a.left || a.bottom <= a.top) return b;
    if (b.right <= b.left || b.bottom <= b.top) return a;
    return Rect{std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right),
                std::max(a.bottom, b.bottom)};
}

// A dropped item's rectangle moved back inside the page (zoomed height
// included), so the item can be pressed and dragged again.
Rect KeptInsidePage(const DisplayState& d, const Rect& r) {
    const Rect& page = d.rcPage;
    if (page.right <= page.left || page.bottom <= page.top) return r;
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    const int64_t bottom = page.top + int64_t(std::max(d.nZoom, 1)) * (page.bottom - page.top);
    const int64_t x = std::max<int64_t>(std::min<int64_t>(r.left, page.right - w), page.left);
    const int64_t y = std::max<int64_t>(std::min<int64_t>(r.top, bottom - h), page.top);
    return Rect{int32_t(x), int32_t(y), int32_t(x + w), int32_t(y + h)};
}

// The release of a title or text drag: the item is stored at the dropped
// rectangle's corner, the page is drawn anew where it was and the item is
// drawn at its new place.
void DropTextItem(MouseContext& c, Rect& box, int kind, int index) {
    Model& m = c.m;
    DisplayState& d = m.display;
    const Rect dropped = KeptInsidePage(d, d.rcDrag);
    EraseShown(c);
    d.rcDrag = Rect{};
    const Rect shown = ShownPage(c);
    // Where the item was: its extent as last drawn and as its text reads
    // now, measured by the erase (a text changed since may be shorter).
    Rect old = DrawnExtent(m, box);
    c.canvas.DrawOnPage(shown,
                        [&m, kind, index](DeviceContext& dc) { DrawTitleItem(m, dc, 0, kind, index); });
    old = Union(old, DrawnExtent(m, box));
    box.left = PageXToUnits(m, dropped.left);
    box.top = PageYToUnits(m, dropped.top);
    if (old.right > old.left) c.canvas.RedrawPageRect(old);
    c.canvas.DrawOnPage(shown,
                        [&m, kind, index](DeviceContext& dc) { DrawTitleItem(m, dc, 1, kind, index); });
    d.bMouseTool = 0;
}

// The fraction of `ref` rows that the renderer turns back into exactly
// `rows` (it truncates the product).
float HeightFraction(int32_t rows, int32_t ref) {
    float f = float(rows) / float(ref);
    for (int i = 0; i < 8 && int32_t(f * float(ref)) < rows; ++i) f = std::nextafter(f, 2.0f * f + 1.0f);
    return f;
}

// The radiograph width tool's release: the image takes what the press
// dragged — the bottom edge its height, the top edge its place, the right
// edge its width — and keeps the rest exactly. The frame's right and bottom
// are its last column and row. The tool stays active.
void ApplyRadiographWidth(MouseContext& c, ToolGrab grab) {
    Model& m = c.m;
    DisplayState& d = m.display;
    RadiographImage& rad = *m.pCurRadiograph;
    const Rect& r = d.rcDrag;
    if (grab == kGrabBottom) {
        const Rect& area = m.pCurOptical->rcOpticalArea;
        // Without an optical column the core area's height is the reference.
        int32_t ref = area.bottom - area.top;
        if (ref <= 0) ref = d.nAreaHeight;
        if (ref > 0) rad.fRadiographHeightFrac = HeightFraction(std::max(r.bottom - r.top + 1, 1), ref);
    } else if (grab == kGrabTop) {
        rad.nRadiographTop = (r.top - d.nAreaTop) / (d.nZoom > 1 ? d.nZoom : 1);
    } else if (grab == kGrabRight) {
        rad.rcRadiographFrame.right = r.right;
        d.nRadiographWidth = std::max(r.right - r.left + 1, 1);
    } else {
        return;  // a click, or a press on no edge: nothing changed
    }
    c.ui.InvalidatePage();
}

}  // namespace

Point ClientToPage(const Model& m, int x, int y, int nScrollPos) {
    return Point{x, m.display.nZoom > 1 ? y + nScrollPos : y};
}

int PageYToDepth(const Model& m, int y) {
    const DisplayState& d = m.display;
    int depth = AxisStartDepth(m);
    // Before the first layout there is no depth axis to map onto.
    if (d.nAreaHeight != 0)
        depth += RoundToInt(float(y - d.nAreaTop) * d.fDisplaySpan / float(d.nAreaHeight));
    if (d.bExpanded) depth += RoundToInt(d.fExpandTop);
    return depth;
}

Rect UnitsBoxToPage(const Model& m, const Rect& u) {
    return Rect{UnitsToPageX(m, u.left), UnitsToPageY(m, u.top), UnitsToPageX(m, u.right),
                UnitsToPageY(m, u.bottom)};
}

void HandleButtonDown(MouseContext& c, int x, int y) {
    DisplayState& d = c.m.display;
    const Point p = ClientToPage(c.m, x, y, c.nScrollPos);
    d.ptLastMouse = p;
    if (d.bMouseTool)
        PressWithTool(c, p);
    else
        PressIdle(c, p);
    // The part pressed follows the pointer until the release, however far
    // and fast the pointer goes.
    d.nToolGrab = d.bMouseTool ? GrabAt(d, p) : kGrabNothing;
}

void HandleMouseMove(MouseContext& c, int x, int y, bool bButtonHeld) {
    DisplayState& d = c.m.display;
    if (!d.bMouseTool) {
        c.ui.SetCursor(CursorKind::Arrow);
        return;
    }
    const Point p = ClientToPage(c.m, x, y, c.nScrollPos);
    const int dx = p.x - d.ptLastMouse.x;
    const int dy = p.y - d.ptLastMouse.y;
    d.ptLastMouse = p;
    if (!bButtonHeld) {
        d.nToolGrab = kGrabNone;
        c.ui.SetCursor(CursorAt(d, p));
        return;
    }

    EraseShown(c);
    if (d.bDragMainTitle || d.bDragSectionTitle || d.bDragTextField) {
        d.rcDrag.left += dx;
        d.rcDrag.right += dx;
        d.rcDrag.top += dy;
        d.rcDrag.bottom += dy;
    } else {
        // A held move with no press seen takes what is under the pointer now.
        if (d.nToolGrab == kGrabNone) d.nToolGrab = GrabAt(d, p);
        FollowGrab(c, ToolGrab(d.nToolGrab), p, dy);
    }
    if (Shows(d.rcDrag)) c.canvas.DrawFocusRect(d.rcDrag);
}

void HandleButtonUp(MouseContext& c) {
    Model& m = c.m;
    DisplayState& d = m.display;
    const auto grab = ToolGrab(d.nToolGrab);
    d.nToolGrab = kGrabNone;
    if (d.bContrastRegionDrag) {
        if (c.pHost) c.pHost->PostReleaseToRadiographWindow();
        return;
    }
    if (d.bRadiographWidthTool) {
        ApplyRadiographWidth(c, grab);
        return;
    }
    if (d.bDragRadiograph) {
        EraseShown(c);
        d.rcMovedRadiograph = d.rcDrag;
        PageWindow window;
        window.rcClient = d.rcPage;
        window.nScrollPos = c.nScrollPos;
        c.canvas.DrawOnPage(ShownPage(c),
                            [&m, window](DeviceContext& dc) { DrawMovedRadiograph(m, dc, window); });
        d.rcDrag = Rect{};
        d.bMouseTool = 0;
        d.bDragRadiograph = 0;
        return;
    }
    if (d.bDragMainTitle) {
        DropTextItem(c, d.rcMainTitle, 0, 0);
        d.bDragMainTitle = 0;
        return;
    }
    if (d.bDragSectionTitle) {
        const int s = CurrentSectionIndex(d);
        DropTextItem(c, m.Section(s).rcSectionTitle, 1, s);
        d.bDragSectionTitle = 0;
        return;
    }
    if (d.bDragTextField) {
        const int i = CurrentTextField(d);
        DropTextItem(c, d.rcTextField[std::size_t(i)], 2, i);
        d.bDragTextField = 0;
        return;
    }
    if (d.bReadoutShown) {
        if (c.pHost) c.pHost->CloseReadout();
        d.bReadoutShown = 0;
    }
    // Otherwise a tool keeps its rectangle after the release for its dialog to read.
}

void HandleDoubleClick(MouseContext& c, int x, int y) {
    Model& m = c.m;
    DisplayState& d = m.display;
    const Point p = ClientToPage(m, x, y, c.nScrollPos);
    if (d.nAreaTop - d.nTextHeight < p.y && p.y < d.nAreaTop) {
        // The heading row above the data plots.
        const int plots = d.nPlots < kMaxPlots ? d.nPlots : kMaxPlots;
        for (int k = 0; k < plots; ++k) {
            const int left = d.nPlotLeft + k * d.nPlotWidth;
            if (left < p.x && p.x < left + d.nPlotWidth) {
                d.nScalePlot = k;
                if (c.pHost) c.pHost->OpenYScaleDialog();
                return;
            }
        }
        return;
    }
    if (p.y > d.nAreaTop) {
        const Rect mark = RadiographOnPage(m);
        const Rect& optical = m.pCurOptical->rcOpticalDrawn;
        if (mark.left < p.x && p.x < mark.right) {
            if (c.pHost) c.pHost->OpenRadiographContrastDialog();
        } else if (optical.left < p.x && p.x < optical.right) {
            if (c.pHost) c.pHost->OpenOpticalContrastDialog();
        }
    }
}
