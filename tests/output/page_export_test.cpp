/*
 * Runs the page export inside the test process, through ParseExportArguments and RunExport, and
 * reads the results back as pixels, PDF bytes or the output of PDF tools. The usual path is a
 * sample section in one temporary folder, a second one as working folder and a third for the
 * output. The working folder matters because the settings files are looked for there: an empty one
 * stands for a first run, and one filled by WriteSettingsFiles for a later start. An exit status
 * of 0 means a complete page, 1 a failed or refused export and 2 a usage error. Tests that need
 * command-line PDF tools skip when these are not installed.
 */
#include "output/page_export.h"

#include <gtest/gtest.h>

#include <QImage>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <utility>
#include <vector>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "model/settings.h"
#include "pdf_tools.h"
#include "run_export.h"
#include "test_support.h"

namespace {

// A short synthetic section keeps the test quick.
std::string WriteSample(const TempDir& dir, bool optical = true) {
    // EXPECT is used because ASSERT cannot leave a function that returns a value. After a failed
    // write the folder still comes back and the test goes on, already marked as failed.
    sample::Options o;
    // The Expand test counts on this length, since it takes 0:200 as the whole section.
    o.lengthMm = 200;
    o.writeRaw = false;
    o.writeOptical = optical;
    EXPECT_TRUE(sample::WriteSection(dir.path(), o));
    return dir.path();
}

TEST(PageExport, ParsesOptionsAndRefusesBadOnes) {
    // The arguments after the program's name, and whether the parser must take them. It judges
    // form and ranges alone, so the folder "f" need not exist, and the interval 300:100 passes
    // here but is refused when the export runs.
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
        {{"--export", "p.pdf", "--scale", "1:2", "--paper", "Letter", "--portrait", "f"}, true},
        {{"--export", "p.pdf", "--scale", "1:1000", "--paper", "a3", "f"}, true},
        {{"--export", "p.pdf", "--scale", "1:1", "--zoom", "1", "f"}, true},
    };
    for (Case& c : cases) {
        // A copy, because the parser wants writable char pointers and the program's name in front.
        // The pointers lead into `args`, so nothing may be added to it once they are taken.
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "vorda-plot");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        // Fresh options and a fresh error text for each row, so that nothing carries over from the
        // row before.
        ExportOptions o;
        std::string error;
        EXPECT_EQ(ParseExportArguments(int(argv.size()), argv.data(), o, error), c.ok) << c.args.back();
        // A refusal without a reason counts as a failure too.
        if (!c.ok) {
            EXPECT_FALSE(error.empty());
        }
    }
    EXPECT_NE(ExportHelpText().find("--export OUT.png|OUT.pdf|OUT.svg"), std::string::npos);
}

TEST(PageExport, BadSheetOptionsAreUsageErrorsThatSayWhatIsWanted) {
    const std::string scaleWanted = "--scale wants 1:N with N a whole number from 1 to 1000";
    struct Case {
        std::vector<std::string> options;
        std::string message;
    } cases[] = {
        {{"--scale", "1:0"}, scaleWanted},
        {{"--scale", "1:1001"}, scaleWanted},
        {{"--scale", "2:5"}, scaleWanted},
        {{"--scale", "1:"}, scaleWanted},
        {{"--scale", "1:2.5"}, scaleWanted},
        {{"--scale", "1:-3"}, scaleWanted},
        {{"--scale", "1: 2"}, scaleWanted},
        {{"--scale", "50"}, scaleWanted},
        {{"--scale"}, "--scale needs a value"},
        {{"--paper", "B5"}, "--paper wants A4, A3 or letter"},
        {{"--paper", ""}, "--paper wants A4, A3 or letter"},
        {{"--scale", "1:2", "--zoom", "2"}, "it does not go with --zoom"},
    };
    TempDir dir;
    for (const Case& c : cases) {
        std::vector<std::string> args = {"--export", dir.file("p.pdf")};
        args.insert(args.end(), c.options.begin(), c.options.end());
        // A lone "--scale" has to stay the last argument. With a folder after it, the folder would
        // be read as its value and the message would be the one about 1:N.
        if (c.options.size() > 1) args.push_back(dir.file("folder"));
        // gtest allows one capture of stderr at a time, so each run's text is fetched before the
        // next capture begins.
        testing::internal::CaptureStderr();
        // The folder named in these rows is never made, so the message must be about the option
        // and not about the missing section.
        EXPECT_EQ(RunExport(args), 2) << c.options.back();
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find(c.message), std::string::npos) << err;
    }
    // The sheet options make a PDF: a PNG or SVG page does not take them.
    for (const char* out : {"p.png", "p.svg"}) {
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunExport({"--export", dir.file(out), "--portrait", dir.file("folder")}), 2);
        EXPECT_NE(testing::internal::GetCapturedStderr().find("--portrait is for a PDF page"),
                  std::string::npos);
    }
}

TEST(PageExport, PaperAndOrientationGiveThePdfPageSize) {
    TempDir dir, outDir, work;
    const std::string folder = WriteSample(dir);
    ScopedWorkingFolder cwd(work.path());
    // The boxes are in points, 72 to the inch, rounded to whole ones: A4 is 297 mm wide when
    // lying, and 297 / 25.4 * 72 = 841.9 gives 842. Landscape is the default and --portrait swaps
    // the two numbers. The rows also mix capitals and small letters in the paper names.
    struct Case {
        std::vector<std::string> options;
        const char* mediaBox;
    } cases[] = {
        {{}, "/MediaBox [0 0 842.000000 595.000000]"},
        {{"--portrait"}, "/MediaBox [0 0 595.000000 842.000000]"},
        {{"--paper", "A3"}, "/MediaBox [0 0 1191.000000 842.000000]"},
        {{"--paper", "a3", "--portrait"}, "/MediaBox [0 0 842.000000 1191.000000]"},
        {{"--paper", "LETTER"}, "/MediaBox [0 0 792.000000 612.000000]"},
        {{"--paper", "letter", "--portrait", "--scale", "1:5"}, "/MediaBox [0 0 612.000000 792.000000]"},
    };
    for (const Case& c : cases) {
        const std::string out = outDir.file("page.pdf");
        // The low resolution keeps the pages small and must not show in the box. The last row adds
        // a scale, which must not change it either.
        std::vector<std::string> args = {"--export", out, "--dpi", "50"};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(folder);
        ASSERT_EQ(RunExport(args), 0) << c.mediaBox;
        const std::vector<uint8_t> bytes = ReadBytes(out);
        // The raw bytes of the file are searched, so this works only while the page's dictionary
        // is written uncompressed.
        EXPECT_NE(std::string(bytes.begin(), bytes.end()).find(c.mediaBox), std::string::npos) << c.mediaBox;
    }
}

// The depth labels of a PDF page (words of digits left of the depth axis)
// with the middle of their box, in points from the top.
std::vector<std::pair<int, double>> DepthLabels(const std::string& pdf, int page) {
    const std::string xml = pdf_tools::Capture("pdftotext -bbox -f " + std::to_string(page) + " -l " +
                                               std::to_string(page) + " " + pdf_tools::Quote(pdf) + " -");
    // Takes only words made of digits alone, so titles and numbers with a unit or a point drop
    // out. The groups are the left edge, the top, the bottom and the number.
    static const std::regex word(
        "<word xMin=\"([0-9.]+)\" yMin=\"([0-9.]+)\" xMax=\"[0-9.]+\" yMax=\"([0-9.]+)\">([0-9]+)</word>");
    std::vector<std::pair<int, double>> labels;
    for (auto it = std::sregex_iterator(xml.begin(), xml.end(), word); it != std::sregex_iterator(); ++it) {
        const std::smatch& w = *it;
        // 80 points are about 28 mm from the left edge of the page. Numbers further right belong
        // to other parts of the page and would spoil the distances.
        if (std::stod(w[1]) > 80) continue;  // right of the depth scale's margin
        // A box from 100 to 110 gives 105. The caller uses differences between these middles, so a
        // constant offset between label and tick cancels out.
        labels.emplace_back(std::stoi(w[4]), (std::stod(w[2]) + std::stod(w[3])) / 2);
    }
    return labels;
}

TEST(PageExport, AScaledPdfShowsOneMillimetreOfPaperPerNOfCoreOnAsManySheetsAsItNeeds) {
    if (!pdf_tools::HaveQpdf() || std::system("pdftotext -v >/dev/null 2>&1") != 0)
        VORDA_SKIP_MISSING("qpdf or pdftotext (poppler-utils) is not installed");
    TempDir dir, outDir, work;
    sample::Options so;
    so.lengthMm = 1000;
    so.writeRaw = false;
    // A coarse photograph keeps the files of this section small, which is five times as long as
    // the usual sample.
    so.opticalPxPerMm = 2;
    ASSERT_TRUE(sample::WriteSection(dir.path(), so));
    ScopedWorkingFolder cwd(work.path());
    const std::string out = outDir.file("scaled.pdf");
    ASSERT_EQ(RunExport({"--export", out, "--dpi", "150", "--scale", "1:2", dir.path()}), 0);
    EXPECT_TRUE(pdf_tools::QpdfChecks(out));

    // One bookmark for the section, one under it for every sheet.
    const std::vector<pdf_tools::OutlineEntry> outline = pdf_tools::Outline(out);
    ASSERT_EQ(outline.size(), 1u);
    EXPECT_EQ(outline[0].title, "C12 \u2013 3");
    EXPECT_EQ(outline[0].page, 1);
    // The number of bookmarks under the section is taken as the number of sheets; pdfinfo's page
    // count and the "of N" in each title then have to agree with it.
    const std::size_t sheets = outline[0].kids.size();
    ASSERT_GE(sheets, 2u);
    const std::string info = pdf_tools::Capture("pdfinfo " + pdf_tools::Quote(out));
    EXPECT_NE(info.find("Pages:           " + std::to_string(sheets) + "\n"), std::string::npos) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Subject: +C12 \u2013 3\n"))) << info;
    static const std::regex sheetTitle("Depth ([0-9]+)\u2013([0-9]+) mm, sheet ([0-9]+) of ([0-9]+)");
    // Top and bottom of each sheet in turn, so sheet k has the entries 2k and 2k + 1. At the start
    // of a round back() is the bottom of the sheet before, which must equal the new top.
    std::vector<int> bounds;
    for (std::size_t k = 0; k < sheets; ++k) {
        const pdf_tools::OutlineEntry& e = outline[0].kids[k];
        std::smatch m;
        ASSERT_TRUE(std::regex_match(e.title, m, sheetTitle)) << e.title;
        EXPECT_EQ(e.page, int(k) + 1);
        EXPECT_EQ(std::stoul(m[3]), k + 1);
        EXPECT_EQ(std::stoul(m[4]), sheets);
        if (k > 0) {
            EXPECT_EQ(std::stoi(m[1]), bounds.back()) << "sheets join";
        }
        bounds.push_back(std::stoi(m[1]));
        bounds.push_back(std::stoi(m[2]));
    }
    // A full sheet shows what fits an A4 page's 210 mm at 1:2, not much less.
    const int span = bounds[1] - bounds[0];
    EXPECT_LT(span / 2, 210);
    EXPECT_GT(span / 2, 150);
    // The length from the first top to the last bottom is compared, not the bottom alone, so the
    // depths need not start at 0. Up to 10 mm of difference is allowed.
    EXPECT_NEAR(bounds.back() - bounds.front(), 1000, 10) << "the sheets cover the section";

    // On a sheet the labelled depths lie 1 mm of paper per 2 mm of core apart.
    for (int page : {1, 2}) {
        const std::vector<std::pair<int, double>> labels = DepthLabels(out, page);
        ASSERT_GE(labels.size(), 2u) << "page " << page;
        for (std::size_t i = 1; i < labels.size(); ++i) {
            // Points become millimetres by 25.4 / 72. Labels 50 mm of core apart should lie 25 mm
            // apart on paper, which is about 70.9 points.
            const double paperMm = (labels[i].second - labels[i - 1].second) * 25.4 / 72;
            const double coreMm = labels[i].first - labels[i - 1].first;
            // The tolerance is half a percent, so those 25 mm may be off by 0.125 mm. The order of
            // the labels does not matter, since both differences change sign together.
            EXPECT_NEAR(paperMm / coreMm, 0.5, 0.5 * 0.005) << "page " << page << " at " << labels[i].first;
        }
    }
    // The same export again gives the same bytes, its update included.
    const std::string again = outDir.file("again.pdf");
    ASSERT_EQ(RunExport({"--export", again, "--dpi", "150", "--scale", "1:2", dir.path()}), 0);
    EXPECT_TRUE(ReadBytes(out) == ReadBytes(again));
}

TEST(PageExport, WritesAPngOfTheWindowSizeAndNothingElse) {
    TempDir dir, outDir;
    const std::string folder = WriteSample(dir);
    TempDir work;
    ScopedWorkingFolder cwd(work.path());
    const std::string out = outDir.file("page.png");
    ASSERT_EQ(RunExport({"--export", out, "--size", "800x600", folder}), 0);
    // QImage does not throw on a file it cannot read but stays null, so that is checked before the
    // size.
    QImage img(QString::fromStdString(out));
    ASSERT_FALSE(img.isNull());
    EXPECT_EQ(img.width(), 800);
    EXPECT_EQ(img.height(), 600);
    // The photograph column holds colour; the settings folder stays empty.
    int coloured = 0;
    // Half way down the 600 rows, across the columns where the photograph lies. A pixel counts as
    // coloured when red and blue differ by more than 20, which no shade of grey does.
    for (int x = 60; x < 200; ++x) {
        const QColor c = img.pixelColor(x, 300);
        coloured += std::abs(c.red() - c.blue()) > 20;
    }
    EXPECT_GT(coloured, 5);
    // The export ran with `work` as its working folder, so a defaults.def found there would mean
    // that it had saved settings.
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
    // Runs before the sample is written, and names a folder that does not exist: there is nothing
    // to draw, and no empty page may be left behind.
    EXPECT_NE(RunExport({"--export", dir.file("a.png"), dir.file("missing")}), 0);
    EXPECT_FALSE(FileExists(dir.file("a.png")));
    const std::string folder = WriteSample(dir);
    // The section is good this time, and the output's folder is missing. The export must fail and
    // is not expected to create the folder.
    EXPECT_NE(RunExport({"--export", dir.file("no/such/folder/a.png"), folder}), 0);
    // A wrong extension is a usage error and gives exactly 2, while the two failures above need
    // only differ from 0.
    EXPECT_EQ(RunExport({"--export", "a.gif", folder}), 2);
}

TEST(PageExport, ARefusedPhotographGivesAPageAndANonZeroExit) {
    TempDir dir, outDir;
    const std::string folder = WriteSample(dir);
    // A TIFF header takes eight bytes: the byte order, the number 42 and a four-byte offset. This
    // one stops after two bytes of the offset, so the file looks like a TIFF but cannot be read.
    WriteBytes(folder + "/optical.tif", {'I', 'I', 42, 0, 1, 2});
    TempDir work;
    ScopedWorkingFolder cwd(work.path());
    const std::string out = outDir.file("page.png");
    // The page is still written with what could be read, and the status of 1 tells a calling
    // script that something is missing from it.
    EXPECT_EQ(RunExport({"--export", out, folder}), 1);
    EXPECT_TRUE(FileExists(out));
    // Named in capitals, as some scanners write it.
    std::rename((folder + "/optical.tif").c_str(), (folder + "/OPTICAL.TIF").c_str());
    // The page of the first run is still there, so only the status counts: the photograph has to
    // be found under this name and refused again.
    EXPECT_EQ(RunExport({"--export", out, folder}), 1);
}

// Writes the three settings files that a first run writes, changed by `edit`.
template <typename Edit>
void WriteSettingsFiles(const std::string& folder, Edit edit) {
    auto m = std::make_unique<Model>();
    SetFirstRunSettings(*m);
    edit(*m);
    // Comes after `edit`, which may change the defaults; a checksum taken earlier would no longer
    // match what is written.
    m->defaults.nChecksum = DefaultsChecksum(m->defaults);
    ASSERT_EQ(WriteSettings(*m, folder), 1);
}

// The extra options go before the folder, which stays last. A page that cannot be read back comes
// out as a null image, so callers check one of the images they compare; two null images would be
// equal.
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
        // Lasts only for this block, so the working folder of the first run is left before the
        // loop below sets its own.
        ScopedWorkingFolder cwd(firstRun.path());
        expected = ExportPng(folder, outDir.file("first.png"));
    }
    ASSERT_FALSE(expected.isNull());
    // Both images are shown at start, whatever the misc block says.
    int coloured = 0, grey = 0;
    for (int x = 0; x < expected.width(); ++x) {
        const QColor c = expected.pixelColor(x, expected.height() / 2);
        coloured += std::abs(c.red() - c.blue()) > 20;
        // Grey means three equal channels from 1 to 239. Black lines and text and the near-white
        // background are left out, as they would be counted without any radiograph.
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
        // QImage compares the pixels, so a single one that differs fails the case. `expected` was
        // checked not to be null, so a page that could not be read fails too.
        EXPECT_TRUE(page == expected) << c.name;
        // With settings files the test itself put defaults.def there, so the check says something
        // new in the last row alone: an export without settings leaves none behind.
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

    // Intervals of 9 and 5 mm, one upside down, and ends that are not finite or are huge. A
    // comparison with nan is false, so a rule that merely refuses when the length is below a
    // minimum would let nan through.
    for (const char* interval :
         {"0:9", "100:105", "300:100", "nan:100", "0:nan", "inf:100", "0:-inf", "-1e300:100"}) {
        const std::string out = outDir.file("refused.png");
        testing::internal::CaptureStderr();
        // Status 1 and not 2: the parser takes these values as numbers, and the Expand rule
        // refuses them once the section is known.
        EXPECT_EQ(RunExport({"--export", out, "--expand", interval, folder}), 1) << interval;
        const std::string err = testing::internal::GetCapturedStderr();
        EXPECT_NE(err.find("The Expand region is too small"), std::string::npos) << interval << ": " << err;
        // No round may leave a file, so the one name serves all the intervals.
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
    // pclose waits for the tool and returns its exit status, so a listing cut short by an error is
    // not taken for a full one.
    ASSERT_EQ(pclose(p), 0) << listing;
    // Two header lines, then one line per image with its encoding.
    int images = 0;
    std::size_t at = 0;
    for (int line = 0; at < listing.size(); ++line) {
        // A last line without a newline gives npos; the row is then the rest of the text and `at`
        // moves to the end, which stops the loop.
        const std::size_t end = listing.find('\n', at);
        const std::string row = listing.substr(at, end == std::string::npos ? std::string::npos : end - at);
        at = end == std::string::npos ? listing.size() : end + 1;
        if (line < 2 || row.empty()) continue;
        ++images;
        // pdfimages shows "jpeg" for JPEG streams and "jpx" for JPEG 2000, the encodings that may
        // lose detail. Other encodings are accepted.
        EXPECT_EQ(row.find("jpeg"), std::string::npos) << row;
        EXPECT_EQ(row.find("jpx"), std::string::npos) << row;
    }
    EXPECT_GE(images, 2) << listing;  // the photograph and the radiograph
}

}  // namespace
