// The batch export of 24 generated sections (400 mm each, photograph,
// radiograph and document) by the built program, with --jobs 4 against
// --jobs 1 in the same iteration: x_jobs1 is how many times faster four jobs
// are (target 3 on four cores or more). peak_MB is the largest resident size
// of any process the program ran (getrusage of the children: one job, or the
// batch process itself, whichever is larger); one_section_MB is that of a
// single-section --export, the working set a job should stay within.
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "../tools/sample_section.h"

namespace {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

constexpr int kSections = 24;

struct Tree {
    fs::path dir;
    Tree() {
        dir = fs::temp_directory_path() / ("bench_batch_" + std::to_string(::getpid()));
        for (int i = 0; i < kSections; ++i) {
            const fs::path folder =
                dir / "root" / ("core" + std::to_string(i / 8)) / ("sec" + std::to_string(i % 8));
            fs::create_directories(folder);
            sample::Options o;
            o.seed = uint64_t(i + 1);
            o.lengthMm = 400;
            o.writeRaw = false;
            o.section = std::to_string(i % 8 + 1);
            if (!sample::WriteSection(folder.string(), o)) std::abort();
        }
        fs::create_directories(dir / "work");
    }
    ~Tree() {
        std::error_code ec;
        fs::remove_all(dir, ec);
    }
};

Tree& TheTree() {
    static Tree t;
    return t;
}

// Runs the program to its end; its wall time in seconds.
double RunProgram(const std::vector<std::string>& args) {
    std::vector<char*> argv;
    std::string bin = VORDA_PLOT_BINARY;
    argv.push_back(bin.data());
    std::vector<std::string> copy = args;
    for (std::string& a : copy) argv.push_back(a.data());
    argv.push_back(nullptr);
    const auto a = Clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (::chdir((TheTree().dir / "work").c_str()) != 0) ::_exit(127);
        std::freopen("/dev/null", "w", stdout);
        ::execv(bin.c_str(), argv.data());
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    const double t = std::chrono::duration<double>(Clock::now() - a).count();
    // Three folders of twenty-four refused would still be a result; none may be.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        std::fprintf(stderr, "vorda-plot failed (status %d)\n", status);
        std::abort();
    }
    return t;
}

double ExportAll(int jobs) {
    const fs::path out = TheTree().dir / ("out" + std::to_string(jobs));
    std::error_code ec;
    fs::remove_all(out, ec);
    return RunProgram(
        {"--export-all", out.string(), (TheTree().dir / "root").string(), "--jobs", std::to_string(jobs)});
}

double ChildrenPeakMb() {
    struct rusage ru {};
    ::getrusage(RUSAGE_CHILDREN, &ru);
    return double(ru.ru_maxrss) / 1024.0;
}

void BM_ExportAll24_Jobs4_vs_Jobs1(benchmark::State& state) {
    TheTree();
    // One section's working set, before any batch ran in this process.
    RunProgram(
        {"--export", (TheTree().dir / "one.png").string(), (TheTree().dir / "root/core0/sec0").string()});
    const double oneSection = ChildrenPeakMb();
    double t1 = 0, t4 = 0;
    for (auto _ : state) {
        t1 += ExportAll(1);
        const double t = ExportAll(4);
        t4 += t;
        state.SetIterationTime(t);
    }
    state.counters["x_jobs1"] = t1 / t4;
    state.counters["jobs1_s"] = t1 / double(state.iterations());
    state.counters["peak_MB"] = ChildrenPeakMb();
    state.counters["one_section_MB"] = oneSection;
    state.counters["cores"] = double(std::thread::hardware_concurrency());
    state.counters["target"] = 3;
}

}  // namespace

BENCHMARK(BM_ExportAll24_Jobs4_vs_Jobs1)->UseManualTime()->Unit(benchmark::kMillisecond)->Iterations(3);

BENCHMARK_MAIN();
