// The controls of the optical size (206), radiograph size (123) and data region
// (208) dialogs; their logic is in interact/placement.h.
#pragma once

#include "interact/placement.h"
#include "platform/command_ids.h"
#include "platform/dialog_controls.h"
#include "platform/ui.h"

// Column 2 of rows 0 and 1 stays empty: the dialog's constructor puts the up-down controls there,
// so a row moved in this table must be moved in its AddUpDown calls too. The hint lines span three
// columns to run under them.
inline constexpr CtrlDef kOpticalSizeControls[] = {
    {CtrlKind::Text, 0, "Top Position: -", 0, 0},
    {CtrlKind::Edit, IDC_TOP_DEPTH, "", 0, 1},
    {CtrlKind::Text, 0, "Bottom Position: -", 1, 0},
    {CtrlKind::Edit, IDC_BOTTOM_DEPTH, "", 1, 1},
    {CtrlKind::Text, 0, "Drag the top of the image to move it, or", 2, 0, 1, 3},
    {CtrlKind::Text, 0, "drag the bottom to alter the size", 3, 0, 1, 3},
    {CtrlKind::DefaultButton, IDOK, "Finished", 4, 0},
    {CtrlKind::Button, IDCANCEL, "Cancel", 4, 1},
};
// With no edits there are no up-downs either, so the hint lines span two columns.
inline constexpr CtrlDef kRadiographSizeControls[] = {
    {CtrlKind::Text, 0, "Drag the rectangle right edge to define", 0, 0, 1, 2},
    {CtrlKind::Text, 0, "the Radiograph width", 1, 0, 1, 2},
    {CtrlKind::Text, 0, "Drag the top of the image to move it, or", 2, 0, 1, 2},
    {CtrlKind::Text, 0, "drag the bottom to alter the height", 3, 0, 1, 2},
    {CtrlKind::DefaultButton, IDOK, "Finished", 4, 0},
    {CtrlKind::Button, IDCANCEL, "Cancel", 4, 1},
};
// Column 2 is left to the up-downs here as well; the left edit is paired with IDC_TOP_SPIN, the
// right one with IDC_BOTTOM_SPIN.
inline constexpr CtrlDef kDataRegionControls[] = {
    {CtrlKind::Text, 0, "Left Position: -", 0, 0},
    {CtrlKind::Edit, IDC_LEFT_POSITION, "", 0, 1},
    {CtrlKind::Text, 0, "Right Position: -", 1, 0},
    {CtrlKind::Edit, IDC_RIGHT_POSITION, "", 1, 1},
    {CtrlKind::Text, 0, "Drag the rectangle top and bottom edges to define", 2, 0, 1, 3},
    {CtrlKind::Text, 0, "the region to use for data plot", 3, 0, 1, 3},
    {CtrlKind::DefaultButton, IDOK, "Finished", 4, 0},
    {CtrlKind::Button, IDCANCEL, "Cancel", 4, 1},
};
// Checked while compiling, so a table that fails stops the build.
static_assert(CheckControls(kOpticalSizeControls).ok());
static_assert(CheckControls(kRadiographSizeControls).ok());
static_assert(CheckControls(kDataRegionControls).ok());
