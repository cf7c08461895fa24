#include "shell/about_dialog.h"

#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

#include "platform/command_ids.h"
#include "shell/dialog_units.h"

#ifndef VORDA_VERSION
#define VORDA_VERSION "unknown"
#endif

AboutDialog::AboutDialog(QWidget* owner, const QString& caption) : QDialog(owner) {
    setObjectName(QString("dialog%1").arg(IDD_ABOUT));
    setWindowTitle(caption);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    setFont(DialogFont(10));
    auto* layout = new QVBoxLayout(this);
    const QString lines[] = {
        "Vorda-PLOT-Lite",
        "Composes the photograph, X-radiograph and grey-level profile of a sediment core section on one page",
        QString("Version %1").arg(VORDA_VERSION),
    };
    for (const QString& text : lines) {
        auto* label = new QLabel(text, this);
        label->setAlignment(Qt::AlignCenter);
        layout->addWidget(label);
    }
    auto* ok = new QPushButton("&OK", this);
    ok->setObjectName("IDOK");
    ok->setDefault(true);
    layout->addWidget(ok, 0, Qt::AlignCenter);
    connect(ok, &QPushButton::clicked, this, &QDialog::close);
    setFixedSize(DialogUnitsToPixels(font(), kAboutWidthDlu, kAboutHeightDlu).expandedTo(sizeHint()));
}
