#include "tone/grey_map.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <memory>

#include "platform/ui.h"

namespace {

constexpr int kHistogramBins = 65536;

void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}

// (sample - lower) * 255 / (upper - lower), held within 0..255, for every
// sample value. Computed wide: user limits may be any 32-bit values.
void BuildGreyTable(int32_t lower, int32_t upper, std::array<uint8_t, kHistogramBins>& table) {
    int64_t d = int64_t(upper) - int64_t(lower);
    if (d == 0) d = 1;
    for (int s = 0; s < kHistogramBins; ++s) {
        int64_t g = (int64_t(s) - lower) * 255 / d;
        table[s] = uint8_t(g < 0 ? 0 : g > 255 ? 255 : g);
    }
}

// Maps samples [x0, x1) of rows [y0, y1) through the table into the packed
// bitmap and the display bitmap.
void MapRectangle(const RadiographImage& r, const std::array<uint8_t, kHistogramBins>& table, int32_t x0,
                  int32_t y0, int32_t x1, int32_t y1, uint8_t* dibBits, uint32_t* display) {
    const std::size_t width = std::size_t(r.nWidth);
    const std::size_t stride = std::size_t(DibStride(r.nWidth));
    const uint8_t* lut = table.data();
    for (int32_t y = y0; y < y1; ++y) {
        const uint16_t* s = r.pSamples.data() + width * std::size_t(y);
        uint8_t* d = dibBits + stride * std::size_t(y);
        uint32_t* p = display + width * std::size_t(y);
        for (int32_t x = x0; x < x1; ++x) {
            const uint32_t g = lut[s[x]];
            d[3 * x] = uint8_t(g);
            d[3 * x + 1] = uint8_t(g);
            d[3 * x + 2] = uint8_t(g);
            p[x] = 0xFF000000u | (g * 0x010101u);
        }
    }
}

bool EnsureDisplayBitmap(DisplayBitmap& b, int32_t width, int32_t height) {
    const std::size_t count = std::size_t(width) * std::size_t(height);
    if (b.nWidth == width && b.nHeight == height && b.bits.size() == count) return true;
    b.nWidth = b.nHeight = 0;
    if (!b.bits.allocate(count)) return false;
    b.nWidth = width;
    b.nHeight = height;
    return true;
}

std::size_t RadiographDibBytes(int32_t width, int32_t height) {
    return (std::size_t(width) + 1) * std::size_t(height) * 3 + 44;
}

uint32_t* HistogramCounters(Model& m) {
    const std::size_t bytes = std::size_t(kHistogramBins) * sizeof(uint32_t);
    if (m.pWorkBuffer256K.size() < bytes && !m.pWorkBuffer256K.allocateZeroed(bytes)) return nullptr;
    return reinterpret_cast<uint32_t*>(m.pWorkBuffer256K.data());
}

// First index >= 0 of the sequence start, start + step, ...
int64_t FirstNonNegative(int64_t start, int64_t step) {
    if (start >= 0) return start;
    return start + ((-start + step - 1) / step) * step;
}

}  // namespace

bool AllocateRadiographDib(HeapArray<uint8_t>& dib, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    const std::size_t bytes = RadiographDibBytes(width, height);
    if (!dib.allocateZeroed(bytes)) return false;
    uint8_t* h = dib.data();
    PutLe32(h + 0, kDibHeaderSize);
    PutLe32(h + 4, uint32_t(width));
    PutLe32(h + 8, uint32_t(-height));
    h[12] = 1;   // biPlanes
    h[14] = 24;  // biBitCount; biCompression BI_RGB = 0
    PutLe32(h + 20, uint32_t(std::size_t(DibStride(width)) * std::size_t(height)));
    return true;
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

void ReleaseRadiographImages(RadiographImage& r) {
    r.hDib.release();
    r.pSamples.release();
    r.hBitmap.bits.release();
    r.hBitmap.nWidth = r.hBitmap.nHeight = 0;
}

void ComputeRegionLimits(Model& m, RadiographImage& r, int nRegion) {
    if (nRegion < 0 || nRegion >= kMaxContrastRegions) return;
    uint32_t* count = HistogramCounters(m);
    if (!count) return;
    std::memset(count, 0, std::size_t(kHistogramBins) * sizeof(uint32_t));
    const int32_t maxValue = std::min<int32_t>(r.nMaxValue, kHistogramBins - 1);
    m.nHistBinWidth = std::max<int32_t>(r.nMaxValue / 1024, 1);

    ContrastRegion& e = r.rgRegion[nRegion];
    const int64_t step = m.misc.nRowsPerDataPoint > 0 ? m.misc.nRowsPerDataPoint : 1;
    const int64_t rowEnd = std::min<int64_t>(e.nBottom, r.pSamples.empty() ? 0 : r.nHeight);
    const int64_t colEnd = std::min<int64_t>(e.nRight, r.pSamples.empty() ? 0 : r.nWidth);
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

    int64_t t = (n / 100) * 98;
    for (int32_t v = 0; v < maxValue; ++v) {
        n -= count[v];
        if (n <= t) {
            e.nLower = v > 0 ? v - 1 : 0;
            break;
        }
    }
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
    if (r.hDib.size() < RadiographDibBytes(w, h) && !AllocateRadiographDib(r.hDib, w, h)) return false;
    if (!EnsureDisplayBitmap(r.hBitmap, w, h)) return false;

    uint8_t* bits = DibBits(r.hDib);
    uint32_t* display = r.hBitmap.bits.data();
    auto table = std::make_unique<std::array<uint8_t, kHistogramBins>>();
    const ContrastRegion& e0 = r.rgRegion[0];
    BuildGreyTable(e0.nLower, e0.nUpper, *table);
    MapRectangle(r, *table, 0, 0, w, h, bits, display);

    for (int k = 1; k < kMaxContrastRegions; ++k) {
        ContrastRegion& e = r.rgRegion[k];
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
