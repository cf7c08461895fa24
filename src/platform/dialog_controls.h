// A dialog's controls as a table, without widget code: the dialog framework
// builds the widgets from it, and the tests' stand-in dialog, built from the
// same table, knows exactly the ids the dialog has. Each dialog's table lives
// beside its logic; CheckControls finds the rows the framework cannot build.
#pragma once

#include <span>
#include <string_view>

// The kinds of control a dialog table holds.
enum class CtrlKind {
    Text,           // static text
    Edit,           // one-line edit
    Button,         // push button; a click runs OnCommand(id)
    DefaultButton,  // the button Enter presses
    Check,          // check box; a click runs OnCommand(id)
    Radio,          // radio button; the radios of one container exclude each other
    Combo,          // drop-down list
    List,           // list box
    Group,          // group box: a container with a grid of its own (`in` = its id)
    Slider,         // horizontal trackbar
    VSlider,        // vertical trackbar
    Spin,           // an edit with its up-down control
};

// Alignments of a control in its cell, with the values of Qt's flags.
namespace CtrlAlign {
inline constexpr int Right = 0x2;
inline constexpr int HCenter = 0x4;
inline constexpr int Center = 0x84;
}  // namespace CtrlAlign

// One control: kind, template id (0 for text nobody reads), text, cell in
// its container's grid, and the container (0: the dialog; else a Group's id,
// declared above). `align` is a CtrlAlign value; 0 fills the cell.
struct CtrlDef {
    CtrlKind kind = CtrlKind::Text;
    int id = 0;
    const char* text = "";
    int row = 0;
    int col = 0;
    int rowSpan = 1;
    int colSpan = 1;
    int in = 0;
    int align = 0;
};

// A grid no dialog comes near; a cell past it is a mistyped row.
inline constexpr int kMaxGridCells = 64;

enum class ControlFault {
    None,
    UnknownGroup,   // `in` names no control declared above
    NotAGroup,      // `in` names a control that is not a Group
    DuplicateId,    // a second control with the id of an earlier one
    SharedCell,     // the cells overlap those of an earlier control of the same container
    CellOutOfGrid,  // a negative cell, a span under 1, or past kMaxGridCells
};

struct ControlCheck {
    ControlFault fault = ControlFault::None;
    int index = -1;  // the row at fault
    constexpr bool ok() const { return fault == ControlFault::None; }
};

// The first row the dialog framework cannot build as written, if any.
constexpr ControlCheck CheckControls(std::span<const CtrlDef> controls) {
    for (int i = 0; i < int(controls.size()); ++i) {
        const CtrlDef& c = controls[std::size_t(i)];
        if (c.row < 0 || c.col < 0 || c.rowSpan < 1 || c.colSpan < 1 || c.row + c.rowSpan > kMaxGridCells ||
            c.col + c.colSpan > kMaxGridCells)
            return {ControlFault::CellOutOfGrid, i};
        if (c.in != 0) {
            // An index, not a pointer: a pointer compared with null is no
            // constant expression under the undefined-behaviour sanitizer.
            int group = -1;
            for (int j = 0; j < i; ++j)
                if (controls[std::size_t(j)].id == c.in) group = j;
            if (group < 0) return {ControlFault::UnknownGroup, i};
            if (controls[std::size_t(group)].kind != CtrlKind::Group) return {ControlFault::NotAGroup, i};
        }
        for (int j = 0; j < i; ++j) {
            const CtrlDef& o = controls[std::size_t(j)];
            if (c.id != 0 && o.id == c.id) return {ControlFault::DuplicateId, i};
            if (o.in == c.in && c.row < o.row + o.rowSpan && o.row < c.row + c.rowSpan &&
                c.col < o.col + o.colSpan && o.col < c.col + c.colSpan)
                return {ControlFault::SharedCell, i};
        }
    }
    return {};
}

// What the fault means, for the message of a refused table.
std::string_view DescribeControlFault(ControlFault fault);

// Stops the program with the dialog's name, the row and its fault on
// standard error when the table is bad: such a dialog would show controls
// on top of each other, or without the ids its logic writes to.
void RequireValidControls(std::span<const CtrlDef> controls, std::string_view dialog);

// The row of control `id`, or null (id 0 is no control).
const CtrlDef* FindControl(std::span<const CtrlDef> controls, int id);
