#include "input/tiff_reader.h"

#include <algorithm>
#include <bit>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string_view>

#include "platform/ui.h"
#include "tone/grey_map.h"

namespace {

constexpr const char* kSystemCaption = "Error";
constexpr const char* kNotVersion42 = "This file was not version 4.2";
constexpr const char* kCompressed = "Cannot read compressed files at present";
constexpr const char* kRadiographSamples = "Expected 1 Sample per Pixel for Radiograph file";
constexpr const char* kOpticalSamples = "Expected 3 Samples per Pixel for image file";
constexpr const char* kOpticalBits = "Expected 16 or 8 BitsPerSample for image file";
constexpr const char* kReadError = "Error reading Tiff file";
constexpr const char* kNoMemory = "Could not allocate memory";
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

// The whole file in memory: one read instead of a read per row.
struct FileBytes {
    HeapArray<uint8_t> data;
    std::size_t size = 0;
};

bool LoadFile(const std::string& path, FileBytes& file) {
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::error_code ec;
    const auto expected = std::filesystem::file_size(path, ec);
    bool ok = !ec;
    if (ok && expected > 0) {
        ok = file.data.allocate(std::size_t(expected));
        if (ok) file.size = std::fread(file.data.data(), 1, std::size_t(expected), f);
    }
    std::fclose(f);
    return ok;
}

uint16_t Le16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
uint32_t Le32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
// A little-endian sample at any alignment; a plain load on little-endian hosts.
inline uint16_t LoadSample(const uint8_t* p) {
    if constexpr (std::endian::native == std::endian::little) {
        uint16_t v;
        std::memcpy(&v, p, 2);
        return v;
    } else {
        return Le16(p);
    }
}

bool Fits(const FileBytes& f, uint64_t offset, uint64_t bytes) {
    return offset <= f.size && bytes <= f.size - offset;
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
// values, else the first item at the offset it holds. False when that
// offset lies outside the file.
bool EntryValue(const FileBytes& f, uint16_t type, uint32_t count, uint32_t field, uint32_t& value) {
    if (count <= 1 && type != kRational) {
        value = field;
        return true;
    }
    if (type == kLong) {
        if (!Fits(f, field, 4)) return false;
        value = Le32(f.data.data() + field);
    } else if (type == kRational) {
        if (!Fits(f, field, 8)) return false;
        const uint32_t num = Le32(f.data.data() + field);
        const uint32_t den = Le32(f.data.data() + field + 4);
        value = den ? num / den : field;
    } else {
        if (!Fits(f, field, 2)) return false;
        value = Le16(f.data.data() + field);
    }
    return true;
}

// Reads the first directory. Returns nullptr on success, else the message.
const char* ReadDirectory(const FileBytes& f, TiffTags& t) {
    if (!Fits(f, 4, 4)) return kReadError;
    const uint32_t ifd = Le32(f.data.data() + 4);
    if (ifd < 8 || !Fits(f, ifd, 2)) return kReadError;
    const int16_t entries = int16_t(Le16(f.data.data() + ifd));
    if (entries <= 0) return kCompressed;
    if (!Fits(f, uint64_t(ifd) + 2, uint64_t(entries) * 12)) return kReadError;

    for (int e = 0; e < entries; ++e) {
        const uint8_t* p = f.data.data() + ifd + 2 + 12 * e;
        const uint16_t tag = Le16(p);
        const uint16_t type = Le16(p + 2);
        const uint32_t count = Le32(p + 4);
        const uint32_t field = Le32(p + 8);
        if (tag == kTileWidth || tag == kTileLength || tag == kTileOffsets || tag == kTileByteCounts)
            t.tiled = true;
        if (type > kRational) continue;
        uint32_t* target = nullptr;
        switch (tag) {
            case kImageWidth: target = &t.imageWidth; break;
            case kImageLength: target = &t.imageLength; break;
            case kBitsPerSample: target = &t.bitsPerSample; break;
            case kCompression: target = &t.compression; break;
            case kStripOffsets: target = &t.stripOffset; break;
            case kSamplesPerPixel: target = &t.samplesPerPixel; break;
            case kPlanarConfiguration: target = &t.planarConfiguration; break;
            case kFillOrder: target = &t.fillOrder; break;
            default: continue;
        }
        uint32_t value = 0;
        if (!EntryValue(f, type, count, field, value)) return kReadError;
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
    for (std::size_t i = 0; i < count; ++i) {
        const uint16_t s = LoadSample(src + 2 * i);
        mn = s < mn ? s : mn;
        mx = s > mx ? s : mx;
    }
    lo = mn;
    hi = mx;
}

// File row r of `height` samples becomes bitmap column r, its sample i
// bitmap row height - 1 - i (a quarter turn counter-clockwise), in blocks
// that stay in the cache. `flip` is xor-ed into every sample.
void TurnSamples(const uint8_t* src, int32_t width, int32_t height, uint16_t flip, uint16_t* dst) {
    constexpr int32_t kBlock = 64;
    const std::size_t w = std::size_t(width), h = std::size_t(height);
    for (int32_t r0 = 0; r0 < width; r0 += kBlock) {
        const int32_t r1 = std::min(r0 + kBlock, width);
        for (int32_t i0 = 0; i0 < height; i0 += kBlock) {
            const int32_t i1 = std::min(i0 + kBlock, height);
            for (int32_t i = i0; i < i1; ++i) {
                uint16_t* out = dst + (h - 1 - std::size_t(i)) * w;
                const uint8_t* in = src + 2 * std::size_t(i);
                for (int32_t r = r0; r < r1; ++r) out[r] = LoadSample(in + 2 * h * std::size_t(r)) ^ flip;
            }
        }
    }
}

// The radiograph pixel stage over the whole file. Returns nullptr or the message.
const char* ReadRadiographPixels(Model& m, Ui& ui, const FileBytes& f, uint32_t stripOffset,
                                 RadiographImage& r) {
    m.misc.nRowsPerDataPoint = 1;
    m.misc.nLinesPerColumn = 1;
    const uint64_t width = uint64_t(r.nWidth), height = uint64_t(r.nHeight);
    // Each of the nWidth file rows holds 2 x nHeight bytes.
    const uint64_t available = stripOffset <= f.size ? f.size - stripOffset : 0;
    if (width * height > available / 2) return kReadError;
    if (!AllocateRadiographImage(r, r.nWidth, r.nHeight)) return kNoMemory;

    const uint8_t* src = f.data.data() + stripOffset;
    uint16_t lo = 0, hi = 0;
    SampleRange(src, std::size_t(width * height), lo, hi);
    const uint16_t flip = lo > 32768 ? 0x8000 : 0;
    TurnSamples(src, r.nWidth, r.nHeight, flip, r.pSamples.data());
    r.nMaxValue = int32_t(hi ^ flip);
    if (!FinishRadiograph(m, ui, r, int32_t(lo ^ flip))) return kNoMemory;
    return nullptr;
}

// Copies the kept pixels of one file row into the bitmap rows.
void PlaceOpticalRow(const uint8_t* row, int bytesPerPixel, int sampleByte, uint32_t f, std::size_t columns,
                     bool lying, std::size_t k, std::size_t nHeight, std::size_t stride, uint8_t* pixels) {
    const std::size_t step = std::size_t(bytesPerPixel) * f;
    const int gOff = bytesPerPixel / 3, bOff = 2 * (bytesPerPixel / 3);
    const uint8_t* p = row + sampleByte;
    if (!lying) {
        uint8_t* out = pixels + k * stride;
        for (std::size_t j = 0; j < columns; ++j, p += step, out += 3) {
            out[0] = p[bOff];
            out[1] = p[gOff];
            out[2] = p[0];
        }
    } else {
        uint8_t* out = pixels + (nHeight - 1) * stride + 3 * k;
        for (std::size_t j = 0; j < columns; ++j, p += step, out -= stride) {
            out[0] = p[bOff];
            out[1] = p[gOff];
            out[2] = p[0];
        }
    }
}

// The optical pixel stage. Returns nullptr or the message.
const char* ReadOpticalPixels(Model& m, Ui& ui, const FileBytes& file, uint32_t stripOffset,
                              uint32_t bitsPerSample, uint32_t imageLength, uint32_t imageWidth) {
    OpticalImage& o = *m.pCurOptical;
    int bytesPerPixel = 0;
    if (bitsPerSample == 16)
        bytesPerPixel = 6;
    else if (bitsPerSample == 8)
        bytesPerPixel = 3;
    else
        return kOpticalBits;
    if (imageLength == 0 || imageWidth == 0) return kReadError;

    uint32_t longSide = std::max(imageLength, imageWidth), shortSide = std::min(imageLength, imageWidth);
    uint32_t f = 1;
    while (longSide > uint32_t(kMaxOpticalHeight)) {
        f *= 2;
        longSide /= 2;
        shortSide /= 2;
    }
    const uint64_t rowBytes = uint64_t(bytesPerPixel) * imageWidth;
    const uint64_t rows = imageLength & ~1u;
    const uint64_t available = stripOffset <= file.size ? file.size - stripOffset : 0;
    if (rows > 0 && rows > available / rowBytes) return kReadError;
    if (shortSide == 0) return kReadError;  // nothing to show once halved

    o.nHeight = int32_t(longSide);
    o.nWidth = int32_t(shortSide);
    const std::size_t stride = std::size_t(DibStride(o.nWidth));
    if (!AllocateDib(o.hDib, o.nWidth, o.nHeight) ||
        !o.pPixels.allocateZeroed(stride * std::size_t(o.nHeight))) {
        o.hDib.release();
        o.pPixels.release();
        return kNoMemory;
    }

    // Kept rows k = r / f and columns j = i / f; with f of 4 or more a side
    // not divisible by f would give one row or column more than the halved
    // size holds, so the counts are held to the bitmap.
    const bool lying = imageLength < imageWidth;
    const uint64_t keptRows = std::min<uint64_t>((rows + f - 1) / f, lying ? o.nWidth : o.nHeight);
    const uint64_t cols = imageWidth & ~1u;
    const uint64_t keptCols = std::min<uint64_t>((cols + f - 1) / f, lying ? o.nHeight : o.nWidth);
    const uint8_t* src = file.data.data() + stripOffset;
    const int sampleByte = bytesPerPixel == 6 ? 1 : 0;
    for (uint64_t k = 0; k < keptRows; ++k)
        PlaceOpticalRow(src + k * f * rowBytes, bytesPerPixel, sampleByte, f, std::size_t(keptCols), lying,
                        std::size_t(k), std::size_t(o.nHeight), stride, o.pPixels.data());

    std::memcpy(DibBits(o.hDib), o.pPixels.data(), o.pPixels.size());
    if (!MakeDisplayBitmap(o.hDib, o.nWidth, o.nHeight, o.hBitmap)) {
        o.hDib.release();
        o.pPixels.release();
        return kNoMemory;
    }
    o.nLastRow = o.nHeight - 1;
    o.nLastCol = o.nWidth - 1;
    o.nOpticalLength = 0;
    ui.SetCursor(CursorKind::Arrow);
    m.display.bRecalcPlots = 1;
    ui.InvalidatePage();
    return nullptr;
}

// The last component of a folder path; empty for a root.
std::string_view LastComponent(std::string_view folder) {
    while (!folder.empty() && (folder.back() == '/' || folder.back() == '\\')) folder.remove_suffix(1);
    const std::size_t cut = folder.find_last_of("/\\");
    return cut == std::string_view::npos ? folder : folder.substr(cut + 1);
}

void SetFolderLabel(CoreSection& s, std::string_view folder, std::string_view fileName) {
    const std::string_view part = LastComponent(folder);
    if (part.empty()) return;
    if (part.size() + fileName.size() < 63) {
        std::string label(part);
        label += '\\';
        label += fileName;
        SetText(s.szFileName, label);
    } else {
        SetText(s.szFileName, part);
    }
}

void Refuse(Ui& ui, const char* message) {
    ui.SetCursor(CursorKind::Arrow);
    const bool systemCaption = message == kNotVersion42 || message == kNoMemory;
    ui.MessageBox(message, systemCaption ? kSystemCaption : "", MB_OK);
}

void GiveBackRadiographSlot(Model& m) {
    RadiographImage& r = *m.pCurRadiograph;
    ReleaseRadiographImages(r);
    CoreSection& s = *m.pCurSection;
    s.nRadiographs = std::max(s.nRadiographs - 1, 0);
    m.display.nCurRadiograph = s.nRadiographs;
    m.pCurRadiograph = m.pRadiograph[std::min(s.nRadiographs, kMaxRadiographs - 1)];
}

}  // namespace

int ReadTiffPath(Model& m, Ui& ui, ImageKind kind, const std::string& path) {
    const std::filesystem::path p(path);
    const std::string folder = p.parent_path().string();
    const std::string fileName = p.filename().string();
    SetText(m.defaults.szLastFolder, folder);

    FileBytes file;
    if (!LoadFile(path, file)) {
        ui.SetCursor(CursorKind::Arrow);
        return 1;
    }
    if (file.size < 4 || Le16(file.data.data() + 2) != 42) {
        Refuse(ui, kNotVersion42);
        return 0;
    }

    CoreSection& section = *m.pCurSection;
    const bool radiograph = kind == ImageKind::Radiograph;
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

    TiffTags tags;
    const char* message = ReadDirectory(file, tags);
    if (!message && tags.compression != 1) message = kCompressed;
    if (!message && radiograph && tags.samplesPerPixel != 1) message = kRadiographSamples;
    if (!message && !radiograph && tags.samplesPerPixel != 3) message = kOpticalSamples;
    if (!message) message = LayoutRefusal(tags);
    if (!message && !tags.haveStripOffset) message = kReadError;

    if (radiograph) {
        if (!message && (tags.imageWidth == 0 || tags.imageLength == 0 || tags.imageWidth > INT32_MAX ||
                         tags.imageLength > INT32_MAX))
            message = kReadError;
        if (!message) {
            RadiographImage& r = *m.pCurRadiograph;
            r.nWidth = int32_t(tags.imageLength);
            r.nHeight = int32_t(tags.imageWidth);
            message = ReadRadiographPixels(m, ui, file, tags.stripOffset, r);
        }
        if (message) {
            Refuse(ui, message);
            GiveBackRadiographSlot(m);
            return 0;
        }
        return 1;
    }

    if (!message)
        message = ReadOpticalPixels(m, ui, file, tags.stripOffset, tags.bitsPerSample, tags.imageLength,
                                    tags.imageWidth);
    if (message) {
        Refuse(ui, message);
        OpticalImage& o = *m.pCurOptical;
        o.hDib.release();
        o.pPixels.release();
        o.hBitmap.bits.release();
        o.hBitmap.nWidth = o.hBitmap.nHeight = 0;
        return 0;
    }
    return 1;
}

int ReadTiffFile(Model& m, Ui& ui, ImageKind kind) {
    OpenFileRequest request;
    request.title = "Open TIFF file";
    request.filters = {{"TIFF files (*.tif)", "*.tif"}, {"All files (*.*)", "*.*"}};
    request.initialFolder = m.defaults.szLastFolder;
    request.initialName = kind == ImageKind::Optical ? "optical.tif" : "radiograph.tif";
    std::string path;
    if (!ui.GetOpenFileName(request, path)) return 0;
    ui.SetCursor(CursorKind::Wait);
    return ReadTiffPath(m, ui, kind, path);
}
