#include "output/print_progress.h"

#include <QCoreApplication>
#include <QWidget>

#include "platform/command_ids.h"

namespace {

constexpr CtrlDef kControls[] = {
    {CtrlKind::Text, 0, kPrintProgressText, 0, 0, 1, 1, 0, Qt::AlignCenter},
    {CtrlKind::DefaultButton, IDC_PRINT_CANCEL, "&Cancel", 1, 0, 1, 1, 0, Qt::AlignCenter},
};

constexpr DialogForm kForm{
    .templateId = IDD_PRINT_ABORT,
    .caption = "Printing",
    .mode = DialogMode::Tool,
    .controls = kControls,
    .fontPoints = 10,
    .widthDlu = kPrintProgressWidthDlu,
    .heightDlu = kPrintProgressHeightDlu,
    .bRecordsCurrent = false,
    .bRepaintOnClose = false,
};

}  // namespace

PrintProgressDialog::PrintProgressDialog(DialogHost& host, int commandId, std::function<void()> onCancel)
    : ToolDialogBase(host, kForm, commandId), onCancel_(std::move(onCancel)) {}

void PrintProgressDialog::OnCommand(int id) {
    if (id == IDC_PRINT_CANCEL && onCancel_) {
        // The handler ends the job and removes this dialog.
        auto cancel = onCancel_;
        onCancel_ = nullptr;
        cancel();
    }
}

void PrintProgressDialog::Place(const QRect& hostFrame) { move(hostFrame.center() - rect().center()); }

QtPrintProgress::~QtPrintProgress() { DestroyProgressDialog(); }

void QtPrintProgress::EnableMainWindow(bool enabled) {
    if (QWidget* w = host_.dialogOwner()) w->setEnabled(enabled);
    // The progress dialog is the main window's child: it stays usable.
    if (dialog_) dialog_->setEnabled(true);
}

void QtPrintProgress::ShowProgressDialog(std::function<void()> onCancel) {
    DestroyProgressDialog();
    dialog_ = new PrintProgressDialog(host_, commandId_, std::move(onCancel));
    dialog_->setAttribute(Qt::WA_DeleteOnClose);
    dialog_->ShowFirst();
    QCoreApplication::processEvents();
}

void QtPrintProgress::DestroyProgressDialog() {
    if (!dialog_) return;
    PrintProgressDialog* d = dialog_;
    dialog_ = nullptr;
    d->close();
    d->deleteLater();
}

void QtPrintProgress::ProcessEvents() { QCoreApplication::processEvents(); }

void RunPrintCommand(DialogHost& host, PrintSystem& printers, const Rect& rcClient, int commandId) {
    QtPrintProgress progress(host, commandId);
    PageWindow screen;
    screen.rcClient = rcClient;
    screen.nScrollPos = host.pageScrollPos();
    PrintPage(host.model(), host.ui(), printers, progress, screen, commandId == IDM_PRINT_PDF);
}
