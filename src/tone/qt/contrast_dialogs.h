// The radiograph contrast dialog (template 202) and the optical contrast
// dialog (template 203). The logic is in tone/contrast.h; these classes map
// the widgets' events onto it and show the image windows beside themselves.
#pragma once

#include "platform/qt/tool_dialog.h"
#include "tone/contrast.h"

class HistogramView;
class ImageWindowView;
class UpDown;

// What both dialogs share: the histogram frame, the two up-down controls
// and the ContrastView seam onto the dialog and its image window.
class ContrastDialogBase : public ToolDialogBase, public ContrastView {
    Q_OBJECT
public:
    ContrastDialogBase(DialogHost& host, const DialogForm& form, int commandId, bool bRadiograph);

    // ContrastView
    void SetTitle(std::string_view title) override;
    void CheckRadio(int id) override;
    void SetRange(int id, int lo, int hi, int pos) override;
    void RepaintImageWindow() override;
    void RepaintHistogram() override;

    HistogramView* histogram() const { return histogram_; }
    UpDown* upDown(int id) const;
    ImageWindowView* window() const { return window_; }

protected:
    // The histogram frame and the up-down controls of 1030 and 1031 at their cells.
    void AddHistogram(HistogramFrame& frame, int row, int col, int rowSpan, int colSpan, int w, int h);
    void AddUpDowns(int lowerRow, int upperRow, int col);

    HistogramView* histogram_ = nullptr;
    UpDown* lowerSpin_ = nullptr;
    UpDown* upperSpin_ = nullptr;
    ImageWindowView* window_ = nullptr;
};

class RadiographContrastDialog : public ContrastDialogBase {
    Q_OBJECT
public:
    RadiographContrastDialog(DialogHost& host, int commandId);
    static bool CanOpen(const Model& m);
    // The histogram counted and drawn again (a region was stored).
    void DrawHistogram();
    void EndRegionDrag() override;

protected:
    void OnOpen() override;
    void OnCommand(int id) override;
    void OnClose() override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    void DialogMouse(MouseMsg msg, bool held);
    RadiographContrast c_;
};

class OpticalContrastDialog : public ContrastDialogBase {
    Q_OBJECT
public:
    OpticalContrastDialog(DialogHost& host, int commandId);
    static bool CanOpen(const Model& m);

protected:
    void OnOpen() override;
    void OnCommand(int id) override;
    void OnClose() override;

private:
    OpticalContrast c_;
};
