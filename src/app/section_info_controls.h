// The information dialog's controls, laid out from the edits and check boxes
// of app/section_info.h; its logic is there too.
#pragma once

#include <span>

#include "platform/dialog_controls.h"

std::span<const CtrlDef> CoreInfoControls();
