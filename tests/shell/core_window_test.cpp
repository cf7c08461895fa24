// The core commands in the real main window: Read Complete Core through the
// folder dialog, the section commands' menu state, Select and Section
// Correction, and a core folder named on the command line.
#include <gtest/gtest.h>

#include <QAction>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QTest>
#include <filesystem>
#include <nlohmann/json.hpp>
#include <string>

#include "../../tools/sample_section.h"
#include "app/core_loader.h"
#include "platform/command_ids.h"
#include "render/core_layout.h"
#include "shell/page_view.h"
#include "shell/section_dialogs.h"
#include "shell/startup.h"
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

}  // namespace
