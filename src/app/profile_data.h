// The data of the current section as a table: per data point the depth the
// page shows, every element column read, the radiograph profile and the
// value each plot draws, taken from the plot's own computation. One writer
// serves the profile export, Save CSV data file and the command line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

// How the first line of a profile table begins.
inline constexpr const char* kProfileCsvHeadStart = "point,depth (mm),strip sum";

// Whether a text begins with the header of a table this program wrote (the
// profile or the data table), so that a folder read does not take it for a
// table of values: "point,depth (mm)," and a first line ending in " mode".
bool IsProgramCsvHead(std::string_view text);

struct DataCsvRow {
    int32_t nPoint = 0;           // index of the data point in the section
    double dDepthMm = 0;          // section start plus the point's depth, in mm
    float fStripSum = 0;          // column 1: the row sum over the data region
    double dPlotted = 0;          // plot 0's value after the factors and smoothing (NaN: missing)
    std::vector<float> fColumns;  // the element columns read, in order (NaN: missing)
    std::vector<double> dPlots;   // every plot's value (NaN: missing)
};

struct DataPlotColumn {
    std::string sHeading;  // the plot's heading on the page
    std::string sUnit;     // what its values are in; empty when not known
    int32_t nPlotMode = 0;
    int32_t nPlotSmooth = 0;
    bool bSmoothed = false;  // the values are running means of nPlotSmooth points
};

struct DataCsvTable {
    bool bRadiograph = false;  // the section has a radiograph: the strip sum column
    bool bPoints = false;      // the section has data points: any rows at all
    int32_t nFirstColumn = 0;  // the columns of the radiograph summed, inclusive;
    int32_t nLastColumn = -1;  // none when nLastColumn < nFirstColumn
    int32_t nWidth = 0;        // columns of the radiograph
    int32_t nGreyLower = 0;    // the grey limits of the whole radiograph (region 0)
    int32_t nGreyUpper = 0;
    // The element columns read from the section's tables (2 and on): their
    // header names, with unit and source when known.
    std::vector<std::string> columnNames;
    std::vector<DataPlotColumn> plots;
    std::vector<DataCsvRow> rows;
};

// Recomputes the plot data (PreparePlotData) and collects the points the
// page's plots draw: the whole section, or the expanded interval's points.
DataCsvTable ComputeDataTable(Model& m);

// The table as comma-separated text: a header row whose names carry the
// units and sources, the data region and the grey limits (point, depth, the
// strip sum when there is a radiograph, the columns read, the plotted values,
// the plot modes), then one row per
// point; numbers are written the same in every locale (point as decimal
// separator) and a missing value is an empty cell.
std::string FormatDataCsv(const DataCsvTable& t);
