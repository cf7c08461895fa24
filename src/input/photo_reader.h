// PNG and JPEG images of a section folder, decoded by libpng and
// libjpeg-turbo from a file held whole in memory. They deliver file rows as
// LibraryTiff does, so the photograph and radiograph rules of the TIFF
// reader (quarter turn, halving, limits) apply to them unchanged.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/model.h"

enum class PhotoFormat { None, Png, Jpeg };

// By the name's extension, without case: .png, or .jpg and .jpeg.
PhotoFormat PhotoFormatOfName(std::string_view fileName);

// The Orientation tag (1 to 8) of an Exif block's IFD0 (a TIFF header and
// directory, as in a PNG's eXIf chunk); 1 when there is none or it is
// damaged. Reads only within the `size` bytes.
int ExifOrientation(const uint8_t* block, std::size_t size);
// The same of a JPEG's first Exif block (APP1).
int JpegExifOrientation(const uint8_t* data, std::size_t size);

class PhotoDecoder {
public:
    PhotoDecoder(const uint8_t* data, std::size_t size, PhotoFormat format, std::string name);

    // Reads the header, checks the samples and sizes against the slot before
    // anything is allocated, and decodes the image. False with the reason;
    // noMemory is set when the image would need more memory than it may
    // have or than its compressed bytes can hold.
    bool Decode(bool radiograph, bool& noMemory);

    // The image as it is meant to be seen, the Exif orientation of a JPEG's
    // APP1 block or a PNG's eXIf chunk applied (a radiograph is never turned).
    uint32_t width = 0, length = 0;
    // Grey samples of 8 bits, widened to 16 (times 257) for a radiograph.
    bool eightBit = false;
    // No float samples here (the rows' reader asks, as of libtiff's).
    bool floating = false;
    bool ScanFloatRange() { return true; }
    // The next row, in the form LibraryTiff gives it: width little-endian
    // 16-bit grey samples, or width red, green, blue bytes.
    bool NextGreyRow(uint8_t* out);
    bool NextRgbRow(uint8_t* out);
    bool GreyRows(uint32_t n, uint8_t* out) {
        for (uint32_t k = 0; k < n; ++k)
            if (!NextGreyRow(out + std::size_t(k) * 2 * width)) return false;
        return true;
    }
    bool ReadRemainingRows() { return true; }

    // "name: 8-bit RGB PNG, 1200 x 9000 - reason", the second line of a refusal.
    std::string Explanation() const;
    std::string reason;

private:
    bool DecodePng(bool radiograph, bool& noMemory);
    bool DecodeJpeg(bool radiograph, bool& noMemory);
    bool CheckSize(bool radiograph, uint64_t storedPixels, uint64_t decodedBytes, uint64_t compressedBytes,
                   uint64_t ratio, bool& noMemory);
    std::string Describe() const;

    const uint8_t* data_;
    std::size_t size_;
    PhotoFormat format_;
    std::string name_;
    bool described_ = false;
    std::string colour_;  // "8-bit RGB", as the header says
    uint32_t storedWidth_ = 0, storedLength_ = 0;
    int orientation_ = 1;
    // The decoded pixels as stored: storedLength_ rows of storedWidth_
    // pixels of channels_ bytes (1 grey byte, 2 grey bytes in host order, or 3 RGB bytes).
    HeapArray<uint8_t> pixels_;
    int channels_ = 3;
    bool sixteen_ = false;
    uint32_t row_ = 0;
};
