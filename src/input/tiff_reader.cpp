#include "input/tiff_reader.h"

#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "input/file_bytes.h"
#include "input/photo_reader.h"
#include "input/tiff_library.h"
#include "model/byte_order.h"
#include "platform/ui.h"
#include "tone/grey_map.h"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace {

constexpr const char* kNotVersion42 = "This file was not version 4.2";
constexpr const char* kCompressed = "Cannot read compressed files at present";
constexpr const char* kRadiographSamples = "Expected 1 Sample per Pixel for Radiograph file";
constexpr const char* kOpticalSamples = "Expected 3 Samples per Pixel for image file";
constexpr const char* kOpticalBits = "Expected 16 or 8 BitsPerSample for image file";
constexpr const char* kReadError = "Error reading Tiff file";
constexpr const char* kNoMemory = "Could not allocate memory";
constexpr const char* kPhotoUnreadable = "Error reading image file";
constexpr const char* kTiled =
    "This TIFF file stores its image in tiles. Only files whose image is stored in strips can be read.";
constexpr const char* kPlanar =
    "This TIFF file stores each colour in a separate plane. Only files with interleaved colour samples "
    "can be read.";
constexpr const char* kBitReversed =
    "This TIFF file stores its bytes bit-reversed (FillOrder 2) and cannot be read.";

constexpr int kMaxOpticalHeight = 8192;

enum TiffTag : uint16_t {
    kImageWidth = 256,
    kImageLength = 257,
    kBitsPerSample = 258,
    kCompression = 259,
    kFillOrder = 266,
    kStripOffsets = 273,
    kSamplesPerPixel = 277,
    kPlanarConfiguration = 284,
    kTileWidth = 322,
    kTileLength = 323,
    kTileOffsets = 324,
    kTileByteCounts = 325,
};

enum TiffType : uint16_t { kLong = 4, kRational = 5 };

// A little-endian sample at any alignment; a plain load on little-endian hosts.
inline uint16_t LoadSample(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        return GetLe16(p);
    }
}

bool Fits(const FileBytes& f, uint64_t offset, uint64_t bytes) {
    return offset <= f.size && bytes <= f.size - offset;
}

// Returned while reading the directory from the head of a file when it
// reaches beyond the head; never shown.
constexpr char kBeyondHead[] = "directory beyond the head";

// kReadError when the bytes lie outside the file, kBeyondHead when they are
// not in memory, else nullptr.
const char* Reach(const FileBytes& f, uint64_t offset, uint64_t bytes) {
    if (!Fits(f, offset, bytes)) return kReadError;
    return offset + bytes <= f.resident ? nullptr : kBeyondHead;
}

struct TiffTags {
    uint32_t imageWidth = 0;
    uint32_t imageLength = 0;
    uint32_t bitsPerSample = 0;
    uint32_t compression = 1;
    uint32_t stripOffset = 0;
    uint32_t samplesPerPixel = 1;
    uint32_t planarConfiguration = 1;
    uint32_t fillOrder = 1;
    bool haveStripOffset = false;
    bool tiled = false;
};

// The value of one directory entry: the value field itself for single
// values, else the first item at the offset it holds. Returns nullptr or
// what Reach says of that item.
const char* EntryValue(const FileBytes& f, uint16_t type, uint32_t count, uint32_t field, uint32_t& value) {
    if (count <= 1 && type != kRational) {
        value = field;
        return nullptr;
    }
    const uint32_t bytes = type == kLong ? 4 : type == kRational ? 8 : 2;
    if (const char* message = Reach(f, field, bytes)) return message;
    if (type == kLong) {
        value = GetLe32(f.data() + field);
    } else if (type == kRational) {
        const uint32_t num = GetLe32(f.data() + field);
        const uint32_t den = GetLe32(f.data() + field + 4);
        value = den ? num / den : field;
    } else {
        value = GetLe16(f.data() + field);
    }
    return nullptr;
}

// Reads the first directory. Returns nullptr on success, else the message
// (kBeyondHead when it needs bytes not in memory).
const char* ReadDirectory(const FileBytes& f, TiffTags& t) {
    if (const char* message = Reach(f, 4, 4)) return message;
    const uint32_t ifd = GetLe32(f.data() + 4);
    if (ifd < 8) return kReadError;
    if (const char* message = Reach(f, ifd, 2)) return message;
    const int16_t entries = int16_t(GetLe16(f.data() + ifd));
    if (entries <= 0) return kCompressed;
    if (const char* message = Reach(f, uint64_t(ifd) + 2, uint64_t(entries) * 12)) return message;

    for (int e = 0; e < entries; ++e) {
        const uint8_t* p = f.data() + ifd + 2 + 12 * e;
        const uint16_t tag = GetLe16(p);
        const uint16_t type = GetLe16(p + 2);
        const uint32_t count = GetLe32(p + 4);
        const uint32_t field = GetLe32(p + 8);
        if (tag == kTileWidth || tag == kTileLength || tag == kTileOffsets || tag == kTileByteCounts)
            t.tiled = true;
        if (type > kRational) continue;
        uint32_t* target = nullptr;
        switch (tag) {
            case kImageWidth:
                target = &t.imageWidth;
                break;
            case kImageLength:
                target = &t.imageLength;
                break;
            case kBitsPerSample:
                target = &t.bitsPerSample;
                break;
            case kCompression:
                target = &t.compression;
                break;
            case kStripOffsets:
                target = &t.stripOffset;
                break;
            case kSamplesPerPixel:
                target = &t.samplesPerPixel;
                break;
            case kPlanarConfiguration:
                target = &t.planarConfiguration;
                break;
            case kFillOrder:
                target = &t.fillOrder;
                break;
            default:
                continue;
        }
        uint32_t value = 0;
        if (const char* message = EntryValue(f, type, count, field, value)) return message;
        if (tag == kBitsPerSample || tag == kPlanarConfiguration || tag == kFillOrder) value &= 0xFFFF;
        *target = value;
        if (tag == kStripOffsets) t.haveStripOffset = true;
    }
    return nullptr;
}

// Layouts the pixel stages would misread.
const char* LayoutRefusal(const TiffTags& t) {
    if (t.tiled) return kTiled;
    if (t.planarConfiguration == 2 && t.samplesPerPixel > 1) return kPlanar;
    if (t.fillOrder == 2) return kBitReversed;
    return nullptr;
}

// Minimum and maximum of `count` little-endian samples.
void SampleRange(const uint8_t* src, std::size_t count, uint16_t& lo, uint16_t& hi) {
    uint16_t mn = 0xFFFF, mx = 0;
    std::size_t i = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        // Unsigned order through the signed instructions: flip the top bit.
        const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
        __m128i vmin0 = _mm_set1_epi16(0x7FFF), vmin1 = vmin0;
        __m128i vmax0 = _mm_set1_epi16(int16_t(0x8000)), vmax1 = vmax0;
        for (; i + 16 <= count; i += 16) {
            const __m128i a =
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i)), bias);
            const __m128i b =
                _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + 2 * i + 16)), bias);
            vmin0 = _mm_min_epi16(vmin0, a);
            vmax0 = _mm_max_epi16(vmax0, a);
            vmin1 = _mm_min_epi16(vmin1, b);
            vmax1 = _mm_max_epi16(vmax1, b);
        }
        alignas(16) uint16_t lanesMin[8], lanesMax[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanesMin),
                        _mm_xor_si128(_mm_min_epi16(vmin0, vmin1), bias));
        _mm_store_si128(reinterpret_cast<__m128i*>(lanesMax),
                        _mm_xor_si128(_mm_max_epi16(vmax0, vmax1), bias));
        for (int k = 0; k < 8; ++k) {
            mn = std::min(mn, lanesMin[k]);
            mx = std::max(mx, lanesMax[k]);
        }
    }
#endif
    for (; i < count; ++i) {
        const uint16_t s = LoadSample(src + 2 * i);
        mn = s < mn ? s : mn;
        mx = s > mx ? s : mx;
    }
    lo = mn;
    hi = mx;
}

#if defined(__SSE2__)
// Eight file rows (rowBytes apart) by eight samples: sample i + j of the
// rows goes to dst - j * w, the bitmap row above the one for sample i.
// Samples with the top bit flipped order as signed numbers; the tiles keep
// their running minimum and maximum that way.
struct TileRange {
    __m128i lo = _mm_set1_epi16(0x7FFF);
    __m128i hi = _mm_set1_epi16(int16_t(0x8000));
};

inline void TurnTile(const uint8_t* src, std::size_t rowBytes, uint16_t* dst, std::size_t w, __m128i bias,
                     __m128i unbias, TileRange& range) {
    auto load = [&](int k) {
        const __m128i v =
            _mm_xor_si128(_mm_loadu_si128(reinterpret_cast<const __m128i*>(src + k * rowBytes)), bias);
        range.lo = _mm_min_epi16(range.lo, v);
        range.hi = _mm_max_epi16(range.hi, v);
        return v;
    };
    const __m128i a0 = load(0), a1 = load(1), a2 = load(2), a3 = load(3);
    const __m128i a4 = load(4), a5 = load(5), a6 = load(6), a7 = load(7);
    const __m128i b0 = _mm_unpacklo_epi16(a0, a1), b1 = _mm_unpackhi_epi16(a0, a1);
    const __m128i b2 = _mm_unpacklo_epi16(a2, a3), b3 = _mm_unpackhi_epi16(a2, a3);
    const __m128i b4 = _mm_unpacklo_epi16(a4, a5), b5 = _mm_unpackhi_epi16(a4, a5);
    const __m128i b6 = _mm_unpacklo_epi16(a6, a7), b7 = _mm_unpackhi_epi16(a6, a7);
    const __m128i c0 = _mm_unpacklo_epi32(b0, b2), c1 = _mm_unpackhi_epi32(b0, b2);
    const __m128i c2 = _mm_unpacklo_epi32(b1, b3), c3 = _mm_unpackhi_epi32(b1, b3);
    const __m128i c4 = _mm_unpacklo_epi32(b4, b6), c5 = _mm_unpackhi_epi32(b4, b6);
    const __m128i c6 = _mm_unpacklo_epi32(b5, b7), c7 = _mm_unpackhi_epi32(b5, b7);
    auto store = [&](int j, __m128i v) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst - std::ptrdiff_t(j) * std::ptrdiff_t(w)),
                         _mm_xor_si128(v, unbias));
    };
    store(0, _mm_unpacklo_epi64(c0, c4));
    store(1, _mm_unpackhi_epi64(c0, c4));
    store(2, _mm_unpacklo_epi64(c1, c5));
    store(3, _mm_unpackhi_epi64(c1, c5));
    store(4, _mm_unpacklo_epi64(c2, c6));
    store(5, _mm_unpackhi_epi64(c2, c6));
    store(6, _mm_unpacklo_epi64(c3, c7));
    store(7, _mm_unpackhi_epi64(c3, c7));
}
#endif

// File row r (of `rows`) of `height` samples becomes bitmap column r, its
// sample i bitmap row height - 1 - i (a quarter turn counter-clockwise), in
// blocks that stay in the cache; bitmap rows lie `stride` samples apart.
// `flip` is xor-ed into every sample; lo and hi receive the smallest and
// largest sample as read.
void TurnSamples(const uint8_t* src, int32_t rows, int32_t height, std::size_t stride, uint16_t flip,
                 uint16_t* dst, uint16_t& lo, uint16_t& hi) {
    // A block spans 512 file rows by 32 samples: one cache line of each
    // row is read, and the tiles of a block walk along r so that each
    // bitmap row's 1 KB of the block is written in order.
    constexpr int32_t kRows = 512, kSamples = 32;
    const std::size_t w = stride, h = std::size_t(height), rowBytes = 2 * h;
    uint16_t mn = 0xFFFF, mx = 0;
    int32_t tiledRows = 0, tiledSamples = 0;
#if defined(__SSE2__)
    if constexpr (std::endian::native == std::endian::little) {
        tiledRows = rows & ~7;
        tiledSamples = height & ~7;
        const __m128i bias = _mm_set1_epi16(int16_t(0x8000));
        const __m128i unbias = _mm_set1_epi16(int16_t(0x8000 ^ flip));
        TileRange range;
        for (int32_t r0 = 0; r0 < tiledRows; r0 += kRows) {
            const int32_t r1 = std::min(r0 + kRows, tiledRows);
            for (int32_t i0 = 0; i0 < tiledSamples; i0 += kSamples) {
                const int32_t i1 = std::min(i0 + kSamples, tiledSamples);
                for (int32_t i = i0; i < i1; i += 8)
                    for (int32_t r = r0; r < r1; r += 8)
                        TurnTile(src + rowBytes * std::size_t(r) + 2 * std::size_t(i), rowBytes,
                                 dst + (h - 1 - std::size_t(i)) * w + std::size_t(r), w, bias, unbias, range);
            }
        }
        alignas(16) uint16_t lanesLo[8], lanesHi[8];
        _mm_store_si128(reinterpret_cast<__m128i*>(lanesLo), _mm_xor_si128(range.lo, bias));
        _mm_store_si128(reinterpret_cast<__m128i*>(lanesHi), _mm_xor_si128(range.hi, bias));
        if (tiledRows > 0 && tiledSamples > 0)
            for (int k = 0; k < 8; ++k) {
                mn = std::min(mn, lanesLo[k]);
                mx = std::max(mx, lanesHi[k]);
            }
    }
#endif
    for (int32_t r = 0; r < rows; ++r) {
        const uint8_t* row = src + rowBytes * std::size_t(r);
        for (int32_t i = r < tiledRows ? tiledSamples : 0; i < height; ++i) {
            const uint16_t s = LoadSample(row + 2 * std::size_t(i));
            mn = std::min(mn, s);
            mx = std::max(mx, s);
            dst[(h - 1 - std::size_t(i)) * w + std::size_t(r)] = s ^ flip;
        }
    }
    lo = mn;
    hi = mx;
}

// File rows pass through a buffer of about this size, a whole number of
// eight-row tiles, rather than a copy of the whole file.
constexpr std::size_t kBandBytes = std::size_t(4) << 20;

std::size_t BandRows(uint64_t rowBytes, uint64_t rows) {
    const uint64_t fit = std::max<uint64_t>(8, (kBandBytes / std::max<uint64_t>(rowBytes, 1)) & ~uint64_t(7));
    return std::size_t(std::min(fit, rows));
}

// Fills pSamples from the file rows that fill(r0, n, band) puts into the
// band (n rows of nHeight little-endian samples) and sets nMaxValue; nWidth
// and nHeight are set. With offsetBinary the samples are corrected when all
// lie above 32768. Returns nullptr or the message.
template <class Fill>
const char* TurnRows(RadiographImage& r, Fill fill, bool offsetBinary, int32_t& minSample) {
    const uint64_t width = uint64_t(r.nWidth), height = uint64_t(r.nHeight);
    // hDib follows with the grey map.
    if (!r.pSamples.allocate(std::size_t(width * height))) return kNoMemory;
    AdviseLargeImage(r.pSamples.data(), r.pSamples.size() * 2);
    const uint64_t rowBytes = 2 * height;
    const std::size_t bandRows = BandRows(rowBytes, width);
    HeapArray<uint8_t> band;
    if (!band.allocate(bandRows * std::size_t(rowBytes))) return kNoMemory;

    // Subtracting 32768 modulo 65536 is flipping the top bit. Whether every
    // sample is above 32768 is known only at the end; the first file row
    // decides the guess, and the rare wrong guess is undone afterwards.
    uint16_t lo = 0xFFFF, hi = 0, flip = 0;
    for (uint64_t r0 = 0; r0 < width; r0 += bandRows) {
        const std::size_t n = std::size_t(std::min<uint64_t>(bandRows, width - r0));
        // The filler puts the rows into band, or points `rows` at rows of its own.
        const uint8_t* rows = band.data();
        if (const char* message = fill(r0, n, band.data(), rows)) return message;
        if (r0 == 0 && offsetBinary) {
            uint16_t firstLo = 0, firstHi = 0;
            SampleRange(rows, std::size_t(height), firstLo, firstHi);
            flip = firstLo > 32768 ? 0x8000 : 0;
        }
        uint16_t bandLo = 0, bandHi = 0;
        TurnSamples(rows, int32_t(n), r.nHeight, std::size_t(width), flip, r.pSamples.data() + r0, bandLo,
                    bandHi);
        lo = std::min(lo, bandLo);
        hi = std::max(hi, bandHi);
    }
    if (flip && lo <= 32768) {
        uint16_t* s = r.pSamples.data();
        for (std::size_t k = 0; k < r.pSamples.size(); ++k) s[k] ^= 0x8000;
        flip = 0;
    }
    r.nMaxValue = int32_t(hi ^ flip);
    minSample = int32_t(lo ^ flip);
    return nullptr;
}

// Fills pSamples from the file rows at stripOffset and sets nMaxValue;
// nWidth and nHeight are set. Returns nullptr or the message.
const char* TurnRadiograph(FileBytes& f, uint32_t stripOffset, RadiographImage& r, int32_t& minSample) {
    const uint64_t width = uint64_t(r.nWidth), height = uint64_t(r.nHeight);
    // Each of the nWidth file rows holds 2 x nHeight bytes.
    const uint64_t available = stripOffset <= f.size ? f.size - stripOffset : 0;
    if (width * height > available / 2) return kReadError;
    const uint64_t rowBytes = 2 * height;
    auto fill = [&](uint64_t r0, std::size_t n, uint8_t* band, const uint8_t*&) -> const char* {
        return f.ReadInto(stripOffset + r0 * rowBytes, n * std::size_t(rowBytes), band) ? nullptr
                                                                                        : kReadError;
    };
    return TurnRows(r, fill, true, minSample);
}

// The radiograph pixel stage. Returns nullptr or the message.
const char* ReadRadiographPixels(Model& m, Ui& ui, FileBytes& f, uint32_t stripOffset, RadiographImage& r) {
    m.misc.nRowsPerDataPoint = 1;
    m.misc.nLinesPerColumn = 1;
    int32_t minSample = 0;
    if (const char* message = TurnRadiograph(f, stripOffset, r, minSample)) return message;
    if (!FinishRadiograph(m, ui, r, minSample)) return kNoMemory;
    return nullptr;
}

// Writes kept file pixel (row k * f, column j * f) as blue, green, red to
// bitmap row k, column j of an upright file, or bitmap column k, row
// nHeight - 1 - j of a lying one. The kept rows pass through a band buffer,
// `rowBytes` apart there.
struct OpticalLayout {
    int bytesPerPixel;
    uint32_t f;
    std::size_t rowBytes;
    std::size_t keptRows, keptCols;
    bool lying;
    std::size_t nHeight, stride;
};

inline void PutPixel(const uint8_t* p, int gOff, int bOff, uint8_t* out, uint32_t* shown) {
    const uint8_t red = p[0], green = p[gOff], blue = p[bOff];
    out[0] = blue;
    out[1] = green;
    out[2] = red;
    *shown = 0xFF000000u | uint32_t(red) << 16 | uint32_t(green) << 8 | blue;
}

// Pixels that receive nothing are black and row padding is zero, so that
// with the kept pixels every byte of the bitmap and the display is written.
void ClearUncoveredPixels(const OpticalLayout& l, uint8_t* pixels, uint32_t* display, std::size_t nWidth) {
    for (std::size_t y = 0; y < l.nHeight; ++y) {
        const bool covered = l.lying ? l.nHeight - 1 - y < l.keptCols : y < l.keptRows;
        const std::size_t from = covered ? (l.lying ? l.keptRows : l.keptCols) : 0;
        std::fill(display + y * nWidth + from, display + (y + 1) * nWidth, 0xFF000000u);
        std::memset(pixels + y * l.stride + 3 * from, 0, l.stride - 3 * from);
    }
}

// Kept rows [k0, k0 + count) from `band` (each at the byte of its first
// sample used): an upright file fills its bitmap rows, the display and the
// copy at once (rows copied while still in the cache); a lying one only
// gathers the packed bitmap's columns.
void PlaceKeptRows(const OpticalLayout& l, const uint8_t* band, std::size_t k0, std::size_t count,
                   uint8_t* pixels, uint8_t* copy, uint32_t* display, std::size_t nWidth) {
    const std::size_t step = std::size_t(l.bytesPerPixel) * l.f;
    const int gOff = l.bytesPerPixel / 3, bOff = 2 * (l.bytesPerPixel / 3);
    if (!l.lying) {
        for (std::size_t k = k0; k < k0 + count; ++k) {
            const uint8_t* p = band + (k - k0) * l.rowBytes;
            uint8_t* out = pixels + k * l.stride;
            uint32_t* shown = display + k * nWidth;
            for (std::size_t j = 0; j < l.keptCols; ++j, p += step)
                PutPixel(p, gOff, bOff, out + 3 * j, shown + j);
            std::memcpy(copy + k * l.stride, out, l.stride);
        }
        return;
    }
    for (std::size_t j = 0; j < l.keptCols; ++j) {
        uint8_t* out = pixels + (l.nHeight - 1 - j) * l.stride + 3 * k0;
        const uint8_t* p = band + j * step;
        for (std::size_t k = 0; k < count; ++k, p += l.rowBytes) {
            out[3 * k] = p[bOff];
            out[3 * k + 1] = p[gOff];
            out[3 * k + 2] = p[0];
        }
    }
}

// After the kept rows: the rows of an upright bitmap that received nothing
// go to the copy; a lying bitmap's display and copy follow from each packed
// row in a sequential pass. (Writing all of them in the gather is slower:
// each pixel read there lies on a different page than the last.)
void FinishOpticalPixels(const OpticalLayout& l, const uint8_t* pixels, uint8_t* copy, uint32_t* display,
                         std::size_t nWidth) {
    if (!l.lying) {
        const std::size_t done = std::min(l.keptRows, l.nHeight);
        std::memcpy(copy + done * l.stride, pixels + done * l.stride, (l.nHeight - done) * l.stride);
        return;
    }
    for (std::size_t y = 0; y < l.nHeight; ++y) {
        const uint8_t* in = pixels + y * l.stride;
        std::memcpy(copy + y * l.stride, in, l.stride);
        if (l.nHeight - 1 - y >= l.keptCols) continue;
        uint32_t* shown = display + y * nWidth;
        for (std::size_t k = 0; k < l.keptRows; ++k, in += 3)
            shown[k] = 0xFF000000u | uint32_t(in[2]) << 16 | uint32_t(in[1]) << 8 | in[0];
    }
}

// Reads the kept rows band by band, fill(k0, n, band) putting kept rows
// [k0, k0 + n) `rowBytes` apart, and places them. Returns nullptr or the
// message.
template <class Fill>
const char* PlaceRows(const OpticalLayout& l, int bytesPerPixel, Fill fill, OpticalImage& o) {
    if (l.keptRows == 0) return nullptr;
    const std::size_t bandRows = BandRows(l.rowBytes, l.keptRows);
    HeapArray<uint8_t> band;
    if (!band.allocate(bandRows * l.rowBytes)) return kNoMemory;
    // 16-bit samples show their high (second) byte.
    const std::size_t first = bytesPerPixel == 6 ? 1 : 0;
    for (std::size_t k0 = 0; k0 < l.keptRows; k0 += bandRows) {
        const std::size_t n = std::min(bandRows, l.keptRows - k0);
        if (const char* message = fill(k0, n, band.data())) return message;
        PlaceKeptRows(l, band.data() + first, k0, n, DibBits(o.hDib), o.pPixels.data(), o.hBitmap.bits.data(),
                      std::size_t(o.nWidth));
    }
    return nullptr;
}

// Reads the kept rows (file row k * f for kept row k) from the file; the
// file must still reach the end of its last row, kept or not.
const char* ReadKeptRows(FileBytes& file, uint64_t stripOffset, uint64_t rows, const OpticalLayout& l,
                         OpticalImage& o) {
    if (l.keptRows == 0) return nullptr;
    auto fill = [&](std::size_t k0, std::size_t n, uint8_t* band) -> const char* {
        const uint64_t at = stripOffset + uint64_t(k0) * l.f * l.rowBytes;
        if (l.f == 1) return file.ReadInto(at, n * l.rowBytes, band) ? nullptr : kReadError;
        for (std::size_t k = 0; k < n; ++k)
            if (!file.ReadInto(at + uint64_t(k) * l.f * l.rowBytes, l.rowBytes, band + k * l.rowBytes))
                return kReadError;
        return nullptr;
    };
    if (const char* message = PlaceRows(l, l.bytesPerPixel, fill, o)) return message;
    uint8_t last = 0;
    if (!file.ReadInto(stripOffset + rows * l.rowBytes - 1, 1, &last)) return kReadError;
    return nullptr;
}

// Sizes the photograph of a file of imageLength rows of imageWidth pixels
// (halved until its long side fits), allocates its images and clears the
// pixels no kept row covers. Returns nullptr or the message.
const char* SetUpOptical(OpticalImage& o, int bytesPerPixel, uint32_t imageLength, uint32_t imageWidth,
                         OpticalLayout& layout) {
    if (imageLength == 0 || imageWidth == 0) return kReadError;
    uint32_t longSide = std::max(imageLength, imageWidth), shortSide = std::min(imageLength, imageWidth);
    uint32_t f = 1;
    while (longSide > uint32_t(kMaxOpticalHeight)) {
        f *= 2;
        longSide /= 2;
        shortSide /= 2;
    }
    if (shortSide == 0) return kReadError;  // nothing to show once halved
    const uint64_t rowBytes = uint64_t(bytesPerPixel) * imageWidth;
    const uint64_t rows = imageLength & ~1u;

    // Kept rows k = r / f and columns j = i / f; with f of 4 or more a side
    // not divisible by f would give one row or column more than the halved
    // size holds, so the counts are held to the bitmap.
    const bool lying = imageLength < imageWidth;
    const uint64_t keptRows = std::min<uint64_t>((rows + f - 1) / f, lying ? shortSide : longSide);
    const uint64_t cols = imageWidth & ~1u;
    const uint64_t keptCols = std::min<uint64_t>((cols + f - 1) / f, lying ? longSide : shortSide);

    o.nHeight = int32_t(longSide);
    o.nWidth = int32_t(shortSide);
    const std::size_t stride = std::size_t(DibStride(o.nWidth));
    const std::size_t bytes = stride * std::size_t(o.nHeight);
    if (!AllocateUnclearedDib(o.hDib, o.nWidth, o.nHeight, kDibHeaderSize + bytes) ||
        !o.pPixels.allocate(bytes) ||
        !o.hBitmap.bits.allocate(std::size_t(o.nWidth) * std::size_t(o.nHeight))) {
        ReleaseOpticalImage(o);
        return kNoMemory;
    }
    AdviseLargeImage(o.hDib.data(), o.hDib.size());
    AdviseLargeImage(o.pPixels.data(), bytes);
    AdviseLargeImage(o.hBitmap.bits.data(), o.hBitmap.bits.size() * sizeof(uint32_t));
    o.hBitmap.nWidth = o.nWidth;
    o.hBitmap.nHeight = o.nHeight;

    // The bitmap starts black: pixels of an odd last row or column receive
    // nothing.
    layout = {bytesPerPixel,         f,     std::size_t(rowBytes),  std::size_t(keptRows),
              std::size_t(keptCols), lying, std::size_t(o.nHeight), stride};
    ClearUncoveredPixels(layout, DibBits(o.hDib), o.hBitmap.bits.data(), std::size_t(o.nWidth));
    return nullptr;
}

// After the kept rows are placed: the copies, the fields and the page.
void CompleteOptical(Model& m, Ui& ui, const OpticalLayout& layout) {
    OpticalImage& o = *m.pCurOptical;
    FinishOpticalPixels(layout, DibBits(o.hDib), o.pPixels.data(), o.hBitmap.bits.data(),
                        std::size_t(o.nWidth));
    o.nLastRow = o.nHeight - 1;
    o.nLastCol = o.nWidth - 1;
    o.nOpticalLength = 0;
    ui.SetCursor(CursorKind::Arrow);
    m.display.bRecalcPlots = 1;
    ui.InvalidatePage();
}

// The optical pixel stage. Returns nullptr or the message.
const char* ReadOpticalPixels(Model& m, Ui& ui, FileBytes& file, uint32_t stripOffset, uint32_t bitsPerSample,
                              uint32_t imageLength, uint32_t imageWidth) {
    OpticalImage& o = *m.pCurOptical;
    int bytesPerPixel = 0;
    if (bitsPerSample == 16)
        bytesPerPixel = 6;
    else if (bitsPerSample == 8)
        bytesPerPixel = 3;
    else
        return kOpticalBits;
    if (imageLength == 0 || imageWidth == 0) return kReadError;
    const uint64_t rowBytes = uint64_t(bytesPerPixel) * imageWidth;
    const uint64_t rows = imageLength & ~1u;
    const uint64_t available = stripOffset <= file.size ? file.size - stripOffset : 0;
    if (rows > 0 && rows > available / rowBytes) return kReadError;
    // With a single file row nothing is read, and the strip may even lie
    // past the end.
    OpticalLayout layout{};
    if (const char* message = SetUpOptical(o, bytesPerPixel, imageLength, imageWidth, layout)) return message;
    if (const char* message = ReadKeptRows(file, stripOffset, rows, layout, o)) return message;
    CompleteOptical(m, ui, layout);
    return nullptr;
}

// Reads the first directory, from the head of the file when it lies there
// whole, else from the whole file, and applies the checks both kinds share,
// in their order. Returns nullptr or the message; `declined` is set when the
// refusal is one of layout (compression, bit depth, samples of a photograph,
// tiles, planes, bit order), which libtiff may still read.
const char* CheckDirectory(FileBytes& file, ImageKind kind, TiffTags& tags, bool& declined) {
    const bool radiograph = kind == ImageKind::Radiograph;
    declined = false;
    const char* read = ReadDirectory(file, tags);
    if (read == kBeyondHead) {
        if (!file.LoadRest()) return kNoMemory;
        tags = TiffTags{};
        read = ReadDirectory(file, tags);
    }
    if (read) return read;
    declined = true;
    if (tags.compression != 1) return kCompressed;
    declined = false;
    if (radiograph && tags.samplesPerPixel != 1) return kRadiographSamples;
    declined = true;
    if (!radiograph && tags.samplesPerPixel != 3) return kOpticalSamples;
    // The optical pixel stage's own check comes before the layout refusals,
    // which apply only to files the reader would otherwise accept.
    if (!radiograph && tags.bitsPerSample != 8 && tags.bitsPerSample != 16) return kOpticalBits;
    // A radiograph's samples are 16-bit; other depths go to libtiff.
    if (radiograph && tags.bitsPerSample != 16 && tags.bitsPerSample != 0) return kReadError;
    if (const char* message = LayoutRefusal(tags)) return message;
    declined = false;
    if (!tags.haveStripOffset) return kReadError;
    return nullptr;
}

// A radiograph is as wide as the file has rows and as high as a row has samples.
const char* SetRadiographSize(const TiffTags& tags, RadiographImage& r) {
    if (tags.imageWidth == 0 || tags.imageLength == 0 || tags.imageWidth > INT32_MAX ||
        tags.imageLength > INT32_MAX)
        return kReadError;
    r.nWidth = int32_t(tags.imageLength);
    r.nHeight = int32_t(tags.imageWidth);
    return nullptr;
}

// The last component of a folder path; empty for a root.
std::string_view LastComponent(std::string_view folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
    const std::size_t cut = folder.find_last_of("/\\");
    return cut == std::string_view::npos ? folder : folder.substr(cut + 1);
}

// The label is text to show: the names' file-system bytes decoded.
void SetFolderLabel(CoreSection& s, std::string_view folder, std::string_view fileName) {
    const std::string part = FileNameForDisplay(LastComponent(folder));
    if (part.empty()) return;
    const std::string name = FileNameForDisplay(fileName);
    if (Utf8Length(part) + Utf8Length(name) < kLongTextChars) {
        std::string label(part);
        label += '\\';
        label += name;
        SetText(s.szFileName, label);
    } else {
        SetText(s.szFileName, part);
    }
}

void Refuse(Ui& ui, const char* message, const std::string& second = {}) {
    ui.SetCursor(CursorKind::Arrow);
    const bool systemCaption = message == kNotVersion42 || message == kNoMemory;
    const std::string text = second.empty() ? std::string(message) : std::string(message) + "\n" + second;
    ui.MessageBox(text, systemCaption ? kSystemCaption : "", MB_OK);
}

// Returned by a band filler when libtiff could not decode a row; never shown.
constexpr char kLibraryFailed[] = "libtiff failed";

// Reads the rows of a decoded image (libtiff's, or a PNG's or JPEG's) into
// the slot. prepare() readies the record before the first allocation.
// Returns nullptr when the image was read, else the first line of the
// refusal (`declined` when the rows cannot be decoded), with its second line
// in `second`.
template <class Source, class Prepare>
const char* ReadRows(Model& m, Ui& ui, ImageKind kind, Source& t, const char* declined, Prepare prepare,
                     std::string& second) {
    const bool radiograph = kind == ImageKind::Radiograph;
    prepare();
    const char* message = nullptr;
    if (radiograph) {
        RadiographImage& r = *m.pCurRadiograph;
        m.misc.nRowsPerDataPoint = 1;
        m.misc.nLinesPerColumn = 1;
        r.nWidth = int32_t(t.length);
        r.nHeight = int32_t(t.width);
        auto fill = [&](uint64_t, std::size_t n, uint8_t* band, const uint8_t*& rows) -> const char* {
            bool ok = false;
            if constexpr (requires { t.GreyRows(uint32_t(n), band, rows); })
                ok = t.GreyRows(uint32_t(n), band, rows);
            else
                ok = t.GreyRows(uint32_t(n), band);
            return ok ? nullptr : kLibraryFailed;
        };
        int32_t minSample = 0;
        // Widened 8-bit and scaled float samples are no offset-binary 16-bit ones.
        const bool offsetBinary = !t.eightBit && !t.floating;
        if (t.floating && !t.ScanFloatRange()) message = kLibraryFailed;
        if (!message) message = TurnRows(r, fill, offsetBinary, minSample);
        if (!offsetBinary) minSample = std::min(minSample, int32_t(32768));
        // The information box notes a radiograph that had only 8 bits.
        if (!message) r.bWidenedFrom8Bit = t.eightBit ? 1 : 0;
        if (!message && !FinishRadiograph(m, ui, r, minSample)) message = kNoMemory;
    } else {
        OpticalImage& o = *m.pCurOptical;
        OpticalLayout layout{};
        message = SetUpOptical(o, 3, t.length, t.width, layout);
        HeapArray<uint8_t> skipped;  // a row the halving passes over
        uint64_t next = 0;           // the next file row libtiff gives
        auto fill = [&](std::size_t k0, std::size_t n, uint8_t* band) -> const char* {
            for (std::size_t k = k0; k < k0 + n; ++k) {
                const uint64_t r = uint64_t(k) * layout.f;
                for (; next < r; ++next) {
                    if (skipped.empty() && !skipped.allocate(layout.rowBytes)) return kNoMemory;
                    if (!t.NextRgbRow(skipped.data())) return kLibraryFailed;
                }
                if (!t.NextRgbRow(band + (k - k0) * layout.rowBytes)) return kLibraryFailed;
                ++next;
            }
            return nullptr;
        };
        if (!message) message = PlaceRows(layout, 3, fill, o);
        if (!message && !t.ReadRemainingRows()) message = kLibraryFailed;
        if (!message) CompleteOptical(m, ui, layout);
    }
    if (message == kLibraryFailed) {
        second = t.Explanation();
        return declined;
    }
    if (message) second = t.Explanation().substr(0, t.Explanation().rfind(" \u2014 "));
    return message;
}

// Reads through libtiff a file the hand-written reader declined with
// `declined`.
template <class Prepare>
const char* ReadThroughLibrary(Model& m, Ui& ui, ImageKind kind, FileBytes& file, const std::string& fileName,
                               const char* declined, Prepare prepare, std::string& second) {
    LibraryTiff t(file, fileName);
    bool noMemory = false;
    if (!t.Open() || !t.Suits(kind == ImageKind::Radiograph, noMemory)) {
        second = t.Explanation();
        return noMemory ? kNoMemory : declined;
    }
    return ReadRows(m, ui, kind, t, declined, prepare, second);
}

// A PNG or JPEG file, held whole, decoded and read as libtiff's rows are.
template <class Prepare>
const char* ReadPhotoFile(Model& m, Ui& ui, ImageKind kind, FileBytes& file, const std::string& fileName,
                          PhotoFormat format, Prepare prepare, std::string& second) {
    const bool radiograph = kind == ImageKind::Radiograph;
    if (!file.Whole() && !file.LoadRest()) return kNoMemory;
    PhotoDecoder d(file.data(), file.size, format, fileName);
    bool noMemory = false;
    if (!d.Decode(radiograph, noMemory)) {
        second = d.Explanation();
        if (noMemory) return kNoMemory;
        return radiograph && d.reason.rfind("a radiograph needs", 0) == 0 ? kRadiographSamples
                                                                          : kPhotoUnreadable;
    }
    return ReadRows(m, ui, kind, d, kPhotoUnreadable, prepare, second);
}

}  // namespace

int ReadTiffPath(Model& m, Ui& ui, ImageKind kind, const std::string& path) {
    const std::filesystem::path p(path);
    const std::string folder = p.parent_path().string();
    const std::string fileName = p.filename().string();
    SetLastFolder(m, folder);

    // The head holds the directory; the pixels pass through a band buffer.
    FileBytes file(m.pReadBuffer);
    switch (file.LoadHead(path)) {
        case FileBytes::Result::CannotOpen:
            ui.SetCursor(CursorKind::Arrow);
            return 1;
        case FileBytes::Result::NoMemory:
            Refuse(ui, kNoMemory);
            return 0;
        case FileBytes::Result::Ok:
            break;
    }
    CoreSection& section = *m.pCurSection;
    const bool radiograph = kind == ImageKind::Radiograph;
    // The folder label and a cleared record, before the first allocation.
    bool prepared = false;
    auto prepare = [&] {
        if (prepared) return;
        prepared = true;
        if (radiograph || TextLength(section.szFileName) == 0) SetFolderLabel(section, folder, fileName);
        if (radiograph) {
            section.nRadiographs = 1;
            m.display.nCurRadiograph = 0;
            m.pCurRadiograph = m.pRadiograph[0];
            *m.pCurRadiograph = RadiographImage{};
        } else {
            *m.pCurOptical = OpticalImage{};
            m.pCurOptical->nUpper = 256;
        }
    };
    auto refuse = [&](const char* message, const std::string& second) {
        Refuse(ui, message, second);
        if (!prepared) return 0;
        if (radiograph)
            GiveBackRadiographSlot(m);
        else
            ReleaseOpticalImage(*m.pCurOptical);
        return 0;
    };

    std::string second;
    if (const PhotoFormat format = PhotoFormatOfName(fileName); format != PhotoFormat::None) {
        const char* message = ReadPhotoFile(m, ui, kind, file, fileName, format, prepare, second);
        return message ? refuse(message, second) : 1;
    }
    if (file.size < 4 || GetLe16(file.data() + 2) != 42) {
        // Big-endian or BigTIFF: libtiff's, or no TIFF at all.
        const char* message = ReadThroughLibrary(m, ui, kind, file, fileName, kNotVersion42, prepare, second);
        return message ? refuse(message, second) : 1;
    }
    prepare();

    TiffTags tags;
    bool declined = false;
    const char* message = CheckDirectory(file, kind, tags, declined);
    if (message && declined) {
        message = ReadThroughLibrary(m, ui, kind, file, fileName, message, prepare, second);
        return message ? refuse(message, second) : 1;
    }
    if (radiograph) {
        if (!message) message = SetRadiographSize(tags, *m.pCurRadiograph);
        if (!message) message = ReadRadiographPixels(m, ui, file, tags.stripOffset, *m.pCurRadiograph);
    } else if (!message) {
        message = ReadOpticalPixels(m, ui, file, tags.stripOffset, tags.bitsPerSample, tags.imageLength,
                                    tags.imageWidth);
    }
    return message ? refuse(message, {}) : 1;
}

const char* LoadRadiographSamples(const std::string& path, HeapArray<uint8_t>& buffer, RadiographImage& r,
                                  int32_t& minSample) {
    FileBytes file(buffer);
    switch (file.LoadHead(path)) {
        case FileBytes::Result::CannotOpen:
            return kReadError;
        case FileBytes::Result::NoMemory:
            return kNoMemory;
        case FileBytes::Result::Ok:
            break;
    }
    if (file.size < 4 || GetLe16(file.data() + 2) != 42) return kNotVersion42;
    TiffTags tags;
    bool declined = false;
    const char* message = CheckDirectory(file, ImageKind::Radiograph, tags, declined);
    if (!message) message = SetRadiographSize(tags, r);
    if (!message) message = TurnRadiograph(file, tags.stripOffset, r, minSample);
    if (message) ReleaseRadiographImages(r);
    return message;
}

int ReadTiffFile(Model& m, Ui& ui, ImageKind kind) {
    OpenFileRequest request;
    request.title = "Open TIFF file";
    request.filters = {{"Images (*.tif *.tiff *.png *.jpg *.jpeg)", "*.tif *.tiff *.png *.jpg *.jpeg"},
                       {"TIFF files (*.tif)", "*.tif"},
                       {"All files (*.*)", "*.*"}};
    request.initialFolder = m.defaults.szLastFolder;
    request.initialName = kind == ImageKind::Optical ? "optical.tif" : "radiograph.tif";
    std::string path;
    if (!ui.GetOpenFileName(request, path)) return 0;
    ui.SetCursor(CursorKind::Wait);
    return ReadTiffPath(m, ui, kind, path);
}
