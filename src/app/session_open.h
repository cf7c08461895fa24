// The session of the section in the model: read and applied when a section
// is opened, and applied again from an earlier state (Undo, Redo, Revert).
#pragma once

#include <string>
#include <string_view>

#include "app/session_store.h"
#include "model/model.h"

class Ui;

// Opens the store for the section just read from `folder` (after its images
// and document.txt) and applies its session: a damaged or unreadable file
// is left as it is with one message; a session that had to be adjusted to
// fit gets one message naming what was. Sets s.lastText and s.savedText to
// the state the section is in.
void OpenSectionSession(Model& m, Ui& ui, SessionStore& s, const std::string& folder,
                        const std::string& dataHome);

// The model's session text, with the unknown keys the store carries.
std::string CurrentSessionText(const Model& m, const SessionStore& s);

// Sets the model to an earlier session text and redraws it as the contrast
// dialogs' Cancel does: the radiograph remapped, the photograph rebalanced,
// the plots recomputed. False (nothing changed) when the text is no session.
bool RestoreSessionText(Model& m, Ui& ui, std::string_view text);

// Remaps the images and asks for a repaint after a session was applied.
void RedrawAfterSession(Model& m, Ui& ui);
