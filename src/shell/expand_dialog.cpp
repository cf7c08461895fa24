#include "shell/expand_dialog.h"

#include <QCloseEvent>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/command_ids.h"
#include "app/view.h"
#include "shell/dialog_units.h"
#include "shell/main_window.h"
#include "shell/page_view.h"

ExpandDialog::ExpandDialog(MainWindow& w) : QDialog(&w), w_(w) {
    setObjectName(QString("dialog%1").arg(IDD_EXPAND));
    setWindowTitle("Define Region for Expanded Display");
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFont(DialogFont(8));

    auto* layout = new QVBoxLayout(this);
    auto* grid = new QGridLayout;
    top_ = new QLineEdit(this);
    top_->setObjectName(QString::number(IDC_TOP_DEPTH));
    bottom_ = new QLineEdit(this);
    bottom_->setObjectName(QString::number(IDC_BOTTOM_DEPTH));
    grid->addWidget(new QLabel("Top Depth: -", this), 0, 0);
    grid->addWidget(top_, 0, 1);
    grid->addWidget(new QLabel("Bottom Depth: -", this), 1, 0);
    grid->addWidget(bottom_, 1, 1);
    layout->addLayout(grid);
    layout->addWidget(new QLabel("Click where required, then drag the rectangle", this));
    layout->addWidget(new QLabel("top or bottom to define the required region", this));

    auto* buttons = new QHBoxLayout;
    auto* expand = new QPushButton("Expand", this);
    expand->setObjectName("IDOK");
    expand->setDefault(true);
    auto* normal = new QPushButton("Normal", this);
    normal->setObjectName(QString::number(IDC_EXPAND_NORMAL));
    normal->setAutoDefault(false);
    buttons->addWidget(expand);
    buttons->addWidget(normal);
    layout->addLayout(buttons);

    connect(expand, &QPushButton::clicked, this, [this] { ExpandDialogExpand(w_.model(), w_.ui(), *this); });
    connect(normal, &QPushButton::clicked, this, [this] { ExpandDialogNormal(w_.model(), *this); });
}

QLineEdit* ExpandDialog::edit(int controlId) const {
    if (controlId == IDC_TOP_DEPTH) return top_;
    if (controlId == IDC_BOTTOM_DEPTH) return bottom_;
    return nullptr;
}

void ExpandDialog::SetItemInt(int controlId, int value) {
    if (QLineEdit* e = edit(controlId)) e->setText(QString::number(value));
}

void ExpandDialog::SetItemText(int controlId, std::string_view text) {
    if (QLineEdit* e = edit(controlId)) e->setText(QString::fromUtf8(text.data(), qsizetype(text.size())));
}

std::string ExpandDialog::ItemText(int controlId) {
    QLineEdit* e = edit(controlId);
    return e ? e->text().toStdString() : std::string();
}

void ExpandDialog::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (bOpened_) return;
    bOpened_ = true;
    w_.SetCurrentDialog(this, this);
    OpenExpandDialog(w_.model(), *this, *w_.page());
}

void ExpandDialog::closeEvent(QCloseEvent* e) {
    // Every way out ends here; QDialog's own close would reject() again.
    e->accept();
    if (bClosed_) return;
    bClosed_ = true;
    CloseExpandDialog(w_.model(), w_.ui());
    if (w_.currentDialog() == this) w_.SetCurrentDialog(nullptr, nullptr);
}
