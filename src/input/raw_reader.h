// Reads a radiograph stored as raw detector text (*.raw).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/model.h"

class Ui;

// Lets the user pick the file, then reads it as ReadRawPath does.
int ReadRawRadiograph(Model& m, Ui& ui, bool bMaxRes);

// Reads a chosen raw file into radiograph slot 0 of the current section at
// high (bMaxRes = false) or maximum resolution.
int ReadRawPath(Model& m, Ui& ui, bool bMaxRes, const std::string& path);

// The layout of a raw text: nLines is the number of LF characters, nValues
// the number of TABs before the first LF (the values taken from every line).
struct RawLayout {
    std::size_t nLines = 0;
    std::size_t nValues = 0;
};
RawLayout ScanRawLayout(const char* text, std::size_t size);

// Decodes the text into r.pSamples, which holds r.nWidth x r.nHeight samples
// with r.nHeight = nValues x nRowsPerValue: each group of nLinesPerColumn
// lines is summed (modulo 65536) into one column, right to left, and each
// value is spread over nRowsPerValue rows stepping toward the next. Sets
// nMaxValue and returns the smallest group value (64000 when none is
// smaller), or -1 when the sizes do not fit or memory ran out. Lines missing
// at the end of the text read as zeros.
int32_t DecodeRawText(const char* text, std::size_t size, std::size_t nValues, int nRowsPerValue,
                      int nLinesPerColumn, RadiographImage& r);
