// Printing the page on one landscape sheet: through the system print dialog
// or straight to the first installed PDF printer.
#pragma once

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "render/geometry.h"

class DeviceContext;
class Ui;
class PrintSystem;

inline constexpr int IDD_PRINT_ABORT = 221;
inline constexpr int IDC_PRINT_CANCEL = 1036;

inline constexpr const char* kPrintDocName = "Vorda Plot";
inline constexpr const char* kPrintProgressText = "Preparing to print the requested data, please wait.....";
inline constexpr const char* kNoPdfPrinter = "There was no PDF Print Driver found";
inline constexpr const char* kCouldNotFinishPrinting = "Could not finish printing";

// What printing needs from the windows: the main window's enabled state, the
// modeless progress dialog (template 221) and a chance for the event loop to
// run while the page is drawn.
class PrintProgressPort {
public:
    virtual ~PrintProgressPort() = default;
    virtual void EnableMainWindow(bool enabled) = 0;
    // Shows the progress dialog; its "&Cancel" button runs onCancel.
    virtual void ShowProgressDialog(std::function<void()> onCancel) = 0;
    // Removes the progress dialog if it is shown.
    virtual void DestroyProgressDialog() = 0;
    // Handles the events that are waiting, the progress dialog's among them.
    virtual void ProcessEvents() = 0;
};

// The first printer whose name contains "PDF" (case-sensitive), or "".
std::string FirstPdfPrinter(const std::vector<std::string>& names);

// The page rectangle inside the printable area (horzRes x vertRes pixels at
// dpiX x dpiY) that the printer margins in millimetres leave, 25.4 mm to the
// inch, each margin truncated to whole pixels. A negative margin counts as
// 0 and no margin takes more than a third of the sheet's side.
Rect PrintPageRect(const DefaultsRecord& d, int dpiX, int dpiY, int horzRes, int vertRes);

// Draws the page as a printed sheet on dc: bPrinting set, the page rectangle
// that the printer margins leave inside the device (PrintPageRect), the plots
// recomputed for the sheet and, after it, for the screen. One path for the
// printer, the PDF export and the combined PDF. sheet.nScrollPos is in pixels
// of a window nScreenAreaHeight high.
void DrawSheet(Model& m, DeviceContext& dc, const PageWindow& sheet);

// A page printed at a true depth scale, 1 mm of core on 1/N mm of paper,
// cut into as many sheets as its displayed span needs. Every sheet has the
// columns of the one-sheet page and its headings; the footer band under its
// page rectangle names the depths it shows.
inline constexpr int kMaxScaleDenominator = 1000;
// The N of a scale text "1:N" (spaces around the parts allowed), N from 1 to
// kMaxScaleDenominator; false for any other text.
bool ParseScaleRatio(std::string_view text, int& denominator);
inline constexpr int kMaxSheets = 1000;

struct SheetPlan {
    int nScale = 0;
    int nSheets = 0;               // 0: nothing to draw (see bTooMany)
    bool bTooMany = false;         // the span would take more than kMaxSheets sheets
    double fTop = 0, fBottom = 0;  // the displayed span, mm below the section start
    double fSheetSpan = 0;         // mm of core a full sheet shows
    double fPixelsPerMm = 0;       // device pixels per mm of core
    Rect rcSheet;                  // every sheet's page rectangle, above the footer
    int32_t nFooterHeight = 0;
    SheetSlice slice;  // what every sheet keeps of the one-sheet page
};

// Lays the current section's page out at 1:scale on sheets of dc's size
// (the printer margins of the settings apply); leaves the model as it was.
SheetPlan PlanScaledSheets(Model& m, DeviceContext& dc, int scale);
// "The page would take more than 1000 sheets at 1:N".
std::string TooManySheets(const SheetPlan& plan);
// The depths sheet `index` (from 0) shows, mm below the section start.
void SheetInterval(const SheetPlan& plan, int index, double& top, double& bottom);
// Its footer, in displayed depths: "Depth 480–960 mm, sheet 2 of 3".
std::string SheetFooterText(const Model& m, const SheetPlan& plan, int index);
// Draws sheet `index` of the plan on dc as DrawSheet draws a sheet, with its
// footer and, after the first, a mark in the right margin at the depth where
// the previous sheet ended. The view (zoom, expanded interval) is put back.
void DrawScaledSheet(Model& m, DeviceContext& dc, const PageWindow& window, const SheetPlan& plan, int index);

// "&Print" (bPdf false) and "Print as PDF file" (bPdf true). screen is the
// main window's page (its scroll position is carried over to the sheet).
void PrintPage(Model& m, Ui& ui, PrintSystem& printers, PrintProgressPort& port, const PageWindow& screen,
               bool bPdf);
