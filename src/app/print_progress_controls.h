// The print progress dialog's controls; its logic is in app/print_page.h.
#pragma once

#include "app/print_page.h"
#include "platform/dialog_controls.h"

inline constexpr CtrlDef kPrintProgressControls[] = {
    {CtrlKind::Text, 0, kPrintProgressText, 0, 0, 1, 1, 0, CtrlAlign::Center},
    {CtrlKind::DefaultButton, IDC_PRINT_CANCEL, "&Cancel", 1, 0, 1, 1, 0, CtrlAlign::Center},
};
static_assert(CheckControls(kPrintProgressControls).ok());
