// Where the session of the open section is kept and what its file holds as
// far as this window knows: reading the file, writing it whole (through
// OutputFile) only when the text changed, keeping a damaged file until the
// user changes something, and the messages that tell the user about it.
// Works on session text; making and applying the text is session.h's.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "app/session.h"

class Ui;

inline constexpr const char* kDamagedSessionSuffix = ".bad";
inline constexpr const char* kSessionCaption = "Session";
// A session file larger than this is no session of ours.
inline constexpr std::size_t kMaxSessionFileBytes = std::size_t(64) << 20;

// The user's data folder: $XDG_DATA_HOME when it is an absolute path, else
// $HOME/.local/share; empty when neither is known. Callers pass getenv's.
std::string SessionDataHome(const char* xdgDataHome, const char* home);
// SessionDataHome of this process's environment.
std::string SessionDataHome();

struct SessionStore {
    std::string folder;         // the open section's folder; empty: no section
    SessionLocation location;   // where the session is written
    std::string readPath;       // where it was read from (the folder's own file may be read-only)
    std::string carriedJson;    // the unknown keys of the file read, written again
    std::string lastText;       // the text the file holds as far as this window knows
    std::string savedText;      // the state at open or at the last Save Data: what Revert returns to
    bool bDamaged = false;      // the file could not be read; it is kept until the next write
    std::string saveError;      // why the last write failed; empty after a good one
    std::string reportedError;  // the failure the user was last told of (told once)

    bool IsOpen() const { return !folder.empty(); }
};

// Sets the store up for a section folder whose session is kept at `location`,
// removing the temporaries a killed writer left beside it.
void OpenSessionStore(SessionStore& s, const std::string& folder, const SessionLocation& location);
// No section: nothing is written.
void CloseSessionStore(SessionStore& s);

struct SessionFileRead {
    enum class Kind { Missing, Read, Unreadable };
    Kind kind = Kind::Missing;
    std::string text;
    std::string error;  // why it could not be read (Unreadable)
};
// Reads a session file whole; a file that is no regular file, cannot be
// opened or read, or is larger than kMaxSessionFileBytes is Unreadable.
SessionFileRead ReadSessionFile(const std::string& path);

// Writes `text` as the session now: a damaged file is first kept as
// <name>.bad (when that fails nothing is written), the data folder's
// sessions folder is made when needed, and the file is replaced whole.
// True when written; else the reason is in s.saveError.
bool WriteSessionText(SessionStore& s, const std::string& text);

// The write that follows a change: nothing when `text` is what the file
// already holds (or no section is open). A failure is told once, until a
// write succeeds or fails for another reason. True when the file holds text.
bool StoreSessionText(Ui& ui, SessionStore& s, const std::string& text);

// Save Data: writes the text even when unchanged, makes it the state Revert
// returns to, and says where it went or why it could not.
bool SaveSessionNow(Ui& ui, SessionStore& s, const std::string& text);

// Discard: removes the session file; true when it is gone (or was never there).
bool RemoveSessionFile(SessionStore& s, std::string* error);

// The texts the user is shown.
std::string DamagedSessionMessage(const std::string& path, const std::string& reason);
std::string AdjustedSessionMessage(const std::string& path, const std::vector<std::string>& adjusted);
std::string SessionSaveFailure(const std::string& path, const std::string& reason);
// Where the work is kept, for the title bar: empty while it is in the section folder.
std::string SessionPlaceNote(const SessionStore& s);
