#include "shell/info_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <vector>

#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"
#include "shell/dialog_labels.h"

namespace {

// Where each edit and box sits: the run details on the left, the depth
// labels, font sizes and margins in the middle, the boxes on the right.
struct Cell {
    int id, row, col;
};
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

const std::vector<CtrlDef>& Controls() {
    static const std::vector<CtrlDef> controls = [] {
        std::vector<CtrlDef> c;
        for (const InfoEditDef& e : CoreInfoEdits()) {
            const Cell* at = CellOf(e.id);
            if (!at) continue;
            c.push_back({CtrlKind::Text, 0, e.label, at->row, at->col, 1, 1, 0, Qt::AlignRight});
            c.push_back({CtrlKind::Edit, e.id, "", at->row, at->col + 1});
        }
        c.push_back({CtrlKind::Text, 0, "/increment", 9, 2});
        c.push_back({CtrlKind::Text, 0, "ms/increment", 11, 2});
        c.push_back({CtrlKind::Text, 0, "Font Sizes", 4, 3, 1, 2});
        c.push_back({CtrlKind::Text, 0, "Printer Margins (mm)", 8, 3, 1, 2});
        int row = 0;
        for (const InfoCheckDef& k : CoreInfoChecks()) {
            if (k.id == IDC_INFO_SECTION_DIVIDERS)
                c.push_back({CtrlKind::Text, 0, "When Plotting more than one section", row++, kCheckColumn});
            c.push_back({CtrlKind::Check, k.id, k.label, row++, kCheckColumn});
        }
        c.push_back({CtrlKind::DefaultButton, IDC_INFO_FINISHED, "Finished", 12, kCheckColumn});
        return c;
    }();
    return controls;
}

DialogForm MakeDialogForm() {
    return DialogForm{
        .templateId = IDD_CORE_INFO,
        .caption = kCoreInfoCaption,
        .mode = DialogMode::Modal,
        .controls = Controls(),
        .widthDlu = kInfoDialogWidthDlu,
        .heightDlu = kInfoDialogHeightDlu,
        .bRecordsCurrent = false,
    };
}

}  // namespace

InfoDialog::InfoDialog(DialogHost& host, int commandId) : ToolDialogBase(host, MakeDialogForm(), commandId) {
    setWindowTitle(ToQString(kCoreInfoCaption));
    SetLabelBuddies(*this, Controls());
    for (const InfoEditDef& e : CoreInfoEdits()) LimitEditChars(Edit(e.id), e.maxChars);
}

void InfoDialog::OnOpen() {
    shown_ = OpenCoreInfo(model());
    for (const auto& [id, text] : shown_.edits) SetEditText(Edit(id), text);
    for (const auto& [id, checked] : shown_.checks) SetChecked(id, checked);
    // What a widget holds may differ in detail from the text given to it
    // (cut to its length): compare later edits against what it shows.
    shown_ = Typed();
}

CoreInfoValues InfoDialog::Typed() const {
    CoreInfoValues v;
    for (const InfoEditDef& e : CoreInfoEdits())
        if (QLineEdit* edit = Edit(e.id)) v.edits[e.id] = FromQString(edit->text());
    for (const InfoCheckDef& k : CoreInfoChecks()) v.checks[k.id] = IsChecked(k.id);
    return v;
}

void InfoDialog::OnCommand(int id) {
    if (id != IDC_INFO_FINISHED) return;
    // A refused date keeps the dialog open with everything typed still in it.
    if (!FinishCoreInfo(model(), ui(), shown_, Typed(), overrides_)) return;
    bFinished_ = true;
    close();
}

void InfoDialog::OnClose() {
    CloseCoreInfo(model(), ui());
    // "Edit Information" ends with the after-load step, however the dialog closed.
    AfterCoreInfo(model(), ui(), bFinished_ ? overrides_ : CoreInfoOverrides{});
}
