// The printing services over Qt PrintSupport and CUPS.
#pragma once

#include <QString>

#include "platform/printing.h"

// Resolution of the printed page: fine enough for every image at its own
// resolution, bounded so the page's raster work stays within memory.
inline constexpr int kPrintDpi = 600;

class QtPrinterList : public PrinterList {
public:
    std::vector<std::string> PrinterNames() override;
};

// A job draws the page into a PDF file of its own and hands that to the CUPS
// queue only when the document ends, so a cancelled job prints nothing. When
// the print dialog chose "Print to File" the PDF is written to that file.
class QtPrintSystem : public PrintSystem {
public:
    std::vector<std::string> PrinterNames() override;
    std::unique_ptr<PrinterJob> PrintDialog() override;
    std::unique_ptr<PrinterJob> OpenPrinter(const std::string& name) override;

private:
    int lastScale_ = 0;  // the dialog offers the scale chosen last
};

// A job on the named CUPS queue, or into outputFile when that is not empty;
// scale is the job's depth scale (N of 1:N, 0 fits one sheet).
std::unique_ptr<PrinterJob> MakeQtPrinterJob(const QString& printer, const QString& outputFile,
                                             int scale = 0);
