// Access keys of a dialog's texts: a text with "&" names the control that
// follows it in the dialog's table, so Alt and the letter move there.
#pragma once

#include <span>

#include "platform/qt/tool_dialog.h"

void SetLabelBuddies(ToolDialogBase& dialog, std::span<const CtrlDef> controls);
