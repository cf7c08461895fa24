/*
 * Exercises the checks on dialog control tables and the fake dialog that tests use in place of a
 * real one. CheckControls reports the fault and row of a table as a value, while
 * RequireValidControls ends the program with a message built from them. kGood is the shared valid
 * table: it must pass both checks, and it also supplies the controls of the fake.
 */
#include "platform/dialog_controls.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <vector>

#include "../interact/tool_fakes.h"

namespace {

// The ids differ because a repeated one is a fault. Id 0 is the exception: the texts of kGood
// share it and the table still passes.
constexpr int kGroup = 10, kEdit = 11, kRadioA = 12, kRadioB = 13, kCheck = 14, kList = 15;

// A good table: a group with two radios in its own grid, whose cells the
// dialog's grid uses again, and a text spanning two columns.
const std::vector<CtrlDef> kGood = {
    {CtrlKind::Group, kGroup, "Item", 0, 0, 1, 2},
    {CtrlKind::Radio, kRadioA, "1", 0, 0, 1, 1, kGroup},
    {CtrlKind::Radio, kRadioB, "2", 0, 1, 1, 1, kGroup},
    {CtrlKind::Text, 0, "Depth: -", 1, 0},
    {CtrlKind::Edit, kEdit, "", 1, 1},
    {CtrlKind::Text, 0, "a line across", 2, 0, 1, 2},
    {CtrlKind::Text, 0, "another line", 3, 0, 1, 2},
    {CtrlKind::Check, kCheck, "Auto", 4, 0},
    {CtrlKind::List, kList, "", 4, 1, 3, 1},
};

// Each bad table breaks one rule, so the fault it expects is unambiguous.
TEST(ControlTable, RefusesTheRowsTheFrameworkCannotBuild) {
    struct Case {
        const char* name;
        std::vector<CtrlDef> rows;
        ControlFault fault;
        int index;
    };
    // The index is the zero-based row at which the check fails, or -1 for a good table. When two
    // rows clash it is the later one: two edits with the same id give 1. In the last case a span
    // of 2 starts in column kMaxGridCells - 1 and so ends one cell past the grid.
    const Case cases[] = {
        {"good", kGood, ControlFault::None, -1},
        {"row before its group",
         {{CtrlKind::Radio, kRadioA, "1", 0, 0, 1, 1, kGroup}, {CtrlKind::Group, kGroup, "Item", 0, 0}},
         ControlFault::UnknownGroup,
         0},
        {"group id mistyped",
         {{CtrlKind::Group, kGroup, "Item", 0, 0}, {CtrlKind::Radio, kRadioA, "1", 0, 0, 1, 1, kGroup + 100}},
         ControlFault::UnknownGroup,
         1},
        {"container is an edit",
         {{CtrlKind::Edit, kEdit, "", 0, 0}, {CtrlKind::Radio, kRadioA, "1", 0, 0, 1, 1, kEdit}},
         ControlFault::NotAGroup,
         1},
        {"duplicate id",
         {{CtrlKind::Edit, kEdit, "", 0, 0}, {CtrlKind::Edit, kEdit, "", 1, 0}},
         ControlFault::DuplicateId,
         1},
        {"two controls in one cell",
         {{CtrlKind::Text, 0, "Depth: -", 2, 1}, {CtrlKind::Edit, kEdit, "", 2, 1}},
         ControlFault::SharedCell,
         1},
        {"a span over a cell taken",
         {{CtrlKind::Edit, kEdit, "", 3, 2}, {CtrlKind::Text, 0, "across", 1, 0, 3, 3}},
         ControlFault::SharedCell,
         1},
        {"two radios in one cell of a group",
         {{CtrlKind::Group, kGroup, "Item", 0, 0},
          {CtrlKind::Radio, kRadioA, "1", 0, 0, 1, 1, kGroup},
          {CtrlKind::Radio, kRadioB, "2", 0, 0, 1, 1, kGroup}},
         ControlFault::SharedCell,
         2},
        {"negative cell", {{CtrlKind::Edit, kEdit, "", -1, 0}}, ControlFault::CellOutOfGrid, 0},
        {"zero span", {{CtrlKind::Edit, kEdit, "", 0, 0, 1, 0}}, ControlFault::CellOutOfGrid, 0},
        {"past the grid",
         {{CtrlKind::Edit, kEdit, "", 0, kMaxGridCells - 1, 1, 2}},
         ControlFault::CellOutOfGrid,
         0},
    };
    for (const Case& c : cases) {
        const ControlCheck check = CheckControls(c.rows);
        EXPECT_EQ(check.fault, c.fault) << c.name;
        EXPECT_EQ(check.index, c.index) << c.name;
    }
}

TEST(ControlTable, ABadTableStopsTheProgramNamingTheRow) {
    // The threadsafe style runs the death test in a freshly started copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    const std::vector<CtrlDef> shared = {{CtrlKind::Text, 0, "Depth: -", 0, 0},
                                         {CtrlKind::Edit, kEdit, "", 0, 0}};
    // The expected text is a regular expression, hence the escaped parentheses. Row 1 is the edit,
    // the second of the two rows.
    EXPECT_DEATH(RequireValidControls(shared, "Expand"),
                 "dialog \"Expand\": control row 1 \\(id 11, \"\"\\): it shares a cell");
    RequireValidControls(kGood, "good");  // returns
}

// The tests' stand-in takes exactly the ids of its table.
TEST(FakeToolDialog, FailsOnAnIdOrKindTheDialogDoesNotHave) {
    FakeToolDialog dlg(kGood);
    dlg.SetItemInt(kEdit, 5);
    EXPECT_EQ(dlg.ItemText(kEdit), "5");
    // The macro takes up the failure the fake reports, and itself fails unless exactly one
    // nonfatal failure with this text occurs.
    EXPECT_NONFATAL_FAILURE(dlg.SetItemInt(99, 5), "no control 99");
    EXPECT_NONFATAL_FAILURE(dlg.SetItemText(99, "x"), "no control 99");
    EXPECT_NONFATAL_FAILURE(dlg.ItemText(99), "no control 99");
    EXPECT_NONFATAL_FAILURE(dlg.SetChecked(kEdit, true), "of another kind");
    EXPECT_NONFATAL_FAILURE(dlg.ListSelection(kCheck), "of another kind");
    // The refused SetItemText must not have added an entry for the unknown id.
    EXPECT_EQ(dlg.texts.count(99), 0u);

    // Radios of one group exclude each other; a check box stands alone.
    dlg.SetChecked(kCheck, true);
    dlg.SetChecked(kRadioA, true);
    dlg.SetChecked(kRadioB, true);
    // Checking B cleared A, but the check box set before both radios keeps its state.
    EXPECT_FALSE(dlg.IsChecked(kRadioA));
    EXPECT_TRUE(dlg.IsChecked(kRadioB));
    EXPECT_TRUE(dlg.IsChecked(kCheck));
    dlg.SetListSelection(kList, 2);
    EXPECT_EQ(dlg.ListSelection(kList), 2);
}

}  // namespace
