// The placement tools' dialogs: the optical image's size and offset
// (template 206), the radiograph's size and position (123) and the data
// region (208); the mouse of the radiograph window; and the openers of the
// two contrast dialogs (menu commands and double-clicks on the page).
#pragma once

#include "interact/placement.h"
#include "platform/qt/tool_dialog.h"
#include "tone/qt/image_views.h"

class UpDown;

// Opens (or brings forward) the contrast dialog of the radiograph or of the
// photograph, with the radiograph window's region tracking in place. These
// are also the double-click openers of the page.
void OpenRadiographContrastTool(DialogHost& host);
void OpenOpticalContrastTool(DialogHost& host);
void OpenOpticalSizeTool(DialogHost& host);
void OpenRadiographSizeTool(DialogHost& host);
void OpenDataRegionTool(DialogHost& host);
// The mouse's optical size tool moved the image's edges: the open optical
// size dialog takes the depths its edits now show (ApplyOpticalPlacement
// from the mouse).
void ApplyOpticalPlacementFromMouse(DialogHost& host);

// The radiograph window's mouse: region rectangles of the contrast dialog and
// the data region strip.
class RegionMouse : public RadiographWindowMouse, public RegionWindowPort {
public:
    RegionMouse(DialogHost& host, ImageWindowView* view) : host_(host), view_(view) {}
    void Press(int x, int y) override;
    CursorKind Move(int x, int y, bool bButtonHeld) override;
    void Release() override;
    void RedrawMark() override;
    void RepaintWindow() override;
    void RedrawContrastHistogram() override;
    void SetDialogTitle(std::string_view title) override;

private:
    RegionContext Context();
    DialogHost& host_;
    ImageWindowView* view_;
    RegionTracker tracker_;
};
// The radiograph window with its region tracking installed.
ImageWindowView* RadiographWindowWithMouse(DialogHost& host);

// Up-down controls built beside their edits, reached through SpinPort.
class SpinDialog : public ToolDialogBase, public SpinPort {
    Q_OBJECT
public:
    using ToolDialogBase::ToolDialogBase;
    void SetSpin(int spinId, const SpinSetting& s) override;
    UpDown* upDown(int id) const;

protected:
    void AddUpDown(int spinId, int editId, int row, int col);
    UpDown* top_ = nullptr;
    UpDown* bottom_ = nullptr;
};

class OpticalSizeDialog : public SpinDialog {
    Q_OBJECT
public:
    OpticalSizeDialog(DialogHost& host, int commandId);
    static bool CanOpen(const Model& m);

protected:
    void OnOpen() override;
    void OnCommand(int id) override;

private:
    OpticalSizeTool t_;
};

class RadiographSizeDialog : public ToolDialogBase {
    Q_OBJECT
public:
    RadiographSizeDialog(DialogHost& host, int commandId);
    static bool CanOpen(const Model& m);

protected:
    void OnOpen() override;
    void OnCommand(int id) override;

private:
    RadiographSizeTool t_;
};

class DataRegionDialog : public SpinDialog {
    Q_OBJECT
public:
    DataRegionDialog(DialogHost& host, int commandId);
    static bool CanOpen(const Model& m);

protected:
    void OnOpen() override;
    void OnCommand(int id) override;
    void OnClose() override;

private:
    DataRegionTool t_;
    ImageWindowView* window_ = nullptr;
};
