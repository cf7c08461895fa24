/*
 * Checks where the page layout puts margins, image columns and the plot area, and how core units
 * turn into page pixels and back. Most tests build a model, hand it with a window to
 * ComputePageGeometry or DrawPage, and read the results from the model's display state, which the
 * layout writes and the unit conversions read. A RecordingDC takes the device's place: it gets a
 * resolution and a forced text height, so the expected numbers don't hang on a real font, and it
 * keeps what was drawn. A new layout run overwrites the display state, so values needed from an
 * earlier one are taken out first.
 */
#include "render/geometry.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "platform/fake/recording_dc.h"
#include "render/page.h"
#include "render/text_boxes.h"
#include "render_fixture.h"
#include "test_support.h"

namespace {

PageWindow Window(int w, int h, int scroll = 0) {
    PageWindow win;
    win.rcClient = Rect{0, 0, w, h};
    win.nScrollPos = scroll;
    return win;
}

// The inputs come first, then the four margins expected from them in device pixels.
struct MarginCase {
    int dpi;
    int textHeight;
    int bInfoOnPlot;
    const char* countTime;
    int left, top, right, bottom;
};

// GoogleTest finds this overload through the argument's namespace, so it has to stay beside
// MarginCase; without it a failing case is shown as raw bytes.
void PrintTo(const MarginCase& c, std::ostream* os) {
    *os << c.dpi << " dpi, text " << c.textHeight << ", info box " << c.bInfoOnPlot << ", count time \""
        << c.countTime << "\"";
}

class MarginTest : public ::testing::TestWithParam<MarginCase> {};

TEST_P(MarginTest, MarginsFollowResolutionAndReferenceFont) {
    const MarginCase c = GetParam();
    auto m = MakeRenderModel();
    m->display.bInfoOnPlot = c.bInfoOnPlot;
    SetText(m->pCurSection->szCountTime, c.countTime);
    RecordingDC dc(c.dpi);
    dc.forcedTextHeight = c.textHeight;
    PageRender r;
    ASSERT_TRUE(ComputePageGeometry(*m, dc, Window(1000, 700), r));
    EXPECT_EQ(m->display.nLeftMargin, c.left);
    EXPECT_EQ(m->display.nAreaTop, c.top);
    EXPECT_EQ(m->display.nRightMargin, c.right);
    EXPECT_EQ(m->display.nBottomMargin, c.bottom);
    EXPECT_EQ(m->display.nTextHeight, c.textHeight);
}

// The expected numbers follow a pattern: left is half an inch, right an eighth, top 2 * (text +
// 2). Bottom is text + 2 for one row, three rows with the info box, four with a count time as
// well: 4 * 102 = 408 for text 100.
INSTANTIATE_TEST_SUITE_P(Resolutions, MarginTest,
                         ::testing::Values(MarginCase{96, 16, 0, "", 48, 36, 12, 18},
                                           MarginCase{96, 16, 1, "", 48, 36, 12, 54},
                                           MarginCase{96, 16, 1, "10 s", 48, 36, 12, 72},
                                           MarginCase{600, 100, 0, "", 300, 204, 75, 102},
                                           MarginCase{600, 100, 1, "10 s", 300, 204, 75, 408}),
                         [](const ::testing::TestParamInfo<MarginCase>& info) {
                             // Named by the inputs, so that test names stay the same from run to run.
                             const MarginCase& c = info.param;
                             // GoogleTest needs unique names here. The text height is not part of
                             // the name, so two cases differing only in it would clash.
                             return "At" + std::to_string(c.dpi) + "Dpi" +
                                    (c.bInfoOnPlot ? "WithInfoBox" : "") +
                                    (c.countTime[0] ? "AndCountTime" : "");
                         });

TEST(PageGeometry, ColumnsAdvanceByTheImageGapAndThePlotAreaStartsThreeSixteenthsInchLater) {
    for (const int dpi : {96, 600}) {
        SCOPED_TRACE(dpi);
        auto m = MakeRenderModel();
        RecordingDC dc(dpi);
        dc.forcedTextHeight = dpi / 6;
        DrawPage(*m, dc, Window(1000, 700));
        const DisplayState& d = m->display;
        const int gap = dpi / 8;
        ASSERT_EQ(dc.blits.size(), 1u);
        // No optical image: the radiograph starts one gap right of the depth axis.
        EXPECT_EQ(dc.blits[0].dst.left, d.nLeftMargin + gap);
        const int wR = dc.blits[0].dst.right - dc.blits[0].dst.left;
        // At 96 dpi the scaled width is 20 * 646 / 500 = 25, equal to the lower limit 1000 / 40.
        // At 600 dpi the area is only 394 high, which scales to 15, so the limit decides.
        EXPECT_EQ(wR, std::max(20 * d.nAreaHeight / 500, 1000 / 40));
        EXPECT_EQ(d.nPlotLeft, d.nLeftMargin + gap + wR + gap + dpi * 3 / 16);
        // Despite its name nAreaRight is a width, not a coordinate: 1000 - 12 - 115 = 873 at 96
        // dpi.
        EXPECT_EQ(d.nAreaRight, 1000 - d.nRightMargin - d.nPlotLeft);
        EXPECT_EQ(d.nPlotWidth, d.nAreaRight / 3);
        EXPECT_EQ(d.nAreaHeight, 700 - d.nBottomMargin - d.nAreaTop);
    }
}

TEST(PageGeometry, ImageColumnWidthsAreClamped) {
    auto m = MakeRenderModel();
    AddOptical(*m, 10000, 100, 0xFFFF0000u);
    RecordingDC dc;
    dc.forcedTextHeight = 16;
    PageRender r;
    ASSERT_TRUE(ComputePageGeometry(*m, dc, Window(1000, 700), r));
    // Scaled to the area height the image would be 10000 * 646 / 100 = 64600 pixels wide, so the
    // upper limit applies.
    EXPECT_EQ(OpticalColumnWidth(*m), 1000 / 8);
    m->pCurRadiograph->nWidth = 1;
    EXPECT_EQ(RadiographColumnWidth(*m), 1000 / 40);
    // A width set in the display state replaces the one worked out from the image.
    m->display.nRadiographWidth = 77;
    EXPECT_EQ(RadiographColumnWidth(*m), 77);
}

TEST(PageGeometry, ZoomedAreaAndPrinterScrollOrigin) {
    auto m = MakeRenderModel();
    m->display.nZoom = 4;
    RecordingDC dc;
    dc.forcedTextHeight = 16;
    PageRender r;
    ASSERT_TRUE(ComputePageGeometry(*m, dc, Window(1000, 500, 100), r));
    EXPECT_EQ(m->display.nAreaHeight, 4 * 500 - 18 - 36);
    EXPECT_EQ(r.nOriginY, 100);
    ASSERT_FALSE(dc.origins.empty());
    EXPECT_EQ(dc.origins.back().y, 100);
    EXPECT_EQ(m->display.nScreenAreaHeight, 500);

    m->display.bPrinting = 1;
    m->display.rcPage = Rect{0, 0, 10000, 5000};
    RecordingDC printer(600, 10000, 5000);
    printer.forcedTextHeight = 100;
    ASSERT_TRUE(ComputePageGeometry(*m, printer, Window(1000, 500, 100), r));
    // Page and window differ by a factor of 10, so the window's scroll of 100 becomes 1000 page
    // pixels, while the screen area height stays that of the window.
    EXPECT_EQ(r.nOriginY, 1000);
    EXPECT_EQ(m->display.nScreenAreaHeight, 500);
}

TEST(PageGeometry, ZeroSpanShowsOnlyTheBackground) {
    auto m = NewClearedModel();
    RecordingDC dc;
    DrawPage(*m, dc, Window(1000, 700));
    ASSERT_EQ(dc.fills.size(), 1u);
    EXPECT_EQ(dc.fills[0].rc.right, 1000);
    EXPECT_TRUE(dc.lines.empty());
    EXPECT_TRUE(dc.texts.empty());
    EXPECT_TRUE(dc.blits.empty());
}

TEST(PageGeometry, RoundToIntRoundsHalvesUp) {
    // These are the results of floor(x + 0.5); std::lround rounds halves away from zero and would
    // give -1 and -2 for the negative values.
    EXPECT_EQ(RoundToInt(-0.5), 0);
    EXPECT_EQ(RoundToInt(2.5), 3);
    EXPECT_EQ(RoundToInt(-1.5), -1);
}

TEST(PageUnits, MapBothWaysAndPassThroughWithoutLength) {
    auto m = MakeRenderModel();
    RecordingDC dc;
    dc.forcedTextHeight = 16;
    DrawPage(*m, dc, Window(1000, 700));
    // L = 48, nPlotLeft = 115, area height 646, T = 1000.
    ASSERT_EQ(m->display.nPlotLeft, 115);
    // 48 + 500 * 67 / 1000 = 81.5, rounded to 82. A pixel across is about 15 units, so the way
    // back gives 507, not 500; a pixel down is about 1.5 units.
    EXPECT_EQ(UnitsToPageX(*m, 500), 82);
    EXPECT_EQ(PageXToUnits(*m, 82), 507);
    EXPECT_EQ(UnitsToPageY(*m, 500), 359);
    EXPECT_EQ(PageYToUnits(*m, 359), 500);
    // Without a length there is no scale to divide by: units come back unchanged, and page
    // positions become 0.
    m->display.fTotalLength = 0;
    EXPECT_EQ(UnitsToPageX(*m, 321), 321);
    EXPECT_EQ(UnitsToPageY(*m, 321), 321);
    EXPECT_EQ(PageXToUnits(*m, 321), 0);
    EXPECT_EQ(PageYToUnits(*m, 321), 0);
}

TEST(PageUnits, TitleBoxKeepsItsPlaceWhenTheResolutionChanges) {
    auto m = MakeRenderModel();
    SetText(m->display.szMainTitle, "CORE 12");
    m->display.nMainTitleFontSize = 14;
    m->misc.bShowCoreName = 1;
    m->display.rcMainTitle = Rect{300, 400, 0, 0};

    RecordingDC screen(96, 1000, 700);
    screen.forcedTextHeight = 16;
    DrawPage(*m, screen, Window(1000, 700));
    const Rect onScreen = m->display.rcMainTitle;
    auto titleLeft = [](const RecordingDC& dc) {
        for (const auto& t : dc.texts)
            if (t.text == "CORE 12") return t.rc.left + 2;
        return -1;
    };
    // Must be worked out before the next DrawPage replaces nPlotLeft. Position 300 of 1000 units
    // lies 0.3 of the way from the left margin to the plot area.
    const double fx96 = double(titleLeft(screen) - 48) / (m->display.nPlotLeft - 48);

    m->display.bPrinting = 1;
    // 1000 x 700 times 600 / 96, so the paper has the window's size in inches.
    m->display.rcPage = Rect{0, 0, 6250, 4375};
    RecordingDC printer(600, 6250, 4375);
    printer.forcedTextHeight = 100;
    DrawPage(*m, printer, Window(1000, 700));
    const Rect onPaper = m->display.rcMainTitle;
    const double fx600 = double(titleLeft(printer) - 300) / (m->display.nPlotLeft - 300);

    EXPECT_EQ(onPaper.left, 300);
    EXPECT_EQ(onPaper.top, 400);
    EXPECT_NEAR(fx96, 0.3, 0.01);
    EXPECT_NEAR(fx600, 0.3, 0.01);
    // The far corner is measured again with the printer's font.
    EXPECT_GT(onScreen.right, 300);
    EXPECT_GT(onPaper.right, 300);
    EXPECT_GT(onPaper.bottom, 400);
}

TEST(PageUnits, PlotPositionsScaleWithThePlotArea) {
    auto m = MakeRenderModel();
    // No layout is run here; the conversions need just these two fields and the model's own scale.
    // 333.3 * 0.6 = 199.98 rounds to 200.
    m->display.nPlotLeft = 100;
    m->display.nAreaRight = 600;
    EXPECT_EQ(VLinePositionToX(*m, 250, 0), 100 + 600 * 250 / 1000);
    EXPECT_EQ(RegionEdgeToX(*m, 333.3f, 0), 100 + RoundToInt(333.3 * 0.6));
    m->display.nAreaRight = 1200;
    EXPECT_EQ(VLinePositionToX(*m, 250, 0), 400);
}

}  // namespace
