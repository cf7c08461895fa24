#include "output/page_export.h"

#include <gtest/gtest.h>

#include <QImage>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "test_support.h"

namespace {

int RunExport(std::vector<std::string> args) {
    args.insert(args.begin(), "vorda-plot");
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    return RunExportCommand(int(args.size()), argv.data());
}

// A short synthetic section keeps the test quick.
std::string WriteSample(const TempDir& dir, bool optical = true) {
    sample::Options o;
    o.lengthMm = 200;
    o.writeRaw = false;
    o.writeOptical = optical;
    EXPECT_TRUE(sample::WriteSection(dir.path(), o));
    return dir.path();
}

TEST(PageExport, RecognisesItsArguments) {
    const char* a[] = {"vorda-plot", "--export", "x.png", "f"};
    EXPECT_TRUE(IsExportCommand(4, const_cast<char**>(a)));
    const char* b[] = {"vorda-plot"};
    EXPECT_FALSE(IsExportCommand(1, const_cast<char**>(b)));
    const char* c[] = {"vorda-plot", "--help"};
    EXPECT_TRUE(IsExportCommand(2, const_cast<char**>(c)));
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
        {{"--export", "p.jpg", "f"}, false},
        {{"--export", "p.png"}, false},
        {{"--export", "p.png", "--size", "80x60", "f"}, false},
        {{"--export", "p.png", "--zoom", "3", "f"}, false},
        {{"--export", "p.png", "--expand", "300:100", "f"}, false},
        {{"--export", "p.png", "--bogus", "f"}, false},
        {{"--export", "p.png", "f", "g"}, false},
        {{"--export"}, false},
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
    EXPECT_NE(ExportHelpText().find("--export OUT.png|OUT.pdf"), std::string::npos);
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
}

}  // namespace
