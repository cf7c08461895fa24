// Pieces the benchmark programs share: a model, a random sequence and a
// dialog that shows nothing.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "platform/tool_ports.h"

// A model with its store and work buffers allocated and cleared as at start-up.
inline std::unique_ptr<Model> NewModel() {
    auto m = std::make_unique<Model>();
    if (!AllocateModel(*m)) std::abort();
    ClearModel(*m);
    return m;
}

// The main of a benchmark program: the allocator set up as the program sets
// it up at start, then every benchmark of the program.
inline int RunBenchmarks(int argc, char** argv) {
    ConfigureImageMemory();
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

// A fixed pseudo-random sequence (64-bit LCG), the same on every run.
inline uint64_t NextRandom(uint64_t& s) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return s >> 33;
}

class NullDialog : public ToolDialog {
public:
    void SetItemInt(int, int v) override { benchmark::DoNotOptimize(v); }
    void SetItemText(int, std::string_view) override {}
    std::string ItemText(int) override { return {}; }
    void Close() override {}
};

// The baseline of a text reader: one copy of the text.
inline void CopyTheText(benchmark::State& state, const std::string& text) {
    std::vector<char> dst(text.size());
    for (auto _ : state) {
        std::memcpy(dst.data(), text.data(), text.size());
        benchmark::DoNotOptimize(dst.data());
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}
