/*
 * Turns the measured columns of core sections into curves on the page. PreparePlotDataOver first
 * refreshes the radiograph's row sums, then has PreparePlot compute values, smooth them, find the
 * value range and store 16-bit pixel offsets in a work buffer shared by the plots. DrawPlot later
 * reads those offsets and the range from the display state, pairs them with page rows and draws
 * strokes, a value scale and a heading. Preparation therefore has to run before drawing, and again
 * when values, plot settings or plot width change. Strokes and rows are kept between paints and
 * rebuilt when their inputs differ.
 */
#include "render/plots.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "render/core_layout.h"

namespace {

// Starting value for the search of a plot's minimum. If it is still there after the search, no
// finite point was found.
constexpr double kEmptyOffset = 1e18;
// The value scale's minimum label step and tick length are these fractions
// of the device width (HORZRES / 400 and / 200).
constexpr int32_t kValueScaleSpacingDivisor = 400;
constexpr int32_t kValueTickLengthDivisor = 200;

// The cast to unsigned char is needed because tolower is undefined for negative char values.
std::string Lower(std::string s) {
    for (char& c : s) c = char(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

// Names of count-type columns: short names, a space as second or third
// character, or the incoherent and coherent scatter columns.
bool IsCountName(const std::string& lower) {
    // The length test comes first so that the second and third characters exist when they are
    // read.
    return lower.size() < 3 || lower[1] == ' ' || lower[2] == ' ' || lower.find("inc") != std::string::npos ||
           lower.find("coh") != std::string::npos;
}

// Takes a zero-based column. The defaults store columns from 1, so a stored 0 arrives here as -1
// and is rejected, which is how "no column" is handled.
bool ValidColumn(const Model& m, int e) { return e >= 0 && e < m.display.nElementCount && e < kMaxElements; }

// The buffer interleaves the plots: the offset of plot p at point j lies at p + kMaxPlots * j,
// where j counts through the sections one after another.
int16_t* OffsetTable(Model& m) { return m.pWorkBuffer5M.data(); }

// Works in three passes over the sections: raw values, then smoothing and range, then pixel
// offsets. NaN stands for a missing point in the first two and becomes kNoPlotPoint in the last.
// Values and offsets are made for whole sections, while the range comes from the points shown.
void PreparePlot(Model& m, int p, const std::vector<PlotSectionPoints>& parts) {
    DisplayState& d = m.display;
    const DefaultsRecord& def = m.defaults;
    double* values = m.pPlotValues.data() + std::size_t(p) * kPlotValueStride;
    const bool manual = d.bPlotManualScale[std::size_t(p)] != 0;

    const int e = def.nPlotElement[std::size_t(p)] - 1;
    const int dv = def.nPlotDivisor[std::size_t(p)] - 1;
    const bool ratio = def.bPlotRatio[std::size_t(p)] != 0;
    const int mode = def.nPlotMode[std::size_t(p)];
    const bool haveElement = ValidColumn(m, e);
    const std::string name = Lower(ElementName(m, e));
    const bool cps =
        def.bCountsPerSecond &&
        (name.size() < 3 || (name.size() > 1 && name[1] == ' ') || (name.size() > 2 && name[2] == ' ') ||
         name == "mean" || name.find("inc") != std::string::npos || name.find("coh") != std::string::npos);
    // Normalization applies to names shorter than three characters, and the sign of the setting is
    // dropped. Settings other than 1 and 2 give column -1, which ValidColumn rejects below.
    const int norm = name.size() < 3 ? std::abs(def.nPlotNorm[std::size_t(p)]) : 0;
    const int normColumn = norm == 1 ? d.nIncElement : norm == 2 ? d.nCohElement : -1;

    constexpr double kMissing = std::numeric_limits<double>::quiet_NaN();
    for (const PlotSectionPoints& part : parts) {
        const CoreSection& cs = m.pSectionStore[part.section];
        double* sv = values + part.g0;
        for (int k = 0; k < part.nPoints; ++k) {
            // A point taken out (validity below 0) is drawn as missing.
            if (cs.ElementValue(0, k) < 0) {
                sv[k] = kMissing;
                continue;
            }
            double f = 1.0;
            // The plot's own factor replaces the section's factor instead of multiplying it: with
            // 2 for the section and 3 for the plot, f is 3. Factors of zero or less are ignored.
            if (cs.fSectionFactor > 0) f = cs.fSectionFactor;
            if (cs.fPlotFactor[std::size_t(p)] > 0) f = cs.fPlotFactor[std::size_t(p)];
            // A section without a counting time is taken as counted for 10 seconds, which also
            // keeps the division by t defined.
            const double t = cs.nCountTimeSec != 0 ? cs.nCountTimeSec : 10;
            double v = haveElement ? cs.ElementValue(e, k) * f : 0;
            const bool divisor = ratio && ValidColumn(m, dv);
            double w = divisor ? cs.ElementValue(dv, k) * f : 0;
            // A missing divisor leaves the ratio missing too, not the element alone.
            if (divisor && std::isnan(w)) v = kMissing;
            // Element and divisor are divided by the same positive count, so a ratio of the two is
            // unchanged. The normalization shows when w is 0, as it is without a divisor column.
            if (ValidColumn(m, normColumn) && cs.ElementValue(normColumn, k) > 0) {
                v /= cs.ElementValue(normColumn, k);
                w /= cs.ElementValue(normColumn, k);
            }
            if (ratio && w > 0) {
                // A negative mode plots the natural logarithm: 200 over 100 gives ln 2, about
                // 0.69. A quotient that is zero or negative has no logarithm and stays as the
                // plain quotient.
                if (mode < 0 && v != 0 && v / w > 0)
                    v = std::log(v / w);
                else
                    v = v / w;
            } else if (cps) {
                v /= t;
            }
            sv[k] = v;
        }
    }

    // A manual scale keeps the stored limits. Otherwise the search starts from a huge minimum and
    // a maximum of 0, so the upper limit stays at 0 unless a value is positive.
    if (!manual) {
        d.dPlotOffset[std::size_t(p)] = kEmptyOffset;
        d.dPlotYMax[std::size_t(p)] = 0;
    }
    // References into the display state, so the limits found here are the ones DrawPlot reads
    // later.
    double& offset = d.dPlotOffset[std::size_t(p)];
    double& ymax = d.dPlotYMax[std::size_t(p)];
    const int smooth = std::max(0, def.nPlotSmooth[std::size_t(p)]);
    // The window reaches half points to either side, so settings of 4 and 5 both average five
    // points. Points closer than that to a section's end are not smoothed and do not count towards
    // the range. A section too short for the window skips the loop.
    const int half = smooth / 2;
    // Each section is smoothed within itself; the range is the sections' together.
    for (const PlotSectionPoints& part : parts) {
        double* sv = values + part.g0;
        const int n = part.nPoints;
        for (int k = half; k < n - half; ++k) {
            // The mean of the values present in the window; a missing point stays
            // missing, so a gap keeps its length.
            if (mode < 1 && smooth != 0 && !std::isnan(sv[k])) {
                double sum = 0;
                // The point itself is present, so the count reaches at least 1 and the division is
                // defined.
                int valid = 0;
                for (int j = k - half; j <= k + half; ++j)
                    if (!std::isnan(sv[j])) {
                        sum += sv[j];
                        ++valid;
                    }
                sv[k] = sum / valid;
            }
            // The test follows the smoothing on purpose: points outside the shown span are
            // smoothed too, but must not stretch the scale.
            if (k < part.first || k >= part.last || !std::isfinite(sv[k])) continue;
            if (!manual && sv[k] > ymax) ymax = sv[k];
            if (sv[k] < offset) offset = sv[k];
        }
    }

    // Nothing to scale. The offsets in the table are left as they were, and with the low limit at
    // 0 and the high one not above it, DrawPlot returns before reading them.
    if (offset == kEmptyOffset || !(ymax > 0)) {
        offset = 0;
        return;
    }
    // A flat range would divide by zero in the next line. DrawPlot skips such a plot as well.
    if (ymax == offset) return;
    // Pixels per unit of value. With limits 100 and 300 and a width of 400 this is 2, so a value
    // of 200 lies 200 pixels in before the fill fraction is applied.
    const double s = d.nPlotWidth / (ymax - offset);
    int16_t* table = OffsetTable(m);
    for (const PlotSectionPoints& part : parts) {
        for (int k = 0; k < part.nPoints; ++k) {
            const double v = values[part.g0 + k];
            int32_t o;
            // Missing values have to be caught first: comparisons with NaN are false, so they
            // would otherwise fall through to the rounding. Values beyond the limits are held at
            // the edges of the filled width.
            if (!std::isfinite(v))
                o = kNoPlotPoint;
            else if (v > ymax)
                o = d.nPlotWidth * kPlotFillNum / kPlotFillDen;
            else if (v <= offset)
                o = 0;
            else
                o = RoundToInt((v - offset) * s) * kPlotFillNum / kPlotFillDen;
            // Offsets are stored in 16 bits, so the filled plot width must stay below 32768
            // pixels, and no drawable offset may equal kNoPlotPoint.
            table[p + kMaxPlots * (part.g0 + k)] = int16_t(o);
        }
    }
}

}  // namespace

std::vector<PlotSectionPoints> PlottedSections(const Model& m) {
    const DisplayState& d = m.display;
    return PlottedSectionsOver(m, d.nFirstIncrement, d.nLastIncrement, d.bExpanded != 0, d.fExpandTop,
                               d.fExpandBottom);
}

// Outside the core view the result is the current section alone, cut by the point indices first
// and last. In the core view those indices are ignored and the depth interval does the cutting, if
// expanded is set.
std::vector<PlotSectionPoints> PlottedSectionsOver(const Model& m, int32_t first, int32_t last, bool expanded,
                                                   double top, double bottom) {
    const DisplayState& d = m.display;
    std::vector<PlotSectionPoints> parts;
    if (!IsCoreView(m)) {
        PlotSectionPoints one;
        one.section = std::clamp(d.nCurSection, 0, kMaxSections - 1);
        one.nPoints = std::clamp(m.pCurSection->nPoints, 0, kMaxPoints);
        one.first = std::clamp(first, 0, one.nPoints);
        // Clamping against one.first keeps last - first from going negative, which callers rely on
        // when they add up point counts.
        one.last = std::clamp(last, one.first, one.nPoints);
        parts.push_back(one);
        return parts;
    }
    int g = 0;
    for (int s = 0; s < SectionsInUse(m); ++s) {
        const CoreSection& cs = m.pSectionStore[s];
        PlotSectionPoints part;
        part.section = s;
        part.nPoints = std::clamp(cs.nPoints, 0, kMaxPoints);
        // Slots are counted over whole sections, not just the points shown, so a point keeps its
        // slot when the view is expanded. Sections of 100 and 80 points start at 0 and 100.
        part.g0 = g;
        part.axisOffset = SectionAxisOffset(m, s);
        part.first = 0;
        part.last = part.nPoints;
        // The interval includes its top and leaves out its bottom: for 10 to 20, depths 5, 10, 15,
        // 20 give first 1 and last 3. Both scans stop at the first depth that fails, so depths
        // must not decrease within a section.
        if (expanded) {
            // The points whose depth on the axis lies in the interval.
            while (part.first < part.nPoints &&
                   part.axisOffset + cs.fPointDepth[std::size_t(part.first)] < top)
                ++part.first;
            part.last = part.first;
            while (part.last < part.nPoints &&
                   part.axisOffset + cs.fPointDepth[std::size_t(part.last)] < bottom)
                ++part.last;
        }
        g += part.nPoints;
        parts.push_back(part);
    }
    return parts;
}

// Fills column 1 of the sections with a profile of their first radiograph: the sum of one image
// row across the data region for each point. Sections without a complete image keep what the
// column held.
void ComputeRadiographProfile(Model& m) {
    const DisplayState& d = m.display;
    for (int s = 0; s < d.nSections && s < kMaxSections; ++s) {
        CoreSection& cs = m.Section(s);
        const RadiographImage& rad = cs.radiograph[0];
        const int32_t h = rad.nHeight, w = rad.nWidth;
        if (h <= 0 || w <= 0 || rad.pSamples.size() < std::size_t(w) * std::size_t(h)) continue;
        const int32_t n = std::min(cs.nPoints, kMaxPoints);
        const float ratio = float(n) / float(h);
        // Both edges of the data region are left out: edges 10 and 15 sum columns 11 to 14. The
        // limits are also held inside the image, and an empty region gives 0.
        const int32_t c0 = std::max(d.nDataRegionLeft + 1, 0);
        const int32_t c1 = std::min(d.nDataRegionRight, w);
        int32_t i0 = 0;
        // Samples have 16 bits, so the sum cannot overflow for images up to 65537 columns wide.
        uint32_t sum = 0;
        for (int32_t r = 0; r < h; ++r) {
            sum = 0;
            const uint16_t* row = rad.pSamples.data() + std::size_t(r) * std::size_t(w);
            for (int32_t c = c0; c < c1; ++c) sum += row[c];
            // Row r serves the points up to r * n / h, rounded. With 3 points and 6 rows, the
            // points take rows 1, 3 and 5; rows in between are not averaged in. With more points
            // than rows, one row fills several points.
            const int32_t k = std::min(RoundToInt(float(r) * ratio), n);
            for (int32_t i = i0; i < k; ++i) cs.ElementValue(1, i) = float(sum);
            if (k > i0) i0 = k;
        }
        // Points that no row passed (one row per point or fewer rows than
        // points leave the last ones) take the last row, instead of keeping a
        // stale or zero value that would pull the plot range down.
        for (int32_t i = i0; i < n; ++i) cs.ElementValue(1, i) = float(sum);
    }
}

void PreparePlotData(Model& m) { PreparePlotDataOver(m, PlottedSections(m)); }

// Prepares the plots over ranges chosen by the caller, which lets the value scale follow a span
// other than the displayed one.
void PreparePlotDataOver(Model& m, const std::vector<PlotSectionPoints>& ranges) {
    DisplayState& d = m.display;
    // The keep flag holds for a single preparation: it spares the moved radiograph once and is
    // then cleared.
    if (!d.bKeepRadiographMoved) d.bRadiographMoved = 0;
    d.bKeepRadiographMoved = 0;
    // Must come before the plots are prepared, since a plot may show column 1, which this call
    // rewrites.
    ComputeRadiographProfile(m);
    for (int p = 0; p < d.nPlots && p < kMaxPlots; ++p) PreparePlot(m, p, ranges);
    // Remembers the width the offsets were scaled to; they are pixel distances and do not fit
    // another width.
    d.nPlotWidthPrepared = d.nPlotWidth;
    d.bRecalcPlots = 0;
}

// Here j is the slot across sections, a section's g0 plus the point's index, not the index within
// the section.
int16_t PlotOffset(const Model& m, int p, int j) { return m.pWorkBuffer5M[std::size_t(p + kMaxPlots * j)]; }

// A negative px means there is no previous point to connect to, so a single pixel is set. The line
// takes the pen already selected in the context, while the pixel takes the plot's colour directly.
void DrawPlotPoint(Model& m, DeviceContext& dc, int32_t x, int32_t y, int32_t px, int32_t py, int p) {
    if (m.defaults.bDisplayRadiographData && px >= 0) {
        dc.MoveTo(px, py);
        dc.LineTo(x, y);
    } else {
        dc.SetPixel(x, y, m.defaults.crPlot[std::size_t(p)]);
    }
}

// The format follows r, not v, so that labels of one scale share their number of decimals. The
// caller passes the scale's upper end as r.
std::string FormatScaleValue(double v, double r) {
    char buf[64];
    if (v == 0) return "0";
    if (r >= 1000000 || r < 0.01) {
        std::snprintf(buf, sizeof buf, "%.1e", v);
        std::string s = buf;
        const std::size_t e = s.find('e');
        if (e != std::string::npos && e + 2 < s.size()) {
            // Skips the 'e' and the sign, then strips leading zeros of the exponent but leaves one
            // digit: "1.0e+06" becomes "1.0e+6".
            std::size_t digits = e + 2;
            while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
        }
        return s;
    }
    if (r >= 10)
        std::snprintf(buf, sizeof buf, "%3.0lf", v);
    else if (r >= 1)
        std::snprintf(buf, sizeof buf, "%4.1lf", v);
    else
        std::snprintf(buf, sizeof buf, "%4.2lf", v);
    return buf;
}

// Finds a step of 1, 2 or 5 times a power of ten that is at least minSpacing pixels wide, where s
// is pixels per unit. For 4 pixels at 2 per unit, step 1 is too narrow at 2 pixels and step 2
// fits, with a label at each fifth step.
ScaleStep ComputeScaleStep(int32_t minSpacing, double s) {
    ScaleStep out;
    if (!(s > 0) || !std::isfinite(s)) return out;
    // A narrow device gives a spacing of 0, which would ask for steps of no width.
    minSpacing = std::max(minSpacing, 1);
    const double u = minSpacing / s;
    int e = u > 0 ? int(std::floor(std::log10(u))) : 0;
    // Starting a decade lower does no harm, because the loop below climbs until the step is wide
    // enough.
    if (u < 1) e -= 1;
    double base = std::pow(10.0, e);
    static constexpr double kMult[3] = {1, 2, 5};
    // Paired with kMult so that labels fall on multiples of ten times the base: 10 steps of 1, 5
    // of 2 or 2 of 5.
    static constexpr int kEvery[3] = {10, 5, 2};
    int idx = 0;
    out.step = base;
    out.labelEvery = 10;
    while (out.step * s < minSpacing) {
        if (++idx == 3) {
            idx = 0;
            base *= 10;
        }
        out.step = kMult[idx] * base;
        out.labelEvery = kEvery[idx];
    }
    return out;
}

// Draws at most two labels with their ticks: the first labelled step that fits at the left, and
// the highest one that still fits at the right. The two walks share v and n, so the second starts
// where the first ended.
void DrawValueScale(Model& m, DeviceContext& dc, double a, double b, double s, int32_t x, int32_t y) {
    const DisplayState& d = m.display;
    const int32_t horz = dc.GetDeviceCaps(HORZRES);
    const ScaleStep st = ComputeScaleStep(horz / kValueScaleSpacingDivisor, s);
    if (!(st.step > 0)) return;

    dc.SetTextColor(m.defaults.crText);
    const PenSpec oldPen = dc.SelectPen({PS_SOLID, 1, m.defaults.crAxis});
    const FontSpec oldFont = dc.SelectFont(
        MakePointFont(kFaceArial, m.defaults.nFontHorizontalScale, FW_BOLD, dc.GetDeviceCaps(LOGPIXELSY)));
    const int32_t cw = dc.GetTextMetrics().tmAveCharWidth;
    const int32_t tl = std::max(1, horz / kValueTickLengthDivisor);
    auto tick = [&](int32_t xt) {
        dc.MoveTo(xt, y);
        dc.LineTo(xt, y + tl);
    };
    const unsigned flags = DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP;

    // Values below the low end are never labelled, so the walk starts at the
    // step just below it rather than at 0; n keeps its count from 0.
    long long n = 0;
    double v = 0;
    if (a > 0) {
        // For a = 23 and a step of 2, n is 11 and v is 22. Keeping n counted from 0 holds the
        // labels on round values, here 30 when each fifth step is labelled.
        n = (long long)std::floor(a / st.step);
        v = double(n) * st.step;
    }
    int32_t boundary = x - cw / 2 + cw;
    double lastLabel = 0;
    bool labelled = false;
    if (b > 0) {
        for (; v < b; v += st.step, ++n) {
            // After the first label the loop keeps running without drawing, to carry v and n up to
            // the high end for the walk back.
            if (labelled || v < a || n % st.labelEvery != 0) continue;
            const int32_t xt = x + RoundToInt((v - a) * s);
            const std::string text = FormatScaleValue(v, b);
            const int32_t half = int32_t(text.size()) * cw / 2;
            if (xt - half > boundary) {
                Rect rc{xt - half, y - d.nTextHeight, xt + half, y};
                dc.DrawText(text, rc, flags);
                tick(xt);
                lastLabel = v;
                labelled = true;
                boundary = xt + half;
            }
        }
    }

    // Estimates the label's width from the text of the upper limit plus some spare characters:
    // "250" reserves 4 character widths, "1500" reserves 6.
    int32_t w = int32_t(FormatScaleValue(b, b).size()) + 1;
    if (w > 4) w += 1;
    const int32_t ww = w * cw;
    const int32_t xr = x + d.nPlotWidth;
    for (; v > lastLabel && v >= a; v -= st.step, --n) {
        // Once a nonzero label stands at the left, the second must also be a labelled step. If the
        // first was 0 or none fitted, an intermediate step will do, so that the scale still shows
        // a value.
        if (n % st.labelEvery != 0 && lastLabel != 0) continue;
        const int32_t xt = x + RoundToInt((v - a) * s);
        // The label has to lie inside the column and clear of the first one. The walk ends with
        // the first that does.
        if (xt + ww / 2 < xr && xt - ww / 2 > boundary) {
            Rect rc{xt - ww / 2, y - d.nTextHeight, xt + ww / 2, y};
            dc.DrawText(FormatScaleValue(v, b), rc, flags);
            tick(xt);
            break;
        }
    }
    dc.SelectFont(oldFont);
    dc.SelectPen(oldPen);
}

std::string SmoothingLabel(const Model& m, int p) {
    const int mode = m.defaults.nPlotMode[std::size_t(p)];
    const int smooth = m.defaults.nPlotSmooth[std::size_t(p)];
    char buf[64];
    if (mode > 2)
        std::snprintf(buf, sizeof buf, "Sinusodial Filter - %d", smooth);
    else if (mode == 1 || mode == 2)
        std::snprintf(buf, sizeof buf, "Diff type %d Filter - %d", mode, smooth);
    else
        std::snprintf(buf, sizeof buf, "%d pt smooth", smooth);
    return buf;
}

// Builds the heading to match the plotted quantity: Fe over Ca with a negative mode reads
// "ln(Fe/Ca)". A normalization of 1 or 2 is named in place of the divisor column.
std::string PlotHeading(const Model& m, int p) {
    const DefaultsRecord& def = m.defaults;
    const int mode = def.nPlotMode[std::size_t(p)];
    const std::string name = ElementName(m, def.nPlotElement[std::size_t(p)] - 1);
    std::string text;
    // Whatever precedes "surface" in the name is dropped, and such a column gets no logarithm
    // mark.
    const std::size_t surface = name.find("surface");
    const bool logarithm = surface == std::string::npos && mode < 0;
    if (surface != std::string::npos)
        text = name.substr(surface);
    else
        text = (logarithm ? "ln(" : "") + name;
    if (def.bPlotRatio[std::size_t(p)]) {
        const int norm = def.nPlotNorm[std::size_t(p)];
        const int divisor = def.nPlotDivisor[std::size_t(p)] - 1;
        // A ratio without a divisor column plots the element alone.
        const std::string below = norm == 1                 ? "Inc"
                                  : norm == 2               ? "Coh"
                                  : ValidColumn(m, divisor) ? ElementName(m, divisor)
                                                            : std::string();
        if (!below.empty()) text += "/" + below;
        if (logarithm) text += ")";
    } else if (mode < 1) {
        if (logarithm) text += ")";
        const std::string lower = Lower(name);
        if (IsCountName(lower))
            text += def.bCountsPerSecond ? " cps" : " int.";
        else if (lower == "mean" && def.bCountsPerSecond)
            text += " cps";
    } else {
        text += ": 0";
    }
    return text;
}

namespace {

// The page row of point k of a plotted section: RoundToInt's floor(v + 0.5)
// without a library call.
int32_t PointRow(const PlotSectionPoints& part, const CoreSection& cs, int k, double top, double q,
                 int32_t y0) {
    // The cast truncates towards zero, so one is taken off when that rounded up: -1.3 truncates to
    // -1 and becomes -2. Values too large for the shortcut, and NaN, go to RoundToInt, which adds
    // the half itself.
    const double v = (part.axisOffset + cs.fPointDepth[std::size_t(k)] - top) * q + 0.5;
    int32_t row;
    if (v > -1.0e9 && v < 1.0e9) {
        const int64_t i = int64_t(v);
        row = int32_t(i - (double(i) > v));
    } else {
        row = RoundToInt(v - 0.5);
    }
    return row + y0;
}

// The page rows of the points `parts` shows, in order.
std::vector<int32_t> RowsOf(const Model& m, const std::vector<PlotSectionPoints>& parts, double top, double q,
                            int32_t y0) {
    std::size_t count = 0;
    for (const PlotSectionPoints& part : parts) count += std::size_t(part.last - part.first);
    std::vector<int32_t> rows(count);
    int32_t* out = rows.data();
    for (const PlotSectionPoints& part : parts) {
        const CoreSection& cs = m.pSectionStore[part.section];
        for (int k = part.first; k < part.last; ++k) *out++ = PointRow(part, cs, k, top, q, y0);
    }
    return rows;
}

}  // namespace

std::vector<int32_t> PlotPointRows(const Model& m, int32_t y0, int32_t h) {
    const DisplayState& d = m.display;
    // An empty span would divide by zero below; the caller gets no rows.
    if (d.fDisplaySpan == 0) return {};
    const double q = double(h) / d.fDisplaySpan;
    const double top = d.bExpanded ? d.fExpandTop : 0.0;
    return RowsOf(m, PlottedSections(m), top, q, y0);
}

namespace {

// Turns a curve's points into its strokes, section by section. Points that
// fall on the row of the one before draw one span. The segments of a
// polyline along a row cover its lowest to its highest x: each holds its
// start and leaves out its end, which the next segment starts from. Only the
// last point of the run may be left out, when it alone is an end of the span
// and no segment follows it.
class CurveStrokeBuilder {
public:
    explicit CurveStrokeBuilder(PlotCurveStrokes& c) : c_(c), out_(c.strokes) {}

    void Build() {
        out_.clear();
        // Rows and offsets run in parallel, and the sections' counts divide them up in order. The
        // smaller size bounds the index if they disagree.
        const std::size_t total = std::min(c_.rows.size(), c_.offsets.size());
        std::size_t i = 0;
        for (int part = 0; part < c_.nParts; ++part) {
            // Each section's curve starts afresh: a gap between sections stays open.
            EndRun(false);
            px_ = -1;
            const std::size_t end =
                std::min(total, i + std::size_t(std::max(c_.partCount[std::size_t(part)], 0)));
            for (; i < end; ++i) Point(i);
        }
        EndRun(false);
    }

private:
    void Point(std::size_t i) {
        const int32_t y = c_.rows[i];
        const int16_t o = c_.offsets[i];
        if (o == kNoPlotPoint) {
            EndRun(false);
            px_ = -1;  // the curve breaks: the next point starts it again
            return;
        }
        const int32_t xp = c_.x + o;
        // A further point on the same row only widens the run. The previous point belongs to it
        // too, hence i - 1, which exists because px_ is reset at the start of a section and at
        // gaps.
        if (c_.polyline && px_ >= 0 && y == py_) {
            if (!run_) {
                run_ = true;
                runFrom_ = i - 1;
                runLo_ = runHi_ = px_;
            }
            runLo_ = std::min(runLo_, xp);
            runHi_ = std::max(runHi_, xp);
            runTo_ = i;
            px_ = xp;
            return;
        }
        // The segment drawn next starts at the run's last point, so that pixel is covered and the
        // run may be closed as followed.
        EndRun(true);
        // Points on one pixel set it once.
        if (!c_.polyline && px_ == xp && py_ == y) return;
        if (c_.polyline && px_ >= 0)
            Line(px_, py_, xp, y);
        else
            out_.push_back(PlotStroke{xp, y, xp, y, true});
        px_ = xp;
        py_ = y;
    }

    // A run through x 10, 12, 15 with nothing after it is drawn from 10 to 15 and leaves out 15,
    // as its separate segments would. A run through 10, 15, 12 covers 10 to 15 in full, because 15
    // was the start of a segment.
    void EndRun(bool followed) {
        if (!run_) return;
        run_ = false;
        bool lastAlone = false;
        if (!followed && runHi_ > runLo_ && (px_ == runHi_ || px_ == runLo_)) {
            int same = 0;
            for (std::size_t j = runFrom_; j <= runTo_; ++j) same += c_.x + c_.offsets[j] == px_;
            lastAlone = same == 1;
        }
        if (lastAlone)
            Line(px_ == runHi_ ? runLo_ : runHi_, py_, px_, py_);
        else
            Line(runLo_, py_, runHi_ + 1, py_);
    }

    void Line(int32_t x0, int32_t y0, int32_t x1, int32_t y1) {
        out_.push_back(PlotStroke{x0, y0, x1, y1, false});
    }

    PlotCurveStrokes& c_;
    std::vector<PlotStroke>& out_;
    // A negative px_ means no previous point, and py_ has no meaning then. Curves therefore need
    // page positions of zero or more to be joined.
    int32_t px_ = -1, py_ = 0;
    bool run_ = false;
    std::size_t runFrom_ = 0, runTo_ = 0;  // the points of the run, the entering one included
    int32_t runLo_ = 0, runHi_ = 0;
};

// True when plot p's offsets of the points shown are those the strokes were made from.
bool SameOffsets(const Model& m, int p, const PlotCurveStrokes& c) {
    const int16_t* table = m.pWorkBuffer5M.data() + p;
    const int16_t* kept = c.offsets.data();
    for (int part = 0; part < c.nParts; ++part) {
        const int16_t* t = table + std::size_t(kMaxPlots) * std::size_t(c.partSlot[std::size_t(part)]);
        const int n = c.partCount[std::size_t(part)];
        int diff = 0;
        for (int k = 0; k < n; ++k) diff |= t[std::size_t(kMaxPlots) * std::size_t(k)] ^ kept[k];
        if (diff != 0) return false;
        kept += n;
    }
    return true;
}

// Plot p's strokes for the points `parts` shows at `rows`, made again only
// when what they follow from changed since the last paint.
const std::vector<PlotStroke>& CurveStrokes(Model& m, int p, int32_t x,
                                            const std::vector<PlotSectionPoints>& parts,
                                            const std::vector<int32_t>& rows) {
    // One set of strokes is kept for each plot. The returned reference points into it and holds
    // until the plot's strokes are next rebuilt. Colour is no part of the comparison, since
    // strokes carry geometry alone.
    PlotCurveStrokes& c = m.plotCurves[std::size_t(p)];
    const bool polyline = m.defaults.bDisplayRadiographData != 0;
    const int nParts = int(std::min(parts.size(), std::size_t(kMaxSections)));
    bool same = c.valid && c.polyline == polyline && c.x == x && c.nParts == nParts;
    for (int i = 0; same && i < nParts; ++i) {
        const PlotSectionPoints& part = parts[std::size_t(i)];
        same = c.partSlot[std::size_t(i)] == part.g0 + part.first &&
               c.partCount[std::size_t(i)] == part.last - part.first;
    }
    same = same && c.rows == rows && SameOffsets(m, p, c);
    if (same) return c.strokes;

    c.valid = true;
    c.polyline = polyline;
    c.x = x;
    c.nParts = nParts;
    c.offsets.clear();
    const int16_t* table = m.pWorkBuffer5M.data() + p;
    for (int i = 0; i < nParts; ++i) {
        const PlotSectionPoints& part = parts[std::size_t(i)];
        c.partSlot[std::size_t(i)] = part.g0 + part.first;
        c.partCount[std::size_t(i)] = part.last - part.first;
        for (int k = part.first; k < part.last; ++k)
            c.offsets.push_back(table[std::size_t(kMaxPlots) * std::size_t(part.g0 + k)]);
    }
    c.rows = rows;
    // The builder reads the rows and offsets stored just above, so they must be in place before it
    // runs.
    CurveStrokeBuilder(c).Build();
    return c.strokes;
}

}  // namespace

// Returns the rows of the shown points, computed again when the scaling, the sections' ranges or
// the depths themselves changed. The depths are copied and compared because they can change while
// the ranges stay the same.
const std::vector<int32_t>& KeptPlotPointRows(Model& m, const std::vector<PlotSectionPoints>& parts,
                                              int32_t y0, int32_t h) {
    const DisplayState& d = m.display;
    PlotPointRowsKept& kept = m.plotRows;
    if (d.fDisplaySpan == 0) {
        kept.valid = false;
        kept.rows.clear();
        return kept.rows;
    }
    const double q = double(h) / d.fDisplaySpan;
    const double top = d.bExpanded ? d.fExpandTop : 0.0;
    const int nParts = int(std::min(parts.size(), std::size_t(kMaxSections)));
    // Doubles and depths compare bit for bit: equal bits give equal rows.
    const auto sameBits = [](const auto& a, const auto& b) { return std::memcmp(&a, &b, sizeof a) == 0; };
    bool same = kept.valid && sameBits(kept.q, q) && sameBits(kept.top, top) && kept.y0 == y0 &&
                kept.nParts == nParts && parts.size() == std::size_t(nParts);
    std::size_t count = 0;
    for (int i = 0; same && i < nParts; ++i) {
        const PlotSectionPoints& part = parts[std::size_t(i)];
        same = kept.section[std::size_t(i)] == part.section && kept.first[std::size_t(i)] == part.first &&
               kept.last[std::size_t(i)] == part.last &&
               sameBits(kept.axisOffset[std::size_t(i)], part.axisOffset);
        if (same && part.last > part.first) {
            const std::size_t n = std::size_t(part.last - part.first);
            // The size is checked before the comparison so that it does not read past the kept
            // depths.
            same = count + n <= kept.depths.size() &&
                   std::memcmp(kept.depths.data() + count,
                               m.pSectionStore[part.section].fPointDepth.data() + part.first,
                               n * sizeof(float)) == 0;
            count += n;
        }
    }
    if (same && count == kept.depths.size()) return kept.rows;

    // With more parts than the arrays can hold, the rows are still computed in full but not marked
    // as reusable.
    kept.valid = parts.size() == std::size_t(nParts);
    kept.q = q;
    kept.top = top;
    kept.y0 = y0;
    kept.nParts = nParts;
    kept.depths.clear();
    for (int i = 0; i < nParts; ++i) {
        const PlotSectionPoints& part = parts[std::size_t(i)];
        kept.section[std::size_t(i)] = part.section;
        kept.first[std::size_t(i)] = part.first;
        kept.last[std::size_t(i)] = part.last;
        kept.axisOffset[std::size_t(i)] = part.axisOffset;
        const float* depth = m.pSectionStore[part.section].fPointDepth.data();
        kept.depths.insert(kept.depths.end(), depth + part.first, depth + std::max(part.first, part.last));
    }
    kept.rows = RowsOf(m, parts, top, q, y0);
    return kept.rows;
}

void DrawPlot(Model& m, DeviceContext& dc, const PageRender& r, int p, int32_t x, int32_t y0, int32_t h) {
    const DisplayState& d = m.display;
    const int e = m.defaults.nPlotElement[std::size_t(p)] - 1;
    const double lo = d.dPlotOffset[std::size_t(p)], hi = d.dPlotYMax[std::size_t(p)];
    // Without a chosen element or a proper value range there is nothing to draw. This also guards
    // the divisions by the span and by hi - lo below.
    if (e < 0 || hi <= lo || d.fDisplaySpan == 0) return;
    const double q = double(h) / d.fDisplaySpan;
    const double top = d.bExpanded ? d.fExpandTop : 0.0;

    const PenSpec oldPen = dc.SelectPen({PS_SOLID, 0, m.defaults.crPlot[std::size_t(p)]});
    // Holds the parts when the page did not supply them; the reference below may point to it, so
    // it has to live as long as the function.
    const std::vector<PlotSectionPoints> ownParts =
        r.plotParts ? std::vector<PlotSectionPoints>() : PlottedSections(m);
    const std::vector<PlotSectionPoints>& parts = r.plotParts ? *r.plotParts : ownParts;
    std::size_t count = 0;
    for (const PlotSectionPoints& part : parts) count += std::size_t(part.last - part.first);
    const PlotSectionPoints* head = nullptr;
    for (const PlotSectionPoints& part : parts)
        if (part.last > part.first) {
            head = &part;
            break;
        }
    // The page's rows are accepted if their number fits and the first row agrees with this
    // column's scaling and origin. That is a quick check on the first point, not a comparison of
    // the whole list.
    const bool rowsGiven =
        head && r.plotRows && r.plotRows->size() == count &&
        r.plotRows->front() == PointRow(*head, m.pSectionStore[head->section], head->first, top, q, y0);
    // The rows the page computed for every column, or this column's own.
    const std::vector<int32_t> ownRows = rowsGiven ? std::vector<int32_t>() : RowsOf(m, parts, top, q, y0);
    const std::vector<int32_t>& rows = rowsGiven ? *r.plotRows : ownRows;
    const std::vector<PlotStroke>& strokes = CurveStrokes(m, p, x, parts, rows);
    dc.DrawStrokes(strokes.data(), strokes.size(), m.defaults.crPlot[std::size_t(p)]);
    DrawValueScale(m, dc, lo, hi, d.nPlotWidth / (hi - lo), x, y0);

    const int mode = m.defaults.nPlotMode[std::size_t(p)];
    const FontSpec oldFont = dc.SelectFont(r.labelFont);
    if (d.bSmoothPoints || mode > 0) {
        Rect rc{x, y0 + h + d.nTextHeight / 2 - d.nTextHeight, x + d.nPlotWidth, y0 + h + d.nTextHeight / 2};
        dc.DrawText(SmoothingLabel(m, p), rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    dc.SelectFont(
        MakePointFont(kFaceArial, m.defaults.nFontElementNames, FW_BOLD, dc.GetDeviceCaps(LOGPIXELSY)));
    // The heading sits one text line higher than the value scale, whose labels fill the line
    // directly above y0.
    Rect rc{x, y0 - 2 * d.nTextHeight, x + d.nPlotWidth, y0 - d.nTextHeight};
    dc.DrawText(PlotHeading(m, p), rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectFont(oldFont);
    dc.SelectPen(oldPen);
}
