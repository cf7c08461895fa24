// The image windows beside the contrast and data region dialogs, the region
// rectangles drawn in the radiograph window, and the three placement tools:
// the optical image's top and length, the radiograph's size and position on
// the page, and the radiograph strip that feeds the profile.
#pragma once

#include <cstdint>
#include <string_view>

#include "model/model.h"
#include "platform/tool_ports.h"
#include "platform/ui.h"
#include "tone/window_map.h"

class Ui;

// Templates and controls.
inline constexpr int IDD_RADIOGRAPH_SIZE = 123;
inline constexpr int IDD_OPTICAL_SIZE = 206;
inline constexpr int IDD_DATA_REGION = 208;
inline constexpr int IDC_TOP_SPIN = 1512;     // up-down of 1476 (optical) and 1481 (data region)
inline constexpr int IDC_BOTTOM_SPIN = 1513;  // up-down of 1478 (optical) and 1482 (data region)
inline constexpr int IDC_LEFT_POSITION = 1481;
inline constexpr int IDC_RIGHT_POSITION = 1482;

inline constexpr const char* kSelectRegionFirst = "A region number should be selected first.";

// ---- Image windows ----

// The window layouts (LayoutOpticalWindow, LayoutRadiographWindow) are in tone/window_map.h.

// What the region tracking asks of the window side.
class RegionWindowPort {
public:
    virtual ~RegionWindowPort() = default;
    // The radiograph window draws its mark anew (the mapping is unchanged).
    virtual void RedrawMark() = 0;
    // The radiograph window remaps and repaints (a region was stored).
    virtual void RepaintWindow() = 0;
    // The contrast dialog counts and draws its histogram again.
    virtual void RedrawContrastHistogram() = 0;
    // The caption of the open dialog.
    virtual void SetDialogTitle(std::string_view title) = 0;
};

// Edges of the mark being dragged.
enum RegionEdge : unsigned { kEdgeNone = 0, kEdgeLeft = 1, kEdgeRight = 2, kEdgeTop = 4, kEdgeBottom = 8 };

// State of the mouse in the radiograph window: the edges taken by the press,
// held until the button is released, so a fast drag keeps its edge; where the
// press was, the corner a new rectangle starts from; whether a move changed
// the mark (a click alone stores nothing) and which edges it moved (the
// others keep their stored columns and rows exactly).
struct RegionTracker {
    unsigned nDragEdges = kEdgeNone;
    bool bPressed = false;
    Point ptPress;
    bool bMoved = false;
    bool bNewMark = false;
    unsigned nMovedEdges = kEdgeNone;
};

struct RegionContext {
    Model& m;
    Ui& ui;
    RegionWindowPort& port;
    ToolDialog* pCurrentDialog = nullptr;
    RegionTracker& tracker;
};

// The edges of the mark under (x, y) (kEdgeNone when none).
unsigned RegionEdgesAt(const Rect& mark, int32_t x, int32_t y);

// A press in the radiograph window: takes the edges under the pointer; a new
// rectangle is only made by a move with the button held.
void RadiographWindowButtonDown(RegionContext& c, int32_t x, int32_t y);
// Every move in the radiograph window; returns the cursor to show.
CursorKind TrackRegionFrame(RegionContext& c, int32_t x, int32_t y, bool bButtonHeld);
// A release in the radiograph window, or the pointer leaving over its
// border: stores the marked rectangle into the selected region when a move
// changed it (normalised, clamped into the image; an empty one is not
// stored) and always ends the drag.
void RadiographWindowButtonUp(RegionContext& c);
// The mark in window pixels as bitmap columns and rows of region entry j;
// the edges in keepEdges keep the entry's own values. False (nothing stored)
// when it is empty once held inside the image.
bool StoreRegionFromMark(RadiographImage& r, int j, unsigned keepEdges = kEdgeNone);

// ---- Optical image size and offset (dialog 206) ----

// A spin control: the range as the control gets it (lo above hi: reversed,
// its up arrow lowers the value) and its position.
struct SpinSetting {
    int32_t lo = 0, hi = 0, pos = 0;
};
class SpinPort {
public:
    virtual ~SpinPort() = default;
    virtual void SetSpin(int spinId, const SpinSetting& s) = 0;
};

struct OpticalSizeTool {
    int32_t nSavedTop = 0, nSavedLength = 0;
    bool bSpin = false;
};

void OpenOpticalSize(Model& m, OpticalSizeTool& t, ToolDialog& dlg, SpinPort& spins, FeedbackCanvas& canvas);
// An up-down control of the dialog reported a step.
void OpticalSizeSpinNotify(OpticalSizeTool& t);
// Edit 1476 or 1478 changed: applied at once after a spin step, else left for Finished.
void OpticalSizeEditChanged(Model& m, OpticalSizeTool& t, ToolDialog& dlg, FeedbackCanvas& canvas);
void OpticalSizeFinished(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas);
void OpticalSizeCancel(Model& m, const OpticalSizeTool& t);
// Takes the top and bottom depths from the dialog, stores them and draws the
// optical image at its new place on the page.
void ApplyOpticalPlacement(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas, bool bFromMouse);

// ---- Radiograph size and position (dialog 123) ----

struct RadiographSizeTool {
    int32_t nSavedWidth = 0, nSavedTop = 0;
    float fSavedHeightFrac = 0;
};
void OpenRadiographSize(Model& m, RadiographSizeTool& t, FeedbackCanvas& canvas);
void RadiographSizeFinished(Model& m);
void RadiographSizeCancel(Model& m, const RadiographSizeTool& t);

// ---- Data region (dialog 208) ----

struct DataRegionTool {
    int32_t nSavedLeft = 0, nSavedRight = 0;
    bool bSpin = false;
};
void OpenDataRegion(Model& m, DataRegionTool& t, ToolDialog& dlg, SpinPort& spins);
void DataRegionSpinNotify(DataRegionTool& t);
// Edit 1481 or 1482 changed: after a spin step the mark follows at once.
void DataRegionEditChanged(Model& m, DataRegionTool& t, ToolDialog& dlg, RegionWindowPort& port);
void DataRegionFinished(Model& m, ToolDialog& dlg);
void DataRegionCancel(Model& m, const DataRegionTool& t);
void CloseDataRegion(Model& m);
// The mark's left and right edges for the data region columns.
void DataRegionMark(RadiographImage& r, const DisplayState& d);
