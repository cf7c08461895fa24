/*
 * Describes the box as a constant form, then fills in the caption and version line from the owner
 * window's title when the dialog is constructed.
 */
#include "shell/about_dialog.h"

#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"
#include "render/text_boxes.h"

namespace {

constexpr CtrlDef kControls[] = {
    {CtrlKind::Text, 0, "Vorda-PLOT-Lite", 0, 0, 1, 1, 0, Qt::AlignCenter},
    {CtrlKind::Text, 0,
     "Composes the photograph, X-radiograph and grey-level profile of a sediment core section on one page", 1,
     0, 1, 1, 0, Qt::AlignCenter},
    {CtrlKind::Text, IDC_ABOUT_VERSION, "", 2, 0, 1, 1, 0, Qt::AlignCenter},
    {CtrlKind::DefaultButton, IDOK, "&OK", 3, 0, 1, 1, 0, Qt::AlignCenter},
};

constexpr DialogForm kForm{
    .templateId = IDD_ABOUT,
    .mode = DialogMode::Modal,
    .controls = kControls,
    .fontPoints = 10,
    .widthDlu = kAboutWidthDlu,
    .heightDlu = kAboutHeightDlu,
    .bRecordsCurrent = false,
    .bRepaintOnClose = false,
};

}  // namespace

AboutDialog::AboutDialog(DialogHost& host) : ToolDialogBase(host, kForm, IDM_ABOUT) {
    // Without an owner the title is empty, and the version line then shows only its "Version "
    // prefix.
    const QString title = host.dialogOwner() ? host.dialogOwner()->windowTitle() : QString();
    setWindowTitle(title);
    // The converted title is a temporary that lasts until this statement ends, long enough for
    // TitleVersion to return its own string.
    SetItemText(IDC_ABOUT_VERSION, "Version " + TitleVersion(FromQString(title).c_str()));
}
