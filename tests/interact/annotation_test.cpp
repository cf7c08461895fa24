/*
 * Checks how the item, title, text field and Y scale dialogs move values between their edits and
 * the model, how the current item is framed on the page, and how the pointer readout is worded. A
 * test fills the fake dialog's texts, selections or checks, or sets the rectangle in rcDrag, then
 * calls one operation and looks at the current section, the display state and what the fakes
 * recorded. The current-item indexes tie the calls together, since storing, showing and clearing
 * act on the slot they name. Several tests are sequences: later expectations build on values left
 * by earlier steps, so their order matters.
 */
#include "interact/annotation.h"

#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <memory>
#include <string>

#include "interact/annotation_controls.h"
#include "interact/scale_readout.h"
#include "interact/y_scale_controls.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "tool_fakes.h"

namespace {

// The table of each item dialog.
std::span<const CtrlDef> ItemControls(ItemDialogKind kind) {
    // The last kind leaves by break so that a return follows the switch and every path yields a
    // table.
    switch (kind) {
        case ItemDialogKind::HRegion:
            return kHRegionControls;
        case ItemDialogKind::VRegion:
            return kVRegionControls;
        case ItemDialogKind::HLine:
            return kHLineControls;
        case ItemDialogKind::VLine:
            break;
    }
    return kVLineControls;
}

// Core area y 100 to 1100 over a 500 mm section starting at 1000 mm (two
// pixels a millimetre); plot area x 1000 to 1500 (one pixel a plot unit).
struct AnnotationTest : ::testing::Test {
    // The layout comes after the clearing because it writes into the cleared model, including the
    // current section's start depth. It leaves the plot columns to the test, so the plot area's
    // left edge and width are set last.
    void SetUp() override {
        m = std::make_unique<Model>();
        ASSERT_TRUE(AllocateModel(*m));
        ClearModel(*m);
        LayOutCoreArea(*m);
        m->display.nPlotLeft = 1000;
        m->display.nAreaRight = 500;
    }
    CoreSection& cs() { return *m->pCurSection; }
    DisplayState& d() { return m->display; }
    // The map's operator[] reads an id that was never written as an empty text, and it bypasses
    // the check that the dialog has such a control. Expecting "" here therefore does not prove
    // that the edit was filled.
    std::string Edit(int id) { return dlg.texts[id]; }

    std::unique_ptr<Model> m;
    FakeUi ui;
    FakeCanvas canvas;
    // The stand-in of the dialog whose table is `controls`: a new one when
    // the test turns to another dialog.
    FakeToolDialog& As(std::span<const CtrlDef> controls) {
        // Tables are told apart by address, not content. Since shown starts out empty, the first
        // call builds a new dialog even for the table dlg was constructed with. A change of table
        // drops the texts, selections, ticks and close count, but the object stays the same, so
        // tests may also use dlg directly after a call.
        if (controls.data() != shown.data()) {
            dlg = FakeToolDialog(controls);
            shown = controls;
        }
        return dlg;
    }
    FakeToolDialog& As(ItemDialogKind kind) { return As(ItemControls(kind)); }

    // FakeToolDialog has no default constructor, so some table must be given here; the first call
    // of As replaces it.
    FakeToolDialog dlg{kHRegionControls};
    std::span<const CtrlDef> shown;
};

// A number may follow blanks and be followed by other text, but it must be finite and start within
// the first maxChars characters. The long row has fourteen zeros, so its fifteenth character is
// the 1 and the digits 234 are cut off.
TEST(ReadNumberText, ReadsLikeTheCLibraryWithinTheEditsText) {
    struct Case {
        const char* text;
        std::size_t maxChars;
        bool ok;
        double value;
    };
    const Case cases[] = {
        {"123.4", 15, true, 123.4},
        {"  -7.5mm", 15, true, -7.5},
        {"+12", 15, true, 12},
        {"1e3", 15, true, 1000},
        {"abc", 15, false, 99},
        {"", 15, false, 99},
        {"+-3", 15, false, 99},
        {"nan", 15, false, 99},
        {"inf", 15, false, 99},
        {"1e999", 15, false, 99},
        {"000000000000001234", 15, true, 1},  // only the first 15 characters count
        {"   ", 2, false, 99},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Preset to a value that no text gives: the refused rows expect 99 again, which shows that
        // a failed read leaves the caller's variable alone.
        double v = 99;
        EXPECT_EQ(ReadDoubleText(c.text, c.maxChars, v), c.ok);
        EXPECT_DOUBLE_EQ(v, c.value);
    }
    int n = 5;
    EXPECT_TRUE(ReadIntText(" 24pt", 15, n));
    EXPECT_EQ(n, 24);
    // Both refusals must leave the 24 from the read above, as the last check confirms.
    EXPECT_FALSE(ReadIntText("x24", 15, n));
    EXPECT_FALSE(ReadIntText("99999999999", 15, n));  // beyond an int
    EXPECT_EQ(n, 24);
}

// Edits hold absolute depths, while the section stores depths from its own start at 1000 mm:
// "1123.4" becomes 123.4. The fallback for a top works on the absolute value, so 0 is stored as 0
// - 1000 = -1000. In the row "nan" / "inf" the bottom takes that same 0 and also ends at -1000.
TEST_F(AnnotationTest, HorizontalRegionDepthEditsFallBackWhenNoNumber) {
    struct Case {
        const char* top;
        const char* bottom;
        float storedTop, storedBottom;
    };
    const Case cases[] = {
        {"1100", "1150", 100, 150},   {"1123.4", "1150", 123.4f, 150},
        {"abc", "1150", -1000, 150},   // a top that is no number reads as 0
        {"1120", "xyz", 120, 120},     // a bottom that is no number takes the top just read
        {"nan", "inf", -1000, -1000},  // neither is a finite number
        {"1e30", "1200", -1000, 200},  // beyond any depth
        {"1100", "", 100, 100},
    };
    OpenItemDialog(*m, ItemDialogKind::HRegion, As(ItemDialogKind::HRegion), canvas);
    // Storing does not move on to another item, so each row overwrites slot 0 and needs no reset.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.top) + " / " + c.bottom);
        dlg.texts[IDC_TOP_DEPTH] = c.top;
        dlg.texts[IDC_BOTTOM_DEPTH] = c.bottom;
        StoreCurrentItem(*m, ItemDialogKind::HRegion, As(ItemDialogKind::HRegion));
        EXPECT_FLOAT_EQ(cs().fHRegionTop[0], c.storedTop);
        EXPECT_FLOAT_EQ(cs().fHRegionBottom[0], c.storedBottom);
    }
}

// The depth loses the section start, as for regions, but the width is stored as typed. A width
// that is no number or is negative becomes 0, and one that is too large is cut to kMaxLineWidth.
TEST_F(AnnotationTest, HorizontalLineDepthAndWidthEdits) {
    OpenItemDialog(*m, ItemDialogKind::HLine, As(ItemDialogKind::HLine), canvas);
    struct Case {
        const char* depth;
        const char* width;
        float storedDepth;
        int storedWidth;
    };
    const Case cases[] = {
        {"1250.5", "2", 250.5f, 2},
        {"deep", "3", -1000, 3},
        {"1100", "wide", 100, 0},
        {"1100", "-4", 100, 0},
        {"1100", "100000", 100, kMaxLineWidth},  // a width is a loop count: bounded
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.depth) + " / " + c.width);
        dlg.texts[IDC_BOTTOM_DEPTH] = c.depth;
        dlg.texts[IDC_LINE_WIDTH] = c.width;
        StoreCurrentItem(*m, ItemDialogKind::HLine, As(ItemDialogKind::HLine));
        EXPECT_FLOAT_EQ(cs().fHLineDepth[0], c.storedDepth);
        EXPECT_EQ(cs().nHLineWidth[0], c.storedWidth);
    }
}

// Clearing closes the gap by copying each later slot one place down, then marks the last slot
// empty. With index 2 cleared, slot 2 gets top 30, bottom 35 and pattern 3 from slot 3, and so on
// up to slot 6. The current index then steps back by one.
TEST_F(AnnotationTest, ClearCurrentMovesLaterItemsDown) {
    for (int i = 0; i < kMaxHRegions; ++i) {
        cs().fHRegionTop[i] = float(10 * i);
        cs().fHRegionBottom[i] = float(10 * i + 5);
        cs().nHRegionPattern[i] = i;
    }
    d().nCurHRegion = 2;  // item 3
    ClearCurrentItem(*m, ItemDialogKind::HRegion, As(ItemDialogKind::HRegion));
    for (int i = 2; i < 7; ++i) {
        EXPECT_FLOAT_EQ(cs().fHRegionTop[i], float(10 * (i + 1)));
        EXPECT_FLOAT_EQ(cs().fHRegionBottom[i], float(10 * (i + 1) + 5));
        EXPECT_EQ(cs().nHRegionPattern[i], i + 1);
    }
    // A zero bottom is what marks a region slot as empty, so this one field is enough to free the
    // slot.
    EXPECT_FLOAT_EQ(cs().fHRegionBottom[7], 0);
    EXPECT_FLOAT_EQ(cs().fHRegionTop[7], 70);  // the rest of the emptied slot stays
    EXPECT_FLOAT_EQ(cs().fHRegionTop[1], 10);
    EXPECT_EQ(d().nCurHRegion, 1);
    EXPECT_EQ(dlg.closes, 1);
    EXPECT_EQ(d().bChangesMade, 1);

    // The index cannot go below 0: the first item stays current, and slot 0 takes the top of 10
    // that was in slot 1.
    d().nCurHRegion = 0;
    ClearCurrentItem(*m, ItemDialogKind::HRegion, As(ItemDialogKind::HRegion));
    EXPECT_EQ(d().nCurHRegion, 0);
    EXPECT_FLOAT_EQ(cs().fHRegionTop[0], 10);

    for (int i = 0; i < kMaxVLines; ++i) cs().nVLinePos[i] = 100 + i;
    d().nCurVLine = 9;  // line 10
    ClearCurrentItem(*m, ItemDialogKind::VLine, As(ItemDialogKind::VLine));
    EXPECT_EQ(cs().nVLinePos[9], 0);
    EXPECT_EQ(cs().nVLinePos[8], 108);
    EXPECT_EQ(d().nCurVLine, 8);

    // The second-to-last line is cleared, so one move is left to do: depth and width 8 go from
    // slot 7 to slot 6, and the depth of slot 7 becomes 0.
    cs().fHLineDepth = {1, 2, 3, 4, 5, 6, 7, 8};
    cs().nHLineWidth = {1, 2, 3, 4, 5, 6, 7, 8};
    d().nCurHLine = 6;
    ClearCurrentItem(*m, ItemDialogKind::HLine, As(ItemDialogKind::HLine));
    EXPECT_FLOAT_EQ(cs().fHLineDepth[6], 8);
    EXPECT_EQ(cs().nHLineWidth[6], 8);
    EXPECT_FLOAT_EQ(cs().fHLineDepth[7], 0);

    // A vertical region is marked empty by its right edge, as a horizontal one is by its bottom.
    cs().fVRegionRight = {1, 2, 3, 4, 5, 6, 7, 8};
    d().nCurVRegion = 7;
    ClearCurrentItem(*m, ItemDialogKind::VRegion, As(ItemDialogKind::VRegion));
    EXPECT_FLOAT_EQ(cs().fVRegionRight[7], 0);
    EXPECT_FLOAT_EQ(cs().fVRegionRight[6], 7);
    EXPECT_EQ(d().nCurVRegion, 6);
}

// Switching stores the old item before showing the new one. An empty region shows 1000 in both
// edits, the section start plus 0, and storing that gives 1000 - 1000 = 0, so the bottom still
// says empty.
TEST_F(AnnotationTest, SwitchingFromAnUntouchedEmptyRegionKeepsItEmpty) {
    OpenItemDialog(*m, ItemDialogKind::HRegion, As(ItemDialogKind::HRegion), canvas);
    EXPECT_EQ(Edit(IDC_TOP_DEPTH), "1000");
    EXPECT_EQ(Edit(IDC_BOTTOM_DEPTH), "1000");
    EXPECT_TRUE(canvas.shown.empty());
    SwitchItem(*m, ui, ItemDialogKind::HRegion, dlg, canvas, IDC_ITEM_FIRST + 1);
    EXPECT_FLOAT_EQ(cs().fHRegionBottom[0], 0);
    EXPECT_EQ(d().nCurHRegion, 1);
    EXPECT_EQ(ui.invalidations, 1);
}

// The edit shows whole millimetres, while a typed fraction is stored in full. The first switch
// stores 123.4 - 100 = 23.4; coming back shows 123.
TEST_F(AnnotationTest, TypedDepthIsStoredAsTypedAndAsShownOnTheNextSwitch) {
    cs().nSectionStartDepth = 100;
    OpenItemDialog(*m, ItemDialogKind::HRegion, As(ItemDialogKind::HRegion), canvas);
    dlg.texts[IDC_TOP_DEPTH] = "123.4";
    dlg.texts[IDC_BOTTOM_DEPTH] = "150";
    dlg.selections[IDC_PATTERN] = 5;
    SwitchItem(*m, ui, ItemDialogKind::HRegion, dlg, canvas, IDC_ITEM_FIRST + 1);
    EXPECT_FLOAT_EQ(cs().fHRegionTop[0], 23.4f);
    EXPECT_EQ(cs().nHRegionPattern[0], 5);
    SwitchItem(*m, ui, ItemDialogKind::HRegion, dlg, canvas, IDC_ITEM_FIRST);
    EXPECT_EQ(Edit(IDC_TOP_DEPTH), "123");
    EXPECT_EQ(dlg.selections[IDC_PATTERN], 5);  // the stored pattern is selected again
    // Shown from y(23.4 mm) = 147 to y(50 mm) = 200.
    EXPECT_EQ(d().rcDrag.top, 147);
    EXPECT_EQ(d().rcDrag.bottom, 200);
    ASSERT_EQ(canvas.shown.size(), 1u);
    // The switch stores what the edit now shows, not the value kept in the section, so the
    // untouched region moves from 23.4 to 123 - 100 = 23.
    SwitchItem(*m, ui, ItemDialogKind::HRegion, dlg, canvas, IDC_ITEM_FIRST + 1);
    EXPECT_FLOAT_EQ(cs().fHRegionTop[0], 23.0f);
    EXPECT_TRUE(canvas.shown.empty());  // region 2 is empty: no frame
}

// The width edit is not refilled on a switch, unlike the depth edit, so a width typed for one line
// carries over to the next line that is stored.
TEST_F(AnnotationTest, LineWidthShownIsStoredIntoTheNextLine) {
    OpenItemDialog(*m, ItemDialogKind::HLine, As(ItemDialogKind::HLine), canvas);
    EXPECT_EQ(Edit(IDC_LINE_WIDTH), "1");
    // Opening the dialog writes the default width into the model as well as into the edit, before
    // anything is stored by the user.
    EXPECT_EQ(cs().nHLineWidth[0], 1);
    EXPECT_EQ(dlg.selections[IDC_LINE_FORMAT], 0);
    EXPECT_TRUE(dlg.checks[IDC_ITEM_FIRST]);
    dlg.texts[IDC_LINE_WIDTH] = "3";
    dlg.texts[IDC_BOTTOM_DEPTH] = "1200";
    SwitchItem(*m, ui, ItemDialogKind::HLine, dlg, canvas, IDC_ITEM_FIRST + 1);
    EXPECT_EQ(Edit(IDC_LINE_WIDTH), "3");  // not reloaded
    EXPECT_EQ(Edit(IDC_BOTTOM_DEPTH), "1000.0");
    FinishItemDialog(*m, ItemDialogKind::HLine, As(ItemDialogKind::HLine));
    EXPECT_EQ(cs().nHLineWidth[0], 3);
    EXPECT_EQ(cs().nHLineWidth[1], 3);
    EXPECT_EQ(dlg.closes, 1);
    EXPECT_EQ(d().bChangesMade, 1);
}

// Opening leaves no rectangle in rcDrag, and finishing without one must not fill the slot, not
// even its pattern.
TEST_F(AnnotationTest, VerticalRegionWithoutRectangleStaysEmpty) {
    OpenItemDialog(*m, ItemDialogKind::VRegion, As(ItemDialogKind::VRegion), canvas);
    EXPECT_EQ(d().bVerticalTool, 1);
    EXPECT_EQ(d().bVRegionTool, 1);
    FinishItemDialog(*m, ItemDialogKind::VRegion, As(ItemDialogKind::VRegion));
    EXPECT_TRUE(ItemSlotEmpty(*m, ItemDialogKind::VRegion, 0));
    EXPECT_EQ(cs().nVRegionPattern[0], 0);

    // With a rectangle: positions from its edges, in plot units.
    d().rcDrag = Rect{1100, 100, 1250, 1150};
    // The plot area starts at x 1000 with one pixel a unit, so the edges 1100 and 1250 become 100
    // and 250.
    StoreCurrentItem(*m, ItemDialogKind::VRegion, As(ItemDialogKind::VRegion));
    EXPECT_FLOAT_EQ(cs().fVRegionLeft[0], 100);
    EXPECT_FLOAT_EQ(cs().fVRegionRight[0], 250);
}

// Depths become y at two pixels a millimetre below 100: 50 mm gives 200 and 80 mm gives 260. The
// frame runs across the page between its margins, from 30 to 1600 - 20 = 1580.
TEST_F(AnnotationTest, ShowRoutinesPlaceTheCurrentItem) {
    cs().fHRegionTop[0] = 50;
    cs().fHRegionBottom[0] = 80;
    ShowCurrentHRegion(*m, As(kHRegionControls), canvas);
    EXPECT_EQ(d().rcDrag.left, 30);
    EXPECT_EQ(d().rcDrag.top, 200);
    EXPECT_EQ(d().rcDrag.right, 1580);
    EXPECT_EQ(d().rcDrag.bottom, 260);
    EXPECT_EQ(Edit(IDC_TOP_DEPTH), "1050");

    // In the expanded view from 60 mm, y is measured from there.
    d().bExpanded = 1;
    // The 1000 pixels now cover 100 mm, ten pixels a millimetre. The top at 50 mm lies above the
    // view and is not clipped: 100 + (50 - 60) * 10 = 0, while 80 mm gives 300.
    d().fExpandTop = 60;
    d().fDisplaySpan = 100;
    ShowCurrentHRegion(*m, As(kHRegionControls), canvas);
    EXPECT_EQ(d().rcDrag.top, 0);
    EXPECT_EQ(d().rcDrag.bottom, 300);
    d().bExpanded = 0;
    d().fDisplaySpan = 500;

    cs().fHLineDepth[0] = 25.25f;
    ShowCurrentHLine(*m, As(kHLineControls), canvas);
    EXPECT_EQ(d().rcDrag.top, 150);
    EXPECT_EQ(d().rcDrag.bottom, 151);  // y = 100 + 50.5 rounded
    // 1025.25 is exact in binary and lies halfway between two one-decimal texts; the even digit is
    // chosen.
    EXPECT_EQ(Edit(IDC_BOTTOM_DEPTH), "1025.2");

    // The frame reaches two pixels to each side of the line at 1000 + 200, and down to the bottom
    // margin at 1200 - 50.
    cs().nVLinePos[0] = 200;
    ShowCurrentVLine(*m, canvas);
    EXPECT_EQ(d().rcDrag.left, 1198);
    EXPECT_EQ(d().rcDrag.right, 1202);
    EXPECT_EQ(d().rcDrag.top, 100);
    EXPECT_EQ(d().rcDrag.bottom, 1150);

    cs().fVRegionLeft[0] = 10;
    cs().fVRegionRight[0] = 20;
    ShowCurrentVRegion(*m, canvas);
    EXPECT_EQ(d().rcDrag.left, 1010);
    EXPECT_EQ(d().rcDrag.right, 1020);

    // Only the last frame is on the page.
    ASSERT_EQ(canvas.shown.size(), 1u);
    // Focus rectangles are drawn by XOR, so a frame vanishes only when the identical rectangle is
    // drawn again. Each show routine must therefore erase the old rcDrag before it changes it;
    // otherwise earlier frames would remain in shown.
    EXPECT_TRUE(FakeCanvas::Same(canvas.shown[0], d().rcDrag));
}

// The stored position is the rectangle's left edge in plot units plus two: 1199 - 1000 + 2 = 201.
// This undoes the two pixels by which a shown line's frame starts to its left, so a line at 200,
// framed from 1198, would be stored as 200 again.
TEST_F(AnnotationTest, VerticalLineStoresItsPositionPlusTwo) {
    OpenItemDialog(*m, ItemDialogKind::VLine, As(ItemDialogKind::VLine), canvas);
    d().rcDrag = Rect{1199, 100, 1201, 1150};
    dlg.selections[IDC_LINE_FORMAT] = 1;
    dlg.texts[IDC_LINE_WIDTH] = "2";
    FinishItemDialog(*m, ItemDialogKind::VLine, As(ItemDialogKind::VLine));
    EXPECT_EQ(cs().nVLinePos[0], 201);
    EXPECT_EQ(cs().nVLineFormat[0], 1);
    EXPECT_EQ(cs().nVLineWidth[0], 2);
}

TEST_F(AnnotationTest, CloseDiscardsEditsAndReleasesTheMouse) {
    OpenItemDialog(*m, ItemDialogKind::HRegion, As(ItemDialogKind::HRegion), canvas);
    EXPECT_EQ(d().bMouseTool, 1);
    EXPECT_EQ(d().bDepthBandTool, 1);
    dlg.texts[IDC_BOTTOM_DEPTH] = "1200";
    d().rcDrag = Rect{30, 100, 1580, 300};
    // Closing is not given the dialog, so the typed 1200 cannot reach the section and the bottom
    // stays 0.
    CloseItemDialog(*m, ui, ItemDialogKind::HRegion);
    EXPECT_EQ(d().bMouseTool, 0);
    EXPECT_EQ(d().bDepthBandTool, 0);
    EXPECT_EQ(d().rcDrag.right, 0);
    EXPECT_FLOAT_EQ(cs().fHRegionBottom[0], 0);
    EXPECT_EQ(ui.invalidations, 1);

    OpenItemDialog(*m, ItemDialogKind::HLine, As(ItemDialogKind::HLine), canvas);
    CloseItemDialog(*m, ui, ItemDialogKind::HLine);
    OpenItemDialog(*m, ItemDialogKind::VLine, As(ItemDialogKind::VLine), canvas);
    CloseItemDialog(*m, ui, ItemDialogKind::VLine);
    EXPECT_EQ(d().bDepthLineTool, 0);
    EXPECT_EQ(d().bVerticalTool, 0);
    EXPECT_FALSE(ItemDialogIsCurrentDialog(ItemDialogKind::VLine));
}

// Titles and text fields are stored edit by edit, from the text passed in, rather than when the
// dialog closes. The main title is cut to its first 31 characters.
TEST_F(AnnotationTest, TitleAndTextFieldsStoreOnFocusLoss) {
    OpenTitleDialog(*m, TitleVariant::Main, As(kTitleControls));
    EXPECT_EQ(d().bMainTitleDialog, 1);
    EXPECT_EQ(Edit(IDC_FONT_SIZE), "14");
    StoreTitleText(*m, TitleVariant::Main, "A title that is far longer than thirty-one characters");
    EXPECT_EQ(std::string(d().szMainTitle), "A title that is far longer than");
    struct SizeCase {
        const char* text;
        int size;
    };
    // The rows run in order on one stored size: "big" is no number and keeps the 24 set by the row
    // before.
    for (const SizeCase& c :
         {SizeCase{"24", 24}, SizeCase{"big", 24}, SizeCase{"99999", kMaxFontSize}, SizeCase{" 10 pt", 10}}) {
        StoreTitleFontSize(*m, TitleVariant::Main, c.text);
        EXPECT_EQ(d().nMainTitleFontSize, c.size) << c.text;
    }
    CloseTitleDialog(*m, ui, TitleVariant::Main);
    EXPECT_EQ(d().bMainTitleDialog, 0);

    std::strcpy(cs().szSectionTitle, "S7");
    // The table is the same as for the main title, so As keeps the dialog with its old texts. The
    // size 8 and the text S7 show that opening refills both edits.
    OpenTitleDialog(*m, TitleVariant::Section, As(kTitleControls));
    EXPECT_EQ(Edit(IDC_FONT_SIZE), "8");
    EXPECT_EQ(Edit(IDC_ITEM_TEXT), "S7");
    StoreTitleText(*m, TitleVariant::Section, "Section seven");
    StoreTitleFontSize(*m, TitleVariant::Section, "12");
    EXPECT_EQ(std::string(cs().szSectionTitle), "Section seven");
    EXPECT_EQ(cs().nSectionTitleFontSize, 12);

    OpenTextFieldDialog(*m, As(kTextFieldControls));
    EXPECT_TRUE(dlg.checks[IDC_ITEM_FIRST]);
    EXPECT_EQ(Edit(IDC_FONT_SIZE), "10");
    StoreTextFieldText(*m, "first");
    StoreTextFieldFontSize(*m, "18");
    // Each text field has its own text and size, so field 4 still shows the default 10 after field
    // 0 was given 18.
    SwitchTextField(*m, dlg, IDC_ITEM_FIRST + 4);
    EXPECT_EQ(d().nCurTextField, 4);
    EXPECT_EQ(Edit(IDC_ITEM_TEXT), "");
    EXPECT_EQ(Edit(IDC_FONT_SIZE), "10");
    StoreTextFieldText(*m, "fifth");
    SwitchTextField(*m, dlg, IDC_ITEM_FIRST);
    EXPECT_EQ(Edit(IDC_ITEM_TEXT), "first");
    EXPECT_EQ(Edit(IDC_FONT_SIZE), "18");
    EXPECT_EQ(std::string(d().szTextField[4]), "fifth");
    // An id past the last field must leave the index alone, because later stores write to the
    // field it names.
    SwitchTextField(*m, dlg, IDC_ITEM_FIRST + 8);  // no such field
    EXPECT_EQ(d().nCurTextField, 0);
}

TEST_F(AnnotationTest, YScaleApplyRules) {
    d().nScalePlot = 1;
    d().dPlotYMax[1] = 250;
    d().dPlotOffset[1] = 20;
    std::strcpy(d().szElementName[2], "Fe");
    std::strcpy(d().szElementName[4], "Ti");
    // Element numbers count from 1 while the names are indexed from 0, so number 3 is the "Fe" at
    // index 2 and divisor 5 the "Ti" at index 4.
    m->defaults.nPlotElement[1] = 3;
    m->defaults.nPlotDivisor[1] = 5;
    EXPECT_EQ(YScaleCaption(*m, 1), "Set Scale for Fe");
    m->defaults.bPlotRatio[1] = 1;
    EXPECT_EQ(YScaleCaption(*m, 1), "Set Scale for Fe/Ti");

    OpenYScaleDialog(*m, As(kYScaleControls));
    EXPECT_EQ(Edit(IDC_Y_MAX), "250");
    EXPECT_EQ(Edit(IDC_Y_OFFSET), " 20");
    EXPECT_FALSE(dlg.IsChecked(IDC_Y_AUTO));

    struct Case {
        const char* max;
        const char* offset;
        bool bAuto;
        double storedMax, storedOffset;
        int manual;
    };
    // The rows build on one another: a text that is no finite number keeps what the plot had, so
    // the "lots" and "nan" rows expect the 500 and 0 of the row before them. An offset at or above
    // the maximum lifts the maximum to the offset plus 1, as 150 gives 151.
    const Case cases[] = {
        {"300", "10", false, 300, 10, 1},
        {"100", "100", false, 101, 100, 1},  // offset not below the maximum
        {"100", "150", false, 151, 150, 1},
        {"500", "0", true, 500, 0, 0},    // typed values kept, the plot scales itself
        {"lots", "x", false, 500, 0, 1},  // no numbers: unchanged
        {"nan", "-inf", false, 500, 0, 1},
        {"2.5e3", "-1", false, 2500, -1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.max) + " / " + c.offset);
        dlg.texts[IDC_Y_MAX] = c.max;
        dlg.texts[IDC_Y_OFFSET] = c.offset;
        dlg.checks[IDC_Y_AUTO] = c.bAuto;
        ApplyYScale(*m, ui, dlg);
        EXPECT_DOUBLE_EQ(d().dPlotYMax[1], c.storedMax);
        EXPECT_DOUBLE_EQ(d().dPlotOffset[1], c.storedOffset);
        EXPECT_EQ(d().bPlotManualScale[1], c.manual);
        EXPECT_EQ(d().bRecalcPlots, 1);
    }
    // Applying leaves the dialog open. Finishing applies once more and then closes it, hence one
    // invalidation more than there are rows.
    EXPECT_EQ(dlg.closes, 0);
    FinishYScale(*m, ui, dlg);
    EXPECT_EQ(dlg.closes, 1);
    EXPECT_EQ(ui.invalidations, int(std::size(cases)) + 1);
}

// With 500 points over 500 mm, a point is one millimetre: y 300 is (300 - 100) / 2 = 100 mm, so
// point 100 at depth 1100. Columns are 250 wide from x 1000, so x 1100 falls in plot 0 and x 1300
// in plot 1. At y 1100 the index would be 500, one past the last point, so only the position is
// given.
TEST_F(AnnotationTest, ReadoutLines) {
    cs().nPoints = 500;
    d().nPlots = 2;
    d().nPlotWidth = 250;
    std::strcpy(d().szElementName[0], "Fe");
    std::strcpy(d().szElementName[1], "Surface");
    m->defaults.nPlotElement[0] = 1;
    m->defaults.nPlotElement[1] = 2;
    cs().ElementValue(0, 100) = 1234.5f;
    cs().ElementValue(1, 100) = 0.256f;
    struct Case {
        const char* name;
        Point p;
        const char* position;
        const char* file;
        const char* value;
    };
    const Case cases[] = {
        {"counts, rounded", {1100, 300}, "Position is 1100 mm", "File L000100.spe", "Fe:- 1235"},
        {"a surface value", {1300, 300}, "Position is 1100 mm", "File L000100.spe", "Surface:- 0.26"},
        {"no plot column under the pointer", {800, 300}, "Position is 1100 mm", "File L000100.spe", ""},
        {"below the last point", {1100, 1100}, "Position is 1500 mm", "", ""},
        {"above the core area", {1100, 98}, "Position is 999 mm", "", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const ReadoutText r = ComputeReadout(*m, c.p);
        EXPECT_EQ(r.position, c.position);
        EXPECT_EQ(r.file, c.file);
        EXPECT_EQ(r.value, c.value);
    }

    // A ratio plot shows its computed value in short exponent form.
    m->defaults.bPlotRatio[0] = 1;
    m->pPlotValues[100] = 0.000123;
    EXPECT_EQ(ComputeReadout(*m, {1100, 300}).value, "Fe:- 1.23e-4");
    m->defaults.bPlotRatio[0] = 0;
    // With the ratio off, this plot mode also takes its value from the computed array instead of
    // the element's counts.
    m->defaults.nPlotMode[0] = 2;
    m->pPlotValues[100] = 45600;
    EXPECT_EQ(ComputeReadout(*m, {1100, 300}).value, "Fe:- 4.56e+4");

    // A missing value, read or computed, shows none.
    m->defaults.nPlotMode[0] = 0;
    cs().ElementValue(1, 100) = std::numeric_limits<float>::quiet_NaN();
    EXPECT_EQ(ComputeReadout(*m, {1300, 300}).value, "");
    // Turning the ratio on again sends the lookup to the computed array, so the missing value is
    // tested on both paths.
    m->defaults.bPlotRatio[0] = 1;
    m->pPlotValues[100] = std::numeric_limits<double>::quiet_NaN();
    EXPECT_EQ(ComputeReadout(*m, {1100, 300}).value, "");
    m->defaults.bPlotRatio[0] = 0;

    // Expanded: the point index and the depth start at the interval's top.
    d().bExpanded = 1;
    // y 600 is halfway down the view: 50 mm below its top at 100 mm gives depth 1150, and 50
    // points past the first increment gives file 150.
    d().nFirstIncrement = 100;
    d().nLastIncrement = 200;
    d().fExpandTop = 100;
    d().fDisplaySpan = 100;
    const ReadoutText r = ComputeReadout(*m, {800, 600});
    EXPECT_EQ(r.file, "File L000150.spe");
    EXPECT_EQ(r.position, "Position is 1150 mm");
}

// The C library prints at least two exponent digits, so 2.0 comes as e+00. One digit must remain
// even when all are zeros, and the sign is kept.
TEST(FormatShortExponent, DropsLeadingZerosOfTheExponent) {
    EXPECT_EQ(FormatShortExponent(1.5e-10), "1.50e-10");
    EXPECT_EQ(FormatShortExponent(2.0), "2.00e+0");
    EXPECT_EQ(FormatShortExponent(-3.25e7), "-3.25e+7");
}

}  // namespace
