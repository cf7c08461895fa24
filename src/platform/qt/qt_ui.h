// The Qt implementation of Ui: message boxes, the open-file dialog, help in
// the user's browser, cursors, menu state and page invalidation.
#pragma once

#include <QPointer>
#include <QString>
#include <QUrl>
#include <QWidget>
#include <functional>
#include <unordered_map>
#include <vector>

#include "platform/ui.h"

class QAction;
class QFileDialog;

// The standard buttons and icon of a message box style.
struct MessageBoxStyle {
    int buttons = 0;  // QMessageBox::StandardButtons
    int icon = 0;     // QMessageBox::Icon
    int defaultButton = 0;
};
MessageBoxStyle StyleOfMessageBox(unsigned uType);
// The answer (IDOK, IDYES, ...) of a pressed standard button.
int AnswerOfButton(int standardButton);

// Opens a URL in the user's browser and calls `failed` when none could show
// it, at once or later, when the opener reports its end.
using UrlOpener = std::function<void(const QUrl& url, std::function<void()> failed)>;
// The desktop's opener: xdg-open where it is installed (its exit status
// tells whether a browser took the page), else Qt's desktop services.
void OpenUrlOnDesktop(const QUrl& url, std::function<void()> failed);
// Opens the manual's page at `url`; when the manual was not found, or no
// browser shows it, a message says where the manual is.
void OpenManualOrSay(Ui& ui, const QUrl& url, const UrlOpener& open);

class QtUi : public Ui {
public:
    explicit QtUi(QWidget* owner = nullptr) : owner_(owner) {}

    int MessageBox(std::string_view text, std::string_view caption, unsigned uType) override;
    bool GetOpenFileName(const OpenFileRequest& request, std::string& chosenPath) override;
    bool GetSaveFileName(const OpenFileRequest& request, std::string& chosenPath) override;
    bool GetFolderName(const OpenFileRequest& request, std::string& chosenPath) override;
    void ShowHelp(int contextId) override;
    void SetCursor(CursorKind cursor) override;
    void InvalidatePage() override;
    void EnableMenuItem(int commandId, bool enabled) override;
    void EnableMenuPosition(int position, bool enabled) override;
    void CheckMenuItem(int commandId, bool checked) override;
    void SetMenuItemText(int commandId, std::string_view text) override;

    // Owner of the dialogs and target of the size cursors.
    void SetOwner(QWidget* owner) { owner_ = owner; }
    void SetMenuActions(std::unordered_map<int, QAction*> byId, std::vector<QAction*> byPosition);
    void SetPageInvalidator(std::function<void()> invalidate) { invalidate_ = std::move(invalidate); }
    // Where the help page of a context id (or the contents page for <= 0) is.
    void SetHelpResolver(std::function<QUrl(int)> resolve) { resolveHelp_ = std::move(resolve); }
    // How help pages are opened (OpenUrlOnDesktop unless set).
    void SetUrlOpener(UrlOpener open) { openUrl_ = std::move(open); }
    // Message boxes, file dialogs and help go to another Ui instead of real
    // dialogs: tests answer through it. Menu, cursor and page calls are
    // applied here and also passed on, so the other Ui sees them too.
    void SetPrompter(Ui* prompter) { prompter_ = prompter; }

    QAction* ActionOf(int commandId) const;
    QAction* ActionAtPosition(int position) const;

private:
    // Runs a file dialog with the wait cursor lifted; the chosen path or empty.
    QString RunFileDialog(QFileDialog& dialog);

    QPointer<QWidget> owner_;
    Ui* prompter_ = nullptr;
    std::unordered_map<int, QAction*> byId_;
    std::vector<QAction*> byPosition_;
    std::function<void()> invalidate_;
    std::function<QUrl(int)> resolveHelp_;
    UrlOpener openUrl_ = OpenUrlOnDesktop;
    bool waitCursor_ = false;
};
