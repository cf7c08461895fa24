// The command line export: reads a section folder as the menu commands
// would, renders its page and writes it as a PNG image or a one-page
// landscape PDF, with no window and no display.
#pragma once

#include <string>

// True when the arguments ask for the export (or its help) rather than the window.
bool IsExportCommand(int argc, char** argv);
// Runs the export; returns the process exit code.
int RunExportCommand(int argc, char** argv);

// The options of one export, as parsed from the command line.
struct ExportOptions {
    std::string outPath;
    std::string folder;
    int width = 1000;
    int height = 700;
    int dpi = 0;  // 0: 96 for PNG, 600 for PDF
    int zoom = 1;
    int scroll = 0;
    bool expanded = false;
    double expandTop = 0, expandBottom = 0;
    int overlay = 0;  // 0 none, 1 OR, 2 AND
    bool help = false;
};

// Parses the arguments after the program name; false with a message in error.
bool ParseExportArguments(int argc, char** argv, ExportOptions& options, std::string& error);
// The text of --help.
std::string ExportHelpText();
