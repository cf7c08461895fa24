#include "input/raw_reader.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <limits>

#include "app/command_ids.h"
#include "platform/ui.h"
#include "tone/grey_map.h"

namespace {

constexpr int kMaxRawHeight = 32760;
constexpr int kColumnBlock = 32;  // column groups decoded before they are written out row by row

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

// The whole file in one read, with two spare bytes after it.
struct FileText {
    HeapArray<char> bytes;
    std::size_t size = 0;
};

enum class ReadResult { Ok, CannotOpen, NoMemory };

ReadResult ReadWholeFile(const std::string& path, FileText& out) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return ReadResult::CannotOpen;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_size < 0) {
        ::close(fd);
        return ReadResult::CannotOpen;
    }
    const auto size = static_cast<unsigned long long>(st.st_size);
    if (size > std::numeric_limits<std::size_t>::max() - 2 || !out.bytes.allocate(std::size_t(size) + 2)) {
        ::close(fd);
        return ReadResult::NoMemory;
    }
    std::size_t got = 0;
    while (got < size) {
        const ssize_t n = ::read(fd, out.bytes.data() + got, std::size_t(size) - got);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;  // the file shrank: take what is there
        got += std::size_t(n);
    }
    ::close(fd);
    out.bytes[got] = '\0';
    out.bytes[got + 1] = '\0';
    out.size = got;
    return ReadResult::Ok;
}

// L: the LF characters of the text; n: the TABs before the first LF.
void CountLinesAndTabs(const char* text, std::size_t size, std::size_t& lines, std::size_t& tabs) {
    lines = 0;
    tabs = 0;
    const char* end = text + size;
    const char* firstLf = static_cast<const char*>(std::memchr(text, '\n', size));
    if (!firstLf) return;
    for (const char* p = text; p < firstLf; ++p) tabs += *p == '\t';
    for (const char* p = firstLf; p < end;) {
        ++lines;
        ++p;
        p = static_cast<const char*>(std::memchr(p, '\n', std::size_t(end - p)));
        if (!p) break;
    }
}

// Adds the values of one text line into slots[0..n-1] and returns the
// position after its LF. Every character that is not a digit ends the
// current value and moves to the next slot; values are kept modulo 65536.
const char* AddLineValues(const char* p, uint32_t* slots, std::size_t n) {
    std::size_t slot = 0;
    uint32_t v = 0;
    for (;;) {
        const unsigned c = static_cast<unsigned char>(*p++);
        const unsigned d = c - '0';
        if (d < 10) {
            v = (v * 10 + d) & 0xFFFF;
            continue;
        }
        if (slot < n) slots[slot] += v;
        if (c == '\n') return p;
        ++slot;
        v = 0;
    }
}

void TakeSlot(Model& m, bool& taken) {
    CoreSection& s = *m.pCurSection;
    taken = false;
    if (s.nRadiographs == 0) {
        s.nRadiographs = 1;
        m.display.nCurRadiograph = 0;
        taken = true;
    }
    m.pCurRadiograph = m.pRadiograph[0];
}

// Gives back the radiograph slot a failed read took and releases its memory.
void GiveBackSlot(Model& m, RadiographImage& r, bool taken) {
    ReleaseRadiographImages(r);
    if (!taken) return;
    CoreSection& s = *m.pCurSection;
    if (s.nRadiographs > 0) --s.nRadiographs;
    m.display.nCurRadiograph = s.nRadiographs;
    m.pCurRadiograph = m.pRadiograph[std::min(s.nRadiographs, kMaxRadiographs - 1)];
}

// Writes the decoded values of a block of column groups: value i of group b
// goes to rows i * S ... i * S + S - 1 of column firstCol + block - 1 - b as
// v, v - d, v - 2d, ... with d = (v - next value) / S. S is a template
// argument so the division is by a constant.
template <int S>
void SpreadBlock(const uint32_t* slots, std::size_t n, int block, uint16_t* samples, std::size_t stride,
                 std::size_t firstCol) {
    int32_t v[kColumnBlock], d[kColumnBlock];
    for (std::size_t i = 0; i < n; ++i) {
        for (int b = 0; b < block; ++b) {
            const uint32_t* s = slots + std::size_t(b) * n;
            v[b] = int32_t(s[i]);
            d[b] = i + 1 < n ? (v[b] - int32_t(s[i + 1])) / S : 0;
        }
        for (int j = 0; j < S; ++j) {
            uint16_t* row = samples + (i * S + j) * stride + firstCol + std::size_t(block - 1);
            for (int b = 0; b < block; ++b) row[-b] = uint16_t(uint32_t(v[b] - j * d[b]));
        }
    }
}

// Decodes the column groups into pSamples: group k is the sum of G lines and
// lands in column nWidth - 1 - k, so the first lines of the file are at the
// right edge. Returns the smallest value seen (64000 when none is smaller)
// and sets nMaxValue.
int32_t DecodeColumns(const char* text, std::size_t n, const RawFactors& f, RadiographImage& r,
                      HeapArray<uint32_t>& slots) {
    const int32_t width = r.nWidth;
    uint16_t* samples = r.pSamples.data();
    const std::size_t stride = std::size_t(width);
    uint32_t minValue = 64000, maxValue = 0;
    const char* p = text;
    for (int32_t k0 = 0; k0 < width; k0 += kColumnBlock) {
        const int block = int(std::min<int32_t>(kColumnBlock, width - k0));
        std::fill(slots.data(), slots.data() + std::size_t(block) * n, 0u);
        for (int b = 0; b < block; ++b) {
            uint32_t* s = slots.data() + std::size_t(b) * n;
            for (int g = 0; g < f.nLinesPerColumn; ++g) p = AddLineValues(p, s, n);
            for (std::size_t i = 0; i < n; ++i) {
                s[i] &= 0xFFFF;  // sums are kept modulo 65536
                minValue = std::min(minValue, s[i]);
                maxValue = std::max(maxValue, s[i]);
            }
        }
        const std::size_t firstCol = std::size_t(width - k0 - block);
        switch (f.nRowsPerValue) {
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

// What SetZoom does for "&100%" without a window.
void ResetZoom(Model& m, Ui& ui) {
    m.display.bRadiographMoved = 0;
    m.display.nZoom = 1;
    for (int id : {IDM_ZOOM_100, IDM_ZOOM_200, IDM_ZOOM_400, IDM_ZOOM_800, IDM_ZOOM_1600, IDM_ZOOM_3200,
                   IDM_EXPAND_REGION})
        ui.CheckMenuItem(id, false);
    ui.CheckMenuItem(IDM_ZOOM_100, true);
}

std::string FolderOf(const std::string& path) {
    std::error_code ec;
    std::filesystem::path p = std::filesystem::absolute(path, ec);
    if (ec) p = path;
    return p.parent_path().string();
}

}  // namespace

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

    SetText(m.defaults.szLastFolder, FolderOf(path));
    ResetZoom(m, ui);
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
        if (text) ui.MessageBox(text, "", type);
        m.misc.nRowsPerDataPoint = oldRows;
        m.misc.nLinesPerColumn = oldLines;
        ui.SetCursor(CursorKind::Arrow);
        return 0;
    };

    ui.SetCursor(CursorKind::Wait);
    FileText file;
    switch (ReadWholeFile(path, file)) {
        case ReadResult::CannotOpen:
            ui.SetCursor(CursorKind::Arrow);
            return 1;
        case ReadResult::NoMemory:
            return refuse(kNoMemory, MB_OK);
        case ReadResult::Ok:
            break;
    }

    std::size_t lines = 0, tabs = 0;
    CountLinesAndTabs(file.bytes.data(), file.size, lines, tabs);
    if (file.size == 0 || lines == 0) return refuse(kNoNewLines, MB_OK);
    if (tabs == 0) return refuse(kNoTabs, MB_OK);

    RadiographImage& r = *m.pRadiograph[0];
    r = RadiographImage{};
    bool maxRes = bMaxRes;
    while (tabs > std::size_t(kMaxRawHeight / f.nRowsPerValue)) {
        if (maxRes) {
            ui.MessageBox(kTryLower, "", MB_OK);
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

    bool taken = false;
    TakeSlot(m, taken);
    auto fail = [&](const char* text, unsigned type) {
        GiveBackSlot(m, r, taken);
        return refuse(text, type);
    };
    // A width whose bitmap rows could not be addressed cannot be shown.
    if (groups > std::size_t(std::numeric_limits<int32_t>::max() / 3 - 4))
        return fail(kNoMemory, MB_OKCANCEL);
    r.nHeight = int32_t(n) * f.nRowsPerValue;
    r.nWidth = int32_t(groups);

    if (!AllocateRadiographDib(r.hDib, r.nWidth, r.nHeight)) return fail(kNoMemory, MB_OKCANCEL);
    const std::size_t count = std::size_t(r.nWidth) * std::size_t(r.nHeight);
    HeapArray<uint32_t> slots;
    if (!r.pSamples.allocate(count) || !slots.allocate(std::size_t(kColumnBlock) * n))
        return fail(kNoMemory, MB_OK);

    const int32_t minValue = DecodeColumns(file.bytes.data(), n, f, r, slots);
    file.bytes.release();
    slots.release();
    if (!FinishRadiograph(m, ui, r, minValue)) return fail(kNoMemory, MB_OK);
    return 1;
}
