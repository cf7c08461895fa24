/*
 * Turns font metrics, page size, zoom and section lengths into the pixel layout kept in the
 * display state, and converts depths and page units with it. ComputePageGeometry runs the steps in
 * the order they depend on each other: margins, page rectangle, scroll origin, span, core area.
 * The column widths then need the core-area height and the span, and ComputePlotColumns needs the
 * x where the image columns end. The converters only read the display state, so their results hold
 * for the target whose geometry was computed last.
 */
#include "render/geometry.h"

#include <algorithm>
#include <cmath>

#include "render/core_layout.h"

FontSpec MakeTitleFont(const DeviceContext& dc) {
    return MakePointFont(kFaceMsSansSerif, 11, FW_BOLD, dc.GetDeviceCaps(LOGPIXELSY));
}

FontSpec MakeLabelFont(const DeviceContext& dc) {
    return MakePointFont(kFaceMsSansSerif, 8, FW_NORMAL, dc.GetDeviceCaps(LOGPIXELSY));
}

// The vertical margins are built from the title font's height: with a height of 16 the left margin
// is 48 and the area top 2 * 16 + 4 = 36.
void ComputeMargins(Model& m, DeviceContext& dc, const FontSpec& titleFont) {
    DisplayState& d = m.display;
    const FontSpec old = dc.SelectFont(titleFont);
    const TextMetric tm = dc.GetTextMetrics();
    // The metrics are copied out by now, so the caller's font can go back at once.
    dc.SelectFont(old);
    d.nTextHeight = tm.tmHeight;
    d.nCharWidth = tm.tmMaxCharWidth;
    d.nLeftMargin = 3 * d.nTextHeight;
    d.nRightMargin = dc.GetDeviceCaps(LOGPIXELSX) / kRightMarginPerInch;
    d.nAreaTop = 2 * d.nTextHeight + kAreaTopPadding;
    // With an area top of 36 the bottom margin is 72 with a count time, 54 without one, and 18
    // when the information is not on the plot.
    if (d.bInfoOnPlot)
        d.nBottomMargin = m.pCurSection->szCountTime[0] != '\0' ? 2 * d.nAreaTop : d.nAreaTop * 3 / 2;
    else
        d.nBottomMargin = d.nAreaTop / 2;
}

void TakePageRect(Model& m, const PageWindow& window) {
    DisplayState& d = m.display;
    // When printing, rcPage is left as it is, so it must already hold the paper's rectangle.
    if (!d.bPrinting) d.rcPage = window.rcClient;
    d.nPageWidth = d.rcPage.right - d.rcPage.left;
    d.nPageHeight = d.rcPage.bottom - d.rcPage.top;
    // A print leaves the last screen height in place, because PageScrollOrigin needs it to scale
    // the scroll position.
    if (!d.bPrinting) d.nScreenAreaHeight = d.nPageHeight;
}

bool ComputeSpan(Model& m) {
    DisplayState& d = m.display;
    float total = 0;
    for (int s = 0; s < d.nSections && s < kMaxSections; ++s) total += d.fSectionLength[s];
    d.fTotalLength = total;
    if (d.bExpanded)
        d.fDisplaySpan = d.fExpandBottom - d.fExpandTop;
    else
        d.fDisplaySpan = AxisLength(m);
    // The span is the divisor of the depth conversions, so a false result must stop the layout
    // here.
    return d.fDisplaySpan != 0;
}

void ComputeCoreArea(Model& m, PageRender& r) {
    DisplayState& d = m.display;
    r.x0 = d.rcPage.left + d.nLeftMargin;
    r.y0 = d.rcPage.top + d.nAreaTop;
    r.x1 = d.rcPage.right - d.nRightMargin;
    d.nAreaRight = r.x1;
    // Zoom stretches the page height but not the margins: zoom 2, a page of 1000 and margins of 54
    // and 36 give 2000 - 90 = 1910.
    d.nAreaHeight = d.nZoom * d.nPageHeight - d.nBottomMargin - d.nAreaTop;
    if (d.bSmoothPoints) d.nAreaHeight += kSmoothLabelPadding - d.nTextHeight;
    // Comes last because a sheet's height replaces the zoomed and padded one.
    if (r.sheet.Active()) d.nAreaHeight = r.sheet.nAreaHeight;
}

int32_t PageScrollOrigin(const Model& m, const PageWindow& window) {
    const DisplayState& d = m.display;
    if (d.nZoom <= 1) return 0;
    int64_t pos = window.nScrollPos;
    // Scroll position 300 on a screen page 600 high becomes 3000 on a printed page 6000 high.
    // Without a recorded screen height the origin is 0. The 64-bit product keeps large printer
    // pages from overflowing.
    if (d.bPrinting) pos = d.nScreenAreaHeight > 0 ? pos * d.nPageHeight / d.nScreenAreaHeight : 0;
    return int32_t(pos);
}

bool ComputePageGeometry(Model& m, DeviceContext& dc, const PageWindow& window, PageRender& r) {
    r.sheet = window.sheet;
    r.titleFont = MakeTitleFont(dc);
    r.labelFont = MakeLabelFont(dc);
    ComputeMargins(m, dc, r.titleFont);
    TakePageRect(m, window);
    r.nOriginY = PageScrollOrigin(m, window);
    if (m.display.nZoom > 1) dc.SetWindowOrg(0, r.nOriginY);
    // On false the margins, page rectangle and scroll origin are already set, while the core area
    // in r is untouched.
    if (!ComputeSpan(m)) return false;
    ComputeCoreArea(m, r);
    return true;
}

namespace {

// The widest of the sections' images at the scale of the core's axis: each
// section's image spans its length on the axis.
template <class Width>
int32_t CoreColumnWidth(const Model& m, Width widthOver) {
    const DisplayState& d = m.display;
    if (d.fDisplaySpan == 0) return 0;
    int32_t w = 0;
    for (int s = 0; s < SectionsInUse(m); ++s) {
        // A 500 mm section in a span of 1000 mm over 800 pixels is 400 pixels high.
        const double h = double(d.fSectionLength[std::size_t(s)]) * d.nAreaHeight / d.fDisplaySpan;
        w = std::max(w, widthOver(m.pSectionStore[s], std::clamp(h, 0.0, 1e9)));
    }
    return w;
}

int32_t OpticalWidthOver(const OpticalImage& o, double h) {
    const int64_t wi = int64_t(o.nLastCol) - o.nFirstCol;
    const int64_t hi = int64_t(o.nLastRow) - o.nFirstRow;
    // An image that is missing or has no rows gives 0 and so drops out of the maximum. The cap
    // comes before the conversion, since a double beyond the int32_t range has no defined result.
    return o.hBitmap.empty() || hi <= 0 ? 0 : int32_t(std::min<double>(double(wi) * h / double(hi), 1e9));
}

int32_t RadiographWidthOver(const RadiographImage& r, double h) {
    return r.hBitmap.empty() || r.nHeight <= 0
               ? 0
               : int32_t(std::min<double>(double(r.nWidth) * h / r.nHeight, 1e9));
}

}  // namespace

int32_t OpticalColumnWidth(const Model& m) {
    const DisplayState& d = m.display;
    const OpticalImage& o = *m.pCurOptical;
    const int64_t wi = int64_t(o.nLastCol) - o.nFirstCol;
    const int64_t hi = int64_t(o.nLastRow) - o.nFirstRow;
    // Keeps the aspect ratio: 400 columns by 2000 rows over 1000 pixels give a width of 200.
    int32_t w = hi > 0 ? int32_t(wi * d.nAreaHeight / hi) : 0;
    if (d.bExpanded && d.fDisplaySpan != 0)
        w = RoundToInt(double(d.fSectionLength[d.nCurSection]) * w / d.fDisplaySpan);
    // A core page discards the width of the current image, since all sections share one column.
    if (IsCoreView(m))
        w = CoreColumnWidth(m,
                            [](const CoreSection& cs, double h) { return OpticalWidthOver(cs.optical, h); });
    // A page 1600 wide limits the column to 40 .. 200 pixels.
    const int32_t lo = d.nPageWidth / kMinColumnPerPage, hiW = d.nPageWidth / kMaxPhotoColumnPerPage;
    if (w < lo) w = lo;
    if (w > hiW) w = hiW;
    return w;
}

int32_t RadiographColumnWidth(const Model& m) {
    const DisplayState& d = m.display;
    const RadiographImage& rad = *m.pCurRadiograph;
    int32_t w = rad.nHeight > 0 ? int32_t(int64_t(rad.nWidth) * d.nAreaHeight / rad.nHeight) : 0;
    if (d.bExpanded && d.fDisplaySpan != 0)
        w = RoundToInt(double(d.fSectionLength[d.nCurSection]) * w / d.fDisplaySpan);
    if (IsCoreView(m))
        w = CoreColumnWidth(
            m, [](const CoreSection& cs, double h) { return RadiographWidthOver(cs.radiograph[0], h); });
    if (w < d.nPageWidth / kMinColumnPerPage) w = d.nPageWidth / kMinColumnPerPage;
    // A width that has been set replaces the computed one, and is not held to the minimum above.
    if (d.nRadiographWidth != 0) w = d.nRadiographWidth;
    return w;
}

// nAreaRight changes its meaning here, from the right edge that ComputeCoreArea stored to the
// width of the plot area. With X 400, x1 1500 and 96 dpi the plots start at 418 and the width is
// 1082.
void ComputePlotColumns(Model& m, int32_t X, int32_t x1, int dpiX) {
    DisplayState& d = m.display;
    d.nPlotLeft = X + dpiX * kPlotIndentNum / kPlotIndentDen;
    d.nAreaRight = x1 - d.nPlotLeft;
    // Divisors below 4 all give thirds, which also keeps 0 from being a divisor.
    d.nPlotWidth = d.nPlotColumnDivisor < 4 ? d.nAreaRight / 3 : d.nAreaRight / d.nPlotColumnDivisor;
}

int32_t DepthToPageY(const Model& m, double depth) {
    const DisplayState& d = m.display;
    const int32_t y0 = d.rcPage.top + d.nAreaTop;
    if (d.fDisplaySpan == 0) return y0;
    // Depth 250 in a span of 1000 over 800 pixels lies 200 pixels below the area top.
    return y0 + RoundToInt(depth * d.nAreaHeight / d.fDisplaySpan);
}

int32_t UnitsToPageX(const Model& m, int32_t u) {
    const DisplayState& d = m.display;
    const float t = d.fTotalLength;
    if (t == 0) return u;
    const int32_t l = d.rcPage.left + d.nLeftMargin;
    // The total length maps onto the stretch from the left margin to the plots: with edges 48 and
    // 448 and a length of 1000, unit 250 lands on 148.
    return RoundToInt(double(d.nPlotLeft - l) * u / t) + l;
}

int32_t PageXToUnits(const Model& m, int32_t x) {
    const DisplayState& d = m.display;
    const float t = d.fTotalLength;
    const int32_t l = d.rcPage.left + d.nLeftMargin;
    if (t == 0 || d.nPlotLeft == l) return 0;
    return RoundToInt(double(x - l) * t / double(d.nPlotLeft - l));
}

int32_t UnitsToPageY(const Model& m, int32_t u) {
    const DisplayState& d = m.display;
    const float t = d.fTotalLength;
    if (t == 0) return u;
    // Scales by the total length and not the displayed span, so expanding an interval does not
    // move page items.
    return RoundToInt(double(d.nAreaHeight) * u / t) + d.nAreaTop + d.rcPage.top;
}

int32_t PageYToUnits(const Model& m, int32_t y) {
    const DisplayState& d = m.display;
    const float t = d.fTotalLength;
    if (t == 0 || d.nAreaHeight == 0) return 0;
    return RoundToInt(double(y - d.nAreaTop) * t / d.nAreaHeight);
}

int32_t VLinePositionToX(const Model& m, int32_t pos, int section) {
    const DisplayState& d = m.display;
    const int32_t len = RoundToInt(d.fSectionLength[section]);
    if (len == 0) return d.nPlotLeft;
    // Truncates: position 200 of 300 in a width of 1000 gives offset 666, where RegionEdgeToX
    // rounds to 667.
    return int32_t(int64_t(d.nAreaRight) * pos / len) + d.nPlotLeft;
}

int32_t RegionEdgeToX(const Model& m, float pos, int section) {
    const DisplayState& d = m.display;
    const float len = d.fSectionLength[section];
    if (len == 0) return d.nPlotLeft;
    return RoundToInt(double(pos) * d.nAreaRight / len) + d.nPlotLeft;
}
