// TIFF reading and grey mapping on scanner-sized images, each reported as
// x_memcpy: the mean time of one run over the time of a single-thread
// memcpy of the named bytes, measured in the same program run.
//   B1 radiograph TIFF (1,500 rows of 20,000 samples) to its turned samples  / file bytes   (target <= 6)
//   B2 ComputeRegionLimits over it                                            / file bytes   (target <= 4)
//   B3 ApplyRadiographGreyMap over it                                         / 24-bit bytes (target <= 3)
//   B4 lying 8-bit photograph, 1,200 rows of 16,000 pixels, halved once       / file bytes   (target <= 3)
//   B6 the whole ReadTiffPath of the radiograph, grey map and display image  / file bytes   (target <= 12)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "input/tiff_reader.h"
#include "platform/silent_ui.h"
#include "tone/grey_map.h"

namespace {

using Clock = std::chrono::steady_clock;

void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}

// Header, one directory of the six tags the reader uses, then the pixels.
std::vector<uint8_t> TiffHeader(uint32_t width, uint32_t length, uint16_t bits, uint16_t samples) {
    std::vector<uint8_t> b = {'I', 'I'};
    Put16(b, 42);
    Put32(b, 8);
    const uint32_t entries = 6;
    const uint32_t bitsAt = 8 + 2 + entries * 12 + 4;
    const uint32_t pixelsAt = bitsAt + 8;
    Put16(b, uint16_t(entries));
    auto entry = [&](uint16_t tag, uint16_t type, uint32_t count, uint32_t value) {
        Put16(b, tag);
        Put16(b, type);
        Put32(b, count);
        Put32(b, value);
    };
    entry(256, 4, 1, width);
    entry(257, 4, 1, length);
    if (samples == 1)
        entry(258, 3, 1, bits);
    else
        entry(258, 3, samples, bitsAt);
    entry(259, 3, 1, 1);
    entry(273, 4, 1, pixelsAt);
    entry(277, 3, 1, samples);
    Put32(b, 0);
    for (int i = 0; i < 4; ++i) Put16(b, bits);
    return b;
}

struct TempFile {
    std::string path;
    std::size_t size = 0;
    explicit TempFile(const std::string& name, const std::vector<uint8_t>& bytes) : size(bytes.size()) {
        path = (std::filesystem::temp_directory_path() / (name + std::to_string(getpid()) + ".tif")).string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
        std::fclose(f);
    }
    ~TempFile() { std::remove(path.c_str()); }
};

// Offset-binary counts along a density gradient with layers and noise.
const TempFile& RadiographFile() {
    static const TempFile file = [] {
        const uint32_t perRow = 20000, rows = 1500;
        std::vector<uint8_t> b = TiffHeader(perRow, rows, 16, 1);
        b.reserve(b.size() + std::size_t(perRow) * rows * 2);
        uint64_t s = 0xB1u;
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t i = 0; i < perRow; ++i) {
                const unsigned layer = (i / 37) % 7 * 300;
                const unsigned v = 32768 + 6000 + i / 8 + layer + unsigned(NextRandom(s) % 400);
                Put16(b, uint16_t(v));
            }
        return TempFile("bench_input_radiograph_", b);
    }();
    return file;
}

const TempFile& PhotographFile() {
    static const TempFile file = [] {
        const uint32_t width = 16000, length = 1200;
        std::vector<uint8_t> b = TiffHeader(width, length, 8, 3);
        b.reserve(b.size() + std::size_t(width) * length * 3);
        uint64_t s = 0xB4u;
        for (uint32_t r = 0; r < length; ++r)
            for (uint32_t i = 0; i < width; ++i) {
                const unsigned base = 90 + (i / 53) % 5 * 20;
                const unsigned n = unsigned(NextRandom(s) % 24);
                b.push_back(uint8_t(base + n));
                b.push_back(uint8_t(base - 20 + n));
                b.push_back(uint8_t(base - 40 + n));
            }
        return TempFile("bench_input_photo_", b);
    }();
    return file;
}

// Median time of a memcpy of `bytes` into a buffer already touched.
double MemcpySeconds(std::size_t bytes) {
    std::vector<uint8_t> src(bytes, 1), dst(bytes, 2);
    std::vector<double> t;
    for (int k = 0; k < 11; ++k) {
        const auto a = Clock::now();
        std::memcpy(dst.data(), src.data(), bytes);
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
        t.push_back(std::chrono::duration<double>(Clock::now() - a).count());
    }
    std::nth_element(t.begin(), t.begin() + 5, t.end());
    return t[5];
}

// Times `run` as manual iteration time and reports its ratio to the memcpy.
template <class Setup, class Run>
void Measure(benchmark::State& state, std::size_t baselineBytes, double target, Setup setup, Run run) {
    const double memcpy = MemcpySeconds(baselineBytes);
    double total = 0;
    for (auto _ : state) {
        setup();
        const auto a = Clock::now();
        run();
        const double t = std::chrono::duration<double>(Clock::now() - a).count();
        state.SetIterationTime(t);
        total += t;
    }
    state.counters["x_memcpy"] = total / double(state.iterations()) / memcpy;
    state.counters["memcpy_ms"] = memcpy * 1e3;
    state.counters["target"] = target;
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(baselineBytes));
}

// A model holding the radiograph as the reader leaves it.
Model& LoadedModel() {
    static std::unique_ptr<Model> m = [] {
        auto model = NewModel();
        SilentUi ui;
        if (ReadTiffPath(*model, ui, ImageKind::Radiograph, RadiographFile().path) != 1 || ui.messages)
            std::abort();
        return model;
    }();
    return *m;
}

void BM_B1_RadiographToTurnedSamples(benchmark::State& state) {
    const TempFile& file = RadiographFile();
    RadiographImage r;
    HeapArray<uint8_t> buffer;
    Measure(
        state, file.size, 6, [&] { ReleaseRadiographImages(r); },
        [&] {
            int32_t lo = 0;
            if (LoadRadiographSamples(file.path, buffer, r, lo)) std::abort();
            benchmark::DoNotOptimize(r.pSamples.data());
        });
}

void BM_B2_ComputeRegionLimits(benchmark::State& state) {
    Model& m = LoadedModel();
    RadiographImage& r = *m.pCurRadiograph;
    Measure(
        state, RadiographFile().size, 4, [] {}, [&] { ComputeRegionLimits(m, r, 0); });
    if (r.rgRegion[0].nLower <= 0 || r.rgRegion[0].nUpper <= r.rgRegion[0].nLower) std::abort();
}

void BM_B3_ApplyRadiographGreyMap(benchmark::State& state) {
    Model& m = LoadedModel();
    RadiographImage& r = *m.pCurRadiograph;
    const std::size_t output = std::size_t(DibStride(r.nWidth)) * std::size_t(r.nHeight);
    Measure(
        state, output, 3, [] {},
        [&] {
            if (!ApplyRadiographGreyMap(m, r)) std::abort();
        });
}

void BM_B4_LyingPhotographRead(benchmark::State& state) {
    const TempFile& file = PhotographFile();
    auto m = NewModel();
    SilentUi ui;
    Measure(
        state, file.size, 3,
        [&] {
            FreeImages(*m);
            m->pCurOptical->hBitmap = DisplayBitmap{};
        },
        [&] {
            if (ReadTiffPath(*m, ui, ImageKind::Optical, file.path) != 1 || ui.messages) std::abort();
        });
    if (m->pCurOptical->nHeight != 8000 || m->pCurOptical->nWidth != 600) std::abort();
}

void BM_B6_ReadTiffRadiograph(benchmark::State& state) {
    const TempFile& file = RadiographFile();
    auto m = NewModel();
    SilentUi ui;
    Measure(
        state, file.size, 12,
        [&] {
            // New releases the images before every radiograph read; that is not the read.
            FreeImages(*m);
            m->pCurRadiograph->hBitmap = DisplayBitmap{};
        },
        [&] {
            if (ReadTiffPath(*m, ui, ImageKind::Radiograph, file.path) != 1 || ui.messages) std::abort();
        });
}

}  // namespace

BENCHMARK(BM_B1_RadiographToTurnedSamples)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_B2_ComputeRegionLimits)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_B3_ApplyRadiographGreyMap)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_B4_LyingPhotographRead)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_B6_ReadTiffRadiograph)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
