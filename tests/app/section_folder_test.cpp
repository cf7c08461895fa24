/*
 * Section folders are written into temporary directories by sample::WriteSection and opened
 * through OpenSectionFolder or one of the two menu commands. The fixture's fakes stand in for the
 * user: scripted replies go into ui before a call, and the messages, dialog requests and menu
 * state it recorded are checked after it. Results are read from the model through m. Messages
 * accumulate in ui, so a test that makes several calls either assigns a new FakeUi between them or
 * counts what has gathered so far.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <string>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "app/recent_folders.h"
#include "app_fakes.h"
#include "metric_dc.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

struct SectionFolderTest : ::testing::Test {
    void SetUp() override {
        m = NewClearedModel();
        options.lengthMm = 120;
        options.opticalPxPerMm = 4;
    }
    // A fatal assertion leaves just this helper, not the test that called it, so a failed write is
    // reported and the test body still runs on.
    void Write() {
        std::string error;
        ASSERT_TRUE(sample::WriteSection(dir.path(), options, &error)) << error;
    }
    // Gives the first message under the section folder caption, or an empty string when there is
    // none; SummaryCount() tells whether there were more.
    std::string Summary() const {
        for (const FakeUi::Message& msg : ui.messages)
            if (msg.caption == kSectionFolderCaption) return msg.text;
        return {};
    }
    int SummaryCount() const {
        int n = 0;
        for (const FakeUi::Message& msg : ui.messages) n += msg.caption == kSectionFolderCaption;
        return n;
    }
    std::unique_ptr<Model> m;
    FakeUi ui;
    FakePrinters printers;
    MetricDc dc;
    TempDir dir;
    sample::Options options;
};

// Every combination of radiograph.tif, a raw file, optical.tif and
// document.txt: what was read, and the one summary message of what was not.
TEST_F(SectionFolderTest, EveryCombinationOfPresentAndMissingFiles) {
    // The four low bits of mask choose the files. Mask 5 (binary 0101) writes radiograph.tif and
    // optical.tif: the section is read, the core number stays empty, and one summary beginning
    // "The folder '" names document.txt.
    for (int mask = 0; mask < 16; ++mask) {
        const bool tif = mask & 1, raw = mask & 2, optical = mask & 4, document = mask & 8;
        SCOPED_TRACE(::testing::Message() << "tif " << tif << " raw " << raw << " optical " << optical
                                          << " document " << document);
        // A new directory for each mask keeps files of an earlier combination from counting as
        // present.
        TempDir here;
        options.writeRadiograph = tif;
        options.writeRaw = raw;
        options.writeOptical = optical;
        options.writeDocument = document;
        ASSERT_TRUE(sample::WriteSection(here.path(), options));
        // Both are replaced because messages, menu state and the images of the previous mask would
        // otherwise satisfy or spoil the checks below.
        ui = FakeUi{};
        m = NewClearedModel();

        const int read = OpenSectionFolder(*m, ui, printers, dc, here.path());
        const sample::Geometry g = sample::MakeGeometry(options);
        const bool radiograph = tif || raw;
        // One image of either kind is enough for a section. With document.txt alone (mask 8) the
        // call returns 0, and the core number is expected to stay empty too.
        EXPECT_EQ(read, radiograph || optical ? 1 : 0);
        // radiograph.tif wins over the raw file, which is read at HighRes (5 rows a value).
        EXPECT_EQ(m->pCurRadiograph->nHeight, tif ? g.radAlong : raw ? g.rawValues * 5 : 0);
        EXPECT_EQ(m->pCurOptical->nHeight > 0, optical);
        EXPECT_EQ(std::string(m->pCurSection->szCoreNo), document && (radiograph || optical) ? "C12" : "");
        EXPECT_EQ(ui.PositionEnabled(MENU_POS_RADIOGRAPH), radiograph);
        EXPECT_EQ(ui.PositionEnabled(MENU_POS_OPTICAL), optical);
        EXPECT_EQ(ui.ItemEnabled(IDM_EXPORT_PROFILE), radiograph);

        // Only the summary speaks: never the core details' own warning.
        const bool anyMissing = !radiograph || !optical || !document;
        ASSERT_EQ(ui.messages.size(), anyMissing ? 1u : 0u);
        // Together with the total above, this proves that the single message is the summary and
        // not one under another caption.
        EXPECT_EQ(SummaryCount(), anyMissing ? 1 : 0);
        const std::string text = Summary();
        // Comparing the search result with the missing flag checks both directions: an absent file
        // must be listed and a present one must not be.
        EXPECT_EQ(
            text.find("radiograph.tif (or radiograph.png, or a *.raw file): not found") != std::string::npos,
            !radiograph);
        EXPECT_EQ(text.find("optical.tif (or optical.png, optical.jpg): not found") != std::string::npos,
                  !optical);
        EXPECT_EQ(text.find("document.txt: not found") != std::string::npos, !document);
        if (anyMissing) {
            // Searching backwards from position 0 can match only at the very start, so a result of
            // 0 means that the text begins with this prefix.
            EXPECT_EQ(
                text.rfind(radiograph || optical ? "The folder '" : "No radiograph or optical image", 0), 0u);
        }
    }
}

TEST_F(SectionFolderTest, ARefusedRadiographShowsItsReaderMessageAndThePhotographIsStillRead) {
    Write();
    WriteBytes(dir.file("radiograph.tif"), {'M', 'M', 0, 42, 0, 0, 0, 8});
    ASSERT_EQ(OpenSectionFolder(*m, ui, printers, dc, dir.path()), 1);
    ASSERT_EQ(ui.messages.size(), 1u);
    // One message carries both parts: the reader's own words first, then a line with the file name
    // and the reason.
    EXPECT_EQ(ui.messages[0].text, "This file was not version 4.2\nradiograph.tif: its structure is damaged");
    EXPECT_EQ(m->pCurRadiograph->nHeight, 0);
    EXPECT_GT(m->pCurOptical->nHeight, 0);
    EXPECT_STREQ(m->pCurSection->szCoreNo, "C12");
    EXPECT_FALSE(ui.ItemEnabled(IDM_EXPORT_PROFILE));
    // The information box names the photograph, not the refused radiograph.
    EXPECT_EQ(std::string(m->pCurSection->szFileName),
              std::filesystem::path(dir.path()).filename().string() + "\\optical.tif");
}

// A radiograph that is named in the folder but cannot be opened (a link
// whose target is gone: that fails for every user) is listed with its reason.
TEST_F(SectionFolderTest, ARadiographThatCannotBeOpenedIsListedWithItsReason) {
    Write();
    // The name has to be free first, since create_symlink throws when it already exists. The new
    // link still appears in the directory listing, but opening follows it to gone.tif, which was
    // never created.
    std::filesystem::remove(dir.file("radiograph.tif"));
    std::filesystem::create_symlink(dir.file("gone.tif"), dir.file("radiograph.tif"));
    ASSERT_EQ(OpenSectionFolder(*m, ui, printers, dc, dir.path()), 1);
    EXPECT_EQ(SummaryCount(), 1);
    // The leading line break requires the entry to begin a line of its own within the summary.
    EXPECT_NE(Summary().find("\nradiograph.tif: could not be opened: No such file or directory"),
              std::string::npos)
        << Summary();
    EXPECT_GT(m->pCurOptical->nHeight, 0);
}

// A file, or a folder of section folders, is refused before New: nothing is
// asked and the page stays.
TEST_F(SectionFolderTest, WhatIsNoSectionFolderIsRefusedBeforeAnythingChanges) {
    Write();
    ASSERT_EQ(OpenSectionFolder(*m, ui, printers, dc, dir.path()), 1);
    // With changes pending, reaching New would bring up the unsaved changes question. The single
    // expected message below shows that the refusal comes earlier.
    m->display.bChangesMade = 1;
    const int points = m->pCurSection->nPoints;
    TempDir core;
    std::filesystem::create_directories(core.file("sec1"));
    ASSERT_TRUE(sample::WriteSection(core.file("sec1"), options));
    const struct {
        std::string path, message;
    } cases[] = {
        {dir.file("optical.tif"), "'" + dir.file("optical.tif") + "' is a file; give its section folder"},
        {core.path(),
         "'" + core.path() +
             "' holds section folders: open one of them, or read them all with Read Complete Core"},
    };
    for (const auto& c : cases) {
        ui = FakeUi{};
        EXPECT_EQ(OpenSectionFolder(*m, ui, printers, dc, c.path), 0);
        ASSERT_EQ(ui.messages.size(), 1u) << c.path;
        EXPECT_EQ(ui.messages[0].text, c.message);
        EXPECT_EQ(ui.messages[0].caption, kSectionFolderCaption);
        // The point count of the section opened first serves as the sign that the page was left
        // alone.
        EXPECT_EQ(m->pCurSection->nPoints, points);
    }
}

TEST_F(SectionFolderTest, UnsavedChangesAreAskedAboutFirstAndNoKeepsThePage) {
    Write();
    ASSERT_EQ(OpenSectionFolder(*m, ui, printers, dc, dir.path()), 1);
    m->display.bChangesMade = 1;
    const int points = m->pCurSection->nPoints;
    // The reply is queued before the call; the second open then returns 0, with the question as
    // its one message.
    ui.answers = {IDNO};
    EXPECT_EQ(OpenSectionFolder(*m, ui, printers, dc, dir.path()), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kUnsavedChangesQuestion);
    EXPECT_EQ(m->pCurSection->nPoints, points);
}

// The menu command: the folder dialog starts beside the last section, the
// folder read goes on the recent list; a cancelled dialog changes nothing.
TEST_F(SectionFolderTest, TheCommandAsksForAFolderAndRecordsIt) {
    Write();
    RecentFolderList recent;
    recent.file = dir.file("recent.txt");
    SetLastFolder(*m, "/data/core7/section2");
    // No folder answer has been queued yet, which the fake dialog treats as a cancel.
    EXPECT_EQ(RunOpenSectionFolder(*m, ui, printers, dc, recent), 0);  // cancelled
    ASSERT_EQ(ui.folderRequests.size(), 1u);
    EXPECT_EQ(ui.folderRequests[0].initialFolder, "/data/core7");
    EXPECT_EQ(ui.folderRequests[0].title, "Open Section Folder");
    EXPECT_TRUE(recent.paths.empty());

    ui.folderAnswers = {dir.path() + "/"};
    ASSERT_EQ(RunOpenSectionFolder(*m, ui, printers, dc, recent), 1);
    EXPECT_EQ(m->nHelpContext, IDM_OPEN_SECTION_FOLDER);
    ASSERT_EQ(recent.paths.size(), 1u);
    // The expected path is built without touching the disk: made absolute, then normalised as
    // text, so links in it are not resolved.
    const std::string folder = std::filesystem::absolute(dir.path()).lexically_normal().string();
    EXPECT_EQ(recent.paths[0], folder);
    EXPECT_EQ(std::string(m->defaults.szLastFolder), folder);  // chosen with a trailing '/', kept without
    EXPECT_EQ(ui.menuTexts[IDM_RECENT_FOLDER_FIRST], "&1 " + folder);
    EXPECT_EQ(ui.menuTexts[IDM_RECENT_FOLDER_FIRST + 1], "");
    // The list is also saved to its file, one folder to a line with a closing line break.
    const std::vector<uint8_t> bytes = ReadBytes(recent.file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), folder + "\n");
}

TEST_F(SectionFolderTest, AVanishedRecentFolderIsDroppedWithAMessage) {
    Write();
    RecentFolderList recent;
    recent.file = dir.file("recent.txt");
    // The missing folder comes first, so dropping it must move the good one up into the first menu
    // slot and leave the second slot's text empty.
    recent.paths = {dir.path() + "/gone", dir.path()};
    EXPECT_EQ(RunOpenRecentFolder(*m, ui, printers, dc, recent, IDM_RECENT_FOLDER_FIRST), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("no longer exists"), std::string::npos);
    EXPECT_EQ(recent.paths, std::vector<std::string>{dir.path()});
    EXPECT_EQ(ui.menuTexts[IDM_RECENT_FOLDER_FIRST], "&1 " + dir.path());
    EXPECT_EQ(ui.menuTexts[IDM_RECENT_FOLDER_FIRST + 1], "");

    // The remaining entry opens its section; an entry past the list does nothing.
    EXPECT_EQ(RunOpenRecentFolder(*m, ui, printers, dc, recent, IDM_RECENT_FOLDER_FIRST), 1);
    EXPECT_GT(m->pCurRadiograph->nHeight, 0);
    // One entry is left, so the sixth slot has no folder behind it and the command returns 0.
    EXPECT_EQ(RunOpenRecentFolder(*m, ui, printers, dc, recent, IDM_RECENT_FOLDER_FIRST + 5), 0);
}

}  // namespace
