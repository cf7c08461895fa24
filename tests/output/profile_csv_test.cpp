/*
 * Tests the table that --profile-csv writes against values worked out again from the section's own
 * samples. The fixture fills one folder with a section and another with settings; the main cases
 * export from the settings folder, read the CSV back and load the same section into a model for
 * comparison. Export and model must start from the same settings files, or the smoothing and the
 * grey limits in the header would not agree.
 */
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "model/settings.h"
#include "output/page_export.h"
#include "platform/qt/qt_device_context.h"
#include "platform/silent_ui.h"
#include "run_export.h"
#include "test_support.h"

namespace {

// Cells stay text, so headers and point numbers can be compared exactly and numbers are converted
// only where needed.
struct Csv {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};

// Splits at every comma and knows no quoting, so a header text with a comma in it would shift the
// column count.
std::vector<std::string> Split(const std::string& line) {
    std::vector<std::string> cells;
    std::stringstream in(line);
    std::string cell;
    while (std::getline(in, cell, ',')) cells.push_back(cell);
    return cells;
}

// The header line is kept apart, so in a full export rows[k] belongs to point k.
Csv ReadCsv(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    std::stringstream in(std::string(b.begin(), b.end()));
    Csv csv;
    std::string line;
    if (std::getline(in, line)) csv.header = Split(line);
    while (std::getline(in, line)) csv.rows.push_back(Split(line));
    return csv;
}

// A section of 100 mm, and settings that plot the radiograph profile with a
// five-point running mean.
class ProfileCsv : public testing::Test {
protected:
    void SetUp() override {
        sample::Options o;
        o.lengthMm = 100;
        o.writeRaw = false;
        ASSERT_TRUE(sample::WriteSection(section.path(), o));
        auto m = std::make_unique<Model>();
        SetFirstRunSettings(*m);
        m->defaults.bDisplayRadiographData = 1;
        m->defaults.nPlotSmooth[0] = 5;
        // Has to follow the edits above, since it is computed from them.
        m->defaults.nChecksum = DefaultsChecksum(m->defaults);
        ASSERT_EQ(WriteSettings(*m, work.path()), 1);
    }
    // The section as the window reads it, for the values the CSV must agree with.
    std::unique_ptr<Model> Loaded() {
        // The order matters: storage is allocated first, then the start state is read from the
        // settings folder, and the section is loaded last.
        auto m = std::make_unique<Model>();
        SilentUi ui;
        EXPECT_TRUE(AllocateModel(*m));
        EXPECT_EQ(PrepareStartState(*m, ui, work.path()), 1);
        // The canvas behind the device context; declared first so that it outlives it.
        QImage page(1000, 700, QImage::Format_RGB32);
        QtDeviceContext dc(page);
        EXPECT_EQ(LoadSectionFolder(*m, ui, dc, section.path()), 1);
        return m;
    }
    // Kept apart so that results never mix with the images or settings being read.
    TempDir section, work, out;
};

TEST_F(ProfileCsv, RowsAreTheStripSumsAndThePlottedValuesAtTheirDepths) {
    ScopedWorkingFolder cwd(work.path());
    const std::string csvPath = out.file("profile.csv");
    ASSERT_EQ(RunExport({"--profile-csv", csvPath, section.path()}), 0);
    const Csv csv = ReadCsv(csvPath);

    const std::unique_ptr<Model> m = Loaded();
    const RadiographImage& rad = *m->pCurRadiograph;
    const CoreSection& cs = *m->pCurSection;
    const int n = cs.nPoints;
    ASSERT_GT(n, 100);
    ASSERT_EQ(int(csv.rows.size()), n);
    ASSERT_EQ(csv.header.size(), 5u);
    EXPECT_EQ(csv.header[0], "point");
    EXPECT_EQ(csv.header[1], "depth (mm)");
    const std::string region = "columns 1-" + std::to_string(rad.nWidth - 1) + " of 0-" +
                               std::to_string(rad.nWidth - 1) + " grey limits " +
                               std::to_string(rad.rgRegion[0].nLower) + "-" +
                               std::to_string(rad.rgRegion[0].nUpper);
    EXPECT_EQ(csv.header[2], "strip sum [16-bit grey] " + region);
    EXPECT_EQ(csv.header[3], "plotted value [16-bit grey] 5 pt smooth");
    EXPECT_EQ(csv.header[4], "plot mode");

    // Point k takes the row sum of the first row whose rounded position
    // passes it; the data region spans the image (0 to nWidth), so the strip
    // is every column but the first.
    const float ratio = float(n) / float(rad.nHeight);
    // With 400 points on 1000 rows the ratio is 0.4. For k = 0, rows 0 and 1 round to 0 and row 2
    // (0.8) rounds to 1, so row 2 is taken; for k = 1 it is row 4 (1.6).
    auto stripOf = [&](int k) {
        int r = 0;
        while (r < rad.nHeight && RoundToInt(float(r) * ratio) <= k) ++r;
        // Near the end no row may pass k, which leaves r one beyond the last row.
        r = std::min(r, rad.nHeight - 1);
        uint32_t sum = 0;
        for (int c = 1; c < rad.nWidth; ++c) sum += rad.pSamples[std::size_t(r) * rad.nWidth + c];
        // Compared as float: above 16777216 a float cannot hold every whole number, so both sides
        // must be rounded alike.
        return float(sum);
    };
    auto value = [&](int k, int col) {
        return std::strtod(csv.rows[std::size_t(k)][std::size_t(col)].c_str(), nullptr);
    };
    const int start = cs.nSectionStartDepth;
    EXPECT_EQ(start, 14);  // the document's start coordinate
    // Both ends, where the five-point window does not fit, their neighbours, and a point near the
    // middle: 100 mm at 0.2 mm a point is about 500 points.
    for (int k : {0, 1, 2, 3, 250, n - 3, n - 2, n - 1}) {
        SCOPED_TRACE(k);
        ASSERT_EQ(csv.rows[std::size_t(k)].size(), 5u);
        EXPECT_EQ(csv.rows[std::size_t(k)][0], std::to_string(k));
        // Point 250, for example, lies at 14 + 50 = 64 mm.
        EXPECT_NEAR(value(k, 1), start + 0.2 * k, 1e-3);
        EXPECT_EQ(float(value(k, 2)), stripOf(k));
        EXPECT_EQ(csv.rows[std::size_t(k)][4], "0");
        // The running mean is written back in place: the window holds the
        // smoothed values below k; the first and last two stay as summed.
        if (k < 2 || k >= n - 2)
            EXPECT_EQ(value(k, 3), value(k, 2));
        else
            EXPECT_NEAR(
                value(k, 3),
                (value(k - 2, 3) + value(k - 1, 3) + value(k, 2) + value(k + 1, 2) + value(k + 2, 2)) / 5,
                1e-6 * value(k, 2));
    }
    // A CSV reader written by others reads the same rows and fields.
    if (std::system("python3 -c 'import csv' 2>/dev/null") != 0)
        VORDA_SKIP_MISSING("python3 is not installed: the file was not read back with its csv module");
    // Expects the header plus n rows of five fields. Row 2 is point 1, as the header is row 0, so
    // its depth is 14 + 0.2 = 14.2.
    const std::string check =
        "python3 -c \"import csv,sys; r=list(csv.reader(open(sys.argv[1]))); "
        "sys.exit(0 if len(r)==" +
        std::to_string(n + 1) + " and all(len(x)==5 for x in r) and float(r[2][1])==14.2 else 1)\" '" +
        csvPath + "'";
    EXPECT_EQ(std::system(check.c_str()), 0);
}

TEST_F(ProfileCsv, TheExpandedIntervalGivesItsPointsAndThePageIsWrittenToo) {
    ScopedWorkingFolder cwd(work.path());
    const std::string csvPath = out.file("expanded.csv"), png = out.file("page.png");
    ASSERT_EQ(RunExport({"--export", png, "--profile-csv", csvPath, "--expand", "20:60", section.path()}), 0);
    EXPECT_TRUE(FileExists(png));
    const Csv csv = ReadCsv(csvPath);
    const std::unique_ptr<Model> m = Loaded();
    const int n = m->pCurSection->nPoints;
    const double length = m->display.fSectionLength[0];
    // The end point is left out: 500 points on 100 mm give 100 and 300, so 200 rows numbered 100
    // to 299.
    const int first = RoundToInt(n * 20 / length), last = RoundToInt(n * 60 / length);
    ASSERT_EQ(int(csv.rows.size()), last - first);
    EXPECT_EQ(csv.rows.front()[0], std::to_string(first));
    EXPECT_EQ(csv.rows.back()[0], std::to_string(last - 1));
    // Depths still count from the start of the section, not of the interval: point 100 is at 34
    // mm.
    EXPECT_NEAR(std::strtod(csv.rows.front()[1].c_str(), nullptr), 14 + 0.2 * first, 1e-3);
}

TEST_F(ProfileCsv, NoRadiographNoProfile) {
    TempDir optical;
    sample::Options o;
    o.lengthMm = 100;
    o.writeRaw = false;
    o.writeRadiograph = false;
    ASSERT_TRUE(sample::WriteSection(optical.path(), o));
    ScopedWorkingFolder cwd(work.path());
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunExport({"--profile-csv", out.file("none.csv"), optical.path()}), 1);
    EXPECT_NE(testing::internal::GetCapturedStderr().find("no radiograph"), std::string::npos);
    EXPECT_FALSE(FileExists(out.file("none.csv")));
    // The second option has no file name after it, which is a usage error and not a failed run,
    // hence 2 instead of 1.
    EXPECT_EQ(RunExport({"--profile-csv", out.file("x.csv"), "--profile-csv"}), 2);
}

}  // namespace
