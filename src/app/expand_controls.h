// The Expand dialog's controls (template 223); its logic is in app/view.h.
#pragma once

#include "platform/command_ids.h"
#include "platform/dialog_controls.h"
#include "platform/ui.h"

// Describes a small two-column dialog: two labelled depth edits, a hint split over two text rows,
// and the two buttons. Plain texts have id 0.
inline constexpr CtrlDef kExpandControls[] = {
    {CtrlKind::Text, 0, "Top Depth: -", 0, 0},
    {CtrlKind::Edit, IDC_TOP_DEPTH, "", 0, 1},
    {CtrlKind::Text, 0, "Bottom Depth: -", 1, 0},
    {CtrlKind::Edit, IDC_BOTTOM_DEPTH, "", 1, 1},
    {CtrlKind::Text, 0, "Click where required, then drag the rectangle", 2, 0, 1, 2},
    {CtrlKind::Text, 0, "top or bottom to define the required region", 3, 0, 1, 2},
    {CtrlKind::DefaultButton, IDOK, "Expand", 4, 0},
    {CtrlKind::Button, IDC_EXPAND_NORMAL, "Normal", 4, 1},
};
// Evaluated while compiling, so a table that fails the check does not build.
static_assert(CheckControls(kExpandControls).ok());
