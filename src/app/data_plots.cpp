/*
 * Decides which element column each plot slot shows and which points are left out of the plots.
 * Slots live in the defaults record as 1-based columns with 0 for an empty slot, while callers use
 * 0-based columns with -1 for none. A change of slots ends in SetPlotCountFromSlots, which derives
 * the plot count and column divisor and sets bRecalcPlots. Deletions are kept as point ranges in
 * the current section, and ApplyDeletedPoints turns those ranges into marks in validity column 0.
 */
#include "app/data_plots.h"

#include <algorithm>
#include <cmath>

#include "model/model.h"
#include "render/core_layout.h"

namespace {

constexpr int kProfileColumnDivisor = 5;
// Bounds the stored count, so loops over points stay within 0 to kMaxPoints even if nPoints is
// negative or too large.
int PointCount(const Model& m) { return std::clamp(m.pCurSection->nPoints, 0, kMaxPoints); }

}  // namespace

int32_t PlotColumnDivisorFor(int nPlots) {
    // Two and three plots take a third each (divisors below 4 give thirds).
    return nPlots <= 1 ? kProfileColumnDivisor : std::min(nPlots, kMaxPlots);
}

bool ColumnHasValues(const Model& m, int column) {
    if (column < 0 || column >= m.display.nElementCount || column >= kMaxElements) return false;
    // On a core page a column has values when any of its sections gives some.
    const bool core = IsCoreView(m);
    const int sections = core ? SectionsInUse(m) : 1;
    for (int s = 0; s < sections; ++s) {
        const CoreSection& cs = core ? m.pSectionStore[s] : *m.pCurSection;
        const int n = std::clamp(cs.nPoints, 0, kMaxPoints);
        for (int k = 0; k < n; ++k)
            if (std::isfinite(cs.ElementValue(column, k))) return true;
    }
    return false;
}

// Empty slots before the last used one still count: with slots 0 and 3 filled, nPlots becomes 4.
void SetPlotCountFromSlots(Model& m) {
    int last = 0;
    for (int p = 0; p < kMaxPlots; ++p)
        if (m.defaults.nPlotElement[std::size_t(p)] >= 1) last = p + 1;
    DisplayState& d = m.display;
    d.nPlots = std::max(last, PointCount(m) > 0 ? 1 : 0);
    d.nPlotColumnDivisor = PlotColumnDivisorFor(d.nPlots);
    d.bRecalcPlots = 1;
}

void AssignDefaultPlots(Model& m) {
    DisplayState& d = m.display;
    DefaultsRecord& def = m.defaults;
    const int count = std::min(d.nElementCount, kMaxElements);
    int slots[kMaxPlots] = {};
    int n = 0;
    if (def.bDisplayRadiographData) slots[n++] = 2;  // the profile, 1-based
    // Column 0-based e is stored as e + 1. With the profile shown and values in columns 2 and 4,
    // the slots become 2, 3, 5.
    for (int e = kFirstDataColumn; e < count && n < kMaxPlots; ++e)
        if (ColumnHasValues(m, e)) slots[n++] = e + 1;
    // Without a data column the page stays as the load made it.
    if (n == 0 || (n == 1 && def.bDisplayRadiographData)) return;
    // Unused slots are written too, so no earlier column, ratio or mode survives in them.
    // Smoothing and colour are left as they were.
    for (int p = 0; p < kMaxPlots; ++p) {
        const std::size_t i = std::size_t(p);
        def.nPlotElement[i] = p < n ? slots[p] : 0;
        def.nPlotDivisor[i] = 0;
        def.bPlotRatio[i] = 0;
        def.nPlotMode[i] = 0;
        def.nPlotNorm[i] = 0;
        d.bPlotManualScale[i] = 0;
    }
    SetPlotCountFromSlots(m);
}

PlotChoice GetPlotChoice(const Model& m, int slot) {
    PlotChoice c;
    if (slot < 0 || slot >= kMaxPlots) return c;
    const DefaultsRecord& def = m.defaults;
    const std::size_t i = std::size_t(slot);
    c.nColumn = def.nPlotElement[i] >= 1 ? def.nPlotElement[i] - 1 : -1;
    // A divisor counts when the ratio flag is set and a column is stored; either one alone reads
    // as -1.
    c.nDivisor = def.bPlotRatio[i] && def.nPlotDivisor[i] >= 1 ? def.nPlotDivisor[i] - 1 : -1;
    c.nMode = def.nPlotMode[i] < 0 ? -1 : 0;
    c.nSmooth = std::clamp(def.nPlotSmooth[i], 0, kMaxPlotSmooth);
    c.crColour = def.crPlot[i] & 0x00FFFFFFu;
    return c;
}

bool SetPlotChoice(Model& m, int slot, const PlotChoice& c) {
    if (slot < 0 || slot >= kMaxPlots) return false;
    DefaultsRecord& def = m.defaults;
    const std::size_t i = std::size_t(slot);
    const int count = std::clamp(m.display.nElementCount, 0, kMaxElements);
    const bool column = c.nColumn >= 0 && c.nColumn < count;
    const bool divisor = c.nDivisor >= 0 && c.nDivisor < count;
    // A column outside those read empties the slot, which lowers nPlots if it was the last one in
    // use.
    def.nPlotElement[i] = column ? c.nColumn + 1 : 0;
    def.bPlotRatio[i] = divisor ? 1 : 0;
    def.nPlotDivisor[i] = divisor ? c.nDivisor + 1 : 0;
    def.nPlotMode[i] = c.nMode < 0 ? -1 : 0;
    def.nPlotSmooth[i] = std::clamp(c.nSmooth, 0, kMaxPlotSmooth);
    def.crPlot[i] = c.crColour & 0x00FFFFFFu;
    SetPlotCountFromSlots(m);
    return true;
}

bool CurrentBandPoints(const Model& m, int32_t& from, int32_t& to) {
    const DisplayState& d = m.display;
    const CoreSection& cs = *m.pCurSection;
    if (d.nCurHRegion < 0 || d.nCurHRegion >= kMaxHRegions) return false;
    const std::size_t r = std::size_t(d.nCurHRegion);
    const float a = cs.fHRegionTop[r], b = cs.fHRegionBottom[r];
    // Written as a negation so that a NaN bottom edge is rejected along with zero and negative
    // ones.
    if (!(b > 0) || !std::isfinite(a) || !std::isfinite(b)) return false;
    // A band dragged upwards past its top edge keeps its edges the other way round.
    const float top = std::min(a, b), bottom = std::max(a, b);
    const int n = PointCount(m);
    // Both scans rely on depths rising with the index. For depths 0, 1, 2, 3, 4 and a band from
    // 1.5 to 3, from is 2 and to is 4, one past the last point inside.
    from = 0;
    while (from < n && cs.fPointDepth[std::size_t(from)] < top) ++from;
    to = from;
    while (to < n && cs.fPointDepth[std::size_t(to)] <= bottom) ++to;
    return to > from;
}

bool CanDeletePoints(const Model& m) {
    int32_t from = 0, to = 0;
    if (m.display.nPlots < 1 || !CurrentBandPoints(m, from, to)) return false;
    const CoreSection& cs = *m.pCurSection;
    bool room = false;
    // A stored range with its end at or below its start is a free entry.
    for (int b = 0; b < kMaxDeletedBands; ++b)
        if (cs.nDeletedTo[std::size_t(b)] <= cs.nDeletedFrom[std::size_t(b)]) room = true;
    if (!room) return false;
    // One point not yet negative is enough. A band whose points are all out already is refused, so
    // it takes no second entry.
    for (int k = from; k < to; ++k)
        if (!(cs.ElementValue(0, k) < 0)) return true;
    return false;
}

bool DeleteBandPoints(Model& m) {
    if (!CanDeletePoints(m)) return false;
    int32_t from = 0, to = 0;
    // The result needs no check, since CanDeletePoints has just found the same band non-empty.
    CurrentBandPoints(m, from, to);
    CoreSection& cs = *m.pCurSection;
    for (int b = 0; b < kMaxDeletedBands; ++b) {
        const std::size_t i = std::size_t(b);
        if (cs.nDeletedTo[i] > cs.nDeletedFrom[i]) continue;
        cs.nDeletedFrom[i] = from;
        cs.nDeletedTo[i] = to;
        break;
    }
    ApplyDeletedPoints(m);
    return true;
}

void ApplyDeletedPoints(Model& m) {
    CoreSection& cs = *m.pCurSection;
    const int n = PointCount(m);
    // Old marks are cleared before the ranges are applied, so a point no longer in a range returns
    // to 0. Other negative validity values do not equal the mark and are kept by this pass.
    for (int k = 0; k < n; ++k)
        if (cs.ElementValue(0, k) == kDeletedPointMark) cs.ElementValue(0, k) = 0;
    for (int b = 0; b < kMaxDeletedBands; ++b) {
        const std::size_t i = std::size_t(b);
        // Clamping to the present point count keeps a range stored for a longer section within
        // bounds; a free entry gives an empty loop.
        const int from = std::clamp(cs.nDeletedFrom[i], 0, n), to = std::clamp(cs.nDeletedTo[i], 0, n);
        for (int k = from; k < to; ++k) cs.ElementValue(0, k) = kDeletedPointMark;
    }
    m.display.bRecalcPlots = 1;
}
