// The About box (template 220): three centred lines and an OK button.
#pragma once

#include <QDialog>

inline constexpr int kAboutWidthDlu = 356;
inline constexpr int kAboutHeightDlu = 81;

class AboutDialog : public QDialog {
    Q_OBJECT
public:
    AboutDialog(QWidget* owner, const QString& caption);
};
