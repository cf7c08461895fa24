/*
 * Holds the Y scale dialog, a thin shell that passes its two buttons to plain functions, and the
 * small readout window shown over the page. The readout is filled by SetText and then placed by
 * ShowAt, in that order, because ShowAt sizes it to the text it holds. Its labels carry object
 * names, by which Line finds them again.
 */
#include "interact/qt/y_scale_dialog.h"

#include <QLabel>
#include <QVBoxLayout>

#include "interact/y_scale_controls.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"

namespace {

// Not a mouse tool: it keeps no flags, records itself nowhere and closes
// without drawing the page anew.
constexpr DialogForm kForm{
    .templateId = IDD_Y_SCALE,
    .caption = kYScaleDialogTitle,
    .mode = DialogMode::Tool,
    .controls = kYScaleControls,
    .bRecordsCurrent = false,
    .bRepaintOnClose = false,
};

}  // namespace

YScaleDialog::YScaleDialog(DialogHost& host) : ToolDialogBase(host, kForm, IDD_Y_SCALE) {}

void YScaleDialog::ShowPlot() {
    OpenYScaleDialog(model(), *this);
    // Replaces the form's fixed caption with that of the plot in nScalePlot, which must be set
    // before this call.
    setWindowTitle(ToQString(YScaleCaption(model(), model().display.nScalePlot)));
}

void YScaleDialog::OnCommand(int id) {
    if (id == IDC_Y_APPLY) ApplyYScale(model(), ui(), *this);
    if (id == IDC_Y_FINISHED) FinishYScale(model(), ui(), *this);
}

ReadoutPopup::ReadoutPopup(QWidget* owner)
    : QFrame(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus) {
    setObjectName(QString("dialog%1").arg(IDD_READOUT));
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Clicks and moves pass through, so the popup does not take them from what lies beneath.
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setAutoFillBackground(true);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(6, 3, 6, 3);
    layout->setSpacing(1);
    // Same order as SetText fills lines_: position, file, value.
    const int ids[3] = {IDC_READOUT_POSITION, IDC_READOUT_FILE, IDC_READOUT_VALUE};
    for (int i = 0; i < 3; ++i) {
        lines_[i] = new QLabel(this);
        lines_[i]->setObjectName(QString::number(ids[i]));
        lines_[i]->setAlignment(Qt::AlignCenter);
        lines_[i]->setMinimumWidth(150);
        layout->addWidget(lines_[i]);
    }
    for (QLabel** l : {&radiograph_, &optical_}) {
        *l = new QLabel(this);
        (*l)->setObjectName(l == &radiograph_ ? "radiograph" : "optical");
        (*l)->setAlignment(Qt::AlignCenter);
        (*l)->hide();
        layout->addWidget(*l);
    }
}

void ReadoutPopup::SetText(const ReadoutText& text) {
    lines_[0]->setText(ToQString(text.position));
    lines_[1]->setText(ToQString(text.file));
    lines_[2]->setText(ToQString(text.value));
    radiograph_->setText(ToQString(text.radiograph));
    // A hidden label takes no room in the layout, so the popup shrinks when an image has no text.
    radiograph_->setVisible(!text.radiograph.empty());
    optical_->setText(ToQString(text.optical));
    optical_->setVisible(!text.optical.empty());
}

void ReadoutPopup::ShowAt(const QPoint& p) {
    adjustSize();
    // p is the lower left corner: at (200, 300) with a height of 60 the popup starts at y 240.
    move(p.x(), p.y() - height());
    show();
}

QString ReadoutPopup::ImageLine(const char* name) const {
    const QLabel* l = ToQString(name) == "radiograph" ? radiograph_ : optical_;
    // isHidden tells whether the label itself was hidden; isVisible would also be false while the
    // popup is not shown.
    return l->isHidden() ? QString() : l->text();
}

QString ReadoutPopup::Line(int controlId) const {
    for (QLabel* l : lines_)
        if (l->objectName() == QString::number(controlId)) return l->text();
    return {};
}
