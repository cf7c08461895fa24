/*
 * Builds the table of data points behind the CSV exports and writes it as text. ComputeDataTable
 * refreshes the plot data in the model, then copies headings, units and point values into a
 * DataCsvTable that stands apart from the model. FormatDataCsv works from that table alone, so the
 * two steps can be used separately. IsProgramCsvHead recognises the header that FormatDataCsv
 * produces, so the start and the final " mode" of that line must change together in both.
 */
#include "app/profile_data.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstring>

#include "render/core_layout.h"
#include "render/plots.h"

namespace {

// The longest int32_t takes 11 characters, so the buffer cannot run out.
void Append(std::string& out, int32_t v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Shortest text that reads back as the same value; nothing for a missing one.
template <typename T>
void AppendShortest(std::string& out, T v) {
    // Infinities are left out like NaN; the caller has already written the comma, so the cell
    // stays empty.
    if (!std::isfinite(v)) return;
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// A plotted value: computed in double from the float columns, so written with
// the float's precision (346.6, not 346.6000061035156) while it fits one.
void AppendPlotted(std::string& out, double v) {
    const float f = static_cast<float>(v);
    // A value beyond float range is written as a double instead. NaN also takes the second branch
    // and writes nothing.
    if (std::isfinite(f))
        AppendShortest(out, f);
    else
        AppendShortest(out, v);
}

void AppendFixed(std::string& out, double v, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr);
}

// pandas and spreadsheets take the first line as the column names, so the
// units and sources go into them; no name holds a comma, a semicolon, a
// quote or a line break.
std::string HeaderName(std::string s) {
    for (char& c : s)
        if (c == ',' || c == ';' || c == '"' || c == '\n' || c == '\r') c = ' ';
    return s;
}

// Name S, unit counts and source a,b.csv give "S [counts] from a b.csv"; the comma is blanked so
// that it cannot split the column.
std::string ColumnName(const Model& m, int e) {
    const DisplayState& d = m.display;
    std::string name = ElementName(m, e);
    const std::string& unit = d.sElementUnit[std::size_t(e)];
    const std::string& source = d.sElementSource[std::size_t(e)];
    if (!unit.empty()) name += " [" + unit + "]";
    if (!source.empty()) name += " from " + source;
    return HeaderName(name);
}

std::string PlotUnit(const Model& m, int p) {
    const DefaultsRecord& def = m.defaults;
    const std::size_t i = std::size_t(p);
    // A ratio needs both the flag and a divisor of at least 1, and a negative plot mode makes it
    // logarithmic. This comes first because a ratio does not carry its element's unit.
    if (def.bPlotRatio[i] && def.nPlotDivisor[i] >= 1) return def.nPlotMode[i] < 0 ? "ln ratio" : "ratio";
    // nPlotElement counts from 1: a setting of 2 is column 1, the grey strip sum, and 3 is the
    // first column read from a table.
    const int e = def.nPlotElement[i] - 1;
    if (e == 1) return "16-bit grey";
    if (e >= 2 && e < kMaxElements) return m.display.sElementUnit[std::size_t(e)];
    return {};
}

}  // namespace

bool IsProgramCsvHead(std::string_view text) {
    // A UTF-8 byte order mark in front of the header is skipped.
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    const std::string_view line = text.substr(0, text.find('\n'));
    constexpr std::string_view kStart = "point,depth (mm),", kEnd = " mode";
    // The length test keeps the start and the end from matching overlapping characters of a short
    // line.
    return line.substr(0, kStart.size()) == kStart && line.size() >= kStart.size() + kEnd.size() &&
           line.substr(line.size() - kEnd.size()) == kEnd;
}

DataCsvTable ComputeDataTable(Model& m) {
    DataCsvTable t;
    const DisplayState& d = m.display;
    const CoreSection& cs = *m.pCurSection;
    const RadiographImage& rad = cs.radiograph[0];
    const int32_t n = std::clamp(cs.nPoints, 0, kMaxPoints);
    t.bRadiograph = rad.nHeight > 0 && rad.nWidth > 0;
    t.bPoints = n > 0;
    // On a core page one section with a radiograph or points is enough, even when the current
    // section has none.
    for (int s = 0; IsCoreView(m) && s < SectionsInUse(m); ++s) {
        t.bRadiograph = t.bRadiograph || m.Section(s).radiograph[0].nHeight > 0;
        t.bPoints = t.bPoints || m.Section(s).nPoints > 0;
    }
    if (!t.bPoints) return t;

    // Must come before pPlotValues is read below. d is a reference, so it shows what this call
    // changes in the display state.
    PreparePlotData(m);
    if (t.bRadiograph) {
        // The same column bounds as the profile sums.
        t.nWidth = rad.nWidth;
        // The region's borders are themselves excluded: borders 99 and 300 give columns 100 to
        // 299. A right border beyond the image is cut to its last column.
        t.nFirstColumn = std::max(d.nDataRegionLeft + 1, 0);
        t.nLastColumn = std::min(d.nDataRegionRight, rad.nWidth) - 1;
        t.nGreyLower = rad.rgRegion[0].nLower;
        t.nGreyUpper = rad.rgRegion[0].nUpper;
    }
    // Columns 0 and 1 are not listed here, since column 1 is written as the strip sum. The lower
    // limit of 2 simply makes the loops empty.
    const int columns = std::clamp(d.nElementCount, 2, kMaxElements);
    for (int e = 2; e < columns; ++e) t.columnNames.push_back(ColumnName(m, e));
    const int plots = std::clamp(d.nPlots, 0, kMaxPlots);
    for (int p = 0; p < plots; ++p) {
        DataPlotColumn c;
        c.sHeading = HeaderName(PlotHeading(m, p));
        c.sUnit = HeaderName(PlotUnit(m, p));
        c.nPlotMode = m.defaults.nPlotMode[std::size_t(p)];
        c.nPlotSmooth = m.defaults.nPlotSmooth[std::size_t(p)];
        // Half the point count must be at least 1, so a setting of 1 counts as no smoothing while
        // 5 reaches 2 points to either side.
        c.bSmoothed = c.nPlotMode < 1 && c.nPlotSmooth > 0 && c.nPlotSmooth / 2 > 0;
        t.plots.push_back(c);
    }

    // The points the plot draws, section after section down the core, each
    // at its section's start depth; the point number runs on over the core.
    for (const PlotSectionPoints& part : PlottedSections(m)) {
        const CoreSection& ps = m.pSectionStore[part.section];
        const double start =
            IsCoreView(m) ? SectionStartDepth(m, part.section) : double(ps.nSectionStartDepth);
        for (int32_t k = part.first; k < part.last; ++k) {
            DataCsvRow r;
            // g0 is the section's offset in the core-wide numbering: with g0 = 120, point 5 is
            // number 125, and the same sum indexes the plot values.
            r.nPoint = part.g0 + k;
            r.dDepthMm = start + double(ps.fPointDepth[std::size_t(k)]);
            r.fStripSum = ps.ElementValue(1, k);
            for (int e = 2; e < columns; ++e) r.fColumns.push_back(ps.ElementValue(e, k));
            for (int p = 0; p < plots; ++p)
                r.dPlots.push_back(
                    m.pPlotValues[std::size_t(p) * kPlotValueStride + std::size_t(part.g0 + k)]);
            r.dPlotted = plots > 0 ? r.dPlots.front() : 0.0;
            t.rows.push_back(std::move(r));
        }
    }
    return t;
}

std::string FormatDataCsv(const DataCsvTable& t) {
    std::string out;
    // One plot of the profile alone keeps the profile table's short names.
    const bool several = t.plots.size() > 1 || !t.columnNames.empty();
    out += "point,depth (mm)";
    if (t.bRadiograph) {
        // Skips the part already written and appends just ",strip sum", so the wording stays tied
        // to the shared constant.
        out += kProfileCsvHeadStart + std::strlen("point,depth (mm)");
        out += " [16-bit grey] columns ";
        if (t.nLastColumn >= t.nFirstColumn) {
            Append(out, t.nFirstColumn);
            out += "-";
            Append(out, t.nLastColumn);
        } else {
            out += "none";
        }
        out += " of 0-";
        Append(out, t.nWidth - 1);
        out += " grey limits ";
        Append(out, t.nGreyLower);
        out += "-";
        Append(out, t.nGreyUpper);
    }
    for (const std::string& name : t.columnNames) out += "," + name;
    for (std::size_t p = 0; p < t.plots.size(); ++p) {
        const DataPlotColumn& c = t.plots[p];
        out += ",plotted value";
        if (several) {
            out += " ";
            Append(out, int32_t(p + 1));
            out += " " + c.sHeading;
        }
        if (!c.sUnit.empty()) out += " [" + c.sUnit + "]";
        if (c.bSmoothed) {
            out += " ";
            Append(out, c.nPlotSmooth);
            out += " pt smooth";
        }
    }
    // The modes come last, after all the plotted values, which makes the header end in " mode"
    // when there is a plot.
    for (std::size_t p = 0; p < t.plots.size(); ++p) {
        out += ",plot";
        if (several) {
            out += " ";
            Append(out, int32_t(p + 1));
        }
        out += " mode";
    }
    out += '\n';
    // Cells follow the header's order exactly: point, depth, strip sum, columns, plotted values,
    // modes. A column added to one must be added to the other at the same place.
    for (const DataCsvRow& r : t.rows) {
        Append(out, r.nPoint);
        out += ',';
        // Depth steps are whole micrometres.
        AppendFixed(out, r.dDepthMm, 3);
        if (t.bRadiograph) {
            out += ',';
            AppendShortest(out, r.fStripSum);
        }
        for (float v : r.fColumns) {
            out += ',';
            AppendShortest(out, v);
        }
        for (double v : r.dPlots) {
            out += ',';
            AppendPlotted(out, v);
        }
        for (const DataPlotColumn& c : t.plots) {
            out += ',';
            Append(out, c.nPlotMode);
        }
        out += '\n';
    }
    return out;
}
