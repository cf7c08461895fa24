// The one path that puts the composed page onto an output device: the
// window-sized image of a PNG export, a PDF page, and a printed sheet.
//
// The caller begins a QPainter on the device (a QImage, a QPdfWriter or a
// QPrinter) and passes it; DrawPageOutput draws the page through the Qt
// device context exactly as the window's page is drawn, then leaves the
// painter active for the caller to end (and, for a printer, to start the
// next page or finish the job).
//
// - A screen page (bSheet false) fills rcPage as the window's client area
//   does; the scroll position applies when the page is zoomed.
// - A sheet (bSheet true) goes through DrawSheet, as printing does: the page
//   rectangle the printer margins leave on the device, bPrinting set; the
//   scroll position is in pixels of a window nScreenAreaHeight high, scaled
//   to the sheet.
//
// The device context embeds images losslessly at their own resolution.
#pragma once

#include <QPaintDevice>
#include <QPainter>

#include "app/print_page.h"
#include "model/model.h"

struct PageOutputFrame {
    Rect rcPage;  // screen page only
    bool bSheet = false;
    int nScrollPos = 0;
    int nScreenAreaHeight = 0;  // sheet only
    // A sheet of a page at a true depth scale (DrawScaledSheet): the plan and
    // which of its sheets; none: the page fits one sheet.
    const SheetPlan* pPlan = nullptr;
    int nSheet = 0;
};

// The plan of the page at 1:scale on sheets of the device's size.
SheetPlan PlanOutputSheets(Model& m, QPainter& painter, QPaintDevice& device, int scale);

// Draws the page onto the device the painter is active on. Returns false
// when the painter is not active or an image could not be handed to the
// device for want of memory.
bool DrawPageOutput(Model& m, QPainter& painter, QPaintDevice& device, const PageOutputFrame& frame);
