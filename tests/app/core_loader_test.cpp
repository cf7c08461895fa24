#include "app/core_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "app/print_page.h"
#include "app/session.h"
#include "app/session_store.h"
#include "app/view.h"
#include "app_fakes.h"
#include "interact/scale_readout.h"
#include "metric_dc.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_printing.h"
#include "platform/fake/fake_ui.h"
#include "render/core_layout.h"
#include "render/geometry.h"
#include "render/plots.h"
#include "render/text_boxes.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A section of a synthetic core: its folder name, the section column of its
// document.txt and the scanner coordinate of its top (its data start lies
// 2 mm below), 120 mm long at 1 mm steps.
struct Sec {
    std::string folder, section;
    double top;
    int seed = 1;
};

struct CoreTest : ::testing::Test {
    void Write(const std::vector<Sec>& sections) {
        for (const Sec& s : sections) {
            fs::create_directories(core.file(s.folder));
            sample::Options o = sample::SmallOptions();
            o.section = s.section;
            o.coreTopMm = s.top;
            o.seed = uint64_t(s.seed);
            std::string error;
            ASSERT_TRUE(sample::WriteSection(core.file(s.folder), o, &error)) << error;
        }
    }
    int Load(CoreRead& read) {
        return LoadCoreFolder(*m, ui, dc, core.path(), SessionUse{}, home.path(), read);
    }
    std::vector<std::string> Titles() const {
        std::vector<std::string> t;
        for (int s = 0; s < SectionsInUse(*m); ++s) t.push_back(m->Section(s).szSectionTitle);
        return t;
    }
    std::unique_ptr<Model> m = NewClearedModel();
    FakeUi ui;
    MetricDc dc;
    TempDir core, home;
};

// Folder names in no order: the section column decides (as numbers when
// both are numbers), then the start coordinate, then the name; a folder
// without section images is no section.
TEST_F(CoreTest, SectionsAreOrderedBySectionThenStartThenName) {
    Write({{"zz", "10", 400},
           {"mm", "2", 250},
           {"aa", "2", 130},
           {"kk", "1", 10},
           {"bb", "B", 600},
           {"ab", "B", 600}});
    fs::create_directories(core.file("notes"));
    WriteBytes(core.file("notes/readme.txt"), {'x'});
    std::vector<std::string> names;
    for (const CoreFolderEntry& e : FindCoreSections(core.path())) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string>{"kk", "aa", "mm", "zz", "ab", "bb"}));
    EXPECT_TRUE(IsCoreFolder(core.path()));
    EXPECT_FALSE(IsCoreFolder(core.file("kk")));
}

// Three sections end to end: each keeps its own images and run details, the
// page's axis runs from the first top to the last bottom, and the menus
// offer the section commands.
TEST_F(CoreTest, ReadsEachSectionIntoItsOwnRecord) {
    Write({{"s3", "3", 252, 3}, {"s1", "1", 12, 1}, {"s2", "2", 132, 2}});
    CoreRead read;
    ASSERT_EQ(Load(read), 3);
    EXPECT_EQ(m->display.nSections, 3);
    EXPECT_EQ(m->display.nCurSection, 0);
    EXPECT_EQ(m->pCurSection, &m->Section(0));
    EXPECT_EQ(Titles(), (std::vector<std::string>{"1", "2", "3"}));
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const CoreSection& cs = m->Section(s);
        EXPECT_GT(cs.radiograph[0].nHeight, 0);
        EXPECT_GT(cs.optical.nHeight, 0);
        EXPECT_EQ(cs.nSectionStartDepth, 14 + 120 * s);
        EXPECT_GT(m->display.fSectionLength[std::size_t(s)], 100);
        EXPECT_NE(std::string(cs.szFileName).find("s" + std::to_string(s + 1)), std::string::npos);
        EXPECT_EQ(m->sSectionFolder[std::size_t(s)], core.file("s" + std::to_string(s + 1)));
    }
    // Distinct images, not one shared.
    EXPECT_NE(m->Section(0).radiograph[0].pSamples.data(), m->Section(1).radiograph[0].pSamples.data());
    EXPECT_EQ(AxisStartDepth(*m), 14);
    EXPECT_NEAR(AxisLength(*m), 240 + m->display.fSectionLength[2], 1e-3);
    EXPECT_NEAR(m->display.fDisplaySpan, AxisLength(*m), 1e-3);
    EXPECT_TRUE(read.leftOut.empty());
    EXPECT_TRUE(OverlapMessage(*m).empty());

    ShowSectionMenus(*m, ui);
    for (int id : {IDM_READ_SECTION, IDM_ADD_SECTION, IDM_INSERT_SECTION, IDM_SELECT, IDM_SECTION_CORRECTION})
        EXPECT_TRUE(ui.ItemEnabled(id)) << id;

    // Select makes another section current: the tools' pointers follow.
    ASSERT_TRUE(SelectSection(*m, ui, 2));
    EXPECT_EQ(m->pCurSection, &m->Section(2));
    EXPECT_EQ(m->pCurRadiograph, &m->Section(2).radiograph[0]);
    EXPECT_FALSE(SelectSection(*m, ui, 3));
    EXPECT_EQ(m->display.nCurSection, 2);
    // The after-load step that follows the information dialog keeps the
    // current section where it starts.
    ASSERT_TRUE(SelectSection(*m, ui, 1));
    UpdateAfterLoad(*m, ui, false);
    EXPECT_EQ(m->Section(1).nSectionStartDepth, 134);
    EXPECT_EQ(m->Section(2).nSectionStartDepth, 254);
}

// Expand and the information box work on the core's axis: an interval that
// reaches into the second section is taken, and the plots show the points of
// both sections inside it.
TEST_F(CoreTest, ExpandAndTheInformationBoxCoverTheCore) {
    Write({{"a", "1", 12}, {"b", "2", 132}, {"c", "3", 252}});
    CoreRead read;
    ASSERT_EQ(Load(read), 3);
    const auto cells = InfoBlockCells(*m);
    ASSERT_FALSE(cells.empty());
    EXPECT_EQ(cells[0][0], "Core: C12 - 3 sections, 14-370 mm");
    EXPECT_EQ(cells[0][1], "Section: 1 (1 of 3)");

    // 100 .. 150 mm down the axis: the last 16 points of section 1 (0 .. 115
    // mm) and the first 30 of section 2 (from 120 mm).
    ASSERT_EQ(ApplyExpandInterval(*m, 100, 150), ExpandResult::Applied);
    const std::vector<PlotSectionPoints> parts = PlottedSections(*m);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[0].first, 100);
    EXPECT_EQ(parts[0].last, m->Section(0).nPoints);
    EXPECT_EQ(parts[1].g0, m->Section(0).nPoints);
    EXPECT_EQ(parts[1].first, 0);
    EXPECT_EQ(parts[1].last, 30);
    EXPECT_EQ(parts[2].first, parts[2].last);
    // The readout names the point of the section under the pointer: 10 mm
    // into section 2 is its point 10 (1 mm steps), whichever is current.
    FinishCoreLoad(*m, 0);  // the interval shown no more
    PageWindow window;
    window.rcClient = Rect{0, 0, 1000, 700};
    PageRender r;
    ASSERT_TRUE(ComputePageGeometry(*m, dc, window, r));
    const DisplayState& d = m->display;
    const auto yAt = [&](double mm) { return d.nAreaTop + RoundToInt(mm * d.nAreaHeight / d.fDisplaySpan); };
    EXPECT_EQ(ComputeReadout(*m, {10, yAt(SectionAxisOffset(*m, 1) + 10.2)}).file, "File L000010.spe");
    EXPECT_EQ(ComputeReadout(*m, {10, yAt(5.2)}).file, "File L000005.spe");
    EXPECT_EQ(ComputeReadout(*m, {10, yAt(117.5)}).file, "");  // between sections 1 and 2

    // Beyond the core's bottom the interval is cut there, as at a section's.
    ASSERT_EQ(ApplyExpandInterval(*m, 300, 900), ExpandResult::Applied);
    EXPECT_NEAR(m->display.fExpandBottom, AxisLength(*m), 1e-3);
}

// More than twelve: the first twelve in order are read and one message
// lists the rest.
TEST_F(CoreTest, ThirteenSectionsGiveTwelveAndOneMessage) {
    std::vector<Sec> sections;
    for (int i = 1; i <= 13; ++i)
        sections.push_back({"f" + std::to_string(100 - i), std::to_string(i), 12.0 + 120 * i});
    Write(sections);
    CoreRead read;
    ASSERT_EQ(Load(read), kMaxSections);
    EXPECT_EQ(m->display.nSections, kMaxSections);
    EXPECT_EQ(std::string(m->Section(11).szSectionTitle), "12");
    ASSERT_EQ(read.leftOut.size(), 1u);
    EXPECT_EQ(fs::path(read.leftOut[0]).filename(), "f87");
    const std::string text = LeftOutMessage(read.leftOut);
    EXPECT_NE(text.find("at most 12"), std::string::npos);
    EXPECT_NE(text.find("f87"), std::string::npos);

    // The window's command says it in the one summary message.
    FakePrinters printers;
    ui.messages.clear();
    ASSERT_EQ(OpenCoreFolder(*m, ui, printers, dc, core.path()), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("f87"), std::string::npos);
}

// A gap stays a gap on the axis; an overlap is named once, with the depth.
TEST_F(CoreTest, GapsAndOverlapsBetweenSections) {
    Write({{"a", "1", 12}, {"b", "2", 162}, {"c", "3", 262}});
    CoreRead read;
    ASSERT_EQ(Load(read), 3);
    const std::vector<SectionJoin> joins = SectionJoins(*m);
    ASSERT_EQ(joins.size(), 2u);
    const double len0 = m->display.fSectionLength[0], len1 = m->display.fSectionLength[1];
    EXPECT_NEAR(joins[0].mm, 150 - len0, 1e-3);  // starts 164 and 14
    EXPECT_GT(joins[0].mm, 0);
    EXPECT_NEAR(joins[1].mm, 100 - len1, 1e-3);
    EXPECT_LT(joins[1].mm, 0);
    EXPECT_NEAR(SectionAxisOffset(*m, 1), 150, 1e-9);
    const std::string text = OverlapMessage(*m);
    EXPECT_NE(text.find("Section 3 overlaps Section 2"), std::string::npos) << text;
    EXPECT_EQ(text.find("Section 2 overlaps"), std::string::npos) << text;

    // A correction moves a section on the axis; its session keeps it for
    // the next read, and the other sections' sessions are not touched.
    ASSERT_TRUE(SelectSection(*m, ui, 2));
    ASSERT_TRUE(SetSectionCorrection(*m, ui, 40, home.path()));
    EXPECT_NEAR(SectionAxisOffset(*m, 2), 290, 1e-9);
    EXPECT_TRUE(OverlapMessage(*m).empty());
    EXPECT_TRUE(fs::exists(core.file("c/vorda-session.json")));
    EXPECT_FALSE(fs::exists(core.file("b/vorda-session.json")));
    ASSERT_EQ(Load(read), 3);
    EXPECT_FLOAT_EQ(m->Section(2).fDepthCorrection, 40);
    EXPECT_NEAR(SectionAxisOffset(*m, 2), 290, 1e-9);
    EXPECT_FLOAT_EQ(m->Section(1).fDepthCorrection, 0);
}

// Add appends, Insert goes before the current section, Read replaces it.
TEST_F(CoreTest, SectionCommandsPlaceTheSectionRead) {
    Write({{"a", "1", 12}, {"b", "2", 132}, {"c", "3", 252}});
    ui.folderAnswers = {core.file("a")};
    ASSERT_EQ(RunSectionCommand(*m, ui, dc, IDM_ADD_SECTION), 1);
    EXPECT_EQ(m->display.nSections, 1);
    ui.folderAnswers = {core.file("c")};
    ASSERT_EQ(RunSectionCommand(*m, ui, dc, IDM_ADD_SECTION), 1);
    EXPECT_EQ(m->display.nCurSection, 1);
    ui.folderAnswers = {core.file("b")};
    ASSERT_EQ(RunSectionCommand(*m, ui, dc, IDM_INSERT_SECTION), 1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"1", "2", "3"}));
    EXPECT_EQ(m->display.nCurSection, 1);
    ui.folderAnswers = {core.file("a")};
    ASSERT_EQ(RunSectionCommand(*m, ui, dc, IDM_READ_SECTION), 1);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"1", "1", "3"}));
    EXPECT_EQ(m->display.nSections, 3);
    // A folder without images changes nothing.
    ui.folderAnswers = {home.path()};
    EXPECT_EQ(RunSectionCommand(*m, ui, dc, IDM_INSERT_SECTION), 0);
    EXPECT_EQ(Titles(), (std::vector<std::string>{"1", "1", "3"}));
    EXPECT_EQ(m->display.nSections, 3);
}

// On a core page the page-wide settings go to the first section's session,
// a section's own work to its own, whichever section is current; the
// expanded interval, on the core's axis, goes to neither. Reading the core
// again gives both back.
TEST_F(CoreTest, APagesSettingsAreKeptInTheFirstSectionsSession) {
    Write({{"s1", "1", 12}, {"s2", "2", 132}, {"s3", "3", 252}});
    CoreRead read;
    ASSERT_EQ(Load(read), 3);
    SetText(m->display.szMainTitle, "Core C12 \u2013 Lake");
    SetText(m->display.szTextField[1], "wet");
    ASSERT_EQ(ApplyExpandInterval(*m, 50, 200), ExpandResult::Applied);
    ASSERT_TRUE(SelectSection(*m, ui, 2));
    SetText(m->pCurSection->szSectionTitle, "third");
    std::string sectionText, pageText;
    ASSERT_TRUE(StoreCoreSectionWork(*m, home.path(), sectionText));
    ASSERT_TRUE(StoreCorePageWork(*m, home.path(), pageText));
    auto session = [&](const char* folder) {
        const SessionFileRead f = ReadSessionFile(SessionLocationFor(core.file(folder), home.path()).path);
        EXPECT_EQ(f.kind, SessionFileRead::Kind::Read) << folder;
        return f.text;
    };
    const std::string first = session("s1"), third = session("s3");
    EXPECT_NE(first.find("Core C12 \u2013 Lake"), std::string::npos) << first;
    EXPECT_NE(first.find("\"wet\""), std::string::npos) << first;
    EXPECT_EQ(first.find("third"), std::string::npos) << first;
    EXPECT_EQ(third.find("Lake"), std::string::npos) << third;
    EXPECT_NE(third.find("third"), std::string::npos) << third;
    for (const std::string* text : {&first, &third})
        EXPECT_EQ(text->find("\"expand"), std::string::npos) << *text;
    EXPECT_FALSE(FileExists(SessionLocationFor(core.file("s2"), home.path()).path));
    // Unchanged work is not written again.
    const std::string kept = pageText;
    EXPECT_TRUE(StoreCorePageWork(*m, home.path(), pageText));
    EXPECT_EQ(pageText, kept);

    m = NewClearedModel();
    ASSERT_EQ(Load(read), 3);
    EXPECT_STREQ(m->display.szMainTitle, "Core C12 \u2013 Lake");
    EXPECT_STREQ(m->display.szTextField[1], "wet");
    EXPECT_STREQ(m->Section(2).szSectionTitle, "third");
    EXPECT_STREQ(m->Section(0).szSectionTitle, "1");
}

// A core state holds every section's own work and the page's: setting an
// earlier one takes back the page's change and that of a section that is
// not current, and leaves the current section current.
TEST_F(CoreTest, ACoreStateTakesBackEverySectionAndThePage) {
    Write({{"s1", "1", 12}, {"s2", "2", 132}, {"s3", "3", 252}});
    CoreRead read;
    ASSERT_EQ(Load(read), 3);
    const std::string before = CoreStateText(*m), title = m->display.szMainTitle;
    SetText(m->display.szMainTitle, "Lake");
    m->Section(1).fHLineDepth[0] = 40;
    m->Section(1).nHLineWidth[0] = 1;
    ASSERT_TRUE(SelectSection(*m, ui, 2));
    const std::string after = CoreStateText(*m);
    EXPECT_EQ(m->display.nCurSection, 2);
    EXPECT_EQ(CoreStateChangeName(before, after), "Main Title");
    EXPECT_EQ(CoreStateChangeName(after, after), "");

    ASSERT_TRUE(ApplyCoreStateText(*m, before));
    EXPECT_EQ(m->display.szMainTitle, title);
    EXPECT_FLOAT_EQ(m->Section(1).fHLineDepth[0], 0);
    EXPECT_EQ(m->display.nCurSection, 2);
    EXPECT_EQ(m->pCurSection, &m->Section(2));
    EXPECT_EQ(m->pCurRadiograph, &m->Section(2).radiograph[0]);
    ASSERT_TRUE(ApplyCoreStateText(*m, after));
    EXPECT_STREQ(m->display.szMainTitle, "Lake");
    EXPECT_FLOAT_EQ(m->Section(1).fHLineDepth[0], 40);
    EXPECT_EQ(CoreStateText(*m), after);
    for (const char* bad : {"", "{}", "[1]", "{\"sections\": 3, \"page\": \"\"}"})
        EXPECT_FALSE(ApplyCoreStateText(*m, bad)) << bad;
}

}  // namespace

// Printing a core prints its page: one landscape sheet that holds every
// section's images and the core's information box.
TEST_F(CoreTest, PrintingACorePrintsTheCorePageOnOneSheet) {
    ASSERT_EQ(PrepareStartState(*m, ui, home.path()), 1);  // the window's first-run state
    Write({{"a", "1", 12}, {"b", "2", 132}, {"c", "3", 252}});
    CoreRead read;
    ASSERT_EQ(Load(read), 3);
    FakePrintSystem printers;
    SilentPrintProgress progress;
    PageWindow screen;
    screen.rcClient = {0, 0, 1000, 700};
    PrintPage(*m, ui, printers, progress, screen, false);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(std::count(printers.log.begin(), printers.log.end(), "StartPage"), 1);
    ASSERT_EQ(printers.pageTexts.size(), 1u);
    const std::vector<std::string>& texts = printers.pageTexts[0];
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Core: C12 - 3 sections, 14-370 mm"), texts.end());
    // A photograph and a radiograph of each of the three sections.
    EXPECT_GE(printers.lastPageBlits, 6u);
}
