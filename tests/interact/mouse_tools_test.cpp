/*
 * Tests the mouse handlers of the page by replaying scripts of presses, moves, releases and double
 * clicks on a laid-out model. MouseRun prepares the model, picks the fake dialog that fits the
 * tool flags, feeds the steps to the handlers and keeps what they did to the model, canvas,
 * dialog, cursor and host. A large table covers what a press picks up and how each tool reshapes
 * rcDrag; separate tests cover what a release stores and redraws, the readout, scrolling and zoom,
 * and double clicks. State carries over from step to step, so the order of the steps in a script
 * matters.
 */
#include "interact/mouse_tools.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/expand_controls.h"
#include "interact/annotation_controls.h"
#include "interact/placement_controls.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/recording_dc.h"
#include "render/geometry.h"
#include "tool_fakes.h"

namespace {

// Opens nothing and just notes the calls, so a test can tell how often the handlers asked for a
// window and at which point.
class RecordingHost : public MouseToolHost {
public:
    void OpenReadout(Point p) override { readouts.push_back(p); }
    void CloseReadout() override { ++readoutCloses; }
    void OpenYScaleDialog() override { ++yScaleOpens; }
    void OpenRadiographContrastDialog() override { ++radContrastOpens; }
    void OpenOpticalContrastDialog() override { ++opticalContrastOpens; }
    void ApplyOpticalPlacement() override { ++opticalApplies; }
    void PostReleaseToRadiographWindow() override { ++forwardedReleases; }

    std::vector<Point> readouts;
    int readoutCloses = 0, yScaleOpens = 0, radContrastOpens = 0, opticalContrastOpens = 0;
    int opticalApplies = 0, forwardedReleases = 0;
};

// A laid-out page where a page unit is a pixel: units start at (30, 100);
// the core area runs from y 100 to 1100 over a 500 mm section starting at
// 1000 mm, so two pixels make one millimetre. Three plot columns of 183
// pixels start at x 1030. The radiograph column is x 400 to 440, the
// optical column x 200 to 260.
void LayOut(Model& m) {
    LayOutCoreArea(m);
    DisplayState& d = m.display;
    // These sizes decide the box of a text picked up by its dialog: 16 pixels high, and 10 pixels
    // a character for section titles and text fields.
    d.nTextHeight = 16;
    d.nCharWidth = 10;
    d.fTotalLength = 1000;
    d.nPlotLeft = 1030;
    d.nAreaRight = 550;
    d.nPlots = 3;
    d.nPlotWidth = 183;
    // The image rectangles are page pixels, while the title box below is in units counted from
    // (30, 100). The two kinds must not be mixed when a case changes them.
    m.pCurRadiograph->rcRadiographMark = Rect{400, 100, 440, 1100};
    m.pCurOptical->rcOpticalDrawn = Rect{200, 100, 260, 1100};
    m.pCurOptical->rcOpticalArea = Rect{200, 100, 260, 1100};
    d.rcMainTitle = Rect{100, 50, 300, 80};  // pixels (130, 150, 330, 180)
    std::strcpy(d.szMainTitle, "Main");
}

// x2 and y2 matter for HoldPath alone, and a release carries no position, since HandleButtonUp
// takes none.
struct Step {
    enum Kind { Press, Move, Hold, HoldPath, Release, DoubleClick } kind;
    int x = 0, y = 0;
    int x2 = 0, y2 = 0;
};
Step P(int x, int y) { return {Step::Press, x, y}; }
Step M(int x, int y) { return {Step::Move, x, y}; }  // button up
Step H(int x, int y) { return {Step::Hold, x, y}; }  // button held
// Held moves from (x, y) to (x2, y2) in steps of at most 3 pixels, as a
// real pointer reports its way.
Step HP(int x, int y, int x2, int y2) { return {Step::HoldPath, x, y, x2, y2}; }
Step U() { return {Step::Release, 0, 0}; }
Step D(int x, int y) { return {Step::DoubleClick, x, y}; }

// Separate bits, so that one comparison checks the expected drag and also that no other drag was
// started with it.
enum DragBits { kTitle = 1, kSection = 2, kText = 4, kRadiograph = 8 };

// A null setup keeps the plain layout. An empty edits map is itself a check: the dialog must then
// have no text at all. A cursor left out is not checked, which suits scripts that hold the button
// throughout.
struct MouseCase {
    const char* name;
    std::function<void(Model&)> setup;
    std::vector<Step> steps;
    Rect drag;
    int bMouseTool;
    int drags;  // DragBits set afterwards
    std::map<int, int> edits;
    std::optional<CursorKind> cursor;  // the last cursor set, when one must have been
};

// The table of the dialog that holds the tool flags set; with none set,
// an empty dialog.
std::span<const CtrlDef> OpenToolControls(const DisplayState& d) {
    if (d.bDepthBandTool) return kExpandControls;
    // Asked before bVerticalTool because a vertical region sets both flags; the other way round it
    // would get the table of the vertical line.
    if (d.bVRegionTool) return kVRegionControls;
    if (d.bVerticalTool) return kVLineControls;
    if (d.bDepthLineTool) return kHLineControls;
    if (d.bOpticalPlaceTool) return kOpticalSizeControls;
    if (d.bRadiographWidthTool) return kRadiographSizeControls;
    if (d.bDataRegionTool) return kDataRegionControls;
    if (d.bMainTitleDialog || d.bSectionTitleDialog) return kTitleControls;
    if (d.bTextFieldDialog) return kTextFieldControls;
    return {};
}

struct MouseRun {
    explicit MouseRun(const std::function<void(Model&)>& setup = {}) {
        m = std::make_unique<Model>();
        // A constructor cannot use the ASSERT macros, which return a void value, so a failure is
        // noted here and the run goes on.
        EXPECT_TRUE(AllocateModel(*m));
        ClearModel(*m);
        LayOut(*m);
        if (setup) setup(*m);
        // The dialog is chosen after setup has run, because the choice depends on the tool flags
        // that setup sets.
        dlg = FakeToolDialog(OpenToolControls(m->display));
        // A tool that opens with a rectangle has drawn it.
        if (m->display.rcDrag.right > 0) canvas.DrawFocusRect(m->display.rcDrag);
    }
    void Run(const std::vector<Step>& steps) {
        for (const Step& s : steps) {
            // The context is made again for each step, so a test may change nScroll between two
            // calls of Run. The model is kept, and a second call goes on where the first one
            // stopped.
            MouseContext c{*m, ui, canvas, &dlg, nScroll, &host};
            switch (s.kind) {
                case Step::Press:
                    HandleButtonDown(c, s.x, s.y);
                    break;
                case Step::Move:
                case Step::Hold:
                    HandleMouseMove(c, s.x, s.y, s.kind == Step::Hold);
                    break;
                case Step::HoldPath: {
                    int x = s.x, y = s.y;
                    // Both axes close in by up to 3 pixels a turn until the pointer stands on the
                    // target. From x 420 to 520 that makes 34 moves, the last one a single pixel.
                    while (x != s.x2 || y != s.y2) {
                        x += std::clamp(s.x2 - x, -3, 3);
                        y += std::clamp(s.y2 - y, -3, 3);
                        HandleMouseMove(c, x, y, true);
                    }
                    break;
                }
                case Step::Release:
                    HandleButtonUp(c);
                    break;
                case Step::DoubleClick:
                    HandleDoubleClick(c, s.x, s.y);
                    break;
            }
        }
    }
    int Drags() const {
        const DisplayState& d = m->display;
        return (d.bDragMainTitle ? kTitle : 0) | (d.bDragSectionTitle ? kSection : 0) |
               (d.bDragTextField ? kText : 0) | (d.bDragRadiograph ? kRadiograph : 0);
    }

    std::unique_ptr<Model> m;
    FakeUi ui;
    DrawingCanvas canvas;
    FakeToolDialog dlg{{}};
    RecordingHost host;
    int nScroll = 0;
};

// The member pointer names the flag to set beside bMouseTool. Without a rectangle the tool starts
// with no band, and the first press makes one.
void SetTool(Model& m, int32_t DisplayState::*flag, Rect drag = {}) {
    m.display.bMouseTool = 1;
    m.display.*flag = 1;
    m.display.rcDrag = drag;
}

// Rectangles are compared as text so that a failed check prints all four edges.
std::string Show(const Rect& r) {
    return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) +
           ", " + std::to_string(r.bottom) + ")";
}

// In the first row the press lies 70 pixels right of and 10 below the corner (130, 150) of the
// title. That distance is kept, so a pointer at (250, 200) puts the corner at (180, 190).
const MouseCase kMouseCases[] = {
    // Idle presses: the first rule that applies.
    {"press inside the main title starts its drag and moves move it",
     nullptr,
     {P(200, 160), H(250, 200)},
     {180, 190, 380, 220},
     1,
     kTitle,
     {},
     std::nullopt},
    {"press on the title's edge is not inside it", nullptr, {P(130, 160)}, {}, 0, 0, {}, std::nullopt},
    {"with the title dialog open a press anywhere picks the title up",
     [](Model& m) { m.display.bMainTitleDialog = 1; },
     {P(600, 700)},
     {600, 684, 800, 700},
     1,
     kTitle,
     {},
     std::nullopt},
    {"title dialog rule wins over a text field under the pointer",
     [](Model& m) {
         // The field's box is (530, 600, 630, 640) in pixels and holds the press, yet the title is
         // taken. Its lower left corner goes to the pointer, with the stored width of 200 and the
         // text height of 16: (600, 604, 800, 620).
         m.display.bMainTitleDialog = 1;
         std::strcpy(m.display.szTextField[0], "abc");
         m.display.rcTextField[0] = Rect{500, 500, 600, 540};
     },
     {P(600, 620)},
     {600, 604, 800, 620},
     1,
     kTitle,
     {},
     std::nullopt},
    {"section title dialog: a box of the title's length at the pointer",
     [](Model& m) {
         // Six characters of 10 pixels make a box 60 wide, and it stands on the pointer: 700 - 16
         // = 684.
         m.display.bSectionTitleDialog = 1;
         std::strcpy(m.pCurSection->szSectionTitle, "Core 5");
     },
     {P(600, 700)},
     {600, 684, 660, 700},
     1,
     kSection,
     {},
     std::nullopt},
    {"press inside the section title's box",
     [](Model& m) {
         // In pixels the box is (530, 400, 630, 420). The pointer goes 10 right and 10 up, and the
         // box goes with it.
         m.pCurSection->rcSectionTitle = Rect{500, 300, 600, 320};
     },
     {P(550, 410), H(560, 400)},
     {540, 390, 640, 410},
     1,
     kSection,
     {},
     std::nullopt},
    {"text field dialog: a box of the current field's length",
     [](Model& m) {
         m.display.bTextFieldDialog = 1;
         m.display.nCurTextField = 2;
         std::strcpy(m.display.szTextField[2], "abc");
     },
     {P(600, 700)},
     {600, 684, 630, 700},
     1,
     kText,
     {},
     std::nullopt},
    {"press inside a text field; a field without text is no target",
     [](Model& m) {
         m.display.rcTextField[1] = Rect{500, 500, 600, 540};  // stale box, empty text
         // Same box as field 1, so the press is inside both and the text alone decides between
         // them.
         m.display.rcTextField[3] = Rect{500, 500, 600, 540};
         std::strcpy(m.display.szTextField[3], "xyz");
     },
     {P(550, 620)},
     {530, 600, 630, 640},
     1,
     kText,
     {},
     std::nullopt},
    {"title wins over the radiograph under it",
     [](Model& m) {
         m.display.rcMainTitle = Rect{370, 400, 420, 420};
     },
     {P(420, 510)},
     {400, 500, 450, 520},
     1,
     kTitle,
     {},
     std::nullopt},
    {"press on the radiograph drags it horizontally, keeping its width",
     nullptr,
     {P(420, 500), HP(420, 500, 520, 520)},
     {500, 100, 540, 1100},
     1,
     kRadiograph,
     {},
     std::nullopt},
    {"an odd radiograph width is dragged rounded down to even",
     [](Model& m) {
         // The mark is 41 pixels wide and is dragged as 40, so that half of it, 20, lies on either
         // side of the pointer at 520.
         m.pCurRadiograph->rcRadiographMark = Rect{400, 100, 441, 1100};
     },
     {P(420, 500), HP(420, 500, 520, 500)},
     {500, 100, 540, 1100},
     1,
     kRadiograph,
     {},
     std::nullopt},
    {"radiograph above the core area is no target", nullptr, {P(420, 90)}, {}, 0, 0, {}, std::nullopt},
    {"with the data region tool open the mark is the radiograph window's, no page target",
     [](Model& m) {
         m.display.bDataRegionTool = 1;
         // The press at (60, 300) falls inside these numbers, but they belong to another window
         // while this tool is open, so no drag starts.
         m.pCurRadiograph->rcRadiographMark = Rect{20, 0, 120, 600};
     },
     {P(60, 300), H(90, 300)},
     {},
     0,
     0,
     {},
     std::nullopt},
    {"release of the radiograph drag ends it",
     nullptr,
     {P(420, 500), H(600, 500), U()},
     {},
     0,
     0,
     {},
     std::nullopt},
    // Tool presses and moves.
    {"vertical region: the edge pressed follows in one jump past the near zone",
     [](Model& m) {
         // The press at 1198 is 2 pixels from the right edge and takes it, and one move of 102
         // pixels then carries it to 1300. The release lets go of it, so the next press, at 1102,
         // is free to take the left edge.
         SetTool(m, &DisplayState::bVerticalTool, Rect{1100, 100, 1200, 1150});
         m.display.bVRegionTool = 1;
     },
     {P(1198, 500), H(1300, 500), U(), P(1102, 500), H(1040, 500)},
     {1040, 100, 1300, 1150},
     1,
     0,
     {},
     std::nullopt},
    {"vertical line tool: a 2-pixel band over the core area; moves near it follow",
     [](Model& m) { SetTool(m, &DisplayState::bVerticalTool); },
     {P(1100, 500), H(1115, 500), H(1130, 500), H(1150, 500), M(1150, 400)},
     {1149, 100, 1151, 1150},
     1,
     0,
     {},
     CursorKind::SizeWE},
    {"vertical line tool: a press far from the band takes nothing; the arrow shows there",
     [](Model& m) { SetTool(m, &DisplayState::bVerticalTool); },
     {P(1100, 500), M(1100, 500), P(1130, 500), H(1140, 500), H(1110, 500), M(1130, 500)},
     {1099, 100, 1101, 1150},
     1,
     0,
     {},
     CursorKind::Arrow},
    {"vertical region: the right edge follows to the right, then a press takes the left edge",
     [](Model& m) {
         // The press makes a band from 1099 to 1101 and the right edge follows the pointer to
         // 1130. After the release, 1103 is 4 pixels from the left edge, which then goes to 1090.
         SetTool(m, &DisplayState::bVerticalTool);
         m.display.bVRegionTool = 1;
     },
     {P(1100, 500), H(1110, 500), H(1120, 500), H(1130, 500), U(), P(1103, 500), H(1090, 500)},
     {1090, 100, 1130, 1150},
     1,
     0,
     {},
     std::nullopt},
    {"horizontal line tool: a new line and the depth under the pointer",
     [](Model& m) { SetTool(m, &DisplayState::bDepthLineTool); },
     {P(400, 300), H(400, 320)},
     {30, 319, 1580, 321},
     1,
     0,
     {{IDC_BOTTOM_DEPTH, 1110}},
     std::nullopt},
    {"optical tool: the lower third changes the length, the edits follow",
     [](Model& m) {
         // The image is 1000 pixels high, so its lower third begins near y 767. Ten pixels down
         // lengthen it by ten, and the bottom edit becomes 1000 + (1110 - 100) / 2 = 1505.
         SetTool(m, &DisplayState::bOpticalPlaceTool, Rect{200, 100, 260, 1100});
     },
     {P(230, 1000), H(230, 1010), M(230, 1010)},
     {200, 100, 260, 1110},
     1,
     0,
     {{IDC_TOP_DEPTH, 1000}, {IDC_BOTTOM_DEPTH, 1505}},
     CursorKind::SizeNS},
    {"optical tool: the upper third moves the image",
     [](Model& m) {
         SetTool(m, &DisplayState::bOpticalPlaceTool, Rect{200, 100, 260, 1100});
     },
     {P(230, 150), H(230, 170)},
     {200, 120, 260, 1120},
     1,
     0,
     {{IDC_TOP_DEPTH, 1010}, {IDC_BOTTOM_DEPTH, 1510}},
     std::nullopt},
    {"optical tool: the middle third does nothing",
     [](Model& m) {
         // The rectangle stays, but the held move still writes both edits, from the unchanged
         // edges.
         SetTool(m, &DisplayState::bOpticalPlaceTool, Rect{200, 100, 260, 1100});
     },
     {P(230, 600), H(230, 620), M(230, 620)},
     {200, 100, 260, 1100},
     1,
     0,
     {{IDC_TOP_DEPTH, 1000}, {IDC_BOTTOM_DEPTH, 1500}},
     CursorKind::Arrow},
    {"optical tool at zoom: the edges reshape, the edits stay",
     [](Model& m) {
         // At zoom the thirds no longer count and an edge has to be near: 1098 is 2 pixels from
         // the bottom edge, which then follows to 1125.
         SetTool(m, &DisplayState::bOpticalPlaceTool, Rect{200, 100, 260, 1100});
         m.display.nZoom = 2;
     },
     {P(230, 1098), H(230, 1110), H(230, 1125)},
     {200, 100, 260, 1125},
     1,
     0,
     {},
     std::nullopt},
    {"optical tool in the expanded display: likewise",
     [](Model& m) {
         // The same press and move lengthen the image in the plain display. Here y 1000 is 100
         // pixels from the bottom edge, so nothing moves and no edit is written.
         SetTool(m, &DisplayState::bOpticalPlaceTool, Rect{200, 100, 260, 1100});
         m.display.bExpanded = 1;
     },
     {P(230, 1000), H(230, 1010)},
     {200, 100, 260, 1100},
     1,
     0,
     {},
     std::nullopt},
    {"radiograph width tool: the top edge moves the whole box",
     [](Model& m) {
         // Top and bottom both go down by 50, which keeps the height at 1000 pixels.
         SetTool(m, &DisplayState::bRadiographWidthTool, Rect{400, 100, 440, 1100});
     },
     {P(420, 100), HP(420, 100, 420, 150)},
     {400, 150, 440, 1150},
     1,
     0,
     {},
     std::nullopt},
    {"radiograph width tool: the right edge sets the width",
     [](Model& m) {
         // The press at x 420 is on no edge. The move with the button up at 438 finds the right
         // edge, 2 pixels away, and the held moves after it carry that edge to 470 without a new
         // press.
         SetTool(m, &DisplayState::bRadiographWidthTool, Rect{400, 100, 440, 1100});
     },
     {P(420, 600), M(438, 600), H(455, 600), H(470, 600)},
     {400, 100, 470, 1100},
     1,
     0,
     {},
     CursorKind::SizeWE},
    {"band tool: the right-edge zone is no edge without the width tool",
     [](Model& m) {
         // The cursor does turn to SizeWE over the right side, but the held move leaves the
         // rectangle alone. The edits are written all the same, 1000 + (300 - 100) / 2 = 1100 and
         // 1150.
         SetTool(m, &DisplayState::bDepthBandTool, Rect{30, 300, 1580, 400});
     },
     {M(1578, 350), H(1590, 350)},
     {30, 300, 1580, 400},
     1,
     0,
     {{IDC_TOP_DEPTH, 1100}, {IDC_BOTTOM_DEPTH, 1150}},
     CursorKind::SizeWE},
    {"a release does not end a tool",
     [](Model& m) { SetTool(m, &DisplayState::bDepthBandTool); },
     {P(400, 300), HP(400, 300, 400, 350), U()},
     {30, 299, 1580, 350},
     1,
     0,
     {{IDC_TOP_DEPTH, 1100}, {IDC_BOTTOM_DEPTH, 1125}},
     std::nullopt},
    {"no tool: a move shows the arrow", nullptr, {M(500, 500)}, {}, 0, 0, {}, CursorKind::Arrow},
};

TEST(MouseToolTable, SequencesGiveRectangleFlagsEditsAndCursor) {
    for (const MouseCase& tc : kMouseCases) {
        SCOPED_TRACE(tc.name);
        MouseRun run(tc.setup);
        run.Run(tc.steps);
        const DisplayState& d = run.m->display;
        EXPECT_EQ(Show(d.rcDrag), Show(tc.drag));
        EXPECT_EQ(d.bMouseTool, tc.bMouseTool);
        EXPECT_EQ(run.Drags(), tc.drags);
        for (const auto& [id, value] : tc.edits) {
            ASSERT_TRUE(run.dlg.texts.count(id)) << "edit " << id;
            EXPECT_EQ(std::stoi(run.dlg.texts[id]), value) << "edit " << id;
        }
        // A row that lists no edits demands that none was written, which is how the vertical tools
        // and the zoomed display are checked.
        if (tc.edits.empty()) {
            EXPECT_TRUE(run.dlg.texts.empty());
        }
        if (tc.cursor) {
            ASSERT_FALSE(run.ui.cursors.empty());
            EXPECT_EQ(run.ui.cursors.back(), *tc.cursor);
        }
        // What the page shows is exactly the rectangle the state holds.
        if (d.rcDrag.right > 0) {
            // A frame left behind, or one drawn at another place than rcDrag, would show up here
            // as a second or a differing rectangle.
            ASSERT_EQ(run.canvas.shown.size(), 1u);
            EXPECT_EQ(Show(run.canvas.shown[0]), Show(d.rcDrag));
        } else {
            EXPECT_TRUE(run.canvas.shown.empty());
        }
    }
}

TEST(MouseToolTest, HeldButtonNeverChangesTheCursor) {
    MouseRun run([](Model& m) { SetTool(m, &DisplayState::bDepthBandTool); });
    run.Run({P(400, 300), H(400, 320), H(400, 340)});
    EXPECT_TRUE(run.ui.cursors.empty());
}

TEST(MouseToolTest, ReadoutOpensWithDataAndClosesAtRelease) {
    // The readout needs points in the section; the plain layout has none, which the run named
    // empty relies on further down.
    MouseRun run([](Model& m) { m.pCurSection->nPoints = 100; });
    run.Run({P(700, 500)});
    ASSERT_EQ(run.host.readouts.size(), 1u);
    EXPECT_EQ(run.host.readouts[0].x, 700);
    EXPECT_EQ(run.host.readouts[0].y, 500);
    EXPECT_EQ(run.m->display.bReadoutShown, 1);
    EXPECT_EQ(run.m->display.nLastClickY, 500);
    run.Run({U()});
    EXPECT_EQ(run.host.readoutCloses, 1);
    EXPECT_EQ(run.m->display.bReadoutShown, 0);

    // No readout without data, above the core area or in the bottom margin.
    MouseRun empty;
    empty.Run({P(700, 500)});
    MouseRun edge([](Model& m) { m.pCurSection->nPoints = 100; });
    // Both limits are outside: y 100 is the top line of the core area itself, and 1150 is where
    // the bottom margin begins.
    edge.Run({P(700, 100), P(700, 1150)});
    EXPECT_TRUE(empty.host.readouts.empty());
    EXPECT_TRUE(edge.host.readouts.empty());
    EXPECT_EQ(edge.m->display.bReadoutShown, 0);
}

TEST(MouseToolTest, DroppedTitleIsErasedStoredAndDrawnAtItsNewPlace) {
    MouseRun run;
    // The press is (70, 10) from the corner, so a drop at (300, 360) puts the corner at page (230,
    // 350), and taking off (30, 100) gives the stored units.
    run.Run({P(200, 160), H(260, 260), H(300, 360), U()});
    const DisplayState& d = run.m->display;
    // Dropped at page (230, 350): units (200, 250).
    EXPECT_EQ(d.rcMainTitle.left, 200);
    EXPECT_EQ(d.rcMainTitle.top, 250);
    EXPECT_EQ(d.bMouseTool, 0);
    EXPECT_EQ(d.bDragMainTitle, 0);
    EXPECT_EQ(Show(d.rcDrag), Show(Rect{}));
    EXPECT_TRUE(run.canvas.shown.empty());
    // The old box is filled with the background, then the text drawn at the new corner.
    ASSERT_EQ(run.canvas.drawsOnPage.size(), 2u);
    ASSERT_FALSE(run.canvas.dc.fills.empty());
    EXPECT_EQ(run.canvas.dc.fills[0].rc.left, 130 - 2);
    EXPECT_EQ(run.canvas.dc.fills[0].rc.top, 150 - 2);
    // One fill in total: the erase fills the old box, and drawing the text at its new place fills
    // nothing.
    ASSERT_EQ(run.canvas.dc.fills.size(), 1u);
    ASSERT_EQ(run.canvas.dc.texts.size(), 1u);
    EXPECT_EQ(run.canvas.dc.texts.back().text, "Main");
    EXPECT_EQ(run.canvas.dc.texts.back().rc.left, 230 - 2);
    EXPECT_EQ(run.canvas.dc.texts.back().rc.top, 350 - 2);
    // The far corner was measured anew.
    EXPECT_GT(d.rcMainTitle.right, d.rcMainTitle.left);
}

TEST(MouseToolTest, ReplacingAShorterTitleDrawsThePageAnewOverAllOfTheOldOne) {
    // "Main" was drawn last over (130, 150, 330, 180); the dialog then stored a
    // shorter text, and a press picks the title up at the pointer.
    MouseRun run([](Model& m) {
        // The text is replaced without touching rcMainTitle, so the box still tells how far the
        // longer text reached on the page. That box, and not the size of "M", decides what has to
        // be drawn anew.
        std::strcpy(m.display.szMainTitle, "M");
        m.display.bMainTitleDialog = 1;
    });
    run.Run({P(600, 700), H(620, 720), U()});
    ASSERT_EQ(run.canvas.redraws.size(), 1u);
    const Rect& r = run.canvas.redraws[0];
    EXPECT_LE(r.left, 130 - 2);
    EXPECT_LE(r.top, 150 - 2);
    EXPECT_GE(r.right, 330 + 2);
    EXPECT_GE(r.bottom, 180 + 2);
    // Picked up through the dialog, the title has its left edge at the pointer, so it lands at x
    // 620 itself.
    EXPECT_EQ(run.m->display.rcMainTitle.left, PageXToUnits(*run.m, 620));
    EXPECT_TRUE(run.canvas.shown.empty());
}

TEST(MouseToolTest, ADroppedTextFieldStaysInsideThePageAndCanBePressedAgain) {
    struct Case {
        const char* name;
        int zoom;
        Point to;      // where the pointer lets go; the press is at (550, 620)
        Point corner;  // the field's top left on the page afterwards
    };
    // The press is (20, 20) from the field's corner, so a drop at (600, 700) gives (580, 680). The
    // box is 100 by 40 and has to fit the page whole: the right limit is 1500 + 100 = 1600 and the
    // bottom one 1160 + 40 = 1200. At zoom 2 the page is 2400 high, hence 2400 - 40 = 2360.
    const Case cases[] = {
        {"within the page", 1, {600, 700}, {580, 680}},
        {"past the top left edge", 1, {-150, -80}, {0, 0}},
        {"past the bottom right edge", 1, {2000, 1500}, {1500, 1160}},
        {"past the bottom of a zoomed page", 2, {600, 3000}, {580, 2360}},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MouseRun run([&k](Model& m) {
            m.display.nZoom = k.zoom;
            std::strcpy(m.display.szTextField[3], "xyz");
            m.display.rcTextField[3] = Rect{500, 500, 600, 540};  // pixels (530, 600, 630, 640)
        });
        run.Run({P(550, 620), H(k.to.x, k.to.y), U()});
        const Rect box = UnitsBoxToPage(*run.m, run.m->display.rcTextField[3]);
        EXPECT_EQ(box.left, k.corner.x);
        EXPECT_EQ(box.top, k.corner.y);
        ASSERT_GT(box.right, box.left + 2);
        ASSERT_GT(box.bottom, box.top + 2);
        // Set to another field first, so that the 3 found afterwards must come from the press. The
        // checks above make the box more than 2 pixels wide and high, which puts its middle
        // strictly inside.
        run.m->display.nCurTextField = 0;
        run.Run({P((box.left + box.right) / 2, (box.top + box.bottom) / 2)});
        EXPECT_EQ(run.m->display.bDragTextField, 1);
        EXPECT_EQ(run.m->display.nCurTextField, 3);
    }
}

TEST(MouseToolTest, DroppedTextFieldAndSectionTitleLandInTheirOwnRecords) {
    MouseRun run([](Model& m) {
        std::strcpy(m.display.szTextField[5], "note");
        m.display.rcTextField[5] = Rect{500, 500, 600, 540};
        std::strcpy(m.pCurSection->szSectionTitle, "S1");
        m.pCurSection->rcSectionTitle = Rect{700, 500, 800, 540};
    });
    // Two full drags in one run. The field's corner goes from page (530, 600) to (540, 620), units
    // (510, 520); the section title's goes from (730, 600) to (720, 580), units (690, 480).
    run.Run({P(550, 620), H(560, 640), U(), P(750, 620), H(740, 600), U()});
    const DisplayState& d = run.m->display;
    EXPECT_EQ(d.nCurTextField, 5);
    EXPECT_EQ(d.rcTextField[5].left, 510);
    EXPECT_EQ(d.rcTextField[5].top, 520);
    EXPECT_EQ(run.m->pCurSection->rcSectionTitle.left, 690);
    EXPECT_EQ(run.m->pCurSection->rcSectionTitle.top, 480);
    EXPECT_EQ(d.rcMainTitle.left, 100);  // untouched
}

TEST(MouseToolTest, DroppedRadiographIsDrawnThereAndStaysMoved) {
    MouseRun run;
    run.Run({P(420, 500), HP(420, 500, 700, 500), U()});
    const DisplayState& d = run.m->display;
    // The new place goes into a rectangle of its own with a flag beside it. The box is centred on
    // the drop at x 700 and keeps its full height.
    EXPECT_EQ(Show(d.rcMovedRadiograph), Show(Rect{680, 100, 720, 1100}));
    EXPECT_EQ(d.bRadiographMoved, 1);
    EXPECT_EQ(d.bDragRadiograph, 0);
    EXPECT_EQ(d.bMouseTool, 0);
    EXPECT_EQ(run.canvas.drawsOnPage.size(), 1u);
    EXPECT_TRUE(run.canvas.shown.empty());
}

TEST(MouseToolTest, RadiographWidthReleaseStoresWhatWasDraggedAndNothingElse) {
    // The frame of a radiograph drawn 1000 rows high from y 100 and 40
    // columns wide: its right and bottom are the last column and row.
    const Rect frame{400, 100, 439, 1099};
    struct Case {
        const char* name;
        int zoom;
        std::vector<Step> steps;
        Rect drag;
        int32_t rows, top, width;  // what the page then draws: rows high, the top, the width
        int invalidations;
    };
    // Right and bottom are inclusive, so sizes are the difference plus one: 1049 - 100 + 1 = 950
    // rows and 467 - 400 + 1 = 68 columns. A moved top is stored as its distance from the core
    // area, 150 - 100 = 50, and divided by the zoom, (300 - 100) / 2 = 100. A width of 0 or a top
    // of 7 in a row means that the value was not written.
    const Case cases[] = {
        {"the bottom edge up by 50 sets the height",
         1,
         {P(420, 1099), HP(420, 1099, 420, 1049), U()},
         {400, 100, 439, 1049},
         950,
         7,
         0,
         1},
        {"the top edge down by 50 moves the box, the height stays",
         1,
         {P(420, 100), HP(420, 100, 420, 150), U()},
         {400, 150, 439, 1149},
         1000,
         50,
         0,
         1},
        {"the right edge sets the width, the height and top stay",
         1,
         {P(437, 600), HP(437, 600, 467, 600), U()},
         {400, 100, 467, 1099},
         1000,
         7,
         68,
         1},
        {"a quick right edge drag",
         1,
         {P(438, 600), H(520, 600), U()},
         {400, 100, 520, 1099},
         1000,
         7,
         121,
         1},
        {"a click on no edge stores nothing", 1, {P(420, 600), U()}, frame, 1000, 7, 0, 0},
        {"at zoom 2 the top is stored at 100 %",
         2,
         {P(420, 100), HP(420, 100, 420, 300), U()},
         {400, 300, 439, 1299},
         1000,
         100,
         0,
         1},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        MouseRun run([&](Model& m) {
            SetTool(m, &DisplayState::bRadiographWidthTool, frame);
            m.display.nZoom = k.zoom;
            // A value that no drag in the table produces, so that finding 7 afterwards shows the
            // top was left alone.
            m.pCurRadiograph->nRadiographTop = 7;
            m.pCurRadiograph->fRadiographHeightFrac = 1.0f;
            m.pCurRadiograph->rcRadiographFrame = frame;
        });
        run.Run(k.steps);
        const RadiographImage& rad = *run.m->pCurRadiograph;
        EXPECT_EQ(Show(run.m->display.rcDrag), Show(k.drag));
        // The renderer draws int(fraction x the area's height) rows.
        EXPECT_EQ(int32_t(rad.fRadiographHeightFrac * run.m->display.nAreaHeight), k.rows);
        EXPECT_EQ(rad.nRadiographTop, k.top);
        EXPECT_EQ(run.m->display.nRadiographWidth, k.width);
        EXPECT_EQ(run.m->display.bMouseTool, 1);
        EXPECT_EQ(run.ui.invalidations, k.invalidations);
    }
    // Without an optical column the core area is the height reference.
    MouseRun noOptical([&](Model& m) {
        SetTool(m, &DisplayState::bRadiographWidthTool, frame);
        m.pCurOptical->rcOpticalArea = Rect{};
        // Made different from the optical column's 1000 to show which height was used: 950 rows
        // are stored as 950 / 2000, while a fraction of 1000 would come out here as 1900.
        m.display.nAreaHeight = 2000;
    });
    noOptical.Run({P(420, 1099), HP(420, 1099, 420, 1049), U()});
    EXPECT_EQ(int32_t(noOptical.m->pCurRadiograph->fRadiographHeightFrac * 2000), 950);
}

TEST(MouseToolTest, OpticalToolAppliesPlacementOnlyWhileItChangesTheImage) {
    MouseRun live([](Model& m) { SetTool(m, &DisplayState::bOpticalPlaceTool, Rect{200, 100, 260, 1100}); });
    // The two held moves change the length and each apply it once. The press and the move with the
    // button up apply nothing.
    live.Run({P(230, 1000), H(230, 1010), H(230, 1020), M(230, 1020)});
    EXPECT_EQ(live.host.opticalApplies, 2);
    MouseRun zoomed([](Model& m) {
        SetTool(m, &DisplayState::bOpticalPlaceTool, Rect{200, 100, 260, 1100});
        m.display.nZoom = 4;
    });
    zoomed.Run({H(230, 1090), H(230, 1080)});
    EXPECT_EQ(zoomed.host.opticalApplies, 0);
}

TEST(MouseToolTest, ScrolledPageUsesPageCoordinatesForDragAndDoubleClick) {
    MouseRun run([](Model& m) { m.display.nZoom = 2; });
    run.nScroll = 100;
    // The scroll of 100 is added before anything is compared. The title moves by (50, 40) from
    // page (130, 150) to (180, 190), which is (150, 90) in units.
    run.Run({P(200, 60), H(250, 100), U()});  // page (200, 160) to (250, 200)
    EXPECT_EQ(run.m->display.rcMainTitle.left, 150);
    EXPECT_EQ(run.m->display.rcMainTitle.top, 90);
    EXPECT_EQ(run.m->display.nLastClickY, 80);  // page y 160 at 200 %, kept in 100 % units
    // The heading row (page y 84 to 100) is scrolled away: client y 90 is page y 190.
    run.Run({D(1100, 90)});
    EXPECT_EQ(run.host.yScaleOpens, 0);
    run.nScroll = 0;
    run.Run({D(1100, 90)});
    EXPECT_EQ(run.host.yScaleOpens, 1);
}

TEST(MouseToolTest, DoubleClickOpensTheDialogUnderThePointer) {
    struct Case {
        int x, y;
        int yScale, scalePlot, rad, optical;
    };
    // The column is the distance from x 1030 divided by 183: 70 gives plot 0, 270 gives plot 1,
    // and 570 lies beyond the 549 pixels of the three columns. The heading row is the 16 pixels
    // above y 100, without its top line. nScalePlot starts at -1 and must keep that wherever no
    // heading was hit.
    const Case cases[] = {
        {1100, 90, 1, 0, 0, 0},   // first plot heading
        {1300, 90, 1, 1, 0, 0},   // second
        {1600, 90, 0, -1, 0, 0},  // right of every plot column
        {1100, 84, 0, -1, 0, 0},  // on the row's top edge
        {420, 500, 0, -1, 1, 0},  // radiograph
        {230, 500, 0, -1, 0, 1},  // optical image
        {230, 90, 0, -1, 0, 0},   // above the images
        {700, 500, 0, -1, 0, 0},  // plain page
    };
    // While the data region tool is open the mark lies in the radiograph window.
    MouseRun dataRegion([](Model& m) { m.display.bDataRegionTool = 1; });
    dataRegion.Run({D(420, 500)});
    EXPECT_EQ(dataRegion.host.radContrastOpens, 0);
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.x) + ", " + std::to_string(c.y));
        MouseRun run([](Model& m) { m.display.nScalePlot = -1; });
        run.Run({D(c.x, c.y)});
        EXPECT_EQ(run.host.yScaleOpens, c.yScale);
        EXPECT_EQ(run.m->display.nScalePlot, c.scalePlot);
        EXPECT_EQ(run.host.radContrastOpens, c.rad);
        EXPECT_EQ(run.host.opticalContrastOpens, c.optical);
    }
}

TEST(MouseToolTest, ContrastRegionDragSendsTheReleaseToTheRadiographWindow) {
    MouseRun run([](Model& m) { m.display.bContrastRegionDrag = 1; });
    run.Run({P(200, 160), U()});
    EXPECT_EQ(run.host.forwardedReleases, 1);
    // The release goes to the other window and is not used here as well, so the drag begun by the
    // press is still on and the title keeps its old place.
    EXPECT_EQ(run.m->display.bDragMainTitle, 1);  // the title drag is not ended here
    EXPECT_EQ(run.m->display.rcMainTitle.left, 100);
}

TEST(MouseToolTest, ToolPressOnAVerticalToolWritesNoEdits) {
    MouseRun run([](Model& m) { SetTool(m, &DisplayState::bVerticalTool); });
    // The tool moves along x, and its dialog gets no depth from the press or the held move.
    run.Run({P(1100, 500), H(1110, 500)});
    EXPECT_TRUE(run.dlg.texts.empty());
}

}  // namespace
