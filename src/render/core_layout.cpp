/*
 * Lays the sections of a core out on one depth axis and draws their boundaries on the page.
 * Corrected section starts yield the core's top and bottom, and from these come the axis start,
 * its length and each section's offset. With fewer than two sections in use, the axis functions
 * fall back to the current section and its uncorrected start label. Nothing is cached, so a change
 * in the model shows at the next call.
 */
#include "render/core_layout.h"

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

int SectionsInUse(const Model& m) { return std::clamp(m.display.nSections, 0, kMaxSections); }

bool IsCoreView(const Model& m) { return SectionsInUse(m) > 1; }

double SectionStartDepth(const Model& m, int s) {
    const CoreSection& cs = m.pSectionStore[s];
    // A NaN or infinite correction counts as 0; otherwise it would spread into the minimum, the
    // maximum and the sort order.
    const double correction = std::isfinite(cs.fDepthCorrection) ? cs.fDepthCorrection : 0.0;
    return double(cs.nSectionStartDepth) + correction;
}

double CoreTopDepth(const Model& m) {
    const int n = SectionsInUse(m);
    if (n == 0) return 0;
    // Seeded from section 0, not from 0, which would win over a core starting at 100.
    double top = SectionStartDepth(m, 0);
    for (int s = 1; s < n; ++s) top = std::min(top, SectionStartDepth(m, s));
    return top;
}

double CoreBottomDepth(const Model& m) {
    const int n = SectionsInUse(m);
    if (n == 0) return 0;
    double bottom = SectionStartDepth(m, 0) + m.display.fSectionLength[0];
    for (int s = 1; s < n; ++s)
        bottom = std::max(bottom, SectionStartDepth(m, s) + m.display.fSectionLength[std::size_t(s)]);
    return bottom;
}

double SectionAxisOffset(const Model& m, int s) {
    if (!IsCoreView(m)) return 0;
    return SectionStartDepth(m, s) - double(AxisStartDepth(m));
}

// Rounding down keeps the topmost section on the axis: a top of -0.5 gives -1, where a bare cast
// would give 0.
int32_t AxisStartDepth(const Model& m) {
    if (!IsCoreView(m)) return m.pCurSection->nSectionStartDepth;
    // Start labels are typed integers and corrections bounded: the sum is kept within 32 bits.
    return int32_t(std::clamp(std::floor(CoreTopDepth(m)), -2.0e9, 2.0e9));
}

double ToolStartDepth(const Model& m) {
    if (!IsCoreView(m)) return m.pCurSection->nSectionStartDepth;
    return SectionStartDepth(m, std::clamp(m.display.nCurSection, 0, kMaxSections - 1));
}

float AxisLength(const Model& m) {
    const DisplayState& d = m.display;
    if (!IsCoreView(m)) {
        if (d.nCurSection < 0 || d.nCurSection >= kMaxSections) return 0;
        return d.fSectionLength[std::size_t(d.nCurSection)];
    }
    // Measured from the rounded start: a core from 100.4 to 350.4 has length 250.4, so its bottom
    // still fits.
    return float(CoreBottomDepth(m) - double(AxisStartDepth(m)));
}

std::vector<SectionJoin> SectionJoins(const Model& m) {
    const int n = SectionsInUse(m);
    std::vector<int> order(std::size_t(std::max(n, 0)));
    std::iota(order.begin(), order.end(), 0);
    // Sections with equal starts keep their store order.
    std::stable_sort(order.begin(), order.end(),
                     [&](int a, int b) { return SectionStartDepth(m, a) < SectionStartDepth(m, b); });
    std::vector<SectionJoin> joins;
    for (std::size_t i = 1; i < order.size(); ++i) {
        const int up = order[i - 1], lo = order[i];
        // An upper section from 0 to 500 gives 20 with a lower start of 520, and -20 with 480.
        const double end = SectionStartDepth(m, up) + m.display.fSectionLength[std::size_t(up)];
        joins.push_back({up, lo, SectionStartDepth(m, lo) - end});
    }
    return joins;
}

void DrawSectionBoundaries(Model& m, DeviceContext& dc, const FontSpec& labelFont, int32_t x0, int32_t x1,
                           int32_t y0, int32_t h) {
    const DisplayState& d = m.display;
    // A zero span must leave here, before the division for the scale.
    if (!IsCoreView(m) || d.fDisplaySpan == 0) return;
    if (!d.bSectionDividers && !d.bSectionTitlesAll) return;
    const double top = d.bExpanded ? d.fExpandTop : 0.0;
    const double p = double(h) / d.fDisplaySpan;
    const PenSpec oldPen = dc.SelectPen({PS_DOT, 1, m.defaults.crAxis});
    const FontSpec oldFont = dc.SelectFont(labelFont);
    dc.SetTextColor(m.defaults.crText);
    dc.SetBkMode(TRANSPARENT);
    const int32_t lh = std::max(dc.GetTextMetrics().tmHeight, 1);
    for (int s = 0; s < SectionsInUse(m); ++s) {
        // With h = 1000, a span of 500 and top = 100, an offset of 250 lands at y0 + 300.
        const int32_t y = RoundToInt((SectionAxisOffset(m, s) - top) * p) + y0;
        if (y < y0 || y >= y0 + h) continue;
        if (d.bSectionDividers && s > 0) {
            dc.MoveTo(x0, y);
            dc.LineTo(x1, y);
        }
        if (d.bSectionTitlesAll) {
            const CoreSection& cs = m.pSectionStore[s];
            const std::string title(cs.szSectionTitle, TextLength(cs.szSectionTitle));
            Rect rc{x0, y + 1, x1 - 2, y + 1 + lh};
            dc.DrawText("Section: " + title, rc, DT_RIGHT | DT_TOP | DT_SINGLELINE | DT_NOCLIP);
        }
    }
    // Font and pen are put back; the text colour and background mode set above are not.
    dc.SelectFont(oldFont);
    dc.SelectPen(oldPen);
}
