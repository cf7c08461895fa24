// Grey mapping of a radiograph: histogram limits and the 16-bit to 8-bit map.
//
// Both radiograph readers (TIFF and raw) share the steps around the pixels:
// AllocateRadiographImage before filling pSamples, FinishRadiograph after.
#pragma once

#include <array>
#include <cstdint>

#include "model/model.h"

class Ui;

// Display pixel 0xFFgggggg of every sample value, g = (sample - lower) *
// 255 / (upper - lower) held within 0..255 (a zero span counts as 1).
// Computed wide: user limits may be any 32-bit values.
using GreyTable = std::array<uint32_t, 65536>;
void BuildGreyTable(int32_t lower, int32_t upper, GreyTable& table);

// Histogram and default lower/upper limits of entry nRegion of rgRegion.
void ComputeRegionLimits(Model& m, RadiographImage& r, int nRegion);

// Writes the grey pixels of the radiograph into hDib and refreshes hBitmap.
// Returns false when memory for the images could not be had.
bool ApplyRadiographGreyMap(Model& m, RadiographImage& r);

// Sets nWidth/nHeight and allocates hDib and pSamples (contents of
// pSamples uninitialised). On failure releases both and returns false.
bool AllocateRadiographImage(RadiographImage& r, int32_t width, int32_t height);

// The steps after the samples are in pSamples and nMaxValue holds the
// largest sample. minSample is the smallest sample now stored: above 32768
// the offset-binary correction subtracts 32768 from every sample and from
// nMaxValue. Then region 0 covers the image with automatic limits, entries
// 1-7 take them, the data region spans the image, the grey map fills hDib
// and hBitmap, and the page is marked for redrawing. Returns false (having
// released the record's memory) when the display images could not be had;
// the caller reports it.
bool FinishRadiograph(Model& m, Ui& ui, RadiographImage& r, int32_t minSample);

// Asks the system to back a freshly allocated image of many megabytes with
// large pages before it is first written: filling it then takes far fewer
// page faults. Only a hint; harmless where unsupported.
void AdviseLargeImage(void* p, std::size_t bytes);
