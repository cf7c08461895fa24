// Reading written TIFF pages back with libtiff, for the export tests.
#pragma once

#include <tiffio.h>

#include <QImage>
#include <cstdint>
#include <string>
#include <vector>

// The pixels of an 8-bit RGB TIFF as RGB32, read back by libtiff; null when
// it is no such TIFF.
inline QImage ReadRgbTiff(const std::string& path, float& dpi) {
    TIFF* tif = TIFFOpen(path.c_str(), "r");
    if (!tif) return {};
    uint32_t width = 0, height = 0;
    uint16_t bits = 0, samples = 0;
    TIFFGetField(tif, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(tif, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetFieldDefaulted(tif, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(tif, TIFFTAG_SAMPLESPERPIXEL, &samples);
    dpi = 0;
    TIFFGetField(tif, TIFFTAG_XRESOLUTION, &dpi);
    QImage image;
    if (bits == 8 && samples == 3 && width > 0 && height > 0 && width < 30000 && height < 30000) {
        image = QImage(int(width), int(height), QImage::Format_RGB32);
        std::vector<uint8_t> row(std::size_t(TIFFScanlineSize(tif)));
        for (uint32_t y = 0; y < height; ++y) {
            if (TIFFReadScanline(tif, row.data(), y, 0) != 1) {
                image = QImage();
                break;
            }
            for (uint32_t x = 0; x < width; ++x)
                image.setPixel(int(x), int(y), qRgb(row[3 * x], row[3 * x + 1], row[3 * x + 2]));
        }
    }
    TIFFClose(tif);
    return image;
}
