/*
 * Reads generated sections in two ways, a whole folder through LoadSectionFolder and single files
 * through RunReadCommand, and checks the page, the menus and the messages each leaves behind. A
 * folder load takes the radiograph, or else a raw file, then the photograph and the core details.
 * A menu read takes one image per command, with the file dialog answered from ui.openFileAnswers.
 * Reading a radiograph or raw file begins with New, while an optical read joins the section
 * already there, so tests that want both read the radiograph first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "app_fakes.h"
#include "metric_dc.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "render/geometry.h"
#include "test_support.h"

namespace {

struct SectionLoaderTest : ::testing::Test {
    void SetUp() override {
        m = NewClearedModel();
        options.lengthMm = 200;
        // The menu as the resource defines it at start.
        const auto menu = MainMenu();
        for (std::size_t pos = 0; pos < menu.size(); ++pos) {
            // Starts the fake menu with the resource's greyed entries, so an entry found enabled
            // later was enabled by the read. Whole menus go by their position in the bar, single
            // items by their command id.
            if (menu[pos].grayed) ui.EnableMenuPosition(int(pos), false);
            for (const MenuItemDef& item : menu[pos].items)
                if (item.grayed) ui.EnableMenuItem(item.id, false);
        }
    }
    void Write() {
        std::string error;
        ASSERT_TRUE(sample::WriteSection(dir.path(), options, &error)) << error;
    }
    std::unique_ptr<Model> m;
    FakeUi ui;
    MetricDc dc;
    TempDir dir;
    sample::Options options;
};

TEST_F(SectionLoaderTest, ReadsRadiographThenOpticalWithDetails) {
    Write();
    ASSERT_EQ(LoadSectionFolder(*m, ui, dc, dir.path()), 1);

    const CoreSection& s = *m->pCurSection;
    const sample::Geometry g = sample::MakeGeometry(options);
    EXPECT_EQ(m->pCurRadiograph->nHeight, g.radAlong);  // one row per 200 um step
    EXPECT_GT(m->pCurOptical->nHeight, 0);
    // With both images present the radiograph sets the number of data points, not the photograph.
    EXPECT_EQ(s.nPoints, g.radAlong);
    // Each row is 0.2 mm long, so 1000 rows would make 200 mm. The tolerance allows for the length
    // being a float.
    EXPECT_NEAR(m->display.fSectionLength[0], g.radAlong * 0.2, 1e-3);
    EXPECT_EQ(m->display.nTickSpacing, 5);
    EXPECT_STREQ(m->display.szMainTitle, "C12");
    // The depth label is a whole number, so the start coordinate from the core details is rounded,
    // not cut.
    EXPECT_EQ(s.nSectionStartDepth, RoundToInt(m->misc.fXrfStartCoord));
    // Placed against a laid-out page: above the core area, in the top margin.
    EXPECT_LT(m->display.rcMainTitle.top, 0);
    for (int pos : {MENU_POS_ZOOM, MENU_POS_EXPAND, MENU_POS_OPTICAL, MENU_POS_RADIOGRAPH,
                    MENU_POS_DEFINE_REGION, MENU_POS_EDIT})
        EXPECT_TRUE(ui.PositionEnabled(pos)) << pos;
    EXPECT_TRUE(ui.ItemEnabled(IDM_PRINT));
    EXPECT_GE(ui.invalidations, 1);
}

TEST_F(SectionLoaderTest, FallsBackToRawAtHighRes) {
    options.writeRadiograph = false;
    options.writeOptical = false;
    Write();
    ASSERT_EQ(LoadSectionFolder(*m, ui, dc, dir.path()), 1);
    // At HighRes each raw value is drawn as five rows, so rows and data points differ: 10 values
    // would make 50 rows but still 10 points.
    EXPECT_EQ(m->misc.nRowsPerDataPoint, 5);
    EXPECT_EQ(m->pCurSection->nPoints, sample::MakeGeometry(options).rawValues);  // one raw value a step
    EXPECT_STREQ(m->pCurSection->szCoreNo, "C12");
    EXPECT_FALSE(ui.PositionEnabled(MENU_POS_OPTICAL));
    EXPECT_TRUE(ui.PositionEnabled(MENU_POS_RADIOGRAPH));
}

TEST_F(SectionLoaderTest, OpticalOnly) {
    options.writeRadiograph = false;
    options.writeRaw = false;
    Write();
    ASSERT_EQ(LoadSectionFolder(*m, ui, dc, dir.path()), 1);
    EXPECT_EQ(m->pCurRadiograph->nHeight, 0);
    // Without a radiograph the rows of the photograph are the data points.
    EXPECT_EQ(m->pCurSection->nPoints, m->pCurOptical->nHeight);
    EXPECT_TRUE(ui.PositionEnabled(MENU_POS_OPTICAL));
    EXPECT_FALSE(ui.PositionEnabled(MENU_POS_RADIOGRAPH));
}

// Nothing is written first, so the folder is empty. The loader reports that itself, with one box
// and a result of 0.
TEST_F(SectionLoaderTest, FolderWithoutImagesIsReported) {
    ASSERT_EQ(LoadSectionFolder(*m, ui, dc, dir.path()), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("No radiograph or optical image"), std::string::npos);
    EXPECT_EQ(m->pCurSection->nPoints, 0);
}

// A refused radiograph stops only its own step: the photograph is read, the
// file label names it, and the refusal is told with the reader's reason.
TEST_F(SectionLoaderTest, ARefusedRadiographLeavesThePhotographPage) {
    Write();
    // A little-endian TIFF header whose directory, at offset 8, has an entry count of 0. The
    // reader refuses it with its message about compressed files.
    WriteBytes(dir.file("radiograph.tif"), {'I', 'I', 42, 0, 8, 0, 0, 0, 0, 0});
    // The optional last argument collects the problems by kind, file name and reason. Passing it
    // does not silence the reader's message, which is still shown once.
    SectionFolderRead read;
    ASSERT_EQ(LoadSectionFolder(*m, ui, dc, dir.path(), &read), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Cannot read compressed files at present");
    EXPECT_EQ(m->pCurRadiograph->nHeight, 0);
    EXPECT_GT(m->pCurOptical->nHeight, 0);
    const std::string folderName = std::filesystem::path(dir.path()).filename().string();
    EXPECT_EQ(std::string(m->pCurSection->szFileName), folderName + "\\optical.tif");
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].kind, FolderFileProblem::Kind::Refused);
    EXPECT_EQ(read.problems[0].name, "radiograph.tif");
    EXPECT_EQ(read.problems[0].reason, "Cannot read compressed files at present");
    EXPECT_TRUE(read.AnyRefused());
}

// Sorts a path into section, file, missing, or a folder that holds sections. The last is found
// more than one level down: core holds a, and a holds sec1.
TEST_F(SectionLoaderTest, TellsWhatAPathGivenAsTheFolderIs) {
    Write();
    TempDir core;
    std::filesystem::create_directories(core.file("a/sec1"));
    // The upper-case name checks that the photograph is recognised whatever the case of its
    // letters.
    std::filesystem::copy_file(dir.file("optical.tif"), core.file("a/sec1/OPTICAL.TIF"));
    std::filesystem::create_directories(core.file(".hidden/sec"));
    std::filesystem::copy_file(dir.file("optical.tif"), core.file(".hidden/sec/optical.tif"));
    // Folders whose names begin with a dot are passed over in the search. Since core also has a
    // visible section, only this folder, with nothing but .old in it, can show that.
    TempDir hiddenOnly;
    std::filesystem::create_directories(hiddenOnly.file(".old/sec"));
    std::filesystem::copy_file(dir.file("optical.tif"), hiddenOnly.file(".old/sec/optical.tif"));
    const struct {
        std::string path;
        FolderKind kind;
    } cases[] = {
        {dir.path(), FolderKind::Section},           {dir.file("radiograph.tif"), FolderKind::File},
        {dir.file("nothing"), FolderKind::Missing},  {core.path(), FolderKind::HoldsSections},
        {core.file("a"), FolderKind::HoldsSections}, {core.file("a/sec1"), FolderKind::Section},
        {hiddenOnly.path(), FolderKind::Section},  // an empty folder, for the read to report
    };
    // The casts make a failed comparison print as plain numbers, next to the path it belongs to.
    for (const auto& c : cases) EXPECT_EQ(int(CheckSectionFolder(c.path)), int(c.kind)) << c.path;
}

}  // namespace

namespace {

struct ReadCommandTest : SectionLoaderTest {
    FakePrinters printers;
};

TEST_F(ReadCommandTest, RadiographThenOpticalJoinTheSameSection) {
    Write();
    // One answer for each dialog, used up in this order. With the two commands swapped, the New at
    // the start of the radiograph read would clear the photograph.
    ui.openFileAnswers = {dir.file("radiograph.tif"), dir.file("optical.tif")};
    ASSERT_EQ(RunReadCommand(*m, ui, printers, dc, IDM_READ_RADIOGRAPH), 1);
    ASSERT_EQ(RunReadCommand(*m, ui, printers, dc, IDM_READ_OPTICAL), 1);
    EXPECT_GT(m->pCurRadiograph->nHeight, 0);
    EXPECT_GT(m->pCurOptical->nHeight, 0);
    EXPECT_EQ(m->pCurSection->nPoints, m->pCurRadiograph->nHeight);
    EXPECT_STREQ(m->display.szMainTitle, "C12");
    EXPECT_TRUE(ui.PositionEnabled(MENU_POS_OPTICAL));
    EXPECT_TRUE(ui.PositionEnabled(MENU_POS_RADIOGRAPH));
    EXPECT_TRUE(ui.ItemEnabled(IDM_PRINT));
    EXPECT_TRUE(ui.ItemEnabled(IDM_MAIN_TITLE));
}

TEST_F(ReadCommandTest, DeclinedNewCancelsRadiographRead) {
    Write();
    // Gives the page something to lose; the radiograph read below then has to ask before it goes
    // on.
    ui.openFileAnswers = {dir.file("optical.tif")};
    ASSERT_EQ(RunReadCommand(*m, ui, printers, dc, IDM_READ_OPTICAL), 1);
    m->display.bChangesMade = 1;
    const int opticalHeight = m->pCurOptical->nHeight;
    ui.answers = {IDNO};
    // Queued only to see whether it is used: had the file dialog opened, this answer would be gone
    // and the size check below would fail.
    ui.openFileAnswers = {dir.file("radiograph.tif")};

    EXPECT_EQ(RunReadCommand(*m, ui, printers, dc, IDM_READ_RADIOGRAPH), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kUnsavedChangesQuestion);
    EXPECT_EQ(ui.openFileAnswers.size(), 1u);  // no file dialog was shown
    EXPECT_EQ(m->pCurOptical->nHeight, opticalHeight);
    EXPECT_EQ(m->pCurRadiograph->nHeight, 0);
    EXPECT_TRUE(ui.PositionEnabled(MENU_POS_OPTICAL));
}

// After a menu read or a folder load, with one image or two, the title
// sits in the top margin of the laid-out page (nAreaTop / 2 - nTextHeight),
// never over the image columns.
TEST_F(ReadCommandTest, MainTitleSitsInTheTopMarginOnEveryPath) {
    const struct {
        const char* name;
        bool optical, radiograph, folder;
    } cases[] = {
        {"menu: radiograph", false, true, false},
        {"menu: optical", true, false, false},
        {"menu: radiograph then optical", true, true, false},
        {"folder: both", true, true, true},
        {"folder: radiograph only", false, true, true},
        {"folder: optical only", true, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a new model and folder, so a title placed in one round cannot pass for
        // the next. The UI is kept, since its messages are not checked here.
        m = NewClearedModel();
        TempDir here;
        options.writeOptical = c.optical;
        options.writeRadiograph = c.radiograph;
        std::string error;
        ASSERT_TRUE(sample::WriteSection(here.path(), options, &error)) << error;
        if (c.folder) {
            ASSERT_EQ(LoadSectionFolder(*m, ui, dc, here.path()), 1);
        } else {
            // The radiograph is read before the photograph, because its New would otherwise throw
            // the photograph away.
            if (c.radiograph) {
                ui.openFileAnswers = {here.file("radiograph.tif")};
                ASSERT_EQ(RunReadCommand(*m, ui, printers, dc, IDM_READ_RADIOGRAPH), 1);
            }
            if (c.optical) {
                ui.openFileAnswers = {here.file("optical.tif")};
                ASSERT_EQ(RunReadCommand(*m, ui, printers, dc, IDM_READ_OPTICAL), 1);
            }
        }
        ASSERT_STREQ(m->display.szMainTitle, "C12");
        // Lay the page out as the next paint does and find the title's row.
        PageWindow window;
        // A fixed window size, from which the layout works out the margins that the title is
        // compared with.
        window.rcClient = Rect{0, 0, 1000, 700};
        PageRender r;
        ASSERT_TRUE(ComputePageGeometry(*m, dc, window, r));
        const DisplayState& d = m->display;
        // The title is stored in units relative to the core area, so it has to be converted to a
        // page row before it can be compared with the margin.
        const int y = UnitsToPageY(*m, d.rcMainTitle.top);
        // With an area top of 60 and a text height of 14, for example, the title would start at 30
        // - 14 = 16. One row of slack covers the rounding between units and page rows.
        EXPECT_NEAR(y, d.nAreaTop / 2 - d.nTextHeight, 1);
        EXPECT_LT(UnitsToPageY(*m, d.rcMainTitle.bottom), d.nAreaTop);
    }
}

TEST_F(ReadCommandTest, CancelledOpticalReadStillEnablesMenus) {
    // No answer is queued, so the dialog counts as cancelled. The optical command still returns 1
    // and goes on to the menus, unlike a cancelled raw read, which returns 0.
    ASSERT_EQ(RunReadCommand(*m, ui, printers, dc, IDM_READ_OPTICAL), 1);  // dialog cancelled
    ASSERT_EQ(ui.openFileRequests.size(), 1u);
    for (int pos : {MENU_POS_ZOOM, MENU_POS_EXPAND, MENU_POS_OPTICAL, MENU_POS_DEFINE_REGION, MENU_POS_EDIT})
        EXPECT_TRUE(ui.PositionEnabled(pos)) << pos;
    EXPECT_FALSE(ui.PositionEnabled(MENU_POS_RADIOGRAPH));
}

TEST_F(ReadCommandTest, MissingDetailsLeaveAPlacedMainTitleWhereItIs) {
    options.writeDocument = false;
    Write();
    // A rectangle that the layout would hardly produce, so that any new placement shows. Without
    // document.txt there is no core number to make a new title from, and all four edges have to
    // stay.
    m->display.rcMainTitle = Rect{10, 77, 200, 90};  // dragged there earlier
    ui.openFileAnswers = {dir.file("optical.tif")};
    ASSERT_EQ(RunReadCommand(*m, ui, printers, dc, IDM_READ_OPTICAL), 1);
    ASSERT_FALSE(ui.messages.empty());  // the missing document.txt was reported
    EXPECT_EQ(m->display.rcMainTitle.left, 10);
    EXPECT_EQ(m->display.rcMainTitle.top, 77);
    EXPECT_EQ(m->display.rcMainTitle.right, 200);
    EXPECT_EQ(m->display.rcMainTitle.bottom, 90);
}

TEST_F(ReadCommandTest, RawReadShowsTheImageAt100Percent) {
    TempDir raw;
    // Two rows of two values, each value followed by a tab, including the last one before the line
    // end.
    WriteBytes(raw.file("scan.raw"),
               std::vector<uint8_t>{'1', '\t', '2', '\t', '\n', '3', '\t', '4', '\t', '\n'});
    for (int command : {IDM_READ_RAW_HIGHRES, IDM_READ_RAW_MAXRES}) {
        SCOPED_TRACE(command);
        // Starts each round at 800 %, in the model and in the menu, so that the read has to reset
        // both: the zoom factor to 1, and the check mark from the 800 item to the 100 item.
        m->display.nZoom = 8;
        ui.CheckMenuItem(IDM_ZOOM_800, true);
        ui.openFileAnswers = {raw.file("scan.raw")};
        ASSERT_EQ(RunReadCommand(*m, ui, printers, dc, command), 1);
        EXPECT_EQ(m->display.nZoom, 1);
        EXPECT_EQ(m->display.bRadiographMoved, 0);
        EXPECT_TRUE(ui.ItemChecked(IDM_ZOOM_100));
        EXPECT_FALSE(ui.ItemChecked(IDM_ZOOM_800));
        EXPECT_GT(m->pCurRadiograph->nHeight, 0);
    }
}

TEST_F(ReadCommandTest, CancelledRadiographReadStopsBeforeDetails) {
    Write();
    // The cancel comes after New has run, so the page is already cleared and its menus stay
    // greyed. A result of 0 ends the command before the step that would read core details and
    // enable them.
    ASSERT_EQ(RunReadCommand(*m, ui, printers, dc, IDM_READ_RAW_HIGHRES), 0);
    EXPECT_EQ(m->pCurSection->szCoreNo[0], '\0');
    EXPECT_FALSE(ui.PositionEnabled(MENU_POS_ZOOM));  // New greyed it, nothing enabled it
}

}  // namespace
