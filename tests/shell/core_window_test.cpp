// The core commands in the real main window: Read Complete Core through the
// folder dialog, the section commands' menu state, Select and Section
// Correction, and a core folder named on the command line.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "../../tools/sample_section.h"
#include "../output/program_run.h"
#include "app/core_loader.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"
#include "render/core_layout.h"
#include "render/geometry.h"
#include "render/regions.h"
#include "shell/page_view.h"
#include "shell/resources.h"
#include "shell/section_dialogs.h"
#include "shell/startup.h"
#include "tone/contrast.h"
#include "window_fixture.h"

namespace {

namespace fs = std::filesystem;

struct CoreWindowTest : MainWindowFixture {
    void SetUp() override {
        for (int i = 0; i < 3; ++i) {
            const std::string folder = dir.file("core/part-" + std::string(1, char('c' - i)));
            fs::create_directories(folder);
            sample::Options o = sample::SmallOptions();
            o.section = std::to_string(i + 1);
            o.coreTopMm = 12 + 120 * i;
            ASSERT_TRUE(sample::WriteSection(folder, o));
        }
        ASSERT_NO_FATAL_FAILURE(MakeModel());
        ASSERT_NO_FATAL_FAILURE(ShowWindow(1000, 700));
        w->SetPrinters(&printers);
    }
    bool Enabled(int id) { return w->qtUi().ActionOf(id)->isEnabled(); }
    // Reads the core through Read Complete Core, as the program's title at
    // start-up, and waits for the page.
    void ReadCore() {
        SetText(m->szTitle, FromQString(LoadResourceString(IDS_TITLE)));
        ui.folderAnswers = {dir.file("core")};
        Command(IDM_READ_COMPLETE_CORE);
        QTRY_VERIFY(ui.folderAnswers.empty());
        ASSERT_EQ(m->display.nSections, 3);
        QTRY_VERIFY(w->page()->HasPainted());
    }
    // The page rows section s alone covers, within a pixel of its ends.
    std::pair<int, int> Rows(int s) {
        const DisplayState& d = m->display;
        const double p = d.nAreaHeight / double(d.fDisplaySpan), y0 = d.rcPage.top + d.nAreaTop;
        return {int(y0 + SectionAxisOffset(*m, s) * p) + 2,
                int(y0 + (SectionAxisOffset(*m, s) + d.fSectionLength[std::size_t(s)]) * p) - 1};
    }
    static bool SameRows(const QImage& a, const QImage& b, std::pair<int, int> rows) {
        for (int y = rows.first; y < rows.second; ++y)
            if (a.copy(0, y, a.width(), 1) != b.copy(0, y, b.width(), 1)) return false;
        return true;
    }
    NoPrinters printers;
};

TEST_F(CoreWindowTest, ReadCompleteCoreThenSelectAndCorrect) {
    EXPECT_TRUE(Enabled(IDM_READ_COMPLETE_CORE));
    EXPECT_FALSE(Enabled(IDM_ADD_SECTION));
    EXPECT_FALSE(Enabled(IDM_SELECT));

    ui.folderAnswers = {dir.file("core")};
    Command(IDM_READ_COMPLETE_CORE);
    QTRY_VERIFY(ui.folderAnswers.empty());
    ASSERT_EQ(m->display.nSections, 3);
    EXPECT_TRUE(ui.messages.empty());
    QTRY_VERIFY(w->page()->HasPainted() && m->display.drawn.radiograph.rcPage.right > 0);
    for (int id : {IDM_READ_SECTION, IDM_ADD_SECTION, IDM_INSERT_SECTION, IDM_SELECT, IDM_SECTION_CORRECTION})
        EXPECT_TRUE(Enabled(id)) << id;
    EXPECT_TRUE(w->qtUi().ActionAtPosition(MENU_POS_ELEMENT_DATA)->isEnabled());
    // The popup opens for the section commands only: its other entries do nothing.
    EXPECT_FALSE(Enabled(IDM_DELETE_POINTS));
    EXPECT_FALSE(Enabled(IDM_ADD_EXTERNAL_DATA));
    // No session follows a core: nothing the window writes lands in one section's file.
    EXPECT_FALSE(w->sessionStore().IsOpen());

    Command(IDM_SELECT);
    SelectSectionDialog* select = nullptr;
    QTRY_VERIFY((select = w->findChild<SelectSectionDialog*>()) != nullptr && select->isVisible());
    QListWidget* list = select->List(IDC_SECTION_LIST);
    ASSERT_EQ(list->count(), 3);
    EXPECT_EQ(list->currentRow(), 0);
    list->setCurrentRow(2);
    select->findChild<QPushButton*>("IDOK")->click();
    QTRY_COMPARE(m->display.nCurSection, 2);
    EXPECT_EQ(m->pCurSection, &m->Section(2));
    // Reading and choosing write nothing; a change to the current section goes
    // to its own session, without the page-wide parts.
    for (const char* f : {"core/part-a", "core/part-b", "core/part-c"})
        EXPECT_FALSE(fs::exists(dir.file(std::string(f) + "/vorda-session.json"))) << f;
    m->Section(2).fHLineDepth[0] = 30;
    m->Section(2).nHLineWidth[0] = 1;
    Command(IDM_ZOOM_100);
    const std::vector<uint8_t> bytes = ReadBytes(dir.file("core/part-a/vorda-session.json"));
    const std::string written(bytes.begin(), bytes.end());
    EXPECT_NE(written.find("\"hLineDepth\""), std::string::npos) << written;
    EXPECT_EQ(written.find("\"mainTitle\""), std::string::npos) << written;
    EXPECT_FALSE(fs::exists(dir.file("core/part-b/vorda-session.json")));

    Command(IDM_SECTION_CORRECTION);
    SectionCorrectionDialog* correction = nullptr;
    QTRY_VERIFY((correction = w->findChild<SectionCorrectionDialog*>()) != nullptr &&
                correction->isVisible());
    correction->Edit(IDC_SECTION_CORRECTION)->setText("25");
    correction->findChild<QPushButton*>("IDOK")->click();
    QTRY_COMPARE(m->Section(2).fDepthCorrection, 25.0f);
    EXPECT_NEAR(SectionAxisOffset(*m, 2), 265, 1e-9);
    EXPECT_TRUE(fs::exists(dir.file("core/part-a/vorda-session.json")));

    // Undo takes the correction back, on the page and in the section's
    // session; Redo makes it again.
    auto storedCorrection = [&] {
        const std::vector<uint8_t> b = ReadBytes(dir.file("core/part-a/vorda-session.json"));
        const nlohmann::json j = nlohmann::json::parse(b.begin(), b.end(), nullptr, false);
        return j.is_object() && j.contains("sectionCorrection") ? j["sectionCorrection"].get<double>() : -1.0;
    };
    QTRY_COMPARE(w->qtUi().ActionOf(IDM_UNDO)->text(), QString("&Undo Section Correction"));
    EXPECT_TRUE(Enabled(IDM_UNDO));
    Command(IDM_UNDO);
    QTRY_COMPARE(m->Section(2).fDepthCorrection, 0.0f);
    EXPECT_NEAR(SectionAxisOffset(*m, 2), 240, 1e-9);
    EXPECT_EQ(storedCorrection(), 0.0);
    EXPECT_EQ(m->display.nCurSection, 2);
    EXPECT_FLOAT_EQ(m->Section(2).fHLineDepth[0], 30);
    QTRY_VERIFY(Enabled(IDM_REDO));
    Command(IDM_REDO);
    QTRY_COMPARE(m->Section(2).fDepthCorrection, 25.0f);
    EXPECT_EQ(storedCorrection(), 25.0);

    // Read again, the section has its line and its correction.
    ui.folderAnswers = {dir.file("core")};
    Command(IDM_READ_COMPLETE_CORE);
    QTRY_VERIFY(ui.folderAnswers.empty());
    EXPECT_FLOAT_EQ(m->Section(2).fHLineDepth[0], 30);
    EXPECT_FLOAT_EQ(m->Section(2).fDepthCorrection, 25);
    EXPECT_FLOAT_EQ(m->Section(1).fHLineDepth[0], 0);

    // New leaves one empty section: the section commands go grey again.
    Command(IDM_NEW);
    EXPECT_EQ(m->display.nSections, 1);
    EXPECT_FALSE(Enabled(IDM_SELECT));
    EXPECT_FALSE(Enabled(IDM_ADD_SECTION));
}

TEST_F(CoreWindowTest, ACoreFolderGivenToTheWindowOpensTheCore) {
    LoadFolderIntoWindow(*w, dir.file("core"));
    EXPECT_EQ(m->display.nSections, 3);
    EXPECT_EQ(std::string(m->Section(1).szSectionTitle), "2");
    EXPECT_TRUE(Enabled(IDM_SELECT));
}

// The window's core page is the page the export writes of that core at the window's size.
TEST_F(CoreWindowTest, TheWindowsCorePageIsTheExportedOne) {
    ASSERT_NO_FATAL_FAILURE(ReadCore());
    const QImage shown = Shown();
    TempDir work, data;
    {
        auto settings = std::make_unique<Model>();
        SetFirstRunSettings(*settings);
        settings->defaults.nChecksum = DefaultsChecksum(settings->defaults);
        ASSERT_EQ(WriteSettings(*settings, work.path()), 1);
    }
    const ProgramOutput r = RunWithoutDisplay(
        work.path(),
        {"--export", "core.png", "--size",
         std::to_string(shown.width()) + "x" + std::to_string(shown.height()), "--core", dir.file("core")},
        [&] { ::setenv("XDG_DATA_HOME", data.path().c_str(), 1); });
    ASSERT_EQ(r.status, 0) << r.err;
    const QImage png(QString::fromStdString(work.file("core.png")));
    ASSERT_EQ(png.size(), shown.size());
    EXPECT_TRUE(png.convertToFormat(QImage::Format_RGB32) == shown.convertToFormat(QImage::Format_RGB32));
}

// New grey limits for the second section's radiograph, made current with
// Select, change its rows of the page and no other section's.
TEST_F(CoreWindowTest, AContrastChangeOnOneSectionRedrawsThatSectionAlone) {
    ASSERT_NO_FATAL_FAILURE(ReadCore());
    ASSERT_TRUE(SelectSection(*m, ui, 1));
    Settle();
    const QImage before = Shown();
    // The limits as the contrast dialog edits them, applied as it closes.
    ASSERT_EQ(m->pCurRadiograph, &m->Section(1).radiograph[0]);
    ContrastRegion& e = m->pCurRadiograph->rgRegion[0];
    e.nLower += (e.nUpper - e.nLower) / 3;
    m->pCurRadiograph->bAutoLimits[0] = 0;
    CloseRadiographContrast(*m, ui);
    const QImage after = Shown();
    EXPECT_FALSE(SameRows(before, after, Rows(1)));
    EXPECT_TRUE(SameRows(before, after, Rows(0)));
    EXPECT_TRUE(SameRows(before, after, Rows(2)));
}

// A text field and a hatched region placed on the third section are where
// they were after the window is closed and the core read again in a new one.
TEST_F(CoreWindowTest, AnnotationsOnASectionComeBackWithTheCore) {
    ASSERT_NO_FATAL_FAILURE(ReadCore());
    ASSERT_TRUE(SelectSection(*m, ui, 2));
    Settle();
    const QImage plain = Shown();
    CoreSection& cs = m->Section(2);
    cs.fHRegionTop[0] = 30;
    cs.fHRegionBottom[0] = 50;
    cs.nHRegionPattern[0] = kPatternHorizontalHatch;
    const std::pair<int, int> third = Rows(2);
    const int fieldY = (third.first + third.second) / 2 + 20;
    SetText(m->display.szTextField[0], "Tephra");
    m->display.rcTextField[0] = {PageXToUnits(*m, m->display.nPlotLeft + 10), PageYToUnits(*m, fieldY), 0, 0};
    Command(IDM_ZOOM_100);
    const QImage placed = Shown();
    const Rect field = m->display.rcTextField[0];
    const std::pair<int, int> band = {Rows(2).first + 1, fieldY - 4};
    ASSERT_FALSE(SameRows(plain, placed, band));
    ASSERT_FALSE(SameRows(plain, placed, {fieldY, UnitsToPageY(*m, field.bottom)}));

    w.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    ASSERT_NO_FATAL_FAILURE(MakeModel());
    ASSERT_NO_FATAL_FAILURE(ShowWindow(1000, 700));
    w->SetPrinters(&printers);
    ASSERT_NO_FATAL_FAILURE(ReadCore());
    EXPECT_FLOAT_EQ(m->Section(2).fHRegionTop[0], 30);
    EXPECT_FLOAT_EQ(m->Section(2).fHRegionBottom[0], 50);
    EXPECT_EQ(m->Section(2).nHRegionPattern[0], kPatternHorizontalHatch);
    EXPECT_FLOAT_EQ(m->Section(1).fHRegionBottom[0], 0);
    EXPECT_STREQ(m->display.szTextField[0], "Tephra");
    EXPECT_EQ(m->display.rcTextField[0].left, field.left);
    EXPECT_EQ(m->display.rcTextField[0].top, field.top);
    // With the same section current (its radiograph column is framed).
    ASSERT_TRUE(SelectSection(*m, ui, 2));
    const QImage reopened = Shown();
    EXPECT_TRUE(SameRows(placed, reopened, band));
    EXPECT_TRUE(SameRows(placed, reopened, {fieldY, UnitsToPageY(*m, field.bottom)}));
}

}  // namespace
