/*
 * Turns the page into printer output, either as one sheet fitted to the device or, at a depth
 * scale 1:N, as a run of sheets. PrintPage drives the job: it opens a printer, shows the progress
 * dialog, plans the sheets once the first page has started, and hands them to DrawSheet or
 * DrawScaledSheet. Both drawing functions work by changing the shared display state in the model,
 * calling DrawPage and setting bRecalcPlots again for the screen. The SheetPlan from
 * PlanScaledSheets must therefore exist before SheetInterval, the footer text or a scaled sheet
 * can use it.
 */
#include "app/print_page.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <memory>

#include "app/view.h"
#include "model/number_text.h"
#include "platform/device_context.h"
#include "platform/printing.h"
#include "platform/ui.h"
#include "render/core_layout.h"
#include "render/page.h"

namespace {

constexpr const char* kDefaultCaption = "Error";

// Works in 64 bits so that the product cannot overflow, and multiplies by 10 / 254 to stay in
// integers: 10 mm at 300 dpi is 30000 / 254 = 118 pixels. The cap of a third of the extent means
// two opposite margins still leave at least a third of the sheet between them.
int32_t MarginPixels(int dpi, int mm, int extent) {
    const int64_t px = int64_t(std::max(dpi, 0)) * std::max(mm, 0) * 10 / 254;
    return int32_t(std::min<int64_t>(px, std::max(extent, 0) / 3));
}

void Tell(Ui& ui, const std::string& text) { ui.MessageBox(text, kDefaultCaption, MB_OK); }

// Reads the job's last error, so callers build this text before they call AbortDoc or anything
// else on the job.
std::string StepFailed(const char* step, const PrinterJob& job) {
    char text[96];
    std::snprintf(text, sizeof text, "%s failed, error:- %d\r\n", step, job.LastError());
    return text + job.LastErrorText();
}

}  // namespace

std::string FirstPdfPrinter(const std::vector<std::string>& names) {
    for (const std::string& n : names)
        if (n.find("PDF") != std::string::npos) return n;
    return {};
}

Rect PrintPageRect(const DefaultsRecord& d, int dpiX, int dpiY, int horzRes, int vertRes) {
    // Right and bottom are coordinates, not sizes: a right margin of 118 pixels on a width of 3000
    // gives right = 2882.
    return Rect{MarginPixels(dpiX, d.nMarginLeft, horzRes), MarginPixels(dpiY, d.nMarginTop, vertRes),
                horzRes - MarginPixels(dpiX, d.nMarginRight, horzRes),
                vertRes - MarginPixels(dpiY, d.nMarginBottom, vertRes)};
}

void DrawSheet(Model& m, DeviceContext& dc, const PageWindow& sheet) {
    DisplayState& d = m.display;
    d.bPrinting = 1;
    d.rcPage = PrintPageRect(m.defaults, dc.GetDeviceCaps(LOGPIXELSX), dc.GetDeviceCaps(LOGPIXELSY),
                             dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES));
    d.bRecalcPlots = 1;
    DrawPage(m, dc, sheet);
    // The screen layout is computed anew at the next paint.
    d.bPrinting = 0;
    d.bRecalcPlots = 1;
}

namespace {

constexpr double kMmPerInch = 25.4;

// A depth as the footer shows it: whole millimetres, else one decimal.
std::string FooterDepth(double v) {
    char text[48];
    // The bound sends very large and infinite values to the one-decimal form. 480 prints as "480",
    // 480.5 as "480.5", and 480.04 as "480.0" because it is not whole.
    if (std::fabs(v) < 1e12 && v == std::floor(v))
        std::snprintf(text, sizeof text, "%.0f", v);
    else
        std::snprintf(text, sizeof text, "%.1f", v);
    return text;
}

// The footer and the mark where the previous sheet ended.
void DrawSheetMarks(Model& m, DeviceContext& dc, const SheetPlan& plan, int index) {
    // The area top and right margin come from the display state, so this has to run after DrawPage
    // has laid out the same sheet.
    const DisplayState& d = m.display;
    const FontSpec oldFont = dc.SelectFont(MakeLabelFont(dc));
    dc.SetTextColor(m.defaults.crText);
    dc.SetBkMode(TRANSPARENT);
    Rect band{plan.rcSheet.left, plan.rcSheet.bottom, plan.rcSheet.right,
              plan.rcSheet.bottom + plan.nFooterHeight};
    dc.DrawText(SheetFooterText(m, plan, index), band, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
    dc.SelectFont(oldFont);
    if (index == 0) return;
    // A filled arrowhead in the right margin, its tip on the top line of the
    // core area: the depth at which this sheet joins the previous one.
    const int32_t y0 = plan.rcSheet.top + d.nAreaTop;
    const int32_t x1 = plan.rcSheet.right - d.nRightMargin;
    const int32_t size = std::max(d.nRightMargin * 2 / 3, 2);
    const PenSpec oldPen = dc.SelectPen({PS_SOLID, 1, m.defaults.crAxis});
    // Built from vertical strokes that grow to the right: k = 0 runs from y0 to y0 + 1, k = 4 from
    // y0 - 2 to y0 + 3. A right margin of 30 pixels gives 20 strokes.
    for (int32_t k = 0; k < size; ++k) {
        dc.MoveTo(x1 + 1 + k, y0 - k / 2);
        dc.LineTo(x1 + 1 + k, y0 + k / 2 + 1);
    }
    dc.SelectPen(oldPen);
}

}  // namespace

std::string TooManySheets(const SheetPlan& plan) {
    return "The page would take more than " + std::to_string(kMaxSheets) +
           " sheets at 1:" + std::to_string(plan.nScale);
}

// Lays out the one-sheet page on the live display state, then divides its span by the depth one
// sheet can hold. At 600 dpi and 1:5 there are 600 / 25.4 / 5 = 4.724 pixels per mm, so an area of
// 2268 pixels holds 480 mm, and a span of 1200 mm takes ceil(2.5) = 3 sheets.
SheetPlan PlanScaledSheets(Model& m, DeviceContext& dc, int scale) {
    SheetPlan plan;
    plan.nScale = std::clamp(scale, 1, kMaxScaleDenominator);
    DisplayState& d = m.display;
    // A full copy, because the layout calls below write to the display state. It also supplies the
    // user's expanded interval for the plan and is put back on the single way out.
    const DisplayState saved = d;
    d.bPrinting = 1;
    d.nZoom = 1;
    const int dpiY = dc.GetDeviceCaps(LOGPIXELSY);
    d.rcPage = PrintPageRect(m.defaults, dc.GetDeviceCaps(LOGPIXELSX), dpiY, dc.GetDeviceCaps(HORZRES),
                             dc.GetDeviceCaps(VERTRES));
    // The one-sheet page: its columns and plot ranges are every sheet's.
    PageRender r;
    ComputeMargins(m, dc, MakeTitleFont(dc));
    TakePageRect(m, PageWindow{});
    // ComputeSpan has to run before fDisplaySpan is tested. When a test fails, nSheets stays 0
    // with bTooMany false, and PrintPage then draws the page through DrawSheet.
    const bool span = ComputeSpan(m) && std::isfinite(d.fDisplaySpan) && d.fDisplaySpan > 0 && dpiY > 0;
    if (span) {
        ComputeCoreArea(m, r);
        plan.slice.nOpticalWidth = OpticalColumnWidth(m);
        plan.slice.nRadiographWidth = RadiographColumnWidth(m);
        plan.slice.nRangeFirst = d.nFirstIncrement;
        plan.slice.nRangeLast = d.nLastIncrement;
        plan.slice.bRangeExpanded = saved.bExpanded != 0;
        plan.slice.fRangeTop = saved.fExpandTop;
        plan.slice.fRangeBottom = saved.fExpandBottom;
        plan.slice.bAllMajorTicks = saved.bExpanded != 0;
        // Without an expanded interval the plan starts at 0, the section start; with one, it
        // covers just that interval.
        plan.fTop = saved.bExpanded ? double(saved.fExpandTop) : 0.0;
        plan.fBottom = plan.fTop + double(d.fDisplaySpan);

        const FontSpec oldFont = dc.SelectFont(MakeLabelFont(dc));
        plan.nFooterHeight = 2 * std::max(dc.GetTextMetrics().tmHeight, 1);
        dc.SelectFont(oldFont);
        plan.rcSheet = d.rcPage;
        plan.rcSheet.bottom -= plan.nFooterHeight;
        // The first sheet's core area, with the information box under it.
        int64_t area = int64_t(plan.rcSheet.bottom) - plan.rcSheet.top - d.nAreaTop - d.nBottomMargin;
        if (d.bSmoothPoints) area += kSmoothLabelPadding - d.nTextHeight;
        plan.fPixelsPerMm = dpiY / kMmPerInch / plan.nScale;
        // Rounding down to whole millimetres puts the joints between sheets a whole number of
        // millimetres apart. The minimum of 1 keeps the division below valid when the area is tiny
        // or negative.
        plan.fSheetSpan = std::max(std::floor(double(area) / plan.fPixelsPerMm), 1.0);
        // The small subtraction keeps rounding noise from adding a sheet: a quotient of
        // 2.0000000001 still gives 2. The count is compared as a double, so a huge value never
        // reaches the conversion to int.
        const double sheets = std::ceil((plan.fBottom - plan.fTop) / plan.fSheetSpan - 1e-9);
        if (sheets > kMaxSheets)
            plan.bTooMany = true;
        else
            plan.nSheets = std::max(int(sheets), 1);
    }
    d = saved;
    return plan;
}

void SheetInterval(const SheetPlan& plan, int index, double& top, double& bottom) {
    top = plan.fTop + index * plan.fSheetSpan;
    // The last sheet stops at the end of the span: with 480 mm sheets and a span of 1200 mm, index
    // 2 covers 960 to 1200, not 1440.
    bottom = std::min(top + plan.fSheetSpan, plan.fBottom);
}

std::string SheetFooterText(const Model& m, const SheetPlan& plan, int index) {
    double top, bottom;
    SheetInterval(plan, index, top, bottom);
    // The page's axis: the current section's, or on a core page the core's top.
    const double start = AxisStartDepth(m);
    return "Depth " + FooterDepth(start + top) + "\u2013" + FooterDepth(start + bottom) + " mm, sheet " +
           std::to_string(index + 1) + " of " + std::to_string(plan.nSheets);
}

// Presents one sheet's depths to DrawPage as if the user had expanded that interval, so the
// ordinary page drawing serves each sheet. The view fields it overwrites are saved first and put
// back after the marks are drawn.
void DrawScaledSheet(Model& m, DeviceContext& dc, const PageWindow& window, const SheetPlan& plan,
                     int index) {
    DisplayState& d = m.display;
    const int32_t zoom = d.nZoom, expanded = d.bExpanded, first = d.nFirstIncrement, last = d.nLastIncrement;
    const float top = d.fExpandTop, bottom = d.fExpandBottom, span = d.fDisplaySpan;

    double a, b;
    SheetInterval(plan, index, a, b);
    d.bPrinting = 1;
    d.nZoom = 1;
    d.rcPage = plan.rcSheet;
    d.bExpanded = 1;
    d.fExpandTop = float(a);
    d.fExpandBottom = float(b);
    ExpandIncrements(m, a, b, d.nFirstIncrement, d.nLastIncrement);
    PageWindow sheet = window;
    // The interval already selects the depths, so the window's scroll position must not shift them
    // again.
    sheet.nScrollPos = 0;
    sheet.sheet = plan.slice;
    // Sized from this sheet's own interval to hold the scale on a short last sheet: 240 mm at
    // 4.724 pixels per mm is about 1134 pixels, not the full area.
    sheet.sheet.nAreaHeight = std::max(RoundToInt((b - a) * plan.fPixelsPerMm), 1);
    sheet.sheet.bPageItems = index == 0;
    d.bRecalcPlots = 1;
    DrawPage(m, dc, sheet);
    // An empty abortProc means nothing can cancel the drawing. After a cancel the marks are left
    // out.
    if (!sheet.abortProc || sheet.abortProc()) DrawSheetMarks(m, dc, plan, index);

    d.nZoom = zoom;
    d.bExpanded = expanded;
    d.nFirstIncrement = first;
    d.nLastIncrement = last;
    d.fExpandTop = top;
    d.fExpandBottom = bottom;
    d.fDisplaySpan = span;
    d.bPrinting = 0;
    d.bRecalcPlots = 1;
}

void PrintPage(Model& m, Ui& ui, PrintSystem& printers, PrintProgressPort& port, const PageWindow& screen,
               bool bPdf) {
    DisplayState& d = m.display;
    std::string pdfPrinter;
    if (bPdf) {
        // Checked before the wait cursor and the job exist, so this return has nothing to clean
        // up.
        pdfPrinter = FirstPdfPrinter(printers.PrinterNames());
        if (pdfPrinter.empty()) {
            Tell(ui, kNoPdfPrinter);
            return;
        }
    }

    ui.SetCursor(CursorKind::Wait);
    std::unique_ptr<PrinterJob> job = bPdf ? printers.OpenPrinter(pdfPrinter) : printers.PrintDialog();
    bool progressShown = false;
    // Shared by the exits from here on. It captures progressShown by reference, so it sees the
    // value at the time of the call and leaves the main window and dialog alone if the dialog was
    // never shown.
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

    d.bPrintAborted = 0;
    PrinterJob* current = job.get();
    // Runs from inside ProcessEvents while a sheet is being drawn. It holds a plain pointer to the
    // job, so it must not run once cleanUp has reset the job.
    port.ShowProgressDialog([&m, &port, current] {
        current->AbortDoc();
        m.display.bPrinting = 0;
        m.display.bPrintAborted = 1;
        port.EnableMainWindow(true);
        port.DestroyProgressDialog();
    });
    progressShown = true;
    // Events are handled during drawing, so the main window is disabled to keep the user from
    // changing the model halfway through a sheet.
    port.EnableMainWindow(false);

    if (!job->StartDoc(kPrintDocName)) {
        Tell(ui, StepFailed("StartDoc", *job));
        Tell(ui, kCouldNotFinishPrinting);
        cleanUp();
        return;
    }
    PageWindow sheet = screen;
    // False tells the drawing to stop. The flag is tested again after ProcessEvents because Cancel
    // may have been pressed in that very call.
    sheet.abortProc = [&m, &port] {
        if (m.display.bPrintAborted) return false;
        port.ProcessEvents();
        return m.display.bPrintAborted == 0;
    };
    // At a depth scale the page takes as many pages of the job as it needs.
    const int scale = job->ScaleDenominator();
    SheetPlan plan;
    int pages = 1;
    for (int k = 0; k < pages; ++k) {
        if (!job->StartPage()) {
            Tell(ui, "StartPage failed");
            job->AbortDoc();
            Tell(ui, kCouldNotFinishPrinting);
            cleanUp();
            return;
        }
        // Planning needs the job's device context and happens once, on the first page. It then
        // raises the loop's limit from 1 to the planned count.
        if (k == 0 && scale > 0) {
            plan = PlanScaledSheets(m, job->Dc(), scale);
            if (plan.bTooMany) {
                Tell(ui, TooManySheets(plan));
                job->AbortDoc();
                Tell(ui, kCouldNotFinishPrinting);
                cleanUp();
                return;
            }
            pages = std::max(plan.nSheets, 1);
        }
        if (sheet.abortProc()) {
            if (plan.nSheets > 0)
                DrawScaledSheet(m, job->Dc(), sheet, plan, k);
            else
                DrawSheet(m, job->Dc(), sheet);
        }
        if (!job->EndPage()) {
            Tell(ui, StepFailed("EndPage", *job));
            job->AbortDoc();
            Tell(ui, kCouldNotFinishPrinting);
            cleanUp();
            return;
        }
    }
    if (!job->EndDoc()) {
        Tell(ui, StepFailed("EndDoc", *job));
        job->AbortDoc();
        Tell(ui, kCouldNotFinishPrinting);
    }
    cleanUp();
}

// Accepts "1:5" as 5 and refuses "2:5", "1:0" and "1:1001". On refusal the caller's denominator is
// left untouched.
bool ParseScaleRatio(std::string_view text, int& denominator) {
    const std::size_t colon = text.find(':');
    if (colon == std::string_view::npos || WholeNumberOf(text.substr(0, colon)) != 1) return false;
    const int n = WholeNumberOf(text.substr(colon + 1));
    if (n < 1 || n > kMaxScaleDenominator) return false;
    denominator = n;
    return true;
}
