#include "app/profile_data.h"

#include <algorithm>
#include <charconv>

#include "render/core_layout.h"
#include "render/plots.h"

namespace {

void Append(std::string& out, int32_t v) {
    char buf[16];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

// Shortest text that reads back as the same value.
template <typename T>
void AppendShortest(std::string& out, T v) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v);
    out.append(buf, r.ptr);
}

void AppendFixed(std::string& out, double v, int decimals) {
    char buf[64];
    const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::fixed, decimals);
    out.append(buf, r.ptr);
}

}  // namespace

ProfileTable ComputeProfileTable(Model& m) {
    ProfileTable t;
    const DisplayState& d = m.display;
    const CoreSection& cs = *m.pCurSection;
    const RadiographImage& rad = cs.radiograph[0];
    t.bRadiograph = rad.nHeight > 0 && rad.nWidth > 0;
    for (int s = 0; IsCoreView(m) && s < SectionsInUse(m); ++s)
        t.bRadiograph = t.bRadiograph || m.Section(s).radiograph[0].nHeight > 0;
    if (!t.bRadiograph) return t;

    PreparePlotData(m);
    // The same column bounds as the profile sums.
    t.nWidth = rad.nWidth;
    t.nFirstColumn = std::max(d.nDataRegionLeft + 1, 0);
    t.nLastColumn = std::min(d.nDataRegionRight, rad.nWidth) - 1;
    t.nGreyLower = rad.rgRegion[0].nLower;
    t.nGreyUpper = rad.rgRegion[0].nUpper;
    t.nPlotMode = m.defaults.nPlotMode[0];
    t.nPlotSmooth = m.defaults.nPlotSmooth[0];
    t.bSmoothed = t.nPlotMode < 1 && t.nPlotSmooth > 0 && t.nPlotSmooth / 2 > 0;
    t.bRatio = m.defaults.bPlotRatio[0] != 0;

    const bool plotted = d.nPlots > 0;
    const double* values = m.pPlotValues.data();
    // The points the plot draws, section after section down the core, each
    // at its section's start depth; the point number runs on over the core.
    for (const PlotSectionPoints& part : PlottedSections(m)) {
        const CoreSection& ps = m.pSectionStore[part.section];
        const double start =
            IsCoreView(m) ? SectionStartDepth(m, part.section) : double(ps.nSectionStartDepth);
        for (int32_t k = part.first; k < part.last; ++k) {
            ProfileRow r;
            r.nPoint = part.g0 + k;
            r.dDepthMm = start + double(ps.fPointDepth[std::size_t(k)]);
            r.fStripSum = ps.ElementValue(1, k);
            r.dPlotted = plotted ? values[part.g0 + k] : 0.0;
            t.rows.push_back(r);
        }
    }
    return t;
}

std::string FormatProfileCsv(const ProfileTable& t) {
    std::string out;
    // pandas and spreadsheets take the first line as the column names, so the
    // data region and the grey limits go into them; no name holds a comma,
    // a semicolon or a quote.
    out += "point,depth (mm),strip sum [16-bit grey] columns ";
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
    out += t.bRatio ? ",plotted value [ratio]" : ",plotted value [16-bit grey]";
    if (t.bSmoothed) {
        out += " ";
        Append(out, t.nPlotSmooth);
        out += " pt smooth";
    }
    out += ",plot mode\n";
    for (const ProfileRow& r : t.rows) {
        Append(out, r.nPoint);
        out += ',';
        // Depth steps are whole micrometres.
        AppendFixed(out, r.dDepthMm, 3);
        out += ',';
        AppendShortest(out, r.fStripSum);
        out += ',';
        AppendShortest(out, r.dPlotted);
        out += ',';
        Append(out, t.nPlotMode);
        out += '\n';
    }
    return out;
}
