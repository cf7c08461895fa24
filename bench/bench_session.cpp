// Sessions on the sample section (1000 mm, default resolutions), fully
// annotated: every text field, region, line and grey-mapping region set.
//   S1 SessionText of it                                      (target <= 2 ms)
//   S2 reading the sample folder and applying its session / reading the sample
//      folder alone, the two interleaved in one run          (target <= 1.05)
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../tools/sample_section.h"
#include "app/document.h"
#include "app/session.h"
#include "bench_support.h"
#include "model/settings.h"
#include "platform/fake/recording_dc.h"
#include "platform/silent_ui.h"

namespace {

using Clock = std::chrono::steady_clock;

// The folder is written on the first call and reused afterwards. The process id in its name keeps
// simultaneous runs apart, and main removes it at the end.
const std::string& SampleFolder() {
    static const std::string dir = [] {
        const std::string d =
            (std::filesystem::temp_directory_path() / ("bench-session-" + std::to_string(getpid()))).string();
        std::filesystem::create_directories(d);
        sample::Options o;
        o.writeRaw = false;
        if (!sample::WriteSection(d, o)) std::abort();
        return d;
    }();
    return dir;
}

// Can be called repeatedly on one model: the images of the previous read are freed and the model
// cleared first. Defaults and display flags follow the clearing, which would otherwise undo them,
// and precede the load that uses them.
void ReadSample(Model& m) {
    FreeImages(m);
    ClearModel(m);
    SetFirstRunDefaults(m.defaults);
    m.misc.bShowRadiograph = m.misc.bShowOptical = m.misc.bShowCoreName = 1;
    SilentUi ui;
    RecordingDC dc;
    if (!LoadSectionFolder(m, ui, dc, SampleFolder())) std::abort();
}

// Every field set, half the grey-mapping regions with automatic limits
// (those are counted again when the session is read).
void Annotate(Model& m) {
    // Needs a model that has just been read, as it writes through the current section and
    // radiograph pointers.
    DisplayState& d = m.display;
    CoreSection& s = *m.pCurSection;
    RadiographImage& r = *m.pCurRadiograph;
    SetText(d.szMainTitle, "Core C12 \xE2\x80\x93 section 3");
    SetText(s.szSectionTitle, "Clay with sand lenses");
    d.rcMainTitle = Rect{120, 40, 0, 0};
    for (int i = 0; i < kMaxTextFields; ++i) {
        SetText(d.szTextField[i], "Text field number " + std::to_string(i + 1));
        d.nTextFieldFontSize[i] = 10;
        d.rcTextField[i] = Rect{200, 100 + 40 * i, 0, 0};
    }
    // One index fills the horizontal regions, vertical regions and horizontal lines; region 2, for
    // example, runs from 210.5 to 260.25. The pattern 7 - i stays non-negative only while there
    // are at most eight regions.
    for (int i = 0; i < kMaxHRegions; ++i) {
        s.fHRegionTop[i] = 10.5f + 100 * i;
        s.fHRegionBottom[i] = 60.25f + 100 * i;
        s.nHRegionPattern[i] = i;
        s.fVRegionLeft[i] = 5.5f + 100 * i;
        s.fVRegionRight[i] = 55.5f + 100 * i;
        s.nVRegionPattern[i] = 7 - i;
        s.fHLineDepth[i] = 33.3f + 100 * i;
        s.nHLineFormat[i] = i % 5;
        s.nHLineWidth[i] = 2;
    }
    for (int i = 0; i < kMaxVLines; ++i) {
        s.nVLinePos[i] = 20 + 90 * i;
        s.nVLineFormat[i] = i % 5;
        s.nVLineWidth[i] = 3;
    }
    // Region 0 keeps what the read gave it. The others start an eighth of the height apart and are
    // a tenth high, so they don't overlap: at height 4000, region 3 spans 1000 to 1400.
    for (int k = 1; k < kMaxContrastRegions; ++k) {
        const int32_t top = std::max(r.nHeight / 8 * (k - 1), 0);
        r.rgRegion[k] =
            ContrastRegion{r.nWidth / 4, top, r.nWidth / 2, top + r.nHeight / 10, 900 + k, 20000 + k};
        // Odd regions get automatic limits, even ones keep the numbers set above.
        r.bAutoLimits[k] = k % 2;
    }
    for (int p = 0; p < kMaxPlots; ++p) {
        d.bPlotManualScale[p] = 1;
        d.dPlotYMax[p] = 1234.5;
        d.dPlotOffset[p] = -2.25;
    }
}

template <class Run>
double Seconds(Run run) {
    const auto a = Clock::now();
    run();
    return std::chrono::duration<double>(Clock::now() - a).count();
}

void BM_S1_WriteSession(benchmark::State& state) {
    auto m = NewModel();
    ReadSample(*m);
    Annotate(*m);
    std::size_t bytes = 0;
    for (auto _ : state) {
        std::string text;
        // Only building the text is timed; the string's destruction at the end of the iteration
        // stays outside.
        state.SetIterationTime(Seconds([&] { text = SessionText(*m); }));
        bytes = text.size();
        benchmark::DoNotOptimize(text.data());
    }
    state.counters["bytes"] = double(bytes);
    state.counters["target_ms"] = 2;
}

void BM_S2_OpenWithSession(benchmark::State& state) {
    auto m = NewModel();
    ReadSample(*m);
    Annotate(*m);
    // Taken once before the loop, because each ReadSample below wipes the annotations from the
    // model.
    const std::string text = SessionText(*m);
    std::vector<double> open, withSession;
    for (auto _ : state) {
        // Each iteration times both variants back to back, so slow drift in the machine's speed
        // affects both alike. The second includes a complete read of its own.
        const double a = Seconds([&] { ReadSample(*m); });
        const double b = Seconds([&] {
            ReadSample(*m);
            if (!ApplySessionText(*m, text).ok) std::abort();
        });
        open.push_back(a);
        withSession.push_back(b);
        state.SetIterationTime(b);
    }
    // Partly reorders the vector in place and takes the element at size / 2, the upper middle one
    // for an even count: the third smallest of four. A few slow iterations hardly move it, unlike
    // a mean.
    auto median = [](std::vector<double>& v) {
        std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
        return v[v.size() / 2];
    };
    const double o = median(open), s = median(withSession);
    // With medians of 40 ms and 41 ms this is 1.025, within the target.
    state.counters["x_open"] = s / o;
    state.counters["open_ms"] = o * 1e3;
    state.counters["open_session_ms"] = s * 1e3;
    state.counters["target"] = 1.05;
}

}  // namespace

BENCHMARK(BM_S1_WriteSession)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(0.5);
// Manual time here is the read with session alone, so the minimum of 2 seconds counts only that
// half; the plain reads come on top.
BENCHMARK(BM_S2_OpenWithSession)->UseManualTime()->Unit(benchmark::kMillisecond)->MinTime(2.0);

int main(int argc, char** argv) {
    // The result is held so that the folder is removed even when the arguments are rejected and no
    // benchmark ran.
    const int rc = RunBenchmarks(argc, argv);
    std::filesystem::remove_all(SampleFolder());
    return rc;
}
