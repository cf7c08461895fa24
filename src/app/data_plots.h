// The data plots of a section: which column each plot slot shows, how many
// columns the plot area is divided into, and the points the user took out of
// every plot.
#pragma once

#include <cstdint>

struct Model;

// The first element column a table fills: 0 is the validity, 1 the
// radiograph profile.
inline constexpr int kFirstDataColumn = 2;

// The longest smoothing window a plot takes, in data points.
inline constexpr int kMaxPlotSmooth = 501;

// Gives the plot slots their default columns after a section's tables were
// read: the radiograph profile first when it is shown, then every data column
// in the order read, up to the ten slots.
void AssignDefaultPlots(Model& m);

// The plot column divisor for a number of plots: one plot keeps the profile
// column's width (a fifth of the plot area); more plots share the whole area,
// a third each at most, so none is narrower than the profile column up to
// five plots.
int32_t PlotColumnDivisorFor(int nPlots);

// nPlots and the column divisor from the slots in use: every slot up to the
// last one that names a column (one at least while the section has points).
void SetPlotCountFromSlots(Model& m);

// What the Data Plots dialog sets for one plot slot. Columns are 0-based
// element columns, -1 for none; the mode is 0 (the value) or -1 (the natural
// logarithm of the ratio).
struct PlotChoice {
    int nColumn = -1;
    int nDivisor = -1;
    int nMode = 0;
    int nSmooth = 0;
    uint32_t crColour = 0;
};
PlotChoice GetPlotChoice(const Model& m, int slot);
// Stores the choice of a slot, bounded to the columns read and the longest
// window, and asks for the plots to be recomputed; false for a slot out of range.
bool SetPlotChoice(Model& m, int slot, const PlotChoice& choice);

// A column that holds at least one value (not every point missing).
bool ColumnHasValues(const Model& m, int column);

// The validity a deleted point carries: negative keeps it out of every plot;
// a value of its own so that undoing a deletion restores only what it marked.
inline constexpr float kDeletedPointMark = -2.0f;

// The points [from, to) of the current horizontal region (its band tool);
// false when the region is not in use or holds no point.
bool CurrentBandPoints(const Model& m, int32_t& from, int32_t& to);
// Delete Points can act: a band with a point still plotted and room to keep it.
bool CanDeletePoints(const Model& m);
// Takes the points of the current band out of every plot; false when it cannot act.
bool DeleteBandPoints(Model& m);
// Sets the validity column from the deleted bands: the points of every band
// in use are marked, points marked earlier outside them are plotted again.
void ApplyDeletedPoints(Model& m);
