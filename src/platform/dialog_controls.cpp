/*
 * Turns the verdict of CheckControls on a table into a message and a stop, and finds a row by its
 * id. RequireValidControls runs the check, words the fault through DescribeControlFault and
 * aborts, so code after it can count on distinct nonzero ids.
 */
#include "platform/dialog_controls.h"

#include <cstdio>
#include <cstdlib>

std::string_view DescribeControlFault(ControlFault fault) {
    switch (fault) {
        case ControlFault::None:
            return "no fault";
        case ControlFault::UnknownGroup:
            return "its group is not declared above it";
        case ControlFault::NotAGroup:
            return "its container is not a group";
        case ControlFault::DuplicateId:
            return "its id is taken by an earlier control";
        case ControlFault::SharedCell:
            return "it shares a cell with an earlier control";
        case ControlFault::CellOutOfGrid:
            return "its cell or span lies outside the grid";
    }
    return "unknown fault";
}

void RequireValidControls(std::span<const CtrlDef> controls, std::string_view dialog) {
    const ControlCheck check = CheckControls(controls);
    if (check.ok()) return;
    const CtrlDef& c = controls[std::size_t(check.index)];
    const std::string_view why = DescribeControlFault(check.fault);
    // A string_view need not end in a zero byte, so both are printed with their length as
    // precision.
    std::fprintf(stderr, "dialog \"%.*s\": control row %d (id %d, \"%s\"): %.*s\n", int(dialog.size()),
                 dialog.data(), check.index, c.id, c.text ? c.text : "", int(why.size()), why.data());
    std::abort();
}

const CtrlDef* FindControl(std::span<const CtrlDef> controls, int id) {
    // Several rows may carry id 0, so a search for it would return the first of them.
    if (id == 0) return nullptr;
    for (const CtrlDef& c : controls)
        if (c.id == id) return &c;
    return nullptr;
}
