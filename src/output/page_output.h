// The one path that puts the composed page onto an output device: the
// window-sized image of a PNG export, a PDF page, and a printed sheet.
//
// The caller begins a QPainter on the device (a QImage, a QPdfWriter or a
// QPrinter) and passes it with the page rectangle; DrawPageOutput draws the
// page through the Qt device context exactly as the window's page is drawn,
// then leaves the painter active for the caller to end (and, for a printer,
// to start the next page or finish the job).
//
// - A screen page (bSheet false) fills rcPage as the window's client area
//   does; the scroll position applies when the page is zoomed.
// - A sheet (bSheet true) is laid out in rcPage (SheetPageRect gives the
//   printer margins of the settings) with bPrinting set, so that raster
//   operations and the feedback frame behave as when printing; the scroll
//   position is in pixels of a window nScreenAreaHeight high, scaled to the
//   sheet. The plots are recomputed before and after, for the sheet and
//   then for the screen.
//
// Images go to the device at their own resolution, scaled by the device
// itself, with lossless image rendering so that a PDF keeps every grey level
// and colour of the photograph and the radiograph.
#pragma once

#include <QPaintDevice>
#include <QPainter>

#include "model/model.h"

struct PageOutputFrame {
    Rect rcPage;
    bool bSheet = false;
    int nScrollPos = 0;
    int nScreenAreaHeight = 0;  // sheet only
};

// The page rectangle of a printed sheet: the printer margins of the settings,
// in millimetres at 25.4 per inch, inside the device's printable area (the
// resolution and size the device context reports for it), as PrintPageRect.
Rect SheetPageRect(const DefaultsRecord& def, const QPaintDevice& device);

// Draws the page onto the device the painter is active on. Returns false
// when the painter is not active.
bool DrawPageOutput(Model& m, QPainter& painter, QPaintDevice& device, const PageOutputFrame& frame);
