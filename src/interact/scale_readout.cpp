/*
 * Fills and applies the Y scale edits of one plot, and turns a page point into the readout texts.
 * ApplyYScale stores the limits in DisplayState, raises bRecalcPlots and invalidates the page;
 * FinishYScale runs it before closing. ComputeReadout turns the point's height on the page into a
 * depth and a data point index, and its horizontal position into a plot column whose value comes
 * from the section's element table or from pPlotValues. The image lines are looked up through the
 * rectangles the last screen render left in display.drawn.
 */
#include "interact/scale_readout.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "interact/annotation.h"
#include "platform/command_ids.h"
#include "platform/ui.h"
#include "render/core_layout.h"
#include "render/page.h"
#include "render/plots.h"

namespace {

// The bound is kMaxPlots because bPlotManualScale has that many entries, while the limit arrays
// have 32. An index outside it falls back to plot 0.
int ScalePlot(const DisplayState& d) {
    return d.nScalePlot >= 0 && d.nScalePlot < kMaxPlots ? d.nScalePlot : 0;
}

// The name of a 1-based element number, empty outside the table.
std::string Format(const char* format, double v) {
    char buf[96];
    std::snprintf(buf, sizeof buf, format, v);
    return buf;
}

}  // namespace

std::string YScaleCaption(const Model& m, int plot) {
    if (plot < 0 || plot >= kMaxPlots) plot = 0;
    const DefaultsRecord& def = m.defaults;
    // Plot elements are numbered from 1 and ElementName counts from 0, so an unset element 0
    // becomes -1 and gives an empty name.
    std::string caption = "Set Scale for " + ElementName(m, def.nPlotElement[std::size_t(plot)] - 1);
    if (def.bPlotRatio[std::size_t(plot)])
        caption += "/" + ElementName(m, def.nPlotDivisor[std::size_t(plot)] - 1);
    return caption;
}

void OpenYScaleDialog(Model& m, ToolDialog& dlg) {
    const DisplayState& d = m.display;
    const std::size_t k = std::size_t(ScalePlot(d));
    dlg.SetItemText(IDC_Y_MAX, FormatScaleValue(d.dPlotYMax[k], d.dPlotYMax[k]));
    dlg.SetItemText(IDC_Y_OFFSET, FormatScaleValue(d.dPlotOffset[k], d.dPlotYMax[k]));
    // The box opens clear whatever bPlotManualScale holds, so an Apply without touching it
    // switches the plot to manual scale.
    dlg.SetChecked(IDC_Y_AUTO, false);
}

void ApplyYScale(Model& m, Ui& ui, ToolDialog& dlg) {
    DisplayState& d = m.display;
    const std::size_t k = std::size_t(ScalePlot(d));
    d.bPlotManualScale[k] = dlg.IsChecked(IDC_Y_AUTO) ? 0 : 1;
    ReadDoubleText(dlg.ItemText(IDC_Y_MAX), kScaleEditChars, d.dPlotYMax[k]);
    ReadDoubleText(dlg.ItemText(IDC_Y_OFFSET), kScaleEditChars, d.dPlotOffset[k]);
    // An offset of 50 with a maximum of 40 gives a maximum of 51; equal values are moved apart in
    // the same way.
    if (d.dPlotOffset[k] >= d.dPlotYMax[k]) d.dPlotYMax[k] = d.dPlotOffset[k] + 1.0;
    // Raised before the page is invalidated, so that a paint that follows finds the flag set.
    d.bRecalcPlots = 1;
    ui.InvalidatePage();
}

void FinishYScale(Model& m, Ui& ui, ToolDialog& dlg) {
    ApplyYScale(m, ui, dlg);
    dlg.Close();
}

// 1234.5 is first written "1.23e+03" and becomes "1.23e+3"; zero ends as "0.00e+0", and an
// exponent of +100 is left alone.
std::string FormatShortExponent(double v) {
    std::string s = Format("%8.2e", v);
    const std::size_t e = s.find('e');
    // Infinity and NaN are printed without an 'e' and are returned as they are.
    if (e == std::string::npos || e + 2 >= s.size()) return s;
    // Keep the sign and at least one digit.
    std::size_t digits = e + 2;
    while (digits + 1 < s.size() && s[digits] == '0') s.erase(digits, 1);
    return s;
}

namespace {

bool RadiographLine(const RadiographImage& r, const ImageBlit& b, Point p, std::string& line) {
    int32_t x = 0, y = 0;
    if (!BlitSourcePixel(b, p, x, y)) return false;
    const DisplayBitmap& bmp = r.hBitmap;
    // The grey is read from the display bitmap and the sample from pSamples with one index, so
    // both must have the same size. A released bitmap has size 0 and fails here.
    if (x < 0 || y < 0 || x >= r.nWidth || y >= r.nHeight || bmp.nWidth != r.nWidth ||
        bmp.nHeight != r.nHeight)
        return false;
    const std::size_t i = std::size_t(y) * std::size_t(r.nWidth) + std::size_t(x);
    if (i >= bmp.bits.size() || i >= r.pSamples.size()) return false;
    const unsigned grey = bmp.bits[i] & 0xFFu;  // the grey map writes equal red, green and blue
    char buf[64];
    std::snprintf(buf, sizeof buf, "Radiograph grey %u, sample %u", grey, unsigned(r.pSamples[i]));
    line = buf;
    return true;
}

bool OpticalLine(const OpticalImage& o, const ImageBlit& b, Point p, std::string& line) {
    int32_t x = 0, y = 0;
    if (!BlitSourcePixel(b, p, x, y)) return false;
    if (x < 0 || y < 0 || x >= o.nWidth || y >= o.nHeight) return false;
    // Rows are padded to 4 bytes: at width 5 the stride is 16, so pixel (2, 1) starts at byte 16 +
    // 6 = 22. The bytes lie in the order B, G, R, hence red at i + 2.
    const std::size_t i = std::size_t(y) * std::size_t(DibStride(o.nWidth)) + std::size_t(x) * 3;
    if (i + 2 >= o.pPixels.size()) return false;
    char buf[64];
    std::snprintf(buf, sizeof buf, "Photograph RGB %u %u %u", unsigned(o.pPixels[i + 2]),
                  unsigned(o.pPixels[i + 1]), unsigned(o.pPixels[i]));
    line = buf;
    return true;
}

}  // namespace

// A line is written only on a hit, so out must arrive with both image lines empty. The first
// rectangle that yields a pixel wins, which makes the order of the lists matter.
void ComputeImageReadout(const Model& m, Point p, ReadoutText& out) {
    const DrawnImages& drawn = m.display.drawn;
    // The dragged radiograph lies over everything; the overlay column shows both images.
    for (const ImageBlit* b : {&drawn.movedRadiograph, &drawn.radiograph, &drawn.overlayRadiograph})
        if (RadiographLine(*m.pCurRadiograph, *b, p, out.radiograph)) break;
    for (const ImageBlit* b : {&drawn.optical, &drawn.overlayOptical})
        if (OpticalLine(*m.pCurOptical, *b, p, out.optical)) break;
}

ReadoutText ComputeReadout(const Model& m, Point p) {
    const DisplayState& d = m.display;
    const CoreSection& cs = *m.pCurSection;
    ReadoutText out;
    // The fraction of the plot area above the pointer: top 100, height 500 and y 350 give 0.5,
    // which is point 1000 of 2000. It is below 0 or above 1 outside the area.
    const float f = d.nAreaHeight != 0 ? float(p.y - d.nAreaTop) / float(d.nAreaHeight) : 0.0f;
    const double kReal =
        d.bExpanded ? double(d.nLastIncrement - d.nFirstIncrement) * f : double(cs.nPoints) * f;
    // Far outside the page the point index is no point at all.
    int k = std::fabs(kReal) < 1.0e9 ? RoundToInt(kReal) + (d.bExpanded ? d.nFirstIncrement : 0) : -1;
    float depth = d.fDisplaySpan * f + float(AxisStartDepth(m));
    if (d.bExpanded) depth += d.fExpandTop;

    // On a core page the point is that of the section under the pointer (the
    // later one where two overlap); its plot values follow the earlier sections'.
    const CoreSection* under = &cs;
    // Number of points in the sections before the one found; pPlotValues holds the sections'
    // points one after another.
    int g0 = 0;
    if (IsCoreView(m)) {
        const double mm = double(d.fDisplaySpan) * f + (d.bExpanded ? d.fExpandTop : 0.0);
        // Cleared so that a gap between sections shows neither file nor value.
        k = -1;
        for (int s = 0, g = 0; s < SectionsInUse(m);
             g += std::clamp(m.pSectionStore[s].nPoints, 0, kMaxPoints), ++s) {
            const CoreSection& sec = m.pSectionStore[s];
            const double off = SectionAxisOffset(m, s), len = d.fSectionLength[std::size_t(s)];
            // Written as !(len > 0) so that a NaN length is skipped too. The end is exclusive, so
            // sections that touch do not both claim the border.
            if (!(len > 0) || mm < off || mm >= off + len) continue;
            under = &sec;
            g0 = g;
            // 100 mm into a section of 500 mm with 250 points gives point 50.
            k = RoundToInt((mm - off) / len * sec.nPoints);
        }
    }
    const CoreSection& cs2 = *under;
    const int nPoints = cs2.nPoints < kMaxPoints ? cs2.nPoints : kMaxPoints;
    // Rounding can reach nPoints itself just above a section's end (249.75 becomes 250), which is
    // no point and is refused here.
    if (k >= 0 && k < nPoints) {
        char buf[64];
        std::snprintf(buf, sizeof buf, "File L%06d.spe", k);
        out.file = buf;
        const int plots = d.nPlots < kMaxPlots ? d.nPlots : kMaxPlots;
        for (int q = 0; q < plots; ++q) {
            const int left = d.nPlotLeft + q * d.nPlotWidth;
            // Both edges are excluded: with left 100 and width 80, x from 101 to 179 belongs to
            // the column and 180 to none.
            if (!(left < p.x && p.x < left + d.nPlotWidth)) continue;
            const std::size_t qi = std::size_t(q);
            const int element = m.defaults.nPlotElement[qi];
            if (element < 1 || element > kMaxElements) break;
            const std::string name = ElementName(m, element - 1);
            // A missing value, or a point taken out of the plots, shows none.
            if (cs2.ElementValue(0, k) < 0) break;
            // Mode 0 without a ratio reads the element table directly; other plots show the
            // computed value from pPlotValues.
            if (m.defaults.nPlotMode[qi] == 0 && m.defaults.bPlotRatio[qi] == 0) {
                const double v = cs2.ElementValue(element - 1, k);
                if (std::isnan(v)) break;
                if (name.find("face") != std::string::npos) {
                    out.value = name + Format(":- %4.2f", v);
                } else {
                    // Infinity would otherwise be shown as the bound; it becomes 0 here.
                    const double bounded = std::isfinite(v) ? std::fmax(-2.0e9, std::fmin(2.0e9, v)) : 0.0;
                    out.value = name + ":- " + std::to_string(RoundToInt(bounded));
                }
            } else if (!m.pPlotValues.empty()) {
                // The sum g0 + k stays inside the plot's own stretch: 12 sections of 18000 points
                // make 216000, below the stride of 262144.
                const double v = m.pPlotValues[qi * kPlotValueStride + std::size_t(g0 + k)];
                if (!std::isnan(v)) out.value = name + ":- " + FormatShortExponent(v);
            }
            break;
        }
    }
    // Written even when no data point was found, so the depth shows between sections and below the
    // last point.
    out.position = Format("Position is %2.0f mm", depth);
    ComputeImageReadout(m, p, out);
    return out;
}
