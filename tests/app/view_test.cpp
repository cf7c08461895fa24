/*
 * Drives scrolling, zooming, overlays, interval expansion and window sizing directly, with a model
 * and fakes for the UI, window, dialog and canvas. The calls change model fields such as the zoom
 * factor and the increment range, while the fakes record scrolls, posted codes, check marks,
 * messages and invalidations. Order matters within a test, because the model and the fakes carry
 * state from one call to the next. Scrolling depends on an earlier SetZoom, which sets the range,
 * and the expansion tests start with a loaded section and an opened dialog.
 */
#include "app/view.h"

#include <gtest/gtest.h>

#include <memory>

#include "../interact/tool_fakes.h"
#include "app/expand_controls.h"
#include "app_fakes.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

// GoogleTest builds a new fixture object for each test, so positions, check marks and recorded
// calls do not leak between tests. m is null until SetUp has run.
struct ViewTest : ::testing::Test {
    void SetUp() override { m = NewClearedModel(); }
    // A loaded section of the given length in mm with one point per mm.
    void GiveSection(int points) {
        // The display covers the whole section, so with 1000 points a depth of 100 mm is increment
        // 100. A test that changes nPoints afterwards changes the points per mm, because the
        // length stays.
        m->pCurSection->nPoints = points;
        m->display.fSectionLength[0] = float(points);
        m->display.fDisplaySpan = float(points);
        m->display.nLastIncrement = points;
    }
    std::unique_ptr<Model> m;
    FakeUi ui;
    FakeWindow w;
};

TEST(ScrollStepTest, StepsByCode) {
    struct Case {
        int code, pos, h, thumb, step;
    };
    const int max = 1800;
    // A line is a sixteenth of the height in whole pixels, 600 / 16 = 37, and one is added in both
    // directions: 38 down, -36 up. A thumb code gives the distance to the thumb, 250 - 100 = 150,
    // not the target position.
    const Case cases[] = {
        {SB_LINEUP, 100, 600, 0, 1 - 37},
        {SB_LINEDOWN, 100, 600, 0, 38},
        {SB_PAGEUP, 100, 600, 0, 1 - 200},
        {SB_PAGEDOWN, 100, 600, 0, 201},
        {SB_LINEUP, 0, 15, 0, 1},
        {SB_LINEDOWN, 0, 15, 0, 1},  // 15/16 is 0
        {SB_THUMBTRACK, 100, 600, 250, 150},
        {SB_THUMBPOSITION, 100, 600, 40, -60},
        {SB_TOP, 100, 600, 0, -100},
        {SB_BOTTOM, 100, 600, 0, 1700},  // to the end of the range
        {SB_ENDSCROLL, 100, 600, 0, 0},
    };
    for (const Case& c : cases) EXPECT_EQ(ScrollStep(c.code, c.pos, c.h, c.thumb, max), c.step) << c.code;
}

TEST_F(ViewTest, ScrollingClampsAndMovesBelowTheHeading) {
    SetZoom(*m, ui, &w, IDM_ZOOM_400);  // range 0 .. 1800
    m->display.nAreaTop = 90;
    m->display.rcPage.top = 3;
    w.SetVScrollPos(1790);

    // The step of 38 would reach 1828, but the range ends at 1800, so the content moves by the
    // remaining 10 pixels. dy is negative because going down the page shifts the picture up.
    HandleVScroll(*m, w, SB_LINEDOWN);
    EXPECT_EQ(w.pos, 1800);
    ASSERT_EQ(w.scrolls.size(), 1u);
    EXPECT_EQ(w.scrolls[0].dy, -10);
    EXPECT_EQ(w.scrolls[0].clipTop, 100);

    HandleVScroll(*m, w, SB_THUMBTRACK, 5000);  // past the end: nothing more
    EXPECT_EQ(w.pos, 1800);
    EXPECT_EQ(w.scrolls.size(), 1u);

    HandleVScroll(*m, w, SB_TOP);
    EXPECT_EQ(w.pos, 0);
    HandleVScroll(*m, w, SB_BOTTOM);  // to the end of the page
    EXPECT_EQ(w.pos, 1800);
    HandleVScroll(*m, w, SB_LINEUP);
    EXPECT_EQ(w.pos, 1800 - 36);
}

// The key handler posts a scroll code and moves nothing itself; the position changes when that
// code reaches HandleVScroll. The range is 3 * 681 = 2043.
TEST_F(ViewTest, EndReachesTheLastPositionAt400Percent) {
    w.height = 681;
    SetZoom(*m, ui, &w, IDM_ZOOM_400);
    ASSERT_EQ(w.max, 2043);
    HandleKeyDown(w, VK_END);
    ASSERT_EQ(w.posted.size(), 1u);
    HandleVScroll(*m, w, w.posted[0]);
    EXPECT_EQ(w.pos, 2043);
    HandleVScroll(*m, w, SB_BOTTOM);  // already there: nothing moves
    EXPECT_EQ(w.scrolls.size(), 1u);
}

// The range is (zoom - 1) * height, so it has to follow the window: 3 * 600 = 1800, 3 * 900 =
// 2700, 3 * 300 = 900. After shrinking, the old position 2700 would lie past the end and is pulled
// back to 900.
TEST_F(ViewTest, ResizeWhileZoomedFollowsTheNewHeight) {
    SetZoom(*m, ui, &w, IDM_ZOOM_400);
    ASSERT_EQ(w.max, 1800);
    w.height = 900;  // the window grows: the page is 4 * 900 high
    HandleResize(*m, ui, w);
    EXPECT_EQ(w.max, 2700);
    HandleVScroll(*m, w, SB_BOTTOM);
    EXPECT_EQ(w.pos, 2700);
    w.height = 300;  // and shrinks: the position stays within the range
    HandleResize(*m, ui, w);
    EXPECT_EQ(w.max, 900);
    EXPECT_EQ(w.pos, 900);
    EXPECT_EQ(m->display.bRecalcPlots, 1);

    SetZoom(*m, ui, &w, IDM_ZOOM_100);  // at 100 % there is no range to follow
    HandleResize(*m, ui, w);
    EXPECT_EQ(w.max, 0);
}

TEST_F(ViewTest, BottomIsClampedToRangeAtSmallZoom) {
    w.height = 15;
    SetZoom(*m, ui, &w, IDM_ZOOM_200);  // range 0 .. 15
    HandleVScroll(*m, w, SB_BOTTOM);
    EXPECT_EQ(w.pos, 15);
    // At this height a line up is 1 - 0: it moves down by one pixel too.
    HandleVScroll(*m, w, SB_TOP);
    HandleVScroll(*m, w, SB_LINEUP);
    EXPECT_EQ(w.pos, 1);
    HandleVScroll(*m, w, SB_LINEDOWN);
    EXPECT_EQ(w.pos, 2);
}

// Going to 400 % first gives the window a real range, so the test shows that 100 % takes it away
// again. With nothing to scroll, even a thumb at 300 leaves the position at 0 and issues no
// scroll.
TEST_F(ViewTest, NothingScrollsAt100Percent) {
    SetZoom(*m, ui, &w, IDM_ZOOM_400);
    SetZoom(*m, ui, &w, IDM_ZOOM_100);
    EXPECT_FALSE(w.shown);
    for (int code : {SB_LINEDOWN, SB_PAGEDOWN, SB_BOTTOM, SB_THUMBTRACK}) HandleVScroll(*m, w, code, 300);
    EXPECT_EQ(w.pos, 0);
    EXPECT_TRUE(w.scrolls.empty());
}

TEST(KeyTest, SixKeysPostScrollCodes) {
    FakeWindow w;
    const std::pair<int, int> cases[] = {{VK_PRIOR, SB_PAGEUP}, {VK_NEXT, SB_PAGEDOWN},
                                         {VK_HOME, SB_TOP},     {VK_END, SB_BOTTOM},
                                         {VK_UP, SB_LINEUP},    {VK_DOWN, SB_LINEDOWN}};
    for (auto [vk, code] : cases) {
        w.posted.clear();
        HandleKeyDown(w, vk);
        ASSERT_EQ(w.posted.size(), 1u);
        EXPECT_EQ(w.posted[0], code) << vk;
    }
    w.posted.clear();
    HandleKeyDown(w, 0x41);  // 'A'
    HandleKeyDown(w, 0x25);  // left arrow
    EXPECT_TRUE(w.posted.empty());
}

// The new position is zoom * click - height / 2, which puts the clicked row in the middle of the
// window: 2 * 300 - 600 / 2 = 300. The click is held in unscaled page units, so a later zoom can
// use it again without conversion.
TEST_F(ViewTest, ZoomKeepsLastClickInTheMiddle) {
    m->display.nLastClickY = 300;
    SetZoom(*m, ui, &w, IDM_ZOOM_200);
    EXPECT_TRUE(w.shown);
    EXPECT_EQ(w.max, 600);
    EXPECT_EQ(w.pos, 300);
    EXPECT_EQ(m->display.nLastClickY, 300);  // kept in 100 % page units
    EXPECT_EQ(m->display.nZoom, 2);

    // 200 % to 800 %: 8 * 300 - 600 / 2.
    SetZoom(*m, ui, &w, IDM_ZOOM_800);
    EXPECT_EQ(w.pos, 2100);
    EXPECT_EQ(m->display.nLastClickY, 300);
}

// The steps build on one another: passing through 100 % or the expand command, where the position
// is 0, must not lose the clicked row. At 200 % the range ends at 600, so 300 cannot be mistaken
// for the bottom.
TEST_F(ViewTest, ZoomingOutAndInAgainCentresTheSamePoint) {
    m->display.nLastClickY = 300;
    const struct {
        int command, pos;
    } steps[] = {
        {IDM_ZOOM_3200, 32 * 300 - 300}, {IDM_ZOOM_100, 0},
        {IDM_ZOOM_200, 2 * 300 - 300},  // not the bottom of the page
        {IDM_ZOOM_1600, 16 * 300 - 300}, {IDM_EXPAND_REGION, 0},
        {IDM_ZOOM_400, 4 * 300 - 300},
    };
    for (const auto& s : steps) {
        SetZoom(*m, ui, &w, s.command);
        EXPECT_EQ(w.pos, s.pos) << s.command;
    }
    EXPECT_EQ(m->display.nLastClickY, 300);
}

TEST_F(ViewTest, ZoomNearTheTopStartsAtZero) {
    // 4 * 50 - 300 is -100, so the position is held at the start of the range.
    m->display.nLastClickY = 50;
    SetZoom(*m, ui, &w, IDM_ZOOM_400);
    EXPECT_EQ(w.pos, 0);
}

TEST_F(ViewTest, ZoomCheckMarksAndBackTo100HidesBar) {
    SetZoom(*m, ui, &w, IDM_ZOOM_400);
    EXPECT_TRUE(ui.ItemChecked(IDM_ZOOM_400));
    EXPECT_FALSE(ui.ItemChecked(IDM_ZOOM_100));
    SetZoom(*m, ui, &w, IDM_ZOOM_100);
    EXPECT_FALSE(w.shown);
    EXPECT_EQ(w.max, 0);
    EXPECT_EQ(ui.checkedItems, std::set<int>{IDM_ZOOM_100});
}

TEST_F(ViewTest, ZoomWithoutWindowOnlySetsFactorAndChecks) {
    m->display.nZoom = 8;
    m->display.bRadiographMoved = 1;
    SetZoom(*m, ui, nullptr, IDM_ZOOM_100);
    EXPECT_EQ(m->display.nZoom, 1);
    EXPECT_EQ(m->display.bRadiographMoved, 0);
    EXPECT_TRUE(ui.ItemChecked(IDM_ZOOM_100));
    EXPECT_EQ(ui.invalidations, 0);
}

// The first toggle sets OR, the second switches to AND and clears OR, the third hits the active
// overlay and turns it off. Each one asks for a repaint, hence three invalidations.
TEST_F(ViewTest, OverlaysAreExclusive) {
    ToggleOverlay(*m, ui, IDM_OVERLAY_OR);
    EXPECT_EQ(m->display.bOverlayOr, 1);
    EXPECT_TRUE(ui.ItemChecked(IDM_OVERLAY_OR));

    ToggleOverlay(*m, ui, IDM_OVERLAY_AND);
    EXPECT_EQ(m->display.bOverlayOr, 0);
    EXPECT_EQ(m->display.bOverlayAnd, 1);
    EXPECT_FALSE(ui.ItemChecked(IDM_OVERLAY_OR));
    EXPECT_TRUE(ui.ItemChecked(IDM_OVERLAY_AND));

    ToggleOverlay(*m, ui, IDM_OVERLAY_AND);
    EXPECT_EQ(m->display.bOverlayAnd, 0);
    EXPECT_EQ(m->display.bOverlayOr, 0);
    EXPECT_FALSE(ui.ItemChecked(IDM_OVERLAY_AND));
    EXPECT_EQ(ui.invalidations, 3);
}

struct ExpandTest : ViewTest {
    void SetUp() override {
        // The base SetUp creates the model, so it must come first. The expand command makes the
        // window count one opened dialog, and OpenExpandDialog then turns on the mouse tools and
        // fills the depth texts.
        ViewTest::SetUp();
        GiveSection(1000);
        SetZoom(*m, ui, &w, IDM_EXPAND_REGION);
        OpenExpandDialog(*m, dlg, canvas);
    }
    FakeToolDialog dlg{kExpandControls};
    FakeCanvas canvas;
};

TEST_F(ExpandTest, OpeningActivatesBandToolAndShowsInterval) {
    EXPECT_EQ(w.expandDialogs, 1);
    EXPECT_TRUE(ui.ItemChecked(IDM_EXPAND_REGION));
    EXPECT_EQ(m->display.bMouseTool, 1);
    EXPECT_EQ(m->display.bDepthBandTool, 1);
    EXPECT_EQ(dlg.texts[IDC_TOP_DEPTH], "0");
    EXPECT_EQ(dlg.texts[IDC_BOTTOM_DEPTH], "0");
}

TEST_F(ExpandTest, ClosingBackAt100PercentMovesTheZoomMarkThere) {
    // A zoom chosen while the dialog is open, then every way the dialog ends.
    for (int zoom : {IDM_ZOOM_400, IDM_ZOOM_3200, IDM_EXPAND_REGION}) {
        SetZoom(*m, ui, &w, zoom);
        EXPECT_EQ(ui.checkedItems, std::set<int>{zoom});
        CloseExpandDialog(*m, ui);
        EXPECT_EQ(m->display.nZoom, 1);
        EXPECT_EQ(ui.checkedItems, std::set<int>{IDM_ZOOM_100}) << zoom;
    }
}

// 140 - 100 is 40 mm, below the 50 mm minimum. A refusal returns 0, shows one message, keeps the
// dialog open for a correction and leaves the displayed increments alone.
TEST_F(ExpandTest, TooSmallIntervalStaysInDialog) {
    dlg.texts[IDC_TOP_DEPTH] = "100";
    dlg.texts[IDC_BOTTOM_DEPTH] = "140";
    EXPECT_EQ(ExpandDialogExpand(*m, ui, dlg), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "The Expand region is too small");
    EXPECT_EQ(ui.messages[0].uType & MB_ICONMASK, MB_ICONEXCLAMATION);
    EXPECT_EQ(dlg.closes, 0);
    EXPECT_EQ(m->display.bExpanded, 0);
    EXPECT_EQ(m->display.nFirstIncrement, 0);
    EXPECT_EQ(m->display.nLastIncrement, 1000);
}

TEST_F(ExpandTest, ExpandSetsIncrementsAndClosesWithZoomOne) {
    m->pCurSection->nPoints = 5000;  // 0.2 mm per point over 1000 mm
    dlg.texts[IDC_TOP_DEPTH] = "100";
    dlg.texts[IDC_BOTTOM_DEPTH] = "150";
    ASSERT_EQ(ExpandDialogExpand(*m, ui, dlg), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(dlg.closes, 1);
    // 5000 points over 1000 mm are 5 points per mm, so 100 mm is increment 500 and 150 mm is
    // increment 750. The span of 50 mm is just long enough to be accepted.
    EXPECT_EQ(m->display.nFirstIncrement, 500);
    EXPECT_EQ(m->display.nLastIncrement, 750);
    EXPECT_FLOAT_EQ(m->display.fDisplaySpan, 50.0f);
    EXPECT_EQ(m->display.bExpanded, 1);
    EXPECT_EQ(m->display.bRecalcPlots, 1);

    CloseExpandDialog(*m, ui);
    EXPECT_EQ(m->display.bMouseTool, 0);
    EXPECT_EQ(m->display.bDepthBandTool, 0);
    EXPECT_EQ(m->display.nZoom, 1);

    // A zoom command afterwards returns to the whole section.
    SetZoom(*m, ui, &w, IDM_ZOOM_200);
    EXPECT_EQ(m->display.bExpanded, 0);
    EXPECT_FLOAT_EQ(m->display.fDisplaySpan, 1000.0f);
    EXPECT_EQ(m->display.nLastIncrement, 5000);
    EXPECT_EQ(m->display.nZoom, 2);
}

TEST_F(ExpandTest, DepthsAreAbsoluteAndClampedToTheSection) {
    m->pCurSection->nSectionStartDepth = 2000;
    dlg.texts[IDC_TOP_DEPTH] = "1950";     // above the section start
    dlg.texts[IDC_BOTTOM_DEPTH] = "3500";  // beyond its end
    ASSERT_EQ(ExpandDialogExpand(*m, ui, dlg), 1);
    // The texts are absolute depths, the stored edges are relative to the section start: 1950 -
    // 2000 = -50, and 3500 - 2000 = 1500 is cut to the section end at 1000. The top keeps its -50
    // while the first increment is held at 0.
    EXPECT_FLOAT_EQ(m->display.fExpandTop, -50.0f);
    EXPECT_FLOAT_EQ(m->display.fExpandBottom, 1000.0f);
    EXPECT_EQ(m->display.nFirstIncrement, 0);
    EXPECT_EQ(m->display.nLastIncrement, 1000);

    // Writing the edges back adds the start depth again, so the cut bottom shows as 3000 instead
    // of the typed 3500.
    ResetExpandFrame(*m, dlg, canvas);
    EXPECT_EQ(dlg.texts[IDC_TOP_DEPTH], "1950");
    EXPECT_EQ(dlg.texts[IDC_BOTTOM_DEPTH], "3000");
}

TEST_F(ExpandTest, TextIsReadFromSixteenCharacters) {
    dlg.texts[IDC_TOP_DEPTH] = "0000000000000001200";  // 16 characters give 1
    dlg.texts[IDC_BOTTOM_DEPTH] = "garbage";
    EXPECT_EQ(ExpandDialogExpand(*m, ui, dlg), 0);  // 1 .. 0 is too small
    EXPECT_FLOAT_EQ(m->display.fExpandTop, 1.0f);
    EXPECT_FLOAT_EQ(m->display.fExpandBottom, 0.0f);
}

TEST_F(ExpandTest, NonFiniteAndHugeEdgesAreRefusedOrKeptInTheSection) {
    // At 5 points per mm a bottom of 500 mm is increment 2500 and the section end is 5000. The
    // preset last increment of 1000 matches neither, so it reveals whether a refusal left the
    // range alone.
    m->pCurSection->nPoints = 5000;
    const struct {
        const char *top, *bottom;
        bool applied;
        int first, last;
    } cases[] = {
        {"nan", "500", false, 0, 1000},
        {"100", "nan", false, 0, 1000},
        {"inf", "500", false, 0, 1000},
        {"-inf", "500", false, 0, 1000},
        {"0", "inf", false, 0, 1000},
        {"1e300", "500", false, 0, 1000},
        {"-1e300", "500", false, 0, 1000},
        // A top far above the section start, and a bottom cut to the section end.
        {"-1e10", "500", true, 0, 2500},
        {"0", "1e10", true, 0, 5000},
        {"100", "-1e10", false, 0, 1000},
    };
    for (const auto& c : cases) {
        ui.messages.clear();
        m->display.bExpanded = 0;
        m->display.nFirstIncrement = 0;
        m->display.nLastIncrement = 1000;
        dlg.texts[IDC_TOP_DEPTH] = c.top;
        dlg.texts[IDC_BOTTOM_DEPTH] = c.bottom;
        EXPECT_EQ(ExpandDialogExpand(*m, ui, dlg), c.applied ? 1 : 0) << c.top << " " << c.bottom;
        EXPECT_EQ(m->display.bExpanded, c.applied ? 1 : 0) << c.top;
        EXPECT_EQ(m->display.nFirstIncrement, c.first) << c.top;
        EXPECT_EQ(m->display.nLastIncrement, c.last) << c.top;
        if (!c.applied) {
            ASSERT_EQ(ui.messages.size(), 1u) << c.top;
            EXPECT_EQ(ui.messages[0].text, kExpandTooSmall);
        }
    }
}

// The edges here are relative to the section start. 50 mm is accepted and 49.9 mm is not, and the
// reversed interval 300 to 100 counts as too small. The span is set to 0 before each row, so a
// refusal must leave it at 0.
TEST_F(ExpandTest, TheIntervalRuleWithoutTheDialog) {
    const struct {
        double top, bottom;
        ExpandResult result;
        float span;
    } cases[] = {
        {0, 5000, ExpandResult::Applied, 1000},  // cut to the 1000 mm section
        {0, 10, ExpandResult::TooSmall, 0},     {0, 49.9, ExpandResult::TooSmall, 0},
        {0, 50, ExpandResult::Applied, 50},     {300, 100, ExpandResult::TooSmall, 0},
    };
    for (const auto& c : cases) {
        m->display.fDisplaySpan = 0;
        EXPECT_EQ(ApplyExpandInterval(*m, c.top, c.bottom), c.result) << c.top << ":" << c.bottom;
        EXPECT_FLOAT_EQ(m->display.fDisplaySpan, c.span) << c.bottom;
    }
    GiveSection(0);
    EXPECT_EQ(ApplyExpandInterval(*m, 0, 100), ExpandResult::TooSmall);  // nothing loaded
}

TEST_F(ExpandTest, NormalReturnsToWholeSection) {
    m->display.bExpanded = 1;
    m->display.nFirstIncrement = 100;
    ExpandDialogNormal(*m, dlg);
    EXPECT_EQ(dlg.closes, 1);
    EXPECT_EQ(m->display.bExpanded, 0);
    EXPECT_EQ(m->display.nFirstIncrement, 0);
    EXPECT_EQ(m->display.nLastIncrement, 1000);
    EXPECT_FLOAT_EQ(m->display.fExpandTop, 0.0f);
    EXPECT_FLOAT_EQ(m->display.fExpandBottom, 1000.0f);
    EXPECT_EQ(m->display.bRecalcPlots, 1);
}

TEST_F(ExpandTest, ResetErasesShownFrame) {
    m->display.rcDrag = Rect{10, 100, 500, 140};
    // In Windows DrawFocusRect inverts pixels, so drawing the same rectangle twice removes it. The
    // reset therefore needs the old coordinates for a second drawing before it clears rcDrag, or a
    // stray frame would stay on the picture.
    canvas.DrawFocusRect(m->display.rcDrag);
    ResetExpandFrame(*m, dlg, canvas);
    EXPECT_TRUE(canvas.shown.empty());
    EXPECT_EQ(m->display.rcDrag.right, 0);
}

}  // namespace

namespace {

TEST_F(ViewTest, SizingHoldsDrawingAndRecalculatesAtTheEnd) {
    BeginSizeMove(*m);
    EXPECT_EQ(m->display.bSizing, 1);
    EXPECT_EQ(ui.invalidations, 0);
    EndSizeMove(*m, ui);
    EXPECT_EQ(m->display.bSizing, 0);
    EXPECT_EQ(m->display.bRecalcPlots, 1);
    EXPECT_EQ(ui.invalidations, 1);
    // Cleared by hand so that the next check shows HandleResize setting it on its own.
    m->display.bRecalcPlots = 0;
    HandleResize(*m, ui, w);
    EXPECT_EQ(m->display.bRecalcPlots, 1);
    EXPECT_EQ(ui.invalidations, 2);
}

}  // namespace
