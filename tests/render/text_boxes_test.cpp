/*
 * Checks the text drawn on a rendered page: the information block, a free text field and the
 * section title. Cell texts are read straight from InfoBlockCells, while the drawing tests paint
 * into a recording device context and inspect the rectangles, lines, texts and fills it collected.
 * The block tests that need a whole section start from one filled model and change only what they
 * are about. The title tests set just the fields that their drawing call needs.
 */
#include "render/text_boxes.h"

#include <gtest/gtest.h>

#include "platform/fake/recording_dc.h"
#include "render_fixture.h"

namespace {

// Sets no count time, XRF conditions or camera signal, so the block has three rows until a test
// fills these in.
std::unique_ptr<Model> InfoModel() {
    auto m = MakeRenderModel();
    CoreSection& cs = *m->pCurSection;
    SetText(cs.szCoreNo, "C12");
    SetText(cs.szSectionTitle, "3");
    SetText(cs.szUser, "ml");
    cs.nDay = 7;
    cs.nMonth = 3;
    cs.nYear = 2012;
    SetText(cs.szTube, "Mo");
    SetText(cs.szFileName, "radiograph.tif");
    SetText(cs.szXrayConditions, "30 kV 20 mA");
    SetText(cs.szStepSize, "200 microns");
    cs.nExposure = 500;
    SetText(cs.szExposureUnit, "ms");
    SetText(m->szTitle, "Vorda-PLOT-Lite - Vorda Image Presentation Software - V2.81");
    return m;
}

TEST(InfoBlock, ThreeRowsWithoutCountTimeAndTheVersionSuffix) {
    auto m = InfoModel();
    const auto rows = InfoBlockCells(*m);
    ASSERT_EQ(rows.size(), 3u);
    EXPECT_EQ(rows[0][0], "Core: C12");
    EXPECT_EQ(rows[0][1], "Section: 3");
    EXPECT_EQ(rows[0][2], "User: ml");
    // Day comes first and both day and month are padded to two digits, so 7 and 3 give 07/03. The
    // suffix is built from the V2.81 that ends the model's title.
    EXPECT_EQ(rows[0][3], "Date: 07/03/2012 - Vorda-PLOT V2.81");
    EXPECT_EQ(rows[1][0], "X-Ray tube: Mo target");
    EXPECT_EQ(rows[1][1], "");  // no line camera text
    EXPECT_EQ(rows[1][2], "Filename: radiograph.tif");
    EXPECT_EQ(rows[2][0], "X-radiograph Conditions");
    EXPECT_EQ(rows[2][2], "Step Size: 200 microns");
    EXPECT_EQ(rows[2][3], "Dwell time: 500 ms/increment");
}

TEST(InfoBlock, FourRowsWithTheXrfRow) {
    auto m = InfoModel();
    CoreSection& cs = *m->pCurSection;
    SetText(cs.szCountTime, "10 s");
    SetText(cs.szXrfConditions, "30 kV 45 mA");
    SetText(cs.szCameraSignal, "41250 cps");
    // The step is held in millimetres and shown in microns: 0.2 becomes 200. The XRF row goes in
    // at index 2 and pushes the X-radiograph row to index 3.
    cs.fXrfStepSize = 0.2f;
    const auto rows = InfoBlockCells(*m);
    ASSERT_EQ(rows.size(), 4u);
    EXPECT_EQ(rows[1][1], "Line camera signal 41250 cps");
    EXPECT_EQ(rows[2][0], "XRF Conditions");
    EXPECT_EQ(rows[2][1], "30 kV 45 mA");
    EXPECT_EQ(rows[2][2], "Step Size: 200 microns");
    EXPECT_EQ(rows[2][3], "Count-time: 10 s/increment");
    EXPECT_EQ(rows[3][0], "X-radiograph Conditions");
}

TEST(InfoBlock, VersionSuffixAndXrfStepRounding) {
    EXPECT_EQ(VersionSuffix("Plot - V2.81"), " - Vorda-PLOT V2.81");
    // The capital V of the first word is not taken for the version, and a long number is cut:
    // V10.123456 keeps the five characters V10.1.
    EXPECT_EQ(VersionSuffix("Vorda V10.123456"), " - Vorda-PLOT V10.1");
    EXPECT_EQ(VersionSuffix("no version"), "");
    EXPECT_EQ(RoundedXrfStepMicrons(0.2f), 200);
    // Rounds to the nearest ten microns: 0.125 mm is 125 microns, and the half goes up to 130.
    EXPECT_EQ(RoundedXrfStepMicrons(0.125f), 130);
    EXPECT_EQ(RoundedXrfStepMicrons(1.0f), 1000);
    EXPECT_EQ(RoundedXrfStepMicrons(0.0f), 0);
}

TEST(InfoBlock, BoxSitsOnThePageBottomWithRowAndCellLines) {
    auto m = InfoModel();
    DisplayState& d = m->display;
    d.bInfoOnPlot = 1;
    d.nZoom = 2;
    // Zoom scales the height only: the box ends at 700 * 2 = 1400, while its right edge is 1000 -
    // 12 = 988, giving a width of 940.
    d.rcPage = Rect{0, 0, 1000, 700};
    d.nLeftMargin = 48;
    d.nRightMargin = 12;
    RecordingDC dc(96);
    PageRender r;
    r.labelFont = MakeLabelFont(dc);
    r.nOriginY = 300;
    DrawInfoBlock(*m, dc, r);
    ASSERT_EQ(dc.rectangles.size(), 1u);
    const Rect box = dc.rectangles[0];
    EXPECT_EQ(box.bottom, 1400);
    EXPECT_EQ(box.left, 48);
    EXPECT_EQ(box.right, 988);
    const int rowHeight = (box.bottom - box.top) / 3;
    // Two row lines and three cell lines; origin set to the page's scroll position.
    ASSERT_EQ(dc.lines.size(), 5u);
    EXPECT_EQ(dc.lines[0].y0, box.top + rowHeight);
    // Index 2 is the first cell line, after the two row lines. Four equal cells of 940 / 4 = 235
    // put it at x = 283.
    EXPECT_EQ(dc.lines[2].x0, 48 + 940 / 4);
    ASSERT_FALSE(dc.origins.empty());
    EXPECT_EQ(dc.origins.back().y, 300);
    // Three rows of four cells; the empty line camera cell is counted too.
    EXPECT_EQ(dc.texts.size(), 12u);
    EXPECT_EQ(dc.texts[0].rc.left, 48 + dc.CharWidth(r.labelFont));
    EXPECT_FALSE(dc.texts[0].format & DT_NOCLIP);

    d.bInfoOnPlot = 0;
    RecordingDC none(96);
    DrawInfoBlock(*m, none, r);
    EXPECT_TRUE(none.rectangles.empty() && none.texts.empty());
}

TEST(Titles, EraseFillsTheDrawnBoxWithTheBackground) {
    auto m = MakeRenderModel();
    DisplayState& d = m->display;
    d.rcPage = Rect{0, 0, 1000, 700};
    d.nLeftMargin = 48;
    d.nAreaTop = 36;
    d.nAreaHeight = 646;
    d.nPlotLeft = 448;
    d.fTotalLength = 1000;
    SetText(d.szTextField[2], "shell layer");
    d.nTextFieldFontSize[2] = 10;
    // Only left and top are given. Drawing works out right and bottom from the text and stores
    // them in page units.
    d.rcTextField[2] = Rect{250, 500, 0, 0};
    RecordingDC dc(96);
    DrawTextField(*m, dc, 1, 2);
    ASSERT_EQ(dc.texts.size(), 1u);
    const Rect drawn = dc.texts[0].rc;
    EXPECT_EQ(drawn.left, UnitsToPageX(*m, 250) - 2);
    EXPECT_EQ(drawn.top, UnitsToPageY(*m, 500) - 2);
    EXPECT_EQ(dc.texts[0].bkMode, OPAQUE);
    EXPECT_EQ(dc.texts[0].font.height, -MulDiv(10, 96, 72));
    // The painted box is two pixels larger on each side than the stored one, so the padding comes
    // off before converting back.
    EXPECT_EQ(d.rcTextField[2].right, PageXToUnits(*m, drawn.right - 2));
    EXPECT_EQ(d.rcTextField[2].bottom, PageYToUnits(*m, drawn.bottom - 2));
    EXPECT_EQ(dc.font().height, RecordingDC(96).font().height);  // font restored

    // The third argument 0 erases. The fill has to match the painted box, padding included, or
    // edges of the old text would stay visible.
    DrawTextField(*m, dc, 0, 2);
    ASSERT_EQ(dc.fills.size(), 1u);
    EXPECT_EQ(dc.fills[0].colour, m->defaults.crBackground);
    EXPECT_EQ(dc.fills[0].rc.left, drawn.left);
    EXPECT_EQ(dc.fills[0].rc.right, drawn.right);
    EXPECT_EQ(dc.fills[0].rc.bottom, drawn.bottom);
}

TEST(Titles, SectionTitleTextAndFont) {
    auto m = MakeRenderModel();
    CoreSection& cs = *m->pCurSection;
    SetText(cs.szSectionTitle, "3");
    cs.nSectionTitleFontSize = 12;
    RecordingDC dc(96);
    DrawSectionTitle(*m, dc, 1, 0);
    ASSERT_EQ(dc.texts.size(), 1u);
    EXPECT_EQ(dc.texts[0].text, "Section: 3");
    EXPECT_EQ(dc.texts[0].font.weight, FW_BOLD);
    EXPECT_EQ(dc.texts[0].format, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
}

}  // namespace
