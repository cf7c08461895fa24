#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "../render/render_fixture.h"
#include "app/print_page.h"
#include "app_fakes.h"
#include "platform/fake/fake_printing.h"
#include "platform/fake/fake_ui.h"
#include "render/geometry.h"

namespace {

constexpr int kDpi = 600;
constexpr int kTextHeight = 100;  // every font of the fake, so the margins are known

// Sheets of the test sheet: A4 and A3 at 600 dpi, letter at 600 dpi.
constexpr int kA4Long = 7016, kA4Short = 4960, kA3Long = 9921, kLetterLong = 6600, kLetterShort = 5100;

// The 1000 mm render section with a photograph, no printer margins and no
// information box: the header is 2 x 100 + 4 pixels, the bottom margin 102
// and the footer band 200, so a sheet H pixels high holds H - 506 pixels of
// core, (H - 506) x 25.4 x N / 600 mm at 1:N.
std::unique_ptr<Model> ScaledModel() {
    auto m = MakeRenderModel();
    AddOptical(*m, 40, 400, 0xFF336699u);
    m->display.nZoom = 1;
    return m;
}

RecordingDC Sheet(int width, int height) {
    RecordingDC dc(kDpi, width, height);
    dc.forcedTextHeight = kTextHeight;
    return dc;
}

// The rows of the depth axis's ticks (lines drawn right from the axis).
std::vector<int32_t> AxisTickRows(const RecordingDC& dc, int32_t axisX) {
    std::vector<int32_t> rows;
    for (const RecordingDC::Line& l : dc.lines)
        if (l.y0 == l.y1 && l.x0 == axisX && l.x1 > axisX && l.x1 - axisX < kDpi / 8) rows.push_back(l.y0);
    std::sort(rows.begin(), rows.end());
    rows.erase(std::unique(rows.begin(), rows.end()), rows.end());
    return rows;
}

bool HasText(const RecordingDC& dc, const std::string& text) {
    return std::any_of(dc.texts.begin(), dc.texts.end(), [&](const auto& t) { return t.text == text; });
}

TEST(ScaledSheets, TheSheetCountFollowsThePaperTheOrientationAndTheScale) {
    struct Case {
        const char* paper;
        int width, height, scale;
        int sheets;
        double sheetSpan;  // mm of core on a full sheet
    } cases[] = {
        {"A4 landscape", kA4Long, kA4Short, 1, 6, 188},
        {"A4 landscape", kA4Long, kA4Short, 2, 3, 377},
        {"A4 landscape", kA4Long, kA4Short, 5, 2, 942},
        {"A4 landscape", kA4Long, kA4Short, 10, 1, 1885},
        {"A4 portrait", kA4Short, kA4Long, 1, 4, 275},
        {"A4 portrait", kA4Short, kA4Long, 2, 2, 551},
        {"A3 landscape", kA3Long, kA4Long, 1, 4, 275},
        {"A3 portrait", kA4Long, kA3Long, 1, 3, 398},
        {"A3 portrait", kA4Long, kA3Long, 2, 2, 797},
        {"letter landscape", kLetterLong, kLetterShort, 2, 3, 388},
        {"letter portrait", kLetterShort, kLetterLong, 1, 4, 257},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.paper) + " 1:" + std::to_string(c.scale));
        auto m = ScaledModel();
        RecordingDC dc = Sheet(c.width, c.height);
        const SheetPlan plan = PlanScaledSheets(*m, dc, c.scale);
        EXPECT_EQ(plan.nSheets, c.sheets);
        EXPECT_EQ(plan.fSheetSpan, c.sheetSpan);
        EXPECT_FALSE(plan.bTooMany);
        // The last sheet ends with the section.
        double top, bottom;
        SheetInterval(plan, plan.nSheets - 1, top, bottom);
        EXPECT_EQ(bottom, 1000);
        EXPECT_LT(top, 1000);
    }
}

TEST(ScaledSheets, AnExpandedViewIsCutIntoSheetsAndAHugeSpanIsRefused) {
    auto m = ScaledModel();
    DisplayState& d = m->display;
    d.bExpanded = 1;
    d.fExpandTop = 100;
    d.fExpandBottom = 400;
    d.nFirstIncrement = 10;
    d.nLastIncrement = 40;
    m->pCurSection->nSectionStartDepth = 2000;
    RecordingDC dc = Sheet(kA4Long, kA4Short);
    const SheetPlan plan = PlanScaledSheets(*m, dc, 1);
    ASSERT_EQ(plan.nSheets, 2);
    EXPECT_EQ(SheetFooterText(*m, plan, 0), "Depth 2100\u20132288 mm, sheet 1 of 2");
    EXPECT_EQ(SheetFooterText(*m, plan, 1), "Depth 2288\u20132400 mm, sheet 2 of 2");
    EXPECT_EQ(plan.slice.nRangeFirst, 10);
    EXPECT_EQ(plan.slice.nRangeLast, 40);
    // Planning leaves the view as it was.
    EXPECT_EQ(d.bExpanded, 1);
    EXPECT_EQ(d.fExpandTop, 100);
    EXPECT_EQ(d.bPrinting, 0);

    d.bExpanded = 0;
    d.fSectionLength[0] = 1e7f;  // 10 km at 1:1 on A4
    const SheetPlan huge = PlanScaledSheets(*m, dc, 1);
    EXPECT_TRUE(huge.bTooMany);
    EXPECT_EQ(huge.nSheets, 0);
    EXPECT_EQ(TooManySheets(huge), "The page would take more than 1000 sheets at 1:1");
}

TEST(ScaledSheets, TicksAreTwoMillimetresOfCoreToOneOfPaperOnEverySheetWithTheOneSheetColumns) {
    auto m = ScaledModel();
    m->misc.bShowCoreName = 1;
    m->display.nMainTitleFontSize = 12;
    SetText(m->display.szMainTitle, "Main title");
    RecordingDC planDc = Sheet(kA4Long, kA4Short);
    const SheetPlan plan = PlanScaledSheets(*m, planDc, 2);
    ASSERT_EQ(plan.nSheets, 3);

    // The one-sheet page's image columns.
    RecordingDC whole = Sheet(kA4Long, kA4Short);
    DrawSheet(*m, whole, PageWindow{});
    ASSERT_EQ(whole.blits.size(), 2u);

    const double pixelsPerCoreMm = kDpi / 25.4 / 2;
    for (int k = 0; k < plan.nSheets; ++k) {
        SCOPED_TRACE("sheet " + std::to_string(k + 1));
        RecordingDC dc = Sheet(kA4Long, kA4Short);
        DrawScaledSheet(*m, dc, PageWindow{}, plan, k);
        const int32_t axisX = plan.rcSheet.left + m->display.nLeftMargin;
        const std::vector<int32_t> rows = AxisTickRows(dc, axisX);
        ASSERT_GE(rows.size(), 5u);
        // Ticks every 10 mm of core: 5 mm of paper, within 0.5 %.
        const double spacing = double(rows.back() - rows.front()) / double(rows.size() - 1);
        EXPECT_NEAR(spacing, 10 * pixelsPerCoreMm, 10 * pixelsPerCoreMm * 0.005);
        for (std::size_t i = 1; i < rows.size(); ++i) EXPECT_NEAR(rows[i] - rows[i - 1], spacing, 1.0);
        // The core area ends at the sheet's depth at the scale.
        double top, bottom;
        SheetInterval(plan, k, top, bottom);
        EXPECT_NEAR(m->display.nAreaHeight, (bottom - top) * pixelsPerCoreMm, 1.0);

        ASSERT_EQ(dc.blits.size(), 2u);
        for (std::size_t b = 0; b < 2; ++b) {
            EXPECT_EQ(dc.blits[b].dst.left, whole.blits[b].dst.left);
            EXPECT_EQ(dc.blits[b].dst.right, whole.blits[b].dst.right);
        }
        EXPECT_TRUE(HasText(dc, "Z")) << "the depth scale's heading";
        EXPECT_TRUE(HasText(dc, "Radiograph")) << "the plot heading";
        EXPECT_TRUE(HasText(dc, SheetFooterText(*m, plan, k)));
        EXPECT_EQ(HasText(dc, "Main title"), k == 0) << "the page's titles are on its first sheet";
        // The mark where the previous sheet ended, right of the core area on its top line.
        const int32_t x1 = plan.rcSheet.right - m->display.nRightMargin;
        const int32_t y0 = plan.rcSheet.top + m->display.nAreaTop;
        const bool marked = std::any_of(dc.lines.begin(), dc.lines.end(), [&](const RecordingDC::Line& l) {
            return l.x0 == x1 + 1 && l.y0 <= y0 && l.y1 > y0;
        });
        EXPECT_EQ(marked, k > 0);
    }
    EXPECT_EQ(m->display.bExpanded, 0) << "the view is put back";
    EXPECT_EQ(m->display.nLastIncrement, 100);
}

TEST(ScaledSheets, PrintingAtAScaleGivesEverySheetAsAPageOfOneJob) {
    auto m = ScaledModel();
    FakeUi ui;
    FakePrintSystem printers;
    printers.dialogScale = 2;
    SilentPrintProgress progress;
    PageWindow screen;
    screen.rcClient = {0, 0, 1000, 700};
    PrintPage(*m, ui, printers, progress, screen, false);
    EXPECT_TRUE(ui.messages.empty());
    // The fake's sheet: 7016 x 4960 at 600 dpi with the fake's own fonts.
    const std::vector<std::string> steps(printers.log.begin() + 3, printers.log.end() - 2);
    ASSERT_EQ(printers.log[2], "StartDoc Vorda Plot");
    ASSERT_EQ(printers.log.end()[-2], "EndDoc");
    ASSERT_GE(steps.size(), 4u);
    for (std::size_t i = 0; i < steps.size(); ++i) EXPECT_EQ(steps[i], i % 2 == 0 ? "StartPage" : "EndPage");
    const std::size_t pages = steps.size() / 2;
    ASSERT_EQ(printers.pageTexts.size(), pages);
    for (std::size_t k = 0; k < pages; ++k) {
        const std::string ending = ", sheet " + std::to_string(k + 1) + " of " + std::to_string(pages);
        EXPECT_TRUE(std::any_of(printers.pageTexts[k].begin(), printers.pageTexts[k].end(),
                                [&](const auto& t) {
                                    return t.size() > ending.size() &&
                                           t.compare(t.size() - ending.size(), ending.size(), ending) == 0;
                                }))
            << "page " << k + 1;
    }

    // Without a scale the page is one sheet, as before.
    printers.dialogScale = 0;
    printers.log.clear();
    PrintPage(*m, ui, printers, progress, screen, false);
    EXPECT_EQ(std::count(printers.log.begin(), printers.log.end(), "StartPage"), 1);
}

}  // namespace
