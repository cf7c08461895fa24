#include "tone/qt/contrast_dialogs.h"

#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>

#include "platform/command_ids.h"
#include "tone/qt/image_views.h"

namespace {

constexpr int kHistogramW = 300, kHistogramH = 120;

constexpr CtrlDef kRadiographControls[] = {
    {CtrlKind::Radio, IDC_REGION_REMAINDER, "Remainder Of Radiograph", 1, 0, 1, 2},
    {CtrlKind::Button, IDC_AUTO, "Auto", 1, 2},
    {CtrlKind::Button, IDC_CLEAR, "Clear", 1, 3},
    {CtrlKind::Radio, 1385, "1:", 2, 0},
    {CtrlKind::Radio, 1386, "2:", 2, 1},
    {CtrlKind::Radio, 1387, "3:", 2, 2},
    {CtrlKind::Radio, 1388, "4:", 2, 3},
    {CtrlKind::Radio, 1389, "5:", 3, 0},
    {CtrlKind::Radio, 1390, "6:", 3, 1},
    {CtrlKind::Radio, 1391, "7:", 3, 2},
    {CtrlKind::Text, 0, "Lower Value: -", 4, 0},
    {CtrlKind::Edit, IDC_LOWER_VALUE, "", 4, 1},
    {CtrlKind::Edit, IDC_LOWER_COUNT, "", 4, 3},
    {CtrlKind::Text, 0, "Upper Value: -", 5, 0},
    {CtrlKind::Edit, IDC_UPPER_VALUE, "", 5, 1},
    {CtrlKind::Edit, IDC_UPPER_COUNT, "", 5, 3},
    {CtrlKind::Text, 0,
     "To define a new region, click and drag the mouse cursor frame from the top left hand side origin of "
     "the "
     "region in the Radiograph image after selecting a region number",
     6, 0, 1, 4},
    {CtrlKind::Text, 0, "Click and drag the edges of rhe mouse cursor frame to modify the selected region", 7,
     0, 1, 4},
    {CtrlKind::Button, IDC_APPLY_VALUES, "Apply Values", 8, 1},
    {CtrlKind::DefaultButton, IDC_CONTRAST_OK, "OK", 8, 2},
    {CtrlKind::Button, IDCANCEL, "Cancel", 8, 3},
};

constexpr DialogForm kRadiographForm{
    .templateId = IDD_RADIOGRAPH_CONTRAST,
    .caption = "Radiograph Contrast Dialog",
    .mode = DialogMode::Tool,
    .controls = kRadiographControls,
    .bEscapeIsCancel = true,
};

constexpr CtrlDef kOpticalControls[] = {
    {CtrlKind::Text, 0, "Brightness", 0, 0, 1, 3},
    {CtrlKind::Text, 0, "Red", 0, 3},
    {CtrlKind::Text, 0, "Green", 0, 4},
    {CtrlKind::Text, 0, "Blue", 0, 5},
    {CtrlKind::VSlider, IDC_RED_SLIDER, "", 1, 3, 3, 1},
    {CtrlKind::VSlider, IDC_GREEN_SLIDER, "", 1, 4, 3, 1},
    {CtrlKind::VSlider, IDC_BLUE_SLIDER, "", 1, 5, 3, 1},
    {CtrlKind::Text, 0, "Lower: -", 2, 0},
    {CtrlKind::Edit, IDC_LOWER_VALUE, "", 2, 1},
    {CtrlKind::Text, 0, "Upper: -", 3, 0},
    {CtrlKind::Edit, IDC_UPPER_VALUE, "", 3, 1},
    {CtrlKind::Button, IDC_APPLY_VALUES, "Apply Values", 4, 1},
    {CtrlKind::DefaultButton, IDC_CONTRAST_OK, "OK", 4, 4, 1, 2},
};

constexpr DialogForm kOpticalForm{
    .templateId = IDD_OPTICAL_CONTRAST,
    .caption = "Optical Image Contrast Dialog",
    .mode = DialogMode::Tool,
    .controls = kOpticalControls,
    .bEscapeIsCancel = true,
};

QGridLayout* Grid(QWidget* w) { return static_cast<QGridLayout*>(w->layout()); }

}  // namespace

// ---- Shared ----

ContrastDialogBase::ContrastDialogBase(DialogHost& host, const DialogForm& form, int commandId,
                                       bool bRadiograph)
    : ToolDialogBase(host, form, commandId) {
    window_ = ImageWindowOf(host, bRadiograph);
}

void ContrastDialogBase::AddHistogram(HistogramFrame& frame, int row, int col, int rowSpan, int colSpan,
                                      int w, int h) {
    histogram_ = new HistogramView(this, frame, w, h);
    histogram_->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    Grid(this)->addWidget(histogram_, row, col, rowSpan, colSpan);
}

void ContrastDialogBase::AddUpDowns(int lowerRow, int upperRow, int col) {
    lowerSpin_ = new UpDown(this, IDC_LOWER_SPIN, Edit(IDC_LOWER_VALUE));
    upperSpin_ = new UpDown(this, IDC_UPPER_SPIN, Edit(IDC_UPPER_VALUE));
    Grid(this)->addWidget(lowerSpin_, lowerRow, col, Qt::AlignLeft);
    Grid(this)->addWidget(upperSpin_, upperRow, col, Qt::AlignLeft);
}

UpDown* ContrastDialogBase::upDown(int id) const {
    return id == IDC_LOWER_SPIN ? lowerSpin_ : id == IDC_UPPER_SPIN ? upperSpin_ : nullptr;
}

void ContrastDialogBase::SetTitle(std::string_view title) {
    setWindowTitle(QString::fromUtf8(title.data(), qsizetype(title.size())));
}

void ContrastDialogBase::CheckRadio(int id) { SetChecked(id, true); }

void ContrastDialogBase::SetRange(int id, int lo, int hi, int pos) {
    if (UpDown* u = upDown(id)) {
        u->SetRange(lo, hi, pos);
    } else if (QSlider* s = Slider(id)) {
        const QSignalBlocker block(s);
        s->setRange(std::min(lo, hi), std::max(lo, hi));
        // A vertical trackbar's position 0 is at its top; QSlider's minimum is
        // at its bottom. The keys and the wheel turn with it: Up moves the
        // thumb up, toward position 0.
        s->setInvertedAppearance(true);
        s->setInvertedControls(true);
        s->setValue(pos);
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
    AddHistogram(c_.frame, 0, 0, 1, 4, kHistogramW, kHistogramH);
    AddUpDowns(4, 5, 2);
    for (QLabel* l : findChildren<QLabel*>()) l->setWordWrap(true);
    Edit(IDC_LOWER_COUNT)->setEnabled(false);
    Edit(IDC_UPPER_COUNT)->setEnabled(false);
    Edit(IDC_LOWER_VALUE)->setMaxLength(15);
    Edit(IDC_UPPER_VALUE)->setMaxLength(15);
    histogram_->onMouse = [this](int x, int y, MouseMsg msg, bool held) {
        RadiographContrastMouse(model(), c_, *this, *this, x, y, msg, held);
    };
    for (UpDown* u : {lowerSpin_, upperSpin_})
        u->onStepped = [this] { RadiographContrastSpin(model(), c_, *this, *this); };
}

bool RadiographContrastDialog::CanOpen(const Model& m) {
    const int32_t k = m.display.nCurRadiograph;
    const RadiographImage* r =
        k >= 0 && k < kMaxRadiographs ? m.pRadiograph[std::size_t(k)] : m.pCurRadiograph;
    return r && r->nHeight > 0 && !r->pSamples.empty();
}

void RadiographContrastDialog::OnOpen() {
    OpenRadiographContrast(model(), c_, *this, *this);
    ui().InvalidatePage();  // the page leaves the radiograph out while the dialog is open
    if (window_) window_->ShowWindow(true);
    DrawContrastHistogram(model(), c_, *this, *this);
}

void RadiographContrastDialog::DrawHistogram() { DrawContrastHistogram(model(), c_, *this, *this); }

void RadiographContrastDialog::EndRegionDrag() {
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

void RadiographContrastDialog::mousePressEvent(QMouseEvent*) { DialogMouse(MouseMsg::Press, true); }
void RadiographContrastDialog::mouseMoveEvent(QMouseEvent* e) {
    DialogMouse(MouseMsg::Move, (e->buttons() & Qt::LeftButton) != 0);
}
void RadiographContrastDialog::mouseReleaseEvent(QMouseEvent*) { DialogMouse(MouseMsg::Release, false); }

// ---- Optical contrast dialog ----

OpticalContrastDialog::OpticalContrastDialog(DialogHost& host, int commandId)
    : ContrastDialogBase(host, kOpticalForm, commandId, false) {
    AddHistogram(c_.frame, 1, 0, 1, 3, 257, kHistogramH);
    AddUpDowns(2, 3, 2);
    Edit(IDC_LOWER_VALUE)->setMaxLength(15);
    Edit(IDC_UPPER_VALUE)->setMaxLength(15);
    histogram_->onMouse = [this](int x, int y, MouseMsg msg, bool held) {
        DragOpticalLimit(model(), c_, *this, *this, x, y, msg, held);
    };
    for (UpDown* u : {lowerSpin_, upperSpin_})
        u->onStepped = [this] { OpticalContrastSpin(model(), c_, *this, *this); };
    for (int id : {IDC_RED_SLIDER, IDC_GREEN_SLIDER, IDC_BLUE_SLIDER})
        connect(Slider(id), &QSlider::valueChanged, this,
                [this, id](int pos) { OpticalEmphasisSlider(model(), c_, *this, id, pos); });
}

bool OpticalContrastDialog::CanOpen(const Model& m) {
    return m.pCurOptical && m.pCurOptical->nHeight > 0 && !m.pCurOptical->pPixels.empty();
}

void OpticalContrastDialog::OnOpen() {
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
