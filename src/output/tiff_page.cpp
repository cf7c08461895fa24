/*
 * Encodes a QImage as an 8-bit RGB TIFF, with libtiff doing the format and the callbacks here
 * doing the input and output on the OutputFile's descriptor. A TiffSink on the stack of
 * WriteRgbTiff is the state they share, so it has to outlive the TIFF handle. Failures meet in the
 * OutputFile: write errors are recorded there at once, libtiff's own message only at the end if
 * nothing else was.
 */
#include "output/tiff_page.h"

#include <tiffio.h>
#include <unistd.h>

#include <QImage>
#include <cerrno>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <vector>

#include "model/output_file.h"

namespace {

// libtiff writes through these onto the temporary's descriptor; it seeks
// back to finish the header, so writes go at a position of their own.
struct TiffSink {
    OutputFile& file;
    uint64_t position = 0;
    // End of the furthest write, which serves as the file size. After 1000 bytes, a seek to 4 and
    // a 4-byte write leave position at 8 and extent at 1000.
    uint64_t extent = 0;
    std::string libraryError;
};

tmsize_t SinkRead(thandle_t h, void* buf, tmsize_t size) {
    auto* s = static_cast<TiffSink*>(h);
    if (size <= 0) return 0;
    const ssize_t got = ::pread(s->file.Fd(), buf, std::size_t(size), off_t(s->position));
    if (got <= 0) return 0;
    s->position += uint64_t(got);
    return tmsize_t(got);
}

tmsize_t SinkWrite(thandle_t h, void* buf, tmsize_t size) {
    auto* s = static_cast<TiffSink*>(h);
    if (size <= 0) return 0;
    const auto* p = static_cast<const char*>(buf);
    std::size_t left = std::size_t(size);
    while (left > 0) {
        // pwrite may take only part of the buffer or be interrupted by a signal, so the loop goes
        // on until nothing is left.
        const ssize_t n = ::pwrite(s->file.Fd(), p, left, off_t(s->position));
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            s->file.Fail(n < 0 ? std::strerror(errno) : "nothing could be written");
            return tmsize_t(-1);
        }
        p += n;
        left -= std::size_t(n);
        s->position += uint64_t(n);
    }
    if (s->position > s->extent) s->extent = s->position;
    return size;
}

toff_t SinkSeek(thandle_t h, toff_t off, int whence) {
    auto* s = static_cast<TiffSink*>(h);
    const uint64_t base = whence == SEEK_CUR ? s->position : whence == SEEK_END ? s->extent : 0;
    if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return toff_t(-1);
    // toff_t is unsigned, so a negative offset arrives wrapped and the sum wraps back: extent 1000
    // with -4 from SEEK_END gives 996.
    s->position = base + off;
    return s->position;
}

int SinkClose(thandle_t) { return 0; }  // the descriptor is the OutputFile's
toff_t SinkSize(thandle_t h) { return static_cast<TiffSink*>(h)->extent; }
// Returning 0 declines memory mapping, which leaves libtiff with the read callback.
int SinkMap(thandle_t, void**, toff_t*) { return 0; }
void SinkUnmap(thandle_t, void*, toff_t) {}

int OnError(TIFF*, void* user, const char*, const char* fmt, va_list ap) {
    auto* s = static_cast<TiffSink*>(user);
    // Keeps the first message, since later ones may only follow from it. The nonzero return stops
    // libtiff from passing the error on to its global handler.
    if (s->libraryError.empty()) {
        char text[256];
        std::vsnprintf(text, sizeof text, fmt, ap);
        s->libraryError = text;
    }
    return 1;
}

int OnWarning(TIFF*, void*, const char*, const char*, va_list) { return 1; }

}  // namespace

void WriteRgbTiff(OutputFile& file, const QImage& image, int dpi, const std::string& software) {
    // Also keeps width above zero for the strip size division below.
    if (image.isNull() || image.width() < 1 || image.height() < 1) {
        file.Fail("the page has no pixels");
        return;
    }
    TiffSink sink{file, 0, 0, {}};
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        file.Fail("Could not allocate memory");
        return;
    }
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, &sink);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, &sink);
    TIFF* tif = TIFFClientOpenExt(file.Target().c_str(), "wl", &sink, SinkRead, SinkWrite, SinkSeek,
                                  SinkClose, SinkSize, SinkMap, SinkUnmap, options);
    // libtiff has copied the handlers by now, so the options can go whether or not the open
    // succeeded.
    TIFFOpenOptionsFree(options);
    if (!tif) {
        file.Fail(sink.libraryError.empty() ? "the TIFF could not be started" : sink.libraryError);
        return;
    }
    const uint32_t width = uint32_t(image.width()), height = uint32_t(image.height());
    // Deflate is optional in a libtiff build; without it the pixels are stored uncompressed.
    const bool deflate = TIFFIsCODECConfigured(COMPRESSION_ADOBE_DEFLATE) != 0;
    bool ok = TIFFSetField(tif, TIFFTAG_IMAGEWIDTH, width) &&
              TIFFSetField(tif, TIFFTAG_IMAGELENGTH, height) &&
              TIFFSetField(tif, TIFFTAG_BITSPERSAMPLE, uint16_t(8)) &&
              TIFFSetField(tif, TIFFTAG_SAMPLESPERPIXEL, uint16_t(3)) &&
              TIFFSetField(tif, TIFFTAG_PHOTOMETRIC, uint16_t(PHOTOMETRIC_RGB)) &&
              TIFFSetField(tif, TIFFTAG_PLANARCONFIG, uint16_t(PLANARCONFIG_CONTIG)) &&
              TIFFSetField(tif, TIFFTAG_ORIENTATION, uint16_t(ORIENTATION_TOPLEFT)) &&
              TIFFSetField(tif, TIFFTAG_COMPRESSION,
                           uint16_t(deflate ? COMPRESSION_ADOBE_DEFLATE : COMPRESSION_NONE)) &&
              TIFFSetField(tif, TIFFTAG_RESOLUTIONUNIT, uint16_t(RESUNIT_INCH)) &&
              TIFFSetField(tif, TIFFTAG_XRESOLUTION, float(dpi)) &&
              TIFFSetField(tif, TIFFTAG_YRESOLUTION, float(dpi)) &&
              TIFFSetField(tif, TIFFTAG_SOFTWARE, software.c_str());
    // The predictor tag belongs to the codec, so it can be set only after the compression. It
    // stores differences along a row: reds 200, 201, 203 become 200, 1, 2.
    if (ok && deflate) ok = TIFFSetField(tif, TIFFTAG_PREDICTOR, uint16_t(PREDICTOR_HORIZONTAL));
    // Strips of about 64 KB of pixels.
    if (ok)
        ok = TIFFSetField(tif, TIFFTAG_ROWSPERSTRIP, TIFFDefaultStripSize(tif, (64u << 10) / (3 * width)));
    // Row by row: a large page is not held twice.
    const QImage source = image.format() == QImage::Format_RGB32 || image.format() == QImage::Format_ARGB32
                              ? image
                              : image.convertToFormat(QImage::Format_RGB32);
    std::vector<uint8_t> row(std::size_t(width) * 3);
    for (uint32_t y = 0; ok && y < height && !file.Failed(); ++y) {
        // The cast holds because source is in one of the two 32-bit formats; alpha is dropped.
        const auto* line = reinterpret_cast<const QRgb*>(source.constScanLine(int(y)));
        for (uint32_t x = 0; x < width; ++x) {
            row[3 * x] = uint8_t(qRed(line[x]));
            row[3 * x + 1] = uint8_t(qGreen(line[x]));
            row[3 * x + 2] = uint8_t(qBlue(line[x]));
        }
        ok = TIFFWriteScanline(tif, row.data(), y, 0) == 1;
    }
    // The directory goes out with the flush; its failure is the file's.
    if (ok && !file.Failed()) ok = TIFFFlush(tif) == 1;
    // Runs after a failure too, and may still write through the sink, so the final check has to
    // come after it.
    TIFFClose(tif);
    if (!ok && !file.Failed())
        file.Fail(sink.libraryError.empty() ? "the TIFF could not be written" : sink.libraryError);
}
