#include "shell/expand_dialog.h"

#include "app/view.h"
#include "platform/command_ids.h"

namespace {

constexpr CtrlDef kControls[] = {
    {CtrlKind::Text, 0, "Top Depth: -", 0, 0},
    {CtrlKind::Edit, IDC_TOP_DEPTH, "", 0, 1},
    {CtrlKind::Text, 0, "Bottom Depth: -", 1, 0},
    {CtrlKind::Edit, IDC_BOTTOM_DEPTH, "", 1, 1},
    {CtrlKind::Text, 0, "Click where required, then drag the rectangle", 2, 0, 1, 2},
    {CtrlKind::Text, 0, "top or bottom to define the required region", 3, 0, 1, 2},
    {CtrlKind::DefaultButton, IDOK, "Expand", 4, 0},
    {CtrlKind::Button, IDC_EXPAND_NORMAL, "Normal", 4, 1},
};

constexpr DialogForm kForm{
    .templateId = IDD_EXPAND,
    .caption = "Define Region for Expanded Display",
    .mode = DialogMode::Tool,
    .controls = kControls,
    .bMouseTool = true,
    .toolFlags = {&DisplayState::bDepthBandTool},
};

}  // namespace

ExpandDialog::ExpandDialog(DialogHost& host) : ToolDialogBase(host, kForm, IDM_EXPAND_REGION) {}

void ExpandDialog::OnOpen() { OpenExpandDialog(model(), *this, host().canvas()); }

void ExpandDialog::OnCommand(int id) {
    if (id == IDOK) ExpandDialogExpand(model(), ui(), *this);
    if (id == IDC_EXPAND_NORMAL) ExpandDialogNormal(model(), *this);
}

void ExpandDialog::OnClose() { CloseExpandDialog(model(), ui()); }
