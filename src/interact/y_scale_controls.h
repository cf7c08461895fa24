// The Y scale dialog's controls; its logic is in interact/scale_readout.h.
#pragma once

#include "platform/command_ids.h"
#include "platform/dialog_controls.h"

// Declares the dialog's controls as a constant table; scale_readout.cpp fills and reads the edits
// and the check box through the IDs given here.
inline constexpr CtrlDef kYScaleControls[] = {
    {CtrlKind::Text, 0, "Maximum Y value: -", 0, 0},
    {CtrlKind::Edit, IDC_Y_MAX, "", 0, 1},
    {CtrlKind::Text, 0, "Offset: -", 1, 0},
    {CtrlKind::Edit, IDC_Y_OFFSET, "", 1, 1},
    {CtrlKind::Check, IDC_Y_AUTO, "Auto", 2, 0},
    {CtrlKind::DefaultButton, IDC_Y_FINISHED, "Finished", 3, 0},
    {CtrlKind::Button, IDC_Y_APPLY, "Apply", 3, 1},
};
// A table that CheckControls rejects stops the build.
static_assert(CheckControls(kYScaleControls).ok());
