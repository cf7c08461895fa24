/*
 * Joins the placement dialogs and the radiograph window's mouse to the plain functions of
 * interact/placement.h, which hold the rules. A mouse event goes through RegionMouse, which packs
 * the model, the open dialog and its lasting tracker into a RegionContext; the functions call back
 * through RegionWindowPort to redraw. In the spin dialogs a step is noted in the tool state first,
 * and the edit's text change then applies it. Cancel puts the model back from that state before
 * the dialog closes.
 */
#include "interact/qt/placement_dialogs.h"

#include <QGridLayout>
#include <QLineEdit>
#include <memory>

#include "interact/placement_controls.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"
#include "tone/qt/contrast_dialogs.h"

namespace {

bool RadiographLoaded(const Model& m) { return m.pCurRadiograph && m.pCurRadiograph->nHeight > 0; }

constexpr DialogForm kOpticalSizeForm{
    .templateId = IDD_OPTICAL_SIZE,
    .caption = "Set Image Size and Offset",
    .mode = DialogMode::Tool,
    .controls = kOpticalSizeControls,
    .bMouseTool = true,
    .toolFlags = {&DisplayState::bOpticalPlaceTool},
    .bEscapeIsCancel = true,
};

constexpr DialogForm kRadiographSizeForm{
    .templateId = IDD_RADIOGRAPH_SIZE,
    .caption = "Set Image Size and Offset",
    .mode = DialogMode::Tool,
    .controls = kRadiographSizeControls,
    .bMouseTool = true,
    .toolFlags = {&DisplayState::bRadiographWidthTool},
    .bEscapeIsCancel = true,
};

// Not a mouse tool like the two above: its strip is dragged in the radiograph window, through
// RegionMouse.
constexpr DialogForm kDataRegionForm{
    .templateId = IDD_DATA_REGION,
    .caption = "Define Region of Image to be used for Data Plot",
    .mode = DialogMode::Tool,
    .controls = kDataRegionControls,
    .toolFlags = {&DisplayState::bDataRegionTool},
    .bEscapeIsCancel = true,
};

}  // namespace

// ---- The radiograph window's mouse ----

RegionContext RegionMouse::Context() {
    // Built anew for each event, since the open dialog may have changed; only tracker_ lasts from
    // press to release. The cast gives null when no dialog is open or the open one is no
    // ToolDialog.
    return RegionContext{host_.model(), host_.ui(), *this, dynamic_cast<ToolDialog*>(host_.currentDialog()),
                         tracker_};
}

void RegionMouse::Press(int x, int y) {
    RegionContext c = Context();
    RadiographWindowButtonDown(c, x, y);
}

CursorKind RegionMouse::Move(int x, int y, bool bButtonHeld) {
    RegionContext c = Context();
    return TrackRegionFrame(c, x, y, bButtonHeld);
}

void RegionMouse::Release() {
    RegionContext c = Context();
    RadiographWindowButtonUp(c);
}

void RegionMouse::RedrawMark() { view_->RedrawMark(); }
void RegionMouse::RepaintWindow() { view_->Remap(); }

void RegionMouse::RedrawContrastHistogram() {
    // The data region dialog shares this mouse; with it open the cast gives null and no histogram
    // is drawn.
    if (auto* d = dynamic_cast<RadiographContrastDialog*>(host_.currentDialog())) d->DrawHistogram();
}

void RegionMouse::SetDialogTitle(std::string_view title) {
    if (QWidget* d = host_.currentDialog()) d->setWindowTitle(ToQString(title));
}

ImageWindowView* RadiographWindowWithMouse(DialogHost& host) {
    ImageWindowView* view = ImageWindowOf(host, true);
    // Installed once per view: later calls find the mouse and keep it, and with it the state of a
    // drag.
    if (view && !view->mouse()) {
        auto* mouse = new RegionMouse(host, view);
        view->SetMouse(mouse);
        // RegionMouse is no QObject, so no parent deletes it; it goes when its view does, which
        // also keeps view_ from outliving the window.
        QObject::connect(view, &QObject::destroyed, [mouse] { delete mouse; });
    }
    return view;
}

// ---- Openers ----

void OpenRadiographContrastTool(DialogHost& host) {
    RadiographWindowWithMouse(host);
    OpenDialog<RadiographContrastDialog>(host, IDM_RADIOGRAPH_CONTRAST);
}
void OpenOpticalContrastTool(DialogHost& host) {
    OpenDialog<OpticalContrastDialog>(host, IDM_OPTICAL_CONTRAST);
}
void OpenOpticalSizeTool(DialogHost& host) { OpenDialog<OpticalSizeDialog>(host, IDM_OPTICAL_SIZE); }
void OpenRadiographSizeTool(DialogHost& host) { OpenDialog<RadiographSizeDialog>(host, IDM_RADIOGRAPH_SIZE); }
void OpenDataRegionTool(DialogHost& host) {
    RadiographWindowWithMouse(host);
    OpenDialog<DataRegionDialog>(host, IDM_DATA_REGION);
}

// Does nothing unless the optical size dialog is the current one, as the depths are read from its
// edits.
void ApplyOpticalPlacementFromMouse(DialogHost& host) {
    if (auto* d = dynamic_cast<OpticalSizeDialog*>(host.currentDialog()))
        ApplyOpticalPlacement(host.model(), *d, host.canvas(), true);
}

// ---- Spin dialogs ----

void SpinDialog::AddUpDown(int spinId, int editId, int row, int col) {
    // The cast relies on the base class laying the controls out in a grid. Any id but IDC_TOP_SPIN
    // lands in bottom_, so a third up-down would overwrite the second.
    auto* u = new UpDown(this, spinId, Edit(editId));
    static_cast<QGridLayout*>(layout())->addWidget(u, row, col, Qt::AlignLeft);
    (spinId == IDC_TOP_SPIN ? top_ : bottom_) = u;
}

UpDown* SpinDialog::upDown(int id) const {
    return id == IDC_TOP_SPIN ? top_ : id == IDC_BOTTOM_SPIN ? bottom_ : nullptr;
}

void SpinDialog::SetSpin(int spinId, const SpinSetting& s) {
    // An id without an up-down is ignored. The range is passed on as given, since lo above hi is a
    // valid, reversed range.
    if (UpDown* u = upDown(spinId)) u->SetRange(s.lo, s.hi, s.pos);
}

// ---- Optical size ----

OpticalSizeDialog::OpticalSizeDialog(DialogHost& host, int commandId)
    : SpinDialog(host, kOpticalSizeForm, commandId) {
    AddUpDown(IDC_TOP_SPIN, IDC_TOP_DEPTH, 0, 2);
    AddUpDown(IDC_BOTTOM_SPIN, IDC_BOTTOM_DEPTH, 1, 2);
    // The step must be noted before the edit's text changes, or OpticalSizeEditChanged takes the
    // new text for typing and leaves it for Finished.
    for (UpDown* u : {top_, bottom_}) u->onNotify = [this] { OpticalSizeSpinNotify(t_); };
    // textChanged also reports text set by code, as by an up-down; textEdited would miss it. The
    // lambda writes this->host() because the constructor's parameter hides the method.
    for (int id : {IDC_TOP_DEPTH, IDC_BOTTOM_DEPTH})
        connect(Edit(id), &QLineEdit::textChanged, this,
                [this] { OpticalSizeEditChanged(model(), t_, *this, this->host().canvas()); });
}

bool OpticalSizeDialog::CanOpen(const Model& m) { return m.pCurOptical && m.pCurOptical->nHeight > 0; }

void OpticalSizeDialog::OnOpen() { OpenOpticalSize(model(), t_, *this, *this, host().canvas()); }

void OpticalSizeDialog::OnCommand(int id) {
    if (id == IDOK) {
        OpticalSizeFinished(model(), *this, host().canvas());
    } else if (id == IDCANCEL) {
        // The saved top and length go back into the model before the dialog closes.
        OpticalSizeCancel(model(), t_);
        reject();
    }
}

// ---- Radiograph size ----

RadiographSizeDialog::RadiographSizeDialog(DialogHost& host, int commandId)
    : ToolDialogBase(host, kRadiographSizeForm, commandId) {}

bool RadiographSizeDialog::CanOpen(const Model& m) { return RadiographLoaded(m); }

void RadiographSizeDialog::OnOpen() { OpenRadiographSize(model(), t_, host().canvas()); }

void RadiographSizeDialog::OnCommand(int id) {
    if (id == IDOK) {
        RadiographSizeFinished(model());
        accept();
    } else if (id == IDCANCEL) {
        RadiographSizeCancel(model(), t_);
        reject();
    }
}

// ---- Data region ----

DataRegionDialog::DataRegionDialog(DialogHost& host, int commandId)
    : SpinDialog(host, kDataRegionForm, commandId) {
    // The left edge uses the top spin's id and the right edge the bottom one's, so top_ is the
    // left up-down here.
    AddUpDown(IDC_TOP_SPIN, IDC_LEFT_POSITION, 0, 2);
    AddUpDown(IDC_BOTTOM_SPIN, IDC_RIGHT_POSITION, 1, 2);
    for (UpDown* u : {top_, bottom_}) u->onNotify = [this] { DataRegionSpinNotify(t_); };
    window_ = RadiographWindowWithMouse(host);
    for (int id : {IDC_LEFT_POSITION, IDC_RIGHT_POSITION})
        connect(Edit(id), &QLineEdit::textChanged, this, [this] {
            // window_ is read at each change, not when connecting. Without a window or its
            // RegionMouse there is no port to redraw through, and the change is skipped.
            if (auto* port = window_ ? dynamic_cast<RegionMouse*>(window_->mouse()) : nullptr)
                DataRegionEditChanged(model(), t_, *this, *port);
        });
}

bool DataRegionDialog::CanOpen(const Model& m) { return RadiographLoaded(m); }

void DataRegionDialog::OnOpen() {
    if (window_) window_->ShowWindow(true);  // lays the window out: the frame the mark uses
    OpenDataRegion(model(), t_, *this, *this);
    // Drawn last, once the window has its layout and OpenDataRegion has run.
    if (window_) window_->RedrawMark();
}

void DataRegionDialog::OnCommand(int id) {
    if (id == IDOK) {
        DataRegionFinished(model(), *this);
    } else if (id == IDCANCEL) {
        DataRegionCancel(model(), t_);
        reject();
    }
}

void DataRegionDialog::OnClose() {
    CloseDataRegion(model());
    if (window_) window_->ShowWindow(false);
}
