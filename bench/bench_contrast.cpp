// The contrast dialogs on the largest sections the program reads, each
// figure a ratio to a baseline measured in the same program run:
//   C1 one limit-marker drag step of the radiograph contrast dialog, the
//      600 x 900 radiograph window remapped     / one ApplyRadiographGreyMap of the whole radiograph (target
//      <= 0.10, <= 16 ms)
//   C2 one limit-marker drag step of the optical contrast dialog, the
//      600 x 900 optical window remapped        / the same whole remap (target <= 0.10, <= 16 ms)
//   C3 one emphasis slider step of the optical dialog (window and histogram) / the same whole remap (target
//   <= 0.10) C4 DrawContrastHistogram over the whole radiograph / ComputeRegionLimits over it (B2) (target <=
//   2)
// The radiograph is 1,500 x 20,000 samples, the photograph 1,200 x 16,000 pixels.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <memory>
#include <vector>

#include "bench_support.h"
#include "platform/silent_ui.h"
#include "tone/colour_balance.h"
#include "tone/contrast.h"
#include "tone/grey_map.h"
#include "tone/window_map.h"

namespace {

using Clock = std::chrono::steady_clock;
constexpr int kWindowW = 600, kWindowH = 900;

// The image window of a dialog: each repaint remaps what it shows at its size.
class WindowView : public ContrastView {
public:
    explicit WindowView(Model& m, bool radiograph)
        : m_(m), radiograph_(radiograph), bits_(kWindowW * kWindowH) {}
    void SetTitle(std::string_view) override {}
    void CheckRadio(int) override {}
    void SetRange(int, int, int, int) override {}
    void RepaintImageWindow() override {
        const WindowTarget t{bits_.data(), kWindowW, kWindowW, kWindowH, kWindowW, kWindowH};
        const bool ok =
            radiograph_ ? MapRadiographToWindow(
                              *m_.pCurRadiograph,
                              Rect{0, 0, m_.pCurRadiograph->nWidth, m_.pCurRadiograph->nHeight}, t, tables_)
                        : MapOpticalToWindow(*m_.pCurOptical,
                                             Rect{0, 0, m_.pCurOptical->nWidth, m_.pCurOptical->nHeight}, t);
        if (!ok) std::abort();
        benchmark::DoNotOptimize(bits_.data());
    }
    void RepaintHistogram() override {}

private:
    Model& m_;
    bool radiograph_;
    GreyTableCache tables_;
    std::vector<uint32_t> bits_;
};

// A model holding both images as the readers leave them, three regions drawn.
Model& LoadedModel() {
    static std::unique_ptr<Model> m = [] {
        auto model = NewModel();
        model->misc.nRowsPerDataPoint = 1;
        RadiographImage& r = *model->pCurRadiograph;
        const int32_t w = 1500, h = 20000;
        if (!AllocateRadiographImage(r, w, h)) std::abort();
        uint64_t s = 0xC1u;
        int32_t maxValue = 0;
        for (int32_t y = 0; y < h; ++y)
            for (int32_t x = 0; x < w; ++x) {
                const int32_t v = 6000 + y / 8 + (y / 37) % 7 * 300 + int32_t(NextRandom(s) % 400);
                r.pSamples[std::size_t(y) * w + std::size_t(x)] = uint16_t(v);
                maxValue = std::max(maxValue, v);
            }
        r.nMaxValue = maxValue;
        SilentUi ui;
        if (!FinishRadiograph(*model, ui, r, 6000)) std::abort();
        r.rgRegion[1] = {100, 1000, 700, 6000, 7000, 8000};
        r.rgRegion[2] = {300, 8000, 1400, 15000, 7500, 9000};
        r.rgRegion[3] = {0, 17000, 1500, 20000, 8000, 9500};

        OpticalImage& o = *model->pCurOptical;
        o.nWidth = 1200;
        o.nHeight = 16000;
        const std::size_t stride = std::size_t(DibStride(o.nWidth));
        if (!o.pPixels.allocate(stride * std::size_t(o.nHeight))) std::abort();
        for (int32_t y = 0; y < o.nHeight; ++y) {
            uint8_t* row = o.pPixels.data() + stride * std::size_t(y);
            for (std::size_t i = 0; i < stride; ++i)
                row[i] = uint8_t(60 + (y / 53) % 5 * 20 + NextRandom(s) % 24);
        }
        o.nLower = 0;
        o.nUpper = 256;
        if (!ApplyOpticalColourBalance(*model, o)) std::abort();
        return model;
    }();
    return *m;
}

// Median time of `run` over a few calls.
template <class Run>
double MedianSeconds(Run run, int n = 7) {
    std::vector<double> t;
    for (int k = 0; k < n; ++k) {
        const auto a = Clock::now();
        run();
        t.push_back(std::chrono::duration<double>(Clock::now() - a).count());
    }
    std::nth_element(t.begin(), t.begin() + n / 2, t.end());
    return t[std::size_t(n / 2)];
}

double WholeRemapSeconds(Model& m) {
    return MedianSeconds([&] {
        if (!ApplyRadiographGreyMap(m, *m.pCurRadiograph)) std::abort();
    });
}

template <class Run>
void Measure(benchmark::State& state, double baseline, const char* name, double target, Run run) {
    double total = 0;
    for (auto _ : state) {
        const auto a = Clock::now();
        run();
        const double t = std::chrono::duration<double>(Clock::now() - a).count();
        state.SetIterationTime(t);
        total += t;
    }
    const double mean = total / double(state.iterations());
    state.counters[name] = mean / baseline;
    state.counters["step_ms"] = mean * 1e3;
    state.counters["baseline_ms"] = baseline * 1e3;
    state.counters["target"] = target;
}

void BM_C1_RadiographLimitDragStep(benchmark::State& state) {
    Model& m = LoadedModel();
    const double whole = WholeRemapSeconds(m);
    NullDialog dlg;
    WindowView view(m, true);
    RadiographContrast c;
    c.frame.w = 300;
    c.frame.h = 150;
    m.pCurRadiograph->nSelRegion = 0;
    DrawContrastHistogram(m, c, dlg, view);
    int px = 60;
    Measure(state, whole, "x_whole_remap", 0.10, [&] {
        DragHistogramLimit(m, c, dlg, view, px, 75, MouseMsg::Move, true);
        px = px == 60 ? 62 : 60;
    });
}

void BM_C2_OpticalLimitDragStep(benchmark::State& state) {
    Model& m = LoadedModel();
    const double whole = WholeRemapSeconds(m);
    NullDialog dlg;
    WindowView view(m, false);
    OpticalContrast c;
    c.frame.w = 257;
    c.frame.h = 150;
    DrawOpticalHistogram(m, c, view);
    int px = 40;
    Measure(state, whole, "x_whole_remap", 0.10, [&] {
        DragOpticalLimit(m, c, dlg, view, px, 75, MouseMsg::Move, true);
        px = px == 40 ? 42 : 40;
    });
    m.pCurOptical->nLower = 0;
}

void BM_C3_OpticalSliderStep(benchmark::State& state) {
    Model& m = LoadedModel();
    const double whole = WholeRemapSeconds(m);
    WindowView view(m, false);
    OpticalContrast c;
    c.frame.w = 257;
    c.frame.h = 150;
    DrawOpticalHistogram(m, c, view);
    int pos = 200;
    Measure(state, whole, "x_whole_remap", 0.10, [&] {
        OpticalEmphasisSlider(m, c, view, IDC_RED_SLIDER, pos);
        pos = pos == 200 ? 201 : 200;
    });
    m.pCurOptical->nRed = 0;
}

void BM_C4_DrawContrastHistogramWhole(benchmark::State& state) {
    Model& m = LoadedModel();
    RadiographImage& r = *m.pCurRadiograph;
    const double b2 = MedianSeconds([&] { ComputeRegionLimits(m, r, 0); });
    NullDialog dlg;
    WindowView view(m, true);
    RadiographContrast c;
    c.frame.w = 300;
    c.frame.h = 150;
    r.nSelRegion = 0;
    Measure(state, b2, "x_B2", 2.0, [&] {
        c.bCountsValid = false;  // count the samples every time
        DrawContrastHistogram(m, c, dlg, view);
    });
}

}  // namespace

BENCHMARK(BM_C1_RadiographLimitDragStep)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_C2_OpticalLimitDragStep)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_C3_OpticalSliderStep)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);
BENCHMARK(BM_C4_DrawContrastHistogramWhole)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(1.0);

int main(int argc, char** argv) { return RunBenchmarks(argc, argv); }
