// The controls of the radiograph (202) and optical (203) contrast dialogs; their
// logic is in tone/contrast.h. The histogram and the up-down controls are
// added by the dialogs themselves.
#pragma once

#include "platform/command_ids.h"
#include "platform/dialog_controls.h"
#include "platform/ui.h"
#include "tone/contrast.h"

// Lays out the fixed controls of both contrast dialogs as compile-time tables, one entry per
// control with its kind, id, caption and grid cell. After the caption come row and column, then
// optional row and column spans. The tables leave cells free for widgets that the dialogs create
// in code: here row 0 for the histogram, and column 2 of rows 4 and 5 for the up-down controls. A
// control moved into those cells would share them with the added widget.
inline constexpr CtrlDef kRadiographContrastControls[] = {
    {CtrlKind::Radio, IDC_REGION_REMAINDER, "Remainder Of Radiograph", 1, 0, 1, 2},
    {CtrlKind::Button, IDC_AUTO, "Auto", 1, 2},
    {CtrlKind::Button, IDC_CLEAR, "Clear", 1, 3},
    {CtrlKind::Radio, 1385, "1:", 2, 0},
    {CtrlKind::Radio, 1386, "2:", 2, 1},
    {CtrlKind::Radio, 1387, "3:", 2, 2},
    {CtrlKind::Radio, 1388, "4:", 2, 3},
    {CtrlKind::Radio, 1389, "5:", 3, 0},
    {CtrlKind::Radio, 1390, "6:", 3, 1},
    {CtrlKind::Radio, 1391, "7:", 3, 2},
    {CtrlKind::Text, 0, "Lower Value: -", 4, 0},
    {CtrlKind::Edit, IDC_LOWER_VALUE, "", 4, 1},
    {CtrlKind::Edit, IDC_LOWER_COUNT, "", 4, 3},
    {CtrlKind::Text, 0, "Upper Value: -", 5, 0},
    {CtrlKind::Edit, IDC_UPPER_VALUE, "", 5, 1},
    {CtrlKind::Edit, IDC_UPPER_COUNT, "", 5, 3},
    {CtrlKind::Text, 0,
     "To define a new region, click and drag the mouse cursor frame from the top left hand side origin of "
     "the "
     "region in the Radiograph image after selecting a region number",
     6, 0, 1, 4},
    {CtrlKind::Text, 0, "Click and drag the edges of rhe mouse cursor frame to modify the selected region", 7,
     0, 1, 4},
    {CtrlKind::Button, IDC_APPLY_VALUES, "Apply Values", 8, 1},
    {CtrlKind::DefaultButton, IDC_CONTRAST_OK, "OK", 8, 2},
    {CtrlKind::Button, IDCANCEL, "Cancel", 8, 3},
};

// The sliders span rows 1 to 3 in columns 3 to 5, beside the histogram, which takes columns 0 to 2
// of row 1. Column 2 of rows 2 and 3 stays free for the up-down controls.
inline constexpr CtrlDef kOpticalContrastControls[] = {
    {CtrlKind::Text, 0, "Brightness", 0, 0, 1, 3},
    {CtrlKind::Text, 0, "Red", 0, 3},
    {CtrlKind::Text, 0, "Green", 0, 4},
    {CtrlKind::Text, 0, "Blue", 0, 5},
    {CtrlKind::VSlider, IDC_RED_SLIDER, "", 1, 3, 3, 1},
    {CtrlKind::VSlider, IDC_GREEN_SLIDER, "", 1, 4, 3, 1},
    {CtrlKind::VSlider, IDC_BLUE_SLIDER, "", 1, 5, 3, 1},
    {CtrlKind::Text, 0, "Lower: -", 2, 0},
    {CtrlKind::Edit, IDC_LOWER_VALUE, "", 2, 1},
    {CtrlKind::Text, 0, "Upper: -", 3, 0},
    {CtrlKind::Edit, IDC_UPPER_VALUE, "", 3, 1},
    {CtrlKind::Button, IDC_APPLY_VALUES, "Apply Values", 4, 1},
    {CtrlKind::DefaultButton, IDC_CONTRAST_OK, "OK", 4, 4, 1, 2},
};
// A table that fails the check stops the build, so a bad entry cannot reach a running dialog.
static_assert(CheckControls(kRadiographContrastControls).ok());
static_assert(CheckControls(kOpticalContrastControls).ok());
