/*
 * Connects two modal dialogs to the section logic that works on the model. OnOpen fills the list
 * or the edit from the model, and OnCommand hands the choice back on OK; OK and Cancel both close
 * the dialog, whatever the outcome. CanOpen admits both only when IsCoreView holds.
 */
#include "shell/section_dialogs.h"

#include <QListWidget>

#include "app/core_loader.h"
#include "app/section_controls.h"
#include "app/session_store.h"
#include "platform/qt/qt_text.h"
#include "platform/ui.h"
#include "render/core_layout.h"
#include "shell/main_window.h"

namespace {

constexpr DialogForm kSelectForm{
    .templateId = IDD_SELECT_SECTION,
    .caption = "Select Section",
    .mode = DialogMode::Modal,
    .controls = kSelectSectionControls,
    .bRecordsCurrent = false,
};

constexpr DialogForm kCorrectionForm{
    .templateId = IDD_SECTION_CORRECTION,
    .caption = "Section Correction",
    .mode = DialogMode::Modal,
    .controls = kSectionCorrectionControls,
    .bRecordsCurrent = false,
};

}  // namespace

SelectSectionDialog::SelectSectionDialog(DialogHost& host, int commandId)
    : ToolDialogBase(host, kSelectForm, commandId) {}

bool SelectSectionDialog::CanOpen(const Model& m) { return IsCoreView(m); }

void SelectSectionDialog::OnOpen() {
    QListWidget* list = List(IDC_SECTION_LIST);
    list->clear();
    for (const std::string& e : SectionListEntries(model())) list->addItem(ToQString(e));
    // Rows stand for section numbers: this row comes from nCurSection, and OnCommand passes the
    // current row to SelectSection, so the entries must keep the order of the sections.
    list->setCurrentRow(model().display.nCurSection);
    connect(list, &QListWidget::itemDoubleClicked, this, [this] { OnCommand(IDOK); });
}

void SelectSectionDialog::OnCommand(int id) {
    // SelectSection runs for OK alone; when it returns false the window is not told to follow.
    if (id == IDOK && SelectSection(model(), ui(), List(IDC_SECTION_LIST)->currentRow())) {
        // The window follows the section now current (its menus, its session).
        if (auto* w = dynamic_cast<MainWindow*>(&host())) w->FollowSection();
    }
    if (id == IDOK || id == IDCANCEL) Close();
}

SectionCorrectionDialog::SectionCorrectionDialog(DialogHost& host, int commandId)
    : ToolDialogBase(host, kCorrectionForm, commandId) {}

bool SectionCorrectionDialog::CanOpen(const Model& m) { return IsCoreView(m); }

void SectionCorrectionDialog::OnOpen() { SetItemText(IDC_SECTION_CORRECTION, CorrectionText(model())); }

void SectionCorrectionDialog::OnCommand(int id) {
    if (id == IDOK) {
        float mm = 0;
        // Text that cannot be read changes nothing and brings no message. The message appears only
        // when the text was read and SetSectionCorrection returned false.
        if (ReadCorrectionText(ItemText(IDC_SECTION_CORRECTION), mm) &&
            !SetSectionCorrection(model(), ui(), mm, SessionDataHome()))
            ui().MessageBox("The correction is shown but could not be kept in the section's session",
                            "Section Correction", MB_OK | MB_ICONEXCLAMATION);
    }
    if (id == IDOK || id == IDCANCEL) Close();
}
