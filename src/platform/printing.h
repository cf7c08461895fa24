// The printing services the program's logic needs.
#pragma once

#include <string>
#include <vector>

class PrinterList {
public:
    virtual ~PrinterList() = default;

    // Names of the printers installed on this machine, in the system's order.
    virtual std::vector<std::string> PrinterNames() = 0;
};
