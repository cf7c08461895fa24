// The data plots: the radiograph profile, the plot values, ranges and
// per-point offsets (computed once per change), and their drawing with the
// value scale, smoothing label and heading.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/device_context.h"
#include "render/geometry.h"

// The points one section gives the plots: the section, where its points
// start in the plot values (the point index over the sections shown), the
// millimetres from the top of the page's axis to its start, and the points
// first .. last - 1 that the displayed span shows.
struct PlotSectionPoints {
    int section = 0;
    int nPoints = 0;
    int first = 0, last = 0;
    int g0 = 0;
    double axisOffset = 0;
};
// The current section alone, or every section of a core in order, with the
// points the display state shows.
std::vector<PlotSectionPoints> PlottedSections(const Model& m);
// The same for the points first .. last - 1 of a section, or on a core page
// for the points within top .. bottom on the axis when `expanded`.
std::vector<PlotSectionPoints> PlottedSectionsOver(const Model& m, int32_t first, int32_t last, bool expanded,
                                                   double top, double bottom);

// Column 1 of the sections in use: per data point the sum of the radiograph
// row that first passes it, over the columns strictly inside the data region.
void ComputeRadiographProfile(Model& m);

// Profile, plot values, ranges and offsets for every plot; clears
// bRadiographMoved and bRecalcPlots.
void PreparePlotData(Model& m);
// The same with the ranges taken over the points `ranges` give instead of
// the displayed ones (a sheet of a page keeps the page's ranges).
void PreparePlotDataOver(Model& m, const std::vector<PlotSectionPoints>& ranges);

// The horizontal offset of plot p at point slot j, as PreparePlotData stored
// it; kNoPlotPoint for a missing value (not drawn: the curve has a gap).
inline constexpr int16_t kNoPlotPoint = INT16_MIN;
int16_t PlotOffset(const Model& m, int p, int j);

// The page rows of the displayed data points for a core area from y0, h high.
std::vector<int32_t> PlotPointRows(const Model& m, int32_t y0, int32_t h);
// The same rows for the points `parts` (PlottedSections) shows, computed
// again only when what they follow from changed since the last call.
const std::vector<int32_t>& KeptPlotPointRows(Model& m, const std::vector<PlotSectionPoints>& parts,
                                              int32_t y0, int32_t h);
// Draws plot p; the points and rows come from r.plotParts and r.plotRows
// when it holds them.
void DrawPlot(Model& m, DeviceContext& dc, const PageRender& r, int p, int32_t x, int32_t y0, int32_t h);
void DrawPlotPoint(Model& m, DeviceContext& dc, int32_t x, int32_t y, int32_t px, int32_t py, int p);
// Value axis labels and ticks above the column at x in the band y - nTextHeight .. y.
void DrawValueScale(Model& m, DeviceContext& dc, double low, double high, double pixelsPerUnit, int32_t x,
                    int32_t y);

// The step of the value scale for a minimum spacing and a scale in pixels per unit.
struct ScaleStep {
    double step = 0;
    int labelEvery = 10;
};
ScaleStep ComputeScaleStep(int32_t minSpacing, double pixelsPerUnit);

// Formats a scale value by the reference (the plot maximum).
std::string FormatScaleValue(double v, double r);
// The texts above and below a plot column.
std::string PlotHeading(const Model& m, int p);
std::string SmoothingLabel(const Model& m, int p);
