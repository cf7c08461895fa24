/*
 * Wraps the caller's painter and device in a QtDeviceContext and sends the page to one of three
 * drawing calls; a scaled sheet needs a plan made beforehand by PlanOutputSheets.
 */
#include "output/page_output.h"

#include "app/print_page.h"
#include "platform/qt/qt_device_context.h"
#include "render/page.h"

bool DrawPageOutput(Model& m, QPainter& painter, QPaintDevice& device, const PageOutputFrame& frame) {
    if (!painter.isActive()) return false;
    QtDeviceContext dc(painter, device);
    PageWindow window;
    window.nScrollPos = frame.nScrollPos;
    if (!frame.bSheet) {
        window.rcClient = frame.rcPage;
        DrawPage(m, dc, window);
    } else if (frame.pPlan) {
        DrawScaledSheet(m, dc, window, *frame.pPlan, frame.nSheet);
    } else {
        // DrawSheet takes no height, so it travels in the model and stays set afterwards.
        m.display.nScreenAreaHeight = frame.nScreenAreaHeight;
        DrawSheet(m, dc, window);
    }
    return !dc.OutOfMemory();
}

SheetPlan PlanOutputSheets(Model& m, QPainter& painter, QPaintDevice& device, int scale) {
    QtDeviceContext dc(painter, device);
    return PlanScaledSheets(m, dc, scale);
}
