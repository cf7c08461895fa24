#include "shell/colour_dialog.h"

#include <QAbstractSlider>
#include <QCheckBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QSlider>
#include <QTimer>
#include <array>
#include <vector>

#include "app/colour_controls.h"
#include "app/colour_options.h"
#include "interact/qt/data_plots_dialog.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_text.h"
#include "shell/dialog_labels.h"

namespace {

constexpr int kPreviewWidth = 120;
// The colour list's entry of plot 0; the plots' entries follow the named colours.
constexpr int kFirstPlotColourEntry = 7;
constexpr int kPreviewHeight = 96;

DialogForm MakeDialogForm() {
    return DialogForm{
        .templateId = IDD_COLOURS,
        .caption = "Colour and Data SetUp",
        .mode = DialogMode::Modal,
        .controls = kColourControls,
        .widthDlu = kColourDialogWidthDlu,
        .heightDlu = kColourDialogHeightDlu,
    };
}

QString Css(uint32_t colour) {
    return QStringLiteral(
               "QPushButton { background-color: rgb(%1, %2, %3); border: 1px solid black; "
               "min-width: 16px; min-height: 12px; }")
        .arg(ColourRed(colour))
        .arg(ColourGreen(colour))
        .arg(ColourBlue(colour));
}

// A bar's action as the scroll code of the colour logic (the bar has 255 at
// the top). Home and End reach a slider as its minimum and maximum; on the
// bar, as on a scroll bar, Home is the top (255) and End the bottom (0).
int ScrollCodeOf(int action) {
    switch (action) {
        case QAbstractSlider::SliderSingleStepAdd:
            return SB_LINEUP;
        case QAbstractSlider::SliderSingleStepSub:
            return SB_LINEDOWN;
        case QAbstractSlider::SliderPageStepAdd:
            return SB_PAGEUP;
        case QAbstractSlider::SliderPageStepSub:
            return SB_PAGEDOWN;
        case QAbstractSlider::SliderToMinimum:
            return SB_TOP;
        case QAbstractSlider::SliderToMaximum:
            return SB_BOTTOM;
        case QAbstractSlider::SliderMove:
            return SB_THUMBTRACK;
        default:
            // Not a scroll code: OnBarAction drops negative values.
            return -1;
    }
}

}  // namespace

ColourDialog::ColourDialog(DialogHost& host, int commandId)
    : ToolDialogBase(host, MakeDialogForm(), commandId) {
    Label(IDC_COLOUR_PREVIEW)->setFixedSize(kPreviewWidth, kPreviewHeight);
    SetLabelBuddies(*this, kColourControls);
    for (int k = 0; k < 3; ++k) {
        QSlider* bar = Slider(IDC_RED_BAR + k);
        // A vertical bar has its maximum at the top: the value is the component.
        bar->setRange(0, kColourBarMax);
        bar->setSingleStep(1);
        bar->setPageStep(16);
        connect(bar, &QAbstractSlider::actionTriggered, this,
                [this, k](int action) { OnBarAction(k, action); });
    }
    const auto& swatches = SwatchColours();
    for (int i = 0; i < kSwatchCount; ++i)
        Button(IDC_FIRST_SWATCH + i)->setStyleSheet(Css(swatches[std::size_t(i)]));
    connect(List(IDC_COLOUR_LIST), &QListWidget::currentRowChanged, this,
            [this](int row) { OnSelection(row); });
    // A plot's "Data" entry opens the Data Plots dialog on that plot, with
    // the colours taken as OK takes them.
    connect(List(IDC_COLOUR_LIST), &QListWidget::itemDoubleClicked, this, [this](QListWidgetItem* item) {
        const int slot = List(IDC_COLOUR_LIST)->row(item) - kFirstPlotColourEntry;
        if (slot < 0 || slot >= kMaxPlots) return;
        OnCommand(IDOK);
        DialogHost& h = this->host();
        QTimer::singleShot(0, h.dialogOwner(), [&h, slot] {
            if (DataPlotsDialog* d = OpenDialog<DataPlotsDialog>(h, IDM_DATA_PLOTS)) d->ShowSlot(slot);
        });
    });
}

void ColourDialog::OnOpen() {
    Model& m = model();
    QListWidget* list = List(IDC_COLOUR_LIST);
    // Clearing the list and choosing row 0 can both emit currentRowChanged. Without the flag,
    // OnSelection would store a colour and switch entries while the dialog is still being set up.
    bShowing_ = true;
    list->clear();
    for (const std::string& e : ColourListEntries(m)) list->addItem(ToQString(e));
    const DataOptions o = OpenColourDialog(m);
    list->setCurrentRow(0);
    bShowing_ = false;
    SetChecked(IDC_CORRECT_COUNT_TIME, o.bCorrectCountTime);
    SetChecked(IDC_CORRECT_CAMERA_SIGNAL, o.bCorrectCameraSignal);
    SetChecked(IDC_SHOW_WARNINGS, o.bShowWarnings);
    ShowEditColour();
}

void ColourDialog::ShowEditColour() {
    Model& m = model();
    QImage preview(kPreviewWidth, kPreviewHeight, QImage::Format_RGB32);
    preview.fill(palette().window().color());
    {
        // The inner block destroys the device context before the finished image is converted to a
        // pixmap.
        QtDeviceContext dc(preview);
        PaintColourPreview(m, dc, Rect{0, 0, kPreviewWidth, kPreviewHeight}, m.crEditColour);
    }
    Label(IDC_COLOUR_PREVIEW)->setPixmap(QPixmap::fromImage(preview));
    bShowing_ = true;
    for (int k = 0; k < 3; ++k) {
        Slider(IDC_RED_BAR + k)->setValue(m.nRgb[std::size_t(k)]);
        Edit(IDC_RED_EDIT + k)->setText(QString::number(m.nRgb[std::size_t(k)]));
    }
    bShowing_ = false;
}

void ColourDialog::OnBarAction(int k, int action) {
    const int code = ScrollCodeOf(action);
    if (code < 0) return;
    // When the action is signalled, the slider position is already the requested one but the value
    // is still the old one. The slider takes its value from the position afterwards, so writing
    // the position below lets the model's result win.
    QSlider* bar = Slider(IDC_RED_BAR + k);
    ScrollColourBar(model(), k, code, ColourBarPosition(bar->sliderPosition()));
    // The bar shows what the logic made of the action.
    bar->setSliderPosition(model().nRgb[std::size_t(k)]);
    ShowEditColour();
}

void ColourDialog::OnSelection(int row) {
    if (bShowing_) return;
    // Must come before the selection: StoreEditColour is given no row and works on the entry the
    // model has as current, so in the other order the edit could reach the wrong entry.
    StoreEditColour(model());
    SelectColourSlot(model(), row);
    ShowEditColour();
}

void ColourDialog::OnCommand(int id) {
    Model& m = model();
    // Every command first stores the colour being edited into its entry.
    StoreEditColour(m);
    // Swatch ids form one unbroken range, and the distance from the first is the index: first + 4
    // chooses swatch 4.
    if (id >= IDC_FIRST_SWATCH && id <= IDC_LAST_SWATCH) {
        ChooseSwatch(m, id - IDC_FIRST_SWATCH);
        ShowEditColour();
    } else if (id == IDOK) {
        // The options are passed by position, camera signal before count time, so their order must
        // match the fields of DataOptions.
        AcceptColourDialog(m, {IsChecked(IDC_CORRECT_CAMERA_SIGNAL), IsChecked(IDC_CORRECT_COUNT_TIME),
                               IsChecked(IDC_SHOW_WARNINGS)});
        close();
    } else if (id == IDC_COLOUR_CANCEL) {
        // The edited colour has been stored by now even on Cancel, so closing alone would not drop
        // it.
        CancelColourDialog(m, ui());
        close();
    }
}

void ColourDialog::OnClose() { host().SetCurrentDialog(nullptr, nullptr); }
