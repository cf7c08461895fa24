// The recent section folders of the File menu: the list rules, its text
// file beside the settings files, and the menu entries that show it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

class Ui;

inline constexpr const char* kRecentFoldersFile = "recent.txt";
inline constexpr std::size_t kMaxRecentFolders = 8;
// A line longer than this is no folder path the list keeps.
inline constexpr std::size_t kMaxRecentPathBytes = 4096;

struct RecentFolderList {
    std::vector<std::string> paths;         // most recent first, at most kMaxRecentFolders
    std::string file = kRecentFoldersFile;  // where the list is kept; empty: in memory only
};

// Puts a folder at the top: an entry already there moves up, the list keeps
// at most kMaxRecentFolders. A trailing '/' does not make another folder.
void AddRecentPath(std::vector<std::string>& paths, std::string_view folder);
// Takes a folder off the list; false when it was not on it.
bool RemoveRecentPath(std::vector<std::string>& paths, std::string_view folder);

// The file's text: one path a line (UTF-8, LF; CR LF read too). Empty lines,
// relative paths, lines with a NUL and overlong lines are dropped; the first
// of two equal lines counts and the rest past kMaxRecentFolders are dropped.
std::vector<std::string> ParseRecentFolders(std::string_view text);
std::string FormatRecentFolders(const std::vector<std::string>& paths);

// Reads list.file (missing or unreadable: an empty list) and shows it in the menu.
void LoadRecentFolders(RecentFolderList& list, Ui& ui);
// A folder opened: to the top of the list, written whole (temporary file
// renamed over the old one) and shown in the menu.
void NoteRecentFolder(RecentFolderList& list, Ui& ui, const std::string& folder);
// A folder gone: off the list, written and shown.
void ForgetRecentFolder(RecentFolderList& list, Ui& ui, const std::string& folder);

// The menu text of entry i (0-based): "&1 path", '&' in the path doubled, a
// long path shortened in its middle.
std::string RecentMenuText(std::size_t i, const std::string& path);
// Names the menu entries IDM_RECENT_FOLDER_FIRST ...; unused ones are hidden.
void ShowRecentFolders(const RecentFolderList& list, Ui& ui);
