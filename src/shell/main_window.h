// The main window: menu bar, page area, vertical scroll bar and the two
// hidden image windows; it dispatches commands, keys, scrolling and mouse
// messages to the program's logic and runs the close and shutdown steps.
#pragma once

#include <QMainWindow>
#include <QMargins>
#include <QPointer>
#include <QTimer>
#include <map>
#include <memory>

#include "app/main_window_port.h"
#include "app/recent_folders.h"
#include "app/session_history.h"
#include "app/session_store.h"
#include "interact/mouse_tools.h"
#include "model/model.h"
#include "platform/qt/dialog_host.h"
#include "platform/qt/qt_ui.h"

class PageView;
class PrinterList;
class PrintSystem;
class ReadoutPopup;
class QFrame;
class QScrollBar;
class ToolDialog;

class MainWindow : public QMainWindow, public MainWindowPort, public DialogHost, public MouseToolHost {
    Q_OBJECT
public:
    // `prompter`, when given, answers message boxes, file dialogs and help
    // requests instead of real dialogs (tests).
    MainWindow(Model& m, const QString& szTitle, Ui* prompter = nullptr);
    ~MainWindow() override;

    QtUi& qtUi() { return ui_; }
    PrinterList& printers() { return *printers_; }
    void SetPrinters(PrinterList* printers);  // not owned; null restores the system's list
    // The print dialog and printers the print commands use.
    PrintSystem& printSystem() { return *printSystem_; }
    // Not owned; also serves as the printer list. Null restores the system's.
    void SetPrintSystem(PrintSystem* printSystem);
    PageView* page() { return page_; }
    QScrollBar* vScrollBar() { return vbar_; }
    const QString& szTitle() const { return szTitle_; }
    ToolDialog* currentTool() const { return hCurrentDialog_ ? currentTool_ : nullptr; }
    // The recent section folders of the File menu.
    RecentFolderList& recentFolders() { return recent_; }

    // DialogHost
    Model& model() override { return m_; }
    Ui& ui() override { return ui_; }
    FeedbackCanvas& canvas() override;
    int pageScrollPos() override { return PageScrollPos(); }
    QWidget* dialogOwner() override { return this; }
    QRect hostFrame() override { return geometry(); }
    QFrame* imageWindow() override { return hImageWnd_; }
    QFrame* radImageWindow() override { return hRadImageWnd_; }
    // The open modeless tool dialog the mouse tools write into (hCurrentDialog).
    QWidget* currentDialog() override { return hCurrentDialog_; }
    void SetCurrentDialog(QWidget* dialog, ToolDialog* tool) override;

    // A menu command by id (WM_COMMAND).
    void OnCommand(int id);

    // The session of the open section. Every change the model takes is
    // recorded and written at the next checkpoint: after each command, each
    // mouse release on the page, and once the events of a click or key in
    // any window (a dialog's OK, Apply, Finished) have run.
    const SessionStore& sessionStore() const { return store_; }
    const SessionHistory& sessionHistory() const { return history_; }
    // Records a change since the last checkpoint as one step (named `name`,
    // or after what changed) and writes the session when its text changed.
    void SessionCheckpoint(const char* name = nullptr);
    // The section just read: reads and applies its session, starts its history.
    void OpenSectionSession();
    // No image left (New, a failed read): no session. An image read into an
    // empty page (the optical read): its folder's session. A core: none, and
    // the section commands' menu state.
    void FollowSection();
    // The sections of a core were read anew: their sessions hold what was read.
    // A core read or changed by a section command: its sessions are met
    // afresh and its history starts over.
    void ForgetCoreSessions() {
        ForgetCoreTexts();
        history_.Clear();
    }
    // A photograph read into the section shown: the session wins over what
    // the read and its core details computed, as when the section was opened
    // with both images (the photograph's own fields included).
    void ReapplySession();
    void UndoSession();
    void RedoSession();
    void SaveSessionData();
    void RevertSession();
    void DiscardSession();
    // The restored (not maximised or minimised) rectangle of the window's
    // frame, title bar and borders included: what the settings store.
    QRect RestoredRect() const;

    // MainWindowPort
    int ClientHeight() override;
    void ShowVScrollBar(bool bShown) override;
    void SetVScrollRange(int nMin, int nMax) override;
    void GetVScrollRange(int& nMin, int& nMax) override;
    int VScrollPos() override;
    void SetVScrollPos(int nPos) override;
    void ScrollPage(int dy, int nClipTop) override;
    void PostVScroll(int code) override;
    void CreateExpandDialog() override;

    // MouseToolHost: what the mouse tools open on the page.
    void OpenReadout(Point pagePoint) override;
    void CloseReadout() override;
    void OpenYScaleDialog() override;
    void PostReleaseToRadiographWindow() override;
    void OpenRadiographContrastDialog() override;
    void OpenOpticalContrastDialog() override;
    void ApplyOpticalPlacement() override;
    // The position readout while it is shown (hReadout), or null.
    ReadoutPopup* readout() const;
    // Shows the readout of another page point in the open popup, beside it.
    void MoveReadout(Point pagePoint);

signals:
    // Emitted once the settings are written and the images released: the
    // program may quit.
    void readyToQuit();

protected:
    bool event(QEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void keyPressEvent(QKeyEvent* e) override;

private:
    void BuildWindows();
    void OnScrollAction(int action);
    // The wheel over the page or its scroll bar: the bar's line steps, as
    // many a notch as the desktop's wheel setting says.
    void OnWheel(int angleDelta);
    // Writes the window rectangle and the settings, releases the images and
    // closes the open dialog and the image windows, then emits readyToQuit.
    void WriteSettingsAndRelease();
    void ConnectMouse();
    void OnPageResized();
    // Records the frame's margins in the normal state and gives the frame the
    // stored size once the window manager has framed the window.
    void TrackFrame();
    int PageScrollPos() const;
    // Menu items, title bar and the unsaved-changes state after a checkpoint.
    void ShowSessionState();
    // Writes the work of the core sections met so far and of the page to their sessions.
    void StoreCoreWork();
    void QueueSessionCheckpoint();
    // Closes the open tool dialog so that its controls do not show a state undone.
    void CloseToolForSessionChange();
    // Open modeless dialogs show the model's values again after Undo or Redo.
    void ShowStateInOpenDialogs();
    void ApplySessionState(const std::string& text);
    MouseContext MouseContextNow();

    Model& m_;
    QtUi ui_;
    QString szTitle_;
    std::unique_ptr<PrintSystem> systemPrinters_;
    PrinterList* printers_ = nullptr;
    PrintSystem* printSystem_ = nullptr;
    PageView* page_ = nullptr;
    QScrollBar* vbar_ = nullptr;
    QFrame* hImageWnd_ = nullptr;
    QFrame* hRadImageWnd_ = nullptr;
    QPointer<QWidget> hCurrentDialog_;
    QPointer<ReadoutPopup> hReadout_;
    ToolDialog* currentTool_ = nullptr;
    QRect restoredRect_;  // the saved frame rectangle, until the window has one of its own
    QMargins normalFrameMargins_;
    bool bFitFrame_ = false;
    bool bShutDown_ = false;
    RecentFolderList recent_;
    QTimer sizingTimer_;
    QSize lastWindowSize_;
    int wheelRemainder_ = 0;  // a turn of less than a notch, kept for the next
    SessionStore store_;
    SessionHistory history_;
    // On a core page: what each section folder's session was last given.
    void ForgetCoreTexts() {
        coreSessionText_.clear();
        corePageText_.clear();
    }
    std::map<std::string, std::string> coreSessionText_;
    // What the first section's session was last given of a core page's page-wide settings.
    std::string corePageText_;
    bool bCheckpointQueued_ = false;
};
