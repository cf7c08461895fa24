// The expand dialog (template 223): top and bottom depth of the interval to
// show over the whole page, "Expand" and "Normal". While it is open the
// depth band tool on the page writes into its edits.
#pragma once

#include <QDialog>

#include "platform/tool_ports.h"

class MainWindow;
class QLineEdit;

class ExpandDialog : public QDialog, public ToolDialog {
    Q_OBJECT
public:
    explicit ExpandDialog(MainWindow& w);

    void SetItemInt(int controlId, int value) override;
    void SetItemText(int controlId, std::string_view text) override;
    std::string ItemText(int controlId) override;
    void Close() override { close(); }

    QLineEdit* edit(int controlId) const;

protected:
    void showEvent(QShowEvent* e) override;
    void closeEvent(QCloseEvent* e) override;
    void reject() override { close(); }

private:
    MainWindow& w_;
    QLineEdit* top_ = nullptr;
    QLineEdit* bottom_ = nullptr;
    bool bOpened_ = false;
    bool bClosed_ = false;
};
