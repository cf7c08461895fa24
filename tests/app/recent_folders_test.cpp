/*
 * Tests the list of recently opened folders at three levels. First come the plain operations on a
 * vector of paths and on the text of the list file, then the menu captions made from the paths,
 * and last the whole cycle with a real file in a temporary folder. In that cycle every noted or
 * forgotten folder must show up on disk at once, and a second list loaded from the same file must
 * see the same folders.
 */
#include "app/recent_folders.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

// True when no write left its hidden temporary (".~PID-name") in the folder.
bool NoTemporaries(const std::string& folder) {
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(".~", 0) == 0) return false;
    return true;
}

using Paths = std::vector<std::string>;

TEST(RecentFoldersTest, AddKeepsTheMostRecentFirstWithoutDuplicatesAndAtMostEight) {
    // Lists run from newest to oldest. A trailing slash is dropped before comparing, so "/b/"
    // moves "/b" up; the root is the exception, since it would become an empty path. A listed
    // folder is moved, not added, so a full list loses nothing.
    const struct {
        const char* name;
        Paths before;
        std::string added;
        Paths after;
    } cases[] = {
        {"into an empty list", {}, "/a", {"/a"}},
        {"goes first", {"/a", "/b"}, "/c", {"/c", "/a", "/b"}},
        {"a listed folder moves up", {"/a", "/b", "/c"}, "/c", {"/c", "/a", "/b"}},
        {"a trailing slash is the same folder", {"/a", "/b"}, "/b/", {"/b", "/a"}},
        {"the root stays the root", {"/a"}, "/", {"/", "/a"}},
        {"a relative path is not kept", {"/a"}, "rel/x", {"/a"}},
        {"the ninth pushes the oldest out",
         {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
         "/9",
         {"/9", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
        {"a full list keeps all when one moves up",
         {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"},
         "/8",
         {"/8", "/1", "/2", "/3", "/4", "/5", "/6", "/7"}},
    };
    for (const auto& c : cases) {
        // AddRecentPath edits the list in place, so each row works on a copy.
        Paths p = c.before;
        AddRecentPath(p, c.added);
        EXPECT_EQ(p, c.after) << c.name;
    }
    Paths p = {"/a", "/b"};
    // Removal treats a trailing slash as adding does. The result says whether an entry was found,
    // and an unknown folder leaves the list alone.
    EXPECT_TRUE(RemoveRecentPath(p, "/a/"));
    EXPECT_FALSE(RemoveRecentPath(p, "/zz"));
    EXPECT_EQ(p, Paths{"/b"});
}

TEST(RecentFoldersTest, ParseTakesOnePathALineAndFormatWritesThemBack) {
    // Unlike adding, a repeated line does not move its folder up: the first one keeps its place.
    // The NUL row gives its length, 7, because a string built from the bare literal would end at
    // the NUL; it stops right after "/c". The overlong path is one byte over the limit, the slash
    // plus kMaxRecentPathBytes letters.
    const struct {
        const char* name;
        std::string text;
        Paths paths;
    } cases[] = {
        {"empty", "", {}},
        {"LF lines, last without a line end", "/a\n/b", {"/a", "/b"}},
        {"CR LF lines", "/a\r\n/b\r\n", {"/a", "/b"}},
        {"blank and relative lines dropped", "\n/a\n\nrel\n  \n/b\n", {"/a", "/b"}},
        {"the first of two equal lines counts", "/a\n/b\n/a/\n", {"/a", "/b"}},
        {"UTF-8 names kept as they are", "/data/k\xC3\xA4rna 1\n", {"/data/k\xC3\xA4rna 1"}},
        {"a line with a NUL is dropped", std::string("/a\0b\n/c\n", 7), {"/c"}},
        {"an overlong line is dropped", "/" + std::string(kMaxRecentPathBytes, 'x') + "\n/c\n", {"/c"}},
        {"at most eight",
         "/1\n/2\n/3\n/4\n/5\n/6\n/7\n/8\n/9\n",
         {"/1", "/2", "/3", "/4", "/5", "/6", "/7", "/8"}},
    };
    for (const auto& c : cases) EXPECT_EQ(ParseRecentFolders(c.text), c.paths) << c.name;

    // Each path ends with a line feed, the last one too, and a space inside a path needs no
    // quoting.
    EXPECT_EQ(FormatRecentFolders({"/a", "/b c"}), "/a\n/b c\n");
    EXPECT_EQ(ParseRecentFolders(FormatRecentFolders({"/x/y", "/z"})), (Paths{"/x/y", "/z"}));
}

TEST(RecentFoldersTest, MenuTextsNumberTheEntriesAndHideTheRest) {
    // The index counts from 0 and the caption from 1. The "&" before the digit makes it the menu's
    // access key, so an "&" in a path is doubled to be shown as itself.
    EXPECT_EQ(RecentMenuText(0, "/data/core 7"), "&1 /data/core 7");
    EXPECT_EQ(RecentMenuText(7, "/a&b"), "&8 /a&&b");
    // 152 bytes long. The cut is made in the middle, so both the start of the path and the end of
    // the folder's own name stay readable.
    const std::string longPath = "/" + std::string(100, 'a') + "/" + std::string(50, 'b');
    const std::string shown = RecentMenuText(2, longPath);
    EXPECT_EQ(shown.rfind("&3 /aaa", 0), 0u);
    EXPECT_LT(shown.size(), longPath.size());
    EXPECT_NE(shown.find("\u2026"), std::string::npos);
    EXPECT_EQ(shown.substr(shown.size() - 10), std::string(10, 'b'));

    FakeUi ui;
    RecentFolderList list;
    list.file.clear();
    list.paths = {"/x", "/y"};
    ShowRecentFolders(list, ui);
    EXPECT_EQ(ui.menuTexts[IDM_RECENT_FOLDER_FIRST], "&1 /x");
    EXPECT_EQ(ui.menuTexts[IDM_RECENT_FOLDER_FIRST + 1], "&2 /y");
    for (int i = 2; i < kRecentFolderItems; ++i)
        EXPECT_EQ(ui.menuTexts[IDM_RECENT_FOLDER_FIRST + i], "") << i;
}

// The list file: written whole on every change, read back at start, and a
// missing file is an empty list.
TEST(RecentFoldersTest, TheListFileFollowsEveryChange) {
    TempDir dir;
    FakeUi ui;
    RecentFolderList list;
    list.file = dir.file("recent.txt");
    LoadRecentFolders(list, ui);
    EXPECT_TRUE(list.paths.empty());
    NoteRecentFolder(list, ui, "/s/one");
    NoteRecentFolder(list, ui, "/s/two");
    // Noting the first folder again moves it to the front, so the file has two lines and not
    // three.
    NoteRecentFolder(list, ui, "/s/one");
    std::vector<uint8_t> bytes = ReadBytes(list.file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "/s/one\n/s/two\n");
    EXPECT_TRUE(NoTemporaries(dir.path()));
    ForgetRecentFolder(list, ui, "/s/one");
    bytes = ReadBytes(list.file);
    EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "/s/two\n");

    // A separate list on the same file plays the part of the next program start.
    RecentFolderList again;
    again.file = list.file;
    LoadRecentFolders(again, ui);
    EXPECT_EQ(again.paths, Paths{"/s/two"});
    EXPECT_EQ(ui.menuTexts[IDM_RECENT_FOLDER_FIRST], "&1 /s/two");

    // A file far longer than eight paths: only whole lines count, the one
    // cut at the end of what is read is no folder.
    std::string big = "/keep\n";
    while (big.size() < kMaxRecentFolders * (kMaxRecentPathBytes + 2) - 3) big += "x";
    // The padding stops 3 bytes short of kMaxRecentFolders * (kMaxRecentPathBytes + 2). The line
    // feed and "/c" fill exactly those 3, so a read ending there leaves "/c", which looks like a
    // proper absolute path and must still be dropped.
    big += "\n/cut/here/and/on\n";
    WriteBytes(list.file, std::vector<uint8_t>(big.begin(), big.end()));
    // This list still holds "/s/two" from the earlier load, so the check also shows that loading
    // replaces the entries and does not add to them.
    LoadRecentFolders(again, ui);
    EXPECT_EQ(again.paths, Paths{"/keep"});
}

}  // namespace
