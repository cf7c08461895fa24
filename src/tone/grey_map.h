// Grey mapping of a radiograph: histogram limits and the 16-bit to 8-bit map.
#pragma once

#include "model/model.h"

// Histogram and default lower/upper limits of entry nRegion of rgRegion.
void ComputeRegionLimits(Model& m, RadiographImage& r, int nRegion);

// Writes the grey pixels of the radiograph into hDib and refreshes hBitmap.
// Returns false when memory for the images could not be had.
bool ApplyRadiographGreyMap(Model& m, RadiographImage& r);
