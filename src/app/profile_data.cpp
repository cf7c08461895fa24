#include "app/profile_data.h"

#include <algorithm>
#include <charconv>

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

    const int32_t n = std::clamp(cs.nPoints, 0, kMaxPoints);
    const int32_t first = std::clamp(d.nFirstIncrement, 0, n);
    const int32_t last = std::clamp(d.nLastIncrement, first, n);
    const bool plotted = d.nPlots > 0;
    const double* values = m.pPlotValues.data();
    t.rows.reserve(std::size_t(last - first));
    for (int32_t k = first; k < last; ++k) {
        ProfileRow r;
        r.nPoint = k;
        r.dDepthMm = double(cs.nSectionStartDepth) + double(cs.fPointDepth[std::size_t(k)]);
        r.fStripSum = cs.ElementValue(1, k);
        r.dPlotted = plotted ? values[k] : 0.0;
        t.rows.push_back(r);
    }
    return t;
}

std::string FormatProfileCsv(const ProfileTable& t) {
    std::string out;
    // pandas and spreadsheets take the first line as the column names, so the
    // data region and the grey limits go into them; no name holds a comma,
    // a semicolon or a quote.
    out += kProfileCsvHeadStart;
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
