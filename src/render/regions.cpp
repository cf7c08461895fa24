/*
 * Turns the highlighted regions and marker lines of a section record into pixels on the page.
 * DrawRegion works out a region's rectangle and FillRegionPattern fills it with a solid colour,
 * dots or hatch lines. Depths in millimetres are scaled by the core area's height over the
 * displayed span, so both depth conversions stop early when the span is zero. Pens and brushes
 * selected here are put back before the method returns.
 */
#include "render/regions.h"

#include <algorithm>
#include <cmath>

#include "render/geometry.h"

namespace {

// Pattern spacings per inch of the device: stipple dots 26, hatch lines 10
// to the inch.
constexpr int32_t kStippleDivisor = 26;
constexpr int32_t kHatchDivisor = 10;

void Line(DeviceContext& dc, int32_t xa, int32_t ya, int32_t xb, int32_t yb) {
    dc.MoveTo(xa, ya);
    dc.LineTo(xb, yb);
}

// Dots only where the target shows the page: a zoomed page is many
// windows tall, and only one of them is on screen.
void DrawStipple(Model& m, DeviceContext& dc, const Rect& rc) {
    // The horizontal resolution sets the spacing on both axes: 96 dots per inch gives 96 / 26 = 3
    // pixels.
    int32_t step = dc.GetDeviceCaps(LOGPIXELSX) / kStippleDivisor;
    // Below 26 dots per inch the division gives 0, which would divide by zero further down and
    // keep the loops from advancing.
    if (step < 1) step = 1;
    const Rect clip = dc.GetClipBox();
    const int32_t bottom = std::min(rc.bottom, clip.bottom), right = std::min(rc.right, clip.right);
    // The first row at or below the clip top, keeping the rows' stagger.
    int64_t row = clip.top > rc.top ? (int64_t(clip.top) - rc.top + step - 1) / step : 0;
    // The row number counts from the region's top, not from the clip, so a row keeps its stagger
    // whichever part of the page is on screen.
    for (int64_t y = rc.top + row * step; y < bottom; y += step, ++row) {
        const int32_t first = rc.left + (row % 2 == 0 ? step / 2 : 0);
        int64_t x = first;
        // Rounds up to the next dot of this row. With first = 101, step = 3 and clip.left = 201,
        // (100 + 2) / 3 * 3 = 102, so the first dot is at 203.
        if (clip.left > first) x = first + (int64_t(clip.left) - first + step - 1) / step * step;
        for (; x < right; x += step) dc.SetPixel(int32_t(x), int32_t(y), m.defaults.crHighlightRegion);
    }
}

// Draws with the pen the caller has selected. The step must be at least 1, or the loops would not
// end. The diagonal crosshatch passes through both diagonal blocks, the plain crosshatch through
// both straight ones.
void DrawHatch(DeviceContext& dc, const Rect& rc, int pattern, int32_t step) {
    const int32_t left = rc.left, top = rc.top, right = rc.right, bottom = rc.bottom;
    const int32_t w = right - left, h = bottom - top;
    if (pattern == kPatternHorizontalHatch || pattern == kPatternCrosshatch)
        for (int32_t y = top; y < bottom; y += step) Line(dc, left, y, right, y);
    if (pattern == kPatternVerticalHatch || pattern == kPatternCrosshatch)
        for (int32_t x = left; x < right; x += step) Line(dc, x, top, x, bottom);
    // Lines rising to the right at 45 degrees, first those that start on the bottom edge. One that
    // would pass the right edge is cut there: in a box from 0 to 100 that is 40 high, the line
    // from x = 80 ends 20 rows above the bottom.
    if (pattern == kPatternUpwardHatch || pattern == kPatternDiagonalCrosshatch) {
        for (int32_t x = left; x < right; x += step) {
            if (x + h > right)
                Line(dc, x, bottom, right, bottom - (right - x));
            else
                Line(dc, x, bottom, x + h, top);
        }
        // The rest of the rising lines start on the left edge. The first, at y = bottom, falls on
        // the line already drawn from x = left.
        for (int32_t y = bottom; y > top; y -= step) {
            if (left + (y - top) > right)
                Line(dc, left, y, right, y - w);
            else
                Line(dc, left, y, left + (y - top), top);
        }
    }
    // The mirror image of the rising lines: falling ones from the top edge, then from the left
    // edge, cut at the right edge in the same way.
    if (pattern == kPatternDownwardHatch || pattern == kPatternDiagonalCrosshatch) {
        for (int32_t x = left; x < right; x += step) {
            if (x + h > right)
                Line(dc, x, top, right, top + (right - x));
            else
                Line(dc, x, top, x + h, bottom);
        }
        for (int32_t y = top; y < bottom; y += step) {
            if (left + (bottom - y) > right)
                Line(dc, left, y, right, y + w);
            else
                Line(dc, left, y, left + (bottom - y), bottom);
        }
    }
    // The straight loops start on the left and top edges but stop short of the right and bottom
    // ones, so these two are drawn here to close the frame.
    if (pattern == kPatternCrosshatch) {
        dc.MoveTo(right, top);
        dc.LineTo(right, bottom);
        dc.LineTo(left, bottom);
    }
}

}  // namespace

// A rectangle whose bottom lies above its top draws nothing, which DrawRegion relies on for
// regions outside the core area. A pattern number outside the enum draws nothing either.
void FillRegionPattern(Model& m, DeviceContext& dc, const Rect& rc, int pattern) {
    if (rc.bottom < rc.top) return;
    if (pattern == kPatternShading) {
        const BrushSpec old = dc.SelectBrush({m.defaults.crShadedRegion, false});
        dc.FillRect(rc, m.defaults.crShadedRegion);
        dc.SelectBrush(old);
    } else if (pattern == kPatternStipple) {
        DrawStipple(m, dc, rc);
    } else if (pattern >= kPatternHorizontalHatch && pattern <= kPatternDiagonalCrosshatch) {
        // At 96 dots per inch the lines are 96 / 10 = 9 pixels apart.
        int32_t step = dc.GetDeviceCaps(LOGPIXELSX) / kHatchDivisor;
        if (step < 1) step = 1;
        const PenSpec old = dc.SelectPen({PS_SOLID, 1, m.defaults.crHighlightRegion});
        DrawHatch(dc, rc, pattern, step);
        dc.SelectPen(old);
    }
}

void DrawRegion(Model& m, DeviceContext& dc, int i, int32_t off, const CoreSection& cs, bool bHorizontal,
                int s) {
    const DisplayState& d = m.display;
    const int32_t y0 = d.rcPage.top + d.nAreaTop;
    const int32_t h = d.nAreaHeight;
    Rect rc;
    int pattern;
    if (bHorizontal) {
        if (d.fDisplaySpan == 0) return;
        rc.left = d.rcPage.left + d.nLeftMargin;
        rc.right = d.rcPage.right - d.nRightMargin;
        const float t = cs.fHRegionTop[i] + float(off);
        const float b = cs.fHRegionBottom[i] + float(off);
        // With an area 600 rows high and a span of 300 mm, a depth of 120 mm lands 240 rows below
        // y0.
        rc.top = y0 + RoundToInt(double(t) * h / d.fDisplaySpan);
        rc.bottom = y0 + RoundToInt(double(b) * h / d.fDisplaySpan);
        // Each edge is clamped on one side only. A region wholly above or below the area therefore
        // ends with its bottom above its top, and FillRegionPattern skips it.
        if (rc.top < y0) rc.top = y0;
        if (rc.bottom > y0 + h) rc.bottom = y0 + h;
        pattern = cs.nHRegionPattern[i];
    } else {
        rc.left = RegionEdgeToX(m, cs.fVRegionLeft[i], s);
        rc.right = RegionEdgeToX(m, cs.fVRegionRight[i], s);
        rc.top = y0;
        rc.bottom = y0 + h;
        pattern = cs.nVRegionPattern[i];
    }
    FillRegionPattern(m, dc, rc, pattern);
}

void DrawHorizontalMarker(DeviceContext& dc, int32_t x0, int32_t x1, int32_t y, int format, int width,
                          uint32_t colour) {
    if (width <= 0) return;
    const PenSpec old = dc.SelectPen({format, 1, colour});
    // The line grows downwards from y and is not centred on it: width 3 at y = 50 covers rows 50,
    // 51 and 52.
    for (int k = 0; k < width; ++k) Line(dc, x0, y + k, x1, y + k);
    dc.SelectPen(old);
}

void DrawVerticalMarker(DeviceContext& dc, int32_t x, int32_t y0, int32_t y1, int format, int width,
                        uint32_t colour) {
    if (width <= 0) return;
    const PenSpec old = dc.SelectPen({format, 1, colour});
    for (int k = 0; k < width; ++k) Line(dc, x + k, y0, x + k, y1);
    dc.SelectPen(old);
}

int32_t HorizontalLineRow(const Model& m, const CoreSection& cs, int i, int32_t off) {
    const DisplayState& d = m.display;
    const int32_t y0 = d.rcPage.top + d.nAreaTop;
    if (d.fDisplaySpan == 0) return y0;
    const double v = (double(off) + cs.fHLineDepth[i]) * d.nAreaHeight / d.fDisplaySpan;
    // Takes the row after the whole part: 100.0 and 100.4 both give y0 + 101. A region edge is
    // rounded instead, so at 100.0 it lies one row higher than a line of the same depth.
    return y0 + int32_t(std::floor(v)) + 1;
}

void DrawHorizontalLines(Model& m, DeviceContext& dc, const CoreSection& cs, int32_t off, bool bWithinArea) {
    const DisplayState& d = m.display;
    const int32_t x0 = d.rcPage.left + d.nLeftMargin;
    const int32_t x1 = d.rcPage.right - d.nRightMargin;
    const int32_t y0 = d.rcPage.top + d.nAreaTop;
    for (int i = 0; i < kMaxHLines; ++i) {
        // A depth of zero or less marks an unused slot; written this way round, the test skips a
        // NaN as well.
        if (!(cs.fHLineDepth[i] > 0)) continue;
        const int32_t y = HorizontalLineRow(m, cs, i, off);
        // The line's first row decides, and both the top row and y0 + nAreaHeight count as inside.
        if (bWithinArea && (y < y0 || y > y0 + d.nAreaHeight)) continue;
        DrawHorizontalMarker(dc, x0, x1, y, cs.nHLineFormat[i], cs.nHLineWidth[i],
                             m.defaults.crHorizontalLines);
    }
}

void DrawVerticalLines(Model& m, DeviceContext& dc, int s) {
    const DisplayState& d = m.display;
    const CoreSection& cs = m.Section(s);
    const int32_t y0 = d.rcPage.top + d.nAreaTop;
    for (int i = 0; i < kMaxVLines; ++i) {
        // Zero or less marks an unused slot, so the slots in use need not be adjacent.
        if (cs.nVLinePos[i] <= 0) continue;
        DrawVerticalMarker(dc, VLinePositionToX(m, cs.nVLinePos[i], s), y0, y0 + d.nAreaHeight,
                           cs.nVLineFormat[i], cs.nVLineWidth[i], m.defaults.crVerticalLines);
    }
}
