// Reads document.txt of the folder of the last image read.
#pragma once

#include <string>

#include "model/model.h"

class Ui;

inline constexpr const char* kCoreDetailsMissingMessage =
    "Warning - the file 'document.txt' containing the Core details was not found";

// Returns 1 when the file was read, 0 when it was not found (after a
// warning). Sets szMainTitle, the main title's x1 and its font size; placing
// the title's y1 and measuring its box need a device and are the caller's.
int ReadCoreDetails(Model& m, Ui& ui);

// The two values of a folder's document.txt that order the sections of a
// core: the run line's section column and the XRF start coordinate (mm).
// Reads the file as ReadCoreDetails does and changes nothing.
struct CoreDetailsKeys {
    bool bFound = false;  // the file was read
    std::string section;  // empty when the file has no run line
    bool bStart = false;  // a start coordinate was read
    float fStart = 0;
};
CoreDetailsKeys PeekCoreDetails(const std::string& folder);
