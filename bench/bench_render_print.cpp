// Printing the sample page (1000 mm section) at 600 dpi through the print
// command's whole path: PrintPage, the job drawing the sheet into its PDF
// and, when a PDF queue is installed, the hand-over to the queue. Each figure
// is reported as x_screen: the time of one print over the time of one
// DrawPage onto a 1000 x 700 screen image, measured in the same run. peak_MB
// is the process's peak resident memory during the print, above what it held
// before (Linux).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QImage>
#include <QTemporaryDir>
#include <chrono>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>

#include "app/document.h"
#include "app/print_page.h"
#include "bench_sample.h"
#include "model/settings.h"
#include "platform/printing.h"
#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_printing.h"
#include "platform/silent_ui.h"
#include "render/page.h"

namespace {

using Clock = std::chrono::steady_clock;

Model& Sample() {
    static std::unique_ptr<Model> m = ReadSample(QImage(1000, 700, QImage::Format_RGB32), true);
    return *m;
}

// Mean seconds of one screen render, the baseline of every figure.
double ScreenSeconds(Model& m) {
    QImage page(1000, 700, QImage::Format_RGB32);
    QtDeviceContext dc(page);
    PageWindow window;
    window.rcClient = Rect{0, 0, 1000, 700};
    m.display.bRecalcPlots = 1;
    DrawPage(m, dc, window);
    const int n = 20;
    const auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
        m.display.bRecalcPlots = 1;
        DrawPage(m, dc, window);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count() / n;
}

// Resident memory figures of the process in kB ("VmHWM", "VmRSS").
long StatusKb(const char* key) {
    std::ifstream f("/proc/self/status");
    std::string k;
    long v = -1;
    while (f >> k) {
        if (k == std::string(key) + ":") {
            f >> v;
            return v;
        }
        f.ignore(1 << 12, '\n');
    }
    return -1;
}
// Starts a new peak from the current resident size (Linux 4.0 and later).
void ResetPeak() { std::ofstream("/proc/self/clear_refs") << "5"; }

// Jobs into a file of the bench's own, or onto the named queue.
class BenchPrinters : public PrintSystem {
public:
    explicit BenchPrinters(QString file) : file_(std::move(file)) {}
    std::vector<std::string> PrinterNames() override {
        return file_.isEmpty() ? QtPrintSystem().PrinterNames() : std::vector<std::string>{"PDF"};
    }
    std::unique_ptr<PrinterJob> PrintDialog() override { return nullptr; }
    std::unique_ptr<PrinterJob> OpenPrinter(const std::string& name) override {
        return file_.isEmpty() ? QtPrintSystem().OpenPrinter(name) : MakeQtPrinterJob(QString(), file_);
    }

private:
    QString file_;
};

class NoWindows : public PrintProgressPort {
public:
    void EnableMainWindow(bool) override {}
    void ShowProgressDialog(std::function<void()>) override {}
    void DestroyProgressDialog() override {}
    void ProcessEvents() override { QCoreApplication::processEvents(); }
};

void RunPrints(benchmark::State& state, PrintSystem& printers) {
    Model& m = Sample();
    const double screen = ScreenSeconds(m);
    SilentUi ui;
    NoWindows windows;
    PageWindow screenWindow;
    screenWindow.rcClient = Rect{0, 0, 1000, 700};
    const long before = StatusKb("VmRSS");
    ResetPeak();
    double total = 0;
    for (auto _ : state) {
        const auto t0 = Clock::now();
        PrintPage(m, ui, printers, windows, screenWindow, true);
        total += std::chrono::duration<double>(Clock::now() - t0).count();
    }
    const long peak = StatusKb("VmHWM");
    state.counters["x_screen"] = total / double(state.iterations()) / screen;
    if (peak > 0 && before > 0) state.counters["peak_MB"] = double(peak - before) / 1024.0;
}

void BM_PrintPdfFile600(benchmark::State& state) {
    QTemporaryDir dir;
    BenchPrinters printers(dir.filePath("page.pdf"));
    RunPrints(state, printers);
}
BENCHMARK(BM_PrintPdfFile600)->Unit(benchmark::kMillisecond)->Iterations(5);

void BM_PrintPdfQueue600(benchmark::State& state) {
    BenchPrinters printers{QString()};
    if (FirstPdfPrinter(printers.PrinterNames()).empty()) {
        state.SkipWithError("no printer named with \"PDF\" installed");
        for (auto _ : state) {
        }
        return;
    }
    RunPrints(state, printers);
}
BENCHMARK(BM_PrintPdfQueue600)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QGuiApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
