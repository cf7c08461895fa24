// Tables of values against depth as XRF scanners write them: about 50 MB of
// text, a few lines of instrument preamble, a header of 32 element columns,
// then rows at 0.2 mm steps of counts and a few decimals. Figures are bytes
// of text per second, beside a single-thread memcpy of the same bytes.
// BM_ParseCsvTable reads comma-separated text with decimal points,
// BM_ParseSemicolonTable semicolons with decimal commas; BM_AddTableColumns
// is the resampling of the parsed table onto a section of 18,000 points.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_support.h"
#include "input/data_table.h"

namespace {

constexpr std::size_t kTargetBytes = 50u << 20;
constexpr const char* kElements[] = {"Al", "Si", "P",  "S",  "Cl", "Ar", "K",  "Ca", "Ti",  "V",
                                     "Cr", "Mn", "Fe", "Co", "Ni", "Cu", "Zn", "Ga", "Br",  "Rb",
                                     "Sr", "Y",  "Zr", "Nb", "Mo", "Ba", "Pb", "Bi", "Inc", "Coh"};

std::string MakeTable(char delimiter, char decimal) {
    std::string text;
    text.reserve(kTargetBytes + 4096);
    text += "Core Scanner XRF export\n";
    text += "Run;2024-03-15;10 kV;1000 uA;10 s\n";
    text += "# section C12-3\n";
    text += "Depth (mm)";
    for (const char* e : kElements) {
        text += delimiter;
        text += e;
    }
    text += delimiter;
    text += "MSE";
    text += delimiter;
    text += "cps total\n";
    uint64_t s = 0x7AB1Eu;
    char buf[32];
    for (long row = 0; text.size() < kTargetBytes; ++row) {
        int n = std::snprintf(buf, sizeof buf, "%ld.%ld", row / 5, (row % 5) * 2);
        for (int i = 0; i < n; ++i)
            if (buf[i] == '.') buf[i] = decimal;
        text.append(buf, std::size_t(n));
        for (std::size_t e = 0; e < sizeof kElements / sizeof *kElements; ++e) {
            text += delimiter;
            // Some cells empty, as a scanner leaves an element it did not fit.
            const uint64_t r = NextRandom(s);
            if (r % 97 == 0) continue;
            n = std::snprintf(buf, sizeof buf, "%u", unsigned(r % (e < 10 ? 2000 : 60000)));
            text.append(buf, std::size_t(n));
        }
        n = std::snprintf(buf, sizeof buf, "%c%u.%03u%c%u.%u\n", delimiter, unsigned(NextRandom(s) % 4),
                          unsigned(NextRandom(s) % 1000), delimiter, unsigned(NextRandom(s) % 90000),
                          unsigned(NextRandom(s) % 10));
        for (int i = 0; i < n; ++i)
            if (buf[i] == '.') buf[i] = decimal;
        text.append(buf, std::size_t(n));
    }
    return text;
}

const std::string& CsvText() {
    static const std::string t = MakeTable(',', '.');
    return t;
}
const std::string& SemicolonText() {
    static const std::string t = MakeTable(';', ',');
    return t;
}

void BM_MemcpyOfTheText(benchmark::State& state) { CopyTheText(state, CsvText()); }

void Parse(benchmark::State& state, const std::string& text) {
    DataTable t;
    TableError e;
    for (auto _ : state) {
        if (!ParseDataTable(text, 73, t, e)) std::abort();
        benchmark::DoNotOptimize(t.values.data());
    }
    state.counters["rows"] = double(t.Rows());
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(text.size()));
}

void BM_ParseCsvTable(benchmark::State& state) { Parse(state, CsvText()); }
void BM_ParseSemicolonTable(benchmark::State& state) { Parse(state, SemicolonText()); }

void BM_AddTableColumns(benchmark::State& state) {
    DataTable t;
    TableError e;
    if (!ParseDataTable(CsvText(), 73, t, e)) std::abort();
    auto m = NewModel();
    CoreSection& s = *m->pCurSection;
    s.nPoints = kMaxPoints;
    for (int k = 0; k < kMaxPoints; ++k) s.fPointDepth[std::size_t(k)] = float(k * 0.2);
    m->display.fSectionLength[0] = float(kMaxPoints * 0.2);
    for (auto _ : state) {
        m->display.nElementCount = 2;
        int leftOut = 0;
        benchmark::DoNotOptimize(AddTableColumns(*m, t, leftOut));
    }
    state.counters["columns"] = double(t.columnNames.size());
}

BENCHMARK(BM_MemcpyOfTheText)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseCsvTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ParseSemicolonTable)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AddTableColumns)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
