/*
 * Ties the expand dialog to the app's expand functions: opening hands over the model and the
 * host's canvas, the two buttons act on the model, and closing goes through the app as well.
 */
#include "shell/expand_dialog.h"

#include "app/expand_controls.h"
#include "app/view.h"
#include "platform/command_ids.h"

namespace {

constexpr DialogForm kForm{
    .templateId = IDD_EXPAND,
    .caption = "Define Region for Expanded Display",
    .mode = DialogMode::Tool,
    .controls = kExpandControls,
    .bMouseTool = true,
    .toolFlags = {&DisplayState::bDepthBandTool},
};

}  // namespace

ExpandDialog::ExpandDialog(DialogHost& host) : ToolDialogBase(host, kForm, IDM_EXPAND_REGION) {}

void ExpandDialog::OnOpen() { OpenExpandDialog(model(), *this, host().canvas()); }

// Ids other than these two do nothing here.
void ExpandDialog::OnCommand(int id) {
    if (id == IDOK) ExpandDialogExpand(model(), ui(), *this);
    if (id == IDC_EXPAND_NORMAL) ExpandDialogNormal(model(), *this);
}

void ExpandDialog::OnClose() { CloseExpandDialog(model(), ui()); }
