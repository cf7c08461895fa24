// The printing services over Qt PrintSupport.
#pragma once

#include "platform/printing.h"

class QtPrinterList : public PrinterList {
public:
    std::vector<std::string> PrinterNames() override;
};
