/*
 * Checks the way from radiograph samples to a drawn and labelled plot. ComputeRadiographProfile
 * writes one value per point into element column 1; PreparePlotData then fills pPlotValues and
 * sets each plot's range in dPlotOffset and dPlotYMax; PlotOffset turns a point into a pixel
 * distance from that range and the present column width, so it needs PreparePlotData to have run.
 * The drawing tests go through the whole page and look at the recorded lines and texts. The
 * heading tests need no drawing, as PlotHeading and SmoothingLabel build their strings from the
 * plot settings alone.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "platform/fake/recording_dc.h"
#include "render/page.h"
#include "render/plots.h"
#include "render_fixture.h"

namespace {

TEST(RadiographProfile, EachPointTakesTheFirstRowThatPassesIt) {
    auto m = MakeRenderModel();  // 500 rows for 100 points, sample value = row
    ComputeRadiographProfile(*m);
    const CoreSection& cs = *m->pCurSection;
    // Only column 1 lies strictly between the data region edges 0 and 2.
    EXPECT_EQ(cs.ElementValue(1, 0), 3);
    // The expected rows are 5k + 3, the first row beyond 5k + 2.5, the middle of the five rows
    // that belong to point k: 50 gives 253.
    EXPECT_EQ(cs.ElementValue(1, 1), 8);
    EXPECT_EQ(cs.ElementValue(1, 50), 253);
    EXPECT_EQ(cs.ElementValue(1, 99), 498);
}

TEST(RadiographProfile, OneRowPerPointLeavesNoPointWithoutARow) {
    auto m = MakeRenderModel();
    m->pCurSection->nPoints = 500;
    ComputeRadiographProfile(*m);
    const CoreSection& cs = *m->pCurSection;
    EXPECT_EQ(cs.ElementValue(1, 0), 1);
    EXPECT_EQ(cs.ElementValue(1, 498), 499);
    // There is no row 500 to pass the last point, so it takes the last row, the same one as point
    // 498.
    EXPECT_EQ(cs.ElementValue(1, 499), 499);
}

TEST(RadiographProfile, DataRegionWithoutInnerColumnGivesZeroSums) {
    auto m = MakeRenderModel();
    // Both edges are exclusive, so no column lies between 5 and 6 and the sum stays empty.
    m->display.nDataRegionLeft = 5;
    m->display.nDataRegionRight = 6;
    ComputeRadiographProfile(*m);
    EXPECT_EQ(m->pCurSection->ElementValue(1, 40), 0);
}

// Plot 0 shows column 2 ("Fe") filled with k, with spikes at both ends.
std::unique_ptr<Model> SmoothingModel(int smooth) {
    auto m = MakeRenderModel();
    m->display.nElementCount = 3;
    m->display.nPlotWidth = 250;
    SetText(m->display.szElementName[2], "Fe");
    // Plot elements count from 1, with 0 for no curve, so 3 selects column 2.
    m->defaults.nPlotElement[0] = 3;
    m->defaults.nPlotSmooth[0] = smooth;
    CoreSection& cs = *m->pCurSection;
    for (int k = 0; k < 100; ++k) cs.ElementValue(2, k) = float(k);
    // The spikes lie far outside 1 to 98, so a test sees at once whether an end point got into the
    // range.
    cs.ElementValue(2, 0) = -1000;
    cs.ElementValue(2, 99) = 1000;
    return m;
}

TEST(PlotData, SmoothingLeavesTheEndsUnsmoothedAndOutOfTheRange) {
    auto m = SmoothingModel(5);
    m->display.bRecalcPlots = 1;
    m->display.bRadiographMoved = 1;
    PreparePlotData(*m);
    // The values of plot 0 come first, one for each point.
    const double* v = m->pPlotValues.data();
    EXPECT_EQ(v[0], -1000);
    EXPECT_EQ(v[1], 1);
    EXPECT_EQ(v[98], 98);
    EXPECT_EQ(v[99], 1000);
    // Five points need two neighbours on each side, so points 0, 1, 98 and 99 keep their raw
    // values. The first smoothed value is -990 / 5 = -198, the last 1386 / 5 = 277.2; these two
    // form the range, and the raw -1000 and 1000 stay out of it.
    EXPECT_DOUBLE_EQ(v[2], (-1000 + 1 + 2 + 3 + 4) / 5.0);
    EXPECT_DOUBLE_EQ(m->display.dPlotYMax[0], (95 + 96 + 97 + 98 + 1000) / 5.0);
    EXPECT_DOUBLE_EQ(m->display.dPlotOffset[0], -198);
    // PreparePlotData clears both requests once it has served them.
    EXPECT_EQ(m->display.bRecalcPlots, 0);
    EXPECT_EQ(m->display.bRadiographMoved, 0);
}

TEST(PlotData, OffsetsMapTheRangeOntoTwentyFourTwentyFifthsOfTheColumn) {
    auto m = SmoothingModel(0);
    m->display.nFirstIncrement = 1;
    // The last increment is exclusive: points 1 to 98 count, point 99 does not.
    m->display.nLastIncrement = 99;  // the spikes stay out of the range
    PreparePlotData(*m);
    EXPECT_EQ(m->display.dPlotOffset[0], 1);
    EXPECT_EQ(m->display.dPlotYMax[0], 98);
    EXPECT_EQ(PlotOffset(*m, 0, 0), 0);               // below the offset
    EXPECT_EQ(PlotOffset(*m, 0, 99), 250 * 24 / 25);  // above the maximum
    EXPECT_EQ(PlotOffset(*m, 0, 98), RoundToInt(250.0) * 24 / 25);
    // The rounding comes before the integer 24 / 25: 49 * 250 / 97 = 126.3 becomes 126, then 126 *
    // 24 / 25 = 120. Scaling first and rounding last would give 121.
    EXPECT_EQ(PlotOffset(*m, 0, 50), RoundToInt(49 * 250.0 / 97) * 24 / 25);
}

TEST(PlotData, ValidityColumnGivesAnEmptyPlotWithoutHeadingOrScale) {
    auto m = MakeRenderModel();
    m->defaults.bDisplayRadiographData = 0;
    // Element 1 is column 0, the validity column, which has no curve to show.
    m->defaults.nPlotElement[0] = 1;
    RecordingDC dc;
    dc.forcedTextHeight = 16;
    DrawWholePage(*m, dc);
    EXPECT_EQ(m->display.dPlotOffset[0], 0);
    for (const auto& t : dc.texts) EXPECT_NE(t.text, "Radiograph");
    EXPECT_TRUE(dc.pixels.empty());
    // The column's axis line is drawn.
    bool axis = false;
    // Ticks are shorter, so only a vertical line over the full area height at the plot's left edge
    // counts as the axis.
    for (const auto& l : dc.lines)
        if (l.x0 == m->display.nPlotLeft && l.x1 == l.x0 && l.y1 - l.y0 == m->display.nAreaHeight)
            axis = true;
    EXPECT_TRUE(axis);
}

// A change of the column width (an overlay column, a zoom, a resize)
// without bRecalcPlots still gives offsets within the new column.
TEST(PlotData, OffsetsFollowTheColumnWidth) {
    auto m = MakeRenderModel();
    PageWindow w;
    w.rcClient = Rect{0, 0, 1000, 700};
    // Draws the page on a fresh recorder and returns how far the curve of plot 0 reaches from the
    // plot's left edge. The curve is told from other lines by its colour and pen width 0.
    const auto render = [&](Rect client) {
        RecordingDC dc(96, client.right, client.bottom);
        dc.forcedTextHeight = 16;
        w.rcClient = client;
        DrawPage(*m, dc, w);
        int widest = 0;
        for (const auto& l : dc.lines)
            if (l.pen.colour == m->defaults.crPlot[0] && l.pen.width == 0)
                widest = std::max({widest, l.x0 - m->display.nPlotLeft, l.x1 - m->display.nPlotLeft});
        return widest;
    };
    // Only this first rendering asks for a recalculation. The later ones reuse the stored values,
    // so the curve fits only if its offsets are worked out from the new nPlotWidth; pixel offsets
    // kept from the 291 wide column would reach 279 in a narrower one.
    m->display.bRecalcPlots = 1;
    const int wide = render(Rect{0, 0, 1000, 700});
    EXPECT_EQ(wide, m->display.nPlotWidth * 24 / 25);
    const struct {
        const char* name;
        Rect client;
        int zoom;
    } cases[] = {{"narrower window", {0, 0, 600, 700}, 1},
                 {"zoom 8", {0, 0, 600, 700}, 8},
                 {"wider again", {0, 0, 1000, 700}, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        m->display.nZoom = c.zoom;
        const int widest = render(c.client);
        // Still 0, so the right width did not come from a recalculation.
        EXPECT_EQ(m->display.bRecalcPlots, 0);
        EXPECT_EQ(widest, m->display.nPlotWidth * 24 / 25);
    }
}

TEST(PlotData, RadiographPlotIsAPolylineUnderItsHeading) {
    auto m = MakeRenderModel();
    RecordingDC dc;
    dc.forcedTextHeight = 16;
    DrawWholePage(*m, dc);
    int plotLines = 0;
    for (const auto& l : dc.lines)
        if (l.pen.colour == m->defaults.crPlot[0] && l.pen.width == 0) ++plotLines;
    EXPECT_EQ(plotLines, 99);  // 100 points, the first one starts the polyline
    bool heading = false;
    // The heading is right-aligned and ends one text height above the plot area, whose top is at
    // 36. If the text occurs more than once, the last one decides.
    for (const auto& t : dc.texts)
        if (t.text == "Radiograph") heading = (t.format & DT_RIGHT) && t.rc.bottom == 36 - 16;
    EXPECT_TRUE(heading);
}

// Every "ln(" is closed, and a ratio without a divisor column shows no "/".
TEST(PlotHeadingText, BracketsCloseAndAMissingDivisorIsLeftOut) {
    // A negative mode wraps the heading in "ln(...)". Divisors 0 and 9 name no column, so the
    // slash goes too; divisor 1 names an existing one, so it stays. Norm 1 puts "Inc" there even
    // without a divisor.
    const struct {
        int mode, ratio, divisor, norm;
        const char* heading;
    } cases[] = {
        {-1, 0, 0, 0, "ln(Radiograph)"}, {-1, 1, 0, 0, "ln(Radiograph)"}, {0, 1, 0, 0, "Radiograph"},
        {0, 1, 9, 0, "Radiograph"},      {0, 1, 1, 0, "Radiograph/ "},    {-1, 1, 0, 1, "ln(Radiograph/Inc)"},
        {-2, 0, 0, 0, "ln(Radiograph)"},
    };
    auto m = MakeRenderModel();
    DefaultsRecord& d = m->defaults;
    for (const auto& c : cases) {
        d.nPlotMode[0] = c.mode;
        d.bPlotRatio[0] = c.ratio;
        d.nPlotDivisor[0] = c.divisor;
        d.nPlotNorm[0] = c.norm;
        EXPECT_EQ(PlotHeading(*m, 0), c.heading) << c.mode << " " << c.ratio << " " << c.divisor;
    }
    // A surface column drops its element name and the "ln(", although the mode is still -1. The
    // norm is 0 here because the last row of the table left it so.
    SetText(m->display.szElementName[1], "Fe surface");
    d.bPlotRatio[0] = 0;
    d.nPlotMode[0] = -1;
    EXPECT_EQ(PlotHeading(*m, 0), "surface int.");
    m->defaults.bPlotRatio[0] = 1;
    m->defaults.nPlotNorm[0] = 2;
    EXPECT_EQ(PlotHeading(*m, 0), "surface/Coh");
}

TEST(PlotHeadingText, NamesUnitsAndRatios) {
    auto m = MakeRenderModel();
    m->display.nElementCount = 6;
    SetText(m->display.szElementName[2], "Fe");
    SetText(m->display.szElementName[3], "Mo inc");
    SetText(m->display.szElementName[4], "mean");
    SetText(m->display.szElementName[5], "Ti");
    DefaultsRecord& d = m->defaults;
    // Takes the element number counted from 1, so heading(3) is column 2, "Fe". The settings made
    // between the calls add up, so the order of the checks matters.
    auto heading = [&](int element) {
        d.nPlotElement[0] = element;
        return PlotHeading(*m, 0);
    };
    EXPECT_EQ(heading(2), "Radiograph");
    EXPECT_EQ(heading(3), "Fe int.");
    EXPECT_EQ(heading(4), "Mo inc int.");
    EXPECT_EQ(heading(5), "mean");
    d.bCountsPerSecond = 1;
    EXPECT_EQ(heading(3), "Fe cps");
    EXPECT_EQ(heading(5), "mean cps");
    // A ratio takes the place of the unit, so "cps" disappears though it is still switched on.
    d.bPlotRatio[0] = 1;
    d.nPlotDivisor[0] = 6;
    EXPECT_EQ(heading(3), "Fe/Ti");
    d.nPlotMode[0] = -1;
    EXPECT_EQ(heading(3), "ln(Fe/Ti)");
    // The norm wins over the divisor column, which is still set to "Ti".
    d.nPlotNorm[0] = 1;
    EXPECT_EQ(heading(3), "ln(Fe/Inc)");
    // Without the ratio the norm has no effect: it is still 1, yet no "/Inc" follows.
    d.bPlotRatio[0] = 0;
    d.nPlotMode[0] = 2;
    EXPECT_EQ(heading(3), "Fe: 0");
    d.nPlotSmooth[0] = 7;
    EXPECT_EQ(SmoothingLabel(*m, 0), "Diff type 2 Filter - 7");
    d.nPlotMode[0] = 3;
    EXPECT_EQ(SmoothingLabel(*m, 0), "Sinusodial Filter - 7");
    d.nPlotMode[0] = 0;
    EXPECT_EQ(SmoothingLabel(*m, 0), "7 pt smooth");
}

}  // namespace
