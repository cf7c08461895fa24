// The controls of the title, text field, region and line dialogs; their logic
// is in interact/annotation.h.
#pragma once

#include "platform/command_ids.h"
#include "platform/dialog_controls.h"
#include "platform/ui.h"

// The group box of the item row; no template control reads it.
inline constexpr int kItemGroup = 1380;

// Both title variants, main and section, use this one table, so nothing in it may name either.
// There is no clear button here, and the edit and the size box are each stored when they lose the
// focus, not when the button is pressed.
inline constexpr CtrlDef kTitleControls[] = {
    {CtrlKind::Text, 0, "Title: -", 0, 0},
    {CtrlKind::Edit, IDC_ITEM_TEXT, "", 0, 1},
    {CtrlKind::Text, 0, "Font Size: -", 1, 0},
    {CtrlKind::Combo, IDC_FONT_SIZE, "", 1, 1},
    {CtrlKind::DefaultButton, IDOK, "Finished", 2, 0, 1, 2},
};

// One button of the item row. k is the zero-based item index and gives both the control id and the
// column, while the label counts from 1: RADIO(3, "4") is item 3 with id IDC_ITEM_FIRST + 3. Ids
// must stay consecutive for the row to map onto items. A new table with such a row belongs above
// the #undef, which keeps the macro out of including files.
#define RADIO(k, text) \
    { CtrlKind::Radio, IDC_ITEM_FIRST + (k), text, 0, (k), 1, 1, kItemGroup }

// The last two text lines describe what a press does while this dialog is open: the drag frame
// gets its lower left corner at the pointer. With 6 characters of 8 pixels each, it reaches from x
// to x + 48. A field with empty text is not drawn, so emptying the edit takes the place of a clear
// button.
inline constexpr CtrlDef kTextFieldControls[] = {
    {CtrlKind::Group, kItemGroup, "Current Text Field", 0, 0, 1, 2},
    RADIO(0, "1"),
    RADIO(1, "2"),
    RADIO(2, "3"),
    RADIO(3, "4"),
    RADIO(4, "5"),
    RADIO(5, "6"),
    RADIO(6, "7"),
    RADIO(7, "8"),
    {CtrlKind::Text, 0, "Text: -", 1, 0},
    {CtrlKind::Edit, IDC_ITEM_TEXT, "", 1, 1},
    {CtrlKind::Text, 0, "Font Size: -", 2, 0},
    {CtrlKind::Combo, IDC_FONT_SIZE, "", 2, 1},
    {CtrlKind::Text, 0, "Type the required text, then click in the required", 3, 0, 1, 2},
    {CtrlKind::Text, 0, "position of the bottom left hand corner of the text", 4, 0, 1, 2},
    {CtrlKind::DefaultButton, IDOK, "Finished", 5, 0, 1, 2},
};

// The two depth edits are filled by the mouse tool as well as by typing. A first press at y = 200
// makes a band from 199 to 201 and writes both depths, and dragging an edge rewrites them, so
// their ids must match those the tool writes to.
inline constexpr CtrlDef kHRegionControls[] = {
    {CtrlKind::Group, kItemGroup, "Current Region", 0, 0, 1, 2},
    RADIO(0, "1"),
    RADIO(1, "2"),
    RADIO(2, "3"),
    RADIO(3, "4"),
    RADIO(4, "5"),
    RADIO(5, "6"),
    RADIO(6, "7"),
    RADIO(7, "8"),
    {CtrlKind::Text, 0, "Top Depth: -", 1, 0},
    {CtrlKind::Edit, IDC_TOP_DEPTH, "", 1, 1},
    {CtrlKind::Text, 0, "Bottom Depth: -", 2, 0},
    {CtrlKind::Edit, IDC_BOTTOM_DEPTH, "", 2, 1},
    {CtrlKind::Text, 0, "Pattern: -", 3, 0},
    {CtrlKind::Combo, IDC_PATTERN, "", 3, 1},
    {CtrlKind::Text, 0, "Click, and then drag the", 4, 0, 1, 2},
    {CtrlKind::Text, 0, "rectangle to define the required region", 5, 0, 1, 2},
    {CtrlKind::Button, IDC_CLEAR_CURRENT, "Clear Current", 6, 0},
    {CtrlKind::DefaultButton, IDOK, "Finished", 6, 1},
};

// No depth edits, since the tool's rectangle runs from the top of the plot area to the bottom
// margin and only its left and right edges move.
inline constexpr CtrlDef kVRegionControls[] = {
    {CtrlKind::Group, kItemGroup, "Current Region", 0, 0, 1, 2},
    RADIO(0, "1"),
    RADIO(1, "2"),
    RADIO(2, "3"),
    RADIO(3, "4"),
    RADIO(4, "5"),
    RADIO(5, "6"),
    RADIO(6, "7"),
    RADIO(7, "8"),
    {CtrlKind::Text, 0, "Pattern: -", 1, 0},
    {CtrlKind::Combo, IDC_PATTERN, "", 1, 1},
    {CtrlKind::Text, 0, "Click, and then drag the", 2, 0, 1, 2},
    {CtrlKind::Text, 0, "rectangle to define the required region", 3, 0, 1, 2},
    {CtrlKind::Button, IDC_CLEAR_CURRENT, "Clear Current", 4, 0},
    {CtrlKind::DefaultButton, IDOK, "Finished", 4, 1},
};

// The single depth uses the bottom depth id because the line tool writes there on the first press
// and on each drag step; with another id the edit would not follow the line.
inline constexpr CtrlDef kHLineControls[] = {
    {CtrlKind::Group, kItemGroup, "Current Horizontal Line", 0, 0, 1, 2},
    RADIO(0, "1"),
    RADIO(1, "2"),
    RADIO(2, "3"),
    RADIO(3, "4"),
    RADIO(4, "5"),
    RADIO(5, "6"),
    RADIO(6, "7"),
    RADIO(7, "8"),
    {CtrlKind::Text, 0, "Current Depth: -", 1, 0},
    {CtrlKind::Edit, IDC_BOTTOM_DEPTH, "", 1, 1},
    {CtrlKind::Text, 0, "Line Format: -", 2, 0},
    {CtrlKind::Combo, IDC_LINE_FORMAT, "", 2, 1},
    {CtrlKind::Text, 0, "Line Width (1-...): -", 3, 0},
    {CtrlKind::Edit, IDC_LINE_WIDTH, "", 3, 1},
    {CtrlKind::Text, 0, "Click, and then drag the", 4, 0, 1, 2},
    {CtrlKind::Text, 0, "horizontal line to the required position", 5, 0, 1, 2},
    {CtrlKind::Button, IDC_CLEAR_CURRENT, "Clear Current", 6, 0},
    {CtrlKind::DefaultButton, IDOK, "Finished", 6, 1},
};

// Ten items here against eight in the other rows, so the item count in this dialog's
// ItemDialogInfo has to agree with the buttons listed.
inline constexpr CtrlDef kVLineControls[] = {
    {CtrlKind::Group, kItemGroup, "Current Vertical Line", 0, 0, 1, 2},
    RADIO(0, "1"),
    RADIO(1, "2"),
    RADIO(2, "3"),
    RADIO(3, "4"),
    RADIO(4, "5"),
    RADIO(5, "6"),
    RADIO(6, "7"),
    RADIO(7, "8"),
    RADIO(8, "9"),
    RADIO(9, "10"),
    {CtrlKind::Text, 0, "Line Format: -", 1, 0},
    {CtrlKind::Combo, IDC_LINE_FORMAT, "", 1, 1},
    {CtrlKind::Text, 0, "Line Width (1-...): -", 2, 0},
    {CtrlKind::Edit, IDC_LINE_WIDTH, "", 2, 1},
    {CtrlKind::Text, 0, "Click, and then drag the", 3, 0, 1, 2},
    {CtrlKind::Text, 0, "vertical line to the required position", 4, 0, 1, 2},
    {CtrlKind::Button, IDC_CLEAR_CURRENT, "Clear Current", 5, 0},
    {CtrlKind::DefaultButton, IDOK, "Finished", 5, 1},
};

#undef RADIO
// Checked at compile time, so a table that fails stops the build instead of showing up when its
// dialog opens. A new table needs its own line here.
static_assert(CheckControls(kTitleControls).ok());
static_assert(CheckControls(kTextFieldControls).ok());
static_assert(CheckControls(kHRegionControls).ok());
static_assert(CheckControls(kVRegionControls).ok());
static_assert(CheckControls(kHLineControls).ok());
static_assert(CheckControls(kVLineControls).ok());
