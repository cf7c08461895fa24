// The page raster as a TIFF file: 8-bit RGB, Deflate-compressed with the
// horizontal predictor where libtiff has the codec (else uncompressed), its
// resolution in dots per inch, written by libtiff onto an OutputFile's
// temporary.
#pragma once

#include <string>

class OutputFile;
class QImage;

// Writes `image` to the open `file`; a failure is recorded in the file (its
// Commit then refuses), with libtiff's messages kept from standard error.
void WriteRgbTiff(OutputFile& file, const QImage& image, int dpi, const std::string& software);
