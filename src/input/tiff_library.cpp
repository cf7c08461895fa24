/*
 * Reads a TIFF through libtiff callbacks on a FileBytes and delivers its rows from the top down,
 * as 16-bit little-endian grey samples or as 8-bit RGB. Open must succeed before Suits is called,
 * and Suits before rows are asked for, because it checks the sizes and sets up the layout and
 * buffers the row readers use. Rows then come one at a time through NextRow, or in runs through
 * GreyRows, which can share the strips of a compressed grey image among worker readers, each with
 * its own libtiff handle. Both paths advance row_, and a failure returns false with the cause in
 * reason.
 */
#include "input/tiff_library.h"

#include <libdeflate.h>
#include <tiffio.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdarg>
#include <cstring>
#include <new>
#include <system_error>
#include <thread>

#include "input/strip_codecs.h"

namespace {

// Strips are decoded in parallel when they are compressed, no larger than
// this, and there are at least two; by at most this many threads.
constexpr std::size_t kMaxParallelStrip = std::size_t(4) << 20;
constexpr unsigned kMaxDecodeThreads = 8;

// No single allocation of libtiff's may exceed this; nor may one decoded row.
constexpr tmsize_t kMaxLibraryAlloc = tmsize_t(256) << 20;
constexpr uint64_t kMaxRowBytes = uint64_t(64) << 20;

// The most bytes one compressed byte can decode to, with a margin: Deflate
// reaches 1032, LZW about 1400 on constant data, PackBits 64, JPEG (two
// bits for an empty 8 x 8 block) about 512.
uint64_t MaxRatio(uint16_t compression) {
    // The default covers LZW and Deflate. It would also cover unknown schemes, but Suits turns
    // those away through KnownCompression before it asks for a ratio.
    switch (compression) {
        case COMPRESSION_NONE:
            return 1;
        case COMPRESSION_PACKBITS:
            return 128;
        case COMPRESSION_JPEG:
            return 1024;
        default:
            return 2048;
    }
}

bool KnownCompression(uint16_t c) {
    return c == COMPRESSION_NONE || c == COMPRESSION_LZW || c == COMPRESSION_ADOBE_DEFLATE ||
           c == COMPRESSION_DEFLATE || c == COMPRESSION_PACKBITS || c == COMPRESSION_JPEG;
}

// A nonzero return tells libtiff the message is dealt with, so its global handler prints nothing.
// The flag is not cleared again here, so one error makes every later read of this reader fail.
int OnError(TIFF*, void* user, const char*, const char*, va_list) {
    static_cast<LibraryTiff*>(user)->failed = true;
    return 1;
}

int OnWarning(TIFF*, void* user, const char* module, const char*, va_list) {
    // libjpeg's warnings are damaged data ("Premature end of JPEG file"),
    // whose rows it would invent.
    if (module && std::strcmp(module, "JPEGLib") == 0) static_cast<LibraryTiff*>(user)->corrupt = true;
    return 1;
}

// The processors this process may run on.
unsigned Processors() {
#ifdef __linux__
    // The affinity mask counts what this process may use, not what the machine has: a process
    // bound to 2 of 16 processors gets 2 threads.
    cpu_set_t set;
    if (sched_getaffinity(0, sizeof set, &set) == 0 && CPU_COUNT(&set) > 0) return unsigned(CPU_COUNT(&set));
#endif
    // hardware_concurrency may return 0 when the number is unknown, hence the floor of 1.
    return std::max(1u, std::thread::hardware_concurrency());
}

}  // namespace

// The callbacks libtiff reads through. The handle is the LibraryTiff itself, so the read position
// belongs to one reader, and workers sharing the same FileBytes do not move each other's position.
struct LibraryTiffAccess {
    static tmsize_t Read(thandle_t h, void* buf, tmsize_t size) {
        auto* t = static_cast<LibraryTiff*>(h);
        // A negative size would turn into a huge std::size_t in the call below.
        if (size <= 0) return 0;
        const std::size_t got =
            t->file_.ReadSome(t->position_, std::size_t(size), static_cast<uint8_t*>(buf));
        t->position_ += got;
        return tmsize_t(got);
    }
    static tmsize_t Write(thandle_t, void*, tmsize_t) { return 0; }
    static toff_t Seek(thandle_t h, toff_t off, int whence) {
        auto* t = static_cast<LibraryTiff*>(h);
        uint64_t base = whence == SEEK_CUR ? t->position_ : whence == SEEK_END ? t->file_.size : 0;
        if (whence != SEEK_SET && whence != SEEK_CUR && whence != SEEK_END) return toff_t(-1);
        // toff_t is unsigned, so a step backwards arrives as a wrapped value and the addition
        // wraps back: base 1000 with an offset of -10 gives 990.
        t->position_ = base + off;
        return t->position_;
    }
    // There is nothing to close: the caller handed the FileBytes in, and the other readers use it
    // too.
    static int Close(thandle_t) { return 0; }
    static toff_t Size(thandle_t h) { return static_cast<LibraryTiff*>(h)->file_.size; }
    static int Map(thandle_t, void**, toff_t*) { return 0; }
    static void Unmap(thandle_t, void*, toff_t) {}
};

LibraryTiff::LibraryTiff(FileBytes& file, std::string name) : file_(file), name_(std::move(name)) {}

LibraryTiff::~LibraryTiff() {
    // Rows decoded ahead that nobody asked for are abandoned.
    badStrip_ = true;
    // Dropping the calling thread's postponed share before WaitAhead keeps it from decoding strips
    // nobody wants. The running threads see badStrip_ after their current strip and stop. They
    // must be joined before the members they use are destroyed.
    help_ = nullptr;
    WaitAhead();
    if (tif_) TIFFClose(tif_);
    if (inflater_) libdeflate_free_decompressor(inflater_);
}

bool LibraryTiff::Open() {
    // Only the resident bytes are examined for the signature; everything after that goes through
    // libtiff's callbacks.
    const uint8_t* b = file_.data();
    const std::size_t n = file_.resident;
    if (!IsTiff(b, n)) {
        std::string ext;
        const std::size_t dot = name_.rfind('.');
        if (dot != std::string::npos) ext = name_.substr(dot);
        const bool tifName = ext == ".tif" || ext == ".tiff" || ext == ".TIF" || ext == ".TIFF";
        const char* kind = nullptr;
        if (IsJpeg(b, n)) kind = "JPEG";
        if (IsPng(b, n)) kind = "PNG";
        if (kind && tifName)
            reason = std::string(kind) + " data in a file named " + ext;
        else if (kind)
            reason = std::string(kind) + " data, not a TIFF file";
        else
            reason = "not a TIFF file";
        return false;
    }
    bigEndian_ = b[0] == 'M';
    // The version number is 42 for classic TIFF and 43 for BigTIFF. Its low byte is the third byte
    // of a little-endian file and the fourth of a big-endian one.
    bigTiff_ = (bigEndian_ ? b[3] : b[2]) == 43;

    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options) {
        reason = "libtiff could not start";
        return false;
    }
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxLibraryAlloc);
    TIFFOpenOptionsSetErrorHandlerExtR(options, OnError, this);
    TIFFOpenOptionsSetWarningHandlerExtR(options, OnWarning, this);
    // "m": never mapped; a file cut short then fails a read instead of the program.
    tif_ = TIFFClientOpenExt(name_.c_str(), "rm", this, LibraryTiffAccess::Read, LibraryTiffAccess::Write,
                             LibraryTiffAccess::Seek, LibraryTiffAccess::Close, LibraryTiffAccess::Size,
                             LibraryTiffAccess::Map, LibraryTiffAccess::Unmap, options);
    // libtiff has copied the limit and the handlers by now, so the options can go whether or not
    // the open succeeded.
    TIFFOpenOptionsFree(options);
    if (!tif_) {
        reason = "its structure is damaged";
        return false;
    }
    // A missing size tag leaves its zero, which Suits refuses as an image that holds nothing.
    uint32_t w = 0, l = 0;
    TIFFGetField(tif_, TIFFTAG_IMAGEWIDTH, &w);
    TIFFGetField(tif_, TIFFTAG_IMAGELENGTH, &l);
    width = w;
    length = l;
    // The defaulted form fills in the standard's value for a missing tag. A file without
    // BitsPerSample, for instance, reads as 1 bit, which Suits then refuses.
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLESPERPIXEL, &samples_);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_BITSPERSAMPLE, &bits_);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_SAMPLEFORMAT, &format_);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_PLANARCONFIG, &planar_);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_COMPRESSION, &compression_);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_INKSET, &inkSet_);
    TIFFGetFieldDefaulted(tif_, TIFFTAG_FILLORDER, &fillOrder_);
    // The predictor is a tag of the LZW and Deflate codecs, so it is asked for only under those.
    if (compression_ == COMPRESSION_LZW || compression_ == COMPRESSION_ADOBE_DEFLATE ||
        compression_ == COMPRESSION_DEFLATE)
        TIFFGetFieldDefaulted(tif_, TIFFTAG_PREDICTOR, &predictor_);
    if (!TIFFGetField(tif_, TIFFTAG_PHOTOMETRIC, &photometric_)) photometric_ = PHOTOMETRIC_MINISBLACK;
    tiled_ = TIFFIsTiled(tif_);
    return true;
}

// Builds the middle of a refusal from the header fields, for example "big-endian LZW-compressed
// 16-bit grey, 1200 × 9000".
std::string LibraryTiff::Describe() const {
    std::string s;
    if (bigEndian_) s += "big-endian ";
    if (bigTiff_) s += "BigTIFF ";
    if (tiled_) s += "tiled ";
    if (planar_ == PLANARCONFIG_SEPARATE && samples_ > 1) s += "planar ";
    switch (compression_) {
        case COMPRESSION_NONE:
            s += "uncompressed";
            break;
        case COMPRESSION_LZW:
            s += "LZW-compressed";
            break;
        case COMPRESSION_ADOBE_DEFLATE:
        case COMPRESSION_DEFLATE:
            s += "Deflate-compressed";
            break;
        case COMPRESSION_PACKBITS:
            s += "PackBits-compressed";
            break;
        case COMPRESSION_JPEG:
            s += "JPEG-compressed";
            break;
        default:
            s += "compressed (scheme " + std::to_string(compression_) + ")";
    }
    s += " " + std::to_string(bits_) + "-bit ";
    if (format_ == SAMPLEFORMAT_IEEEFP) s += "float ";
    if (samples_ == 1)
        s += photometric_ == PHOTOMETRIC_PALETTE ? "palette" : "grey";
    else if (samples_ == 2)
        s += "grey with alpha";
    else if (samples_ == 3)
        s += photometric_ == PHOTOMETRIC_YCBCR ? "YCbCr" : "RGB";
    else if (samples_ == 4)
        s += photometric_ == PHOTOMETRIC_SEPARATED ? "CMYK" : "RGBA";
    else
        s += std::to_string(samples_) + "-sample";
    s += ", " + std::to_string(width) + " \u00d7 " + std::to_string(length);
    return s;
}

std::string LibraryTiff::Explanation() const {
    // Without an open handle the header fields were never read, so there is nothing to describe.
    if (!tif_) return name_ + ": " + reason;
    return name_ + ": " + Describe() + " \u2014 " + reason;
}

// Decides whether the image fits its slot and prepares the row readers. The checks run from cheap
// to costly, and buffers are allocated only after all of them pass. noMemory separates an image
// that is too big, or claims to be, from one of the wrong kind or with damaged structure.
bool LibraryTiff::Suits(bool radiograph, bool& noMemory) {
    noMemory = false;
    if (width == 0 || length == 0) {
        reason = "it holds no image";
        return false;
    }
    if (!KnownCompression(compression_)) {
        reason = "its compression cannot be read";
        return false;
    }
    const bool integer = format_ != SAMPLEFORMAT_IEEEFP;
    if (radiograph) {
        // Only 32-bit floats are taken. A 16-bit or 64-bit float is neither floating nor integer
        // here, so the next test refuses it.
        floating = !integer && bits_ == 32;
        if (samples_ != 1 || (!floating && (!integer || (bits_ != 8 && bits_ != 16)))) {
            reason = "a radiograph needs one grey sample of 8 or 16 bits, or a 32-bit float, per pixel";
            return false;
        }
    } else {
        // YCbCr is taken only under JPEG, where libtiff can convert it to RGB, and separated inks
        // only as CMYK. Other four-sample images pass as RGB with an extra sample, which
        // NextRgbRow leaves out.
        const bool samplesSuit = samples_ == 1 || samples_ == 3 || samples_ == 4;
        bool colourSuits = true;
        if (samples_ == 1)
            colourSuits = photometric_ == PHOTOMETRIC_MINISBLACK || photometric_ == PHOTOMETRIC_MINISWHITE ||
                          photometric_ == PHOTOMETRIC_PALETTE;
        else if (photometric_ == PHOTOMETRIC_YCBCR)
            colourSuits = compression_ == COMPRESSION_JPEG;
        else if (photometric_ == PHOTOMETRIC_SEPARATED)
            colourSuits = samples_ == 4 && inkSet_ == INKSET_CMYK;
        if (!samplesSuit || !integer || (bits_ != 8 && bits_ != 16) || !colourSuits) {
            reason = "a photograph needs one, three or four samples of 8 or 16 bits per pixel";
            return false;
        }
        if (photometric_ == PHOTOMETRIC_PALETTE) {
            uint16_t *r = nullptr, *g = nullptr, *bl = nullptr;
            if (!TIFFGetField(tif_, TIFFTAG_COLORMAP, &r, &g, &bl) || !r || !g || !bl) {
                reason = "its palette is missing";
                return false;
            }
            // These arrays belong to tif_ and stay valid only while it is open.
            colourMap_[0] = r;
            colourMap_[1] = g;
            colourMap_[2] = bl;
            // Some writers store 8-bit palette entries.
            eightBitMap_ = true;
            // A single entry of 256 or more marks the whole palette as 16-bit. NextRgbRow then
            // takes the high bytes, so 51400 becomes 200, while in an 8-bit palette 200 is used as
            // it stands.
            for (uint32_t k = 0; k < (1u << bits_) && eightBitMap_; ++k)
                eightBitMap_ = r[k] < 256 && g[k] < 256 && bl[k] < 256;
        }
        if (compression_ == COMPRESSION_JPEG && photometric_ == PHOTOMETRIC_YCBCR) {
            // This makes libtiff deliver full RGB pixels instead of subsampled YCbCr. It has to
            // come before the size queries below, because it changes the scanline and tile sizes
            // libtiff reports. photometric_ follows, so that the later code sees RGB.
            TIFFSetField(tif_, TIFFTAG_JPEGCOLORMODE, JPEGCOLORMODE_RGB);
            photometric_ = PHOTOMETRIC_RGB;
        }
    }
    eightBit = bits_ == 8;

    // Sizes, before anything is allocated.
    const bool planes = planar_ == PLANARCONFIG_SEPARATE && samples_ > 1;
    // TIFFReadScanline cannot read tiles and yields one plane at a time for separate planes. Both
    // layouts are therefore assembled by LoadBand into bands of interleaved rows.
    banded_ = tiled_ || planes;
    // The product of two 32-bit sizes fits 64 bits, so the pixel limit below is tested on the true
    // count.
    const uint64_t pixels = uint64_t(width) * length;
    const uint64_t sampleBytes = bits_ / 8;
    const uint64_t chunkyRow = uint64_t(width) * samples_ * sampleBytes;
    const uint64_t imageBytes = chunkyRow * length;
    if (pixels > (radiograph ? kMaxRadiographPixels : kMaxPhotographPixels) || chunkyRow > kMaxRowBytes) {
        // A radiograph is counted at 9 bytes a pixel, as in the raw reader: 2 for the sample, 3
        // for the packed bitmap and 4 for the display bitmap. 1200 x 9000 pixels come to 97.2
        // million bytes.
        noMemory = true;
        reason = "the image would need " + Megabytes(radiograph ? pixels * 9 : imageBytes) + " of memory";
        return false;
    }
    // A strip or tile: how many rows it spans, and the bytes it decodes to.
    uint64_t chunkRows = 0, chunkBytes = 0;
    if (tiled_) {
        uint32_t tw = 0, tl = 0;
        TIFFGetField(tif_, TIFFTAG_TILEWIDTH, &tw);
        TIFFGetField(tif_, TIFFTAG_TILELENGTH, &tl);
        if (tw == 0 || tl == 0) {
            reason = "its structure is damaged";
            return false;
        }
        tileWidth_ = tw;
        chunkRows = tl;
        chunkBytes = uint64_t(TIFFTileSize64(tif_));
        // Zero marks a tile smaller than the pixels LoadBand copies out of it; the structure test
        // below refuses it. Without this the copy would run past the end of chunk_.
        if (chunkBytes < uint64_t(tw) * tl * (planes ? 1 : samples_) * sampleBytes) chunkBytes = 0;
    } else {
        // The tag's default is the largest 32-bit number, meaning one strip for the whole image.
        // The clamp turns that into length, and a stored 0 into 1, so the divisions below are
        // defined.
        uint32_t rowsPerStrip = length;
        TIFFGetFieldDefaulted(tif_, TIFFTAG_ROWSPERSTRIP, &rowsPerStrip);
        chunkRows = std::clamp<uint32_t>(rowsPerStrip, 1, length);
        const uint64_t rowBytes = uint64_t(TIFFScanlineSize64(tif_));
        chunkBytes = rowBytes < chunkyRow / (planes ? samples_ : 1) ? 0 : chunkRows * rowBytes;
        rowsPerStrip_ = uint32_t(chunkRows);
        stripBytes_ = std::size_t(chunkBytes);
    }
    const uint64_t chunks = tiled_ ? TIFFNumberOfTiles(tif_) : TIFFNumberOfStrips(tif_);
    const uint64_t across = tiled_ ? (uint64_t(width) + tileWidth_ - 1) / tileWidth_ : 1;
    // Rounded up, since the last strip or tile row may be partly filled: 9000 rows in strips of
    // 128 make 71 strips, the last holding 40 rows.
    const uint64_t down = (uint64_t(length) + chunkRows - 1) / chunkRows;
    // Separate planes have a full set of strips or tiles each, so 71 strips per plane and three
    // planes need at least 213 entries.
    if (chunkBytes == 0 || chunks < across * down * (planes ? samples_ : 1)) {
        reason = "its structure is damaged";
        return false;
    }
    // A band is held whole and interleaved, so both one chunk and a full band of rows have to stay
    // within the limit set on libtiff's own allocations.
    if (banded_ &&
        (chunkBytes > uint64_t(kMaxLibraryAlloc) || chunkRows * chunkyRow > uint64_t(kMaxLibraryAlloc))) {
        noMemory = true;
        reason =
            "a band of its tiles or strips would need " + Megabytes(chunkRows * chunkyRow) + " of memory";
        return false;
    }
    // Every strip or tile that will be read is checked here, so a file with a bad table is refused
    // before decoding starts.
    for (uint64_t c = 0; c < across * down * (planes ? samples_ : 1); ++c) {
        int err = 0;
        const uint64_t offset = TIFFGetStrileOffsetWithErr(tif_, uint32_t(c), &err);
        const uint64_t count = err ? 0 : TIFFGetStrileByteCountWithErr(tif_, uint32_t(c), &err);
        // The offset is compared first, so that the subtraction cannot wrap; offset + count could
        // overflow with damaged values.
        if (err || count == 0 || offset > file_.size || count > file_.size - offset) {
            reason = "its image data lies beyond the end of the file";
            return false;
        }
        // The first image row of chunk c, with its plane taken out by the remainder. With 3 tiles
        // across and 4 down, chunk 17 is number 5 of the second plane, in tile row 1.
        const uint64_t first = ((c % (across * down)) / across) * chunkRows;
        // A tile decodes to its full size, padding included, while the last strip holds only the
        // rows that are left.
        const uint64_t decoded =
            tiled_ ? chunkBytes : chunkBytes / chunkRows * std::min<uint64_t>(chunkRows, length - first);
        if (compression_ == COMPRESSION_NONE && decoded > count) {
            reason = "its image data is cut short";
            return false;
        }
        // The extra 64 bytes leave room for very short strips. 100 bytes of LZW data may claim up
        // to 164 x 2048 = 335872 bytes.
        if (decoded > (count + 64) * MaxRatio(compression_)) {
            noMemory = true;
            reason = "its " + std::to_string(count) + " bytes of compressed data claim " +
                     Megabytes(decoded) + " of image";
            return false;
        }
    }
    // The buffers are the one allocation here that may fail.
    try {
        if (banded_) {
            bandRows_ = uint32_t(chunkRows);
            stripsPerPlane_ = uint32_t(down);
            chunkyRow_ = std::size_t(chunkyRow);
            chunkBytes_ = std::size_t(chunkBytes);
            band_.resize(std::size_t(chunkRows * chunkyRow));
            chunk_.resize(chunkBytes_);
            scanline_.resize(chunkyRow_);
        } else {
            // Uses libtiff's own row size, which the checks above allow to be larger than width
            // times the pixel size, because TIFFReadScanline writes that many bytes.
            scanline_.resize(std::size_t(chunkBytes / chunkRows));
        }
    } catch (const std::bad_alloc&) {
        noMemory = true;
        reason = "its decoding buffers could not be had";
        return false;
    }
    return true;
}

// Fills band_ with one row of tiles, or one strip of each plane, as interleaved rows. NextRow can
// then treat every banded layout alike.
bool LibraryTiff::LoadBand(uint32_t band) {
    const std::size_t sampleBytes = bits_ / 8;
    const bool planes = planar_ == PLANARCONFIG_SEPARATE && samples_ > 1;
    const std::size_t pixelBytes = sampleBytes * samples_;
    const std::size_t unit = planes ? sampleBytes : pixelBytes;  // bytes of a pixel in a chunk
    const uint32_t y0 = band * bandRows_;
    const uint32_t rows = std::min(bandRows_, length - y0);
    for (uint16_t s = 0; s < (planes ? samples_ : 1); ++s) {
        if (tiled_) {
            for (uint32_t x0 = 0; x0 < width; x0 += tileWidth_) {
                const uint32_t tile = TIFFComputeTile(tif_, x0, y0, 0, s);
                // The flags are tested beside the result because the handlers may have noted
                // damage in a call that still returned a count.
                if (TIFFReadEncodedTile(tif_, tile, chunk_.data(), tmsize_t(chunkBytes_)) < 0 || failed ||
                    corrupt)
                    return false;
                // The last tile of a row may reach past the right edge: with width 1000 and tiles
                // of 256, the tile at 768 gives 232 pixels. Its rows remain tileWidth_ pixels
                // apart all the same.
                const uint32_t n = std::min(tileWidth_, width - x0);
                for (uint32_t y = 0; y < rows; ++y) {
                    const uint8_t* in = chunk_.data() + std::size_t(y) * tileWidth_ * unit;
                    uint8_t* out = band_.data() + std::size_t(y) * chunkyRow_ + std::size_t(x0) * pixelBytes;
                    if (!planes) {
                        std::memcpy(out, in, n * pixelBytes);
                        continue;
                    }
                    // Puts one plane's sample into its place in each pixel. For 16-bit RGB, plane
                    // 1 and pixel 10, bytes 20 and 21 of the tile row go to bytes 62 and 63.
                    for (uint32_t x = 0; x < n; ++x)
                        std::memcpy(out + x * pixelBytes + s * sampleBytes, in + x * sampleBytes,
                                    sampleBytes);
                }
            }
            continue;
        }
        // Strips are numbered plane after plane: with 71 per plane, band 5 of plane 2 is strip
        // 147.
        const uint32_t strip = s * stripsPerPlane_ + band;
        if (TIFFReadEncodedStrip(tif_, strip, chunk_.data(),
                                 tmsize_t(std::size_t(rows) * width * sampleBytes)) < 0 ||
            failed || corrupt)
            return false;
        for (uint32_t y = 0; y < rows; ++y) {
            const uint8_t* in = chunk_.data() + std::size_t(y) * width * sampleBytes;
            uint8_t* out = band_.data() + std::size_t(y) * chunkyRow_;
            for (uint32_t x = 0; x < width; ++x)
                std::memcpy(out + x * pixelBytes + s * sampleBytes, in + x * sampleBytes, sampleBytes);
        }
    }
    // Set only once all planes are in, so a band that failed halfway is not taken for loaded.
    loadedBand_ = band;
    return true;
}

// The one place where single rows are fetched: it leaves the next stored row in scanline_ and
// moves row_ on only if that worked. Rows must be taken in order, as compressed strips decode from
// their start.
bool LibraryTiff::NextRow() {
    if (row_ >= length) {
        reason = "its image data is damaged";
        return false;
    }
    if (banded_) {
        const uint32_t band = row_ / bandRows_;
        if (band != loadedBand_ && !LoadBand(band)) {
            reason = "its image data is damaged or cut short";
            return false;
        }
        std::memcpy(scanline_.data(), band_.data() + std::size_t(row_ - band * bandRows_) * chunkyRow_,
                    chunkyRow_);
    } else if (TIFFReadScanline(tif_, scanline_.data(), row_, 0) < 0 || failed || corrupt) {
        reason = "its image data is damaged or cut short";
        return false;
    }
    ++row_;
    return true;
}

// Finds the range NextGreyRow scales float samples by, so it has to run before float rows are
// asked for. It decodes the whole image once and then rewinds to row 0.
bool LibraryTiff::ScanFloatRange() {
    bool any = false;
    for (row_ = 0; row_ < length;) {
        if (!NextRow()) return false;
        for (uint32_t i = 0; i < width; ++i) {
            float v;
            std::memcpy(&v, scanline_.data() + 4 * std::size_t(i), 4);
            // An infinity or not-a-number would spoil the range, so only finite values count
            // towards it.
            if (!std::isfinite(v)) continue;
            lo_ = any ? std::min(lo_, v) : v;
            hi_ = any ? std::max(hi_, v) : v;
            any = true;
        }
    }
    row_ = 0;  // libtiff starts the first strip again
    return true;
}

bool LibraryTiff::NextGreyRow(uint8_t* out) {
    if (!NextRow()) return false;
    const uint8_t* in = scanline_.data();
    if (floating) {
        // The smallest value becomes 0, the largest 65535; not-a-number 0,
        // the infinities the ends.
        const double span = double(hi_) - double(lo_);
        for (uint32_t i = 0; i < width; ++i) {
            float v;
            std::memcpy(&v, in + 4 * std::size_t(i), 4);
            // With a range of 0 to 2, the value 1 gives 32767.5 + 0.5, so 32768. When all finite
            // values are equal the span is 0, and they become 0 instead of being divided by it.
            double s = 0;
            if (std::isinf(v))
                s = v > 0 ? 65535 : 0;
            else if (!std::isnan(v) && span > 0)
                s = std::clamp(std::floor((double(v) - lo_) / span * 65535 + 0.5), 0.0, 65535.0);
            const uint16_t w = uint16_t(s);
            out[2 * i] = uint8_t(w);
            out[2 * i + 1] = uint8_t(w >> 8);
        }
        return true;
    }
    if (bits_ == 8) {
        for (uint32_t i = 0; i < width; ++i) {
            out[2 * i] = in[i];
            out[2 * i + 1] = in[i];  // v * 257
        }
        return true;
    }
    for (uint32_t i = 0; i < width; ++i) {
        uint16_t v;
        std::memcpy(&v, in + 2 * i, 2);  // libtiff delivers host order
        out[2 * i] = uint8_t(v);
        out[2 * i + 1] = uint8_t(v >> 8);
    }
    return true;
}

bool LibraryTiff::NextRgbRow(uint8_t* out) {
    if (!NextRow()) return false;
    const uint8_t* in = scanline_.data();
    auto sample = [&](uint32_t k) -> uint32_t {
        if (bits_ == 8) return in[k];
        uint16_t v;
        std::memcpy(&v, in + 2 * std::size_t(k), 2);
        return v;
    };
    // 16-bit samples are cut to their high byte, so 0xABCD becomes 0xAB. Palette indexes are used
    // before this shift, at full width.
    const uint32_t top = bits_ == 16 ? 8 : 0;
    for (uint32_t i = 0; i < width; ++i, out += 3) {
        if (samples_ == 1) {
            const uint32_t v = sample(i);
            if (photometric_ == PHOTOMETRIC_PALETTE) {
                for (int c = 0; c < 3; ++c)
                    out[c] = uint8_t(eightBitMap_ ? colourMap_[c][v] : colourMap_[c][v] >> 8);
                continue;
            }
            uint8_t g = uint8_t(v >> top);
            if (photometric_ == PHOTOMETRIC_MINISWHITE) g = uint8_t(255 - g);
            out[0] = out[1] = out[2] = g;
            continue;
        }
        const uint32_t k = i * samples_;
        uint8_t c[4];
        for (uint32_t s = 0; s < std::min<uint32_t>(samples_, 4); ++s) c[s] = uint8_t(sample(k + s) >> top);
        if (photometric_ == PHOTOMETRIC_SEPARATED) {
            // Each ink and the black scale the light left over: cyan 100 with black 55 gives 155 x
            // 200 / 255 = 121 for red.
            for (int s = 0; s < 3; ++s) out[s] = uint8_t((255 - c[s]) * (255 - c[3]) / 255);
            continue;
        }
        out[0] = c[0];
        out[1] = c[1];
        out[2] = c[2];
    }
    return true;
}

// Decodes and drops the rows that are left, so damage below the last row used is still found.
bool LibraryTiff::ReadRemainingRows() {
    while (row_ < length)
        if (!NextRow()) return false;
    return true;
}

// Decides once, at the first call, whether strips are decoded by workers; later calls repeat that
// answer. On false, GreyRows goes row by row through this reader's own handle.
bool LibraryTiff::StartWorkers() {
    if (triedWorkers_) return parallel_;
    triedWorkers_ = true;
    const uint32_t strips = rowsPerStrip_ ? (length + rowsPerStrip_ - 1) / rowsPerStrip_ : 0;
    if (banded_ || floating || compression_ == COMPRESSION_NONE || samples_ != 1 || strips < 1 ||
        stripBytes_ == 0 || stripBytes_ > kMaxParallelStrip)
        return false;
    const bool deflate = compression_ == COMPRESSION_ADOBE_DEFLATE || compression_ == COMPRESSION_DEFLATE;
    // Our decoders serve even one thread; libtiff's strips are worth
    // threads only when there are two.
    const bool own = ownDecoders && (deflate || compression_ == COMPRESSION_LZW) &&
                     (predictor_ == PREDICTOR_NONE || predictor_ == PREDICTOR_HORIZONTAL) &&
                     fillOrder_ == FILLORDER_MSB2LSB;
    // There are never more workers than strips: 8 processors and an image of 5 strips give 5.
    const unsigned count = std::min({Processors(), kMaxDecodeThreads, strips});
    if (count < 2 && !own) return false;
    try {
        for (unsigned k = 0; k < count; ++k) {
            // A libtiff handle keeps decoding state and cannot be shared between threads, so each
            // worker opens the file anew. Its header must agree with this one, because the worker
            // skips Suits and takes over the strip layout checked there.
            auto w = std::make_unique<LibraryTiff>(file_, name_);
            if (!w->Open() || w->width != width || w->length != length || w->bits_ != bits_ ||
                w->samples_ != samples_ || w->compression_ != compression_ || w->predictor_ != predictor_)
                return false;
            w->rowsPerStrip_ = rowsPerStrip_;
            w->stripBytes_ = stripBytes_;
            w->chunk_.resize(stripBytes_ + kLzwSlack);
            w->own_ = own;
            // The decompressor belongs to one worker, as it too keeps state. Its presence later
            // tells DecodeOwnStrip to use Deflate rather than LZW.
            if (own && deflate && !(w->inflater_ = libdeflate_alloc_decompressor())) return false;
            workers_.push_back(std::move(w));
        }
    } catch (const std::bad_alloc&) {
        workers_.clear();
        return false;
    }
    parallel_ = true;
    return true;
}

// Decodes strip `strip` (`bytes` bytes) into `to` from its file bytes.
// False when the strip is damaged; declined when it is left to libtiff.
bool LibraryTiff::DecodeOwnStrip(uint32_t strip, std::size_t bytes, uint8_t* to, bool& declined) {
    declined = false;
    int err = 0;
    const uint64_t offset = TIFFGetStrileOffsetWithErr(tif_, strip, &err);
    const uint64_t count = err ? 0 : TIFFGetStrileByteCountWithErr(tif_, strip, &err);
    if (err || count == 0 || offset > file_.size || count > file_.size - offset) return false;
    // libtiff refuses a strip of more than a megabyte whose bytes exceed
    // ten times what a full strip decodes to.
    if (count > (uint64_t(1) << 20) && (count - 4096) / 10 > stripBytes_) return false;
    try {
        // The buffer only grows and is kept from strip to strip, so a worker seldom allocates.
        if (raw_.size() < count) raw_.resize(std::size_t(count));
    } catch (const std::bad_alloc&) {
        return false;
    }
    if (!file_.ReadInto(offset, std::size_t(count), raw_.data())) return false;
    const StripResult r = inflater_
                              ? DecodeDeflateStrip(inflater_, raw_.data(), std::size_t(count), to, bytes)
                              : DecodeLzwStrip(raw_.data(), std::size_t(count), to, bytes);
    // A declined strip still returns true, so the caller has to look at declined before it uses
    // the bytes.
    declined = r == StripResult::Declined;
    return r != StripResult::Damaged;
}

// Decodes one strip and puts its rows that lie in [first, first + n) into
// out as grey rows.
bool LibraryTiff::DecodeStripRows(uint32_t strip, uint32_t first, uint32_t n, uint8_t* out) {
    // With strips of 128 rows and a run of rows 400 to 599, strip 3 starts at row 384 and gives
    // its rows 400 to 511, written from output row 0; strip 4 goes on at output row 112. Workers
    // therefore write separate rows of out and need no lock.
    const uint32_t y0 = strip * rowsPerStrip_;
    const uint32_t rows = std::min(rowsPerStrip_, length - y0);
    const std::size_t inRow = std::size_t(width) * (bits_ / 8);
    const tmsize_t want = tmsize_t(std::size_t(rows) * inRow);
    const uint32_t from = std::max(y0, first), to = std::min(y0 + rows, first + n);
    const std::size_t outRow = 2 * std::size_t(width);
    if (own_) {
        // A Deflate strip of little-endian 16-bit rows, all of them asked
        // for, decodes in place (our LZW decoder writes past its end).
        uint8_t* direct = nullptr;
        if (inflater_ && bits_ == 16 && !bigEndian_ && std::endian::native == std::endian::little &&
            from == y0 && to == y0 + rows)
            direct = out + std::size_t(y0 - first) * outRow;
        uint8_t* const decoded = direct ? direct : chunk_.data();
        bool declined = false;
        if (!DecodeOwnStrip(strip, std::size_t(want), decoded, declined)) return false;
        if (!declined) {
            // Differencing starts afresh in each row, so the conversion can begin at any row of
            // the strip. A declined strip falls through to libtiff, which writes the same rows.
            GreyRowsFromStrip(decoded + std::size_t(from - y0) * inRow, width, to - from, bits_, bigEndian_,
                              predictor_ == PREDICTOR_HORIZONTAL, out + std::size_t(from - first) * outRow,
                              outRow);
            return true;
        }
    }
    // Fewer bytes than the strip's rows need counts as damage. The bytes that do arrive already
    // have the predictor undone.
    if (TIFFReadEncodedStrip(tif_, strip, chunk_.data(), want) != want || failed || corrupt) return false;
    for (uint32_t y = from; y < to; ++y) {
        const uint8_t* in = chunk_.data() + std::size_t(y - y0) * inRow;
        uint8_t* o = out + std::size_t(y - first) * outRow;
        if (bits_ == 8) {
            for (uint32_t i = 0; i < width; ++i) o[2 * i] = o[2 * i + 1] = in[i];  // v * 257
            continue;
        }
        for (uint32_t i = 0; i < width; ++i) {
            uint16_t v;
            std::memcpy(&v, in + 2 * std::size_t(i), 2);  // libtiff delivers host order
            o[2 * i] = uint8_t(v);
            o[2 * i + 1] = uint8_t(v >> 8);
        }
    }
    return true;
}

// Decodes rows [first, first + n) into out on the workers: with the
// calling thread as one of them, or else (behind) on threads of their own
// that WaitAhead joins.
bool LibraryTiff::DecodeRows(uint32_t first, uint32_t n, uint8_t* out, bool behind) {
    // The last strip of the run, itself included. n must be at least 1, which GreyRows sees to.
    const uint32_t last = (first + n - 1) / rowsPerStrip_;
    // Workers draw strip numbers from this one counter, so each strip is decoded once per run and
    // faster threads take more of them. It and badStrip_ may only be reset while no thread runs,
    // which is why GreyRows calls WaitAhead first.
    nextStrip_ = first / rowsPerStrip_;
    badStrip_ = false;
    auto work = [this, first, n, out, last](LibraryTiff* w) {
        for (uint32_t s = nextStrip_++; s <= last && !badStrip_; s = nextStrip_++)
            if (!w->DecodeStripRows(s, first, n, out)) badStrip_ = true;
    };
    // A thread that cannot be started leaves its strips to the others.
    for (std::size_t k = 1; k < workers_.size(); ++k) {
        // Threads begin with worker 1, since worker 0 is kept for the calling thread.
        try {
            aheadThreads_.emplace_back(work, workers_[k].get());
        } catch (const std::system_error&) {
            break;
        }
    }
    if (behind) {
        // The calling thread's share is put off until WaitAhead, which runs it to help with the
        // strips still left. Until then out must stay valid, as the threads write into it.
        help_ = work;
        return true;
    }
    work(workers_[0].get());
    return WaitAhead();
}

// Joins the threads DecodeRows left running; whether their strips decoded.
bool LibraryTiff::WaitAhead() {
    // A set help_ also means that a run decoded ahead is pending. With nothing pending this only
    // reports the last result.
    if (help_) {
        help_(workers_[0].get());
        help_ = nullptr;
    }
    for (std::thread& t : aheadThreads_) t.join();
    aheadThreads_.clear();
    return !badStrip_;
}

bool LibraryTiff::GreyRows(uint32_t n, uint8_t* out) {
    const uint8_t* rows = out;
    return GreyRows(n, out, rows, false);
}

// The caller must read the run through rows, which may point into out or into ahead_, and must
// leave out alone until the next call, because the following run may be decoded into it meanwhile.
bool LibraryTiff::GreyRows(uint32_t n, uint8_t* out, const uint8_t*& rows) {
    return GreyRows(n, out, rows, true);
}

bool LibraryTiff::GreyRows(uint32_t n, uint8_t* out, const uint8_t*& rows, bool lend) {
    const std::size_t rowBytes = 2 * std::size_t(width);
    rows = out;
    if (!StartWorkers()) {
        for (uint32_t k = 0; k < n; ++k)
            if (!NextGreyRow(out + k * rowBytes)) return false;
        return true;
    }
    if (n == 0) return true;
    if (row_ >= length || n > length - row_) {
        reason = "its image data is damaged";
        return false;
    }
    const uint32_t first = row_;
    // The run decoded ahead is used only if it has the same first row and count and lies in a
    // buffer that is still at hand. Otherwise the rows are decoded again.
    const bool ahead = help_ && aheadFirst_ == first && aheadRows_ == n &&
                       (aheadInto_ == ahead_.data() || aheadInto_ == out);
    // The threads are joined even when their run does not match, because DecodeRows reuses their
    // counter and flag. In that case this result is replaced below.
    bool ok = WaitAhead();
    if (!ahead)
        ok = DecodeRows(first, n, out, false);
    else if (ok)
        rows = aheadInto_;
    if (!ok) {
        reason = "its image data is damaged or cut short";
        return false;
    }
    row_ = first + n;
    // Rows are asked for in runs of one length: the next run is decoded,
    // into whichever of out and ahead_ the caller is not reading, while the
    // caller turns this one.
    aheadFirst_ = row_;
    // The last run may be shorter: with 1000 rows in runs of 256, 232 are left after row 768.
    aheadRows_ = std::min(n, length - row_);
    if (aheadRows_ == 0 || !lend) return true;
    if (rows == out) {
        try {
            // ahead_ is resized only when the caller was given out, so the rows it is reading
            // never move. If memory runs out, only the decoding ahead is dropped; the current run
            // is still good.
            if (ahead_.size() < aheadRows_ * rowBytes) ahead_.resize(aheadRows_ * rowBytes);
        } catch (const std::bad_alloc&) {
            return true;
        }
    }
    // The two buffers take turns: the first run is in out and the second is decoded into ahead_;
    // while the caller reads that one, the third goes into out.
    aheadInto_ = rows == out ? ahead_.data() : out;
    DecodeRows(aheadFirst_, aheadRows_, aheadInto_, true);
    return true;
}
