#include "fuzz_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "../tools/sample_section.h"
#include "app/document.h"
#include "input/tiff_reader.h"
#include "model/settings.h"
#include "render/page.h"

namespace fuzz {

namespace {

// Reads every pixel of the source rectangle that lies inside the image.
// Out-of-image parts are the blitter's to clip, but a rectangle that claims
// to be inside and is not is read here and caught by the sanitizer.
template <typename Pixel>
uint32_t SumRect(const Pixel* base, std::size_t stride, int32_t width, int32_t height, int32_t sx, int32_t sy,
                 int32_t sw, int32_t sh) {
    const int64_t x0 = std::max<int64_t>(0, std::min<int64_t>(sx, int64_t(sx) + sw));
    const int64_t x1 = std::min<int64_t>(width, std::max<int64_t>(sx, int64_t(sx) + sw));
    const int64_t y0 = std::max<int64_t>(0, std::min<int64_t>(sy, int64_t(sy) + sh));
    const int64_t y1 = std::min<int64_t>(height, std::max<int64_t>(sy, int64_t(sy) + sh));
    uint32_t sum = 0;
    for (int64_t y = y0; y < y1; ++y) {
        const Pixel* row = base + std::size_t(y) * stride;
        for (int64_t x = x0; x < x1; ++x) sum += uint32_t(row[x]);
    }
    return sum;
}

std::unique_ptr<Model> gModel;

}  // namespace

void PixelReadingDC::StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const DisplayBitmap& src,
                                int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
    RecordingDC::StretchBlt(x, y, w, h, src, sx, sy, sw, sh, rop);
    blits.clear();
    if (src.bits.empty()) return;
    if (std::size_t(src.nWidth) * std::size_t(src.nHeight) > src.bits.size()) std::abort();
    checksum += SumRect(src.bits.data(), std::size_t(src.nWidth), src.nWidth, src.nHeight, sx, sy, sw, sh);
}

void PixelReadingDC::StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, const DibView& src, int32_t sx,
                                   int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
    RecordingDC::StretchDIBits(x, y, w, h, src, sx, sy, sw, sh, rop);
    blits.clear();
    if (!src.bits || src.nWidth <= 0 || src.nHeight <= 0) return;
    // Rows of 3-byte pixels padded to 4 bytes: read them as bytes.
    const std::size_t stride = std::size_t(DibStride(src.nWidth));
    checksum += SumRect(src.bits, stride, src.nWidth * 3, src.nHeight, sx * 3, sy, sw * 3, sh);
}

const std::string& ScratchFolder() {
    static const std::string folder = [] {
        const char* base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp";
        std::string tmpl = std::string(base) + "/vorda-fuzz-XXXXXX";
        if (!mkdtemp(tmpl.data())) std::abort();
        return tmpl;
    }();
    return folder;
}

std::string WriteScratch(const std::string& name, const uint8_t* data, std::size_t size) {
    const std::string path = ScratchFolder() + "/" + name;
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) std::abort();
    if (size && std::fwrite(data, 1, size, f) != size) std::abort();
    std::fclose(f);
    return path;
}

Model& TheModel() {
    if (!gModel) {
        gModel = std::make_unique<Model>();
        if (!AllocateModel(*gModel)) std::abort();
        SetFirstRunSettings(*gModel);
        NewDocument(*gModel);
        ApplyStartResets(*gModel);
    }
    return *gModel;
}

void ResetModel(Model& m) {
    // ClearModel gives back only the element table pages a read wrote, so
    // the one reset of the program is cheap enough to run between inputs.
    FreeImages(m);
    ClearModel(m);
    ApplyStartResets(m);
}

void DrawWindowPage(Model& m, SilentUi&) {
    PixelReadingDC dc;
    PageWindow window;
    window.rcClient = Rect{0, 0, 1000, 700};
    DrawPage(m, dc, window);
}

void ReadImageAndDraw(bool bRadiograph, const std::string& name, const uint8_t* data, std::size_t size) {
    Model& m = TheModel();
    ResetModel(m);
    SilentUi ui;
    const std::string path = WriteScratch(name, data, size);
    const ImageKind kind = bRadiograph ? ImageKind::Radiograph : ImageKind::Optical;
    if (!ReadTiffPath(m, ui, kind, path)) return;
    UpdateAfterLoad(m, ui, bRadiograph);
    DrawWindowPage(m, ui);
}

const std::string& FixedSectionFolder() {
    static const std::string folder = [] {
        const std::string dir = ScratchFolder() + "/section";
        mkdir(dir.c_str(), 0700);
        std::string error;
        if (!sample::WriteSection(dir, sample::SmallOptions(), &error)) std::abort();
        return dir;
    }();
    return folder;
}

}  // namespace fuzz

// Allocating the models and writing the fixed section happen before the
// first input, so they do not count against its time limit.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    fuzz::TheModel();
    fuzz::FixedSectionFolder();
    return 0;
}
