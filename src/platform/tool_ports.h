// What the mouse tools need from the window side: the open tool dialog's
// edits and the XOR feedback rectangle on the page.
#pragma once

#include <string>
#include <string_view>

#include "model/model.h"

// The open modeless tool dialog (the one the mouse tools write into).
class ToolDialog {
public:
    virtual ~ToolDialog() = default;
    // Writes a signed integer into an edit.
    virtual void SetItemInt(int controlId, int value) = 0;
    virtual void SetItemText(int controlId, std::string_view text) = 0;
    virtual std::string ItemText(int controlId) = 0;
    // Ends the dialog; the window side then runs the dialog's close step.
    virtual void Close() = 0;
};

// Draws the focus rectangle with XOR onto the shown page, so drawing the same
// rectangle twice removes it. Rectangles are in page pixels; the window side
// subtracts its scroll position.
class FeedbackCanvas {
public:
    virtual ~FeedbackCanvas() = default;
    virtual void DrawFocusRect(const Rect& pageRect) = 0;
};
