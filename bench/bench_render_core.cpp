// A whole core of ten sample-sized sections (1000 mm each, default
// resolutions) beside the one section it is made of: reading it, repainting
// its page on a 1000 x 700 screen image, and the memory it holds.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>

#include "../tools/sample_section.h"
#include "app/core_loader.h"
#include "app/document.h"
#include "bench_support.h"
#include "model/settings.h"
#include "platform/qt/qt_device_context.h"
#include "platform/silent_ui.h"
#include "render/page.h"

namespace {

constexpr int kCoreSections = 10;

QImage PageImage() {
    QImage img(1000, 700, QImage::Format_RGB32);
    img.setDotsPerMeterX(int(96 / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(96 / 0.0254 + 0.5));
    img.fill(Qt::white);
    return img;
}

// The core folder of the run: ten sections one after the other, written once.
const std::string& CoreFolder() {
    static QTemporaryDir dir;
    static const std::string core = [] {
        const std::string root = dir.path().toStdString();
        for (int s = 0; s < kCoreSections; ++s) {
            const std::string folder = root + "/sec" + std::to_string(s + 1);
            std::filesystem::create_directories(folder);
            sample::Options o;
            o.writeRaw = false;
            o.seed = uint64_t(s + 1);
            o.section = std::to_string(s + 1);
            o.coreTopMm = 12.0 + 1000.0 * s;
            sample::WriteSection(folder, o);
        }
        return root;
    }();
    return core;
}

std::unique_ptr<Model> PreparedModel() {
    auto m = NewModel();
    SetFirstRunDefaults(m->defaults);
    m->defaults.bDisplayRadiographData = 1;
    m->misc.bShowRadiograph = m->misc.bShowOptical = m->misc.bShowCoreName = 1;
    return m;
}

// Reads one section (range 0) or the whole core (range 1) into m.
void Read(Model& m, bool core, QImage& page) {
    SilentUi ui;
    QtDeviceContext dc(page);
    if (core) {
        CoreRead read;
        SessionUse none;
        none.kind = SessionUse::Kind::None;  // as the single section's read
        LoadCoreFolder(m, ui, dc, CoreFolder(), none, "", read);
    } else {
        LoadSectionFolder(m, ui, dc, CoreFolder() + "/sec1");
    }
}

// Resident memory of the process in MB.
double ResidentMb() {
    std::FILE* f = std::fopen("/proc/self/statm", "r");
    if (!f) return 0;
    long pages = 0, resident = 0;
    const int got = std::fscanf(f, "%ld %ld", &pages, &resident);
    std::fclose(f);
    return got == 2 ? double(resident) * double(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0) : 0;
}

void BM_Open(benchmark::State& state) {
    CoreFolder();
    auto m = PreparedModel();
    QImage page = PageImage();
    const bool core = state.range(0) != 0;
    for (auto _ : state) {
        FreeImages(*m);
        Read(*m, core, page);
        benchmark::DoNotOptimize(m->pCurSection->nPoints);
    }
    state.counters["sections"] = m->display.nSections;
}
BENCHMARK(BM_Open)->Arg(0)->Arg(1)->ArgName("core")->Unit(benchmark::kMillisecond);

void BM_Repaint(benchmark::State& state) {
    CoreFolder();
    auto m = PreparedModel();
    QImage page = PageImage();
    Read(*m, state.range(0) != 0, page);
    QtDeviceContext dc(page);
    PageWindow window;
    window.rcClient = Rect{0, 0, 1000, 700};
    m->display.bRecalcPlots = 1;
    DrawPage(*m, dc, window);
    for (auto _ : state) {
        DrawPage(*m, dc, window);
        benchmark::DoNotOptimize(page.constBits());
    }
    state.counters["sections"] = m->display.nSections;
}
BENCHMARK(BM_Repaint)->Arg(0)->Arg(1)->ArgName("core")->Unit(benchmark::kMillisecond);

// The memory a read adds to a fresh model, measured once per process; run
// with --benchmark_filter=Memory/core:0 and /core:1 in separate processes for
// figures that do not share the allocator's kept pages.
void BM_Memory(benchmark::State& state) {
    CoreFolder();
    for (auto _ : state) {
        state.PauseTiming();
        const double before = ResidentMb();
        auto m = PreparedModel();
        QImage page = PageImage();
        state.ResumeTiming();
        Read(*m, state.range(0) != 0, page);
        state.PauseTiming();
        state.counters["added_MB"] = ResidentMb() - before;
        FreeImages(*m);
        m.reset();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_Memory)->Arg(0)->Arg(1)->ArgName("core")->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    ConfigureImageMemory();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
