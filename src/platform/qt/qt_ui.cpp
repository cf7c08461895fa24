/*
 * Carries out the program's user interface requests with Qt. When prompter_ is set, message boxes,
 * file dialogs and help go to it instead, while cursor, menu and repaint requests are carried out
 * here and also passed on. The wait cursor is an application-wide override tracked by waitCursor_;
 * the message box and file dialogs lift it while the user answers. Menu requests look up their
 * action in the tables SetMenuActions fills, so those have to be set first to have an effect. Help
 * passes from ShowHelp through OpenManualOrSay to an opener that may report failure later.
 */
#include "platform/qt/qt_ui.h"

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QDesktopServices>
#include <QFileDialog>
#include <QGuiApplication>
#include <QMessageBox>
#include <QProcess>
#include <QStandardPaths>
#include <QStringList>
#include <QWidget>
#include <algorithm>

#include "platform/qt/qt_text.h"

// Buttons and icon are read from separate bit fields of uType; bits outside both masks have no
// effect. MB_YESNO | MB_ICONQUESTION gives Yes and No with Yes as the default, and the question
// icon. An unlisted button value gives OK alone, an unlisted icon value no icon.
MessageBoxStyle StyleOfMessageBox(unsigned uType) {
    MessageBoxStyle s;
    switch (uType & MB_BUTTONMASK) {
        case MB_OKCANCEL:
            s.buttons = QMessageBox::Ok | QMessageBox::Cancel;
            s.defaultButton = QMessageBox::Ok;
            break;
        case MB_YESNOCANCEL:
            s.buttons = QMessageBox::Yes | QMessageBox::No | QMessageBox::Cancel;
            s.defaultButton = QMessageBox::Yes;
            break;
        case MB_YESNO:
            s.buttons = QMessageBox::Yes | QMessageBox::No;
            s.defaultButton = QMessageBox::Yes;
            break;
        default:
            s.buttons = QMessageBox::Ok;
            s.defaultButton = QMessageBox::Ok;
            break;
    }
    switch (uType & MB_ICONMASK) {
        case MB_ICONHAND:
            s.icon = QMessageBox::Critical;
            break;
        case MB_ICONQUESTION:
            s.icon = QMessageBox::Question;
            break;
        case MB_ICONEXCLAMATION:
            s.icon = QMessageBox::Warning;
            break;
        case MB_ICONASTERISK:
            s.icon = QMessageBox::Information;
            break;
        default:
            s.icon = QMessageBox::NoIcon;
            break;
    }
    return s;
}

// Whatever is not OK, Yes or No answers IDCANCEL, including the 0 of a closed box. MessageBox
// therefore settles the boxes without a Cancel button before it asks here.
int AnswerOfButton(int standardButton) {
    switch (standardButton) {
        case QMessageBox::Ok:
            return IDOK;
        case QMessageBox::Yes:
            return IDYES;
        case QMessageBox::No:
            return IDNO;
        default:
            return IDCANCEL;
    }
}

int QtUi::MessageBox(std::string_view text, std::string_view caption, unsigned uType) {
    if (prompter_) return prompter_->MessageBox(text, caption, uType);
    const MessageBoxStyle s = StyleOfMessageBox(uType);
    // An empty caption is an empty title bar: given no title, Qt names the
    // window after the program.
    const QString title = caption.empty() ? QStringLiteral(" ") : ToQString(caption);
    QMessageBox box(QMessageBox::Icon(s.icon), title, ToQString(text),
                    QMessageBox::StandardButtons(s.buttons), owner_.data());
    box.setDefaultButton(QMessageBox::StandardButton(s.defaultButton));
    const bool wasWaiting = waitCursor_;
    // An override cursor covers every window of the program, so it would show over the box too.
    // waitCursor_ itself stays set, as the wait goes on after the answer.
    if (wasWaiting) QApplication::restoreOverrideCursor();
    const int pressed = box.exec();
    if (wasWaiting) QApplication::setOverrideCursor(Qt::WaitCursor);
    // Closing a box that has no Cancel button answers as its "no" would.
    if (pressed == QMessageBox::Cancel || pressed == 0) {
        if ((uType & MB_BUTTONMASK) == MB_YESNO) return IDNO;
        if ((uType & MB_BUTTONMASK) == MB_OK) return IDOK;
    }
    return AnswerOfButton(pressed);
}

namespace {

// Qt reads the patterns from the parentheses and separates them by spaces: "Images" with
// "*.tif;*.tiff" becomes "Images (*.tif *.tiff)". A description that already has a parenthesis is
// taken to contain its patterns and is left as it is.
QString FilterText(const std::pair<std::string, std::string>& f) {
    QString description = ToQString(f.first);
    QString pattern = ToQString(f.second);
    pattern.replace(';', ' ');
    if (description.contains('(')) return description;
    return description + " (" + pattern + ")";
}

}  // namespace

bool QtUi::GetOpenFileName(const OpenFileRequest& request, std::string& chosenPath) {
    if (prompter_) return prompter_->GetOpenFileName(request, chosenPath);
    QStringList filters;
    for (const auto& f : request.filters) filters << FilterText(f);
    QString start = FileNameToQString(request.initialFolder);
    // A path that ends in a name opens the dialog in that folder with the name filled in: "/data"
    // and "a.txt" give "/data/a.txt". With no folder the name stands alone.
    if (!request.initialName.empty()) {
        if (!start.isEmpty() && !start.endsWith('/')) start += '/';
        start += FileNameToQString(request.initialName);
    }
    QString selected = filters.isEmpty() ? QString() : filters.front();
    const bool wasWaiting = waitCursor_;
    if (wasWaiting) QApplication::restoreOverrideCursor();
    const QString path = QFileDialog::getOpenFileName(owner_.data(), ToQString(request.title), start,
                                                      filters.join(";;"), &selected);
    if (wasWaiting) QApplication::setOverrideCursor(Qt::WaitCursor);
    // An empty path means the dialog was cancelled; chosenPath then keeps what the caller had in
    // it.
    if (path.isEmpty()) return false;
    chosenPath = FileNameFromQString(path);
    return true;
}

// Runs a prepared dialog with the wait cursor lifted. The empty string stands for a cancel or an
// empty selection, and the callers turn it into false without touching chosenPath.
QString QtUi::RunFileDialog(QFileDialog& dialog) {
    const bool wasWaiting = waitCursor_;
    if (wasWaiting) QApplication::restoreOverrideCursor();
    const bool accepted = dialog.exec() == QDialog::Accepted && !dialog.selectedFiles().isEmpty();
    if (wasWaiting) QApplication::setOverrideCursor(Qt::WaitCursor);
    return accepted ? dialog.selectedFiles().front() : QString();
}

bool QtUi::GetSaveFileName(const OpenFileRequest& request, std::string& chosenPath) {
    if (prompter_) return prompter_->GetSaveFileName(request, chosenPath);
    QStringList filters;
    for (const auto& f : request.filters) filters << FilterText(f);
    QFileDialog dialog(owner_.data(), ToQString(request.title), FileNameToQString(request.initialFolder));
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    dialog.setNameFilters(filters);
    // "*.csv" gives the suffix a name typed without one receives: the
    // chosen filter's first pattern's ("*.tif *.tiff": tif).
    const auto suffixOf = [&request](std::size_t index) {
        if (index >= request.filters.size()) return QString();
        const std::string& pattern = request.filters[index].second;
        const std::string first = pattern.substr(0, pattern.find(' '));
        const std::size_t dot = first.rfind('.');
        // A pattern that names no suffix gives none: "*" has no dot, and "*.*" has a star after
        // its last dot. "*.tar.gz" gives "gz", the part after the last dot.
        if (dot == std::string::npos || first.find('*', dot) != std::string::npos) return QString();
        return ToQString(first.substr(dot + 1));
    };
    dialog.setDefaultSuffix(suffixOf(0));
    QObject::connect(
        &dialog, &QFileDialog::filterSelected, &dialog, [&dialog, filters, suffixOf](const QString& f) {
            // The filter texts stand in the order of request.filters, so a text's position finds
            // its pattern. A text not in the list has index -1, which is raised to 0, the first
            // filter.
            dialog.setDefaultSuffix(suffixOf(std::size_t(std::max<qsizetype>(filters.indexOf(f), 0))));
        });
    if (!request.initialName.empty()) dialog.selectFile(FileNameToQString(request.initialName));
    const QString path = RunFileDialog(dialog);
    if (path.isEmpty()) return false;
    chosenPath = FileNameFromQString(path);
    return true;
}

bool QtUi::GetFolderName(const OpenFileRequest& request, std::string& chosenPath) {
    if (prompter_) return prompter_->GetFolderName(request, chosenPath);
    QFileDialog dialog(owner_.data(), ToQString(request.title), FileNameToQString(request.initialFolder));
    dialog.setFileMode(QFileDialog::Directory);
    dialog.setOption(QFileDialog::ShowDirsOnly, true);
    const QString path = RunFileDialog(dialog);
    if (path.isEmpty()) return false;
    chosenPath = FileNameFromQString(path);
    return true;
}

// Tells a failure through the callback, at most once. The QDesktopServices path calls it before
// returning; with xdg-open it may come after this function has returned, so whatever it refers to
// must still exist then.
void OpenUrlOnDesktop(const QUrl& url, std::function<void()> failed) {
    const QString xdgOpen = QStandardPaths::findExecutable("xdg-open");
    if (xdgOpen.isEmpty() || QGuiApplication::platformName() == "offscreen") {
        if (!QDesktopServices::openUrl(url)) failed();
        return;
    }
    // Not parented: a browser that xdg-open waits for is not ended with the program.
    auto* p = new QProcess;
    p->setStandardOutputFile(QProcess::nullDevice());
    p->setStandardErrorFile(QProcess::nullDevice());
    QObject::connect(p, &QProcess::finished, p, [p, failed](int code, QProcess::ExitStatus status) {
        if (code != 0 || status != QProcess::NormalExit) failed();
        // The process is still emitting this signal, so it is deleted only once control is back in
        // the event loop.
        p->deleteLater();
    });
    QObject::connect(p, &QProcess::errorOccurred, p, [p, failed](QProcess::ProcessError e) {
        // A process that started and then crashed also emits finished, which reports it; acting on
        // the crash here would call failed twice. One that never started emits no finished, so it
        // is reported and deleted here.
        if (e != QProcess::FailedToStart) return;
        failed();
        p->deleteLater();
    });
    p->start(xdgOpen, {url.toString()});
}

void OpenManualOrSay(Ui& ui, const QUrl& url, const UrlOpener& open) {
    constexpr unsigned kStyle = MB_OK | MB_ICONASTERISK;
    if (!url.isValid() || !url.isLocalFile()) {
        ui.MessageBox("The manual was not found beside the program.", "Help", kStyle);
        return;
    }
    const std::string path = url.toLocalFile().toStdString();
    // The callback copies the path but only refers to ui, which must outlive it. ShowHelp wraps
    // the opener so that a failure told after its owner window has gone is dropped.
    open(url, [&ui, path] {
        ui.MessageBox("No web browser could show the manual. Open this file in a web browser:\n" + path,
                      "Help", kStyle);
    });
}

void QtUi::ShowHelp(int contextId) {
    if (prompter_) {
        prompter_->ShowHelp(contextId);
        return;
    }
    // With no resolver set there is no page to look up, and the request does nothing.
    if (!resolveHelp_) return;
    // A browser's failure may be told after the window has gone.
    const QPointer<QWidget> owner = owner_;
    // The QPointer turns null when the window is deleted, which alone looks the same as never
    // having had one. This flag tells the two apart, so a Ui without an owner still reports a
    // failure.
    const bool bOwned = owner_;
    const UrlOpener open = openUrl_;
    OpenManualOrSay(*this, resolveHelp_(contextId),
                    [owner, bOwned, open](const QUrl& url, std::function<void()> failed) {
                        open(url, [owner, bOwned, failed] {
                            if (owner || !bOwned) failed();
                        });
                    });
}

void QtUi::SetCursor(CursorKind cursor) {
    if (cursor == CursorKind::Wait) {
        // Qt stacks override cursors and each needs its own restore. Setting one only when none is
        // held makes two Wait requests in a row end with a single restore.
        if (!waitCursor_) QApplication::setOverrideCursor(Qt::WaitCursor);
        waitCursor_ = true;
    } else {
        // The override has to go first, since it would hide the shape set on the owner below.
        // Without an owner this is all that happens here, and kinds other than the two resize ones
        // get the arrow.
        if (waitCursor_) QApplication::restoreOverrideCursor();
        waitCursor_ = false;
        if (owner_) {
            const Qt::CursorShape shape = cursor == CursorKind::SizeNS   ? Qt::SizeVerCursor
                                          : cursor == CursorKind::SizeWE ? Qt::SizeHorCursor
                                                                         : Qt::ArrowCursor;
            owner_->setCursor(shape);
        }
    }
    if (prompter_) prompter_->SetCursor(cursor);
}

void QtUi::InvalidatePage() {
    if (invalidate_) invalidate_();
    if (prompter_) prompter_->InvalidatePage();
}

// Replaces both tables whole. They hold plain pointers, so the actions must stay alive until the
// tables are replaced or no more menu requests come.
void QtUi::SetMenuActions(std::unordered_map<int, QAction*> byId, std::vector<QAction*> byPosition) {
    byId_ = std::move(byId);
    byPosition_ = std::move(byPosition);
}

// Null for an id without an action; the menu methods then change nothing here but still tell the
// prompter.
QAction* QtUi::ActionOf(int commandId) const {
    auto it = byId_.find(commandId);
    return it == byId_.end() ? nullptr : it->second;
}

QAction* QtUi::ActionAtPosition(int position) const {
    // Positions count from 0. A negative one is refused before the cast, which would turn it into
    // a huge index.
    if (position < 0 || position >= int(byPosition_.size())) return nullptr;
    return byPosition_[std::size_t(position)];
}

void QtUi::EnableMenuItem(int commandId, bool enabled) {
    if (QAction* a = ActionOf(commandId)) a->setEnabled(enabled);
    if (prompter_) prompter_->EnableMenuItem(commandId, enabled);
}

void QtUi::EnableMenuPosition(int position, bool enabled) {
    if (QAction* a = ActionAtPosition(position)) a->setEnabled(enabled);
    if (prompter_) prompter_->EnableMenuPosition(position, enabled);
}

void QtUi::SetMenuItemText(int commandId, std::string_view text) {
    if (QAction* a = ActionOf(commandId)) {
        a->setText(ToQString(text));
        // An empty text hides the item, and a later text that is not empty shows it again.
        a->setVisible(!text.empty());
    }
    if (prompter_) prompter_->SetMenuItemText(commandId, text);
}

void QtUi::CheckMenuItem(int commandId, bool checked) {
    if (QAction* a = ActionOf(commandId)) {
        // An item of an exclusive group stays checkable (a radio mark, none
        // shown when off); any other is checkable only while checked, so an
        // unchecked item shows no empty check box.
        if (!a->actionGroup()) a->setCheckable(checked);
        // This follows setCheckable because only a checkable action can be checked.
        a->setChecked(checked);
    }
    if (prompter_) prompter_->CheckMenuItem(commandId, checked);
}
