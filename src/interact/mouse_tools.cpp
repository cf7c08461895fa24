#include "interact/mouse_tools.h"

#include "platform/command_ids.h"
#include "platform/ui.h"

namespace {

// Pointer distance from an edge that still grabs it.
constexpr int kEdgeGrab = 5;
// How far outside the rectangle the pointer still counts as near it.
constexpr int kNearDistance = 20;

bool Shows(const Rect& r) { return r.right > 0; }

Rect Inflated(const Rect& r, int d) { return Rect{r.left - d, r.top - d, r.right + d, r.bottom + d}; }

void WriteEdit(MouseContext& c, int controlId, int value) {
    if (c.pCurrentDialog) c.pCurrentDialog->SetItemInt(controlId, value);
}

void WriteBandEdits(MouseContext& c, int top, int bottom) {
    WriteEdit(c, IDC_TOP_DEPTH, PageYToDepth(c.m, top));
    WriteEdit(c, IDC_BOTTOM_DEPTH, PageYToDepth(c.m, bottom));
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
    c.canvas.DrawFocusRect(d.rcDrag);
}

// Horizontal tools: the vertical band, the vertical line and the radiograph drag.
CursorKind MoveHorizontally(DisplayState& d, Point p, const Rect& near, bool held) {
    if (!(near.left < p.x && p.x < near.right)) return CursorKind::Arrow;
    if (!held) return CursorKind::SizeWE;
    Rect& r = d.rcDrag;
    if (d.bVRegionTool) {
        if (p.x > r.right - kEdgeGrab)
            r.right = p.x;
        else if (p.x < r.left + kEdgeGrab)
            r.left = p.x;
    } else {
        const int half = d.bDragRadiograph ? (r.right - r.left) / 2 : 1;
        r.left = p.x - half;
        r.right = p.x + half;
    }
    return CursorKind::SizeWE;
}

// Depth tools: drag the edges of a horizontal line or band.
CursorKind MoveVertically(MouseContext& c, Point p, const Rect& near, bool held) {
    DisplayState& d = c.m.display;
    Rect& r = d.rcDrag;
    if (!(near.top < p.y && p.y < near.bottom && near.left < p.x && p.x < near.right))
        return CursorKind::Arrow;

    if (d.bDepthLineTool) {
        if (held) {
            r.top = p.y - 1;
            r.bottom = p.y + 1;
            WriteEdit(c, IDC_BOTTOM_DEPTH, PageYToDepth(c.m, r.top));
        }
        return CursorKind::SizeNS;
    }

    CursorKind cursor = CursorKind::Arrow;
    if (p.y > r.bottom - kEdgeGrab) {
        cursor = CursorKind::SizeNS;
        if (held) r.bottom = p.y;
    } else if (p.y < r.top + kEdgeGrab) {
        cursor = CursorKind::SizeNS;
        if (held) {
            if (d.bRadiographWidthTool) r.bottom += p.y - r.top;
            r.top = p.y;
        }
    } else if (p.x > r.right - kEdgeGrab) {
        cursor = CursorKind::SizeWE;
        if (held && d.bRadiographWidthTool) r.right = p.x;
    }
    if (held && d.bDepthBandTool) WriteBandEdits(c, r.top, r.bottom);
    return cursor;
}

}  // namespace

Point ClientToPage(const Model& m, int x, int y, int nScrollPos) {
    return Point{x, m.display.nZoom > 1 ? y + nScrollPos : y};
}

int PageYToDepth(const Model& m, int y) {
    const DisplayState& d = m.display;
    int depth = m.pCurSection->nSectionStartDepth;
    // Before the first layout there is no depth axis to map onto.
    if (d.nAreaHeight != 0)
        depth += RoundToInt(float(y - d.nAreaTop) * d.fDisplaySpan / float(d.nAreaHeight));
    if (d.bExpanded) depth += RoundToInt(d.fExpandTop);
    return depth;
}

void HandleButtonDown(MouseContext& c, int x, int y) {
    DisplayState& d = c.m.display;
    const Point p = ClientToPage(c.m, x, y, c.nScrollPos);
    d.ptLastMouse = p;
    if (d.bMouseTool) {
        PressWithTool(c, p);
        return;
    }
    // In 100 % page units, so that any later zoom centres the same point.
    d.nLastClickY = d.nZoom > 1 ? p.y / d.nZoom : p.y;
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
    if (bButtonHeld && Shows(d.rcDrag)) c.canvas.DrawFocusRect(d.rcDrag);

    const Rect near = Inflated(d.rcDrag, kNearDistance);
    CursorKind cursor = CursorKind::Arrow;
    if (d.bVerticalTool || d.bDragRadiograph) {
        cursor = MoveHorizontally(d, p, near, bButtonHeld);
    } else if (d.bDragMainTitle || d.bDragSectionTitle || d.bDragTextField) {
        if (bButtonHeld) {
            d.rcDrag.left += dx;
            d.rcDrag.right += dx;
            d.rcDrag.top += dy;
            d.rcDrag.bottom += dy;
        }
    } else {
        cursor = MoveVertically(c, p, near, bButtonHeld);
    }

    d.ptLastMouse = p;
    if (bButtonHeld)
        c.canvas.DrawFocusRect(d.rcDrag);
    else
        c.ui.SetCursor(cursor);
}

void HandleButtonUp(MouseContext&) {
    // A tool keeps its rectangle after the release for its dialog to read.
}
