// The section commands' dialogs: Select (which section the tools act on) and
// Section Correction (the current section's start depth offset). The logic
// is in app/core_loader.
#pragma once

#include "platform/qt/tool_dialog.h"

class SelectSectionDialog : public ToolDialogBase {
    Q_OBJECT
public:
    SelectSectionDialog(DialogHost& host, int commandId);
    static bool CanOpen(const Model& m);

protected:
    void OnOpen() override;
    void OnCommand(int id) override;
};

class SectionCorrectionDialog : public ToolDialogBase {
    Q_OBJECT
public:
    SectionCorrectionDialog(DialogHost& host, int commandId);
    static bool CanOpen(const Model& m);

protected:
    void OnOpen() override;
    void OnCommand(int id) override;
};
