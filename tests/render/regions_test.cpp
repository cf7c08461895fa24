/*
 * Checks where region patterns, region rectangles and marker lines are drawn, by coordinates
 * rather than by looking at an image. Each test takes a model from MakeRenderModel, or from
 * LineModel when page geometry matters, draws into a RecordingDC, and compares the lines, fills
 * and pixels it has collected. A recorder keeps adding to its lists from one call to the next, so
 * a test uses a new one when it needs separate results.
 */
#include "render/regions.h"

#include <gtest/gtest.h>

#include <set>

#include "platform/fake/recording_dc.h"
#include "render_fixture.h"

namespace {

const Rect kBox{10, 20, 60, 50};

TEST(RegionPattern, HorizontalHatchEveryTenthInchWithOnlyTheTopEdge) {
    auto m = MakeRenderModel();
    RecordingDC dc(96);
    FillRegionPattern(*m, dc, kBox, kPatternHorizontalHatch);
    ASSERT_EQ(dc.lines.size(), 4u);
    // A tenth of an inch at 96 dpi is 9 whole pixels. After 47 the next row would be 56, past the
    // bottom at 50, and no line closes that edge.
    const int rows[] = {20, 29, 38, 47};
    for (int i = 0; i < 4; ++i) {
        EXPECT_EQ(dc.lines[std::size_t(i)].y0, rows[i]);
        EXPECT_EQ(dc.lines[std::size_t(i)].x0, 10);
        EXPECT_EQ(dc.lines[std::size_t(i)].x1, 60);
        EXPECT_EQ(dc.lines[std::size_t(i)].pen.colour, m->defaults.crHighlightRegion);
    }
}

TEST(RegionPattern, CrosshatchClosesAllFourEdges) {
    auto m = MakeRenderModel();
    RecordingDC dc(96);
    FillRegionPattern(*m, dc, kBox, kPatternCrosshatch);
    bool top = false, left = false, right = false, bottom = false;
    // The flags gather over all lines, so the edges may come in any order among the hatching.
    // Direction does count: the top runs left to right and the bottom right to left.
    for (const auto& l : dc.lines) {
        top |= l.y0 == 20 && l.y1 == 20 && l.x0 == 10 && l.x1 == 60;
        left |= l.x0 == 10 && l.x1 == 10 && l.y0 == 20 && l.y1 == 50;
        right |= l.x0 == 60 && l.x1 == 60 && l.y0 == 20 && l.y1 == 50;
        bottom |= l.y0 == 50 && l.y1 == 50 && l.x0 == 60 && l.x1 == 10;
    }
    EXPECT_TRUE(top && left && right && bottom);
}

TEST(RegionPattern, UpwardHatchOnAWideRegionIsCutAtTheRightEdge) {
    auto m = MakeRenderModel();
    RecordingDC dc(96);
    FillRegionPattern(*m, dc, Rect{0, 0, 100, 20}, kPatternUpwardHatch);
    // From the bottom edge: x = 0, 9, ..., 99; 45-degree lines rising right.
    EXPECT_EQ(dc.lines[0].x0, 0);
    EXPECT_EQ(dc.lines[0].y0, 20);
    EXPECT_EQ(dc.lines[0].x1, 20);
    EXPECT_EQ(dc.lines[0].y1, 0);
    const auto& cut = dc.lines[10];  // x = 90: 90 + 20 is beyond 100
    EXPECT_EQ(cut.x0, 90);
    EXPECT_EQ(cut.x1, 100);
    // Cutting the line at x = 100 leaves 10 pixels across, and at 45 degrees it therefore rises 10
    // as well, ending at y = 10 below the top edge.
    EXPECT_EQ(cut.y1, 20 - 10);
    // Then from the left edge: y = 20, 11, 2, each ending on the top edge.
    ASSERT_EQ(dc.lines.size(), 15u);
    // The bottom edge gives 12 lines (99 / 9 + 1), at indexes 0 to 11, so the first line from the
    // left edge has index 12. It starts at the corner height where the first line of all began.
    EXPECT_EQ(dc.lines[12].y0, 20);
    const auto& fromLeft = dc.lines[13];
    EXPECT_EQ(fromLeft.x0, 0);
    EXPECT_EQ(fromLeft.y0, 11);
    EXPECT_EQ(fromLeft.x1, 11);
    EXPECT_EQ(fromLeft.y1, 0);
}

TEST(RegionPattern, StippleRowsAlternateEveryThirdPixel) {
    auto m = MakeRenderModel();
    RecordingDC dc(96);
    FillRegionPattern(*m, dc, Rect{0, 0, 10, 7}, kPatternStipple);
    std::set<std::pair<int, int>> dots;
    // A set drops the drawing order and compares places alone. The right edge is exclusive: row 3
    // ends at x = 9, and row 0 has no dot at x = 10.
    for (const auto& p : dc.pixels) dots.insert({p.x, p.y});
    const std::set<std::pair<int, int>> expected = {{1, 0}, {4, 0}, {7, 0}, {0, 3}, {3, 3},
                                                    {6, 3}, {9, 3}, {1, 6}, {4, 6}, {7, 6}};
    EXPECT_EQ(dots, expected);
}

// Only the shown part of the page gets dots, in the same places as a
// stipple over the whole region would put them there.
TEST(RegionPattern, StippleIsDrawnOnlyWhereTheTargetShowsThePage) {
    auto m = MakeRenderModel();
    const Rect region{7, 5, 500, 20000};  // a region down a page at 3200 %
    // Large enough to hold the whole region, so this recording is the reference for every view
    // below.
    RecordingDC whole(96, 600, 30000);
    FillRegionPattern(*m, whole, region, kPatternStipple);
    // Window origins at the top of the region, within it, at its last ten rows (19990 to 19999),
    // and past its left edge.
    const struct { int ox, oy; } views[] = {{0, 0}, {0, 9000}, {0, 19990}, {100, 4001}};
    for (const auto& v : views) {
        SCOPED_TRACE(v.oy);
        RecordingDC dc(96, 300, 700);
        dc.SetWindowOrg(v.ox, v.oy);
        FillRegionPattern(*m, dc, region, kPatternStipple);
        std::set<std::pair<int, int>> shown, expected;
        for (const auto& p : dc.pixels) shown.insert({p.x, p.y});
        // Recorded pixels are in page coordinates, so the reference dots are filtered by the
        // view's 300 x 700 window without shifting them.
        for (const auto& p : whole.pixels)
            if (p.x >= v.ox && p.x < v.ox + 300 && p.y >= v.oy && p.y < v.oy + 700)
                expected.insert({p.x, p.y});
        // Without this check, two empty sets would compare equal and the test would pass with
        // nothing drawn.
        EXPECT_FALSE(shown.empty());
        EXPECT_EQ(dc.pixels.size(), shown.size());  // each dot once
        EXPECT_EQ(shown, expected);
    }
}

TEST(RegionPattern, ShadingFillsAndUnknownCodesDrawNothing) {
    auto m = MakeRenderModel();
    RecordingDC dc(96);
    FillRegionPattern(*m, dc, kBox, kPatternShading);
    ASSERT_EQ(dc.fills.size(), 1u);
    EXPECT_EQ(dc.fills[0].colour, m->defaults.crShadedRegion);
    RecordingDC other(96);
    FillRegionPattern(*m, other, kBox, 8);
    FillRegionPattern(*m, other, kBox, -1);
    // The top lies below the bottom here, so even a valid pattern code must draw nothing. One
    // recorder takes all three calls, and the check below covers them together.
    FillRegionPattern(*m, other, Rect{10, 50, 60, 20}, kPatternShading);
    EXPECT_TRUE(other.lines.empty() && other.fills.empty() && other.pixels.empty());
}

// A 1000 mm span over 2000 pixels from y0 = 36.
std::unique_ptr<Model> LineModel() {
    auto m = MakeRenderModel();
    DisplayState& d = m->display;
    // The margins leave x = 48 to 1000 - 12 = 988 for drawing, and the scale is 2 pixels per mm
    // unless a test changes the span.
    d.rcPage = Rect{0, 0, 1000, 2100};
    d.nAreaTop = 36;
    d.nLeftMargin = 48;
    d.nRightMargin = 12;
    d.nAreaHeight = 2000;
    d.fDisplaySpan = 1000;
    return m;
}

TEST(RegionRectangle, ExpandedRegionAboveTheViewStartsAtTheCoreAreaTop) {
    auto m = LineModel();
    m->display.bExpanded = 1;
    m->display.fExpandTop = 60;
    // The span of 100 mm makes the scale 20 pixels per mm. The region's top at 50 mm would lie 200
    // pixels above the area and is held at 36; its bottom at 80 mm is (80 - 60) * 20 = 400 pixels
    // down.
    m->display.fDisplaySpan = 100;
    CoreSection& cs = *m->pCurSection;
    cs.fHRegionTop[0] = 50;
    cs.fHRegionBottom[0] = 80;
    RecordingDC dc(96);
    DrawRegion(*m, dc, 0, -60, cs, true, 0);
    ASSERT_EQ(dc.fills.size(), 1u);
    EXPECT_EQ(dc.fills[0].rc.top, 36);
    EXPECT_EQ(dc.fills[0].rc.bottom, 36 + 400);
    EXPECT_EQ(dc.fills[0].rc.left, 48);
    EXPECT_EQ(dc.fills[0].rc.right, 988);
}

TEST(MarkerLines, WidthIsThatManyAdjacentOnePixelLines) {
    auto m = LineModel();
    CoreSection& cs = *m->pCurSection;
    cs.fHLineDepth[0] = 100;
    cs.nHLineWidth[0] = 3;
    cs.fHLineDepth[1] = 500;
    cs.nHLineWidth[1] = 2;
    cs.nHLineFormat[1] = PS_DASH;
    cs.fHLineDepth[2] = 700;
    // A marker of width 0 draws nothing, so the count below is 3 + 2 = 5.
    cs.nHLineWidth[2] = 0;
    RecordingDC dc(96);
    DrawHorizontalLines(*m, dc, cs, 0);
    ASSERT_EQ(dc.lines.size(), 5u);
    for (int k = 0; k < 3; ++k) {
        // 100 mm is 200 pixels down, and the first line lies one row further: rows 237, 238 and
        // 239.
        EXPECT_EQ(dc.lines[std::size_t(k)].y0, 36 + 201 + k);
        EXPECT_EQ(dc.lines[std::size_t(k)].pen.width, 1);
        EXPECT_EQ(dc.lines[std::size_t(k)].x0, 48);
        EXPECT_EQ(dc.lines[std::size_t(k)].x1, 988);
    }
    EXPECT_EQ(dc.lines[3].y0, 36 + 1001);
    EXPECT_EQ(dc.lines[4].y0, 36 + 1002);
    EXPECT_EQ(dc.lines[3].pen.style, PS_DASH);
    EXPECT_EQ(dc.lines[4].pen.style, PS_DASH);
}

TEST(MarkerLines, VerticalLinesFollowThePlotAreaWidth) {
    auto m = LineModel();
    m->display.nPlotLeft = 200;
    m->display.nAreaRight = 600;
    CoreSection& cs = *m->pCurSection;
    cs.nVLinePos[0] = 500;
    cs.nVLineWidth[0] = 2;
    cs.nVLineFormat[0] = PS_DOT;
    RecordingDC dc(96);
    DrawVerticalLines(*m, dc, 0);
    ASSERT_EQ(dc.lines.size(), 2u);
    EXPECT_EQ(dc.lines[0].x0, 500);
    EXPECT_EQ(dc.lines[1].x0, 501);
    EXPECT_EQ(dc.lines[0].y0, 36);
    EXPECT_EQ(dc.lines[0].y1, 2036);
    EXPECT_EQ(dc.lines[0].pen.style, PS_DOT);
    m->display.nAreaRight = 300;
    RecordingDC narrow(96);
    DrawVerticalLines(*m, narrow, 0);
    // The expected positions fit nPlotLeft plus half of nAreaRight: 200 + 300 = 500 before, 200 +
    // 150 = 350 now.
    EXPECT_EQ(narrow.lines[0].x0, 350);
}

}  // namespace
