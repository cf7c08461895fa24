/*
 * Keeps a most-recent-first list of folder paths, stores it as text and mirrors it in the menu.
 * NoteRecentFolder and ForgetRecentFolder change the list, then save it, then rename the menu
 * entries, in that order. Paths that are added and paths read from the file pass the same trimming
 * and the same test, so one folder compares equal whichever way it came in.
 */
#include "app/recent_folders.h"

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <iterator>

#include "model/settings.h"
#include "model/text_encoding.h"
#include "platform/command_ids.h"
#include "platform/ui.h"

namespace {

// Longest path shown whole in the menu; longer ones keep both ends.
constexpr std::size_t kMenuPathChars = 72;

// Stops at one character so that the root "/" survives; "/data/core//" becomes "/data/core".
std::string Trimmed(std::string_view folder) {
    while (folder.size() > 1 && folder.back() == '/') folder.remove_suffix(1);
    return std::string(folder);
}

bool Keepable(std::string_view path) {
    return !path.empty() && path.front() == '/' && path.size() <= kMaxRecentPathBytes &&
           path.find('\0') == std::string_view::npos;
}

// The result of the write is not passed on, so list and menu change even when the file could not
// be written.
void Save(const RecentFolderList& list) {
    if (list.file.empty()) return;
    const std::string text = FormatRecentFolders(list.paths);
    WriteFileReplacing(list.file, reinterpret_cast<const uint8_t*>(text.data()), text.size());
}

}  // namespace

void AddRecentPath(std::vector<std::string>& paths, std::string_view folder) {
    const std::string path = Trimmed(folder);
    if (!Keepable(path)) return;
    // path is a copy, so folder may refer to an entry of this very list, which the erase would
    // shift. Removing first also means the list grows only for a new folder: with 8 entries it
    // reaches 9 and the oldest falls off.
    RemoveRecentPath(paths, path);
    paths.insert(paths.begin(), path);
    if (paths.size() > kMaxRecentFolders) paths.resize(kMaxRecentFolders);
}

bool RemoveRecentPath(std::vector<std::string>& paths, std::string_view folder) {
    const std::string path = Trimmed(folder);
    const auto it = std::find(paths.begin(), paths.end(), path);
    if (it == paths.end()) return false;
    paths.erase(it);
    return true;
}

std::vector<std::string> ParseRecentFolders(std::string_view text) {
    std::vector<std::string> paths;
    while (!text.empty() && paths.size() < kMaxRecentFolders) {
        // Without a final '\n' find returns npos, and min turns that into the rest of the text.
        // The same cap on end + 1 below keeps remove_prefix within the view.
        const std::size_t end = std::min(text.find('\n'), text.size());
        std::string_view line = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        const std::string path = Trimmed(line);
        // Appended in file order, which is already newest first; AddRecentPath would reverse it.
        if (Keepable(path) && std::find(paths.begin(), paths.end(), path) == paths.end())
            paths.push_back(path);
    }
    return paths;
}

std::string FormatRecentFolders(const std::vector<std::string>& paths) {
    std::string text;
    for (const std::string& p : paths) {
        // A name with a line break cannot be written one a line.
        if (p.find_first_of("\r\n") != std::string::npos) continue;
        text += p;
        text += '\n';
    }
    return text;
}

void LoadRecentFolders(RecentFolderList& list, Ui& ui) {
    list.paths.clear();
    if (!list.file.empty()) {
        std::ifstream in(list.file, std::ios::binary);
        // Eight paths of the longest kept length and their line ends at most.
        std::string text(kMaxRecentFolders * (kMaxRecentPathBytes + 2), '\0');
        in.read(text.data(), std::streamsize(text.size()));
        // read fails when it gets fewer bytes than asked for, so full means the file has at least
        // 8 * 4098 = 32784 bytes. A missing file gives a count of 0 and thus empty text.
        const bool full = bool(in);
        text.resize(full ? text.size() : std::size_t(std::max<std::streamsize>(in.gcount(), 0)));
        // A longer file is cut at its last whole line, so no cut path is taken for a folder.
        if (full) text.resize(text.rfind('\n') == std::string::npos ? 0 : text.rfind('\n') + 1);
        list.paths = ParseRecentFolders(text);
    }
    ShowRecentFolders(list, ui);
}

void NoteRecentFolder(RecentFolderList& list, Ui& ui, const std::string& folder) {
    AddRecentPath(list.paths, folder);
    Save(list);
    ShowRecentFolders(list, ui);
}

void ForgetRecentFolder(RecentFolderList& list, Ui& ui, const std::string& folder) {
    RemoveRecentPath(list.paths, folder);
    Save(list);
    ShowRecentFolders(list, ui);
}

std::string RecentMenuText(std::size_t i, const std::string& path) {
    // The path is kept as the file system's bytes for opening; the menu shows it decoded.
    std::string shown = FileNameForDisplay(path);
    const std::size_t chars = Utf8Length(shown);
    if (chars > kMenuPathChars) {
        // For 100 characters, the first 36 and those from the 64th on are kept, 73 with the
        // ellipsis. Positions are counted in characters and then converted to bytes for substr.
        const std::size_t half = kMenuPathChars / 2;
        const std::size_t head = Utf8PrefixBytes(shown, half);
        const std::size_t tail = Utf8PrefixBytes(shown, chars - half);
        shown = shown.substr(0, head) + "\u2026" + shown.substr(tail);
    }
    std::string text = "&" + std::to_string(i + 1) + " ";
    // Doubled only after the shortening, so the cut cannot separate a pair and leave a single '&'
    // that marks an access key.
    for (char c : shown) {
        if (c == '&') text += '&';
        text += c;
    }
    return text;
}

void ShowRecentFolders(const RecentFolderList& list, Ui& ui) {
    // Runs over the menu entries, not the list, so entries left over from a longer list are
    // emptied too.
    for (int i = 0; i < kRecentFolderItems; ++i) {
        const std::size_t k = std::size_t(i);
        ui.SetMenuItemText(IDM_RECENT_FOLDER_FIRST + i,
                           k < list.paths.size() ? RecentMenuText(k, list.paths[k]) : std::string());
    }
}
