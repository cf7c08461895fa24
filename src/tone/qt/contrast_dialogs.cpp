/*
 * Binds the widgets of the two contrast dialogs to the toolkit-free contrast logic. Mouse, spin,
 * slider and button events call the logic with the model and the dialog's own state c_, and the
 * logic answers through the ContrastView overrides, which set titles and ranges or repaint. The
 * constructors build the histogram and up-down controls and hook their callbacks. Opening then
 * initialises the logic, shows the image window and draws the histogram, in that order; closing
 * hides the window before the logic closes.
 */
#include "tone/qt/contrast_dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>

#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"
#include "tone/contrast_controls.h"
#include "tone/qt/image_views.h"

namespace {

constexpr int kHistogramW = 300, kHistogramH = 120;

constexpr DialogForm kRadiographForm{
    .templateId = IDD_RADIOGRAPH_CONTRAST,
    .caption = "Radiograph Contrast Dialog",
    .mode = DialogMode::Tool,
    .controls = kRadiographContrastControls,
    .bEscapeIsCancel = true,
};

constexpr DialogForm kOpticalForm{
    .templateId = IDD_OPTICAL_CONTRAST,
    .caption = "Optical Image Contrast Dialog",
    .mode = DialogMode::Tool,
    .controls = kOpticalContrastControls,
    .bEscapeIsCancel = true,
};

// The cast is unchecked: it holds only while the form lays its controls out in a QGridLayout.
QGridLayout* Grid(QWidget* w) { return static_cast<QGridLayout*>(w->layout()); }

}  // namespace

// ---- Shared ----

ContrastDialogBase::ContrastDialogBase(DialogHost& host, const DialogForm& form, int commandId,
                                       bool bRadiograph)
    : ToolDialogBase(host, form, commandId) {
    // Null when the host has no frame for this image, which is why each use of window_ tests it
    // first.
    window_ = ImageWindowOf(host, bRadiograph);
}

void ContrastDialogBase::AddHistogram(HistogramFrame& frame, int row, int col, int rowSpan, int colSpan,
                                      int w, int h) {
    // The view stores w and h in the frame, so this must run before anything is drawn into it. The
    // dialog is the Qt parent and owns the view.
    histogram_ = new HistogramView(this, frame, w, h);
    histogram_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Grid(this)->addWidget(histogram_, row, col, rowSpan, colSpan);
}

void ContrastDialogBase::AddUpDowns(int lowerRow, int upperRow, int col) {
    // Each up-down control is tied to its edit field, which must already exist as one of the
    // form's controls.
    lowerSpin_ = new UpDown(this, IDC_LOWER_SPIN, Edit(IDC_LOWER_VALUE));
    upperSpin_ = new UpDown(this, IDC_UPPER_SPIN, Edit(IDC_UPPER_VALUE));
    Grid(this)->addWidget(lowerSpin_, lowerRow, col, Qt::AlignLeft);
    Grid(this)->addWidget(upperSpin_, upperRow, col, Qt::AlignLeft);
}

// Null for other ids, which lets SetRange go on to look for a slider.
UpDown* ContrastDialogBase::upDown(int id) const {
    return id == IDC_LOWER_SPIN ? lowerSpin_ : id == IDC_UPPER_SPIN ? upperSpin_ : nullptr;
}

void ContrastDialogBase::SetTitle(std::string_view title) { setWindowTitle(ToQString(title)); }

void ContrastDialogBase::CheckRadio(int id) { SetChecked(id, true); }

void ContrastDialogBase::SetRange(int id, int lo, int hi, int pos) {
    if (UpDown* u = upDown(id)) {
        u->SetRange(lo, hi, pos);
    } else if (QSlider* s = Slider(id)) {
        // Setting the range or the value may emit valueChanged, which the optical dialog treats as
        // a move by the user. The blocker keeps program changes from feeding back into the logic.
        const QSignalBlocker block(s);
        // QSlider needs an ordered range, so reversed bounds are swapped here; an UpDown keeps
        // their order, since it tells which way Up goes.
        s->setRange(std::min(lo, hi), std::max(lo, hi));
        // A vertical trackbar's position 0 is at its top; QSlider's minimum is
        // at its bottom. The keys and the wheel turn with it: Up moves the
        // thumb up, toward position 0.
        s->setInvertedAppearance(true);
        s->setInvertedControls(true);
        s->setValue(pos);
    } else {
        ReportBadControl(id, "SetRange");
    }
}

void ContrastDialogBase::RepaintImageWindow() {
    if (window_) window_->Remap();
}

void ContrastDialogBase::RepaintHistogram() {
    if (histogram_) histogram_->update();
}

// ---- Radiograph contrast dialog ----

RadiographContrastDialog::RadiographContrastDialog(DialogHost& host, int commandId)
    : ContrastDialogBase(host, kRadiographForm, commandId, true) {
    // Fills row 0 across all four columns. The histogram and the up-down controls must exist
    // before the callbacks below are attached to them.
    AddHistogram(c_.frame, 0, 0, 1, 4, kHistogramW, kHistogramH);
    AddUpDowns(4, 5, 2);
    // The two instruction texts are long; without wrapping they would stretch the dialog to their
    // full width.
    for (QLabel* l : findChildren<QLabel*>()) l->setWordWrap(true);
    Edit(IDC_LOWER_COUNT)->setEnabled(false);
    Edit(IDC_UPPER_COUNT)->setEnabled(false);
    Edit(IDC_LOWER_VALUE)->setMaxLength(15);
    Edit(IDC_UPPER_VALUE)->setMaxLength(15);
    histogram_->onMouse = [this](int x, int y, MouseMsg msg, bool held) {
        RadiographContrastMouse(model(), c_, *this, *this, x, y, msg, held);
    };
    // onStepped runs after the edit field has received the new number, so the logic can read it
    // from there.
    for (UpDown* u : {lowerSpin_, upperSpin_})
        u->onStepped = [this] { RadiographContrastSpin(model(), c_, *this, *this); };
}

bool RadiographContrastDialog::CanOpen(const Model& m) {
    // A valid index selects its slot even if that slot is empty, and the dialog then cannot open;
    // only an index out of range falls back to the current radiograph.
    const int32_t k = m.display.nCurRadiograph;
    const RadiographImage* r =
        k >= 0 && k < kMaxRadiographs ? m.pRadiograph[std::size_t(k)] : m.pCurRadiograph;
    return r && r->nHeight > 0 && !r->pSamples.empty();
}

void RadiographContrastDialog::OnOpen() {
    // Comes first because the window and the histogram below are drawn from the state it prepares.
    OpenRadiographContrast(model(), c_, *this, *this);
    ui().InvalidatePage();  // the page leaves the radiograph out while the dialog is open
    if (window_) window_->ShowWindow(true);
    DrawContrastHistogram(model(), c_, *this, *this);
}

void RadiographContrastDialog::DrawHistogram() { DrawContrastHistogram(model(), c_, *this, *this); }

void RadiographContrastDialog::EndRegionDrag() {
    // The image window may be missing, or have no mouse handler attached. Release ends the drag as
    // letting go of the button would.
    if (window_ && window_->mouse()) window_->mouse()->Release();
}

void RadiographContrastDialog::OnCommand(int id) { RadiographContrastCommand(model(), c_, *this, *this, id); }

void RadiographContrastDialog::OnClose() {
    if (window_) window_->ShowWindow(false);
    CloseRadiographContrast(model(), ui());
}

void RadiographContrastDialog::DialogMouse(MouseMsg msg, bool held) {
    // Over the dialog itself only a region drag in progress matters: it ends.
    if (model().display.bContrastRegionDrag) EndRegionDrag();
    (void)msg;
    (void)held;
}

// All three handlers lead to the same check, whatever the button state. Events that a child widget
// accepts do not arrive here.
void RadiographContrastDialog::mousePressEvent(QMouseEvent*) { DialogMouse(MouseMsg::Press, true); }
void RadiographContrastDialog::mouseMoveEvent(QMouseEvent* e) {
    DialogMouse(MouseMsg::Move, (e->buttons() & Qt::LeftButton) != 0);
}
void RadiographContrastDialog::mouseReleaseEvent(QMouseEvent*) { DialogMouse(MouseMsg::Release, false); }

// ---- Optical contrast dialog ----

OpticalContrastDialog::OpticalContrastDialog(DialogHost& host, int commandId)
    : ContrastDialogBase(host, kOpticalForm, commandId, false) {
    // Sits left of the colour sliders, which occupy the three columns from 3 on.
    AddHistogram(c_.frame, 1, 0, 1, 3, 257, kHistogramH);
    AddUpDowns(2, 3, 2);
    Edit(IDC_LOWER_VALUE)->setMaxLength(15);
    Edit(IDC_UPPER_VALUE)->setMaxLength(15);
    histogram_->onMouse = [this](int x, int y, MouseMsg msg, bool held) {
        DragOpticalLimit(model(), c_, *this, *this, x, y, msg, held);
    };
    for (UpDown* u : {lowerSpin_, upperSpin_})
        u->onStepped = [this] { OpticalContrastSpin(model(), c_, *this, *this); };
    // The id is captured by value, so each connection keeps its own slider's id after the loop has
    // ended.
    for (int id : {IDC_RED_SLIDER, IDC_GREEN_SLIDER, IDC_BLUE_SLIDER})
        connect(Slider(id), &QSlider::valueChanged, this,
                [this, id](int pos) { OpticalEmphasisSlider(model(), c_, *this, id, pos); });
}

bool OpticalContrastDialog::CanOpen(const Model& m) {
    return m.pCurOptical && m.pCurOptical->nHeight > 0 && !m.pCurOptical->pPixels.empty();
}

void OpticalContrastDialog::OnOpen() {
    // Prepares the model before Remap reads it for the window and before the histogram is drawn.
    OpenOpticalContrast(model(), *this, *this);
    if (window_) window_->ShowWindow(true);
    DrawOpticalHistogram(model(), c_, *this);
}

void OpticalContrastDialog::OnCommand(int id) {
    if (id == IDCANCEL) {  // Escape: the dialog has no Cancel; changes stay
        close();
        return;
    }
    OpticalContrastCommand(model(), c_, *this, *this, id);
}

void OpticalContrastDialog::OnClose() {
    if (window_) window_->ShowWindow(false);
    CloseOpticalContrast(model(), ui());
}
