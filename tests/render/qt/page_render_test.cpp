#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <utility>
#include <vector>

#include "../render_fixture.h"
#include "platform/qt/qt_device_context.h"
#include "render/page.h"

namespace {

constexpr uint32_t kRed = 0xFFC81E1Eu;  // optical image pixels

QImage Render(Model& m, int w = 1000, int h = 700, int scroll = 0, int dpi = 96) {
    QImage img(w, h, QImage::Format_RGB32);
    const int dotsPerMetre = int(std::lround(dpi / 0.0254));  // 3780 at 96 dpi
    img.setDotsPerMeterX(dotsPerMetre);
    img.setDotsPerMeterY(dotsPerMetre);
    img.fill(Qt::black);
    QtDeviceContext dc(img);
    PageWindow window;
    window.rcClient = Rect{0, 0, w, h};
    window.nScrollPos = scroll;
    m.display.bRecalcPlots = 1;
    DrawPage(m, dc, window);
    return img;
}

uint32_t Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }
uint32_t Rgb(uint32_t colour) {
    return uint32_t(ColourRed(colour) << 16 | ColourGreen(colour) << 8 | ColourBlue(colour));
}

bool HasDarkPixel(const QImage& img, int left, int top, int right, int bottom) {
    for (int y = std::max(top, 0); y < bottom; ++y)
        for (int x = std::max(left, 0); x < right; ++x)
            if (qGray(img.pixel(x, y)) < 100) return true;
    return false;
}

TEST(PageRender, ImageColumnsSitAtTheirPlaces) {
    auto m = MakeRenderModel();
    AddOptical(*m, 60, 1000, kRed);
    const QImage img = Render(*m);
    const DisplayState& d = m->display;
    const OpticalImage& o = *m->pCurOptical;
    const int x0 = d.nLeftMargin, y0 = d.nAreaTop, gap = 12;
    EXPECT_EQ(o.rcOpticalDrawn.left, x0 + gap);
    EXPECT_EQ(o.rcOpticalDrawn.top, y0);
    const int wO = o.rcOpticalDrawn.right - o.rcOpticalDrawn.left;
    EXPECT_EQ(wO, std::clamp(60 * d.nAreaHeight / 1000, 1000 / 40, 1000 / 8));
    EXPECT_EQ(Rgb(img, x0 + gap, y0 + 5), kRed & 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, x0 + gap + wO - 1, y0 + d.nAreaHeight - 1), kRed & 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, x0 + gap - 1, y0 + 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, x0 + gap + wO, y0 + 5), 0xFFFFFFu);
    const Rect mark = m->pCurRadiograph->rcRadiographMark;
    EXPECT_EQ(mark.left, x0 + gap + wO + gap);
    // The radiograph's grey, with the dotted data region mark on its left edge.
    EXPECT_EQ(Rgb(img, mark.left + 10, y0 + 100), 0x808080u);
    EXPECT_NE(Rgb(img, mark.left, y0), 0x808080u);
    EXPECT_EQ(Rgb(img, mark.left, y0 + 1), 0x808080u);
}

TEST(PageRender, WidthLabelsAreCentredOverTheirColumns) {
    auto m = MakeRenderModel();
    AddOptical(*m, 60, 1000, kRed);
    const QImage img = Render(*m);
    const DisplayState& d = m->display;
    const int y0 = d.nAreaTop;
    const Rect mark = m->pCurRadiograph->rcRadiographMark;
    const int boxBLeft = mark.left, boxBRight = mark.right + 1 + 12;
    EXPECT_TRUE(HasDarkPixel(img, d.nLeftMargin, y0 - d.nTextHeight, mark.left - 12, y0 - 1));
    EXPECT_TRUE(HasDarkPixel(img, boxBLeft, y0 - d.nTextHeight, boxBRight, y0 - 1));
    // Nothing between the labels and the plot headings.
    EXPECT_FALSE(HasDarkPixel(img, boxBRight + 2, y0 - d.nTextHeight, d.nPlotLeft - 2, y0 - 1));
}

TEST(PageRender, NoOpticalImageMovesTheRadiographToTheAxisAndDropsItsLabel) {
    auto m = MakeRenderModel();
    const QImage img = Render(*m);
    const DisplayState& d = m->display;
    EXPECT_EQ(m->pCurRadiograph->rcRadiographMark.left, d.nLeftMargin + 12);
    EXPECT_FALSE(
        HasDarkPixel(img, d.nLeftMargin + 1, d.nAreaTop - d.nTextHeight, d.nLeftMargin + 11, d.nAreaTop - 1));
}

TEST(PageRender, DepthTicksSitOnTheirRows) {
    auto m = MakeRenderModel();
    const QImage img = Render(*m);
    const DisplayState& d = m->display;
    const uint32_t axis = Rgb(m->defaults.crAxis);
    const int x0 = d.nLeftMargin, y0 = d.nAreaTop;
    // Ticks every 10 mm; the depth scale ends at the last point, 990 mm.
    for (int mm = 10; mm < 990; mm += 10) {
        const int y = y0 + RoundToInt(float(mm * double(d.nAreaHeight) / 1000));
        ASSERT_EQ(Rgb(img, x0 + 2, y), axis) << mm;
        if (mm % 50 != 0) {
            EXPECT_EQ(Rgb(img, x0 + 3, y), 0xFFFFFFu) << mm;
        }
        EXPECT_EQ(Rgb(img, x0 + 2, y + 2), 0xFFFFFFu) << mm;
        // The plot column's ticks point left from its edge.
        EXPECT_EQ(Rgb(img, d.nPlotLeft - 2, y), axis) << mm;
    }
    EXPECT_EQ(Rgb(img, x0, y0 + 300), axis);
    EXPECT_TRUE(
        HasDarkPixel(img, 0, y0 + RoundToInt(500 * 0.646) - 6, x0 - 1, y0 + RoundToInt(500 * 0.646) + 6));
}

// The axis title "Z" over "(mm)" and the label of a tick at the top of the
// core area do not touch: the rows with ink in the margin left of the axis
// fall into separate bands for "Z", "(mm)" and "0", on screen and at
// printer resolutions alike.
TEST(PageRender, TheAxisTitleStaysClearOfTheFirstDepthLabel) {
    struct Case {
        int dpi, w, h;
    };
    for (const Case c : {Case{96, 1000, 700}, Case{300, 3000, 2100}, Case{600, 4000, 2800}}) {
        auto m = MakeRenderModel();
        ASSERT_EQ(m->pCurSection->nSectionStartDepth, 0);
        const QImage img = Render(*m, c.w, c.h, 0, c.dpi);
        const DisplayState& d = m->display;
        const int x0 = d.nLeftMargin, y0 = d.nAreaTop;
        std::vector<std::pair<int, int>> bands;  // first and last row with ink
        for (int y = 0; y < y0 + d.nTextHeight / 2; ++y) {
            const bool ink = HasDarkPixel(img, 0, y, x0 - 1, y + 1);
            if (!ink) continue;
            if (!bands.empty() && bands.back().second == y - 1)
                bands.back().second = y;
            else
                bands.push_back({y, y});
        }
        // "Z", "(mm)" and the label "0" beside the tick at y0.
        ASSERT_EQ(bands.size(), 3u) << c.dpi << " dpi";
        EXPECT_LE(bands[0].second, d.nTextHeight) << c.dpi << " dpi";
        EXPECT_LE(bands[2].first, y0 + d.nTextHeight / 2) << c.dpi << " dpi";  // the label stays by its tick
        EXPECT_GE(bands[2].second, y0) << c.dpi << " dpi";
    }
}

TEST(PageRender, RegionsFillTheCoreAreaBehindTheImages) {
    auto m = MakeRenderModel();
    CoreSection& cs = *m->pCurSection;
    cs.fHRegionTop[0] = 600;
    cs.fHRegionBottom[0] = 700;
    cs.nHRegionPattern[0] = 0;
    cs.fVRegionLeft[0] = 500;
    cs.fVRegionRight[0] = 900;
    cs.nVRegionPattern[0] = 1;
    cs.nPoints = 100;
    m->defaults.nPlotElement[0] = 0;  // no curve over the hatch
    const QImage img = Render(*m);
    const DisplayState& d = m->display;
    const int y0 = d.nAreaTop;
    const int top = y0 + RoundToInt(600.0 * d.nAreaHeight / 1000),
              bottom = y0 + RoundToInt(700.0 * d.nAreaHeight / 1000);
    const uint32_t shade = Rgb(m->defaults.crShadedRegion);
    const int x = d.nPlotLeft + 5;
    EXPECT_EQ(Rgb(img, x, top), shade);
    EXPECT_EQ(Rgb(img, x, bottom - 1), shade);
    EXPECT_NE(Rgb(img, x, top - 1), shade);
    EXPECT_NE(Rgb(img, x, bottom), shade);
    // The radiograph covers the region.
    EXPECT_EQ(Rgb(img, m->pCurRadiograph->rcRadiographMark.left + 5, top + 5), 0x808080u);
    // Horizontal hatch of the vertical region: one red row every 9 pixels.
    const uint32_t hatch = Rgb(m->defaults.crHighlightRegion);
    const int left = d.nPlotLeft + RoundToInt(500.0 * d.nAreaRight / 1000);
    const int hx = left + 20;
    // (Row y0 itself is under the top axis line.)
    for (int y = y0 + 1; y < y0 + 100; ++y) EXPECT_EQ(Rgb(img, hx, y) == hatch, (y - y0) % 9 == 0) << y;
}

TEST(PageRender, MarkerLineRowsAndDashes) {
    auto m = MakeRenderModel();
    CoreSection& cs = *m->pCurSection;
    cs.fHLineDepth[0] = 400;
    cs.nHLineWidth[0] = 3;
    cs.fHLineDepth[1] = 800;
    cs.nHLineWidth[1] = 2;
    cs.nHLineFormat[1] = PS_DASH;
    const QImage img = Render(*m);
    const DisplayState& d = m->display;
    const uint32_t green = Rgb(m->defaults.crHorizontalLines);
    const int y = d.nAreaTop + int(std::floor(400.0 * d.nAreaHeight / 1000)) + 1;
    const int x = d.nPlotLeft + 150;
    EXPECT_NE(Rgb(img, x, y - 1), green);
    EXPECT_EQ(Rgb(img, x, y), green);
    EXPECT_EQ(Rgb(img, x, y + 1), green);
    EXPECT_EQ(Rgb(img, x, y + 2), green);
    EXPECT_NE(Rgb(img, x, y + 3), green);
    const int yd = d.nAreaTop + int(std::floor(800.0 * d.nAreaHeight / 1000)) + 1;
    int on = 0, both = 0;
    for (int xx = d.nPlotLeft + 1; xx < d.nPlotLeft + 200; ++xx) {
        const bool a = Rgb(img, xx, yd) == green, b = Rgb(img, xx, yd + 1) == green;
        on += a;
        both += a == b;
    }
    EXPECT_GT(on, 100);  // dashes: 18 on, 6 off
    EXPECT_LT(on, 190);
    EXPECT_EQ(both, 199);  // the two rows dash alike
}

TEST(PageRender, ZoomedPageScrollsAndTheInfoBoxSitsAtItsBottom) {
    auto m = MakeRenderModel();
    m->display.nZoom = 2;
    m->display.bInfoOnPlot = 1;
    const QImage img = Render(*m, 1000, 700, 700);
    const DisplayState& d = m->display;
    EXPECT_EQ(d.nAreaHeight, 2 * 700 - d.nBottomMargin - d.nAreaTop);
    // The window shows page rows 700..1399: the box's bottom edge is the last row.
    EXPECT_EQ(Rgb(img, 500, 699), 0u);
    EXPECT_EQ(Rgb(img, d.nLeftMargin, 680), 0u);
    EXPECT_EQ(Rgb(img, 1000 - d.nRightMargin - 1, 680), 0u);
}

TEST(PageRender, OverlayColumnCombinesOnScreen) {
    for (const bool bOr : {true, false}) {
        auto m = MakeRenderModel();
        AddOptical(*m, 60, 1000, kRed);
        (bOr ? m->display.bOverlayOr : m->display.bOverlayAnd) = 1;
        const QImage img = Render(*m);
        const OpticalImage& o = *m->pCurOptical;
        const int overlayLeft = o.rcOpticalDrawn.left;  // the overlay's optical blit came last
        const uint32_t expected = bOr ? ((kRed | 0x808080u) & 0xFFFFFFu) : (kRed & 0x808080u & 0xFFFFFFu);
        EXPECT_EQ(Rgb(img, overlayLeft + 3, m->display.nAreaTop + 50), expected);
        EXPECT_EQ(Rgb(img, m->display.nLeftMargin + 12 + 3, m->display.nAreaTop + 50), kRed & 0xFFFFFFu);
    }
}

}  // namespace
