#include "shell/info_dialog.h"

#include <QCheckBox>
#include <QLineEdit>
#include <vector>

#include "app/section_info_controls.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"
#include "shell/dialog_labels.h"

namespace {

DialogForm MakeDialogForm() {
    return DialogForm{
        .templateId = IDD_CORE_INFO,
        .caption = kCoreInfoCaption,
        .mode = DialogMode::Modal,
        .controls = CoreInfoControls(),
        .widthDlu = kInfoDialogWidthDlu,
        .heightDlu = kInfoDialogHeightDlu,
        .bRecordsCurrent = false,
    };
}

}  // namespace

InfoDialog::InfoDialog(DialogHost& host, int commandId) : ToolDialogBase(host, MakeDialogForm(), commandId) {
    setWindowTitle(ToQString(kCoreInfoCaption));
    SetLabelBuddies(*this, CoreInfoControls());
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
