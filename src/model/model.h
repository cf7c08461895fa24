// The records of the program: section store, image records, display state,
// the three persisted settings records and the work buffers, held in one
// Model that the application owns and passes by reference.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <type_traits>
#include <utility>
#include <vector>

#include "model/text_encoding.h"

// Fixed capacities.
inline constexpr int kMaxSections = 12;
inline constexpr int kMaxPoints = 18000;
inline constexpr int kMaxElements = 75;
inline constexpr int kMaxRadiographs = 3;
inline constexpr int kMaxHRegions = 8;
inline constexpr int kMaxVRegions = 8;
inline constexpr int kMaxHLines = 8;
inline constexpr int kMaxVLines = 10;
inline constexpr int kMaxTextFields = 8;
inline constexpr int kMaxPlots = 10;
inline constexpr int kElementNameLen = 16;  // characters of an element name
inline constexpr int kMaxContrastRegions = 8;
// Depth bands whose points the user took out of every plot (Delete Points).
inline constexpr int kMaxDeletedBands = 32;
// Text fields hold characters, kept as UTF-8 of up to 4 bytes each: a field
// of 31 or 63 characters (32 or 64 with the NUL) has room for all of them.
inline constexpr std::size_t kShortTextChars = 31;
inline constexpr std::size_t kLongTextChars = 63;
inline constexpr std::size_t kShortTextBytes = 4 * kShortTextChars + 1;
inline constexpr std::size_t kLongTextBytes = 4 * kLongTextChars + 1;
// An element name holds its 16 characters whole in the same way.
inline constexpr std::size_t kElementNameBytes = 4 * kElementNameLen + 1;
inline constexpr int kPlotValueStride = 262144;  // doubles per plot in pPlotValues

// What a core scanner can produce, applied to the numbers document.txt gives:
// a step of 1 um to 100 mm between readings, and track coordinates within
// 100 m either side of the origin (a scanner track is a few metres long).
// Beyond these a depth sum or a tick loop would run past any page.
inline constexpr int32_t kMinStepMicrometres = 1;
inline constexpr int32_t kMaxStepMicrometres = 100000;
inline constexpr float kMaxScannerCoordMm = 100000.0f;

inline constexpr std::size_t kPlotValuesBytes = 20971520;
inline constexpr std::size_t kWorkBuffer5MBytes = 5242880;
inline constexpr std::size_t kWorkBuffer256KBytes = 262144;

// Colours are 0x00BBGGRR words, red in the low byte.
inline constexpr uint32_t MakeColour(int r, int g, int b) {
    return uint32_t(r & 0xFF) | (uint32_t(g & 0xFF) << 8) | (uint32_t(b & 0xFF) << 16);
}
inline constexpr int ColourRed(uint32_t c) { return int(c & 0xFF); }
inline constexpr int ColourGreen(uint32_t c) { return int((c >> 8) & 0xFF); }
inline constexpr int ColourBlue(uint32_t c) { return int((c >> 16) & 0xFF); }

struct Rect {
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

struct Point {
    int32_t x = 0, y = 0;
};

struct ContrastRegion {
    int32_t nLeft = 0, nTop = 0, nRight = 0, nBottom = 0, nLower = 0, nUpper = 0;
};

// Heap memory owned by an image record; "set" when not empty. allocate()
// leaves the contents uninitialised (readers overwrite every byte),
// allocateZeroed() clears them: fresh memory from the system is zero
// already and is then not touched, so its pages stay unmapped until written.
template <class T>
class HeapArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

public:
    HeapArray() = default;
    HeapArray(HeapArray&&) noexcept = default;
    HeapArray& operator=(HeapArray&&) noexcept = default;
    HeapArray(const HeapArray&) = delete;
    HeapArray& operator=(const HeapArray&) = delete;

    // Returns false (and holds nothing) when the memory cannot be had.
    bool allocate(std::size_t count) { return take(count, false); }
    bool allocateZeroed(std::size_t count) { return take(count, true); }
    void release() {
        p_.reset();
        n_ = 0;
    }
    T* data() { return p_.get(); }
    const T* data() const { return p_.get(); }
    std::size_t size() const { return n_; }
    bool empty() const { return n_ == 0; }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }

private:
    struct Free {
        void operator()(T* p) const { std::free(p); }
    };
    bool take(std::size_t count, bool zeroed) {
        release();
        if (count == 0) return true;
        if (count > std::size_t(PTRDIFF_MAX) / sizeof(T)) return false;
        void* memory = zeroed ? std::calloc(count, sizeof(T)) : std::malloc(count * sizeof(T));
        if (!memory) return false;
        p_.reset(static_cast<T*>(memory));
        n_ = count;
        return true;
    }
    std::unique_ptr<T[], Free> p_;
    std::size_t n_ = 0;
};

// Pages of their own, zero until written: the system maps them on first
// write, and GiveBackZeroPages returns written ones so that they read as
// zero again without a pass over them. Null when the memory cannot be had.
void* MapZeroPages(std::size_t bytes);
void UnmapZeroPages(void* p, std::size_t bytes);
void GiveBackZeroPages(void* p, std::size_t bytes);

// A fixed array of N zeros in pages of its own (MapZeroPages). It holds
// nothing until allocate(); clear() makes every element zero again at the
// cost of the pages written since the last clear.
template <class T, std::size_t N>
class ZeroPageArray {
    static_assert(std::is_trivially_copyable_v<T> && std::is_trivially_default_constructible_v<T>);

public:
    static constexpr std::size_t kBytes = N * sizeof(T);

    ZeroPageArray() = default;
    ~ZeroPageArray() { release(); }
    ZeroPageArray(ZeroPageArray&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
    ZeroPageArray& operator=(ZeroPageArray&& o) noexcept {
        if (this != &o) {
            release();
            p_ = std::exchange(o.p_, nullptr);
        }
        return *this;
    }
    ZeroPageArray(const ZeroPageArray&) = delete;
    ZeroPageArray& operator=(const ZeroPageArray&) = delete;

    bool allocate() {
        if (!p_) p_ = static_cast<T*>(MapZeroPages(kBytes));
        return p_ != nullptr;
    }
    void clear() {
        if (p_) GiveBackZeroPages(p_, kBytes);
    }
    bool allocated() const { return p_ != nullptr; }

    static constexpr std::size_t size() { return N; }
    T* data() { return p_; }
    const T* data() const { return p_; }
    T* begin() { return p_; }
    T* end() { return p_ + N; }
    const T* begin() const { return p_; }
    const T* end() const { return p_ + N; }
    T& operator[](std::size_t i) { return p_[i]; }
    const T& operator[](std::size_t i) const { return p_[i]; }

private:
    void release() {
        if (p_) UnmapZeroPages(p_, kBytes);
        p_ = nullptr;
    }
    T* p_ = nullptr;
};

// Device-dependent display image: 32-bit pixels 0xFFRRGGBB, rows of nWidth
// pixels without padding (the layout of QImage::Format_RGB32).
struct DisplayBitmap {
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    HeapArray<uint32_t> bits;
    bool empty() const { return bits.empty(); }
};

// Packed 24-bit top-down device-independent bitmap: 40-byte header, then
// B,G,R pixel rows padded to 4 bytes.
inline constexpr int kDibHeaderSize = 40;
inline constexpr int32_t DibStride(int32_t width) { return (width * 3 + 3) & ~3; }
// Writes the 40-byte header of a packed bitmap of width x height.
void WriteDibHeader(uint8_t* header, int32_t width, int32_t height);
// Allocates a zeroed packed bitmap of width x height and writes its header.
bool AllocateDib(HeapArray<uint8_t>& dib, int32_t width, int32_t height);
// A packed bitmap of `bytes` (at least the header and the rows) with its
// header written and its bits left uninitialised, for a caller that writes
// every byte of them itself.
bool AllocateUnclearedDib(HeapArray<uint8_t>& dib, int32_t width, int32_t height, std::size_t bytes);
// The bytes of a radiograph's packed bitmap: header, then (width + 1) * 3
// bytes per row (which covers the 4-byte row padding) plus 4 spare bytes.
std::size_t RadiographDibBytes(int32_t width, int32_t height);
// Zero-filled packed bitmap of RadiographDibBytes for a radiograph; rows lie
// DibStride(width) apart. False when out of memory.
bool AllocateRadiographDib(HeapArray<uint8_t>& dib, int32_t width, int32_t height);
inline uint8_t* DibBits(HeapArray<uint8_t>& dib) { return dib.data() + kDibHeaderSize; }
inline const uint8_t* DibBits(const HeapArray<uint8_t>& dib) { return dib.data() + kDibHeaderSize; }
// Fills a display bitmap from a packed bitmap of the same size.
bool MakeDisplayBitmap(const HeapArray<uint8_t>& dib, int32_t width, int32_t height, DisplayBitmap& out);

struct OpticalImage {
    HeapArray<uint8_t> hDib;
    DisplayBitmap hBitmap;
    Rect rcOpticalDrawn;
    Rect rcOpticalArea;
    int32_t nFirstCol = 0;
    int32_t nFirstRow = 0;
    int32_t nLastCol = 0;
    int32_t nLastRow = 0;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nOpticalTop = 0;
    int32_t nLower = 0;
    int32_t nUpper = 0;
    int32_t nRed = 0;
    int32_t nGreen = 0;
    int32_t nBlue = 0;
    int32_t nPeakX = 0;
    int32_t nOpticalLength = 0;
    HeapArray<uint8_t> pPixels;  // pixels as read, same layout as the bits of hDib
};

struct RadiographImage {
    HeapArray<uint8_t> hDib;
    DisplayBitmap hBitmap;
    std::array<ContrastRegion, kMaxContrastRegions> rgRegion{};
    // Per entry: 1 while its limits are the automatic ones of its rectangle
    // (the read and Auto), 0 once typed, dragged or its rectangle redrawn.
    std::array<int32_t, kMaxContrastRegions> bAutoLimits{};
    Rect rcRadiographMark;
    Rect rcRadiographFrame;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
    int32_t nSelRegion = 0;
    int32_t nRadiographTop = 0;
    int32_t nMaxValue = 0;
    HeapArray<uint16_t> pSamples;  // nHeight rows of nWidth samples, row 0 at the top
    // 1 when the file held 8-bit samples, widened to 16 bits (times 257).
    int32_t bWidenedFrom8Bit = 0;
    float fRadWindowRowScale = 0;
    float fRadiographHeightFrac = 0;
};

struct CoreSection {
    std::array<float, kMaxPoints> fPointDepth{};
    float fXrfStepSize = 0;
    float fDataStart = 0;
    float fOpticalWidthLabel = 0;
    std::array<float, kMaxHRegions> fHRegionTop{};
    std::array<float, kMaxHRegions> fHRegionBottom{};
    std::array<float, kMaxVRegions> fVRegionLeft{};
    std::array<float, kMaxVRegions> fVRegionRight{};
    // [e * kMaxPoints + k]; 98 % of the record, in pages of its own that
    // stay unmapped until written (AllocateModel gives it its memory).
    ZeroPageArray<float, kMaxElements * kMaxPoints> fElementData;
    int32_t nPoints = 0;
    int32_t nSectionStartDepth = 0;
    std::array<int32_t, kMaxVLines> nVLinePos{};
    std::array<int32_t, kMaxVLines> nVLineFormat{};
    std::array<int32_t, kMaxVLines> nVLineWidth{};
    std::array<float, kMaxHLines> fHLineDepth{};
    std::array<int32_t, kMaxHLines> nHLineFormat{};
    std::array<int32_t, kMaxHLines> nHLineWidth{};
    std::array<int32_t, kMaxHRegions> nHRegionPattern{};
    std::array<int32_t, kMaxVRegions> nVRegionPattern{};
    char szFileName[kLongTextBytes] = {};
    char szStation[kLongTextBytes] = {};
    char szCoreNo[kLongTextBytes] = {};
    char szSectionTitle[kLongTextBytes] = {};
    char szUser[kShortTextBytes] = {};
    char szTube[kShortTextBytes] = {};
    char szXrayConditions[kLongTextBytes] = {};
    char szExposureUnit[kShortTextBytes] = {};
    char szCameraSignal[kLongTextBytes] = {};
    char szXrfConditions[kLongTextBytes] = {};
    char szCountTime[kShortTextBytes] = {};
    char szStepSize[kShortTextBytes] = {};
    int32_t nDay = 0;
    int32_t nMonth = 0;
    int32_t nYear = 0;
    OpticalImage optical;
    std::array<RadiographImage, kMaxRadiographs> radiograph;
    Rect rcSectionTitle;
    int32_t nRadiographs = 0;
    int32_t nCountTimeSec = 0;
    int32_t nVoltage = 0;
    int32_t nCurrent = 0;
    int32_t nExposure = 0;
    int32_t nSectionTitleFontSize = 0;
    float fSectionFactor = 0;
    std::array<float, kMaxPlots> fPlotFactor{};
    // Natural data points merged into one when the image is longer than a
    // section holds (0 or 1: none); the depth step per point grows with it.
    int32_t nPointMergeFactor = 0;
    // Millimetres added to the section's start depth where a core is shown:
    // the user's correction of where the section sits in the core.
    float fDepthCorrection = 0;
    // The points [nDeletedFrom, nDeletedTo) of each band are out of every
    // plot (validity kDeletedPointMark); a band with nDeletedTo <= nDeletedFrom
    // is not in use.
    std::array<int32_t, kMaxDeletedBands> nDeletedFrom{};
    std::array<int32_t, kMaxDeletedBands> nDeletedTo{};

    float& ElementValue(int element, int point) { return fElementData[element * kMaxPoints + point]; }
    float ElementValue(int element, int point) const { return fElementData[element * kMaxPoints + point]; }
};

// Where the last screen render drew an image: the page rectangle (right and
// bottom exclusive) and the pixels of the image's display bitmap it shows
// there (nSrcX, nSrcY, nSrcW x nSrcH). Empty (rcPage.right <= rcPage.left)
// when the image was not drawn.
struct ImageBlit {
    Rect rcPage;
    int32_t nSrcX = 0, nSrcY = 0, nSrcW = 0, nSrcH = 0;
};

// The images of the last screen render, for reading the pixel under the pointer.
struct DrawnImages {
    ImageBlit optical;            // the optical column
    ImageBlit overlayOptical;     // the overlay column: the photograph ...
    ImageBlit overlayRadiograph;  // ... and the radiograph over it
    ImageBlit radiograph;         // the radiograph column (the current radiograph)
    ImageBlit movedRadiograph;    // the dragged radiograph, drawn last
};

struct DisplayState {
    DrawnImages drawn;
    Rect rcDrag;
    Rect rcPage;
    Rect rcMovedRadiograph;
    Rect rcMainTitle;
    std::array<Rect, kMaxTextFields> rcTextField{};
    int32_t nZoom = 0;
    int32_t nLeftMargin = 0;
    int32_t nRightMargin = 0;
    int32_t nAreaTop = 0;
    int32_t nBottomMargin = 0;
    int32_t nAreaRight = 0;
    int32_t nAreaHeight = 0;
    int32_t nPageWidth = 0;
    int32_t nPageHeight = 0;
    int32_t nCharWidth = 0;
    int32_t nTextHeight = 0;
    int32_t nCurHRegion = 0;
    int32_t nCurVRegion = 0;
    int32_t nCurHLine = 0;
    int32_t nCurVLine = 0;
    int32_t nLastClickY = 0;
    int32_t nCurTextField = 0;
    int32_t nTickSpacing = 0;
    int32_t nPlots = 0;
    int32_t nSections = 0;
    int32_t nCurSection = 0;
    int32_t nCurRadiograph = 0;
    int32_t nScalePlot = 0;
    int32_t nPlotLeft = 0;
    int32_t nPlotWidth = 0;
    int32_t nElementCount = 0;
    int32_t nPlotColumnDivisor = 0;
    std::array<int32_t, 2> nHistMarkX{};
    std::array<int32_t, 2> nHistMarkY{};
    Point ptLastMouse;
    // The part of the tool's rectangle the press took (an edge, a third, the
    // whole band), which follows the pointer until the release; 0 while the
    // button is up.
    int32_t nToolGrab = 0;
    int32_t nDataRegionLeft = 0;
    int32_t nDataRegionRight = 0;
    std::array<int32_t, kMaxTextFields> nTextFieldFontSize{};
    int32_t nMainTitleFontSize = 0;
    int32_t nIncElement = 0;
    int32_t nCohElement = 0;
    int32_t nScreenAreaHeight = 0;
    int32_t nFirstIncrement = 0;
    int32_t nLastIncrement = 0;
    int32_t nRadiographWidth = 0;
    std::array<float, kMaxSections> fSectionLength{};
    float fTotalLength = 0;
    float fHistXScale = 0;
    float fHistYScale = 0;
    float fDisplaySpan = 0;
    float fExpandTop = 0;
    float fExpandBottom = 0;
    std::array<double, 32> dPlotOffset{};
    std::array<double, 32> dPlotYMax{};
    int32_t bSizing = 0;
    int32_t bPrinting = 0;
    int32_t bPrintAborted = 0;
    int32_t bOverlayOr = 0;
    int32_t bOverlayAnd = 0;
    int32_t bInfoOnPlot = 0;
    int32_t bMouseTool = 0;
    int32_t bOpticalPlaceTool = 0;
    int32_t bDataRegionTool = 0;
    int32_t bDragRadiograph = 0;
    int32_t bDepthBandTool = 0;
    int32_t bVRegionTool = 0;
    int32_t bSmoothPoints = 0;
    int32_t bDragMainTitle = 0;
    int32_t bDragSectionTitle = 0;
    int32_t bDragTextField = 0;
    int32_t bMainTitleDialog = 0;
    int32_t bSectionTitleDialog = 0;
    int32_t bTextFieldDialog = 0;
    int32_t bDepthLineTool = 0;
    int32_t bVerticalTool = 0;
    int32_t bRadContrastOpen = 0;
    int32_t bRadiographMoved = 0;
    // The next plot recompute keeps a moved radiograph: a restored session
    // asked for it, not a change of the plots.
    int32_t bKeepRadiographMoved = 0;
    std::array<int32_t, kMaxPlots> bPlotManualScale{};
    int32_t bRecalcPlots = 0;
    // The column width the plot offsets were computed for (-1: none yet).
    int32_t nPlotWidthPrepared = -1;
    int32_t bRadiographWidthTool = 0;
    int32_t bSectionDividers = 0;
    int32_t bSectionTitlesAll = 0;
    int32_t bReadoutShown = 0;
    int32_t bExpanded = 0;
    int32_t bChangesMade = 0;
    int32_t bContrastRegionDrag = 0;
    char szElementName[kMaxElements][kElementNameBytes] = {};
    // Per element column, for the CSV header: the unit of its values and the
    // file it was read from (empty when not known).
    std::array<std::string, kMaxElements> sElementUnit;
    std::array<std::string, kMaxElements> sElementSource;
    char szMainTitle[kShortTextBytes] = {};
    char szTextField[kMaxTextFields][kShortTextBytes] = {};
};

// The settings record saved as defaults.def. Every byte of the file image is
// kept in `image` so reserved and unnamed ranges are carried through; the
// named fields are decoded from it and encoded back over it.
inline constexpr int kDefaultsSize = 1016;
struct DefaultsRecord {
    char szLastFolder[256] = {};
    uint32_t crBackground = 0;
    uint32_t crAxis = 0;
    uint32_t crText = 0;
    uint32_t crSpare1 = 0;
    uint32_t crSpare2 = 0;
    uint32_t crShadedRegion = 0;
    uint32_t crHighlightRegion = 0;
    uint32_t crHorizontalLines = 0;
    uint32_t crVerticalLines = 0;
    std::array<int32_t, kMaxPlots> bPlotRatio{};
    int32_t bDisplayRadiographData = 0;
    int32_t bCorrectCameraSignal = 0;
    int32_t bCorrectCountTime = 0;
    int32_t bShowWarnings = 0;
    std::array<int32_t, kMaxPlots> nPlotElement{};
    std::array<int32_t, kMaxPlots> nPlotDivisor{};
    std::array<int32_t, kMaxPlots> nPlotSmooth{};
    int32_t nFontElementNames = 0;
    int32_t nFontHorizontalScale = 0;
    int32_t nFontDepthValues = 0;
    std::array<int32_t, kMaxPlots> nPlotNorm{};
    std::array<int32_t, kMaxPlots> nPlotMode{};
    std::array<uint32_t, kMaxPlots> crPlot{};
    int32_t bCountsPerSecond = 0;
    int32_t nWindowX = 0;
    int32_t nWindowY = 0;
    int32_t nWindowWidth = 0;
    int32_t nWindowHeight = 0;
    int16_t nMarginLeft = 0;
    int16_t nMarginRight = 0;
    int16_t nMarginTop = 0;
    int16_t nMarginBottom = 0;
    uint32_t nChecksum = 0;
    std::array<uint8_t, kDefaultsSize> image{};  // bytes not covered by a field
};

// The block saved as miscdata.def; the named fields are those the program
// uses, `image` carries every other byte.
inline constexpr int kMiscDataSize = 75456;
struct MiscDataBlock {
    int32_t bShowRadiograph = 0;
    int32_t bShowOptical = 0;
    int32_t bShowCoreName = 0;
    int32_t bShowSectionName = 0;
    float fXrfStartCoord = 0;
    float fXrfEndCoord = 0;
    float fOpticalStartCoord = 0;
    float fOpticalEndCoord = 0;
    float fOpticalStepSize = 0;
    int32_t nRowsPerDataPoint = 0;
    int32_t nLinesPerColumn = 0;
    std::array<uint8_t, kMiscDataSize> image{};
};

inline constexpr int kElementTableSize = 320;
struct ElementTable {
    std::array<uint8_t, kElementTableSize> elementEntry{};  // 20 entries of 16 bytes
};

// Everything the program knows. Not copyable: the current-section pointers
// point into it.
// One stroke of a plot curve in page pixels: the line MoveTo(x0, y0),
// LineTo(x1, y1), or when `pixel` the one pixel at x0, y0.
struct PlotStroke {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    bool pixel = false;
};

// The strokes of a plot's curve as last drawn, with all they follow from:
// the mode, the column's left edge, the table slots of each section's points
// shown, those points' page rows and offsets. A paint that finds all of them
// unchanged draws the strokes again instead of walking the points.
struct PlotCurveStrokes {
    bool valid = false;
    bool polyline = false;
    int32_t x = 0;
    int nParts = 0;
    std::array<int32_t, kMaxSections> partSlot{};   // the first point's slot in the offset table
    std::array<int32_t, kMaxSections> partCount{};  // the points shown
    std::vector<int32_t> rows;
    std::vector<int16_t> offsets;
    std::vector<PlotStroke> strokes;
};

// The page rows of the displayed data points as last computed (see
// PlotPointRows) with all they follow from: the scale, the top of the span,
// the area's top, each section's points shown, their offset on the axis and
// their depths.
struct PlotPointRowsKept {
    bool valid = false;
    double q = 0, top = 0;
    int32_t y0 = 0;
    int nParts = 0;
    std::array<int32_t, kMaxSections> section{}, first{}, last{};
    std::array<double, kMaxSections> axisOffset{};
    std::vector<float> depths;
    std::vector<int32_t> rows;
};

struct Model {
    Model();
    Model(const Model&) = delete;
    Model& operator=(const Model&) = delete;

    std::unique_ptr<CoreSection[]> pSectionStore;  // kMaxSections records
    CoreSection* pCurSection = nullptr;
    OpticalImage* pCurOptical = nullptr;
    std::array<RadiographImage*, kMaxRadiographs> pRadiograph{};
    RadiographImage* pCurRadiograph = nullptr;

    DisplayState display;
    DefaultsRecord defaults;
    MiscDataBlock misc;
    ElementTable elements;

    // Work buffers (allocated by AllocateModel).
    HeapArray<double> pPlotValues;        // kMaxPlots x kPlotValueStride, [p * stride + k]
    HeapArray<int16_t> pWorkBuffer5M;     // plot offset table
    HeapArray<uint32_t> pWorkBuffer256K;  // histogram counters, one per sample value
    HeapArray<uint8_t> pReadBuffer;       // a file's head, or the whole file, for the readers; reused
    // Kept by the plot drawing between paints (render/plots.cpp).
    std::array<PlotCurveStrokes, kMaxPlots> plotCurves;
    PlotPointRowsKept plotRows;
    // The full folder of the last image read; szLastFolder keeps the copy
    // cut to what defaults.def stores. See DetailsFolder.
    std::string sLastImageFolder;
    // Why the section's session could not be saved last time (the file and
    // the reason); empty while its work is on disk. New names it in its question.
    std::string sSessionSaveError;
    // The folder each section in use was read from (absolute); empty for a
    // section read from single files.
    std::array<std::string, kMaxSections> sSectionFolder{};

    // Dialog working state.
    int32_t nHelpContext = 0;
    int32_t nColourSlot = 0;
    std::array<int32_t, 3> nRgb{};
    uint32_t crEditColour = 0;
    DefaultsRecord backupDefaults;
    int32_t nHistBinWidth = 1;
    // Main window title (string table entry 1); the information box takes the version from it.
    char szTitle[128] = {};

    CoreSection& Section(int s) { return pSectionStore[s]; }
};

// Sets up the allocator, once at program start before any image is read,
// to keep the memory of released images for the next read instead of giving
// it back to the system: fresh pages are zero-filled by the system on first
// touch, which costs more than reading and mapping a large image itself.
void ConfigureImageMemory();
// Allocates the section store and the work buffers; false when memory ran out.
bool AllocateModel(Model& m);
// Points the current-section pointers at section s (0 .. kMaxSections - 1)
// and its radiograph 0; nCurSection follows.
void SetCurrentSection(Model& m, int s);
// Returns one section record to its zero state (its images released first
// by the caller), keeping its element table's pages.
void ClearSection(CoreSection& s);
// Releases the image memory of every section in use.
void FreeImages(Model& m);
// The one reset of the records (New and start-up).
void ClearModel(Model& m);
// ClearModel without zeroing the section records: the current-section
// pointers, the display state and the kept part of the misc block.
void ResetModelState(Model& m);

// Releases the image memory of a record.
void ReleaseOpticalImage(OpticalImage& o);
void ReleaseRadiographImages(RadiographImage& r);
// Gives back the radiograph slot a failed read took: releases the current
// radiograph's memory, counts the section's radiographs down and points the
// current radiograph at the slot that is free again.
void GiveBackRadiographSlot(Model& m);

// Records the folder of a file just chosen or read: whole for the core
// details, cut in szLastFolder.
void SetLastFolder(Model& m, std::string_view folder);
// The folder document.txt is looked for in: the full folder of the last
// image while szLastFolder is still its cut copy, else szLastFolder.
std::string DetailsFolder(const Model& m);

// Characters a fixed buffer holds: a text field's 31 or 63, an element
// name's 16, else one a byte.
template <std::size_t N>
constexpr std::size_t TextCapacity() {
    if constexpr (N == kShortTextBytes) return kShortTextChars;
    if constexpr (N == kLongTextBytes) return kLongTextChars;
    if constexpr (N == kElementNameBytes) return std::size_t(kElementNameLen);
    return N - 1;
}
// Copies text into a fixed buffer, cut at its capacity at a character
// boundary and NUL-terminated.
template <std::size_t N>
void SetText(char (&dst)[N], std::string_view src) {
    const std::size_t n = Utf8PrefixBytes(src, TextCapacity<N>(), N - 1);
    std::memcpy(dst, src.data(), n);
    dst[n] = '\0';
}
// Length of a fixed buffer's text, never reading past its capacity.
template <std::size_t N>
std::size_t TextLength(const char (&s)[N]) {
    return strnlen(s, N);
}

// The name of element column e (0-based), as the table or the program gave
// it; empty for a column out of range.
inline std::string ElementName(const Model& m, int e) {
    if (e < 0 || e >= kMaxElements) return {};
    return std::string(m.display.szElementName[e], TextLength(m.display.szElementName[e]));
}

// floor(x + 0.5) as a 32-bit integer: the one rounding rule for pixels and rows.
// Values beyond the 32-bit range give INT32_MAX or INT32_MIN, NaN gives 0.
int32_t RoundToInt(double x);
