// The About box (template 220): three centred lines and an OK button; its
// caption is the main window's title, and its version line the version that
// title carries.
#pragma once

#include "platform/qt/tool_dialog.h"

inline constexpr int kAboutWidthDlu = 356;
inline constexpr int kAboutHeightDlu = 81;
// The control id of the version line (the template's texts have none).
inline constexpr int IDC_ABOUT_VERSION = 100;

class AboutDialog : public ToolDialogBase {
    Q_OBJECT
public:
    explicit AboutDialog(DialogHost& host);
};
