/*
 * Checks the tools that mark a region on the radiograph window and place or size the radiograph
 * and optical images, from mouse points and dialog text to the values stored in the model. Small
 * models of known size are set up so the expected numbers can be worked out by hand, while fakes
 * record messages, redraws, outlines and spin ranges. Mouse tests press, track frames with the
 * button held, then release; the mark is in window pixels, the stored region in bitmap columns and
 * rows. Dialog tests open the tool first, since Cancel returns to the values found at opening.
 */
#include "interact/placement.h"

#include <gtest/gtest.h>

#include <map>

#include "interact/placement_controls.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/recording_dc.h"
#include "test_support.h"
#include "tone/contrast.h"
#include "tone/contrast_controls.h"
#include "tone/grey_map.h"
#include "tool_fakes.h"

namespace {

// Counts the redraw requests instead of drawing, so a test can tell one histogram update from none
// or several.
class FakeRegionPort : public RegionWindowPort {
public:
    void RedrawMark() override { ++markDraws; }
    void RepaintWindow() override { ++windowPaints; }
    void RedrawContrastHistogram() override { ++histograms; }
    // Copies the text, because a string_view does not own its characters and the tests read the
    // title after the call has returned.
    void SetDialogTitle(std::string_view t) override { title = std::string(t); }
    int markDraws = 0, windowPaints = 0, histograms = 0;
    std::string title;
};

// Keeps the last setting given for each control id; an earlier one for the same id is overwritten.
class FakeSpins : public SpinPort {
public:
    void SetSpin(int id, const SpinSetting& s) override { spins[id] = s; }
    std::map<int, SpinSetting> spins;
};

// A 100 x 200 radiograph shown in a 200 x 100 window: 2 window pixels per
// column, 2 rows per window pixel.
struct RegionFixture {
    // Members are initialised in the order they are declared, whatever the constructor lists. So m
    // must stay above r, which refers into it, and c must stay below everything it refers to.
    std::unique_ptr<Model> m = NewClearedModel();
    RadiographImage& r = *m->pCurRadiograph;
    FakeUi ui;
    FakeRegionPort port;
    FakeToolDialog dlg;
    RegionTracker tracker;
    RegionContext c{*m, ui, port, &dlg, tracker};

    // The radiograph window beside the radiograph contrast dialog, or the
    // dialog whose table is `controls`.
    explicit RegionFixture(std::span<const CtrlDef> controls = kRadiographContrastControls) : dlg(controls) {
        EXPECT_TRUE(AllocateRadiographImage(r, 100, 200));
        r.nMaxValue = 1000;
        // Samples run 0 to 999 and then start again, so each one stays below nMaxValue.
        for (std::size_t i = 0; i < r.pSamples.size(); ++i) r.pSamples[i] = uint16_t(i % 1000);
        EXPECT_TRUE(ApplyRadiographGreyMap(*m, r));
        // The returned layout is dropped; the call matters because it also fills the row scale and
        // frame rectangle in r, which the conversions between window and bitmap need.
        RadiographWindowLayout layout;
        EXPECT_TRUE(LayoutRadiographWindow(*m, 110, 500, layout));
    }
    // Tracks the press point itself as the first frame, then the other points, and does not
    // release the button. The caller can look at the mark in mid-drag and call
    // RadiographWindowButtonUp when it wants the region stored. The path must not be empty, since
    // its first point is read at once.
    void Drag(std::initializer_list<Point> path) {
        auto p = path.begin();
        RadiographWindowButtonDown(c, p->x, p->y);
        for (; p != path.end(); ++p) TrackRegionFrame(c, p->x, p->y, true);
    }
};

TEST(RadiographWindow, LayoutBesideTheDialog) {
    RegionFixture f;
    RadiographWindowLayout l;
    ASSERT_TRUE(LayoutRadiographWindow(*f.m, 110, 500, l));
    EXPECT_EQ(l.w, 200);
    EXPECT_EQ(l.h, 100);
    EXPECT_EQ(l.x, 500 - 200 - 25);
    EXPECT_EQ(l.y, 0);
    EXPECT_FLOAT_EQ(f.r.fRadWindowRowScale, 2.0f);
    // The frame is inclusive: 199 is the last of 200 pixel columns and 99 the last of 100 rows.
    // Percentages in the data region tool are therefore scaled by 199, not 200.
    EXPECT_EQ(f.r.rcRadiographFrame.right, 199);
    EXPECT_EQ(f.r.rcRadiographFrame.bottom, 99);
}

// Drag tracks two frames after the press, yet one message is expected: the press alone asks, and
// the later frames neither repeat it nor start a mark.
TEST(RadiographWindow, APressWithTheRemainderSelectedAsksForARegion) {
    RegionFixture f;
    f.Drag({{10, 10}, {50, 50}});
    ASSERT_EQ(f.ui.messages.size(), 1u);
    EXPECT_EQ(f.ui.messages[0].text, kSelectRegionFirst);
    EXPECT_EQ(f.ui.messages[0].caption, "");
    EXPECT_EQ(f.m->display.bContrastRegionDrag, 0);
    EXPECT_EQ(f.r.rcRadiographMark.right, 0);
}

TEST(RadiographWindow, RegionReleasesStoreNormalisedClampedRectanglesOrNothing) {
    struct Case {
        const char* name;
        std::vector<Point> path;  // press, then moves with the button held
        bool stored;
        ContrastRegion region;  // rectangle expected in bitmap columns and rows
    };
    // Columns are window x / 2 and rows are window y * 2. In the second case the press makes the
    // mark (58, 48, 60, 50) and the moves take its lower right corner to (10, 5). Put in order
    // that is (10, 5, 58, 48), giving columns 5..29 and rows 10..96. In the last case the corner
    // lands on (18, 8), the mark's own upper left, so nothing is left to store.
    const Case cases[] = {
        {"top left to bottom right", {{20, 10}, {40, 30}, {60, 50}}, true, {9, 16, 30, 100}},
        {"right to left and bottom to top", {{60, 50}, {30, 20}, {10, 5}}, true, {5, 10, 29, 96}},
        {"past the window's edges", {{190, 90}, {250, 150}, {400, 300}}, true, {94, 176, 100, 200}},
        {"an empty rectangle", {{20, 10}, {18, 8}}, false, {}},
    };
    for (const Case& k : cases) {
        RegionFixture f;
        f.r.nSelRegion = 3;
        f.r.rgRegion[3].nLower = 1;
        std::vector<Point> path = k.path;
        RadiographWindowButtonDown(f.c, path[0].x, path[0].y);
        EXPECT_EQ(f.m->display.bContrastRegionDrag, 1) << k.name;
        for (const Point& p : path) TrackRegionFrame(f.c, p.x, p.y, true);
        RadiographWindowButtonUp(f.c);
        EXPECT_EQ(f.m->display.bContrastRegionDrag, 0) << k.name;  // every release ends the drag
        const ContrastRegion& e = f.r.rgRegion[3];
        if (k.stored) {
            EXPECT_EQ(e.nLeft, k.region.nLeft) << k.name;
            EXPECT_EQ(e.nTop, k.region.nTop) << k.name;
            EXPECT_EQ(e.nRight, k.region.nRight) << k.name;
            EXPECT_EQ(e.nBottom, k.region.nBottom) << k.name;
            // A backwards drag leaves the mark's sides swapped while the button is held; after the
            // release they must be in order again.
            EXPECT_LT(f.r.rcRadiographMark.left, f.r.rcRadiographMark.right) << k.name;
            EXPECT_LT(f.r.rcRadiographMark.top, f.r.rcRadiographMark.bottom) << k.name;
            EXPECT_EQ(f.port.histograms, 1) << k.name;
            // The grey map stays inside the samples.
            EXPECT_TRUE(ApplyRadiographGreyMap(*f.m, f.r)) << k.name;
        } else {
            // A right side of 0 is how an unused region is told apart, so this is the check that
            // nothing was stored.
            EXPECT_EQ(e.nRight, 0) << k.name;
            EXPECT_EQ(f.port.histograms, 0) << k.name;
            EXPECT_EQ(f.r.rcRadiographMark.right, 0) << k.name;  // the mark shows the unused region again
        }
    }
}

TEST(RadiographWindow, OnlyAMoveWithTheButtonHeldMakesOrChangesARegion) {
    const ContrastRegion existing{10, 20, 40, 80, 1, 900};
    struct Case {
        const char* name;
        bool bExisting;  // region 3 is in use before the press
        Point press;
        std::vector<Point> moves;  // with the button held
        ContrastRegion want;       // region 3 afterwards (nRight 0: unused)
        int histograms;
    };
    const Case cases[] = {
        {"a click with no region makes none", false, {20, 10}, {}, {}, 0},
        {"a quick first move spans the rectangle from the press",
         false,
         {20, 10},
         {{60, 50}},
         {9, 16, 30, 100, 0, 0},
         1},
        {"a click on the region's edge leaves it as it was", true, {20, 30}, {}, existing, 0},
        {"a click inside the region leaves it as it was", true, {50, 60}, {}, existing, 0},
        {"a move of its left edge changes it", true, {20, 30}, {{30, 30}}, {15, 20, 40, 80, 1, 900}, 1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        RegionFixture f;
        f.r.nSelRegion = 3;
        if (k.bExisting) {
            f.r.rgRegion[3] = existing;
            // Assigning the region does not move the mark, and presses are tested against the
            // mark's edges, so it has to be set as well.
            f.r.rcRadiographMark = RegionMark(f.r, 3);  // (20, 10, 80, 40) in the window
        }
        RadiographWindowButtonDown(f.c, k.press.x, k.press.y);
        // Unlike Drag, this sends no frame at the press point, so the first frame may already be
        // far away. That is what the quick first move needs: (60, 50) arrives straight after the
        // press at (20, 10).
        for (const Point& p : k.moves) TrackRegionFrame(f.c, p.x, p.y, true);
        RadiographWindowButtonUp(f.c);
        const ContrastRegion& e = f.r.rgRegion[3];
        EXPECT_EQ(e.nLeft, k.want.nLeft);
        EXPECT_EQ(e.nTop, k.want.nTop);
        EXPECT_EQ(e.nRight, k.want.nRight);
        EXPECT_EQ(e.nBottom, k.want.nBottom);
        EXPECT_EQ(f.port.histograms, k.histograms);
        EXPECT_EQ(f.m->display.bContrastRegionDrag, 0);
        // The mark is checked just for the unused region; for a region in use it stays on the
        // window.
        if (k.want.nRight == 0) {
            EXPECT_EQ(f.r.rcRadiographMark.right, 0);
        }
    }
}

TEST(RadiographWindow, FirstCaseExplained) {
    // The first press makes the mark (18, 8, 20, 10); the moves keep its
    // lower right corner on the pointer: (18, 8, 60, 50) -> columns 9..30,
    // rows 16..100.
    RegionFixture f;
    f.r.nSelRegion = 1;
    f.Drag({{20, 10}, {40, 30}, {60, 50}});
    EXPECT_EQ(f.r.rcRadiographMark.left, 18);
    EXPECT_EQ(f.r.rcRadiographMark.right, 60);
    RadiographWindowButtonUp(f.c);
    EXPECT_EQ(f.r.rgRegion[1].nLeft, 9);
    EXPECT_EQ(f.r.rgRegion[1].nRight, 30);
    EXPECT_EQ(f.r.rgRegion[1].nTop, 16);
    EXPECT_EQ(f.r.rgRegion[1].nBottom, 100);
    // The title gives the mark in window pixels, 18 to 60, not the stored columns 9 to 30.
    EXPECT_EQ(f.port.title, "Region 1, X: 18 60, Y: 8 50");
}

TEST(RadiographWindow, EdgeZonesAndCursors) {
    const Rect mark{50, 40, 100, 80};
    struct Case {
        int x, y;
        unsigned edges;
        CursorKind cursor;
    };
    // Each edge can be taken from 5 pixels outside to 5 pixels inside, both ends included, so the
    // left edge at 50 covers x 45..55. A corner yields two edge bits, and the top or bottom edge
    // then decides the cursor.
    const Case cases[] = {
        {44, 60, kEdgeNone, CursorKind::Arrow},   // 6 left of the left edge
        {45, 60, kEdgeLeft, CursorKind::SizeWE},  // the outer rectangle is inclusive
        {55, 60, kEdgeLeft, CursorKind::SizeWE},
        {56, 60, kEdgeNone, CursorKind::Arrow},  // inside, away from the edges
        {95, 60, kEdgeRight, CursorKind::SizeWE},
        {75, 45, kEdgeTop, CursorKind::SizeNS},
        {75, 85, kEdgeBottom, CursorKind::SizeNS},
        {52, 78, kEdgeLeft | kEdgeBottom, CursorKind::SizeNS},  // corner
        {75, 86, kEdgeNone, CursorKind::Arrow},
    };
    RegionFixture f;
    f.r.nSelRegion = 2;
    f.r.rcRadiographMark = mark;
    for (const Case& k : cases) {
        EXPECT_EQ(RegionEdgesAt(mark, k.x, k.y), k.edges) << k.x << "," << k.y;
        // With the button up the frame call reports a cursor and must leave the mark alone, since
        // the drag further down starts from the same rectangle.
        EXPECT_EQ(TrackRegionFrame(f.c, k.x, k.y, false), k.cursor) << k.x << "," << k.y;
    }
    // A narrow mark: the inner rectangle shrinks by half its width.
    EXPECT_EQ(RegionEdgesAt(Rect{50, 40, 54, 80}, 52, 60), kEdgeLeft);
    // The mark is 4 wide, so the inner rectangle closes in by 2 from either side and both its
    // edges meet at 52. The left edge wins there, and 53 already belongs to the right.
    EXPECT_EQ(RegionEdgesAt(Rect{50, 40, 54, 80}, 53, 60), kEdgeRight);
    // Dragging the top edge moves only it; the edge stays taken when the pointer runs ahead.
    f.Drag({{75, 41}, {75, 20}, {75, 0}});
    EXPECT_EQ(f.r.rcRadiographMark.top, 0);
    EXPECT_EQ(f.r.rcRadiographMark.bottom, 80);
    EXPECT_EQ(f.r.rcRadiographMark.left, 50);
}

TEST(DataRegion, DragSpinsFinishedAndCancel) {
    RegionFixture f(kDataRegionControls);
    FakeSpins spins;
    DataRegionTool t;
    // Set before the tool opens, because opening fills the mark and the edits from these
    // percentages and Cancel must bring them back.
    f.m->display.nDataRegionLeft = 10;
    f.m->display.nDataRegionRight = 60;
    OpenDataRegion(*f.m, t, f.dlg, spins);
    EXPECT_EQ(f.r.rcRadiographMark.left, 19);  // 199 * 10 / 100
    EXPECT_EQ(f.r.rcRadiographMark.right, 119);
    EXPECT_EQ(f.r.rcRadiographMark.bottom, 99);
    // The low end is greater than the high end, so the range runs backwards, in step with rows
    // that grow downwards. The bottom range stops at 1 where the top one reaches 0.
    EXPECT_EQ(spins.spins[IDC_TOP_SPIN].lo, 100);
    EXPECT_EQ(spins.spins[IDC_TOP_SPIN].hi, 0);
    EXPECT_EQ(spins.spins[IDC_BOTTOM_SPIN].hi, 1);
    EXPECT_EQ(Int(f.dlg, IDC_LEFT_POSITION), 10);
    // No message and no region drag in this tool; the left edge follows the pointer.
    f.Drag({{20, 50}, {40, 50}});
    // The press at x 20 is one pixel off the edge at 19, near enough to take it. The edge then
    // jumps to the pointer itself: an edge at 39 would give 100 * 39 / 199 = 19, not 20.
    EXPECT_TRUE(f.ui.messages.empty());
    EXPECT_EQ(f.m->display.bContrastRegionDrag, 0);
    EXPECT_EQ(f.m->display.nDataRegionLeft, 20);  // 100 * 40 / 199
    EXPECT_EQ(Int(f.dlg, IDC_LEFT_POSITION), 20);
    // Typing applies nothing until a spin step.
    f.dlg.texts[IDC_RIGHT_POSITION] = "70";
    DataRegionEditChanged(*f.m, t, f.dlg, f.port);
    EXPECT_EQ(f.m->display.nDataRegionRight, 60);
    // Arms the tool, so that the next edit change is taken as a spin step and applied.
    DataRegionSpinNotify(t);
    DataRegionEditChanged(*f.m, t, f.dlg, f.port);
    EXPECT_EQ(f.m->display.nDataRegionRight, 70);
    EXPECT_EQ(f.r.rcRadiographMark.right, 139);
    // Finished with Right <= Left stores Left + 1.
    struct Case {
        const char *left, *right;
        int32_t wantLeft, wantRight;
    };
    // Left is clamped to 0..100 before it is compared with Right. For "400" and "90" Left becomes
    // 100, 90 is not above it, and Right is stored as 101, one past the percentage range.
    const Case cases[] = {
        {"30", "30", 30, 31}, {"50", "20", 50, 51}, {"-9", "5", 0, 5}, {"400", "90", 100, 101}};
    for (const Case& k : cases) {
        f.dlg.texts[IDC_LEFT_POSITION] = k.left;
        f.dlg.texts[IDC_RIGHT_POSITION] = k.right;
        DataRegionFinished(*f.m, f.dlg);
        EXPECT_EQ(f.m->display.nDataRegionLeft, k.wantLeft) << k.left;
        EXPECT_EQ(f.m->display.nDataRegionRight, k.wantRight) << k.left;
    }
    EXPECT_EQ(f.m->display.bRecalcPlots, 1);
    // Goes back to 10 and 60 from the opening, not to the values of the last Finished.
    DataRegionCancel(*f.m, t);
    EXPECT_EQ(f.m->display.nDataRegionLeft, 10);
    EXPECT_EQ(f.m->display.nDataRegionRight, 60);
    CloseDataRegion(*f.m);
    EXPECT_EQ(f.m->display.bDataRegionTool, 0);
    EXPECT_EQ(f.r.rcRadiographMark.right, 0);
}

struct OpticalFixture {
    std::unique_ptr<Model> m = NewClearedModel();
    OpticalImage& o = *m->pCurOptical;
    FakeToolDialog dlg{kOpticalSizeControls};
    FakeSpins spins;
    DrawingCanvas canvas;
    OpticalSizeTool t;

    OpticalFixture() {
        m->display.nZoom = 1;
        m->pCurSection->nSectionStartDepth = 1000;
        o.nOpticalTop = 20;
        o.nOpticalLength = 300;
        // Agrees with the numbers around it: at one pixel per depth unit the image starts at area
        // top 30 + 20 = 50 and ends at 50 + 300 = 350.
        o.rcOpticalDrawn = {10, 50, 60, 350};
        o.rcOpticalArea = {10, 30, 60, 400};
        m->display.fSectionLength[0] = 400;
        m->display.fDisplaySpan = 400;
        // Must come last, since opening reads the depths, rectangles and scale set above.
        OpenOpticalSize(*m, t, dlg, spins, canvas);
    }
};

TEST(OpticalSize, OpensWithTheDepthsAndReversedSpins) {
    OpticalFixture f;
    // Depths are the section start plus the image's offset: 1000 + 20, and 1020 + 300 for the
    // bottom. The top spin runs 500 either side of 1020; the bottom spin runs from twice 1320 down
    // to half of it.
    EXPECT_EQ(Int(f.dlg, IDC_TOP_DEPTH), 1020);
    EXPECT_EQ(Int(f.dlg, IDC_BOTTOM_DEPTH), 1320);
    EXPECT_EQ(f.spins.spins[IDC_TOP_SPIN].lo, 1520);
    EXPECT_EQ(f.spins.spins[IDC_TOP_SPIN].hi, 520);
    EXPECT_EQ(f.spins.spins[IDC_BOTTOM_SPIN].lo, 2640);
    EXPECT_EQ(f.spins.spins[IDC_BOTTOM_SPIN].hi, 660);
    EXPECT_EQ(f.m->display.bOpticalPlaceTool, 1);
    ASSERT_EQ(f.canvas.shown.size(), 1u);  // the image outline at 100 %
    EXPECT_TRUE(FakeCanvas::Same(f.canvas.shown[0], f.o.rcOpticalDrawn));
}

TEST(OpticalSize, SpinStepsApplyAtOnceTypingWaitsForFinished) {
    OpticalFixture f;
    // Top spin: both edits move by the step, the length stays.
    OpticalSizeSpinNotify(f.t);
    f.dlg.texts[IDC_TOP_DEPTH] = "1019";
    OpticalSizeEditChanged(*f.m, f.t, f.dlg, f.canvas);
    EXPECT_EQ(f.o.nOpticalTop, 19);
    EXPECT_EQ(f.o.nOpticalLength, 300);
    EXPECT_EQ(Int(f.dlg, IDC_BOTTOM_DEPTH), 1319);
    EXPECT_EQ(f.canvas.drawsOnPage.size(), 1u);
    // The edit written back is not a spin step.
    OpticalSizeEditChanged(*f.m, f.t, f.dlg, f.canvas);
    // The first change used up the spin notice, so this second call draws nothing. Each later step
    // needs its own OpticalSizeSpinNotify.
    EXPECT_EQ(f.canvas.drawsOnPage.size(), 1u);
    // Bottom spin: only the bottom.
    OpticalSizeSpinNotify(f.t);
    f.dlg.texts[IDC_BOTTOM_DEPTH] = "1320";
    OpticalSizeEditChanged(*f.m, f.t, f.dlg, f.canvas);
    EXPECT_EQ(f.o.nOpticalTop, 19);
    // The top stays at depth 1019, so a bottom of 1320 gives a length of 1320 - 1019 = 301.
    EXPECT_EQ(f.o.nOpticalLength, 301);
    // Typing changes nothing until Finished.
    f.dlg.texts[IDC_TOP_DEPTH] = "1050";
    OpticalSizeEditChanged(*f.m, f.t, f.dlg, f.canvas);
    EXPECT_EQ(f.o.nOpticalTop, 19);
    OpticalSizeFinished(*f.m, f.dlg, f.canvas);
    EXPECT_EQ(f.o.nOpticalTop, 50);
    // A typed top moves the whole image: the length stays 301, although the bottom edit still said
    // 1320, which would have given 270.
    EXPECT_EQ(f.o.nOpticalLength, 301);
    EXPECT_EQ(f.m->display.bChangesMade, 1);
    EXPECT_EQ(f.dlg.closes, 1);
    // The outline shown is the image's new place, and it is rcDrag.
    ASSERT_EQ(f.canvas.shown.size(), 1u);
    EXPECT_TRUE(FakeCanvas::Same(f.canvas.shown[0], f.o.rcOpticalDrawn));
    EXPECT_TRUE(FakeCanvas::Same(f.m->display.rcDrag, f.o.rcOpticalDrawn));
}

TEST(OpticalSize, AtZoomASpinStepMovesTheFrameWithTheImage) {
    OpticalFixture f;
    f.m->display.nZoom = 4;
    f.o.rcOpticalArea = {10, 30, 60, 1600};
    OpticalSizeSpinNotify(f.t);
    f.dlg.texts[IDC_TOP_DEPTH] = "1030";
    const Rect before = f.o.rcOpticalDrawn;
    OpticalSizeEditChanged(*f.m, f.t, f.dlg, f.canvas);
    EXPECT_EQ(f.o.nOpticalTop, 30);
    EXPECT_NE(f.o.rcOpticalDrawn.top, before.top);
    // One outline remains after the opening and the step, so the old one was taken away before the
    // new one was shown.
    ASSERT_EQ(f.canvas.shown.size(), 1u);
    EXPECT_TRUE(FakeCanvas::Same(f.canvas.shown[0], f.o.rcOpticalDrawn));
    EXPECT_TRUE(FakeCanvas::Same(f.m->display.rcDrag, f.o.rcOpticalDrawn));
}

TEST(OpticalSize, FromTheMouseBothDepthsAreTakenAsTheyAreAndCancelRestores) {
    OpticalFixture f;
    f.dlg.texts[IDC_TOP_DEPTH] = "1030";
    f.dlg.texts[IDC_BOTTOM_DEPTH] = "1200";
    // With the last argument true both edits count, and the length follows from them: 1200 - 1030
    // = 170. A spin step or Finished would keep the length when the top changes.
    ApplyOpticalPlacement(*f.m, f.dlg, f.canvas, true);
    EXPECT_EQ(f.o.nOpticalTop, 30);
    EXPECT_EQ(f.o.nOpticalLength, 170);
    EXPECT_EQ(Int(f.dlg, IDC_BOTTOM_DEPTH), 1200);
    // The image is drawn and the area around it filled with the background.
    bool filled = false;
    // One fill reaching the bottom of the area is enough; the order and number of fills are left
    // open.
    for (const auto& fill : f.canvas.dc.fills) filled |= fill.rc.bottom == f.o.rcOpticalArea.bottom;
    EXPECT_TRUE(filled);
    OpticalSizeCancel(*f.m, f.t);
    EXPECT_EQ(f.o.nOpticalTop, 20);
    EXPECT_EQ(f.o.nOpticalLength, 300);
}

TEST(RadiographSize, CancelBringsBackSizeAndPositionAfterSeveralDrags) {
    // An automatic width stays automatic; a width set before comes back.
    for (const int32_t width : {0, 45}) {
        SCOPED_TRACE(width);
        auto m = NewClearedModel();
        RadiographImage& r = *m->pCurRadiograph;
        FakeCanvas canvas;
        RadiographSizeTool t;
        r.rcRadiographFrame = {100, 50, 160, 450};
        r.nRadiographTop = 7;
        r.fRadiographHeightFrac = 0.75f;
        m->display.nRadiographWidth = width;
        OpenRadiographSize(*m, t, canvas);
        EXPECT_EQ(m->display.bRadiographWidthTool, 1);
        EXPECT_TRUE(FakeCanvas::Same(m->display.rcDrag, r.rcRadiographFrame));
        // Three rounds show that Cancel returns to the state at opening and not just to the one
        // before the last drag.
        for (int i = 1; i <= 3; ++i) {  // what each release of the width tool stores
            m->display.nRadiographWidth = 60 + 10 * i;
            r.nRadiographTop = 7 + i;
            r.fRadiographHeightFrac = 0.5f;
        }
        RadiographSizeCancel(*m, t);
        EXPECT_EQ(m->display.nRadiographWidth, width);
        EXPECT_EQ(r.nRadiographTop, 7);
        EXPECT_FLOAT_EQ(r.fRadiographHeightFrac, 0.75f);
        EXPECT_EQ(m->display.bChangesMade, 1);
    }
}

TEST(OpticalWindow, LayoutAndSectionMark) {
    auto m = NewClearedModel();
    OpticalImage& o = *m->pCurOptical;
    o.nWidth = 100;
    o.nHeight = 401;
    ASSERT_TRUE(o.hBitmap.bits.allocate(100 * 401));
    o.nFirstCol = 10;
    o.nFirstRow = 20;
    o.nLastCol = 90;
    o.nLastRow = 380;
    m->display.nZoom = 1;
    OpticalWindowLayout l;
    ASSERT_TRUE(LayoutOpticalWindow(*m, 410, 4, l));
    EXPECT_EQ(l.h0, 400);
    EXPECT_EQ(l.hd, 392);
    // The margin of 4 is taken from both sides, 400 - 8 = 392, and the width follows the bitmap's
    // proportions, rounded down. Adding the margins again gives the window width, 97 + 8 = 105.
    EXPECT_EQ(l.wd, 97);  // 100 * 392 / 401
    EXPECT_EQ(l.ww, 105);
    EXPECT_EQ(l.x, 155);
    EXPECT_EQ(l.y, 5);
    EXPECT_EQ(l.rcMark.left, 10);  // s = 400 / 400
    EXPECT_EQ(l.rcMark.bottom, 380);
    // Without pixels there is nothing to lay out, so the call must report failure even though the
    // width and height are still set.
    o.hBitmap.bits.release();
    EXPECT_FALSE(LayoutOpticalWindow(*m, 410, 4, l));
}

}  // namespace
