#include "render/depth_scale.h"

#include <algorithm>
#include <cinttypes>
#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "render/core_layout.h"

namespace {

// Ticks are numbered k = 0, 1, ... at i = first + k × spacing millimetres
// from the top of the displayed span; end is the first millimetre not drawn.
struct TickWalk {
    int64_t first = 0;
    int64_t spacing = 1;
    int64_t count = 0;
    double p = 0;  // pixels per millimetre
    int32_t y0 = 0;

    int64_t At(int64_t k) const { return first + k * spacing; }
    int32_t Row(int64_t k) const { return RoundToInt(float(double(At(k)) * p)) + y0; }

    // The first tick after k that lands below k's row: the ticks k ..
    // result − 1 share one pixel row, so only one of each kind is drawn there.
    int64_t NextRow(int64_t k) const {
        const int32_t row = Row(k);
        if (k + 1 >= count || Row(k + 1) > row) return k + 1;
        int64_t lo = k + 1, hi = count;  // Row(lo) == row; hi is past the end or below
        while (hi - lo > 1) {
            const int64_t mid = lo + (hi - lo) / 2;
            if (Row(mid) > row)
                hi = mid;
            else
                lo = mid;
        }
        return hi;
    }
};

// The millimetre at which the scale stops for the end of the data: one
// section's last point depth is added to the boundary per millimetre step,
// and the scale stops at the first step past the boundary with every
// section counted.
int64_t EndOfData(Model& m) {
    const int n = std::clamp(m.display.nSections, 0, kMaxSections);
    if (n == 0) return 0;
    // A core's scale runs to its bottom, over gaps too.
    if (IsCoreView(m)) return int64_t(std::clamp(std::ceil(double(AxisLength(m))), 0.0, 1e15)) + 1;
    int64_t step = 0, boundary = 0;
    for (int k = 0; k < n; ++k) {
        if (k > 0) step = std::max(step + 1, boundary);
        const CoreSection& cs = m.Section(k);
        if (cs.nPoints > 0) {
            const double last =
                std::trunc(double(cs.fPointDepth[std::size_t(std::min(cs.nPoints, kMaxPoints) - 1)]));
            boundary += int64_t(std::clamp(last, -1e15, 1e15));
        }
    }
    return std::max(step + 1, boundary);
}

// a mod b in 0 .. b − 1 for b > 0.
int64_t Mod(int64_t a, int64_t b) { return ((a % b) + b) % b; }

}  // namespace

void DrawDepthScale(Model& m, DeviceContext& dc, const PageRender& r, int32_t x, int32_t y0, int32_t height,
                    bool bLabels) {
    const DisplayState& d = m.display;
    if (d.fDisplaySpan == 0 || d.nTickSpacing == 0 || !std::isfinite(d.fDisplaySpan)) return;
    const int64_t startDepth = AxisStartDepth(m);

    const FontSpec oldFont = dc.SelectFont(
        MakePointFont(kFaceArial, m.defaults.nFontDepthValues, FW_BOLD, dc.GetDeviceCaps(LOGPIXELSY)));
    const PenSpec oldPen = dc.SelectPen({PS_SOLID, 1, m.defaults.crAxis});
    dc.SetTextColor(m.defaults.crText);
    dc.SetBkMode(TRANSPARENT);
    // The axis title "Z" over "(mm)" fills two reference-font lines at the
    // top of the margin; a label near the top of the core area would reach
    // into "(mm)", so its text starts below it (still beside its tick).
    const int32_t labelHeight = std::max(dc.GetTextMetrics().tmHeight, 1);
    const int32_t titleBottom = d.rcPage.top + 2 * d.nTextHeight + std::max(labelHeight / 8, 1);

    const int32_t minor = dc.GetDeviceCaps(LOGPIXELSX) / kMinorTickPerInch;
    const int32_t major = minor * 3 / 2;
    const int64_t expandTop = d.bExpanded ? RoundToInt(d.fExpandTop) : 0;
    const int64_t base = startDepth + expandTop;  // displayed depth at i = 0

    TickWalk walk;
    walk.p = double(height) / d.fDisplaySpan;
    walk.y0 = y0;
    walk.spacing = std::llabs(int64_t(d.nTickSpacing));
    walk.first = Mod(-base, walk.spacing);
    const int64_t span = int64_t(std::clamp(std::trunc(double(d.fDisplaySpan)), 0.0, 1e15));
    const int64_t end = std::min(span, EndOfData(m));
    walk.count = end > walk.first ? (end - walk.first + walk.spacing - 1) / walk.spacing : 0;
    const bool allMajor = r.sheet.Active() ? r.sheet.bAllMajorTicks : d.bExpanded || d.nZoom > 1;
    // Tick k shows displayed depth (q0 + k) × spacing; it is major when that
    // multiple is one of five (or every tick when zoomed or expanded).
    const int64_t q0 = (walk.first + base) / walk.spacing;
    auto firstMajorFrom = [&](int64_t k) { return allMajor ? k : k + Mod(-(q0 + k), 5); };

    int32_t nextLabelY = y0;
    bool titleDecided = false, titleWanted = false;
    for (int64_t k = 0; k < walk.count;) {
        const int64_t next = walk.NextRow(k);
        const int32_t y = walk.Row(k);
        const int64_t km = firstMajorFrom(k);
        if (km != k) {  // the row's first tick is minor
            dc.MoveTo(x, y);
            dc.LineTo(bLabels ? x + minor : x - minor, y);
        }
        if (km < next) {
            if (bLabels && y >= nextLabelY) {
                char text[24];
                std::snprintf(text, sizeof text, "%" PRId64, walk.At(km) + base);
                Rect rc{d.rcPage.left, y - d.nTextHeight / 2, x, y + d.nTextHeight / 2};
                nextLabelY = y + d.nTextHeight;
                if (y - labelHeight / 2 < titleBottom) {
                    rc = Rect{d.rcPage.left, titleBottom, x, titleBottom + labelHeight};
                    // The next label's text starts below this one's.
                    nextLabelY = std::max(nextLabelY, rc.bottom + (labelHeight + 1) / 2);
                }
                dc.DrawText(text, rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
                if (!titleDecided && walk.At(km) >= 1) {
                    titleDecided = true;
                    titleWanted = (y - y0) / 2 > 0;
                }
            }
            dc.MoveTo(x, y);
            dc.LineTo(bLabels ? x + major : x - major, y);
        }
        k = next;
    }

    if (titleWanted) {
        dc.SelectFont(r.titleFont);
        Rect z{d.rcPage.left, d.rcPage.top, x, d.rcPage.top + d.nTextHeight};
        dc.DrawText("Z", z, DT_CENTER | DT_VCENTER);
        Rect mm{d.rcPage.left, z.bottom, x, z.bottom + d.nTextHeight};
        dc.DrawText("(mm)", mm, DT_CENTER | DT_VCENTER);
    }
    dc.SelectPen(oldPen);
    dc.SelectFont(oldFont);
}
