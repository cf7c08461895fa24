/*
 * Checks how the element columns of a section become plots on the page, values in a session and
 * cells of a CSV table. TableModel supplies known sine columns, and AssignDefaultPlots or
 * SetPlotChoice puts them into plot slots. The drawing tests then run DrawWholePage on a
 * RecordingDC, and ExpectCurveFollows reads the curve back from the recorded lines and pixels. The
 * remaining tests look at pPlotValues, at the session text applied to a model, or at the CSV text
 * as Python parses it. A slot in nPlotElement holds the column number plus one, with 0 for an
 * empty slot, while PlotChoice and ElementValue count columns from 0.
 */
#include "app/data_plots.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <map>
#include <vector>

#include "../render/render_fixture.h"
#include "app/profile_data.h"
#include "app/session.h"
#include "platform/fake/recording_dc.h"
#include "render/plots.h"

namespace {

constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();
constexpr int kPoints = 100;  // of the render fixture, every 10 mm

// The render section with a table of Fe, Ca and Ti read into columns 2 to 4:
// sines of different periods, all positive.
double Source(int column, int k) {
    // Only columns 2 to 4 have a period here, so column must stay in that range. The values run
    // from 2.5 (column 2 at its lowest) to 5.5 (column 4 at its highest), so quotients and
    // logarithms of them are always defined.
    const double period[] = {20, 35, 50};
    return 3.0 + (column - 1) * 0.5 + std::sin(2 * M_PI * k / period[column - 2]);
}

std::unique_ptr<Model> TableModel() {
    auto m = MakeRenderModel();
    DisplayState& d = m->display;
    // Counts columns 0 to 4; the table's own start at 2, so a count of 2 means no table.
    d.nElementCount = 5;
    SetText(d.szElementName[2], "Fe");
    SetText(d.szElementName[3], "Ca");
    SetText(d.szElementName[4], "Ti");
    CoreSection& cs = *m->pCurSection;
    for (int e = 2; e < 5; ++e)
        for (int k = 0; k < kPoints; ++k) cs.ElementValue(e, k) = float(Source(e, k));
    // Each plot gets a colour of its own because CurveEnds tells the curves apart by colour alone.
    for (int p = 0; p < kMaxPlots; ++p) m->defaults.crPlot[std::size_t(p)] = MakeColour(10 + p, 200, 30);
    return m;
}

// The point each plot line of one colour ends at, by page y.
std::map<int, int> CurveEnds(const RecordingDC& dc, uint32_t colour) {
    // Only the end of a line is kept, so a point at which no line ends is found only if a pixel of
    // the same colour marks it. One x is held per row: a later line replaces an earlier one, and a
    // pixel replaces both. The points must therefore fall on different rows to be told apart.
    std::map<int, int> ends;
    for (const auto& l : dc.lines)
        if (l.pen.colour == colour && l.pen.width == 0) ends[l.y1] = l.x1;
    for (const auto& p : dc.pixels)
        if (p.colour == colour) ends[p.y] = p.x;
    return ends;
}

// Plot p's curve puts each value at its depth, at the place in its column
// that the value takes between the lowest and the highest one (24/25 of the
// column), within the rounding of a pixel.
void ExpectCurveFollows(const Model& m, const RecordingDC& dc, int p, const std::vector<double>& values) {
    // The values need at least two different finite numbers, since the expected place is divided
    // by hi - lo. Missing values are kept out of both limits.
    const DisplayState& d = m.display;
    double lo = 1e300, hi = -1e300;
    for (double v : values)
        if (std::isfinite(v)) lo = std::min(lo, v), hi = std::max(hi, v);
    const std::map<int, int> ends = CurveEnds(dc, m.defaults.crPlot[std::size_t(p)]);
    const int left = d.nPlotLeft + p * d.nPlotWidth;
    const double q = double(d.nAreaHeight) / d.fDisplaySpan;
    int drawn = 0;
    for (int k = 0; k < kPoints; ++k) {
        // The lookup is by exact row, so the depth has to be scaled and rounded just as the page
        // does it; a row one pixel off would count as a point not drawn.
        const int y = RoundToInt(m.pCurSection->fPointDepth[std::size_t(k)] * q) + d.rcPage.top + d.nAreaTop;
        const auto it = ends.find(y);
        if (!std::isfinite(values[std::size_t(k)])) {
            EXPECT_EQ(it, ends.end()) << "plot " << p << ": a missing value at point " << k << " is drawn";
            continue;
        }
        ASSERT_NE(it, ends.end()) << "plot " << p << " point " << k;
        // With values from 2.5 to 4.5 and a column 200 pixels wide, 3.5 is expected at 0.5 * 200 *
        // 24 / 25 = 96 pixels from the column's left edge.
        const double expected = (values[std::size_t(k)] - lo) / (hi - lo) * d.nPlotWidth * 24 / 25;
        EXPECT_NEAR(it->second - left, expected, 2.0) << "plot " << p << " point " << k;
        ++drawn;
    }
    // Without this, a list of nothing but missing values would pass with no point compared.
    EXPECT_GT(drawn, 0);
}

std::vector<double> Values(const std::function<double(int)>& f) {
    std::vector<double> v;
    for (int k = 0; k < kPoints; ++k) v.push_back(f(k));
    return v;
}

// Slot value 2 is the profile (column 1) and 3 to 5 are Fe, Ca and Ti. emptyColumn counts from 0,
// so emptying column 3 takes the 4 out of the expected slots. With 14 columns the profile and
// twelve table columns would make 13 plots, and the list stops at ten, with slot value 11.
TEST(DefaultPlots, EveryColumnWithValuesInTableOrderAfterTheProfile) {
    const struct {
        const char* name;
        int columns;             // element columns in use
        bool profile;            // bDisplayRadiographData
        int emptyColumn;         // a column whose every value is missing (-1: none)
        std::vector<int> slots;  // nPlotElement expected, 1-based
    } cases[] = {
        {"profile and three columns", 5, true, -1, {2, 3, 4, 5}},
        {"the profile hidden", 5, false, -1, {3, 4, 5}},
        {"a column without values is left out", 5, true, 3, {2, 3, 5}},
        {"ten slots at most", 14, true, -1, {2, 3, 4, 5, 6, 7, 8, 9, 10, 11}},
        {"no table keeps the load's plot", 2, true, -1, {2}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = TableModel();
        m->display.nElementCount = c.columns;
        m->defaults.bDisplayRadiographData = c.profile ? 1 : 0;
        m->defaults.bPlotRatio[0] = 1;  // left from an earlier section
        // TableModel fills columns 2 to 4 only; the case with 14 columns needs values in the
        // others too, as a column without values gets no plot.
        for (int e = 5; e < c.columns; ++e)
            for (int k = 0; k < kPoints; ++k) m->pCurSection->ElementValue(e, k) = float(e);
        if (c.emptyColumn >= 0)
            for (int k = 0; k < kPoints; ++k) m->pCurSection->ElementValue(c.emptyColumn, k) = kNaN;
        AssignDefaultPlots(*m);
        const int n = int(c.slots.size());
        EXPECT_EQ(m->display.nPlots, n);
        for (int p = 0; p < kMaxPlots; ++p)
            EXPECT_EQ(m->defaults.nPlotElement[std::size_t(p)], p < n ? c.slots[std::size_t(p)] : 0) << p;
        // With no table, only the slots and the plot count are checked; the ratio flag and the
        // column divisor are left out of the comparison.
        if (c.columns > 2) {
            EXPECT_EQ(m->defaults.bPlotRatio[0], 0);
            EXPECT_EQ(m->display.nPlotColumnDivisor, n == 1 ? 5 : n);
        }
    }
}

TEST(DefaultPlots, ColumnsFillThePlotAreaAndAreNoNarrowerThanTheProfileColumn) {
    for (int n : {1, 2, 3, 4, 5, 7, 10}) {
        SCOPED_TRACE(n);
        auto m = TableModel();
        // The same column, Fe, fills all n slots, as only the number of plots matters to the
        // widths.
        for (int p = 0; p < kMaxPlots; ++p) m->defaults.nPlotElement[std::size_t(p)] = p < n ? 3 : 0;
        SetPlotCountFromSlots(*m);
        RecordingDC dc;
        dc.forcedTextHeight = 16;
        DrawWholePage(*m, dc);
        const DisplayState& d = m->display;
        EXPECT_EQ(d.nPlots, n);
        if (n <= 5) {
            EXPECT_GE(d.nPlotWidth, d.nAreaRight / 5);
        }
        if (n >= 3) {
            // Whole pixel widths lose less than one pixel per column: 1000 pixels over 7 plots
            // give 142 each, 994 in all, which is within 7 of the full width. One or two plots
            // need not fill the area.
            EXPECT_GE(n * d.nPlotWidth, d.nAreaRight - n);  // filled to the rounding
        }
        EXPECT_LE(n * d.nPlotWidth, d.nAreaRight);
    }
}

TEST(DataPlotPage, ThreeColumnsDrawThreeCurvesAtTheirValues) {
    auto m = TableModel();
    AssignDefaultPlots(*m);
    RecordingDC dc;
    dc.forcedTextHeight = 16;
    DrawWholePage(*m, dc);
    ASSERT_EQ(m->display.nPlots, 4);
    for (int p = 1; p <= 3; ++p) {
        SCOPED_TRACE(p);
        // Plot 0 is the profile, so plot p shows column p + 1. The cast to float repeats the
        // rounding the value went through when it was stored in the model.
        ExpectCurveFollows(*m, dc, p, Values([p](int k) { return double(float(Source(p + 1, k))); }));
    }
    // Each heading over its own column.
    for (const char* name : {"Fe", "Ca", "Ti"}) {
        bool found = false;
        // Matches at the start of the text only, so a heading may go on after the name, as in "Fe
        // int.".
        for (const auto& t : dc.texts)
            if (t.text.rfind(name, 0) == 0) found = true;
        EXPECT_TRUE(found) << name;
    }
}

TEST(DataPlotPage, RatioAndLogRatioPlotTheQuotientOfTheirColumns) {
    const struct {
        const char* name;
        int mode;
        double (*of)(double v, double w);
    } cases[] = {
        {"ratio", 0, [](double v, double w) { return v / w; }},
        {"natural log ratio", -1, [](double v, double w) { return std::log(v / w); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = TableModel();
        AssignDefaultPlots(*m);
        // Starting from the present choice keeps the plot's colour, by which ExpectCurveFollows
        // finds the curve afterwards.
        PlotChoice choice = GetPlotChoice(*m, 1);
        choice.nColumn = 2;   // Fe
        choice.nDivisor = 4;  // Ti
        choice.nMode = c.mode;
        ASSERT_TRUE(SetPlotChoice(*m, 1, choice));
        RecordingDC dc;
        dc.forcedTextHeight = 16;
        DrawWholePage(*m, dc);
        const CoreSection& cs = *m->pCurSection;
        const std::vector<double> expected =
            Values([&](int k) { return c.of(cs.ElementValue(2, k), cs.ElementValue(4, k)); });
        // Plot 1's values begin one stride into pPlotValues. The tolerance of 1e-12 demands a
        // quotient formed in double; one rounded to float would be off by around 1e-8 or more.
        for (int k : {0, 13, 77})
            EXPECT_NEAR(m->pPlotValues[kPlotValueStride + std::size_t(k)], expected[std::size_t(k)], 1e-12);
        ExpectCurveFollows(*m, dc, 1, expected);
    }
}

TEST(DataPlotPage, AMissingStretchLeavesAGapAndStaysOutOfRangeAndSmoothing) {
    auto m = TableModel();
    CoreSection& cs = *m->pCurSection;
    // Points 40 to 59 of Fe are missing, which reaches two plots: plot 1 shows Fe itself and plot
    // 3 divides by it.
    for (int k = 40; k < 60; ++k) cs.ElementValue(2, k) = kNaN;
    cs.ElementValue(4, 70) = kNaN;  // a missing divisor: the ratio is missing too
    AssignDefaultPlots(*m);
    PlotChoice ratio = GetPlotChoice(*m, 3);
    // Plot 3 is now missing at 40 to 59 through its divisor and at 70 through its numerator;
    // either one is enough.
    ratio.nDivisor = 2;  // Ti / Fe
    SetPlotChoice(*m, 3, ratio);
    RecordingDC dc;
    dc.forcedTextHeight = 16;
    DrawWholePage(*m, dc);
    const std::vector<double> fe = Values([&](int k) { return double(cs.ElementValue(2, k)); });
    ExpectCurveFollows(*m, dc, 1, fe);
    // No line of the curve crosses the gap.
    const DisplayState& d = m->display;
    // Points 39 and 60 are the last value above the gap and the first below it. A line reaching
    // from one to the other would join the two parts of the curve.
    const int gapTop = DepthToPageY(*m, cs.fPointDepth[39]), gapBottom = DepthToPageY(*m, cs.fPointDepth[60]);
    for (const auto& l : dc.lines)
        if (l.pen.colour == m->defaults.crPlot[1] && l.pen.width == 0) {
            EXPECT_FALSE(l.y0 <= gapTop && l.y1 >= gapBottom) << l.y0 << " to " << l.y1;
        }
    // A single NaN taken into the range would spread to the scale and offset and so spoil the
    // whole plot, not just the gap.
    EXPECT_TRUE(std::isfinite(d.dPlotYMax[1]));
    EXPECT_TRUE(std::isfinite(d.dPlotOffset[1]));
    const double* ti = m->pPlotValues.data() + 3 * std::size_t(kPlotValueStride);
    EXPECT_TRUE(std::isnan(ti[45]));
    EXPECT_TRUE(std::isnan(ti[70]));
    // The neighbour of the missing point 70 keeps its exact quotient, as no smoothing is set for
    // this plot.
    EXPECT_NEAR(ti[71], double(cs.ElementValue(4, 71)) / cs.ElementValue(2, 71), 1e-12);

    // A window of three points averages the values it holds; a missing
    // point stays missing.
    m->defaults.nPlotSmooth[1] = 3;
    // The smoothing window was written straight into the defaults, so the recalculation is asked
    // for by hand.
    m->display.bRecalcPlots = 1;
    PreparePlotData(*m);
    const double* v = m->pPlotValues.data() + kPlotValueStride;
    EXPECT_TRUE(std::isnan(v[40]));
    // The window holds points 59, 60 and 61; 59 is missing, so the sum is divided by two, not
    // three.
    EXPECT_NEAR(v[60], (fe[60] + fe[61]) / 2, 1e-9);
    // The value above is v[38], already smoothed, while point 60 took the unsmoothed fe[61] from
    // below. The averages are thus written in place from the top down; smoothing from an untouched
    // copy would give another number here.
    EXPECT_NEAR(v[39], (v[38] + fe[39]) / 2, 1e-9);
}

TEST(DeletePoints, TheBandLeavesEveryPlotAndASessionStepTakesItBack) {
    auto m = TableModel();
    AssignDefaultPlots(*m);
    CoreSection& cs = *m->pCurSection;
    EXPECT_FALSE(CanDeletePoints(*m));  // no band yet
    m->display.nCurHRegion = 2;
    cs.fHRegionTop[2] = 300;  // drawn upwards: the edges the other way round
    cs.fHRegionBottom[2] = 200;
    // The band covers 200 to 300 mm with points every 10 mm, so it holds points 20 to 30, both
    // edges included. The range is half open: to is one past the last point.
    int32_t from = 0, to = 0;
    ASSERT_TRUE(CurrentBandPoints(*m, from, to));
    EXPECT_EQ(from, 20);
    EXPECT_EQ(to, 31);
    ASSERT_TRUE(CanDeletePoints(*m));
    const std::string before = SessionText(*m);
    ASSERT_TRUE(DeleteBandPoints(*m));
    EXPECT_FALSE(CanDeletePoints(*m));  // nothing of the band is plotted any more
    const std::string after = SessionText(*m);
    EXPECT_EQ(SessionChangeName(before, after), "Delete Points");

    // Calculates before reading, because a deletion or an applied session changes what is plotted.
    // This test never sets bRecalcPlots itself, so it also shows that the plots follow an applied
    // session without that.
    auto plotted = [&](int p, int k) {
        PreparePlotData(*m);
        return !std::isnan(m->pPlotValues[std::size_t(p) * kPlotValueStride + std::size_t(k)]);
    };
    // Checks the points on both edges of the band and their neighbours just outside, in the
    // profile's plot as well as the table's.
    for (int p = 0; p < m->display.nPlots; ++p) {
        EXPECT_FALSE(plotted(p, 20)) << p;
        EXPECT_FALSE(plotted(p, 30)) << p;
        EXPECT_TRUE(plotted(p, 19)) << p;
        EXPECT_TRUE(plotted(p, 31)) << p;
    }
    // Undo and redo are the session texts applied again.
    ASSERT_TRUE(ApplySessionText(*m, before).ok);
    // The deletion shows in column 0: 0 for a point that is plotted, a negative number for one
    // that is deleted. The session text has to carry this in both directions.
    EXPECT_EQ(cs.ElementValue(0, 25), 0);
    EXPECT_TRUE(plotted(2, 25));
    ASSERT_TRUE(ApplySessionText(*m, after).ok);
    EXPECT_LT(cs.ElementValue(0, 25), 0);
    EXPECT_FALSE(plotted(2, 25));
}

TEST(DataPlotSession, ChoicesComeBackBoundedAndOlderSessionsKeepTheDefaults) {
    auto m = TableModel();
    AssignDefaultPlots(*m);
    PlotChoice c;
    c.nColumn = 4;
    c.nDivisor = 3;
    c.nMode = -1;
    c.nSmooth = 7;
    c.crColour = MakeColour(1, 2, 3);
    // The defaults fill slots 0 to 3, so this leaves slot 4 empty. The plot count still becomes 6,
    // as it reaches to the last slot in use and includes the empty one.
    SetPlotChoice(*m, 5, c);
    const std::string text = SessionText(*m);

    // In the last case slot value 99 comes back as 5, the last column in use, and the oversized
    // window as kMaxPlotSmooth. The session without the keys must leave the four default plots as
    // they were.
    const struct {
        const char* name;
        std::string session;
        int slot5Column;  // nPlotElement[5] read
        int plots;
        int smooth;  // nPlotSmooth[5]
    } cases[] = {
        {"the section's own", text, 5, 6, 7},
        {"an older session without the keys", "{\"formatVersion\": 1}", 0, 4, 0},
        {"columns and windows beyond the bounds",
         "{\"formatVersion\": 1, \"plotElement\": [2, 3, 4, 5, 0, 99], \"plotSmooth\": [0,0,0,0,0,100000]}",
         5, 6, kMaxPlotSmooth},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        auto fresh = TableModel();
        // The defaults are assigned before the session is applied, so a key the session lacks has
        // something to leave in place.
        AssignDefaultPlots(*fresh);
        const SessionRead r = ApplySessionText(*fresh, k.session);
        ASSERT_TRUE(r.ok) << r.error;
        EXPECT_EQ(fresh->defaults.nPlotElement[5], k.slot5Column);
        EXPECT_EQ(fresh->display.nPlots, k.plots);
        EXPECT_EQ(fresh->display.nPlotColumnDivisor, PlotColumnDivisorFor(k.plots));
        EXPECT_EQ(fresh->defaults.nPlotSmooth[5], k.smooth);
    }
    auto fresh = TableModel();
    ASSERT_TRUE(ApplySessionText(*fresh, text).ok);
    const PlotChoice back = GetPlotChoice(*fresh, 5);
    EXPECT_EQ(back.nDivisor, 3);
    EXPECT_EQ(back.nMode, -1);
    EXPECT_EQ(back.crColour, MakeColour(1, 2, 3));
}

// The CSV text read back with Python's csv module: the header names carry
// the units and sources, missing values are empty cells, numbers read back.
TEST(DataCsv, EveryColumnTheProfileAndEveryPlotPerPoint) {
    auto m = TableModel();
    m->display.sElementUnit[2] = "cps";
    m->display.sElementSource[2] = "xrf.csv";
    // Empties one Ca value, which should blank two cells of that row: the column's own and that of
    // its plot.
    m->pCurSection->ElementValue(3, 10) = kNaN;
    AssignDefaultPlots(*m);
    // No page is drawn in this test, so the plot width is set by hand.
    m->display.nPlotWidth = 200;
    const DataCsvTable t = ComputeDataTable(*m);
    const std::string text = FormatDataCsv(t);
    TempDir dir;
    {
        // Binary mode writes the line ends exactly as FormatDataCsv made them. The inner block
        // closes the file, so everything is on disk before Python opens it.
        std::ofstream out(dir.file("data.csv"), std::ios::binary);
        out << text;
    }
    if (std::system("python3 -c 'import csv' 2>/dev/null") != 0)
        VORDA_SKIP_MISSING("python3 is not installed: the file was not read back with its csv module");
    // Prints the header, the cells of point 10 and the row count, one a line.
    const std::string script =
        "import csv,sys\n"
        "r=list(csv.reader(open(sys.argv[1],newline='')))\n"
        "print('|'.join(r[0]))\n"
        "print('|'.join(r[11]))\n"
        "print(len(r)-1, set(len(x) for x in r))\n";
    {
        std::ofstream py(dir.file("read.py"));
        py << script;
    }
    const std::string cmd = "python3 '" + dir.file("read.py") + "' '" + dir.file("data.csv") + "' > '" +
                            dir.file("out.txt") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(dir.file("out.txt"));
    std::string header, row, shape;
    std::getline(in, header);
    // This is record 11 of the file, which is point 10, since record 0 is the header.
    std::getline(in, row);
    std::getline(in, shape);
    EXPECT_EQ(header,
              "point|depth (mm)|strip sum [16-bit grey] columns 1-1 of 0-19 grey limits 0-0|Fe [cps] from "
              "xrf.csv|Ca|Ti|plotted value 1 Radiograph [16-bit grey]|plotted value 2 Fe int. [cps]|plotted "
              "value 3 "
              "Ca int.|plotted value 4 Ti int.|plot 1 mode|plot 2 mode|plot 3 mode|plot 4 mode");
    EXPECT_TRUE(IsProgramCsvHead(text));
    // 100 rows follow the header, and the set of row lengths has the single member 14, header
    // included: point, depth and strip sum, three table columns, four plotted values and four
    // modes.
    EXPECT_EQ(shape, "100 {14}");
    std::vector<std::string> cells;
    // Splits by hand so that empty cells are kept, a last one included; they stand for missing
    // values and hold the later cells at their index.
    for (std::size_t at = 0;;) {
        const std::size_t bar = row.find('|', at);
        cells.push_back(row.substr(at, bar - at));
        if (bar == std::string::npos) break;
        at = bar + 1;
    }
    ASSERT_EQ(cells.size(), 14u);
    EXPECT_EQ(cells[0], "10");
    EXPECT_EQ(cells[1], "100.000");
    const CoreSection& cs = *m->pCurSection;
    // The table value is compared relative to its size, to one part in ten thousand, so it may be
    // written with fewer digits than the plotted value, which has to agree to 1e-9.
    EXPECT_NEAR(std::strtod(cells[3].c_str(), nullptr), cs.ElementValue(2, 10),
                1e-4 * cs.ElementValue(2, 10));
    EXPECT_EQ(cells[4], "");  // missing
    EXPECT_EQ(cells[8], "");  // its plot too
    EXPECT_NEAR(std::strtod(cells[7].c_str(), nullptr), m->pPlotValues[kPlotValueStride + 10], 1e-9);
}

}  // namespace
