// Printing from the main window: the progress dialog (template 221) with its
// working Cancel, and the print commands over the print system.
#pragma once

#include <QPointer>
#include <functional>

#include "app/print_page.h"
#include "platform/qt/tool_dialog.h"

class PrintSystem;

inline constexpr int kPrintProgressWidthDlu = 206;
inline constexpr int kPrintProgressHeightDlu = 39;

class PrintProgressDialog : public ToolDialogBase {
    Q_OBJECT
public:
    // commandId is the print command (the help topic of F1).
    PrintProgressDialog(DialogHost& host, int commandId, std::function<void()> onCancel);
    // As the "&Cancel" button.
    void Cancel() { OnCommand(IDC_PRINT_CANCEL); }

protected:
    void OnCommand(int id) override;
    void Place(const QRect& hostFrame) override;

private:
    std::function<void()> onCancel_;
};

// The main window and the progress dialog as printing needs them.
class QtPrintProgress : public PrintProgressPort {
public:
    QtPrintProgress(DialogHost& host, int commandId) : host_(host), commandId_(commandId) {}
    ~QtPrintProgress() override;

    void EnableMainWindow(bool enabled) override;
    void ShowProgressDialog(std::function<void()> onCancel) override;
    void DestroyProgressDialog() override;
    void ProcessEvents() override;

    PrintProgressDialog* dialog() const { return dialog_; }

private:
    DialogHost& host_;
    int commandId_;
    QPointer<PrintProgressDialog> dialog_;
};

// "&Print" (IDM_PRINT) and "Print as PDF file" (IDM_PRINT_PDF) on the shown page.
// A request to close the main window meanwhile (its close box, Alt+F4) is the
// progress dialog's Cancel; the window closes once the command has ended.
void RunPrintCommand(DialogHost& host, PrintSystem& printers, const Rect& rcClient, int commandId);
