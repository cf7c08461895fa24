// --data-csv end to end: a section folder with a table of three columns is
// read as the window reads it, plotted by default, and written as the data
// table, which Python's csv module reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "model/settings.h"
#include "run_export.h"
#include "test_support.h"

namespace {

constexpr double kTableStepMm = 1.5;
constexpr double kLengthMm = 100;

// Fe, Ca and Ti as sines of different periods; Ca has no values from 40 to
// 50 mm.
double Source(int c, double depth) {
    const double period[] = {20, 35, 50};
    return 100.0 * (c + 1) + 40.0 * std::sin(2 * M_PI * depth / period[c]);
}
bool Missing(int c, double depth) { return c == 1 && depth >= 40 && depth <= 50; }

// The table's value of column c at a depth: linear between the rows around it.
double Interpolated(int c, double depth) {
    const int row = int(std::floor(depth / kTableStepMm));
    const double d0 = row * kTableStepMm, d1 = d0 + kTableStepMm;
    const double t = (depth - d0) / kTableStepMm;
    return Source(c, d0) * (1 - t) + Source(c, d1) * t;
}

TEST(DataCsvExport, EveryPointHoldsTheTableInterpolatedAndThePlottedValues) {
    TempDir section, work, out;
    sample::Options o;
    o.lengthMm = kLengthMm;
    o.writeRaw = false;
    ASSERT_TRUE(sample::WriteSection(section.path(), o));
    {
        std::ofstream table(section.file("xrf.csv"));
        table << "depth (mm),Fe,Ca,Ti\n";
        for (int r = 0; r * kTableStepMm <= kLengthMm + kTableStepMm; ++r) {
            const double d = r * kTableStepMm;
            table << d;
            for (int c = 0; c < 3; ++c) {
                table << ',';
                if (!Missing(c, d)) table << Source(c, d);
            }
            table << '\n';
        }
    }
    {
        auto m = std::make_unique<Model>();
        SetFirstRunSettings(*m);
        m->defaults.bDisplayRadiographData = 1;
        m->defaults.nChecksum = DefaultsChecksum(m->defaults);
        ASSERT_EQ(WriteSettings(*m, work.path()), 1);
    }
    ScopedWorkingFolder cwd(work.path());
    const std::string csvPath = out.file("data.csv");
    ASSERT_EQ(RunExport({"--data-csv", csvPath, "--export", out.file("page.png"), section.path()}), 0);

    if (std::system("python3 -c 'import csv' 2>/dev/null") != 0)
        VORDA_SKIP_MISSING("python3 is not installed: the file was not read back with its csv module");
    // Each row as its cells, tab-separated, an empty cell as "-".
    const std::string script = out.file("read.py");
    {
        std::ofstream py(script);
        py << "import csv,sys\n"
              "for r in csv.reader(open(sys.argv[1],newline='')):\n"
              "    print('\\t'.join(x if x else '-' for x in r))\n";
    }
    const std::string cmd = "python3 '" + script + "' '" + csvPath + "' > '" + out.file("rows.txt") + "'";
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    std::ifstream in(out.file("rows.txt"));
    std::vector<std::vector<std::string>> rows;
    for (std::string line; std::getline(in, line);) {
        std::vector<std::string> cells;
        std::stringstream s(line);
        for (std::string cell; std::getline(s, cell, '\t');) cells.push_back(cell);
        rows.push_back(cells);
    }
    ASSERT_GT(rows.size(), 400u);
    const std::vector<std::string>& head = rows[0];
    ASSERT_EQ(head.size(), 2u + 1u + 3u + 4u + 4u);  // point, depth, strip sum, columns, plots, modes
    EXPECT_EQ(head[3], "Fe from xrf.csv");
    EXPECT_EQ(head[4], "Ca from xrf.csv");
    EXPECT_EQ(head[5], "Ti from xrf.csv");
    EXPECT_EQ(head[7].rfind("plotted value 2 Fe", 0), 0u) << head[7];

    int checked = 0, gaps = 0;
    const int start = 14;  // the document's start coordinate
    for (std::size_t i = 1; i < rows.size(); ++i) {
        const std::vector<std::string>& r = rows[i];
        ASSERT_EQ(r.size(), head.size()) << i;
        const double depth = std::strtod(r[1].c_str(), nullptr) - start;
        for (int c = 0; c < 3; ++c) {
            const std::string& cell = r[std::size_t(3 + c)];
            const std::string& plotted = r[std::size_t(7 + c)];
            // Within a table step of the missing stretch the reader may take
            // the nearer row or leave the point missing.
            const bool nearGap = c == 1 && depth > 40 - 2 * kTableStepMm && depth < 50 + 2 * kTableStepMm;
            if (Missing(c, depth) && depth > 40 + kTableStepMm && depth < 50 - kTableStepMm) {
                EXPECT_EQ(cell, "-") << depth;
                EXPECT_EQ(plotted, "-") << depth;
                ++gaps;
                continue;
            }
            if (nearGap || depth > kLengthMm) continue;
            const double want = Interpolated(c, depth);
            EXPECT_NEAR(std::strtod(cell.c_str(), nullptr), want, 1e-4 * std::fabs(want))
                << c << " " << depth;
            // A plot of the column alone, unsmoothed, draws the value itself,
            // and writes it as the column does.
            EXPECT_EQ(plotted, cell) << depth;
            ++checked;
        }
    }
    EXPECT_GT(checked, 1000);
    EXPECT_GT(gaps, 20);
}

}  // namespace
