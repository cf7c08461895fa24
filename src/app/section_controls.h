// The control tables of the two section dialogs: Select (the sections of
// the core in a list) and Section Correction (the current section's start
// depth offset). Their logic is in app/core_loader.
#pragma once

#include "platform/command_ids.h"
#include "platform/dialog_controls.h"
#include "platform/ui.h"

inline constexpr CtrlDef kSelectSectionControls[] = {
    {CtrlKind::Text, 0, "Section the tools act on:", 0, 0, 1, 2},
    {CtrlKind::List, IDC_SECTION_LIST, "", 1, 0, 1, 2},
    {CtrlKind::DefaultButton, IDOK, "&Select", 2, 0},
    {CtrlKind::Button, IDCANCEL, "Cancel", 2, 1},
};
static_assert(CheckControls(kSelectSectionControls).ok());

inline constexpr CtrlDef kSectionCorrectionControls[] = {
    {CtrlKind::Text, 0, "Start depth correction (mm): -", 0, 0},
    {CtrlKind::Edit, IDC_SECTION_CORRECTION, "", 0, 1},
    {CtrlKind::DefaultButton, IDOK, "OK", 1, 0},
    {CtrlKind::Button, IDCANCEL, "Cancel", 1, 1},
};
static_assert(CheckControls(kSectionCorrectionControls).ok());
