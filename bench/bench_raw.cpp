// Raw radiograph text read at HighRes: 2,000 lines of 3,000 values, against a
// single-thread memcpy of the same bytes; every figure is bytes of text per
// second. BM_DecodeRawHighRes is the reading of the text into the samples
// (layout scan, sample memory, sums and row spread); BM_ReadRawPathHighRes
// the whole command from the file: mapping, decoding, limits, grey map and
// display images.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "bench_support.h"
#include "input/raw_reader.h"
#include "platform/silent_ui.h"

namespace {

constexpr int kLines = 2000;
constexpr int kValues = 3000;

// Detector-like values below 32768 (so two lines sum below 65536), each
// followed by a TAB, CR LF line ends; fixed seed.
struct RawFile {
    std::string path;
    std::string text;
    RawFile() {
        uint64_t s = 0x5EEDu;
        text.reserve(std::size_t(kLines) * kValues * 6 + kLines * 2);
        char buf[16];
        for (int l = 0; l < kLines; ++l) {
            for (int i = 0; i < kValues; ++i) {
                s = s * 6364136223846793005ull + 1442695040888963407ull;
                const unsigned v = 4000 + unsigned((s >> 33) % 24000) + unsigned(i);
                const int n = std::snprintf(buf, sizeof buf, "%u\t", v);
                text.append(buf, std::size_t(n));
            }
            text += "\r\n";
        }
        path = (std::filesystem::temp_directory_path() / ("bench_raw_" + std::to_string(getpid()) + ".raw"))
                   .string();
        std::FILE* f = std::fopen(path.c_str(), "wb");
        if (!f || std::fwrite(text.data(), 1, text.size(), f) != text.size()) std::abort();
        std::fclose(f);
    }
    ~RawFile() { std::remove(path.c_str()); }
};

RawFile& File() {
    static RawFile f;
    return f;
}

void BM_MemcpyOfTheText(benchmark::State& state) { CopyTheText(state, File().text); }

void BM_DecodeRawHighRes(benchmark::State& state) {
    const std::string& text = File().text;
    RadiographImage r;
    for (auto _ : state) {
        const RawLayout layout = ScanRawLayout(text.data(), text.size());
        r.nHeight = int32_t(layout.nValues) * 5;
        r.nWidth = int32_t(layout.nLines / 2);
        if (!r.pSamples.allocate(std::size_t(r.nWidth) * std::size_t(r.nHeight))) std::abort();
        if (DecodeRawText(text.data(), text.size(), layout.nValues, 5, 2, r) < 0) std::abort();
        benchmark::DoNotOptimize(r.pSamples.data());
        state.PauseTiming();
        r.pSamples.release();  // New releases the images before every read
        state.ResumeTiming();
    }
    if (r.nHeight != kValues * 5 || r.nWidth != kLines / 2) std::abort();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ReadRawPathHighRes(benchmark::State& state) {
    const RawFile& file = File();
    auto m = std::make_unique<Model>();
    if (!AllocateModel(*m)) std::abort();
    SilentUi ui;
    for (auto _ : state) {
        // New clears the model before every raw read; that is not the read.
        state.PauseTiming();
        FreeImages(*m);
        ClearModel(*m);
        state.ResumeTiming();
        if (ReadRawPath(*m, ui, false, file.path) != 1 || ui.messages) std::abort();
        benchmark::DoNotOptimize(m->pRadiograph[0]->pSamples.data());
    }
    if (m->pRadiograph[0]->nHeight != kValues * 5 || m->pRadiograph[0]->nWidth != kLines / 2) std::abort();
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(file.text.size()));
    state.counters["MB_text"] = double(file.text.size()) / 1e6;
}

}  // namespace

BENCHMARK(BM_MemcpyOfTheText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_DecodeRawHighRes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK(BM_ReadRawPathHighRes)->Unit(benchmark::kMillisecond)->MinTime(2.0);
BENCHMARK_MAIN();
