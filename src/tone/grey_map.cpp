/*
 * Turns 16-bit radiograph samples into grey pixels through a table with one entry per sample
 * value, writing a packed 24-bit bitmap and a 32-bit display bitmap in the same pass. A reader
 * allocates the image, fills the samples and then calls FinishRadiograph, which shifts high
 * samples down, derives limits from a histogram and runs the map. The map paints the whole image
 * with the limits of region 0, then the other regions over it in index order, so the higher index
 * wins where they overlap. The histogram counters sit in a work buffer of the model that is kept
 * between calls.
 */
#include "tone/grey_map.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>
#include <memory>

#include "platform/ui.h"

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

constexpr int kHistogramBins = 65536;
// A uint16_t sample can then index the table or the counters without a bounds check.
static_assert(std::tuple_size_v<GreyTable> == std::size_t(kHistogramBins));

// Maps samples [x0, x1) of rows [y0, y1) through the table into the packed
// bitmap and the display bitmap, four pixels (12 bytes) at a time.
void MapRectangle(const RadiographImage& r, const GreyTable& table, int32_t x0, int32_t y0, int32_t x1,
                  int32_t y1, uint8_t* dibBits, uint32_t* display) {
    const std::size_t width = std::size_t(r.nWidth);
    // The packed bitmap's rows may end in padding, so they advance by a byte stride; the samples
    // and the display bitmap have none and advance by width.
    const std::size_t stride = std::size_t(DibStride(r.nWidth));
    const uint32_t* lut = table.data();
    for (int32_t y = y0; y < y1; ++y) {
        const uint16_t* s = r.pSamples.data() + width * std::size_t(y);
        uint8_t* d = dibBits + stride * std::size_t(y);
        uint32_t* p = display + width * std::size_t(y);
        int32_t x = x0;
        // The packing below relies on the low byte being stored first. On other machines the
        // single-pixel loop further down does the whole row.
        if constexpr (std::endian::native == std::endian::little) {
            // Each step writes exactly the 12 bytes of its four pixels, so nothing right of x1 is
            // touched. The zero to three pixels left over go to the loop below.
            for (; x + 4 <= x1; x += 4) {
                const uint32_t v0 = lut[s[x]], v1 = lut[s[x + 1]], v2 = lut[s[x + 2]], v3 = lut[s[x + 3]];
                p[x] = v0;
                p[x + 1] = v1;
                p[x + 2] = v2;
                p[x + 3] = v3;
                // Bytes g0 g0 g0 g1 | g1 g1 g2 g2 | g2 g3 g3 g3.
                const uint64_t w01 =
                    uint64_t((v0 & 0xFFFFFFu) | v1 << 24) | uint64_t((v1 & 0xFFFFu) | v2 << 16) << 32;
                // The shifts drop the unwanted high bytes. With v2 = 0xFF303030 and v3 =
                // 0xFF404040 this gives 0x40404030, stored as 30 40 40 40: the last byte of the
                // third pixel and the whole fourth.
                const uint32_t w2 = (v2 & 0xFFu) | v3 << 8;
                // memcpy because 3 * x is in general not a multiple of 8, so the target may be
                // unaligned.
                std::memcpy(d + 3 * std::size_t(x), &w01, 8);
                std::memcpy(d + 3 * std::size_t(x) + 8, &w2, 4);
            }
        }
        for (; x < x1; ++x) {
            const uint32_t v = lut[s[x]];
            p[x] = v;
            std::memset(d + 3 * std::size_t(x), int(v & 0xFF), 3);
        }
    }
}

// Keeps the present buffer when the size is unchanged. Otherwise the dimensions are zeroed before
// allocating, so a failure leaves a 0 by 0 bitmap rather than a size without pixels behind it.
bool EnsureDisplayBitmap(DisplayBitmap& b, int32_t width, int32_t height) {
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (b.nWidth == width && b.nHeight == height && b.bits.size() == count) return true;
    b.nWidth = b.nHeight = 0;
    if (!b.bits.allocate(count)) return false;
    AdviseLargeImage(b.bits.data(), count * sizeof(uint32_t));
    b.nWidth = width;
    b.nHeight = height;
    return true;
}

// Returns null when the buffer cannot be had. A reused buffer still holds earlier contents, so the
// caller clears it before counting.
uint32_t* HistogramCounters(Model& m) {
    const std::size_t count = std::size_t(kHistogramBins);
    if (m.pWorkBuffer256K.size() < count && !m.pWorkBuffer256K.allocateZeroed(count)) return nullptr;
    return m.pWorkBuffer256K.data();
}

// First index >= 0 of the sequence start, start + step, ...
int64_t FirstNonNegative(int64_t start, int64_t step) {
    if (start >= 0) return start;
    // Rounds the number of steps up. Start -5 with step 3 needs (5 + 2) / 3 = 2 steps and gives 1,
    // a member of -5, -2, 1. The step must be positive.
    return start + ((-start + step - 1) / step) * step;
}

// The same bitmap as AllocateRadiographDib for the grey map to fill: only
// the bytes the map never writes (row padding and the spare tail) are
// cleared, which spares a pass over the whole image.
bool AllocateDibForMapping(HeapArray<uint8_t>& dib, int32_t width, int32_t height) {
    const std::size_t bytes = RadiographDibBytes(width, height);
    if (!AllocateUnclearedDib(dib, width, height, bytes)) return false;
    AdviseLargeImage(dib.data(), bytes);
    const std::size_t stride = std::size_t(DibStride(width)), used = 3 * std::size_t(width);
    uint8_t* bits = DibBits(dib);
    if (stride > used)
        for (int32_t y = 0; y < height; ++y)
            std::memset(bits + stride * std::size_t(y) + used, 0, stride - used);
    // The allocation can be larger than header plus rows; everything from here to its end is the
    // spare tail.
    const std::size_t end = kDibHeaderSize + stride * std::size_t(height);
    std::memset(dib.data() + end, 0, bytes - end);
    return true;
}

}  // namespace

void BuildGreyTable(int32_t lower, int32_t upper, GreyTable& table) {
    int64_t d = int64_t(upper) - int64_t(lower);
    // Equal limits give a hard threshold: with both at 100, sample 100 maps to 0 and 101 to 255.
    if (d == 0) d = 1;
    for (int s = 0; s < kHistogramBins; ++s) {
        // Limits 100 and 355 map sample 200 to 100 * 255 / 255 = 100. A lower limit above the
        // upper makes d negative and inverts the picture: with 200 and 100, sample 150 gives -50 *
        // 255 / -100 = 127, and darker samples come out brighter.
        const int64_t g = (int64_t(s) - lower) * 255 / d;
        table[std::size_t(s)] = 0xFF000000u | uint32_t(g < 0 ? 0 : g > 255 ? 255 : g) * 0x010101u;
    }
}

void AdviseLargeImage(void* p, std::size_t bytes) {
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    const std::uintptr_t kHuge = std::uintptr_t(2) << 20;
    // The start is rounded up and the end down to 2 MiB, so the advice covers only whole large
    // pages inside the buffer. A block of 4 MiB at address 3 MiB yields the single page from 4 to
    // 6 MiB; a small block yields none.
    const std::uintptr_t a = (reinterpret_cast<std::uintptr_t>(p) + kHuge - 1) & ~(kHuge - 1);
    const std::uintptr_t e = (reinterpret_cast<std::uintptr_t>(p) + bytes) & ~(kHuge - 1);
    if (e > a) madvise(reinterpret_cast<void*>(a), e - a, MADV_HUGEPAGE);
#else
    (void)p;
    (void)bytes;
#endif
}

bool AllocateRadiographImage(RadiographImage& r, int32_t width, int32_t height) {
    r.nWidth = width;
    r.nHeight = height;
    if (AllocateRadiographDib(r.hDib, width, height) &&
        r.pSamples.allocate(std::size_t(width) * std::size_t(height)))
        return true;
    r.hDib.release();
    r.pSamples.release();
    return false;
}

// Counts the region's samples and then trims about 2 percent from each end of the histogram to get
// the limits. An invalid index or a failed allocation leaves the region unchanged.
void ComputeRegionLimits(Model& m, RadiographImage& r, int nRegion) {
    if (nRegion < 0 || nRegion >= kMaxContrastRegions) return;
    uint32_t* count = HistogramCounters(m);
    if (!count) return;
    std::memset(count, 0, std::size_t(kHistogramBins) * sizeof(uint32_t));
    const int32_t maxValue = std::min<int32_t>(r.nMaxValue, kHistogramBins - 1);
    // At least 1, so narrow ranges keep one value per bin; a maximum of 4095 gives 4095 / 1024 =
    // 3.
    m.nHistBinWidth = std::max<int32_t>(r.nMaxValue / 1024, 1);

    ContrastRegion& e = r.rgRegion[nRegion];
    r.bAutoLimits[std::size_t(nRegion)] = 1;
    // The step thins both rows and columns, so a step of 4 counts about one sample in 16. Zero or
    // a negative setting counts every sample.
    const int64_t step = m.misc.nRowsPerDataPoint > 0 ? m.misc.nRowsPerDataPoint : 1;
    // Without samples both ends become 0 and the loops never run. The ends are exclusive.
    const int64_t rowEnd = std::min<int64_t>(e.nBottom, r.pSamples.empty() ? 0 : r.nHeight);
    const int64_t colEnd = std::min<int64_t>(e.nRight, r.pSamples.empty() ? 0 : r.nWidth);
    // A region starting left of the image keeps its own sampling grid instead of restarting at
    // column 0.
    const int64_t colStart = FirstNonNegative(e.nLeft, step);
    int64_t n = 0;
    for (int64_t y = FirstNonNegative(e.nTop, step); y < rowEnd; y += step) {
        const uint16_t* row = r.pSamples.data() + std::size_t(y) * std::size_t(r.nWidth);
        if (step == 1) {
            for (int64_t x = colStart; x < colEnd; ++x) ++count[row[x]];
            if (colEnd > colStart) n += colEnd - colStart;
        } else {
            for (int64_t x = colStart; x < colEnd; x += step) {
                ++count[row[x]];
                ++n;
            }
        }
    }

    // With n = 100000, t is 98000 and the lower limit lands one below the value at which 2000
    // samples have been passed. For an empty region n and t are both 0, so the first test succeeds
    // and the limit is 0.
    int64_t t = (n / 100) * 98;
    for (int32_t v = 0; v < maxValue; ++v) {
        n -= count[v];
        if (n <= t) {
            e.nLower = v > 0 ? v - 1 : 0;
            break;
        }
    }
    // n now holds only what the first pass left, so the upper cut is taken from the remainder:
    // 98000 gives t = 96040. If a loop ends without reaching t, that limit keeps its earlier
    // value.
    t = (n / 100) * 98;
    for (int32_t v = maxValue; v >= 1; --v) {
        n -= count[v];
        if (n <= t) {
            e.nUpper = v + 1;
            break;
        }
    }
}

bool ApplyRadiographGreyMap(Model&, RadiographImage& r) {
    const int32_t w = r.nWidth, h = r.nHeight;
    if (w <= 0 || h <= 0 || r.pSamples.size() < std::size_t(w) * std::size_t(h)) return false;
    if (r.hDib.size() < RadiographDibBytes(w, h) && !AllocateDibForMapping(r.hDib, w, h)) return false;
    if (!EnsureDisplayBitmap(r.hBitmap, w, h)) return false;

    uint8_t* bits = DibBits(r.hDib);
    uint32_t* display = r.hBitmap.bits.data();
    // The table takes 256 KB, so it lives on the heap; it is rebuilt in place for each region.
    auto table = std::make_unique<GreyTable>();
    const ContrastRegion& e0 = r.rgRegion[0];
    BuildGreyTable(e0.nLower, e0.nUpper, *table);
    // Uses the full width and height rather than region 0's stored edges, which stop at nWidth - 1
    // and nHeight - 1.
    MapRectangle(r, *table, 0, 0, w, h, bits, display);

    for (int k = 1; k < kMaxContrastRegions; ++k) {
        ContrastRegion& e = r.rgRegion[k];
        // A region with no right edge counts as undefined and follows region 0, so it starts from
        // the current limits when it is drawn later.
        if (e.nRight <= 0) {
            e.nLower = e0.nLower;
            e.nUpper = e0.nUpper;
            continue;
        }
        const int32_t right = std::min(e.nRight, w - 1);
        const int32_t bottom = std::min(e.nBottom, h - 1);
        const int32_t left = std::max(e.nLeft, 0);
        const int32_t top = std::max(e.nTop, 0);
        if (left >= right || top >= bottom) continue;
        BuildGreyTable(e.nLower, e.nUpper, *table);
        MapRectangle(r, *table, left, top, right, bottom, bits, display);
    }
    return true;
}

bool FinishRadiograph(Model& m, Ui& ui, RadiographImage& r, int32_t minSample) {
    if (minSample > 32768) {
        uint16_t* s = r.pSamples.data();
        const std::size_t count = r.pSamples.size();
        // No sample can wrap below zero, since the smallest is above 32768; 33000 becomes 232.
        // This must precede the histogram, which has to see the final values.
        for (std::size_t i = 0; i < count; ++i) s[i] = uint16_t(s[i] - 32768u);
        r.nMaxValue -= 32768;
    }
    r.nMaxValue = std::min<int32_t>(r.nMaxValue, 65535);
    r.fRadiographHeightFrac = 1.0f;

    ContrastRegion& e0 = r.rgRegion[0];
    e0.nLeft = 0;
    e0.nTop = 0;
    e0.nRight = r.nWidth - 1;
    e0.nBottom = r.nHeight - 1;
    ComputeRegionLimits(m, r, 0);
    for (int k = 1; k < kMaxContrastRegions; ++k) {
        r.rgRegion[k].nLower = e0.nLower;
        r.rgRegion[k].nUpper = e0.nUpper;
        r.bAutoLimits[std::size_t(k)] = 1;
    }
    m.display.nDataRegionLeft = 0;
    m.display.nDataRegionRight = r.nWidth;

    if (!ApplyRadiographGreyMap(m, r)) {
        ReleaseRadiographImages(r);
        return false;
    }
    ui.SetCursor(CursorKind::Arrow);
    m.display.bRecalcPlots = 1;
    ui.InvalidatePage();
    return true;
}
