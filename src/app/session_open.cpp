#include "app/session_open.h"

#include <vector>

#include "app/document.h"
#include "app/view.h"
#include "platform/ui.h"
#include "tone/colour_balance.h"
#include "tone/grey_map.h"

void RedrawAfterSession(Model& m, Ui& ui) {
    if (m.pCurRadiograph && m.pCurRadiograph->nHeight > 0) ApplyRadiographGreyMap(m, *m.pCurRadiograph);
    if (m.pCurOptical && m.pCurOptical->nHeight > 0) ApplyOpticalColourBalance(m, *m.pCurOptical);
    m.display.bRecalcPlots = 1;
    // The overlay marks follow the state reached.
    ShowOverlayMarks(m, ui);
    ui.InvalidatePage();
}

std::string CurrentSessionText(const Model& m, const SessionStore& s) {
    return SessionText(m, s.carriedJson);
}

void OpenSectionSession(Model& m, Ui& ui, SessionStore& s, const std::string& folder,
                        const std::string& dataHome) {
    // The exports' load step, so the window shows what an export writes; the
    // window words its own messages, once each.
    std::vector<std::string> exportLines;
    SectionSession r = ApplySectionSession(m, folder, dataHome, SessionUse{}, exportLines);
    OpenSessionStore(s, folder, r.location);
    if (!r.path.empty()) s.readPath = r.path;
    if (r.state == SectionSession::State::Unreadable) {
        s.bDamaged = true;
        ui.MessageBox(DamagedSessionMessage(s.readPath, r.read.error), kSessionCaption,
                      MB_OK | MB_ICONEXCLAMATION);
    } else if (r.state == SectionSession::State::Applied) {
        s.carriedJson = std::move(r.read.carriedJson);
        if (!r.read.adjusted.empty())
            ui.MessageBox(AdjustedSessionMessage(s.readPath, r.read.adjusted), kSessionCaption,
                          MB_OK | MB_ICONINFORMATION);
        ShowOverlayMarks(m, ui);
        ui.InvalidatePage();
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
