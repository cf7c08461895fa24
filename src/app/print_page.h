// Printing the page on one landscape sheet: through the system print dialog
// or straight to the first installed PDF printer.
#pragma once

#include <functional>
#include <string>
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

// "&Print" (bPdf false) and "Print as PDF file" (bPdf true). screen is the
// main window's page (its scroll position is carried over to the sheet).
void PrintPage(Model& m, Ui& ui, PrintSystem& printers, PrintProgressPort& port, const PageWindow& screen,
               bool bPdf);
