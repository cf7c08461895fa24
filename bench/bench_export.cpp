// The command-line export of the built program, timed and measured as whole
// processes (wall time; peak resident size from wait4), three figures in one
// run:
//  - x_eager: the sample section's PNG export against the same export with
//    VORDA_ZERO_MODEL_EAGERLY=1, which writes the whole section store and
//    work buffers at start-up and every element table at each clear, as
//    value-initialised records did (target 0.6); peak_MB its peak (target
//    110);
//  - x_png: the largest section's PDF export against its PNG export (target
//    1.5);
//  - peak_MB of the largest section's PNG export, an absolute figure against
//    the fixed target of 300 MB (x_target: the share of it used).
// The largest section is 3,000 mm: photograph 30,200 x 1,200 RGB,
// radiograph 14,980 x 1,200. The two commands of a pair run in turn, so a
// drift of the machine's speed moves both.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tools/sample_section.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

struct Sections {
    fs::path dir;
    Sections() {
        dir = fs::temp_directory_path() / ("bench_export_" + std::to_string(::getpid()));
        fs::create_directories(dir / "work");
        fs::create_directories(dir / "sample");
        fs::create_directories(dir / "largest");
        sample::Options sample;
        sample.writeRaw = false;
        sample::Options largest = sample;
        largest.lengthMm = 3000;
        largest.widthMm = 120;
        largest.radFieldMm = 120;
        if (!sample::WriteSection((dir / "sample").string(), sample) ||
            !sample::WriteSection((dir / "largest").string(), largest))
            std::abort();
    }
    ~Sections() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
    std::string Folder(const char* name) const { return (dir / name).string(); }
    std::string Out(const char* name) const { return (dir / "work" / name).string(); }
};

const Sections& TheSections() {
    static const Sections s;
    return s;
}

struct Run {
    double seconds = 0;
    double peakMb = 0;
};

// Runs the program to its end in the work folder.
Run RunProgram(const std::vector<std::string>& args, bool eagerZeroing = false) {
    std::string bin = VORDA_PLOT_BINARY;
    std::vector<std::string> copy = args;
    std::vector<char*> argv{bin.data()};
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto start = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir((TheSections().dir / "work").c_str()) != 0) ::_exit(127);
        if (eagerZeroing)
            ::setenv("VORDA_ZERO_MODEL_EAGERLY", "1", 1);
        else
            ::unsetenv("VORDA_ZERO_MODEL_EAGERLY");
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    struct rusage ru {};
    ::wait4(pid, &status, 0, &ru);
    Run r;
    r.seconds = std::chrono::duration<double>(Clock::now() - start).count();
    r.peakMb = double(ru.ru_maxrss) / 1024.0;
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "vorda-plot failed (status %d)\n", status);
        std::abort();
    }
    return r;
}

void BM_SamplePng_vs_EagerZeroing(benchmark::State& state) {
    const Sections& s = TheSections();
    const std::vector<std::string> args = {"--export", s.Out("sample.png"), s.Folder("sample")};
    double now = 0, eager = 0, peak = 0, eagerPeak = 0;
    for (auto _ : state) {
        const Run a = RunProgram(args);
        const Run b = RunProgram(args, true);
        now += a.seconds;
        eager += b.seconds;
        peak = std::max(peak, a.peakMb);
        eagerPeak = std::max(eagerPeak, b.peakMb);
        state.SetIterationTime(a.seconds);
    }
    state.counters["x_eager"] = now / eager;
    state.counters["target"] = 0.6;
    state.counters["peak_MB"] = peak;
    state.counters["peak_target_MB"] = 110;
    state.counters["eager_peak_MB"] = eagerPeak;
}

void BM_LargestPdf_vs_LargestPng(benchmark::State& state) {
    const Sections& s = TheSections();
    double pdf = 0, png = 0;
    for (auto _ : state) {
        const Run a = RunProgram({"--export", s.Out("largest.pdf"), s.Folder("largest")});
        const Run b = RunProgram({"--export", s.Out("largest.png"), s.Folder("largest")});
        pdf += a.seconds;
        png += b.seconds;
        state.SetIterationTime(a.seconds);
    }
    state.counters["x_png"] = pdf / png;
    state.counters["target"] = 1.5;
    state.counters["png_s"] = png / double(state.iterations());
}

void BM_LargestPng_PeakMemory(benchmark::State& state) {
    const Sections& s = TheSections();
    double peak = 0;
    for (auto _ : state) {
        const Run r = RunProgram({"--export", s.Out("largest.png"), s.Folder("largest")});
        peak = std::max(peak, r.peakMb);
        state.SetIterationTime(r.seconds);
    }
    state.counters["peak_MB"] = peak;
    state.counters["x_target"] = peak / 300;
    state.counters["target_MB"] = 300;
}

}  // namespace

BENCHMARK(BM_SamplePng_vs_EagerZeroing)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(9);
BENCHMARK(BM_LargestPdf_vs_LargestPng)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(5);
BENCHMARK(BM_LargestPng_PeakMemory)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
