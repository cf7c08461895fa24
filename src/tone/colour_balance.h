// Brightness stretch and colour emphasis of the photograph.
#pragma once

#include "model/model.h"

// Writes the balanced pixels of pPixels into hDib and refreshes hBitmap.
bool ApplyOpticalColourBalance(Model& m, OpticalImage& o);
