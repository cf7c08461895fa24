// The radiograph profile of the current section as a table: per data point
// the depth the page shows, the strip sum and the value the plot draws, taken
// from the plot's own computation.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "model/model.h"

// How the first line of a profile table begins; a folder read knows the
// program's own tables by it.
inline constexpr const char* kProfileCsvHeadStart = "point,depth (mm),strip sum";

struct ProfileRow {
    int32_t nPoint = 0;   // index of the data point in the section
    double dDepthMm = 0;  // section start plus the point's depth, in mm
    float fStripSum = 0;  // column 1: the row sum over the data region
    double dPlotted = 0;  // plot 0's value after the factors and smoothing
};

struct ProfileTable {
    bool bRadiograph = false;  // false: the section has no radiograph, no rows
    int32_t nFirstColumn = 0;  // the columns of the radiograph summed, inclusive;
    int32_t nLastColumn = -1;  // none when nLastColumn < nFirstColumn
    int32_t nWidth = 0;        // columns of the radiograph
    int32_t nGreyLower = 0;    // the grey limits of the whole radiograph (region 0)
    int32_t nGreyUpper = 0;
    int32_t nPlotMode = 0;
    int32_t nPlotSmooth = 0;
    bool bSmoothed = false;  // the plotted values are running means of nPlotSmooth points
    bool bRatio = false;     // the plotted values are a ratio of two columns
    std::vector<ProfileRow> rows;
};

// Recomputes the plot data (PreparePlotData) and collects the points the
// page's plot draws: the whole section, or the expanded interval's points.
ProfileTable ComputeProfileTable(Model& m);

// The table as comma-separated text: a header row whose names carry the units,
// the data region and the grey limits, then one row per point; numbers are
// written the same in every locale (point as decimal separator).
std::string FormatProfileCsv(const ProfileTable& t);
