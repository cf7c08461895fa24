// The Y scale dialog (template 224) of the plot whose heading was
// double-clicked, and the position readout popup (template 225).
#pragma once

#include <QFrame>

#include "interact/scale_readout.h"
#include "platform/qt/tool_dialog.h"

class QLabel;

class YScaleDialog : public ToolDialogBase {
    Q_OBJECT
public:
    explicit YScaleDialog(DialogHost& host);
    // Shows the plot nScalePlot names now (a double-click on another heading).
    void ShowPlot();

protected:
    void OnOpen() override { ShowPlot(); }
    void OnCommand(int id) override;
};

// A small borderless window with three centred lines, and below them the
// image lines when the pointer is over an image; it stays while the button
// is held on the page.
class ReadoutPopup : public QFrame {
    Q_OBJECT
public:
    explicit ReadoutPopup(QWidget* owner);
    void SetText(const ReadoutText& text);
    // Places the popup with its left edge and its bottom at a screen point.
    void ShowAt(const QPoint& globalPoint);
    QString Line(int controlId) const;
    // The image lines: "radiograph" or "optical"; empty when not shown.
    QString ImageLine(const char* name) const;

private:
    QLabel* lines_[3] = {};
    QLabel* radiograph_ = nullptr;
    QLabel* optical_ = nullptr;
};
