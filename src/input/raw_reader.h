// Reads a radiograph stored as raw detector text (*.raw).
#pragma once

#include <string>

#include "model/model.h"

class Ui;

// Lets the user pick the file, then reads it as ReadRawPath does.
int ReadRawRadiograph(Model& m, Ui& ui, bool bMaxRes);

// Reads a chosen raw file into radiograph slot 0 of the current section at
// high (bMaxRes = false) or maximum resolution.
int ReadRawPath(Model& m, Ui& ui, bool bMaxRes, const std::string& path);
