#include "output/page_export.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "model/settings.h"
#include "run_export.h"
#include "test_support.h"

namespace {

// A short synthetic section keeps the test quick.
std::string WriteSample(const TempDir& dir, bool optical = true) {
    sample::Options o;
    o.lengthMm = 200;
    o.writeRaw = false;
    o.writeOptical = optical;
    EXPECT_TRUE(sample::WriteSection(dir.path(), o));
    return dir.path();
}

TEST(PageExport, ParsesOptionsAndRefusesBadOnes) {
    struct Case {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"--export", "p.png", "f"}, true},
        {{"--export", "p.PDF", "--size", "800x600", "--dpi", "300", "f"}, true},
        {{"--export", "p.png", "--zoom", "4", "--scroll", "900", "--expand", "100:300", "--overlay", "and",
          "f"},
         true},
        {{"--export", "p.Svg", "--dpi", "150", "f"}, true},
        {{"--export", "p.tif", "f"}, true},
        {{"--export", "p.TIFF", "--dpi", "300", "f"}, true},
        {{"--export", "p.tif.gz", "f"}, false},
        {{"--export", "p.jpg", "f"}, false},
        {{"--export", "p.png"}, false},
        {{"--export", "p.png", "--size", "80x60", "f"}, false},
        {{"--export", "p.png", "--zoom", "3", "f"}, false},
        {{"--export", "p.png", "--expand", "300:100", "f"}, true},  // the Expand rule refuses it
        {{"--export", "p.png", "--expand", "100", "f"}, false},
        {{"--export", "p.png", "--expand", "1:2:3", "f"}, false},
        {{"--export", "p.png", "--bogus", "f"}, false},
        {{"--export", "p.png", "f", "g"}, false},
        {{"--export"}, false},
        {{"--export", "p.png", "--", "--zoom"}, true},  // a folder named --zoom
        {{"--export", "p.png", "--", "f", "--"}, false},
        {{"--export", "p.png", "--no-session", "f"}, true},
        {{"--export", "p.png", "--session", "s.json", "f"}, true},
        {{"--export", "p.png", "--session", "s.json", "--no-session", "f"}, false},
        {{"--export", "p.png", "--session", "", "f"}, false},
        {{"--export", "p.png", "--", "--no-session"}, true},  // a folder of that name
    };
    for (Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "vorda-plot");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        ExportOptions o;
        std::string error;
        EXPECT_EQ(ParseExportArguments(int(argv.size()), argv.data(), o, error), c.ok) << c.args.back();
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_NE(ExportHelpText().find("--export OUT.png|OUT.pdf|OUT.svg"), std::string::npos);
}

TEST(PageExport, WritesAPngOfTheWindowSizeAndNothingElse) {
    TempDir dir, outDir;
    const std::string folder = WriteSample(dir);
    TempDir work;
    ScopedWorkingFolder cwd(work.path());
    const std::string out = outDir.file("page.png");
    ASSERT_EQ(RunExport({"--export", out, "--size", "800x600", folder}), 0);
    QImage img(QString::fromStdString(out));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 800);
    EXPECT_EQ(img.height(), 600);
    // The photograph column holds colour; the settings folder stays empty.
    int coloured = 0;
    for (int x = 60; x < 200; ++x) {
        const QColor c = img.pixelColor(x, 300);
        coloured += std::abs(c.red() - c.blue()) > 20;
    }
    EXPECT_GT(coloured, 5);
    EXPECT_FALSE(FileExists(work.file("defaults.def")));
}

TEST(PageExport, WritesOneLandscapePdfPage) {
    TempDir dir, outDir;
    const std::string folder = WriteSample(dir);
    TempDir work;
    ScopedWorkingFolder cwd(work.path());
    const std::string out = outDir.file("page.pdf");
    ASSERT_EQ(RunExport({"--export", out, "--dpi", "150", folder}), 0);
    const std::vector<uint8_t> bytes = ReadBytes(out);
    ASSERT_GT(bytes.size(), 1000u);
    const std::string text(bytes.begin(), bytes.end());
    EXPECT_EQ(text.substr(0, 5), "%PDF-");
    EXPECT_NE(text.find("/Count 1"), std::string::npos);
    EXPECT_NE(text.find("/MediaBox [0 0 842"), std::string::npos);
}

TEST(PageExport, FailsWithoutImagesOrWhenTheOutputCannotBeWritten) {
    TempDir dir;
    TempDir work;
    ScopedWorkingFolder cwd(work.path());
    EXPECT_NE(RunExport({"--export", dir.file("a.png"), dir.file("missing")}), 0);
    EXPECT_FALSE(FileExists(dir.file("a.png")));
    const std::string folder = WriteSample(dir);
    EXPECT_NE(RunExport({"--export", dir.file("no/such/folder/a.png"), folder}), 0);
    EXPECT_EQ(RunExport({"--export", "a.gif", folder}), 2);
}

TEST(PageExport, ARefusedPhotographGivesAPageAndANonZeroExit) {
    TempDir dir, outDir;
    const std::string folder = WriteSample(dir);
    WriteBytes(folder + "/optical.tif", {'I', 'I', 42, 0, 1, 2});
    TempDir work;
    ScopedWorkingFolder cwd(work.path());
    const std::string out = outDir.file("page.png");
    EXPECT_EQ(RunExport({"--export", out, folder}), 1);
    EXPECT_TRUE(FileExists(out));
    // Named in capitals, as some scanners write it.
    std::rename((folder + "/optical.tif").c_str(), (folder + "/OPTICAL.TIF").c_str());
    EXPECT_EQ(RunExport({"--export", out, folder}), 1);
}

// Writes the three settings files that a first run writes, changed by `edit`.
template <typename Edit>
void WriteSettingsFiles(const std::string& folder, Edit edit) {
    auto m = std::make_unique<Model>();
    SetFirstRunSettings(*m);
    edit(*m);
    m->defaults.nChecksum = DefaultsChecksum(m->defaults);
    ASSERT_EQ(WriteSettings(*m, folder), 1);
}

QImage ExportPng(const std::string& folder, const std::string& out, std::vector<std::string> extra = {}) {
    std::vector<std::string> args = {"--export", out};
    args.insert(args.end(), extra.begin(), extra.end());
    args.push_back(folder);
    EXPECT_EQ(RunExport(args), 0);
    return QImage(QString::fromStdString(out));
}

TEST(PageExport, StartsFromTheStateTheWindowStartsFrom) {
    TempDir dir, outDir;
    const std::string folder = WriteSample(dir);
    TempDir firstRun;
    WriteSettingsFiles(firstRun.path(), [](Model&) {});
    QImage expected;
    {
        ScopedWorkingFolder cwd(firstRun.path());
        expected = ExportPng(folder, outDir.file("first.png"));
    }
    ASSERT_FALSE(expected.isNull());
    // Both images are shown at start, whatever the misc block says.
    int coloured = 0, grey = 0;
    for (int x = 0; x < expected.width(); ++x) {
        const QColor c = expected.pixelColor(x, expected.height() / 2);
        coloured += std::abs(c.red() - c.blue()) > 20;
        grey += c.red() == c.green() && c.green() == c.blue() && c.red() > 0 && c.red() < 240;
    }
    EXPECT_GT(coloured, 5);
    EXPECT_GT(grey, 5);

    // What the every-start resets undo, and no settings files at all (the
    // first run, whose misc block shows no core name), give that same page.
    struct Case {
        const char* name;
        void (*edit)(Model&);
        bool bFiles;
    } cases[] = {
        {"photograph off", [](Model& m) { m.misc.bShowOptical = 0; }, true},
        {"radiograph off", [](Model& m) { m.misc.bShowRadiograph = 0; }, true},
        {"stored divisor", [](Model& m) { m.defaults.nPlotDivisor.fill(1); }, true},
        {"stored norm and element",
         [](Model& m) {
             m.defaults.nPlotNorm.fill(1);
             m.defaults.nPlotElement.fill(1);
         },
         true},
        {"no settings files", nullptr, false},
    };
    for (const Case& c : cases) {
        TempDir work;
        if (c.bFiles) WriteSettingsFiles(work.path(), c.edit);
        ScopedWorkingFolder cwd(work.path());
        const QImage page = ExportPng(folder, outDir.file("page.png"));
        EXPECT_TRUE(page == expected) << c.name;
        EXPECT_EQ(FileExists(work.file("defaults.def")), c.bFiles) << c.name;  // nothing written
    }
}

TEST(PageExport, ExpandGoesThroughTheExpandRule) {
    TempDir dir, outDir, work;
    const std::string folder = WriteSample(dir);  // 200 mm
    ScopedWorkingFolder cwd(work.path());
    // A bottom beyond the section end is cut to it, as in the dialog.
    const QImage whole = ExportPng(folder, outDir.file("whole.png"), {"--expand", "0:200"});
    const QImage beyond = ExportPng(folder, outDir.file("beyond.png"), {"--expand", "0:5000"});
    ASSERT_FALSE(whole.isNull());
    EXPECT_TRUE(whole == beyond);

    for (const char* interval :
         {"0:9", "100:105", "300:100", "nan:100", "0:nan", "inf:100", "0:-inf", "-1e300:100"}) {
        const std::string out = outDir.file("refused.png");
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunExport({"--export", out, "--expand", interval, folder}), 1) << interval;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("The Expand region is too small"), std::string::npos) << interval << ": " << err;
        EXPECT_FALSE(FileExists(out)) << interval;
    }
}

TEST(PageExport, PdfImagesAreLossless) {
    if (std::system("pdfimages -v >/dev/null 2>&1") != 0)
        VORDA_SKIP_MISSING("pdfimages (poppler-utils) is not installed");
    TempDir dir, outDir, work;
    const std::string folder = WriteSample(dir);
    ScopedWorkingFolder cwd(work.path());
    const std::string out = outDir.file("page.pdf");
    ASSERT_EQ(RunExport({"--export", out, "--dpi", "150", folder}), 0);
    std::FILE* p = popen(("pdfimages -list '" + out + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string listing;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) listing += buf;
    ASSERT_EQ(pclose(p), 0) << listing;
    // Two header lines, then one line per image with its encoding.
    int images = 0;
    std::size_t at = 0;
    for (int line = 0; at < listing.size(); ++line) {
        const std::size_t end = listing.find('\n', at);
        const std::string row = listing.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        if (line < 2 || row.empty()) continue;
        ++images;
        EXPECT_EQ(row.find("jpeg"), std::string::npos) << row;
        EXPECT_EQ(row.find("jpx"), std::string::npos) << row;
    }
    EXPECT_GE(images, 2) << listing;  // the photograph and the radiograph
}

}  // namespace
