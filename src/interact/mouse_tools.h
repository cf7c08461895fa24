// Left-button handling of the main window's page: the press, move and
// release handlers that drive the active tool's feedback rectangle (rcDrag)
// and write the depths under the pointer into the open tool dialog.
#pragma once

#include "platform/tool_ports.h"
#include "model/model.h"

class Ui;

// What a handler works on for one mouse message.
struct MouseContext {
    Model& m;
    Ui& ui;
    FeedbackCanvas& canvas;
    ToolDialog* pCurrentDialog = nullptr;  // the open tool dialog, if any
    int nScrollPos = 0;                    // vertical scroll position of the main window
};

// The page point of a point in the main window's client area.
Point ClientToPage(const Model& m, int x, int y, int nScrollPos);

// The absolute depth in whole mm shown for a page y.
int PageYToDepth(const Model& m, int y);

// Client coordinates in; page coordinates are derived inside.
void HandleButtonDown(MouseContext& c, int x, int y);
void HandleMouseMove(MouseContext& c, int x, int y, bool bButtonHeld);
void HandleButtonUp(MouseContext& c);
