// Runs the command line export as the program runs it for `vorda-plot ARGS`.
#pragma once

#include <string>
#include <vector>

#include "output/page_export.h"

inline int RunExport(std::vector<std::string> args) {
    args.insert(args.begin(), "vorda-plot");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return RunExportCommand(int(args.size()), argv.data());
}
