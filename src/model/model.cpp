/*
 * Allocates, clears and releases the records and image memory of a Model, and builds the packed
 * 24-bit bitmaps and the 32-bit display bitmaps made from them. AllocateModel has to succeed
 * before ClearModel, ResetModelState or SetCurrentSection, which use pSectionStore unchecked.
 * Clearing a section rebuilds its record in place but carries its element table over, so the large
 * mapping is made once. The current-section pointers point into the store and are set together
 * with the matching display indices.
 */
#include "model/model.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>

#include "model/byte_order.h"

#if defined(__GLIBC__)
#include <malloc.h>
#endif
#if defined(__unix__)
#include <sys/mman.h>
#endif

namespace {

// The benchmark's yardstick: VORDA_ZERO_MODEL_EAGERLY=1 writes every byte
// of the element tables and work buffers at allocation and every table at
// each clear, as a model of value-initialised records does.
bool ZeroEagerly() {
    // The environment is read once, on the first call; later changes to the variable have no
    // effect.
    static const bool eager = [] {
        const char* v = std::getenv("VORDA_ZERO_MODEL_EAGERLY");
        return v && std::strcmp(v, "1") == 0;
    }();
    return eager;
}

// Returns a section record to its zero state in place. The element table
// keeps its pages: only those written since the last clear are given back.
void ZeroSection(CoreSection& s) {
    // Moved out first because destroying the record would unmap the table's pages; the rebuilt
    // record takes them back at the end.
    auto elements = std::move(s.fElementData);
    if (ZeroEagerly() && elements.allocated())
        std::memset(elements.data(), 0, elements.kBytes);
    else
        elements.clear();
    // Destruction also frees the images still held. The new record lies at the same address, so
    // pointers such as pCurSection keep pointing at a live record.
    std::destroy_at(&s);
    std::construct_at(&s);
    s.fElementData = std::move(elements);
}

}  // namespace

void ClearSection(CoreSection& s) { ZeroSection(s); }

void WriteDibHeader(uint8_t* h, int32_t width, int32_t height) {
    std::memset(h, 0, kDibHeaderSize);
    PutLe32(h + 0, kDibHeaderSize);     // biSize
    PutLe32(h + 4, uint32_t(width));    // biWidth
    PutLe32(h + 8, uint32_t(-height));  // biHeight: negative = top-down
    PutLe16(h + 12, 1);                 // biPlanes
    PutLe16(h + 14, 24);                // biBitCount; biCompression BI_RGB = 0
    // Width 5 and height 2 give a stride of 16 and 32 bytes of rows.
    PutLe32(h + 20, uint32_t(std::size_t(DibStride(width)) * std::size_t(height)));  // biSizeImage
}

bool AllocateUnclearedDib(HeapArray<uint8_t>& dib, int32_t width, int32_t height, std::size_t bytes) {
    // The allocation comes last, so a refused size leaves the old contents of dib alone, while a
    // failed allocation leaves it empty. The size test keeps the header and rows inside the block.
    if (width <= 0 || height <= 0 ||
        bytes < kDibHeaderSize + std::size_t(DibStride(width)) * std::size_t(height) || !dib.allocate(bytes))
        return false;
    WriteDibHeader(dib.data(), width, height);
    return true;
}

namespace {

bool AllocateZeroedDib(HeapArray<uint8_t>& dib, int32_t width, int32_t height, std::size_t bytes) {
    if (!AllocateUnclearedDib(dib, width, height, bytes)) return false;
    // Clears up to the end of the block, including spare bytes after the last row.
    std::memset(DibBits(dib), 0, bytes - kDibHeaderSize);
    return true;
}

}  // namespace

bool AllocateDib(HeapArray<uint8_t>& dib, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    return AllocateZeroedDib(
        dib, width, height,
        std::size_t(kDibHeaderSize) + std::size_t(DibStride(width)) * std::size_t(height));
}

std::size_t RadiographDibBytes(int32_t width, int32_t height) {
    // For 5 x 2 this is 6 * 2 * 3 + 44 = 80 bytes, where header and padded rows need 72.
    return (std::size_t(width) + 1) * std::size_t(height) * 3 + 44;
}

bool AllocateRadiographDib(HeapArray<uint8_t>& dib, int32_t width, int32_t height) {
    if (width <= 0 || height <= 0) return false;
    return AllocateZeroedDib(dib, width, height, RadiographDibBytes(width, height));
}

bool MakeDisplayBitmap(const HeapArray<uint8_t>& dib, int32_t width, int32_t height, DisplayBitmap& out) {
    const std::size_t stride = std::size_t(DibStride(width));
    if (width <= 0 || height <= 0 || dib.size() < kDibHeaderSize + stride * std::size_t(height)) return false;
    // A bitmap of the right size is overwritten in place, so refilling it after a change of the
    // source needs no new memory.
    if (out.nWidth != width || out.nHeight != height || out.bits.empty()) {
        if (!out.bits.allocate(std::size_t(width) * std::size_t(height))) {
            // The failed allocation has already released the old pixels, so the size must go to 0
            // with them.
            out.nWidth = out.nHeight = 0;
            return false;
        }
        out.nWidth = width;
        out.nHeight = height;
    }
    const uint8_t* src = DibBits(dib);
    uint32_t* dst = out.bits.data();
    for (int32_t y = 0; y < height; ++y) {
        // Starting from the stride on each row skips the padding, which the display bitmap does
        // not have.
        const uint8_t* s = src + stride * std::size_t(y);
        uint32_t* d = dst + std::size_t(width) * std::size_t(y);
        // Source bytes 10, 20, 30 (hex, in the order B, G, R) become 0xFF302010.
        for (int32_t x = 0; x < width; ++x, s += 3)
            d[x] = 0xFF000000u | (uint32_t(s[2]) << 16) | (uint32_t(s[1]) << 8) | s[0];
    }
    return true;
}

Model::Model() = default;

void* MapZeroPages(std::size_t bytes) {
#if defined(__unix__)
    void* p = ::mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    // mmap reports failure as MAP_FAILED, which is not null; callers test for null.
    return p == MAP_FAILED ? nullptr : p;
#else
    return std::calloc(bytes, 1);
#endif
}

// Must match MapZeroPages: the same byte count for munmap, and free for the calloc block of other
// systems.
void UnmapZeroPages(void* p, std::size_t bytes) {
#if defined(__unix__)
    ::munmap(p, bytes);
#else
    (void)bytes;
    std::free(p);
#endif
}

void GiveBackZeroPages(void* p, std::size_t bytes) {
#if defined(__linux__)
    // A private anonymous mapping reads as zero again after MADV_DONTNEED;
    // the pages never written cost nothing.
    if (::madvise(p, bytes, MADV_DONTNEED) == 0) return;
#endif
    // Reached where madvise is not used or fails; the result is the same, at the cost of touching
    // every page.
    std::memset(p, 0, bytes);
}

void ConfigureImageMemory() {
#if defined(__GLIBC__)
    // Large blocks come from the heap rather than from mappings of their
    // own, which return to the system when freed; released image blocks
    // then serve the next read. Up to 1 GiB free at the top of the heap is
    // kept; beyond that it goes back to the system, so what is held stays
    // bounded by the largest set of images read plus that margin.
    mallopt(M_MMAP_MAX, 0);
    mallopt(M_TRIM_THRESHOLD, 1 << 30);
#endif
}

// On failure the parts already allocated stay in the Model, whose members free them. The
// current-section pointers are not set here; ResetModelState does that.
bool AllocateModel(Model& m) {
    // 20971520 bytes are 2621440 doubles, exactly 10 plots of kPlotValueStride.
    if (!m.pPlotValues.allocateZeroed(kPlotValuesBytes / sizeof(double))) return false;
    if (!m.pWorkBuffer5M.allocateZeroed(kWorkBuffer5MBytes / sizeof(int16_t))) return false;
    m.pSectionStore.reset(new (std::nothrow) CoreSection[kMaxSections]());
    if (!m.pSectionStore) return false;
    for (int s = 0; s < kMaxSections; ++s)
        if (!m.pSectionStore[s].fElementData.allocate()) return false;
    // 65536 counters of 4 bytes, one for each 16-bit sample value.
    if (!m.pWorkBuffer256K.allocateZeroed(kWorkBuffer256KBytes / sizeof(uint32_t))) return false;
    if (ZeroEagerly()) {
        std::memset(m.pPlotValues.data(), 0, kPlotValuesBytes);
        std::memset(m.pWorkBuffer5M.data(), 0, kWorkBuffer5MBytes);
        for (int s = 0; s < kMaxSections; ++s) {
            auto& e = m.pSectionStore[s].fElementData;
            std::memset(e.data(), 0, e.kBytes);
        }
    }
    return true;
}

// Covers the sections counted by nSections, so it belongs before ResetModelState, which sets that
// count to 1. Without a section store it does nothing.
void FreeImages(Model& m) {
    if (!m.pSectionStore) return;
    for (int s = 0; s < m.display.nSections && s < kMaxSections; ++s) {
        CoreSection& sec = m.pSectionStore[s];
        ReleaseOpticalImage(sec.optical);
        for (RadiographImage& r : sec.radiograph) ReleaseRadiographImages(r);
    }
}

void ClearModel(Model& m) {
    for (int s = 0; s < kMaxSections; ++s) ZeroSection(m.pSectionStore[s]);
    for (std::string& f : m.sSectionFolder) f.clear();
    ResetModelState(m);
}

void SetCurrentSection(Model& m, int s) {
    // Out-of-range numbers go to the nearest section: -1 gives 0 and 12 gives 11.
    s = std::clamp(s, 0, kMaxSections - 1);
    CoreSection& sec = m.pSectionStore[s];
    m.pCurSection = &sec;
    m.pCurOptical = &sec.optical;
    for (int r = 0; r < kMaxRadiographs; ++r) m.pRadiograph[r] = &sec.radiograph[r];
    m.pCurRadiograph = m.pRadiograph[0];
    m.display.nCurSection = s;
    m.display.nCurRadiograph = 0;
}

void ResetModelState(Model& m) {
    CoreSection& s0 = m.pSectionStore[0];
    m.pCurSection = &s0;
    m.pCurOptical = &s0.optical;
    for (int r = 0; r < kMaxRadiographs; ++r) m.pRadiograph[r] = &s0.radiograph[r];
    m.pCurRadiograph = m.pRadiograph[0];

    // A fresh block carries over just the four show flags; the rest of misc, including its file
    // image, returns to zero. The defaults record is not touched.
    MiscDataBlock kept;
    kept.bShowRadiograph = m.misc.bShowRadiograph;
    kept.bShowOptical = m.misc.bShowOptical;
    kept.bShowCoreName = m.misc.bShowCoreName;
    kept.bShowSectionName = m.misc.bShowSectionName;
    // The four flags are the first 16 bytes of the file image too.
    std::memcpy(kept.image.data(), m.misc.image.data(), 16);
    m.misc = kept;

    // Sets nCurSection and nCurRadiograph to 0, in step with the pointers above. The nonzero
    // display values must follow this line, or it would wipe them.
    m.display = DisplayState{};
    m.misc.nRowsPerDataPoint = 5;
    m.misc.nLinesPerColumn = 2;
    m.display.nZoom = 1;
    m.display.nSections = 1;
    m.display.bInfoOnPlot = 1;
    m.display.bSectionDividers = 1;
    m.display.bSectionTitlesAll = 1;
}

int32_t RoundToInt(double x) {
    // NaN has to be caught first: it fails both range tests below and would reach the cast, which
    // is undefined for it as for values out of range.
    if (std::isnan(x)) return 0;
    // Halves go upward, also below zero: 2.5 gives 3 and -2.5 gives -2.
    const double r = std::floor(x + 0.5);
    if (r >= 2147483647.0) return INT32_MAX;
    if (r <= -2147483648.0) return INT32_MIN;
    return int32_t(r);
}

void ReleaseOpticalImage(OpticalImage& o) {
    o.hDib.release();
    o.pPixels.release();
    o.hBitmap.bits.release();
    o.hBitmap.nWidth = o.hBitmap.nHeight = 0;
}

void ReleaseRadiographImages(RadiographImage& r) {
    r.hDib.release();
    r.pSamples.release();
    r.hBitmap.bits.release();
    // The zero size makes the readout refuse this bitmap and MakeDisplayBitmap allocate anew. The
    // image's own nWidth and nHeight are kept.
    r.hBitmap.nWidth = r.hBitmap.nHeight = 0;
}

void GiveBackRadiographSlot(Model& m) {
    // Must come before the current pointer moves, since it names the slot to empty.
    ReleaseRadiographImages(*m.pCurRadiograph);
    CoreSection& s = *m.pCurSection;
    // With 3 counted the count falls to 2 and slot 2, the third, becomes current. A count of 0
    // stays 0.
    s.nRadiographs = s.nRadiographs > 0 ? s.nRadiographs - 1 : 0;
    m.display.nCurRadiograph = s.nRadiographs;
    m.pCurRadiograph =
        m.pRadiograph[std::size_t(s.nRadiographs < kMaxRadiographs ? s.nRadiographs : kMaxRadiographs - 1)];
}

void SetLastFolder(Model& m, std::string_view folder) {
    SetText(m.defaults.szLastFolder, folder);
    m.sLastImageFolder.assign(folder);
}

std::string DetailsFolder(const Model& m) {
    const std::string_view cut(m.defaults.szLastFolder, TextLength(m.defaults.szLastFolder));
    const std::string& full = m.sLastImageFolder;
    // The full folder counts when the stored text equals it, or begins it and fills the field's
    // 255 bytes. A stored "/data/a" also begins "/data/ab" but is too short to be a cut copy, so
    // the stored text is returned.
    if (!full.empty() && std::string_view(full).substr(0, cut.size()) == cut &&
        (full.size() == cut.size() || cut.size() == sizeof m.defaults.szLastFolder - 1))
        return full;
    return std::string(cut);
}
