/*
 * Tests how presses and moves create and reshape a horizontal depth band, and how the two depth
 * edits follow its edges. The fixture sends client coordinates through the mouse handlers one
 * event at a time; between events the band lives in the model's rcDrag, its frame on the fake
 * canvas and its depths in the fake dialog. A press starts a band or takes an edge near it, held
 * moves carry that edge along, and a move with the button up shows the cursor for the place.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>

#include "app/expand_controls.h"
#include "interact/mouse_tools.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "tool_fakes.h"

namespace {

// A laid-out page: core area from y 100 to 1100 over a 500 mm section, so
// two pixels make one millimetre.
struct BandToolTest : ::testing::Test {
    void SetUp() override {
        m = std::make_unique<Model>();
        ASSERT_TRUE(AllocateModel(*m));
        ClearModel(*m);
        DisplayState& d = m->display;
        d.nAreaTop = 100;
        d.nAreaHeight = 1000;
        d.fDisplaySpan = 500;
        d.nLeftMargin = 30;
        d.nPageWidth = 800;
        d.nRightMargin = 20;
        d.nPageHeight = 1200;
        d.nBottomMargin = 50;
        d.bMouseTool = 1;
        d.bDepthBandTool = 1;
        m->pCurSection->nSectionStartDepth = 1000;
    }
    // Built anew for each event, because it refers to the model and SetUp, which one test calls
    // again for each of its cases, replaces that model.
    MouseContext Context() { return MouseContext{*m, ui, canvas, &dlg, nScroll}; }
    void Press(int x, int y) {
        MouseContext c = Context();
        HandleButtonDown(c, x, y);
    }
    void Move(int x, int y, bool held) {
        MouseContext c = Context();
        HandleMouseMove(c, x, y, held);
    }
    // Drags with the button held in steps of at most `step` pixels, as a
    // real pointer reports its way.
    void DragTo(int x, int fromY, int toY, int step = 10) {
        int y = fromY;
        while (y != toY) {
            // The step is cut so that the last move lands exactly on toY: from 300 to 400 by 3 the
            // pointer reaches 399 and then 400. The starting point itself is not sent.
            y = toY > y ? std::min(y + step, toY) : std::max(y - step, toY);
            Move(x, y, true);
        }
    }
    int Edit(int id) { return std::stoi(dlg.texts.at(id)); }
    const Rect& Drag() { return m->display.rcDrag; }

    std::unique_ptr<Model> m;
    FakeUi ui;
    FakeCanvas canvas;
    FakeToolDialog dlg{kExpandControls};
    int nScroll = 0;
};

TEST(PageYToDepthTest, MapsAndAddsExpandedOffset) {
    auto m = std::make_unique<Model>();
    ASSERT_TRUE(AllocateModel(*m));
    ClearModel(*m);
    m->display.nAreaTop = 100;
    m->display.nAreaHeight = 1000;
    m->display.fDisplaySpan = 500;
    m->pCurSection->nSectionStartDepth = 1000;
    EXPECT_EQ(PageYToDepth(*m, 100), 1000);
    EXPECT_EQ(PageYToDepth(*m, 301), 1101);  // 100.5 rounds up
    EXPECT_EQ(PageYToDepth(*m, 99), 1000);   // -0.5 rounds up to 0
    // (97 - 100) / 2 = -1.5 rounds up to -1. Halves go upward on both sides of zero, so depths
    // step evenly across the top of the core area.
    EXPECT_EQ(PageYToDepth(*m, 97), 999);
    m->display.bExpanded = 1;
    m->display.fExpandTop = 40.6f;
    EXPECT_EQ(PageYToDepth(*m, 100), 1041);
    m->display.nAreaHeight = 0;  // not laid out yet: no division by zero
    EXPECT_EQ(PageYToDepth(*m, 500), 1041);
}

TEST_F(BandToolTest, PressStartsBandAcrossThePage) {
    // A new band reaches one pixel to either side of the pointer and from the left margin, 30, to
    // the right one, 800 - 20 = 780. Its edges at 299 and 301 lie 99.5 and 100.5 mm down, which
    // round to 1100 and 1101.
    Press(400, 300);
    EXPECT_EQ(Drag().left, 30);
    EXPECT_EQ(Drag().top, 299);
    EXPECT_EQ(Drag().right, 780);
    EXPECT_EQ(Drag().bottom, 301);
    EXPECT_EQ(Edit(IDC_TOP_DEPTH), PageYToDepth(*m, 299));
    EXPECT_EQ(Edit(IDC_BOTTOM_DEPTH), PageYToDepth(*m, 301));
    ASSERT_EQ(canvas.shown.size(), 1u);
    EXPECT_TRUE(FakeCanvas::Same(canvas.shown[0], Drag()));
    EXPECT_EQ(m->display.nLastClickY, 0);  // a tool press is no page click
}

TEST_F(BandToolTest, SecondPressFarAwayChangesNothing) {
    Press(400, 300);
    const Rect before = Drag();
    // Emptied so that a text found later can only come from the second press.
    dlg.texts.clear();
    Press(400, 900);
    EXPECT_TRUE(FakeCanvas::Same(Drag(), before));
    EXPECT_TRUE(dlg.texts.empty());
    EXPECT_EQ(canvas.shown.size(), 1u);
}

TEST_F(BandToolTest, DraggingEdgesMovesThemAndEditsFollow) {
    Press(400, 300);
    DragTo(400, 300, 500);
    EXPECT_EQ(Drag().top, 299);
    EXPECT_EQ(Drag().bottom, 500);
    EXPECT_EQ(Edit(IDC_BOTTOM_DEPTH), 1200);

    Move(400, 302, false);  // near the top edge: the cursor says so
    EXPECT_EQ(ui.cursors.back(), CursorKind::SizeNS);
    // No press comes before this drag. Its first held move, to y 292, is 7 pixels from the top
    // edge at 299 and still moves that edge, while the bottom stays at 500.
    DragTo(400, 302, 250);
    EXPECT_EQ(Drag().top, 250);
    EXPECT_EQ(Drag().bottom, 500);
    EXPECT_EQ(Edit(IDC_TOP_DEPTH), 1075);
    EXPECT_EQ(Edit(IDC_BOTTOM_DEPTH), 1200);

    // Only the final rectangle is on the page.
    ASSERT_EQ(canvas.shown.size(), 1u);
    EXPECT_TRUE(FakeCanvas::Same(canvas.shown[0], Drag()));
}

TEST_F(BandToolTest, FreshBandDraggedUpMovesBottomPastTop) {
    Press(400, 300);
    // A fresh band gives its bottom edge to the drag whichever way the pointer goes. The edges are
    // not swapped when they cross, so the edits show 1100 above 1091.
    DragTo(400, 300, 282, 2);
    EXPECT_EQ(Drag().top, 299);
    EXPECT_EQ(Drag().bottom, 282);
    EXPECT_GT(Edit(IDC_TOP_DEPTH), Edit(IDC_BOTTOM_DEPTH));
}

TEST_F(BandToolTest, APressFarFromTheBandTakesNothing) {
    Press(400, 300);
    Move(400, 300, false);
    const Rect before = Drag();
    dlg.texts.clear();
    Press(400, 330);  // 29 pixels below the bottom edge
    // The pointer comes back to the band with the button held, but the press took no edge, so
    // passing over one does not pick it up.
    DragTo(400, 330, 300, 3);
    EXPECT_TRUE(FakeCanvas::Same(Drag(), before));
    EXPECT_TRUE(dlg.texts.empty());
    Move(400, 330, false);
    EXPECT_EQ(ui.cursors.back(), CursorKind::Arrow);
}

TEST_F(BandToolTest, TheEdgeThePressTookFollowsHoweverFastThePointerMoves) {
    // A band from 300 to 400, then each edge pressed in its zone and moved in
    // steps that leave the zone at once, or in one jump far outside the band.
    struct Case {
        const char* name;
        int press, to, step;
        int top, bottom;
    };
    const Case cases[] = {
        {"the bottom edge up in 10-pixel steps", 397, 350, 10, 300, 350},
        {"the top edge down in 10-pixel steps", 303, 350, 10, 350, 400},
        {"the bottom edge in one jump past the near zone", 399, 470, 100, 300, 470},
        {"the top edge in one jump past the near zone", 301, 230, 100, 230, 400},
        {"the bottom edge dragged up past the top edge", 398, 250, 10, 300, 250},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // Gives each case a fresh model with no band. The canvas and the dialog carry over from
        // the case before, and the top is moved to 300 by hand further down, so this test looks at
        // the rectangle and the edits and not at the frames drawn.
        SetUp();
        Press(400, 300);
        DragTo(400, 300, 400, 3);
        Move(400, 400, false);  // released
        ASSERT_EQ(Drag().top, 299);
        ASSERT_EQ(Drag().bottom, 400);
        m->display.rcDrag.top = 300;
        Press(400, k.press);
        DragTo(400, k.press, k.to, k.step);
        EXPECT_EQ(Drag().top, k.top);
        EXPECT_EQ(Drag().bottom, k.bottom);
        EXPECT_EQ(Edit(IDC_TOP_DEPTH), PageYToDepth(*m, k.top));
        EXPECT_EQ(Edit(IDC_BOTTOM_DEPTH), PageYToDepth(*m, k.bottom));
    }
}

TEST_F(BandToolTest, MiddleOfTallBandIsNoEdge) {
    Press(400, 300);
    DragTo(400, 300, 400);
    Move(400, 350, false);
    // y 350 is 51 pixels from the top edge and 50 from the bottom one, too far to take either.
    EXPECT_EQ(ui.cursors.back(), CursorKind::Arrow);
    Move(400, 360, true);
    EXPECT_EQ(Drag().top, 299);
    EXPECT_EQ(Drag().bottom, 400);
}

TEST_F(BandToolTest, ExpandedOffsetIsAddedToBothEdits) {
    m->display.bExpanded = 1;
    m->display.fExpandTop = 100;
    Press(400, 300);
    DragTo(400, 300, 500);
    EXPECT_EQ(Edit(IDC_TOP_DEPTH), PageYToDepth(*m, 299));
    EXPECT_EQ(Edit(IDC_TOP_DEPTH), 1000 + 100 + 100);  // (299 - 100) / 2 = 99.5 rounds up
    EXPECT_EQ(Edit(IDC_BOTTOM_DEPTH), 1000 + 200 + 100);
}

TEST_F(BandToolTest, ScrolledPageUsesPageCoordinates) {
    m->display.nZoom = 4;
    nScroll = 1000;
    Press(400, 300);
    EXPECT_EQ(Drag().top, 1299);
    EXPECT_EQ(Drag().bottom, 1301);
    EXPECT_EQ(Edit(IDC_TOP_DEPTH), PageYToDepth(*m, 1299));
}

TEST(MouseIdleTest, PressRecordsClickAndMoveShowsArrow) {
    auto m = std::make_unique<Model>();
    ASSERT_TRUE(AllocateModel(*m));
    ClearModel(*m);
    FakeUi ui;
    FakeCanvas canvas;
    m->display.nZoom = 2;
    // Without a tool the handlers need no dialog, so null is passed. Client y 100 with a scroll of
    // 250 is page y 350, and at zoom 2 that is kept as 175.
    MouseContext c{*m, ui, canvas, nullptr, 250};
    HandleButtonDown(c, 10, 100);
    EXPECT_EQ(m->display.nLastClickY, 175);  // page y 350 at 200 %, in 100 % units
    HandleMouseMove(c, 20, 120, false);
    ASSERT_EQ(ui.cursors.size(), 1u);
    EXPECT_EQ(ui.cursors[0], CursorKind::Arrow);
    EXPECT_TRUE(canvas.draws.empty());
}

}  // namespace
