/*
 * Runs a print command from the main window under a progress dialog that can cancel it.
 * RunPrintCommand puts a QtPrintProgress and a close filter on the stack, then PrintPage drives
 * the job through the progress object. The dialog's button and a close of the main window both end
 * in PrintProgressDialog::OnCommand, which calls the handler given to ShowProgressDialog.
 */
#include "output/print_progress.h"

#include <QCoreApplication>
#include <QEvent>
#include <QTimer>
#include <QWidget>

#include "app/print_progress_controls.h"
#include "platform/command_ids.h"

namespace {

constexpr DialogForm kForm{
    .templateId = IDD_PRINT_ABORT,
    .caption = "Printing",
    .mode = DialogMode::Tool,
    .controls = kPrintProgressControls,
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
        // Emptied before the call, so a second Cancel does nothing; the local copy keeps the
        // callable alive while the dialog goes.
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
    // Gives the dialog a chance to appear before printing goes on; a Cancel can already arrive in
    // here.
    QCoreApplication::processEvents();
}

void QtPrintProgress::DestroyProgressDialog() {
    if (!dialog_) return;
    PrintProgressDialog* d = dialog_;
    // Cleared before close(), so a nested call returns at once and dialog() no longer offers the
    // closing dialog.
    dialog_ = nullptr;
    d->close();
    d->deleteLater();
}

void QtPrintProgress::ProcessEvents() { QCoreApplication::processEvents(); }

namespace {

// Holds the main window's close requests while a page prints.
class CloseAsCancel : public QObject {
public:
    CloseAsCancel(QWidget* window, QtPrintProgress& progress) : window_(window), progress_(progress) {
        if (window_) window_->installEventFilter(this);
    }
    ~CloseAsCancel() override {
        if (!window_) return;
        window_->removeEventFilter(this);
        // Closed from the event loop, as the request itself would have been.
        if (closeRequested_) QTimer::singleShot(0, window_, [w = window_] { w->close(); });
    }
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (watched != window_ || e->type() != QEvent::Close) return false;
        e->ignore();
        closeRequested_ = true;
        // With no dialog up, the request is only remembered for the destructor.
        if (PrintProgressDialog* d = progress_.dialog()) d->Cancel();
        return true;
    }

private:
    QPointer<QWidget> window_;
    QtPrintProgress& progress_;
    bool closeRequested_ = false;
};

}  // namespace

void RunPrintCommand(DialogHost& host, PrintSystem& printers, const Rect& rcClient, int commandId) {
    QtPrintProgress progress(host, commandId);
    // Declared after progress and so destroyed before it: the filter never outlives the object it
    // refers to.
    CloseAsCancel closeAsCancel(host.dialogOwner(), progress);
    PageWindow screen;
    screen.rcClient = rcClient;
    screen.nScrollPos = host.pageScrollPos();
    PrintPage(host.model(), host.ui(), printers, progress, screen, commandId == IDM_PRINT_PDF);
}
