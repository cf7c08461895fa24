#include "shell/main_window.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QMenuBar>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "app/core_loader.h"
#include "app/data_plots.h"
#include "app/document.h"
#include "app/session_open.h"
#include "app/view.h"
#include "interact/mouse_tools.h"
#include "interact/qt/data_plots_dialog.h"
#include "interact/qt/placement_dialogs.h"
#include "interact/qt/y_scale_dialog.h"
#include "model/settings.h"
#include "model/text_encoding.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_printing.h"
#include "platform/qt/qt_text.h"
#include "render/core_layout.h"
#include "shell/commands.h"
#include "shell/expand_dialog.h"
#include "shell/menu_bar.h"
#include "shell/page_view.h"
#include "shell/resources.h"
#include "tone/qt/image_views.h"

namespace {

constexpr int kSizingQuietMs = 150;

}  // namespace

MainWindow::MainWindow(Model& m, const QString& szTitle, Ui* prompter)
    : m_(m),
      ui_(this),
      szTitle_(szTitle),
      systemPrinters_(std::make_unique<QtPrintSystem>()),
      printers_(systemPrinters_.get()),
      printSystem_(systemPrinters_.get()) {
    setObjectName("VordaPlotClass");
    setWindowTitle("Vorda Data Plot");
    setWindowIcon(LoadAppIcon());
    setAcceptDrops(false);  // dropped files are ignored
    setFocusPolicy(Qt::StrongFocus);
    ui_.SetPrompter(prompter);
    BuildWindows();
    MenuActions actions = BuildMenuBar(
        menuBar(), [this](int id) { OnCommand(id); },
        [this](int id) {
            if (id != 0) m_.nHelpContext = id;
        });
    ui_.SetMenuActions(std::move(actions.byId), std::move(actions.byPosition));
    ui_.SetPageInvalidator([this] {
        // The scroll bar exists only while zoomed; New returns the page to 100 %.
        if (m_.display.nZoom <= 1 && vbar_->isVisible()) {
            vbar_->setRange(0, 0);
            vbar_->hide();
        }
        page_->Invalidate();
    });
    const DefaultsRecord& d = m_.defaults;
    // The stored rectangle is the frame's, title bar included. Before the
    // window is shown a move places the frame; its size is first given to
    // the client and fitted once the window manager has framed the window.
    restoredRect_ = QRect(d.nWindowX, d.nWindowY, d.nWindowWidth, d.nWindowHeight);
    move(restoredRect_.topLeft());
    resize(restoredRect_.size());
    bFitFrame_ = true;
    setWindowTitle(szTitle_);
    // The end of any click or key anywhere (a dialog's button included) is a moment to record a change.
    qApp->installEventFilter(this);
    ShowSessionState();
}

MainWindow::~MainWindow() { qApp->removeEventFilter(this); }

void MainWindow::BuildWindows() {
    auto* client = new QWidget(this);
    auto* layout = new QHBoxLayout(client);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    page_ = new PageView(m_, client);
    vbar_ = new QScrollBar(Qt::Vertical, client);
    vbar_->setFocusPolicy(Qt::NoFocus);
    vbar_->setRange(0, 0);
    vbar_->hide();
    layout->addWidget(page_, 1);
    layout->addWidget(vbar_);
    setCentralWidget(client);
    connect(vbar_, &QScrollBar::actionTriggered, this, &MainWindow::OnScrollAction);
    vbar_->installEventFilter(this);

    // The two image windows stay hidden until a placement or contrast tool shows them.
    hImageWnd_ = new QFrame(this);
    hImageWnd_->setObjectName("ImageClass");
    hImageWnd_->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    hImageWnd_->setGeometry(0, 0, 300, 300);
    hImageWnd_->hide();
    hRadImageWnd_ = new QFrame(this);
    hRadImageWnd_->setObjectName("RadImageClass");
    hRadImageWnd_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    hRadImageWnd_->setGeometry(0, 0, 300, 300);
    hRadImageWnd_->hide();

    ui_.SetOwner(this);
    sizingTimer_.setSingleShot(true);
    sizingTimer_.setInterval(kSizingQuietMs);
    connect(&sizingTimer_, &QTimer::timeout, this, [this] { EndSizeMove(m_, ui_); });
    ConnectMouse();
}

void MainWindow::SetPrintSystem(PrintSystem* printSystem) {
    printSystem_ = printSystem ? printSystem : systemPrinters_.get();
    printers_ = printSystem_;
}

void MainWindow::SetPrinters(PrinterList* printers) {
    printers_ = printers ? printers : systemPrinters_.get();
}

void MainWindow::SetCurrentDialog(QWidget* dialog, ToolDialog* tool) {
    hCurrentDialog_ = dialog;
    currentTool_ = dialog ? tool : nullptr;
}

FeedbackCanvas& MainWindow::canvas() { return *page_; }

void MainWindow::OnCommand(int id) {
    // A change not yet recorded belongs to the section the command may close.
    SessionCheckpoint();
    RunCommand(*this, id);
    FollowSection();
    SessionCheckpoint();
}

namespace {

bool SectionLoaded(const Model& m) {
    return (m.pCurRadiograph && m.pCurRadiograph->nHeight > 0) ||
           (m.pCurOptical && m.pCurOptical->nHeight > 0);
}

std::string UndoText(const char* verb, const std::string& name) {
    return name.empty() ? std::string("&") + verb : std::string("&") + verb + " " + name;
}

}  // namespace

void MainWindow::OpenSectionSession() {
    std::string folder = DetailsFolder(m_);
    if (folder.empty() || !SectionLoaded(m_)) {
        CloseSessionStore(store_);
        history_.Clear();
        ShowSessionState();
        return;
    }
    std::error_code ec;
    const std::filesystem::path absolute = std::filesystem::absolute(folder, ec);
    if (!ec) folder = absolute.lexically_normal().string();
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    ::OpenSectionSession(m_, ui_, store_, folder, SessionDataHome());
    // The section as first drawn is where its history starts.
    page_->PageImage();
    store_.lastText = store_.savedText = CurrentSessionText(m_, store_);
    history_.Reset(store_.lastText);
    ShowSessionState();
}

void MainWindow::ReapplySession() {
    if (!store_.IsOpen() || !SectionLoaded(m_) || history_.Empty()) return;
    // A state taken without a photograph carries the photograph's fields as
    // the session file had them (none: the photograph stays as read).
    RestoreSessionText(m_, ui_, history_.Current());
    page_->PageImage();
    // What the new image adds is part of the state, not a change of the user's.
    history_.ReplaceCurrent(CurrentSessionText(m_, store_));
    store_.savedText = history_.Current();
    ShowSessionState();
}

void MainWindow::FollowSection() {
    ShowSectionMenus(m_, ui_);
    // A core's sections keep the sessions they were read with: the window's
    // session follows one section folder, and a core is many.
    if (IsCoreView(m_)) {
        if (store_.IsOpen()) {
            CloseSessionStore(store_);
            history_.Clear();
        }
        // A section met for the first time is in the state its files and
        // session gave: the next write is the user's next change.
        const std::string& folder =
            m_.sSectionFolder[std::size_t(std::clamp(m_.display.nCurSection, 0, kMaxSections - 1))];
        if (!folder.empty() && !coreSessionText_.count(folder)) {
            page_->PageImage();  // what the layout derives belongs to that state
            coreSessionText_[folder] = CoreSectionSessionText(m_, SessionDataHome());
        }
        if (corePageText_.empty()) corePageText_ = CorePageSessionText(m_, SessionDataHome());
        // The core as first drawn is where its history starts.
        if (history_.Empty()) {
            page_->PageImage();
            history_.Reset(CoreStateText(m_));
        }
        ShowSessionState();
        return;
    }
    // Leaving a core page: its history is no section's.
    if (!coreSessionText_.empty() && !store_.IsOpen()) history_.Clear();
    ForgetCoreTexts();
    if (!SectionLoaded(m_)) {
        if (store_.IsOpen() || !history_.Empty()) {
            CloseSessionStore(store_);
            history_.Clear();
        }
    } else if (!store_.IsOpen()) {
        OpenSectionSession();
    }
    ShowSessionState();
}

void MainWindow::SessionCheckpoint(const char* name) {
    // On a core page every section's own work goes to its session and the
    // page-wide parts to the first section's; the history holds the whole
    // page. The unsaved-changes question stays: Save Data follows one
    // section's session.
    if (IsCoreView(m_) && SectionLoaded(m_)) {
        page_->PageImage();
        StoreCoreWork();
        const std::string text = CoreStateText(m_);
        if (!history_.Empty() && text != history_.Current())
            history_.Record(
                text, name ? std::string(name) : [&] {
                    std::string changed = CoreStateChangeName(history_.Current(), text);
                    return changed.empty() ? std::string("Change") : changed;
                }());
        ShowSessionState();
        return;
    }
    // A page without images is no state of the section (a read that cleared it and failed).
    if (!store_.IsOpen() || !SectionLoaded(m_)) return;
    // The layout fills in what it derives (the photograph's length at its
    // first drawing): that belongs to the change that led to it.
    page_->PageImage();
    const std::string text = CurrentSessionText(m_, store_);
    if (text != history_.Current())
        history_.Record(
            text, name ? std::string(name) : [&] {
                std::string changed = SessionChangeName(history_.Current(), text);
                return changed.empty() ? std::string("Change") : changed;
            }());
    // The file is written for a change only: opening a section writes nothing.
    if (text != store_.lastText || !store_.saveError.empty()) {
        // New asks only when the work could not be kept.
        m_.display.bChangesMade = StoreSessionText(ui_, store_, text) ? 0 : 1;
    }
    ShowSessionState();
}

void MainWindow::StoreCoreWork() {
    // An undone step may be another section's than the current one.
    const int current = m_.display.nCurSection, radiograph = m_.display.nCurRadiograph;
    for (int s = 0; s < SectionsInUse(m_); ++s) {
        const std::string& folder = m_.sSectionFolder[std::size_t(s)];
        if (folder.empty() || (s != current && !coreSessionText_.count(folder))) continue;
        SetCurrentSection(m_, s);
        StoreCoreSectionWork(m_, SessionDataHome(), coreSessionText_[folder]);
    }
    SetCurrentSection(m_, current);
    m_.display.nCurRadiograph = radiograph;
    m_.pCurRadiograph = m_.pRadiograph[std::clamp(radiograph, 0, kMaxRadiographs - 1)];
    StoreCorePageWork(m_, SessionDataHome(), corePageText_);
}

void MainWindow::QueueSessionCheckpoint() {
    if (bCheckpointQueued_) return;
    bCheckpointQueued_ = true;
    QTimer::singleShot(0, this, [this] {
        bCheckpointQueued_ = false;
        SessionCheckpoint();
    });
}

void MainWindow::ShowSessionState() {
    const bool open = store_.IsOpen();
    ui_.EnableMenuItem(IDM_SAVE_DATA, open);
    ui_.EnableMenuItem(IDM_DISCARD_SESSION, open);
    ui_.EnableMenuItem(IDM_REVERT_SESSION, open && history_.Current() != store_.savedText);
    ui_.EnableMenuItem(IDM_UNDO, history_.CanUndo());
    ui_.EnableMenuItem(IDM_REDO, history_.CanRedo());
    // Delete Points follows the band and the points still plotted.
    ui_.EnableMenuItem(IDM_DELETE_POINTS, SectionLoaded(m_) && CanDeletePoints(m_));
    ui_.SetMenuItemText(IDM_UNDO, UndoText("Undo", history_.UndoName()));
    ui_.SetMenuItemText(IDM_REDO, UndoText("Redo", history_.RedoName()));
    // New's question says why the work could not be kept.
    m_.sSessionSaveError = open && !store_.saveError.empty()
                               ? SessionSaveFailure(store_.location.path, store_.saveError)
                               : std::string();
    std::string note = SessionPlaceNote(store_);
    if (open && !store_.saveError.empty()) note = "session not saved";
    setWindowTitle(note.empty() ? szTitle_ : szTitle_ + " - " + ToQString(note));
}

void MainWindow::CloseToolForSessionChange() {
    SessionCheckpoint();
    if (!hCurrentDialog_) return;
    hCurrentDialog_->close();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    if (!store_.IsOpen() || !SectionLoaded(m_)) return;
    // What the closing dialog stores belongs to the state shown, not to a
    // step of its own: a step would take the place of what Redo would redo.
    page_->PageImage();
    const std::string text = CurrentSessionText(m_, store_);
    if (text == history_.Current()) return;
    history_.ReplaceCurrent(text);
    m_.display.bChangesMade = StoreSessionText(ui_, store_, text) ? 0 : 1;
}

void MainWindow::ShowStateInOpenDialogs() {
    // An open Data Plots or Y scale dialog shows the values of the state
    // reached, so that its next Apply does not bring the undone ones back.
    for (DataPlotsDialog* d : findChildren<DataPlotsDialog*>())
        if (!d->IsClosing()) d->ShowSlot(d->Combo(IDC_PLOT_SLOT)->currentIndex());
    for (YScaleDialog* d : findChildren<YScaleDialog*>())
        if (!d->IsClosing()) d->ShowPlot();
}

void MainWindow::ApplySessionState(const std::string& text) {
    if (IsCoreView(m_)) {
        ApplyCoreStateText(m_, text);
        RedrawAfterSession(m_, ui_);
        ShowStateInOpenDialogs();
        page_->PageImage();
        history_.ReplaceCurrent(CoreStateText(m_));
        SessionCheckpoint();
        return;
    }
    RestoreSessionText(m_, ui_, text);
    ShowStateInOpenDialogs();
    page_->PageImage();
    // The state reached stands for the step even if the model writes it
    // back a little differently: no step is recorded for the difference.
    history_.ReplaceCurrent(CurrentSessionText(m_, store_));
    SessionCheckpoint();
}

void MainWindow::UndoSession() {
    CloseToolForSessionChange();
    if (const std::string* text = history_.Undo()) ApplySessionState(std::string(*text));
    ShowSessionState();
}

void MainWindow::RedoSession() {
    CloseToolForSessionChange();
    if (const std::string* text = history_.Redo()) ApplySessionState(std::string(*text));
    ShowSessionState();
}

void MainWindow::SaveSessionData() {
    SessionCheckpoint();
    if (!store_.IsOpen()) return;
    SaveSessionNow(ui_, store_, CurrentSessionText(m_, store_));
    ShowSessionState();
}

void MainWindow::RevertSession() {
    CloseToolForSessionChange();
    if (!store_.IsOpen() || history_.Current() == store_.savedText) return;
    RestoreSessionText(m_, ui_, store_.savedText);
    SessionCheckpoint("Revert to Saved Session");
}

void MainWindow::DiscardSession() {
    if (!store_.IsOpen()) return;
    CloseToolForSessionChange();
    const std::string folder = store_.folder;
    const std::string question =
        "Discard the session of this section? Its titles, text fields, regions, lines, contrast and "
        "placement go back to what its files give, and the session file '" +
        FileNameForDisplay(store_.location.path) + "' is removed. This cannot be undone.";
    if (ui_.MessageBox(question, "Discard Session", MB_YESNO | MB_ICONQUESTION) != IDYES) return;
    std::string error;
    if (!RemoveSessionFile(store_, &error)) {
        ui_.MessageBox("The session file '" + FileNameForDisplay(store_.location.path) +
                           "' could not be removed: " + error,
                       kSessionCaption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The section is read again, as its folder gives it.
    CloseSessionStore(store_);
    history_.Clear();
    QImage scratch = page_->MakeScratchImage();
    QtDeviceContext dc(scratch);
    if (OpenSectionFolder(m_, ui_, *printers_, dc, folder)) OpenSectionSession();
    FollowSection();
}

QRect MainWindow::RestoredRect() const {
    // A window manager sizes a window before it reports the new state, so
    // the rectangle is asked for, not tracked from the resizes. Qt keeps the
    // restored rectangle of the client only: the frame adds the margins it
    // had while the window was last in its normal state.
    if (windowState() & (Qt::WindowMaximized | Qt::WindowMinimized | Qt::WindowFullScreen)) {
        const QRect normal = normalGeometry();
        return normal.isValid() ? normal.marginsAdded(normalFrameMargins_) : restoredRect_;
    }
    return isVisible() ? frameGeometry() : restoredRect_;
}

void MainWindow::TrackFrame() {
    if (!isVisible() || windowState() != Qt::WindowNoState) return;
    const QRect frame = frameGeometry(), client = geometry();
    if (frame == client) return;  // not framed (yet), or no window manager
    normalFrameMargins_ = QMargins(client.left() - frame.left(), client.top() - frame.top(),
                                   frame.right() - client.right(), frame.bottom() - client.bottom());
    if (!bFitFrame_) return;
    // Once: the frame takes the stored size, the client what is left of it,
    // unless the window was sized in between.
    bFitFrame_ = false;
    const QSize fitted = restoredRect_.size().shrunkBy(normalFrameMargins_);
    if (size() == restoredRect_.size() && fitted.isValid()) resize(fitted);
}

bool MainWindow::event(QEvent* e) {
    const bool handled = QMainWindow::event(e);
    if (e->type() == QEvent::Move || e->type() == QEvent::Resize || e->type() == QEvent::Show) TrackFrame();
    return handled;
}

void MainWindow::closeEvent(QCloseEvent* e) {
    if (bShutDown_) {
        e->accept();
        return;
    }
    SessionCheckpoint();
    const ScannerCoordinates coordinates = GetScannerCoordinates(m_.misc);
    if (!NewDocument(m_, ui_, *printers_)) {
        e->ignore();
        return;
    }
    SetScannerCoordinates(m_.misc, coordinates);  // miscdata.def keeps what the last read left
    e->accept();
    WriteSettingsAndRelease();
}

void MainWindow::WriteSettingsAndRelease() {
    bShutDown_ = true;
    const QRect r = RestoredRect();
    DefaultsRecord& d = m_.defaults;
    d.nWindowX = r.x();
    d.nWindowY = r.y();
    d.nWindowWidth = r.width();
    d.nWindowHeight = r.height();
    WriteSettings(m_);
    FreeImages(m_);
    if (hCurrentDialog_) hCurrentDialog_->close();
    hImageWnd_->hide();
    hRadImageWnd_->hide();
    emit readyToQuit();
}

void MainWindow::keyPressEvent(QKeyEvent* e) {
    int vk = 0;
    switch (e->key()) {
        case Qt::Key_PageUp:
            vk = VK_PRIOR;
            break;
        case Qt::Key_PageDown:
            vk = VK_NEXT;
            break;
        case Qt::Key_Home:
            vk = VK_HOME;
            break;
        case Qt::Key_End:
            vk = VK_END;
            break;
        case Qt::Key_Up:
            vk = VK_UP;
            break;
        case Qt::Key_Down:
            vk = VK_DOWN;
            break;
        default:
            QMainWindow::keyPressEvent(e);
            return;
    }
    HandleKeyDown(*this, vk);
}

void MainWindow::OnScrollAction(int action) {
    int code = -1;
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            code = SB_LINEDOWN;
            break;
        case QAbstractSlider::SliderSingleStepSub:
            code = SB_LINEUP;
            break;
        case QAbstractSlider::SliderPageStepAdd:
            code = SB_PAGEDOWN;
            break;
        case QAbstractSlider::SliderPageStepSub:
            code = SB_PAGEUP;
            break;
        case QAbstractSlider::SliderToMinimum:
            code = SB_TOP;
            break;
        case QAbstractSlider::SliderToMaximum:
            code = SB_BOTTOM;
            break;
        case QAbstractSlider::SliderMove:
            code = SB_THUMBTRACK;
            break;
        default:
            break;
    }
    const int thumb = vbar_->sliderPosition();
    // The bar moves only as the scroll handling sets it, not by its own steps.
    const QSignalBlocker block(vbar_);
    vbar_->setSliderPosition(vbar_->value());
    if (code >= 0) HandleVScroll(m_, *this, code, thumb);
    vbar_->setSliderPosition(vbar_->value());
}

void MainWindow::OnWheel(int angleDelta) {
    constexpr int kNotch = 120;
    wheelRemainder_ += std::clamp(angleDelta, -100 * kNotch, 100 * kNotch);
    const int notches = wheelRemainder_ / kNotch;
    wheelRemainder_ -= notches * kNotch;
    const int lines = notches * std::max(QApplication::wheelScrollLines(), 1);
    const int code = lines > 0 ? SB_LINEUP : SB_LINEDOWN;
    // Stops at the end of the range.
    for (int i = 0; i < std::abs(lines); ++i) {
        const int before = vbar_->value();
        HandleVScroll(m_, *this, code);
        if (vbar_->value() == before) break;
    }
}

bool MainWindow::eventFilter(QObject* watched, QEvent* e) {
    switch (e->type()) {
        case QEvent::MouseButtonRelease:
        case QEvent::KeyRelease:
            QueueSessionCheckpoint();
            break;
        case QEvent::Close:
        case QEvent::Hide:
            if (watched != this && watched->isWidgetType() && static_cast<QWidget*>(watched)->isWindow())
                QueueSessionCheckpoint();
            break;
        default:
            break;
    }
    if (watched == vbar_ && e->type() == QEvent::Wheel) {
        OnWheel(static_cast<QWheelEvent*>(e)->angleDelta().y());
        return true;
    }
    return QMainWindow::eventFilter(watched, e);
}

int MainWindow::ClientHeight() { return page_->height(); }

void MainWindow::ShowVScrollBar(bool bShown) { vbar_->setVisible(bShown); }

void MainWindow::SetVScrollRange(int nMin, int nMax) {
    const QSignalBlocker block(vbar_);
    vbar_->setRange(nMin, nMax);
    vbar_->setPageStep(std::max(1, page_->height()));
    page_->SetScrollPos(vbar_->value());
}

void MainWindow::GetVScrollRange(int& nMin, int& nMax) {
    nMin = vbar_->minimum();
    nMax = vbar_->maximum();
}

int MainWindow::VScrollPos() { return vbar_->value(); }

void MainWindow::SetVScrollPos(int nPos) {
    const QSignalBlocker block(vbar_);
    vbar_->setValue(nPos);
    page_->SetScrollPos(vbar_->value());
}

void MainWindow::ScrollPage(int dy, int nClipTop) {
    page_->SetScrollPos(page_->ScrollPos() - dy);
    page_->ScrollPage(dy, nClipTop);
}

void MainWindow::PostVScroll(int code) {
    QTimer::singleShot(0, this, [this, code] { HandleVScroll(m_, *this, code, 0); });
}

void MainWindow::CreateExpandDialog() { OpenDialog<ExpandDialog>(*this, IDM_EXPAND_REGION); }

void MainWindow::OnPageResized() {
    if (windowState() & Qt::WindowMinimized) return;
    // Only a change of the window's own size is a sizing: the page also
    // narrows and widens as the scroll bar comes and goes.
    const bool bWindowSized = size() != lastWindowSize_;
    lastWindowSize_ = size();
    if (bWindowSized && isVisible() && page_->HasPainted()) {
        // Qt has no begin and end of an interactive sizing: a burst of
        // resizes counts as one, ended once it has been quiet a moment.
        if (!sizingTimer_.isActive()) BeginSizeMove(m_);
        sizingTimer_.start();
    }
    HandleResize(m_, ui_, *this);
    RelayoutImageWindows(*this);
}

int MainWindow::PageScrollPos() const { return m_.display.nZoom > 1 ? vbar_->value() : 0; }

MouseContext MainWindow::MouseContextNow() {
    return MouseContext{m_, ui_, *page_, currentTool(), PageScrollPos(), this};
}

void MainWindow::OpenReadout(Point p) {
    CloseReadout();
    hReadout_ = new ReadoutPopup(this);
    MoveReadout(p);
}

void MainWindow::MoveReadout(Point p) {
    if (!hReadout_) return;
    hReadout_->SetText(ComputeReadout(m_, p));
    const int y = m_.display.nZoom > 1 ? p.y - PageScrollPos() : p.y;
    hReadout_->ShowAt(page_->mapToGlobal(QPoint(p.x, y)));
}

void MainWindow::CloseReadout() {
    if (hReadout_) {
        hReadout_->hide();
        hReadout_->deleteLater();
    }
    hReadout_ = nullptr;
}

ReadoutPopup* MainWindow::readout() const { return hReadout_; }

void MainWindow::OpenYScaleDialog() {
    // One dialog serves every plot: another heading's double-click shows that plot.
    if (auto* open = dynamic_cast<YScaleDialog*>(FindOpenDialog(this, IDD_Y_SCALE))) {
        open->ShowPlot();
        open->BringForward();
        return;
    }
    (new YScaleDialog(*this))->ShowFirst();
}

void MainWindow::PostReleaseToRadiographWindow() {
    QCoreApplication::postEvent(hRadImageWnd_,
                                new QMouseEvent(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(0, 0),
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
}

void MainWindow::OpenRadiographContrastDialog() { OpenRadiographContrastTool(*this); }

void MainWindow::OpenOpticalContrastDialog() { OpenOpticalContrastTool(*this); }

void MainWindow::ApplyOpticalPlacement() { ApplyOpticalPlacementFromMouse(*this); }

void MainWindow::ConnectMouse() {
    page_->onButtonDown = [this](int x, int y) {
        MouseContext c = MouseContextNow();
        HandleButtonDown(c, x, y);
    };
    page_->onMouseMove = [this](int x, int y, bool held) {
        MouseContext c = MouseContextNow();
        HandleMouseMove(c, x, y, held);
        // The readout follows the pointer while the button is held.
        if (held && m_.display.bReadoutShown && hReadout_) MoveReadout(Point{x, y + PageScrollPos()});
    };
    page_->onResize = [this] { OnPageResized(); };
    page_->onButtonUp = [this] {
        MouseContext c = MouseContextNow();
        HandleButtonUp(c);
        SessionCheckpoint();  // a drag is one change, taken at its release
    };
    page_->onDoubleClick = [this](int x, int y) {
        MouseContext c = MouseContextNow();
        HandleDoubleClick(c, x, y);
    };
    page_->onCloseReadout = [this] { CloseReadout(); };
    page_->onWheel = [this](int angleDelta) { OnWheel(angleDelta); };
}
