// One mouse move during a band drag on a 1920 x 1080 page view, measured as
// the work the window does for it (the move's handling, the XOR frame on the
// cached page and the paint of the changed strips), beside the baseline of
// one full DrawPage of the same page in the same run.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <memory>

#include "app/document.h"
#include "bench_sample.h"
#include "interact/mouse_tools.h"
#include "model/settings.h"
#include "platform/qt/qt_device_context.h"
#include "platform/silent_ui.h"
#include "render/page.h"
#include "shell/page_view.h"

namespace {

constexpr int kWidth = 1920;
constexpr int kHeight = 1080;

Model& Sample() {
    static std::unique_ptr<Model> m = [] {
        QImage page(kWidth, kHeight, QImage::Format_RGB32);
        page.fill(Qt::white);
        return ReadSample(page, false);
    }();
    return *m;
}

void BM_DrawPage1920(benchmark::State& state) {
    Model& m = Sample();
    QImage page(kWidth, kHeight, QImage::Format_RGB32);
    QtDeviceContext dc(page);
    PageWindow window;
    window.rcClient = Rect{0, 0, kWidth, kHeight};
    for (auto _ : state) {
        page.fill(Qt::white);
        DrawPage(m, dc, window);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_DrawPage1920)->Unit(benchmark::kMicrosecond);

void BM_BandDragMove1920(benchmark::State& state) {
    Model& m = Sample();
    PageView view(m);
    view.resize(kWidth, kHeight);
    view.show();
    QApplication::processEvents();
    view.PageImage();
    DisplayState& d = m.display;
    d.bMouseTool = d.bDepthBandTool = 1;
    d.rcDrag = Rect{};
    SilentUi ui;
    NullDialog dlg;
    MouseContext c{m, ui, view, &dlg, 0, nullptr};
    HandleButtonDown(c, kWidth / 2, 400);
    for (int y = 403; y <= 700; y += 3) HandleMouseMove(c, kWidth / 2, y, true);
    QApplication::processEvents();

    // The baseline in the same run: a full render of the same page.
    QImage page(kWidth, kHeight, QImage::Format_RGB32);
    QtDeviceContext dc(page);
    PageWindow window;
    window.rcClient = Rect{0, 0, kWidth, kHeight};
    constexpr int kRenders = 20;
    const auto r0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRenders; ++i) DrawPage(m, dc, window);
    const double renderUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - r0).count() / kRenders;

    int k = 0;
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        HandleMouseMove(c, kWidth / 2, (++k & 1) ? 703 : 700, true);
        QApplication::processEvents();
    }
    const double moveUs =
        std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - t0).count() /
        double(state.iterations());
    state.counters["move_us"] = moveUs;
    state.counters["drawpage_us"] = renderUs;
    state.counters["move_per_drawpage"] = moveUs / renderUs;
    d.bMouseTool = d.bDepthBandTool = 0;
    d.rcDrag = Rect{};
}
BENCHMARK(BM_BandDragMove1920)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
