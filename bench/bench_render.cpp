// Rendering the sample section's page: onto a 1000 x 700 screen image and
// onto a 600-dpi A4 landscape page (as an image and as a PDF page), beside
// the baseline of one full-size blit of the radiograph's display image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "app/data_plots.h"
#include "app/document.h"
#include "bench_sample.h"
#include "model/settings.h"
#include "platform/qt/qt_device_context.h"
#include "platform/silent_ui.h"
#include "render/page.h"

namespace {

// Turns dpi into the dots per metre QImage stores, rounding to the nearest whole: 96 / 0.0254 =
// 3779.5 gives 3780, and 600 dpi gives 23622. The fill is needed because a new QImage holds
// uninitialised pixels.
QImage PageImage(int w, int h, int dpi) {
    QImage img(w, h, QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(Qt::white);
    return img;
}

// The sample section (1000 mm, default resolutions) read as the menu reads it.
Model& Sample() {
    // Read once, on the first call, then shared by the benchmarks that call Sample(). One that
    // changes the model's display or section must put it back before it returns, or later figures
    // depend on the run order.
    static std::unique_ptr<Model> m = ReadSample(PageImage(1000, 700, 96), true);
    return *m;
}

void BM_BlitRadiographFullSize(benchmark::State& state) {
    Model& m = Sample();
    const DisplayBitmap& bmp = m.pCurRadiograph->hBitmap;
    // The target has the bitmap's own size, so the blit copies pixel for pixel with no scaling.
    QImage target = PageImage(bmp.nWidth, bmp.nHeight, 96);
    QtDeviceContext dc(target);
    for (auto _ : state) {
        dc.StretchBlt(0, 0, bmp.nWidth, bmp.nHeight, bmp, 0, 0, bmp.nWidth, bmp.nHeight, SRCCOPY);
        benchmark::DoNotOptimize(target.constBits());
    }
    state.counters["pixels"] = double(bmp.nWidth) * bmp.nHeight;
}
BENCHMARK(BM_BlitRadiographFullSize)->Unit(benchmark::kMillisecond);

void BM_DrawPageScreen(benchmark::State& state) {
    Model& m = Sample();
    QImage page = PageImage(1000, 700, 96);
    QtDeviceContext dc(page);
    PageWindow window;
    window.rcClient = Rect{0, 0, 1000, 700};
    const bool recalc = state.range(0) != 0;
    for (auto _ : state) {
        // Set ahead of each draw, so an iteration doesn't depend on the value the previous one
        // left in the flag.
        m.display.bRecalcPlots = recalc;
        DrawPage(m, dc, window);
        benchmark::DoNotOptimize(page.constBits());
    }
}
BENCHMARK(BM_DrawPageScreen)->Arg(0)->Arg(1)->ArgName("recalc")->Unit(benchmark::kMillisecond);

void BM_DrawPageScreenZoom4(benchmark::State& state) {
    Model& m = Sample();
    QImage page = PageImage(1000, 700, 96);
    QtDeviceContext dc(page);
    PageWindow window;
    window.rcClient = Rect{0, 0, 1000, 700};
    window.nScrollPos = 1050;
    // Zoom belongs to the shared model, unlike the scroll position, which goes away with the local
    // window.
    m.display.nZoom = 4;
    m.display.bRecalcPlots = 1;
    for (auto _ : state) {
        DrawPage(m, dc, window);
        benchmark::DoNotOptimize(page.constBits());
    }
    m.display.nZoom = 1;
    // Asks for fresh plots, so that the next draw at zoom 1 doesn't reuse anything computed at
    // zoom 4.
    m.display.bRecalcPlots = 1;
    dc.SetWindowOrg(0, 0);
}
BENCHMARK(BM_DrawPageScreenZoom4)->Unit(benchmark::kMillisecond);

// The sample page with a step of 125,000,000 mm per point (as a document
// giving "Step size 125000000000 microns" would leave it): the depth scale
// walks its ticks by pixel row, so this stays near BM_DrawPageScreen.
void BM_DrawPageScreenHugeStep(benchmark::State& state) {
    // The library may call this function several times while it settles the iteration count. The
    // changed depths, length and tick spacing are therefore restored on each call; otherwise the
    // next call would save the altered values as the originals.
    Model& m = Sample();
    CoreSection& cs = *m.pCurSection;
    std::vector<float> depths(cs.fPointDepth.begin(), cs.fPointDepth.begin() + cs.nPoints);
    const float length = m.display.fSectionLength[0];
    const int32_t spacing = m.display.nTickSpacing;
    // Point 8 lands at 1e9 mm, and from point 18 on (2.25e9) the depths exceed the range of a
    // 32-bit integer.
    for (int k = 0; k < cs.nPoints; ++k) cs.fPointDepth[std::size_t(k)] = float(k) * 1.25e8f;
    m.display.fSectionLength[0] = float(cs.nPoints) * 1.25e8f;
    m.display.nTickSpacing = 25;
    QImage page = PageImage(1000, 700, 96);
    QtDeviceContext dc(page);
    PageWindow window;
    window.rcClient = Rect{0, 0, 1000, 700};
    for (auto _ : state) {
        DrawPage(m, dc, window);
        benchmark::DoNotOptimize(page.constBits());
    }
    std::copy(depths.begin(), depths.end(), cs.fPointDepth.begin());
    m.display.fSectionLength[0] = length;
    m.display.nTickSpacing = spacing;
    m.display.bRecalcPlots = 1;
}
BENCHMARK(BM_DrawPageScreenHugeStep)->Unit(benchmark::kMillisecond);

// The sample section holding the most data points a section has and a table
// of nine columns beside the profile: ten plots of 18,000 points.
Model& TenPlots() {
    // A model of its own, because the enlarged table would otherwise change what the benchmarks on
    // Sample() draw.
    static std::unique_ptr<Model> m = [] {
        std::unique_ptr<Model> t = ReadSample(PageImage(1000, 700, 96), true);
        CoreSection& cs = *t->pCurSection;
        DisplayState& d = t->display;
        const float length = d.fSectionLength[0];
        cs.nPoints = kMaxPoints;
        d.nLastIncrement = kMaxPoints;
        // Table columns start at index 2, so with ten plots the count is 11 and columns 2 to 10
        // are the nine beside the profile.
        d.nElementCount = 2 + kMaxPlots - 1;
        for (int k = 0; k < kMaxPoints; ++k) {
            // Spreads the points evenly over the unchanged section length: on 1000 mm, point 9,000
            // of 18,000 lies at 500 mm, and the last one falls just short of the end.
            cs.fPointDepth[std::size_t(k)] = length * float(k) / kMaxPoints;
            cs.ElementValue(0, k) = 0;
        }
        for (int e = 2; e < d.nElementCount; ++e) {
            SetText(d.szElementName[e], "E" + std::to_string(e));
            // Values swing between 50 and 150, faster in higher columns: a full wave takes about
            // 3,142 points in column 2 and 628 in column 10, so the curves differ.
            for (int k = 0; k < kMaxPoints; ++k)
                cs.ElementValue(e, k) = float(100 + 50 * std::sin(k * 0.001 * e));
        }
        AssignDefaultPlots(*t);
        return t;
    }();
    return *m;
}

// Milliseconds per sample page drawn without recomputing the plots.
double SamplePageMs() {
    Model& m = Sample();
    QImage page = PageImage(1000, 700, 96);
    QtDeviceContext dc(page);
    PageWindow window;
    window.rcClient = Rect{0, 0, 1000, 700};
    // The draw that asks for recalculation runs before the clock starts, which keeps it out of the
    // mean of the 20 timed rounds.
    m.display.bRecalcPlots = 1;
    DrawPage(m, dc, window);
    constexpr int kRounds = 20;
    const auto t0 = std::chrono::steady_clock::now();
    for (int i = 0; i < kRounds; ++i) DrawPage(m, dc, window);
    const auto t1 = std::chrono::steady_clock::now();
    return std::chrono::duration<double, std::milli>(t1 - t0).count() / kRounds;
}

// Ten plots of 18,000 points; "vs_sample" is the time per page over the
// sample page's in the same run (the target is 2 or less).
void BM_DrawPageTenPlots(benchmark::State& state) {
    // Measured before the ten-plot model is touched, and again on each call, so both times come
    // from the same machine state. The recalc:1 case is also divided by this figure, which leaves
    // recalculation out.
    const double sampleMs = SamplePageMs();
    Model& m = TenPlots();
    QImage page = PageImage(1000, 700, 96);
    QtDeviceContext dc(page);
    PageWindow window;
    window.rcClient = Rect{0, 0, 1000, 700};
    const bool recalc = state.range(0) != 0;
    m.display.bRecalcPlots = 1;
    DrawPage(m, dc, window);
    // A separate clock spans the loop because the ratio needs the mean time inside this function:
    // 3 ms against a sample page of 2 ms gives 1.5.
    const auto t0 = std::chrono::steady_clock::now();
    for (auto _ : state) {
        m.display.bRecalcPlots = recalc;
        DrawPage(m, dc, window);
        benchmark::DoNotOptimize(page.constBits());
    }
    const auto t1 = std::chrono::steady_clock::now();
    const double ms = std::chrono::duration<double, std::milli>(t1 - t0).count() / double(state.iterations());
    state.counters["plots"] = m.display.nPlots;
    state.counters["sample_ms"] = sampleMs;
    state.counters["vs_sample"] = sampleMs > 0 ? ms / sampleMs : 0;
}
BENCHMARK(BM_DrawPageTenPlots)->Arg(0)->Arg(1)->ArgName("recalc")->Unit(benchmark::kMillisecond);

// A4 landscape at 600 dpi with the first-run margins, printed from the packed bitmaps.
void PreparePrint(Model& m, int w, int h, int dpi) {
    // Counts 25 margin units to the inch and multiplies before dividing, to lose less to integer
    // division. At 600 dpi a margin of 20 is 600 * 20 / 25 = 480 pixels, so on a width of 7016 the
    // right edge is 6536.
    const DefaultsRecord& d = m.defaults;
    m.display.rcPage = Rect{dpi * d.nMarginLeft / 25, dpi * d.nMarginTop / 25, w - dpi * d.nMarginRight / 25,
                            h - dpi * d.nMarginBottom / 25};
    m.display.bPrinting = 1;
    m.display.bRecalcPlots = 1;
}

void BM_DrawPagePrinterImage600(benchmark::State& state) {
    Model& m = Sample();
    // A4 landscape, 297 x 210 mm, at 600 dpi: 297 / 25.4 * 600 = 7015.7 and 210 / 25.4 * 600 =
    // 4960.6, both rounded up.
    const int w = 7016, h = 4961;
    QImage page = PageImage(w, h, 600);
    QtDeviceContext dc(page);
    for (auto _ : state) {
        // Repeated inside the loop so that each page is drawn with recalculation requested, as for
        // a new print job.
        PreparePrint(m, w, h, 600);
        DrawPage(m, dc, PageWindow{});
        benchmark::DoNotOptimize(page.constBits());
    }
    // Printing mode is left here, since the shared model may be drawn to a screen image next.
    m.display.bPrinting = 0;
    m.display.bRecalcPlots = 1;
}
BENCHMARK(BM_DrawPagePrinterImage600)->Unit(benchmark::kMillisecond);

void BM_DrawPagePdf600(benchmark::State& state) {
    Model& m = Sample();
    QTemporaryDir dir;
    for (auto _ : state) {
        // A new writer per iteration starts the same file over, so creating the document is part
        // of the measured time.
        QPdfWriter writer(dir.filePath("page.pdf"));
        writer.setResolution(600);
        // Resolution and layout are set before the painter opens, because that starts the first
        // page. Zero margins let the device size cover the sheet; PreparePrint then applies the
        // model's margins.
        writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Landscape, QMarginsF()));
        QPainter painter(&writer);
        QtDeviceContext dc(painter, writer);
        PreparePrint(m, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES), 600);
        DrawPage(m, dc, PageWindow{});
        // Ending the painter finishes the PDF, so that work counts in the iteration too.
        painter.end();
    }
    m.display.bPrinting = 0;
    m.display.bRecalcPlots = 1;
}
BENCHMARK(BM_DrawPagePdf600)->Unit(benchmark::kMillisecond);

}  // namespace

int main(int argc, char** argv) {
    // A platform already chosen in the environment is kept; otherwise the run needs no display.
    // This has to come before QGuiApplication, which reads the variable when constructed.
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
