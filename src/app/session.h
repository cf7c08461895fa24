// The user's work on one section, kept as a session: everything the user
// sets (titles and their places, text fields, regions, lines, grey-mapping
// regions and limits, optical limits and emphasis, image size and placement,
// the data region, the Y scales, the plot choices, the expanded interval)
// and nothing read from the section's files. Stored as UTF-8 JSON in the
// section folder (kSessionFileName), or under the user's data folder when
// the section folder cannot be written.
//
// Plain C++: the text is made and read here; where it is stored, when it is
// written and what the window shows live above.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

inline constexpr const char* kSessionFileName = "vorda-session.json";
inline constexpr int kSessionFormatVersion = 1;

// What a read of session text did besides setting the model: what had to be
// adjusted to fit (a region outside a narrower radiograph, a font of -5),
// and the keys it did not know, which the next write carries through.
struct SessionRead {
    bool ok = false;
    std::string error;                  // why the text is no session (ok false)
    std::vector<std::string> adjusted;  // one line per value changed to fit
    std::string carriedJson;            // the unknown keys, as a JSON object text
};

// The current section's user state as session text, carrying the unknown
// keys of an earlier read (carriedJson, may be empty).
std::string SessionText(const Model& m, std::string_view carriedJson = {});

// Sets the current section's user state from session text, bounding every
// value as the dialogs bound what a user types. A text that does not parse
// or is no session changes nothing and returns ok false with the reason.
SessionRead ApplySessionText(Model& m, std::string_view text);

// The presentation parts of a session only (plot choices, Y scales, the
// grey limits of entry 0, optical limits and emphasis, title placement), for
// applying one session to many sections: no regions, lines or text.
SessionRead ApplySessionTemplate(Model& m, std::string_view text);

// Whether a session key is one of the section's own (its title, regions,
// lines, grey mapping, image placement, start correction) rather than one
// the page holds once (titles, text fields, the data region, the scales).
bool IsSectionOwnKey(std::string_view key);

// What changed from one session text to another, as the name of an edit
// step ("Move Main Title", "Radiograph Contrast"); empty when nothing did.
// Several changed parts give the name of the first in the field list.
std::string SessionChangeName(std::string_view before, std::string_view after);

// Where the session of a section folder is kept: in the folder, or, when
// the folder cannot be written, under dataHome (the user's data folder,
// e.g. $XDG_DATA_HOME or ~/.local/share) in vorda-plot/sessions/, named
// after the folder's absolute path. Paths are the file system's bytes.
struct SessionLocation {
    std::string path;
    bool inFolder = true;
};
SessionLocation SessionLocationFor(const std::string& sectionFolder, const std::string& dataHome);
