// Reads a section's photograph or radiograph TIFF into the current section.
#pragma once

#include <string>

#include "model/model.h"

class Ui;

enum class ImageKind { Optical, Radiograph };

// Lets the user pick the file, then reads it as ReadTiffPath does. Returns 0
// when cancelled or refused (the user has been told), nonzero otherwise.
int ReadTiffFile(Model& m, Ui& ui, ImageKind kind);

// Reads a chosen file: records its folder in szLastFolder, parses it and
// fills the image record. Nonzero without a message when the file cannot be
// opened; 0 after a message when it is refused.
int ReadTiffPath(Model& m, Ui& ui, ImageKind kind, const std::string& path);

// The quarter-turned samples of a radiograph file alone, without the grey
// map: fills pSamples, nWidth, nHeight and nMaxValue of r, offset-binary
// corrected, and the smallest sample; the file is read into `buffer`.
// Returns nullptr, or the message a read would show. Used to measure the
// reader.
const char* LoadRadiographSamples(const std::string& path, HeapArray<uint8_t>& buffer, RadiographImage& r,
                                  int32_t& minSample);
