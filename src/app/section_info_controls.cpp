/*
 * Joins the dialog's tables of edits and check boxes with a grid of positions kept here, once, on
 * the first call. The edits' places come from the grid, while the boxes are stacked in table
 * order. Unit texts, headings and the button have fixed cells, so moving a row of edits means
 * moving them too.
 */
#include "app/section_info_controls.h"

#include <vector>

#include "app/section_info.h"
#include "platform/command_ids.h"

namespace {

// Where each edit and box sits: the run details on the left, the depth
// labels, font sizes and margins in the middle, the boxes on the right.
struct Cell {
    int id, row, col;
};
// col is the label's column and the edit takes the next: 3 fills columns 3 and 4. Rows 4 and 8
// there stay free for the headings.
constexpr Cell kCells[] = {
    {IDC_INFO_CORE_NO, 0, 0},
    {IDC_INFO_SECTION, 1, 0},
    {IDC_INFO_USER, 2, 0},
    {IDC_INFO_DATE, 3, 0},
    {IDC_INFO_TUBE, 4, 0},
    {IDC_INFO_CAMERA_SIGNAL, 5, 0},
    {IDC_INFO_FILENAME, 6, 0},
    {IDC_INFO_XRF_CONDITIONS, 7, 0},
    {IDC_INFO_STEP_SIZE, 8, 0},
    {IDC_INFO_COUNT_TIME, 9, 0},
    {IDC_INFO_XRAY_CONDITIONS, 10, 0},
    {IDC_INFO_DWELL_TIME, 11, 0},
    {IDC_INFO_OPTICAL_WIDTH, 0, 3},
    {IDC_INFO_DATA_START, 1, 3},
    {IDC_INFO_SECTION_START, 2, 3},
    {IDC_INFO_TICK_SPACING, 3, 3},
    {IDC_INFO_FONT_ELEMENT_NAMES, 5, 3},
    {IDC_INFO_FONT_HORIZONTAL_SCALE, 6, 3},
    {IDC_INFO_FONT_DEPTH_VALUES, 7, 3},
    {IDC_INFO_MARGIN_TOP, 9, 3},
    {IDC_INFO_MARGIN_BOTTOM, 10, 3},
    {IDC_INFO_MARGIN_LEFT, 11, 3},
    {IDC_INFO_MARGIN_RIGHT, 12, 3},
};
constexpr int kCheckColumn = 6;

const Cell* CellOf(int id) {
    for (const Cell& c : kCells)
        if (c.id == id) return &c;
    return nullptr;
}

}  // namespace

std::span<const CtrlDef> CoreInfoControls() {
    // Static because the returned span points into this vector.
    static const std::vector<CtrlDef> controls = [] {
        std::vector<CtrlDef> c;
        for (const InfoEditDef& e : CoreInfoEdits()) {
            const Cell* at = CellOf(e.id);
            // An edit without a cell is left out, label included.
            if (!at) continue;
            c.push_back({CtrlKind::Text, 0, e.label, at->row, at->col, 1, 1, 0, CtrlAlign::Right});
            c.push_back({CtrlKind::Edit, e.id, "", at->row, at->col + 1});
        }
        // Column 2 follows the left edits: row 9 is the count time, row 11 the dwell time.
        c.push_back({CtrlKind::Text, 0, "/increment", 9, 2});
        c.push_back({CtrlKind::Text, 0, "ms/increment", 11, 2});
        c.push_back({CtrlKind::Text, 0, "Font Sizes", 4, 3, 1, 2});
        c.push_back({CtrlKind::Text, 0, "Printer Margins (mm)", 8, 3, 1, 2});
        int row = 0;
        for (const InfoCheckDef& k : CoreInfoChecks()) {
            // The heading uses up a row, so this box and those after it sit one lower.
            if (k.id == IDC_INFO_SECTION_DIVIDERS)
                c.push_back({CtrlKind::Text, 0, "When Plotting more than one section", row++, kCheckColumn});
            c.push_back({CtrlKind::Check, k.id, k.label, row++, kCheckColumn});
        }
        c.push_back({CtrlKind::DefaultButton, IDC_INFO_FINISHED, "Finished", 12, kCheckColumn});
        return c;
    }();
    return controls;
}
