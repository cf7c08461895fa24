// The printing services the program's logic needs: the installed printers,
// the system print dialog and a printer's page to draw on.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

class DeviceContext;

// The depth scales the print dialog offers, as N of 1:N; 0 fits the page on
// one sheet.
inline constexpr int kPrintScaleChoices[] = {0, 1, 2, 5, 10, 20, 50, 100, 200, 500, 1000};

class PrinterList {
public:
    virtual ~PrinterList() = default;

    // Names of the printers installed on this machine, in the system's order.
    virtual std::vector<std::string> PrinterNames() = 0;
};

// One print job on one printer, with a landscape page. The document and
// page steps return false on failure; LastError then gives the platform's
// error code and, where it has one, its text.
class PrinterJob {
public:
    virtual ~PrinterJob() = default;

    virtual bool StartDoc(std::string_view docName) = 0;
    virtual bool StartPage() = 0;
    // What the page is drawn with between StartPage and EndPage: device
    // pixels of the printable area, its resolution and size in GetDeviceCaps.
    virtual DeviceContext& Dc() = 0;
    virtual bool EndPage() = 0;
    virtual bool EndDoc() = 0;
    // Drops the document: nothing of it is printed. Safe to call more than once.
    virtual void AbortDoc() = 0;

    virtual int LastError() const = 0;
    virtual std::string LastErrorText() const = 0;

    // The depth scale chosen for this job, N of 1:N: the page then takes as
    // many pages of the job as it needs. 0 (a job without a dialog too): the
    // page fits one sheet.
    virtual int ScaleDenominator() const { return 0; }
};

class PrintSystem : public PrinterList {
public:
    // The system print dialog (no owner, one copy, no page ranges or
    // selection), with a choice of the depth scale (kPrintScaleChoices).
    // Returns a job on the chosen printer, set to landscape, or nullptr when
    // the dialog was cancelled or failed.
    virtual std::unique_ptr<PrinterJob> PrintDialog() = 0;
    // A job straight on the named printer, set to landscape, without a
    // dialog and without changing the system's default printer; nullptr when
    // the printer cannot be opened.
    virtual std::unique_ptr<PrinterJob> OpenPrinter(const std::string& name) = 0;
};
