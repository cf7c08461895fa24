// Left-button handling of the main window's page: the press, move, release
// and double-click handlers. With no tool active they drag the titles, the
// text fields and the radiograph and open the position readout; while a tool
// dialog owns the mouse they drive its feedback rectangle (rcDrag) and write
// the depths under the pointer into the dialog's edits.
#pragma once

#include "model/model.h"
#include "platform/tool_ports.h"

class Ui;

// What the handlers ask of the main window beyond drawing and the open
// dialog's edits. Each does nothing until the window side provides it.
class MouseToolHost {
public:
    virtual ~MouseToolHost() = default;
    // Opens the position readout popup for a page point; CloseReadout closes it.
    virtual void OpenReadout(Point /*pagePoint*/) {}
    virtual void CloseReadout() {}
    // Opens the "Set Y Max and Offset" dialog for plot nScalePlot.
    virtual void OpenYScaleDialog() {}
    // The contrast dialogs of the two images.
    virtual void OpenRadiographContrastDialog() {}
    virtual void OpenOpticalContrastDialog() {}
    // The optical size dialog takes the depths of its edits and moves the
    // optical image on the page.
    virtual void ApplyOpticalPlacement() {}
    // Hands the release to the radiograph window, which ends a contrast
    // region drag there.
    virtual void PostReleaseToRadiographWindow() {}
};

// What a handler works on for one mouse message.
struct MouseContext {
    Model& m;
    Ui& ui;
    FeedbackCanvas& canvas;
    ToolDialog* pCurrentDialog = nullptr;  // the open tool dialog, if any
    int nScrollPos = 0;                    // vertical scroll position of the main window
    MouseToolHost* pHost = nullptr;        // the window's openers, if any
};

// The page point of a point in the main window's client area.
Point ClientToPage(const Model& m, int x, int y, int nScrollPos);

// The absolute depth in whole mm shown for a page y.
int PageYToDepth(const Model& m, int y);

// The pixel box on the page of a box stored in page units (titles, text fields).
Rect UnitsBoxToPage(const Model& m, const Rect& units);

// Client coordinates in; page coordinates are derived inside.
void HandleButtonDown(MouseContext& c, int x, int y);
void HandleMouseMove(MouseContext& c, int x, int y, bool bButtonHeld);
// While a contrast region drag is on, the release goes to the radiograph
// window instead.
void HandleButtonUp(MouseContext& c);
void HandleDoubleClick(MouseContext& c, int x, int y);
