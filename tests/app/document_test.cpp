/*
 * Loads images into a cleared model and checks what the after-load step and the new-document
 * command make of it. A test sets an image's size, calls UpdateAfterLoad, and reads back the
 * points, depths, tick spacing and menu state derived from it; the last argument is true after a
 * radiograph and false after an optical image. NewDocument undoes that state, asking first when
 * changes are pending. The fake UI supplies scripted answers and records messages, check marks and
 * enabled menus, while the fake printer list decides whether PDF printing is offered. The helpers
 * for step size, tick spacing and printer names are checked with tables.
 */
#include "app/document.h"

#include <gtest/gtest.h>

#include <limits>
#include <memory>

#include "app/view.h"
#include "app_fakes.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

struct DocumentTest : ::testing::Test {
    // Tests that loop over cases call this again by hand to get a fresh model for each row. It
    // replaces the model alone; ui and printers carry their state on to the next row.
    void SetUp() override { m = NewClearedModel(); }

    // A radiograph of the given height, as a reader leaves it.
    void GiveRadiograph(int height, int rowsPerPoint) {
        RadiographImage& r = *m->pCurRadiograph;
        r.nWidth = 4;
        r.nHeight = height;
        // The cast widens the product before it is multiplied. ASSERT_TRUE returns from the
        // function it stands in, so this helper has to return void.
        ASSERT_TRUE(r.pSamples.allocateZeroed(std::size_t(4) * height));
        // This divides the image height into data points: 11250 rows at 5 rows per point give 2250
        // points.
        m->misc.nRowsPerDataPoint = rowsPerPoint;
    }

    std::unique_ptr<Model> m;
    FakeUi ui;
    FakePrinters printers;
};

TEST_F(DocumentTest, DeclinedQuestionKeepsEverything) {
    GiveRadiograph(1000, 1);
    UpdateAfterLoad(*m, ui, true);
    m->display.bChangesMade = 1;
    m->display.nZoom = 4;
    // The copy is taken after the load, so both fakes start from the same counts and menu state.
    // Only the copy sees the question, which leaves ui as the baseline for the comparisons at the
    // end.
    FakeUi asked = ui;
    asked.answers = {IDNO};

    EXPECT_EQ(NewDocument(*m, asked, printers), 0);

    ASSERT_EQ(asked.messages.size(), 1u);
    EXPECT_EQ(asked.messages[0].text, "Do you want to continue without saving changes made?");
    EXPECT_EQ(asked.messages[0].caption, "");
    // The mask drops the icon and other flag bits, so the check covers the buttons alone.
    EXPECT_EQ(asked.messages[0].uType & MB_BUTTONMASK, MB_YESNO);
    EXPECT_EQ(m->pCurSection->nPoints, 1000);
    EXPECT_EQ(m->pCurRadiograph->nHeight, 1000);
    EXPECT_FALSE(m->pCurRadiograph->pSamples.empty());
    EXPECT_EQ(m->display.nZoom, 4);
    EXPECT_EQ(asked.invalidations, ui.invalidations);
    EXPECT_EQ(asked.disabledPositions, ui.disabledPositions);
    EXPECT_EQ(asked.disabledItems, ui.disabledItems);
}

TEST_F(DocumentTest, AcceptedNewClearsAndResetsMenus) {
    GiveRadiograph(1000, 1);
    UpdateAfterLoad(*m, ui, true);
    m->display.bChangesMade = 1;
    ui.answers = {IDYES};
    printers.names = {"Office laser", "PDF"};
    // The check mark and nZoom are separate state, so both are moved away from 100 % here to show
    // that both are reset.
    ui.CheckMenuItem(IDM_ZOOM_800, true);
    m->display.nZoom = 8;
    ToggleOverlay(*m, ui, IDM_OVERLAY_AND);
    ASSERT_TRUE(ui.ItemChecked(IDM_OVERLAY_AND));

    EXPECT_EQ(NewDocument(*m, ui, printers), 1);

    // The overlay is off and its mark goes with it.
    EXPECT_EQ(m->display.bOverlayAnd, 0);
    EXPECT_FALSE(ui.ItemChecked(IDM_OVERLAY_AND));
    EXPECT_FALSE(ui.ItemChecked(IDM_OVERLAY_OR));

    // The cleared page is at 100 % and the check mark says so.
    EXPECT_EQ(m->display.nZoom, 1);
    EXPECT_TRUE(ui.ItemChecked(IDM_ZOOM_100));
    EXPECT_FALSE(ui.ItemChecked(IDM_ZOOM_800));

    EXPECT_EQ(m->pCurSection->nPoints, 0);
    EXPECT_TRUE(m->pCurRadiograph->pSamples.empty());
    EXPECT_EQ(m->display.bChangesMade, 0);
    EXPECT_GE(ui.invalidations, 1);
    // The positions that need an image are off, while the File menu lies outside this range and
    // stays usable.
    for (int pos = 1; pos <= 8; ++pos) EXPECT_FALSE(ui.PositionEnabled(pos)) << pos;
    EXPECT_TRUE(ui.PositionEnabled(MENU_POS_FILE));
    EXPECT_TRUE(ui.ItemEnabled(IDM_SECTION_TITLE));
    EXPECT_FALSE(ui.ItemEnabled(IDM_MAIN_TITLE));
    EXPECT_FALSE(ui.ItemEnabled(IDM_PRINT));
    EXPECT_FALSE(ui.ItemEnabled(IDM_SAVE_IMAGE));
    EXPECT_FALSE(ui.ItemEnabled(IDM_COPY_CLIPBOARD));
    // PDF printing depends on the printer list and not on a loaded image: the name "PDF" is in the
    // list, so it is enabled even on the cleared page.
    EXPECT_TRUE(ui.ItemEnabled(IDM_PRINT_PDF));
}

// With bChangesMade clear, NewDocument goes ahead and returns 1 without using a scripted answer.
TEST_F(DocumentTest, NoQuestionWithoutChanges) {
    EXPECT_EQ(NewDocument(*m, ui, printers), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_FALSE(ui.ItemEnabled(IDM_PRINT_PDF));  // no printer at all
}

// A printer counts when its name contains "PDF" anywhere, in capitals, so "My PDF Writer" matches
// and "cups-pdf" does not.
TEST(PdfPrinterTest, NameRulesAndListCapacity) {
    struct Case {
        std::vector<std::string> names;
        bool found;
    };
    // The match is the 41st and last name, so a search that stopped early would miss it.
    std::vector<std::string> longList(40, "Office printer on floor 3");
    longList.push_back("PDF");
    const std::vector<Case> cases = {
        {{}, false},
        {{"Office"}, false},
        {{"cups-pdf"}, false},  // the match is case-sensitive
        {{"Office", "My PDF Writer"}, true},
        {{"PDF"}, true},
        // A long list is searched whole.
        {longList, true},
    };
    for (const Case& c : cases) EXPECT_EQ(FindPdfPrinter(c.names), c.found) << c.names.size();
}

TEST(StepSizeTest, LeadingMicrometresOnlyWithASpace) {
    struct Case {
        const char* text;
        double step;
    };
    // The leading number is divided by 1000 to give millimetres, so "200 microns" is 0.2. Zero,
    // negative numbers and anything above 100000 micrometres fall back to 1 mm; 100000 itself is
    // still accepted and gives 100 mm.
    const Case cases[] = {
        {"", 1.0},
        {"200", 1.0},  // a bare number without a space
        {"200 microns", 0.2},
        {"0 microns", 1.0},
        {"abc def", 1.0},
        {"125 um", 0.125},
        // Beyond what a scanner steps: the default.
        {"125000000000 microns", 1.0},
        {"-200 microns", 1.0},
        {"100000 microns", 100.0},
        {"100001 microns", 1.0},
    };
    for (const Case& c : cases) EXPECT_DOUBLE_EQ(StepFromStepSize(c.text), c.step) << c.text;
}

TEST(TickSpacingTest, ByLength) {
    // Each limit belongs to the coarser spacing: 299.9 mm gives 5 but 300 gives 10, and 599.9
    // gives 10 but 600 gives 25.
    const std::pair<double, int> cases[] = {{0, 5},      {299.9, 5}, {300, 10}, {450, 10},
                                            {599.9, 10}, {600, 25},  {1500, 25}};
    for (auto [length, tick] : cases) EXPECT_EQ(TickSpacingForLength(length), tick) << length;
}

// Values outside plus or minus 100000 mm end at the nearer limit. NaN compares false with both
// limits, so a plain range check would let it through; it has to become 0.
TEST_F(DocumentTest, StoredStartCoordinateIsHeldToTheScannerTrack) {
    // miscdata.def carries the coordinate between runs; it is not checked there.
    const std::pair<float, float> cases[] = {{1e11f, 100000.0f},
                                             {2147483520.0f, 100000.0f},
                                             {-3e9f, -100000.0f},
                                             {std::numeric_limits<float>::quiet_NaN(), 0.0f},
                                             {1203.6f, 1203.6f}};
    for (auto [stored, start] : cases) {
        SCOPED_TRACE(stored);
        SetUp();
        GiveRadiograph(100, 1);
        m->misc.fXrfStartCoord = stored;
        UpdateAfterLoad(*m, ui, true);
        EXPECT_FLOAT_EQ(m->pCurSection->fDataStart, start);
        // The whole-number depth is rounded from the limited start, not the stored value, which
        // could lie outside the int range.
        EXPECT_EQ(m->pCurSection->nSectionStartDepth, RoundToInt(double(start)));
    }
}

// 11250 rows at 5 per point make 2250 points, and at 0.2 mm each the section is 450 mm long. The
// last point starts one step before the end, at 2249 x 0.2 = 449.8 mm, and the end coordinate is
// 1203.6 + 450 = 1653.6.
TEST_F(DocumentTest, RadiographLoadDerivesSection) {
    GiveRadiograph(2250 * 5, 5);
    SetText(m->pCurSection->szStepSize, "200 microns");
    m->misc.fXrfStartCoord = 1203.6f;
    m->defaults.bDisplayRadiographData = 1;

    UpdateAfterLoad(*m, ui, true);

    const CoreSection& s = *m->pCurSection;
    const DisplayState& d = m->display;
    EXPECT_EQ(s.nPoints, 2250);
    EXPECT_FLOAT_EQ(d.fSectionLength[0], 450.0f);
    EXPECT_FLOAT_EQ(d.fDisplaySpan, 450.0f);
    EXPECT_FLOAT_EQ(d.fTotalLength, 450.0f);
    EXPECT_EQ(d.nTickSpacing, 10);  // a 450 mm section
    EXPECT_EQ(s.nSectionStartDepth, 1204);
    EXPECT_FLOAT_EQ(s.fDataStart, 1203.6f);
    EXPECT_FLOAT_EQ(s.fPointDepth[2249], 449.8f);
    EXPECT_FLOAT_EQ(m->misc.fXrfEndCoord, 1653.6f);
    EXPECT_EQ(d.nLastIncrement, 2250);
    EXPECT_EQ(d.nPlots, 1);
    // The plot's element number is one more than the index of its name, so 2 goes with
    // szElementName[1].
    EXPECT_EQ(m->defaults.nPlotElement[0], 2);
    EXPECT_STREQ(d.szElementName[1], "Radiograph");
    EXPECT_STREQ(d.szElementName[0], " ");
    for (int pos : {1, 2, 4, 6, 8}) EXPECT_TRUE(ui.PositionEnabled(pos)) << pos;
}

TEST_F(DocumentTest, TickSpacingOf600mmSectionAndKeptWhenSet) {
    GiveRadiograph(3000, 1);
    SetText(m->pCurSection->szStepSize, "200 microns");
    UpdateAfterLoad(*m, ui, true);
    EXPECT_EQ(m->display.nTickSpacing, 25);

    // The 600 mm length alone would give 25 again, so a 5 that survives the second call shows that
    // a spacing already set is not derived anew.
    m->display.nTickSpacing = 5;
    UpdateAfterLoad(*m, ui, true);
    EXPECT_EQ(m->display.nTickSpacing, 5);
}

TEST_F(DocumentTest, AfterNewALoadEnablesPrintAndMainTitleAgain) {
    ASSERT_EQ(NewDocument(*m, ui, printers), 1);
    ASSERT_FALSE(ui.ItemEnabled(IDM_PRINT));
    GiveRadiograph(500, 1);
    UpdateAfterLoad(*m, ui, true);
    EXPECT_TRUE(ui.ItemEnabled(IDM_PRINT));
    EXPECT_TRUE(ui.ItemEnabled(IDM_SAVE_IMAGE));
    EXPECT_TRUE(ui.ItemEnabled(IDM_COPY_CLIPBOARD));
    EXPECT_TRUE(ui.ItemEnabled(IDM_MAIN_TITLE));
}

// A cancelled optical read still runs the after-load step. There is no image height to scale by,
// so the width label must stay 0.
TEST_F(DocumentTest, OpticalWithoutImageStillEnablesMenus) {
    ASSERT_EQ(NewDocument(*m, ui, printers), 1);
    UpdateAfterLoad(*m, ui, false);  // the optical read was cancelled
    for (int pos : {MENU_POS_ZOOM, MENU_POS_EXPAND, MENU_POS_OPTICAL, MENU_POS_DEFINE_REGION, MENU_POS_EDIT})
        EXPECT_TRUE(ui.PositionEnabled(pos)) << pos;
    EXPECT_FALSE(ui.PositionEnabled(MENU_POS_RADIOGRAPH));
    EXPECT_EQ(m->pCurSection->nPoints, 0);
    EXPECT_EQ(m->pCurSection->fOpticalWidthLabel, 0.0f);
}

TEST_F(DocumentTest, OpticalAfterRadiographKeepsPointsAndLabelsWidth) {
    GiveRadiograph(1000, 1);
    UpdateAfterLoad(*m, ui, true);
    // The 2000 optical rows span the radiograph's 1000 mm, so a pixel is 0.5 mm and 300 of them
    // are 150 mm. The optical height must not replace the 1000 points.
    m->pCurOptical->nWidth = 300;
    m->pCurOptical->nHeight = 2000;
    UpdateAfterLoad(*m, ui, false);
    EXPECT_EQ(m->pCurSection->nPoints, 1000);
    // 1000 mm long, 300 of 2000 rows wide, in cm.
    EXPECT_FLOAT_EQ(m->pCurSection->fOpticalWidthLabel, 15.0f);
}

TEST_F(DocumentTest, LongTiffRadiographMergesRowsToFitSection) {
    GiveRadiograph(40000, 1);
    SetText(m->pCurSection->szStepSize, "50 microns");

    UpdateAfterLoad(*m, ui, true);

    const CoreSection& s = *m->pCurSection;
    // The reader's rows per point stay (grey-limit stride, saved value); the
    // merge factor carries the merge.
    EXPECT_EQ(m->misc.nRowsPerDataPoint, 1);
    // Merging two rows would leave 20000 points, still too many, so three are merged. 40000 / 3
    // gives 13333 whole points and the one row left over is dropped.
    EXPECT_EQ(s.nPointMergeFactor, 3);
    EXPECT_EQ(s.nPoints, 13333);
    EXPECT_LE(s.nPoints, kMaxPoints);
    // Each point now covers three rows of 50 um: the section keeps its 2 m.
    EXPECT_NEAR(m->display.fSectionLength[0], 13333 * 0.15, 1e-3);
    EXPECT_NEAR(s.fPointDepth[1], 0.15, 1e-6);

    // The optical image read afterwards keeps the same depths.
    m->pCurOptical->nWidth = 10;
    m->pCurOptical->nHeight = 100;
    UpdateAfterLoad(*m, ui, false);
    EXPECT_NEAR(m->display.fSectionLength[0], 13333 * 0.15, 1e-3);
}

TEST_F(DocumentTest, MergeKeepsTheReadersRowsPerPoint) {
    struct Case {
        int height, rowsPerPoint, points, factor;
    };
    // The height is first divided by the reader's rows per point and then by the merge factor:
    // 90010 / 5 = 18002 is over the limit, and merging by 2 gives 9001.
    const Case cases[] = {
        {40000, 1, 13333, 3},   // long TIFF radiograph
        {200000, 5, 13333, 3},  // long raw HighRes radiograph
        {32760, 10, 3276, 1},   // raw MaxRes, no merge
        {90010, 5, 9001, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.height);
        SetUp();
        GiveRadiograph(c.height, c.rowsPerPoint);
        UpdateAfterLoad(*m, ui, true);
        EXPECT_EQ(m->misc.nRowsPerDataPoint, c.rowsPerPoint);
        EXPECT_EQ(m->pCurSection->nPointMergeFactor, c.factor);
        EXPECT_EQ(m->pCurSection->nPoints, c.points);
        // A second after-load step (as after the information dialog) gives the same.
        UpdateAfterLoad(*m, ui, true);
        // Repeating the step must not merge the already merged points again.
        EXPECT_EQ(m->misc.nRowsPerDataPoint, c.rowsPerPoint);
        EXPECT_EQ(m->pCurSection->nPoints, c.points);
    }
}

// The limit is inclusive: a section of exactly kMaxPoints is kept row for row.
TEST_F(DocumentTest, ExactlyFullSectionIsNotMerged) {
    GiveRadiograph(kMaxPoints, 1);
    UpdateAfterLoad(*m, ui, true);
    EXPECT_EQ(m->pCurSection->nPoints, kMaxPoints);
    EXPECT_EQ(m->misc.nRowsPerDataPoint, 1);
}

// With no radiograph the optical rows supply the points. 36001 rows merged by 3 give 12000 points
// of 3 mm at the default 1 mm step, so the length is 36000 mm and the odd row is not counted.
TEST_F(DocumentTest, TallOpticalAloneFitsSection) {
    m->pCurOptical->nWidth = 100;
    m->pCurOptical->nHeight = 36001;
    UpdateAfterLoad(*m, ui, false);
    EXPECT_EQ(m->pCurSection->nPoints, 12000);
    EXPECT_FLOAT_EQ(m->display.fSectionLength[0], 36000.0f);
}

}  // namespace
