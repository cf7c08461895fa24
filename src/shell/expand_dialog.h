// The expand dialog (template 223): top and bottom depth of the interval to
// show over the whole page, "Expand" and "Normal". While it is open the
// depth band tool on the page writes into its edits.
#pragma once

#include "platform/qt/tool_dialog.h"

class QLineEdit;

class ExpandDialog : public ToolDialogBase {
    Q_OBJECT
public:
    explicit ExpandDialog(DialogHost& host);

    QLineEdit* edit(int controlId) const { return Edit(controlId); }

protected:
    void OnOpen() override;
    void OnCommand(int id) override;
    void OnClose() override;
};
