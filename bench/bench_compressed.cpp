// Compressed radiographs of the largest section (14,980 samples a file row,
// 1,200 rows, 16-bit grey) read through libtiff, each reported as
// x_uncompressed: the mean time of the whole ReadTiffPath over that of the
// same image uncompressed through the hand-written reader, measured in the
// same run.
//   C1 LZW-compressed,     4 rows a strip   (target <= 3)
//   C2 Deflate-compressed, 4 rows a strip   (target <= 3)
#include <benchmark/benchmark.h>
#include <tiffio.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "bench_support.h"
#include "input/tiff_reader.h"
#include "platform/silent_ui.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr uint32_t kSamples = 14980, kRows = 1200, kRowsPerStrip = 4;

// Counts along a density gradient with layers and detector noise.
std::vector<uint16_t> Radiograph() {
    std::vector<uint16_t> v(std::size_t(kSamples) * kRows);
    uint64_t s = 0xC1u;
    for (uint32_t r = 0; r < kRows; ++r)
        for (uint32_t i = 0; i < kSamples; ++i) {
            const unsigned layer = (i / 41) % 6 * 350;
            v[std::size_t(r) * kSamples + i] = uint16_t(5000 + i / 4 + layer + unsigned(NextRandom(s) % 300));
        }
    return v;
}

struct BenchFile {
    std::string path;
    explicit BenchFile(const std::string& name)
        : path((std::filesystem::temp_directory_path() / (name + std::to_string(getpid()) + ".tif"))
                   .string()) {}
    ~BenchFile() { std::remove(path.c_str()); }
};

// Written by libtiff with the compression given (1 for none).
const BenchFile& File(uint16_t compression) {
    static const std::vector<uint16_t> samples = Radiograph();
    static BenchFile none("bench_none_"), lzw("bench_lzw_"), zip("bench_zip_");
    BenchFile& f = compression == COMPRESSION_LZW             ? lzw
                   : compression == COMPRESSION_ADOBE_DEFLATE ? zip
                                                              : none;
    if (std::filesystem::exists(f.path)) return f;
    TIFF* t = TIFFOpen(f.path.c_str(), "wl");
    if (!t) std::abort();
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, kSamples);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, kRows);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, 16);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    TIFFSetField(t, TIFFTAG_COMPRESSION, compression);
    // The hand-written reader takes the rows as one run from the first strip.
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, compression == COMPRESSION_NONE ? kRows : kRowsPerStrip);
    const uint32_t per = compression == COMPRESSION_NONE ? kRows : kRowsPerStrip;
    for (uint32_t r = 0, strip = 0; r < kRows; r += per, ++strip) {
        const uint32_t n = std::min(per, kRows - r);
        if (TIFFWriteEncodedStrip(t, strip, const_cast<uint16_t*>(samples.data()) + std::size_t(r) * kSamples,
                                  tmsize_t(n) * kSamples * 2) < 0)
            std::abort();
    }
    TIFFClose(t);
    return f;
}

double ReadSeconds(Model& m, const std::string& path) {
    FreeImages(m);
    m.pCurRadiograph->hBitmap = DisplayBitmap{};
    SilentUi ui;
    const auto a = Clock::now();
    if (ReadTiffPath(m, ui, ImageKind::Radiograph, path) != 1 || ui.messages) std::abort();
    return std::chrono::duration<double>(Clock::now() - a).count();
}

void Compressed(benchmark::State& state, uint16_t compression) {
    auto m = NewModel();
    const std::string plain = File(COMPRESSION_NONE).path, packed = File(compression).path;
    std::vector<double> base;
    for (int k = 0; k < 5; ++k) base.push_back(ReadSeconds(*m, plain));
    std::nth_element(base.begin(), base.begin() + 2, base.end());
    double total = 0;
    for (auto _ : state) {
        const double t = ReadSeconds(*m, packed);
        state.SetIterationTime(t);
        total += t;
    }
    if (m->pCurRadiograph->nWidth != int32_t(kRows) || m->pCurRadiograph->nHeight != int32_t(kSamples))
        std::abort();
    state.counters["x_uncompressed"] = total / double(state.iterations()) / base[2];
    state.counters["uncompressed_ms"] = base[2] * 1e3;
    state.counters["file_MB"] = double(std::filesystem::file_size(packed)) / 1e6;
    state.counters["target"] = 3;
}

void BM_C1_LzwRadiograph(benchmark::State& state) { Compressed(state, COMPRESSION_LZW); }
void BM_C2_DeflateRadiograph(benchmark::State& state) { Compressed(state, COMPRESSION_ADOBE_DEFLATE); }

}  // namespace

BENCHMARK(BM_C1_LzwRadiograph)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_C2_DeflateRadiograph)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
// The allocator is set up as the program sets it up at start.
int main(int argc, char** argv) {
    ConfigureImageMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
