/*
 * Prints one sheet through a printer job, chosen in the print dialog or taken from the first PDF
 * printer. PrintPage opens the job, starts the document and page, has DrawSheet lay out and draw
 * the model, then ends both. The progress dialog's callback and the sheet's abort procedure
 * communicate through bPrintAborted in the model.
 */
#include "app/print_page.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "platform/device_context.h"
#include "platform/printing.h"
#include "platform/ui.h"
#include "render/page.h"

namespace {

constexpr const char* kDefaultCaption = "Error";

// Converts millimetres to pixels, as mm * 10 / 254 is inches: 20 mm at 600 dpi gives 472. The cap
// at a third of the extent keeps opposite margins from meeting, and 64-bit arithmetic keeps the
// product from overflowing.
int32_t MarginPixels(int dpi, int mm, int extent) {
    const int64_t px = int64_t(std::max(dpi, 0)) * std::max(mm, 0) * 10 / 254;
    return int32_t(std::min<int64_t>(px, std::max(extent, 0) / 3));
}

void Tell(Ui& ui, const std::string& text) { ui.MessageBox(text, kDefaultCaption, MB_OK); }

std::string StepFailed(const char* step, const PrinterJob& job) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed, error:- %d\r\n", step, job.LastError());
    return text + job.LastErrorText();
}

}  // namespace

// The match is case-sensitive, and an empty result means that no name matched.
std::string FirstPdfPrinter(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (n.find("PDF") != std::string::npos) return n;
    return {};
}

Rect PrintPageRect(const DefaultsRecord& d, int dpiX, int dpiY, int horzRes, int vertRes) {
    return Rect{MarginPixels(dpiX, d.nMarginLeft, horzRes), MarginPixels(dpiY, d.nMarginTop, vertRes),
                horzRes - MarginPixels(dpiX, d.nMarginRight, horzRes),
                vertRes - MarginPixels(dpiY, d.nMarginBottom, vertRes)};
}

void DrawSheet(Model& m, DeviceContext& dc, const PageWindow& sheet) {
    DisplayState& d = m.display;
    d.bPrinting = 1;
    d.rcPage = PrintPageRect(m.defaults, dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY),
                             dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    // Plots laid out for the screen do not fit the printer's page rectangle, so they must be
    // computed again before drawing.
    d.bRecalcPlots = 1;
    DrawPage(m, dc, sheet);
    // The screen layout is computed anew at the next paint.
    d.bPrinting = 0;
    d.bRecalcPlots = 1;
}

void PrintPage(Model& m, Ui& ui, PrintSystem& printers, PrintProgressPort& port, const PageWindow& screen,
               bool bPdf) {
    DisplayState& d = m.display;
    std::string pdfPrinter;
    if (bPdf) {
        pdfPrinter = FirstPdfPrinter(printers.PrinterNames());
        if (pdfPrinter.empty()) {
            Tell(ui, kNoPdfPrinter);
            return;
        }
    }

    ui.SetCursor(CursorKind::Wait);
    std::unique_ptr<PrinterJob> job = bPdf ? printers.OpenPrinter(pdfPrinter) : printers.PrintDialog();
    bool progressShown = false;
    // Each exit after the job is requested runs this. progressShown keeps it from touching the
    // progress dialog when none was opened.
    const auto cleanUp = [&] {
        job.reset();
        ui.SetCursor(CursorKind::Arrow);
        if (progressShown) {
            port.EnableMainWindow(true);
            port.DestroyProgressDialog();
            // The layout now holds the sheet's figures; the window lays the page out anew.
            ui.InvalidatePage();
        }
    };
    if (!job) {
        // A cancelled dialog says nothing; a PDF printer that does not open is a failure.
        if (bPdf) Tell(ui, kCouldNotFinishPrinting);
        cleanUp();
        return;
    }

    // Cleared before the dialog appears, since a flag left by an earlier cancelled print would
    // stop this one at once.
    d.bPrintAborted = 0;
    PrinterJob* current = job.get();
    port.ShowProgressDialog([&m, &port, current] {
        current->AbortDoc();
        m.display.bPrinting = 0;
        m.display.bPrintAborted = 1;
        port.EnableMainWindow(true);
        port.DestroyProgressDialog();
    });
    progressShown = true;
    // Drawing lets events through, so the main window is disabled to keep commands from changing
    // the model halfway through the page.
    port.EnableMainWindow(false);

    if (!job->StartDoc(kPrintDocName)) {
        Tell(ui, StepFailed("StartDoc", *job));
        Tell(ui, kCouldNotFinishPrinting);
        cleanUp();
        return;
    }
    if (!job->StartPage()) {
        Tell(ui, "StartPage failed");
        job->AbortDoc();
        Tell(ui, kCouldNotFinishPrinting);
        cleanUp();
        return;
    }

    PageWindow sheet = screen;
    // The flag is tested again after the events because the cancel callback can run inside
    // ProcessEvents.
    sheet.abortProc = [&m, &port] {
        if (m.display.bPrintAborted) return false;
        port.ProcessEvents();
        return m.display.bPrintAborted == 0;
    };
    // This first call handles a cancel that is already waiting, before any drawing starts.
    if (sheet.abortProc()) DrawSheet(m, job->Dc(), sheet);

    if (!job->EndPage()) {
        Tell(ui, StepFailed("EndPage", *job));
        job->AbortDoc();
        // EndDoc is tried only when EndPage succeeded.
        Tell(ui, kCouldNotFinishPrinting);
    } else if (!job->EndDoc()) {
        Tell(ui, StepFailed("EndDoc", *job));
        job->AbortDoc();
        Tell(ui, kCouldNotFinishPrinting);
    }
    cleanUp();
}
