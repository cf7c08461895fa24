#include "platform/qt/qt_printing.h"

#include <QPrinterInfo>

std::vector<std::string> QtPrinterList::PrinterNames() {
    std::vector<std::string> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
    return names;
}
