/*
 * Tests the writing side of a session on disk: finding the data folder, reading a file with a
 * bounded size, storing changed text, saving on demand and removing the file. A SessionStore
 * remembers the last text, the place, whether the file found there is damaged and the last save
 * error; StoreSessionText compares with that memory and writes only a changed text. The later
 * tests let two stores, two processes and a killed process write to one path, and check that the
 * file there is at all times one whole text. Temporaries left in the folder are counted to show
 * that writes and openings tidy up.
 */
#include "app/session_store.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <filesystem>
#include <random>
#include <string>

#include "app/document.h"
#include "app_fakes.h"
#include "model/model.h"
#include "model/text_encoding.h"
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

// Hidden temporaries OutputFile leaves behind when something went wrong.
int Temporaries(const std::string& folder) {
    // Here rfind with position 0 can match at the start only, so it tests for a prefix: ".~x"
    // counts and "x.~" does not.
    int n = 0;
    for (const auto& e : fs::directory_iterator(folder))
        if (e.path().filename().string().rfind(".~", 0) == 0) ++n;
    return n;
}

struct SessionStoreTest : ::testing::Test {
    // The store is told that the section lives in dir, whatever path is given; a test may thus
    // point the file itself below a plain file or into another folder.
    void Open(SessionStore& s, const std::string& path, bool inFolder = true) {
        OpenSessionStore(s, dir.path(), SessionLocation{path, inFolder});
    }
    TempDir dir;
    FakeUi ui;
    // This initializer calls dir.file, so dir has to stay declared before path.
    std::string path = dir.file(kSessionFileName);
};

TEST_F(SessionStoreTest, TheDataFolderComesFromTheEnvironment) {
    // An empty variable counts like an unset one, and with neither variable usable the result is
    // an empty string.
    struct Case {
        const char *xdg, *home, *expected;
    } cases[] = {
        {"/data/x", "/home/u", "/data/x"},
        {"relative/x", "/home/u", "/home/u/.local/share"},  // a relative XDG_DATA_HOME is ignored
        {"", "/home/u", "/home/u/.local/share"},
        {nullptr, "/home/u", "/home/u/.local/share"},
        {nullptr, nullptr, ""},
        {"", "", ""},
    };
    for (const Case& c : cases)
        EXPECT_EQ(SessionDataHome(c.xdg, c.home), c.expected) << (c.xdg ? c.xdg : "(unset)");
}

TEST_F(SessionStoreTest, ReadingTellsAMissingFileFromOneThatCannotBeRead) {
    EXPECT_EQ(ReadSessionFile(path).kind, SessionFileRead::Kind::Missing);

    WriteText(path, "{\"x\":1}");
    const SessionFileRead read = ReadSessionFile(path);
    EXPECT_EQ(read.kind, SessionFileRead::Kind::Read);
    EXPECT_EQ(read.text, "{\"x\":1}");

    // A folder under the session's name exists but holds no text; it must be told apart from a
    // missing file, which is the normal state of a section without a session.
    fs::create_directory(dir.file("folder"));
    const SessionFileRead folder = ReadSessionFile(dir.file("folder"));
    EXPECT_EQ(folder.kind, SessionFileRead::Kind::Unreadable);
    EXPECT_EQ(folder.error, "not a regular file");

    // A sparse file past the bound is refused without being read.
    const std::string big = dir.file("big");
    WriteText(big, "");
    // One byte over the limit is the smallest size that has to be refused. Growing the file by
    // resizing leaves a hole, so hardly any disk space is used.
    fs::resize_file(big, kMaxSessionFileBytes + 1);
    const SessionFileRead tooLarge = ReadSessionFile(big);
    EXPECT_EQ(tooLarge.kind, SessionFileRead::Kind::Unreadable);
    EXPECT_NE(tooLarge.error.find("larger than"), std::string::npos);
}

TEST_F(SessionStoreTest, ADamagedFileStaysAsItIsUntilAWriteThenIsKeptAsBad) {
    const std::string damaged = "{\"format\": 1, \"titles\": [tru";
    WriteText(path, damaged);
    SessionStore s;
    Open(s, path);
    s.bDamaged = true;  // as the read that could not apply it leaves the store
    s.lastText = "{\"state\":\"as opened\"}";

    // Nothing changed: nothing is written.
    EXPECT_TRUE(StoreSessionText(ui, s, s.lastText));
    EXPECT_EQ(ReadText(path), damaged);
    EXPECT_FALSE(FileExists(path + kDamagedSessionSuffix));

    // The first change keeps the damaged file byte for byte and writes a new one.
    EXPECT_TRUE(StoreSessionText(ui, s, "{\"state\":\"changed\"}"));
    EXPECT_EQ(ReadText(path + kDamagedSessionSuffix), damaged);
    EXPECT_EQ(ReadText(path), "{\"state\":\"changed\"}");
    EXPECT_FALSE(s.bDamaged);

    // Later writes leave the kept file alone.
    EXPECT_TRUE(StoreSessionText(ui, s, "{\"state\":\"again\"}"));
    EXPECT_EQ(ReadText(path + kDamagedSessionSuffix), damaged);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(Temporaries(dir.path()), 0);
}

TEST_F(SessionStoreTest, AFailedSaveIsToldOnceAndNewNamesTheFileAndTheReason) {
    // The session's folder is a file: nothing can be written below it.
    WriteText(dir.file("plain"), "x");
    // A path below a plain file cannot be created by root either, whereas permission bits would
    // not hold root back.
    const std::string blocked = dir.file("plain") + "/" + kSessionFileName;
    SessionStore s;
    Open(s, blocked);
    // The texts stored below differ from this one, so each call really tries to write.
    s.lastText = "{}";

    EXPECT_FALSE(StoreSessionText(ui, s, "{\"a\":1}"));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(FileNameForDisplay(blocked)), std::string::npos)
        << ui.messages[0].text;
    EXPECT_NE(ui.messages[0].text.find(s.saveError), std::string::npos);
    EXPECT_FALSE(s.saveError.empty());
    // The next changes fail the same way without another message.
    EXPECT_FALSE(StoreSessionText(ui, s, "{\"a\":2}"));
    EXPECT_EQ(ui.messages.size(), 1u);
    // The failed text is not remembered as written. If it were, the retry with the same text
    // further down would count as unchanged and never reach the disk.
    EXPECT_EQ(s.lastText, "{}");

    // New asks, naming where and why, and No keeps the page.
    auto m = NewClearedModel();
    m->display.bChangesMade = 1;
    // NewDocument sees the model and not the store, so the failure is handed to the model here.
    m->sSessionSaveError = SessionSaveFailure(blocked, s.saveError);
    FakePrinters printers;
    // The answer is queued first because NewDocument asks during the call. No makes it return 0.
    ui.answers.push_back(IDNO);
    EXPECT_EQ(NewDocument(*m, ui, printers), 0);
    ASSERT_EQ(ui.messages.size(), 2u);
    const std::string& question = ui.messages[1].text;
    EXPECT_NE(question.find(kUnsavedChangesQuestion), std::string::npos);
    EXPECT_NE(question.find(FileNameForDisplay(blocked)), std::string::npos);
    EXPECT_NE(question.find(s.saveError), std::string::npos);
    // The mask singles out the buttons, so an icon flag in uType does not disturb the comparison.
    EXPECT_EQ(ui.messages[1].uType & MB_BUTTONMASK, MB_YESNO);

    // A save that works again clears the failure.
    s.location.path = path;
    EXPECT_TRUE(StoreSessionText(ui, s, "{\"a\":2}"));
    EXPECT_TRUE(s.saveError.empty());
    EXPECT_EQ(ReadText(path), "{\"a\":2}");
}

TEST_F(SessionStoreTest, SaveNowWritesEvenUnchangedAndSaysWhere) {
    SessionStore s;
    const std::string kept = dir.file("data/vorda-plot/sessions/x.json");
    Open(s, kept, false);
    // With the last text equal to the one saved, StoreSessionText would write nothing;
    // SaveSessionNow has to write all the same.
    s.lastText = "{\"same\":1}";
    // The data folder's sessions folder is made for the first write.
    EXPECT_TRUE(SaveSessionNow(ui, s, "{\"same\":1}"));
    EXPECT_EQ(ReadText(kept), "{\"same\":1}");
    EXPECT_EQ(s.savedText, "{\"same\":1}");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(kept), std::string::npos);
    EXPECT_EQ(ui.messages[0].uType & MB_ICONMASK, MB_ICONINFORMATION);
    // The place is noted only when the work is kept outside the section's folder; inside it the
    // note is empty.
    EXPECT_EQ(SessionPlaceNote(s), "work kept in " + kept);

    SessionStore inFolder;
    Open(inFolder, path);
    EXPECT_EQ(SessionPlaceNote(inFolder), "");
}

TEST_F(SessionStoreTest, TwoWindowsWritingInTurnLeaveTheLastWholeText) {
    SessionStore a, b;
    Open(a, path);
    Open(b, path);
    for (int i = 0; i < 20; ++i) {
        SessionStore& writer = i % 2 ? b : a;
        // Odd rounds give texts such as {"b":3} and even ones {"a":4}, so each file shows both its
        // writer and its round.
        const std::string text = std::string(i % 2 ? "{\"b\":" : "{\"a\":") + std::to_string(i) + "}";
        ASSERT_TRUE(StoreSessionText(ui, writer, text));
        EXPECT_EQ(ReadText(path), text);
    }
    EXPECT_EQ(Temporaries(dir.path()), 0);
}

TEST_F(SessionStoreTest, TwoProcessesWritingAtOnceNeverLeaveAMixedFile) {
    // Texts of different lengths, so a torn or mixed file shows.
    const std::string textA = "{\"a\":\"" + std::string(30000, 'a') + "\"}";
    const std::string textB = "{\"b\":\"" + std::string(700, 'b') + "\"}";
    WriteText(path, textA);
    constexpr int kWrites = 150;
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    // The child is a copy of the whole test process. It leaves by _exit, which runs no destructors
    // and never returns to the test runner; otherwise it would destroy its copy of the fixture and
    // go on with the other tests.
    if (child == 0) {
        FakeUi quiet;
        SessionStore s;
        Open(s, path);
        for (int i = 0; i < kWrites; ++i) {
            // The same text is stored in each round. Clearing the remembered text keeps it from
            // counting as unchanged, so each round is a real write.
            s.lastText.clear();
            if (!StoreSessionText(quiet, s, textA)) _exit(1);
        }
        _exit(0);
    }
    SessionStore s;
    Open(s, path);
    for (int i = 0; i < kWrites; ++i) {
        s.lastText.clear();
        ASSERT_TRUE(StoreSessionText(ui, s, textB));
        const std::string now = ReadText(path);
        // Either text is right, as the processes run in no fixed order. Whole files have 30008 or
        // 708 bytes, so another size in the message points to a torn write.
        EXPECT_TRUE(now == textA || now == textB) << "a file of " << now.size() << " bytes";
    }
    int status = 0;
    waitpid(child, &status, 0);
    // The child exits with 1 as soon as one of its writes fails, and that reaches the test through
    // this status.
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    const std::string last = ReadText(path);
    EXPECT_TRUE(last == textA || last == textB);
    EXPECT_EQ(Temporaries(dir.path()), 0);
}

TEST_F(SessionStoreTest, AWriterKilledAtAnyMomentLeavesAWholeSessionAndTheNextOpenClearsItsTemporary) {
    // Two real session texts far apart in size, so a torn file or a mix shows.
    auto m = NewClearedModel();
    SetText(m->display.szMainTitle, "Small");
    const std::string small = SessionText(*m);
    SetText(m->display.szMainTitle, "Large");
    // The padding is passed as carried JSON with a key the program does not know, which makes a
    // valid session some 200000 bytes longer than the small one.
    const std::string large = SessionText(*m, "{\"padding\":\"" + std::string(200000, 'p') + "\"}");
    // Both texts are proved readable beforehand, so a later refusal must come from what the killed
    // writer left on disk.
    ASSERT_TRUE(ApplySessionText(*m, small).ok);
    ASSERT_TRUE(ApplySessionText(*m, large).ok);

    // The fixed seed gives the same kill counts in each run; the moment inside a write still
    // varies with scheduling.
    std::mt19937 random(17);
    // The kill follows the child's word that its k-th write has begun.
    std::uniform_int_distribution<int> writesBeforeKill(1, 6);
    int killedWithTemporary = 0;
    for (int round = 0; round < 30; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        int started[2];
        ASSERT_EQ(::pipe(started), 0);
        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            ::close(started[0]);
            FakeUi quiet;
            SessionStore s;
            Open(s, path);
            for (unsigned i = 0;; ++i) {
                // The byte goes out before the write starts. After reading k bytes the parent
                // knows that k - 1 writes are finished and the k-th is due or under way; the child
                // may even be further on.
                if (::write(started[1], "w", 1) != 1) _exit(1);
                // The texts alternate, so each differs from the one stored before and none is
                // skipped as unchanged.
                if (!StoreSessionText(quiet, s, i % 2 ? large : small)) _exit(1);
            }
        }
        ::close(started[1]);
        const int k = writesBeforeKill(random);
        char c;
        // The parent has closed its own writing end, so if the child dies early this read returns
        // 0 and the test fails instead of waiting forever.
        for (int i = 0; i < k; ++i) ASSERT_EQ(::read(started[0], &c, 1), 1);
        ASSERT_EQ(::kill(child, SIGKILL), 0);
        ::close(started[0]);
        int status = 0;
        // Only after the child is reaped can the folder no longer change, so this comes before the
        // file is read and the temporaries are counted.
        ASSERT_EQ(::waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFSIGNALED(status)) << "the writer stopped by itself, status " << status;

        // In the first round the kill can arrive before any write is complete, so a missing file
        // is a valid outcome too.
        if (FileExists(path)) {
            const std::string now = ReadText(path);
            EXPECT_TRUE(now == small || now == large) << "a file of " << now.size() << " bytes";
            auto reader = NewClearedModel();
            EXPECT_TRUE(ApplySessionText(*reader, now).ok);
        }
        // The killed writer's temporary is removed when the section is opened again.
        if (Temporaries(dir.path()) > 0) ++killedWithTemporary;
        SessionStore next;
        Open(next, path);
        EXPECT_EQ(Temporaries(dir.path()), 0);
    }
    // The kills fell inside writes, not only between them.
    EXPECT_GT(killedWithTemporary, 0);
}

TEST_F(SessionStoreTest, DiscardRemovesTheFile) {
    SessionStore s;
    Open(s, path);
    WriteText(path, "{}");
    std::string error;
    EXPECT_TRUE(RemoveSessionFile(s, &error));
    EXPECT_FALSE(FileExists(path));
    // A file that does not exist counts as removed, so discarding twice is no error.
    EXPECT_TRUE(RemoveSessionFile(s, &error));  // already gone
}

}  // namespace
