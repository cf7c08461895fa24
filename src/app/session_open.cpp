#include "app/session_open.h"

#include <filesystem>
#include <nlohmann/json.hpp>

#include "platform/ui.h"
#include "tone/colour_balance.h"
#include "tone/grey_map.h"

void RedrawAfterSession(Model& m, Ui& ui) {
    if (m.pCurRadiograph && m.pCurRadiograph->nHeight > 0) ApplyRadiographGreyMap(m, *m.pCurRadiograph);
    if (m.pCurOptical && m.pCurOptical->nHeight > 0) ApplyOpticalColourBalance(m, *m.pCurOptical);
    m.display.bRecalcPlots = 1;
    ui.InvalidatePage();
}

std::string CurrentSessionText(const Model& m, const SessionStore& s) {
    return SessionText(m, s.carriedJson);
}

void OpenSectionSession(Model& m, Ui& ui, SessionStore& s, const std::string& folder,
                        const std::string& dataHome) {
    OpenSessionStore(s, folder, SessionLocationFor(folder, dataHome));
    SessionFileRead file = ReadSessionFile(s.location.path);
    if (file.kind == SessionFileRead::Kind::Missing && !s.location.inFolder) {
        // A folder that cannot be written may still hold a session of its own (an archive, a DVD).
        const std::string own = (std::filesystem::path(folder) / kSessionFileName).string();
        SessionFileRead inFolder = ReadSessionFile(own);
        if (inFolder.kind != SessionFileRead::Kind::Missing) {
            file = std::move(inFolder);
            s.readPath = own;
        }
    }
    if (file.kind == SessionFileRead::Kind::Unreadable) {
        s.bDamaged = true;
        ui.MessageBox(DamagedSessionMessage(s.readPath, file.error), kSessionCaption,
                      MB_OK | MB_ICONEXCLAMATION);
    } else if (file.kind == SessionFileRead::Kind::Read) {
        SessionRead read = ApplySessionText(m, file.text);
        if (!read.ok) {
            s.bDamaged = true;
            ui.MessageBox(DamagedSessionMessage(s.readPath, read.error), kSessionCaption,
                          MB_OK | MB_ICONEXCLAMATION);
        } else {
            s.carriedJson = std::move(read.carriedJson);
            if (!read.adjusted.empty())
                ui.MessageBox(AdjustedSessionMessage(s.readPath, read.adjusted), kSessionCaption,
                              MB_OK | MB_ICONINFORMATION);
            RedrawAfterSession(m, ui);
        }
    }
    // What the section now shows is what the file stands for: the next
    // write is the user's next change.
    s.lastText = CurrentSessionText(m, s);
    s.savedText = s.lastText;
}

bool RestoreSessionText(Model& m, Ui& ui, std::string_view text) {
    if (!ApplySessionText(m, text).ok) return false;
    RedrawAfterSession(m, ui);
    return true;
}

std::string KeepPhotographFields(std::string_view user, std::string_view read) {
    using nlohmann::json;
    json u = json::parse(user.begin(), user.end(), nullptr, false);
    const json r = json::parse(read.begin(), read.end(), nullptr, false);
    if (!u.is_object() || !r.is_object()) return std::string(user);
    for (auto it = r.begin(); it != r.end(); ++it)
        if (it.key().rfind("optical", 0) == 0) u[it.key()] = it.value();
    return u.dump();
}
