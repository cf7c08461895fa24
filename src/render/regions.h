// Highlighted regions with their eight fill patterns, and the horizontal and
// vertical marker lines.
#pragma once

#include "model/model.h"
#include "platform/device_context.h"

enum RegionPattern {
    kPatternShading = 0,
    kPatternHorizontalHatch = 1,
    kPatternVerticalHatch = 2,
    kPatternUpwardHatch = 3,
    kPatternDownwardHatch = 4,
    kPatternCrosshatch = 5,
    kPatternDiagonalCrosshatch = 6,
    kPatternStipple = 7,
};

// Region i of section record cs (index s): a horizontal one across the core
// area, shifted by off whole millimetres, or a vertical one across the plot area.
void DrawRegion(Model& m, DeviceContext& dc, int i, int32_t off, const CoreSection& cs, bool bHorizontal,
                int s);

// Fills a rectangle with a region pattern (the drawing of DrawRegion).
void FillRegionPattern(Model& m, DeviceContext& dc, const Rect& rc, int pattern);

// A marker line of width n drawn as n adjacent one-pixel lines, rows y, y + 1,
// ... from x0 to x1 (horizontal) or columns x, x + 1, ... from y0 to y1 (vertical).
void DrawHorizontalMarker(DeviceContext& dc, int32_t x0, int32_t x1, int32_t y, int format, int width,
                          uint32_t colour);
void DrawVerticalMarker(DeviceContext& dc, int32_t x, int32_t y0, int32_t y1, int format, int width,
                        uint32_t colour);

// The first row of horizontal line i of section record cs at depth offset off.
int32_t HorizontalLineRow(const Model& m, const CoreSection& cs, int i, int32_t off);

// All used horizontal lines of cs, and all used vertical lines of section s.
// bWithinArea leaves out the horizontal lines outside the core area (a sheet
// that shows part of the page).
void DrawHorizontalLines(Model& m, DeviceContext& dc, const CoreSection& cs, int32_t off,
                         bool bWithinArea = false);
void DrawVerticalLines(Model& m, DeviceContext& dc, int s);
