/*
 * Loads session text from disk, writes it back and tells the user when that fails, with one
 * SessionStore carrying the state from call to call. OpenSessionStore comes first: it resets the
 * store, and the write calls return false until a folder is set. StoreSessionText and
 * SaveSessionNow both go through WriteSessionText, which replaces the file and leaves its outcome
 * in saveError. The two callers then decide what the user is told, with reportedError holding back
 * repeats.
 */
#include "app/session_store.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "model/output_file.h"
#include "model/text_encoding.h"
#include "platform/ui.h"

namespace fs = std::filesystem;

namespace {

// With 15 adjustments the message lists 12 and ends with "and 3 more", so the box cannot grow
// without limit.
constexpr std::size_t kMaxListedAdjustments = 12;

std::string Shown(const std::string& path) { return "'" + FileNameForDisplay(path) + "'"; }

// Makes the folders above a session kept under the data folder.
bool MakeParentFolders(const std::string& path, std::string& error) {
    const fs::path parent = fs::path(path).parent_path();
    if (parent.empty()) return true;
    std::error_code ec;
    fs::create_directories(parent, ec);
    // The error code decides, not the returned bool: create_directories also returns false when
    // the folder already exists, which is fine here.
    if (ec) {
        error = "the folder " + Shown(parent.string()) + " could not be made: " + ec.message();
        return false;
    }
    return true;
}

}  // namespace

std::string SessionDataHome(const char* xdgDataHome, const char* home) {
    // A relative XDG_DATA_HOME such as "data" is passed over, since its meaning would change with
    // the working directory; HOME is tried next.
    if (xdgDataHome && xdgDataHome[0] == '/') return xdgDataHome;
    if (home && home[0] != '\0') return std::string(home) + "/.local/share";
    return {};
}

std::string SessionDataHome() { return SessionDataHome(std::getenv("XDG_DATA_HOME"), std::getenv("HOME")); }

void OpenSessionStore(SessionStore& s, const std::string& folder, const SessionLocation& location) {
    // A window killed while writing left its temporary beside the session.
    const std::string parent = fs::path(location.path).parent_path().string();
    if (!parent.empty()) RemoveStaleOutputTemporaries(parent);
    // Everything of the previous section goes, its texts and errors included, so a caller sets
    // bDamaged, carriedJson and a different readPath only after this call.
    s = SessionStore{};
    s.folder = folder;
    s.location = location;
    s.readPath = location.path;
}

void CloseSessionStore(SessionStore& s) { s = SessionStore{}; }

SessionFileRead ReadSessionFile(const std::string& path) {
    SessionFileRead r;
    // O_NONBLOCK keeps the open from hanging on a FIFO that has no writer; the regular-file test
    // below then refuses it.
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    if (fd < 0) {
        // Only an absent file stays Missing. One that exists but may not be opened is Unreadable,
        // so the two are not confused.
        if (errno == ENOENT) return r;
        r.kind = SessionFileRead::Kind::Unreadable;
        r.error = std::strerror(errno);
        return r;
    }
    // Failure is assumed until the whole read has succeeded, so each branch below only has to give
    // its reason.
    r.kind = SessionFileRead::Kind::Unreadable;
    struct stat st {};
    // Asking the open descriptor, not the path, ties the type and size to the very file that is
    // read, even if the path is replaced meanwhile.
    if (::fstat(fd, &st) != 0) {
        r.error = std::strerror(errno);
    } else if (!S_ISREG(st.st_mode)) {
        r.error = "not a regular file";
    } else if (std::size_t(st.st_size) > kMaxSessionFileBytes) {
        r.error = "larger than " + std::to_string(kMaxSessionFileBytes >> 20) + " MB";
    } else {
        std::string text(std::size_t(st.st_size), '\0');
        std::size_t got = 0;
        while (got < text.size()) {
            const ssize_t n = ::read(fd, text.data() + got, text.size() - got);
            if (n < 0 && errno == EINTR) continue;
            if (n < 0) {
                r.error = std::strerror(errno);
                break;
            }
            if (n == 0) break;  // cut short while being read: what is there is judged
            got += std::size_t(n);
        }
        if (r.error.empty()) {
            // A file that shrank after fstat leaves unread NUL bytes at the end of the buffer;
            // they are cut off here.
            text.resize(got);
            r.kind = SessionFileRead::Kind::Read;
            r.text = std::move(text);
        }
    }
    ::close(fd);
    return r;
}

bool WriteSessionText(SessionStore& s, const std::string& text) {
    if (!s.IsOpen()) return false;
    const std::string& path = s.location.path;
    std::string error;
    if (!s.location.inFolder && !MakeParentFolders(path, error)) {
        s.saveError = error;
        return false;
    }
    // A damaged file read from another place is not in the way of this write, so it needs no
    // renaming.
    if (s.bDamaged && s.readPath == path) {
        // The file that could not be read is kept, never written over.
        const std::string kept = path + kDamagedSessionSuffix;
        // ENOENT is accepted because an earlier attempt may have renamed the file and then failed
        // to write; bDamaged is still set on the retry.
        if (std::rename(path.c_str(), kept.c_str()) != 0 && errno != ENOENT) {
            s.saveError =
                "the damaged session could not be kept as " + Shown(kept) + ": " + std::strerror(errno);
            return false;
        }
    }
    OutputFile out(path);
    if (!out.Open() || !out.Write(text.data(), text.size()) || !out.Commit()) {
        // The reason must not be empty: StoreSessionText takes an empty saveError to mean that the
        // last write went well.
        s.saveError = out.Error().empty() ? std::string("could not be written") : out.Error();
        return false;
    }
    // The store changes only once the commit has succeeded, so after a failure lastText still
    // names the older text. savedText is left to SaveSessionNow.
    s.bDamaged = false;
    s.readPath = path;
    s.lastText = text;
    s.saveError.clear();
    s.reportedError.clear();
    return true;
}

bool StoreSessionText(Ui& ui, SessionStore& s, const std::string& text) {
    if (!s.IsOpen()) return false;
    // After a failed write even a text equal to lastText is written again, which gives the error a
    // chance to clear.
    if (text == s.lastText && s.saveError.empty()) return true;
    if (WriteSessionText(s, text)) return true;
    if (s.saveError != s.reportedError) {
        s.reportedError = s.saveError;
        ui.MessageBox(SessionSaveFailure(s.location.path, s.saveError), kSessionCaption,
                      MB_OK | MB_ICONEXCLAMATION);
    }
    return false;
}

bool SaveSessionNow(Ui& ui, SessionStore& s, const std::string& text) {
    if (!s.IsOpen()) return false;
    if (!WriteSessionText(s, text)) {
        // Noting the reason here keeps the next StoreSessionText from showing the same failure a
        // second time.
        s.reportedError = s.saveError;
        ui.MessageBox(SessionSaveFailure(s.location.path, s.saveError), kSessionCaption,
                      MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    s.savedText = text;
    ui.MessageBox("The session was saved to " + Shown(s.location.path) + ".", kSessionCaption,
                  MB_OK | MB_ICONINFORMATION);
    return true;
}

bool RemoveSessionFile(SessionStore& s, std::string* error) {
    if (!s.IsOpen()) return true;
    if (::unlink(s.location.path.c_str()) != 0 && errno != ENOENT) {
        if (error) *error = std::strerror(errno);
        return false;
    }
    // With lastText empty, the next StoreSessionText writes any session text again, and the
    // dropped carriedJson keeps old unknown keys out of it.
    s.bDamaged = false;
    s.readPath = s.location.path;
    s.lastText.clear();
    s.carriedJson.clear();
    return true;
}

std::string DamagedSessionMessage(const std::string& path, const std::string& reason) {
    return "The session file " + Shown(path) + " could not be read: " + reason +
           ".\nThe section opens without it. The file is left as it is until you change something; then "
           "it is kept as " +
           Shown(fs::path(path).filename().string() + kDamagedSessionSuffix) +
           " and a new session is written.";
}

std::string AdjustedSessionMessage(const std::string& path, const std::vector<std::string>& adjusted) {
    std::string text = "The session file " + Shown(path) + " did not fit the section; these were adjusted:";
    for (std::size_t i = 0; i < adjusted.size() && i < kMaxListedAdjustments; ++i) text += "\n" + adjusted[i];
    if (adjusted.size() > kMaxListedAdjustments)
        text += "\nand " + std::to_string(adjusted.size() - kMaxListedAdjustments) + " more";
    return text;
}

std::string SessionSaveFailure(const std::string& path, const std::string& reason) {
    return "The session could not be saved to " + Shown(path) + ": " + reason;
}

std::string SessionPlaceNote(const SessionStore& s) {
    if (!s.IsOpen() || s.location.inFolder) return {};
    return "work kept in " + FileNameForDisplay(s.location.path);
}
