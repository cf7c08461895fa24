#include "output/page_output.h"

#include <algorithm>
#include <cstdint>

#include "platform/qt/qt_device_context.h"
#include "render/page.h"

namespace {

// Printer margins are given in millimetres and converted at 25 per inch.
constexpr int kMarginMmPerInch = 25;

}  // namespace

Rect SheetPageRect(const DefaultsRecord& def, const QPaintDevice& device) {
    const int w = device.width(), h = device.height();
    // Margins come from a settings file: each stays within the sheet.
    auto margin = [](int dpi, int32_t mm, int extent) {
        return int32_t(std::clamp<int64_t>(int64_t(dpi) * mm / kMarginMmPerInch, 0, extent));
    };
    const int32_t left = margin(device.logicalDpiX(), def.nMarginLeft, w);
    const int32_t top = margin(device.logicalDpiY(), def.nMarginTop, h);
    const int32_t right = std::max(left, w - margin(device.logicalDpiX(), def.nMarginRight, w));
    const int32_t bottom = std::max(top, h - margin(device.logicalDpiY(), def.nMarginBottom, h));
    return Rect{left, top, right, bottom};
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
