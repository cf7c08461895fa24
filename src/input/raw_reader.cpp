#include "input/raw_reader.h"

#include <sys/resource.h>
#include <unistd.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "input/file_bytes.h"
#include "platform/ui.h"
#include "tone/grey_map.h"

namespace {

constexpr int kMaxRawHeight = 32760;
constexpr int kColumnBlock = 64;  // column groups decoded before they are written out row by row

const char kNoNewLines[] = "This file did not contain New Lines";
const char kNoTabs[] = "This file did not contain any Tabs";
const char kTryLower[] = "This image is too large to display at maximum resolution, trying lower resolution";
const char kTooLarge[] = "This image is too large to display from a RAW file";
const char kNoMemory[] = "Could not allocate memory";

struct RawFactors {
    int nRowsPerValue = 5;    // S
    int nLinesPerColumn = 2;  // G
};

RawFactors StartFactors(bool bMaxRes) { return bMaxRes ? RawFactors{10, 1} : RawFactors{5, 2}; }

inline uint64_t Load8(const char* p) {
    uint64_t x;
    std::memcpy(&x, p, 8);
    return x;
}

// The value of the len (0..7) ASCII digits at the low bytes of x.
inline uint32_t DigitsValue(uint64_t x, unsigned len) {
    x = ((x & 0x0F0F0F0F0F0F0F0Full) << (8 * (7 - len))) << 8;
    x = (x * 10 + (x >> 8)) & 0x00FF00FF00FF00FFull;
    x = (x * 100 + (x >> 16)) & 0x0000FFFF0000FFFFull;
    x = (x * 10000 + (x >> 32)) & 0xFFFFFFFFull;
    return uint32_t(x);
}

// The digits from p to q as a number modulo 65536.
inline uint32_t LongValue(const char* p, const char* q) {
    uint32_t v = 0;
    for (; p < q; ++p) v = (v * 10 + unsigned(*p - '0')) & 0xFFFF;
    return v;
}

// Adds the values of one text line into the n slots slots[0], slots[step],
// slots[2 * step], ... and returns the position after its LF (end when the
// text ends first). Every character that is not a digit ends the current
// value and moves to the next slot. Values and sums are kept modulo 65536:
// 16-bit wrapping addition gives exactly the wide sum stored modulo 65536.
// The separators are found 16 bytes at a time.
const char* AddLineValues(const char* p, const char* end, uint16_t* slots, std::size_t step, std::size_t n) {
    std::size_t slot = 0;
    const char* start = p;  // first digit of the current value
#if defined(__SSE2__)
    // While 24 bytes remain, every value of the chunk starts at least 8
    // bytes before the end, so its digits can be loaded as one word.
    const __m128i zero = _mm_set1_epi8('0'), nine = _mm_set1_epi8(9), lf = _mm_set1_epi8('\n');
    for (; end - p >= 24; p += 16) {
        const __m128i c = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const __m128i t = _mm_sub_epi8(c, zero);
        const __m128i digit = _mm_cmpeq_epi8(_mm_min_epu8(t, nine), t);
        unsigned separators = ~unsigned(_mm_movemask_epi8(digit)) & 0xFFFFu;
        const unsigned lineEnds = unsigned(_mm_movemask_epi8(_mm_cmpeq_epi8(c, lf)));
        while (separators) {
            const unsigned at = unsigned(__builtin_ctz(separators));
            separators &= separators - 1;
            const char* q = p + at;
            const std::size_t len = std::size_t(q - start);
            const uint32_t v =
                len < 8 ? DigitsValue(Load8(start), unsigned(len)) & 0xFFFF : LongValue(start, q);
            if (slot < n) slots[slot * step] = uint16_t(slots[slot * step] + v);
            if (lineEnds >> at & 1u) return q + 1;
            ++slot;
            start = q + 1;
        }
    }
#endif
    for (const char* q = start;; ++q) {
        if (q == end) {  // a last line without its LF
            if (slot < n) slots[slot * step] = uint16_t(slots[slot * step] + LongValue(start, q));
            return end;
        }
        if (unsigned(static_cast<unsigned char>(*q) - '0') < 10) continue;
        if (slot < n) slots[slot * step] = uint16_t(slots[slot * step] + LongValue(start, q));
        if (*q == '\n') return q + 1;
        ++slot;
        start = q + 1;
    }
}

// Takes radiograph slot 0 for the read; true when the section had none.
bool TakeSlot(Model& m) {
    CoreSection& s = *m.pCurSection;
    m.pCurRadiograph = m.pRadiograph[0];
    if (s.nRadiographs != 0) return false;
    s.nRadiographs = 1;
    m.display.nCurRadiograph = 0;
    return true;
}

// Physical memory, and the address space the process may use: what an image
// can take at the most.
uint64_t MemoryLimit() {
    uint64_t limit = UINT64_MAX;
    const long pages = ::sysconf(_SC_PHYS_PAGES), pageSize = ::sysconf(_SC_PAGE_SIZE);
    if (pages > 0 && pageSize > 0) limit = uint64_t(pages) * uint64_t(pageSize);
    struct rlimit as {};
    if (::getrlimit(RLIMIT_AS, &as) == 0 && as.rlim_cur != RLIM_INFINITY)
        limit = std::min<uint64_t>(limit, as.rlim_cur);
    return limit;
}

// Whether an image of `groups` columns of n values spread over S rows fits:
// every value of every line used takes at least its separator byte in the
// file, so the file bounds the image; and its samples, packed bitmap and
// display bitmap (2 + 3 + 4 bytes a pixel) with the file must fit the memory.
bool ImageFits(std::size_t fileBytes, std::size_t n, int S, std::size_t groups, int G) {
    const uint64_t values = uint64_t(groups) * uint64_t(G) * uint64_t(n);  // n <= 32760, groups <= lines
    if (values > fileBytes) return false;
    const uint64_t pixels = uint64_t(groups) * uint64_t(n) * uint64_t(S);
    const uint64_t bytes = pixels * 9 + 3 * uint64_t(n) * uint64_t(S) + 44 + fileBytes;
    return bytes <= MemoryLimit();
}

// Writes the decoded values of a block of column groups: value i of group b
// goes to rows i * S ... i * S + S - 1 of column firstCol + block - 1 - b as
// v, v - d, v - 2d, ... (modulo 65536) with d = (v - next value) / S. S is a
// template argument so the division is by a constant.
// Writes a decoded block: row i of slots holds value i of the block's
// columns, left to right. Value v goes to rows i * S ... i * S + S - 1 as
// v, v - d, v - 2d, ... (modulo 65536) with d = (v - next value) / S. S is a
// template argument so the division is by a constant.
template <int S>
void SpreadBlock(const uint16_t* slots, std::size_t n, int block, uint16_t* samples, std::size_t stride,
                 std::size_t firstCol) {
    uint16_t step[kColumnBlock] = {};
    for (std::size_t i = 0; i < n; ++i) {
        const uint16_t* v = slots + i * std::size_t(block);
        if (i + 1 < n) {
            const uint16_t* next = v + block;
            for (int c = 0; c < block; ++c) step[c] = uint16_t((int32_t(v[c]) - int32_t(next[c])) / S);
        } else {
            std::fill(step, step + block, uint16_t(0));
        }
        uint16_t* row = samples + i * S * stride + firstCol;
        for (int j = 0; j < S; ++j, row += stride) {
            int c = 0;
#if defined(__SSE2__)
            const __m128i jj = _mm_set1_epi16(int16_t(j));
            for (; c + 8 <= block; c += 8) {
                const __m128i x = _mm_loadu_si128(reinterpret_cast<const __m128i*>(v + c));
                const __m128i d = _mm_loadu_si128(reinterpret_cast<const __m128i*>(step + c));
                _mm_storeu_si128(reinterpret_cast<__m128i*>(row + c),
                                 _mm_sub_epi16(x, _mm_mullo_epi16(d, jj)));
            }
#endif
            for (; c < block; ++c) row[c] = uint16_t(v[c] - j * step[c]);
        }
    }
}

std::string FolderOf(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) p = path;
    return p.parent_path().string();
}

}  // namespace

RawLayout ScanRawLayout(const char* text, std::size_t size) {
    RawLayout layout;
    if (!text || size == 0) return layout;
    const char* end = text + size;
    const char* firstLf = static_cast<const char*>(std::memchr(text, '\n', size));
    if (!firstLf) return layout;
    for (const char* p = text; p < firstLf; ++p) layout.nValues += *p == '\t';
    for (const char* p = firstLf; p;) {
        ++layout.nLines;
        ++p;
        p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
    }
    return layout;
}

int32_t DecodeRawText(const char* text, std::size_t size, std::size_t nValues, int nRowsPerValue,
                      int nLinesPerColumn, RadiographImage& r) {
    const std::size_t n = nValues;
    const int S = nRowsPerValue, G = nLinesPerColumn;
    const int32_t width = r.nWidth;
    if (n == 0 || width <= 0 || G <= 0 || (S != 1 && S != 3 && S != 5 && S != 10) ||
        std::size_t(r.nHeight) != n * std::size_t(S) || r.pSamples.size() != std::size_t(width) * r.nHeight)
        return -1;
    HeapArray<uint16_t> slots;
    if (!slots.allocate(std::size_t(std::min<int32_t>(kColumnBlock, width)) * n)) return -1;

    uint16_t* samples = r.pSamples.data();
    const std::size_t stride = std::size_t(width);
    const char* end = text + size;
    uint16_t minValue = 64000, maxValue = 0;
    const char* p = text;
    // Group k is the sum of G lines and lands in column width - 1 - k, so the
    // first lines of the file are at the right edge. A block of groups is
    // decoded into slots (row i: value i of the block's columns, left to
    // right), then written out row by row.
    for (int32_t k0 = 0; k0 < width; k0 += kColumnBlock) {
        const int block = int(std::min<int32_t>(kColumnBlock, width - k0));
        const std::size_t used = std::size_t(block) * n;
        std::fill(slots.data(), slots.data() + used, uint16_t(0));
        for (int b = 0; b < block; ++b)
            for (int g = 0; g < G; ++g) p = AddLineValues(p, end, slots.data() + (block - 1 - b), block, n);
        for (std::size_t i = 0; i < used; ++i) {
            minValue = std::min(minValue, slots[i]);
            maxValue = std::max(maxValue, slots[i]);
        }
        const std::size_t firstCol = std::size_t(width - k0 - block);
        switch (S) {
            case 10:
                SpreadBlock<10>(slots.data(), n, block, samples, stride, firstCol);
                break;
            case 5:
                SpreadBlock<5>(slots.data(), n, block, samples, stride, firstCol);
                break;
            case 3:
                SpreadBlock<3>(slots.data(), n, block, samples, stride, firstCol);
                break;
            default:
                SpreadBlock<1>(slots.data(), n, block, samples, stride, firstCol);
                break;
        }
    }
    r.nMaxValue = int32_t(maxValue);
    return int32_t(minValue);
}

int ReadRawRadiograph(Model& m, Ui& ui, bool bMaxRes) {
    const int32_t oldRows = m.misc.nRowsPerDataPoint, oldLines = m.misc.nLinesPerColumn;
    const RawFactors f = StartFactors(bMaxRes);
    m.misc.nRowsPerDataPoint = f.nRowsPerValue;
    m.misc.nLinesPerColumn = f.nLinesPerColumn;

    OpenFileRequest request;
    request.title = "Open Raw Radiograph file";
    request.filters = {{"RAW files (*.raw)", "*.raw"}, {"All files (*.*)", "*.*"}};
    request.initialFolder.assign(m.defaults.szLastFolder, TextLength(m.defaults.szLastFolder));
    request.initialName = "*.raw";
    std::string path;
    if (!ui.GetOpenFileName(request, path) || path.empty()) return 0;

    SetLastFolder(m, FolderOf(path));
    // The read sets the factors again; a refused file restores these.
    m.misc.nRowsPerDataPoint = oldRows;
    m.misc.nLinesPerColumn = oldLines;
    return ReadRawPath(m, ui, bMaxRes, path);
}

int ReadRawPath(Model& m, Ui& ui, bool bMaxRes, const std::string& path) {
    const int32_t oldRows = m.misc.nRowsPerDataPoint, oldLines = m.misc.nLinesPerColumn;
    RawFactors f = StartFactors(bMaxRes);
    m.misc.nRowsPerDataPoint = f.nRowsPerValue;
    m.misc.nLinesPerColumn = f.nLinesPerColumn;
    // A refused file leaves the factors (which are saved with the settings) as they were.
    auto refuse = [&](const char* text, unsigned type) {
        if (text) ui.MessageBox(text, kSystemCaption, type);
        m.misc.nRowsPerDataPoint = oldRows;
        m.misc.nLinesPerColumn = oldLines;
        ui.SetCursor(CursorKind::Arrow);
        return 0;
    };

    ui.SetCursor(CursorKind::Wait);
    FileBytes file(m.pReadBuffer);
    switch (file.Load(path)) {
        case FileBytes::Result::CannotOpen:
            ui.SetCursor(CursorKind::Arrow);
            return 1;
        case FileBytes::Result::NoMemory:
            return refuse(kNoMemory, MB_OK);
        case FileBytes::Result::Ok:
            break;
    }

    const RawLayout layout = ScanRawLayout(file.text(), file.size);
    const std::size_t lines = layout.nLines, tabs = layout.nValues;
    if (file.size == 0 || lines == 0) return refuse(kNoNewLines, MB_OK);
    if (tabs == 0) return refuse(kNoTabs, MB_OK);

    RadiographImage& r = *m.pRadiograph[0];
    ReleaseRadiographImages(r);
    r = RadiographImage{};
    bool maxRes = bMaxRes;
    while (tabs > std::size_t(kMaxRawHeight / f.nRowsPerValue)) {
        if (maxRes) {
            ui.MessageBox(kTryLower, kSystemCaption, MB_OK);
            maxRes = false;
            f = {5, 2};
        } else if (f.nRowsPerValue == 5) {
            f = {3, 3};
        } else if (f.nRowsPerValue == 3) {
            f = {1, 10};
        } else {
            return refuse(kTooLarge, MB_OK);
        }
    }
    m.misc.nRowsPerDataPoint = f.nRowsPerValue;
    m.misc.nLinesPerColumn = f.nLinesPerColumn;

    const std::size_t n = tabs;
    const std::size_t groups = lines / std::size_t(f.nLinesPerColumn);
    // Too few lines for one column gives no image at all.
    if (groups == 0) return refuse(kNoNewLines, MB_OK);

    const bool taken = TakeSlot(m);
    auto fail = [&](const char* text, unsigned type) {
        if (taken)
            GiveBackRadiographSlot(m);
        else
            ReleaseRadiographImages(r);
        return refuse(text, type);
    };
    // Nothing is allocated for an image the file cannot hold or the machine
    // cannot keep (the message of the packed bitmap, which comes first).
    if (groups > std::size_t(std::numeric_limits<int32_t>::max() / 3 - 4) ||
        !ImageFits(file.size, n, f.nRowsPerValue, groups, f.nLinesPerColumn))
        return fail(kNoMemory, MB_OKCANCEL);
    r.nHeight = int32_t(n) * f.nRowsPerValue;
    r.nWidth = int32_t(groups);

    // Every sample is written by the decoder and every bitmap byte by the
    // grey map, which allocates the packed bitmap: neither is cleared first.
    if (!r.pSamples.allocate(std::size_t(r.nWidth) * std::size_t(r.nHeight))) return fail(kNoMemory, MB_OK);
    AdviseLargeImage(r.pSamples.data(), r.pSamples.size() * sizeof(uint16_t));
    const int32_t minValue = DecodeRawText(file.text(), file.size, n, f.nRowsPerValue, f.nLinesPerColumn, r);
    if (minValue < 0) return fail(kNoMemory, MB_OK);
    if (!FinishRadiograph(m, ui, r, minValue)) return fail(kNoMemory, MB_OK);
    return 1;
}
