// What a dialog asks of the main window, so that the dialogs of every layer
// reach the model, the Ui, the page and the image windows without knowing the
// main window itself.
#pragma once

#include <QRect>

#include "model/model.h"
#include "platform/tool_ports.h"
#include "platform/ui.h"

class QFrame;
class QWidget;

class DialogHost {
public:
    virtual ~DialogHost() = default;

    virtual Model& model() = 0;
    virtual Ui& ui() = 0;
    // The shown page: the XOR feedback frame and the incremental draws.
    virtual FeedbackCanvas& canvas() = 0;
    // The vertical scroll position of the page (0 at 100 %): page y = widget y + it.
    virtual int pageScrollPos() = 0;

    // The owner of every dialog (the main window).
    virtual QWidget* dialogOwner() = 0;
    // The frame rectangle of the main window on screen, for placing dialogs.
    virtual QRect hostFrame() = 0;
    // The two image windows (optical, radiograph) beside the placement and
    // contrast dialogs; hidden until one of them shows them.
    virtual QFrame* imageWindow() = 0;
    virtual QFrame* radImageWindow() = 0;

    // The open modeless tool dialog that the mouse tools write into
    // (hCurrentDialog); null when none.
    virtual QWidget* currentDialog() = 0;
    virtual void SetCurrentDialog(QWidget* dialog, ToolDialog* tool) = 0;
};
