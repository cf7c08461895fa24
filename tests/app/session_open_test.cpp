/*
 * Runs the opening of a section's session against real folders: OpenSectionSession finds the
 * session text for a folder, applies it to a model and leaves in a SessionStore where later
 * changes go. StoreSessionText then writes a changed text there, and a second model with a fresh
 * store opens the same folder to prove what reached the disk. The cases cover a good file, a
 * damaged one, a read-only folder whose work goes to the data folder, and two stores writing to
 * one section. Messages are collected by a FakeUi, so a test can also demand silence.
 */
#include "app/session_open.h"

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>

#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

struct SessionOpenTest : ::testing::Test {
    void SetUp() override { m = NewClearedModel(); }
    // The session text of a page whose main title is `title`.
    std::string SessionWithTitle(const std::string& title) {
        // The text is made from a model of its own, so that m still has its cleared title when the
        // test opens the folder.
        auto other = NewClearedModel();
        SetText(other->display.szMainTitle, title);
        return SessionText(*other);
    }

    TempDir dir, data;
    std::unique_ptr<Model> m;
    FakeUi ui;
    SessionStore s;
};

TEST_F(SessionOpenTest, ASessionInTheFolderIsAppliedAndOpeningWritesNothing) {
    const std::string file = dir.file(kSessionFileName);
    const std::string text = SessionWithTitle("Core 7 overview");
    WriteText(file, text);
    OpenSectionSession(*m, ui, s, dir.path(), data.path());
    EXPECT_STREQ(m->display.szMainTitle, "Core 7 overview");
    EXPECT_TRUE(s.location.inFolder);
    EXPECT_EQ(s.location.path, file);
    EXPECT_FALSE(s.bDamaged);
    EXPECT_EQ(ReadText(file), text);
    EXPECT_EQ(s.lastText, CurrentSessionText(*m, s));
}

TEST_F(SessionOpenTest, ADamagedSessionOpensWithoutItWithOneMessageAndIsKeptUntilAChange) {
    const std::string file = dir.file(kSessionFileName);
    // The text breaks off inside an array, so it is not valid JSON and none of it may reach the
    // model.
    const std::string damaged = "{\"formatVersion\": 1, \"mainTitle\": [";
    WriteText(file, damaged);
    SetText(m->display.szMainTitle, "From the files");
    OpenSectionSession(*m, ui, s, dir.path(), data.path());
    EXPECT_STREQ(m->display.szMainTitle, "From the files");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(file), std::string::npos) << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find("could not be read"), std::string::npos);
    EXPECT_TRUE(s.bDamaged);
    EXPECT_EQ(ReadText(file), damaged);

    SetText(m->display.szMainTitle, "Changed");
    // Opening left the damaged bytes in place; this first changed text is what moves them to the
    // suffixed name and puts a readable session under the usual one.
    ASSERT_TRUE(StoreSessionText(ui, s, CurrentSessionText(*m, s)));
    EXPECT_EQ(ReadText(file + kDamagedSessionSuffix), damaged);
    auto again = NewClearedModel();
    SessionStore s2;
    OpenSectionSession(*again, ui, s2, dir.path(), data.path());
    EXPECT_STREQ(again->display.szMainTitle, "Changed");
    // This is still the one message of the first opening, so the rewritten file was read without
    // complaint.
    EXPECT_EQ(ui.messages.size(), 1u) << ui.messages.back().text;
}

// A folder that cannot be written: a tmpfs mounted read-only.
struct ReadOnlySessionTest : SessionOpenTest {
    void SetUp() override {
        SessionOpenTest::SetUp();
        if (::geteuid() != 0) VORDA_SKIP_MISSING("root, to mount a read-only file system");
        folder = dir.file("dvd");
        fs::create_directories(folder);
        // The mount starts out writable, which lets a test place a session file in it before
        // calling MakeReadOnly.
        if (::mount("tmpfs", folder.c_str(), "tmpfs", 0, "size=1m") != 0)
            VORDA_SKIP_MISSING("a tmpfs mount (" << std::strerror(errno) << ")");
        mounted = true;
    }
    // Runs before the fixture's members are destroyed, so the mount is detached by the time dir
    // goes away. MNT_DETACH detaches it even if something below it is still in use.
    void TearDown() override {
        if (mounted) ::umount2(folder.c_str(), MNT_DETACH);
    }
    // Remounting changes only the flags and keeps the files already there. A failed ASSERT returns
    // from this function alone, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop the test as
    // well.
    void MakeReadOnly() {
        ASSERT_EQ(::mount("tmpfs", folder.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=1m"), 0)
            << std::strerror(errno);
    }
    std::string folder;
    // TearDown unmounts only when this is set, so a mount that did not succeed is not undone.
    bool mounted = false;
};

TEST_F(ReadOnlySessionTest, TheWorkGoesToTheDataFolderAndIsFoundThereNextTime) {
    ASSERT_NO_FATAL_FAILURE(MakeReadOnly());
    OpenSectionSession(*m, ui, s, folder, data.path());
    EXPECT_FALSE(s.location.inFolder);
    EXPECT_EQ(s.location.path.rfind(data.path() + "/vorda-plot/sessions/", 0), 0u) << s.location.path;
    EXPECT_NE(SessionPlaceNote(s).find(s.location.path), std::string::npos);

    SetText(m->display.szMainTitle, "Kept aside");
    ASSERT_TRUE(StoreSessionText(ui, s, CurrentSessionText(*m, s))) << s.saveError;
    EXPECT_TRUE(FileExists(s.location.path));
    EXPECT_FALSE(FileExists(folder + "/" + kSessionFileName));

    auto again = NewClearedModel();
    SessionStore s2;
    OpenSectionSession(*again, ui, s2, folder, data.path());
    EXPECT_EQ(s2.location.path, s.location.path);
    EXPECT_STREQ(again->display.szMainTitle, "Kept aside");
    // No message is expected in this test; printing each one shows what was said if that fails.
    for (const FakeUi::Message& message : ui.messages) ADD_FAILURE() << message.text;
}

TEST_F(ReadOnlySessionTest, AReadOnlyFolderWithASessionOfItsOwnIsReadFromTheFolder) {
    const std::string own = folder + "/" + kSessionFileName;
    const std::string text = SessionWithTitle("On the disc");
    WriteText(own, text);
    ASSERT_NO_FATAL_FAILURE(MakeReadOnly());
    OpenSectionSession(*m, ui, s, folder, data.path());
    EXPECT_STREQ(m->display.szMainTitle, "On the disc");
    // The text came from the folder, yet inFolder is false: it tells where changes are written,
    // and that is the data folder. The next opening must then prefer the changed copy there to the
    // one in the folder.
    EXPECT_FALSE(s.location.inFolder);

    SetText(m->display.szMainTitle, "Changed later");
    ASSERT_TRUE(StoreSessionText(ui, s, CurrentSessionText(*m, s))) << s.saveError;
    EXPECT_EQ(ReadText(own), text);
    auto again = NewClearedModel();
    SessionStore s2;
    OpenSectionSession(*again, ui, s2, folder, data.path());
    EXPECT_STREQ(again->display.szMainTitle, "Changed later");
}

TEST_F(SessionOpenTest, TwoWindowsOnOneSectionTheLastChangeWins) {
    auto other = NewClearedModel();
    SessionStore mine, theirs;
    OpenSectionSession(*m, ui, mine, dir.path(), data.path());
    OpenSectionSession(*other, ui, theirs, dir.path(), data.path());
    for (int i = 0; i < 6; ++i) {
        // Even rounds write through m and odd ones through other, so from the second round on each
        // store overwrites a text that the other one wrote. A new reader must find the newest
        // title each time.
        Model& writer = i % 2 ? *other : *m;
        SessionStore& store = i % 2 ? theirs : mine;
        const std::string title = "Change " + std::to_string(i);
        SetText(writer.display.szMainTitle, title);
        ASSERT_TRUE(StoreSessionText(ui, store, CurrentSessionText(writer, store)));
        auto reader = NewClearedModel();
        SessionStore s2;
        OpenSectionSession(*reader, ui, s2, dir.path(), data.path());
        EXPECT_EQ(std::string(reader->display.szMainTitle), title);
    }
    EXPECT_TRUE(ui.messages.empty());
}

}  // namespace
