#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "platform/fake/recording_dc.h"
#include "render/depth_scale.h"
#include "render/page.h"
#include "render/plots.h"
#include "render_fixture.h"

namespace {

constexpr int kX = 48, kY0 = 36, kHeight = 2000;

// A page of 2000 core-area pixels over the displayed span, 16-pixel reference font.
std::unique_ptr<Model> ScaleModel(float span) {
    auto m = MakeRenderModel();
    CoreSection& cs = *m->pCurSection;
    cs.nPoints = 101;
    cs.fPointDepth[100] = 1000;
    m->display.fDisplaySpan = span;
    m->display.nAreaHeight = kHeight;
    m->display.nTextHeight = 16;
    m->display.nZoom = 1;
    return m;
}

struct Drawn {
    std::vector<int> tickRows;
    std::vector<std::string> labels;
    bool title = false;
    std::vector<int> tickEnds;
};

Drawn DrawScale(Model& m, bool labels = true) {
    RecordingDC dc;
    PageRender r;
    DrawDepthScale(m, dc, r, kX, kY0, kHeight, labels);
    Drawn out;
    for (const auto& l : dc.lines) {
        out.tickRows.push_back(l.y0);
        out.tickEnds.push_back(l.x1 - l.x0);
    }
    for (const auto& t : dc.texts) {
        if (t.text == "Z" || t.text == "(mm)")
            out.title = true;
        else
            out.labels.push_back(t.text);
    }
    return out;
}

TEST(DepthScale, TicksEveryCentimetreLabelsEveryFiftyMillimetres) {
    auto m = ScaleModel(1000);
    const Drawn d = DrawScale(*m);
    ASSERT_EQ(d.tickRows.size(), 100u);
    for (std::size_t i = 0; i < d.tickRows.size(); ++i) EXPECT_EQ(d.tickRows[i], kY0 + 20 * int(i));
    EXPECT_EQ(std::count(d.tickRows.begin(), d.tickRows.end(), kY0 + 2000), 0);
    ASSERT_EQ(d.labels.size(), 20u);
    EXPECT_EQ(d.labels.front(), "0");
    EXPECT_EQ(d.labels[1], "50");
    EXPECT_EQ(d.labels.back(), "950");
    // Minor ticks 96/32 = 3 pixels, major 4, to the right of the axis.
    EXPECT_EQ(d.tickEnds[0], 4);
    EXPECT_EQ(d.tickEnds[1], 3);
    EXPECT_TRUE(d.title);
}

TEST(DepthScale, StartDepthShiftsTicksAndLabelsToDisplayedDepth) {
    auto m = ScaleModel(1000);
    m->pCurSection->nSectionStartDepth = 1235;
    const Drawn d = DrawScale(*m);
    ASSERT_FALSE(d.tickRows.empty());
    EXPECT_EQ(d.tickRows.front(), kY0 + 2 * 5);  // displayed depth 1240
    ASSERT_FALSE(d.labels.empty());
    EXPECT_EQ(d.labels.front(), "1250");
    EXPECT_EQ(d.labels[1], "1300");
}

TEST(DepthScale, ExpandedViewLabelsEveryTickFromTheRoundedTop) {
    auto m = ScaleModel(500);
    m->display.bExpanded = 1;
    m->display.fExpandTop = 120.6f;
    m->display.fExpandBottom = 620.6f;
    const Drawn d = DrawScale(*m);
    ASSERT_FALSE(d.tickRows.empty());
    EXPECT_EQ(d.tickRows.front(), kY0 + RoundToInt(9 * 4.0));  // depth 130 at i = 9
    EXPECT_EQ(d.labels.size(), d.tickRows.size());
    EXPECT_EQ(d.labels.front(), "130");
    EXPECT_EQ(d.labels[1], "140");
}

TEST(DepthScale, LabelsCloserThanTheFontHeightAreDroppedButTicksStay) {
    auto m = ScaleModel(1000);
    m->display.nZoom = 2;
    m->display.nTickSpacing = 5;  // 10 pixels apart, every tick major at zoom 2
    const Drawn d = DrawScale(*m);
    EXPECT_EQ(d.tickRows.size(), 200u);
    EXPECT_EQ(d.labels.size(), 100u);  // every second label fits under 16 pixels
    EXPECT_EQ(d.labels[1], "10");
}

TEST(DepthScale, StopsAtTheLastDataPointAndDrawsNoTitleForALabelAtTheTopOnly) {
    auto m = ScaleModel(1000);
    m->pCurSection->nPoints = 2;
    m->pCurSection->fPointDepth[1] = 8;
    const Drawn d = DrawScale(*m);
    ASSERT_EQ(d.tickRows.size(), 1u);
    ASSERT_EQ(d.labels.size(), 1u);
    EXPECT_FALSE(d.title);
}

TEST(DepthScale, PlotColumnTicksPointLeftWithoutLabels) {
    auto m = ScaleModel(1000);
    const Drawn d = DrawScale(*m, false);
    EXPECT_EQ(d.tickRows.size(), 100u);
    EXPECT_TRUE(d.labels.empty());
    EXPECT_FALSE(d.title);
    EXPECT_EQ(d.tickEnds[0], -4);
    EXPECT_EQ(d.tickEnds[1], -3);
}

// A document that gives 125,000,000 mm per point: the page shows the same
// ticks as any other, one or two per pixel row at most, and labels that
// stay a font height apart and name the depth of their row.
TEST(DepthScale, AHugeStepGivesAtMostOneTickOfEachKindPerRow) {
    auto m = MakeRenderModel();
    CoreSection& cs = *m->pCurSection;
    for (int k = 0; k < 100; ++k) cs.fPointDepth[std::size_t(k)] = float(k) * 1.25e8f;
    m->display.fSectionLength[0] = 1.25e10f;
    m->display.nTickSpacing = 25;
    RecordingDC dc;
    dc.forcedTextHeight = 16;
    DrawWholePage(*m, dc);
    const DisplayState& d = m->display;
    const int x0 = d.nLeftMargin, y0 = d.nAreaTop;
    std::vector<int> rows;
    for (const auto& l : dc.lines)
        if (l.x0 == x0 && l.y0 == l.y1 && l.x1 > x0 && l.x1 - x0 <= 4) rows.push_back(l.y0);
    ASSERT_GT(rows.size(), 500u);
    EXPECT_LE(rows.size(), 2u * std::size_t(d.nAreaHeight));
    EXPECT_TRUE(std::is_sorted(rows.begin(), rows.end()));
    EXPECT_GE(rows.front(), y0);
    EXPECT_LT(rows.back(), y0 + d.nAreaHeight);
    const double mmPerPixel = 1.25e10 / d.nAreaHeight;
    int labels = 0, lastY = -1000;
    for (const auto& t : dc.texts) {
        if (t.rc.right != x0 || !(t.format & DT_RIGHT)) continue;
        const long long v = std::stoll(t.text);
        const int y = (t.rc.top + t.rc.bottom) / 2;
        EXPECT_EQ(v % 125, 0) << t.text;
        if (t.rc.top > d.rcPage.top + 2 * d.nTextHeight && t.rc.top < y0) {
            // Kept below the axis title: its row lies within its text.
            const double row = y0 + double(v) / mmPerPixel;
            EXPECT_GE(row, t.rc.top - 1) << t.text;
            EXPECT_LE(row, t.rc.bottom + 1) << t.text;
        } else {
            EXPECT_NEAR(double(v), (y - y0) * mmPerPixel, mmPerPixel) << t.text;
        }
        EXPECT_GE(y - lastY, 16);
        lastY = y;
        ++labels;
    }
    EXPECT_GT(labels, 5);
}

// Displayed depths past the 32-bit range (a start depth near 2^31) are
// labelled with their value.
TEST(DepthScale, DepthsPastTheIntRangeKeepTheirValue) {
    auto m = ScaleModel(1000);
    m->pCurSection->nSectionStartDepth = 2147483600;
    const Drawn d = DrawScale(*m);
    ASSERT_FALSE(d.labels.empty());
    EXPECT_EQ(d.labels.front(), "2147483600");
    EXPECT_EQ(d.labels[1], "2147483650");
    EXPECT_EQ(d.labels.back(), "2147484550");
    EXPECT_EQ(d.tickRows.size(), 100u);
}

struct StepCase {
    int minSpacing;
    double pixelsPerUnit;
    double step;
    int labelEvery;
};

TEST(ValueScale, StepIsTheFirstOfOneTwoFiveThatKeepsTheMinimumSpacing) {
    const StepCase cases[] = {
        {12, 4, 5, 2},                            // 0..25 over 100 px on a 4800-px page
        {12, 12, 1, 10},                          // exactly the minimum
        {12, 7, 2, 5},       {2, 3e-5, 1e5, 10},  // radiograph sums in the millions
        {12, 1000, 0.02, 5},                      // u < 1: one decade further down first
        {0, 3e-5, 5e4, 2},                        // a device under 400 pixels: 1 pixel at least
        {0, 0.5, 2, 5},
    };
    for (const StepCase& c : cases) {
        SCOPED_TRACE(c.pixelsPerUnit);
        const ScaleStep s = ComputeScaleStep(c.minSpacing, c.pixelsPerUnit);
        EXPECT_NEAR(s.step, c.step, c.step * 1e-9);
        EXPECT_EQ(s.labelEvery, c.labelEvery);
    }
}

TEST(ValueScale, FormatsByThePlotMaximum) {
    const struct {
        double v, r;
        const char* text;
    } cases[] = {
        {0, 5, "0"},
        {5, 5, " 5.0"},
        {2.5, 9.9, " 2.5"},
        {25, 100, " 25"},
        {1234, 999999, "1234"},
        {0.25, 0.5, "0.25"},
        {0.001, 0.005, "1.0e-3"},
        {2.5e6, 3e6, "2.5e+6"},
        {1e7, 1e7, "1.0e+7"},
        {-0.002, 0.005, "-2.0e-3"},
    };
    for (const auto& c : cases) EXPECT_EQ(FormatScaleValue(c.v, c.r), c.text) << c.v << " " << c.r;
}

TEST(ValueScale, ShowsTheLowestAndTheHighestLabelThatFit) {
    auto m = MakeRenderModel();
    m->display.nPlotWidth = 100;
    m->display.nTextHeight = 16;
    RecordingDC dc(96, 4800, 3000);  // m = 12 px, 4-px characters
    DrawValueScale(*m, dc, 0, 25, 4, 1000, 500);
    std::vector<std::string> labels;
    for (const auto& t : dc.texts) labels.push_back(t.text);
    // "0" would touch the column edge; 10 is the first multiple of two steps.
    ASSERT_EQ(labels.size(), 2u);
    EXPECT_EQ(labels[0], " 10");
    EXPECT_EQ(labels[1], " 20");
    ASSERT_EQ(dc.lines.size(), 2u);
    EXPECT_EQ(dc.lines[0].x0, 1040);
    EXPECT_EQ(dc.lines[1].x0, 1080);
    EXPECT_EQ(dc.lines[0].y1 - dc.lines[0].y0, 4800 / 200);
}

// Narrow pages keep the scale's spacing and tick length at a pixel or
// more, and still label the lowest and highest values that fit.
TEST(ValueScale, ANarrowPageWithTheProfileDrawsASaneScale) {
    for (const int width : {300, 150}) {
        SCOPED_TRACE(width);
        auto m = MakeRenderModel();
        RadiographImage& r = m->pCurRadiograph[0];
        for (int y = 0; y < 500; ++y)
            for (int x = 0; x < 20; ++x) r.pSamples[std::size_t(y * 20 + x)] = uint16_t(30000 + y * 60);
        RecordingDC dc(96, width, 700);
        DrawWholePage(*m, dc, width);
        const DisplayState& d = m->display;
        ASSERT_GT(d.nPlotWidth, 0);
        const int y0 = d.nAreaTop;
        int ticks = 0;
        for (const auto& l : dc.lines)
            if (l.x0 == l.x1 && l.y0 == y0 && l.y1 == y0 + 1 && l.pen.colour == m->defaults.crAxis) {
                EXPECT_GE(l.x0, d.nPlotLeft);
                EXPECT_LE(l.x0, d.nPlotLeft + d.nPlotWidth);
                ++ticks;
            }
        int labels = 0;
        for (const auto& t : dc.texts)
            if (t.rc.bottom == y0 && (t.format & DT_CENTER) && t.text.find("cm") == std::string::npos) {
                EXPECT_GE(std::stod(t.text), 30000.0) << t.text;
                EXPECT_LE(std::stod(t.text), 59940.0) << t.text;
                ++labels;
            }
        // A 4-pixel column on the 150-pixel page has no room for a label.
        EXPECT_GE(ticks, width >= 300 ? 1 : 0);
        EXPECT_LE(ticks, 2);
        EXPECT_EQ(labels, ticks);
    }
}

TEST(ValueScale, StaysQuickForATinyRangeFarFromZero) {
    auto m = MakeRenderModel();
    m->display.nPlotWidth = 300;
    m->display.nTextHeight = 16;
    RecordingDC dc;
    DrawValueScale(*m, dc, 1e9, 1e9 + 1, 300, 100, 50);
    EXPECT_LE(dc.texts.size(), 2u);
    EXPECT_GE(dc.texts.size(), 1u);
}

}  // namespace
