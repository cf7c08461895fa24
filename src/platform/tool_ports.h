// What the mouse tools need from the window side: the open tool dialog's
// edits, the XOR feedback rectangle and incremental drawing on the page.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include "model/model.h"

class DeviceContext;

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
    // The selected entry of a list box or combo box, -1 when none is
    // selected; selecting -1 clears the selection.
    virtual int ListSelection(int /*controlId*/) { return -1; }
    virtual void SetListSelection(int /*controlId*/, int /*index*/) {}
    // Ticks or clears a radio button or check box.
    virtual void SetChecked(int /*controlId*/, bool /*bChecked*/) {}
    virtual bool IsChecked(int /*controlId*/) const { return false; }
};

// Drawing onto the shown page without drawing the whole page anew: the XOR
// focus rectangle, and the draws of the tools that move items on the page.
// Rectangles are in page pixels; the window side subtracts its scroll
// position. On a page that is still to be drawn whole, each call only leaves
// that to the next paint (the renderer draws the current state, frame too).
class FeedbackCanvas {
public:
    virtual ~FeedbackCanvas() = default;
    // XOR focus rectangle, so drawing the same rectangle twice removes it.
    virtual void DrawFocusRect(const Rect& pageRect) = 0;
    // Draws the part of the page inside pageRect anew from the model (an item
    // dragged away, the old place of a moved radiograph); the rest of the
    // shown page, feedback frames included, stays as it is.
    virtual void RedrawPageRect(const Rect& pageRect) = 0;
    // Lets `draw` paint onto the shown page in page coordinates, clipped to
    // pageRect (a dragged title, a moved image at its new place).
    virtual void DrawOnPage(const Rect& pageRect, const std::function<void(DeviceContext& dc)>& draw) = 0;
};
