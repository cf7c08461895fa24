#include "output/page_output.h"

#include "app/print_page.h"
#include "platform/qt/qt_device_context.h"
#include "render/page.h"

Rect SheetPageRect(const DefaultsRecord& def, const QPaintDevice& device) {
    // The same margins as a printed sheet: 25.4 mm to the inch, each within the sheet.
    return PrintPageRect(def, device.logicalDpiX(), device.logicalDpiY(), device.width(), device.height());
}

bool DrawPageOutput(Model& m, QPainter& painter, QPaintDevice& device, const PageOutputFrame& frame) {
    if (!painter.isActive()) return false;
    // Qt's PDF engine would otherwise embed the images as JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering, true);
    QtDeviceContext dc(painter, device);
    DisplayState& d = m.display;
    PageWindow window;
    window.nScrollPos = frame.nScrollPos;
    if (!frame.bSheet) {
        window.rcClient = frame.rcPage;
        DrawPage(m, dc, window);
        return true;
    }
    d.rcPage = frame.rcPage;
    d.nScreenAreaHeight = frame.nScreenAreaHeight;
    d.bPrinting = 1;
    d.bRecalcPlots = 1;
    DrawPage(m, dc, window);
    d.bPrinting = 0;
    d.bRecalcPlots = 1;
    return true;
}
