#include "app/table_files.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "app_fakes.h"
#include "metric_dc.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

// A table at 0.5 mm steps over the first `lengthMm` of a section: column c
// holds (c + 1) x depth.
std::string Table(const std::vector<std::string>& names, double lengthMm) {
    std::string text = "depth (mm)";
    for (const std::string& n : names) text += "," + n;
    text += "\n";
    for (double d = 0; d <= lengthMm; d += 0.5) {
        text += std::to_string(d);
        for (std::size_t c = 0; c < names.size(); ++c) text += "," + std::to_string(double(c + 1) * d);
        text += "\n";
    }
    return text;
}

std::vector<std::string> Names(const std::string& prefix, int count) {
    std::vector<std::string> names;
    for (int i = 0; i < count; ++i) names.push_back(prefix + std::to_string(i));
    return names;
}

std::string NameOf(const Model& m, int e) { return m.display.szElementName[e]; }

struct TableFilesTest : ::testing::Test {
    void SetUp() override {
        m = NewClearedModel();
        options.lengthMm = 60;
        std::string error;
        ASSERT_TRUE(sample::WriteSection(dir.path(), options, &error)) << error;
    }
    std::unique_ptr<Model> m;
    FakeUi ui;
    MetricDc dc;
    TempDir dir;
    sample::Options options;
    FakePrinters printers;
};

// The load the window and the exports share reads the folder's tables: the
// columns after the radiograph profile, resampled onto the section's points;
// a file that is no table is passed by without a word, a table that fails is
// told once with its file and line.
TEST_F(TableFilesTest, AFolderLoadReadsItsTables) {
    const std::string longName = "Fe Ka 6.40 keV area";       // 19 characters
    const std::string accented = "\xC3\x84quivalent-Dichte";  // "Äquivalent-Dichte", 17 characters
    WriteText(dir.file("xrf.csv"), Table({"Fe", longName, accented}, 60));
    WriteText(dir.file("notes.txt"), "Split on Monday.\nScanned on Tuesday, 3 runs.\n");
    WriteText(dir.file("broken.TSV"), "depth\tFe\n0\t1\n1\n");
    WriteText(dir.file("image.png"), "depth,Fe\n0,1\n");  // not a table's name

    SectionFolderRead read;
    ASSERT_EQ(LoadSectionFolder(*m, ui, dc, dir.path(), &read), 1);
    const CoreSection& s = *m->pCurSection;
    ASSERT_GT(s.nPoints, 100);
    ASSERT_EQ(m->display.nElementCount, 5);
    EXPECT_EQ(NameOf(*m, 1), "Radiograph");
    EXPECT_EQ(NameOf(*m, 2), "Fe");
    EXPECT_EQ(NameOf(*m, 3), longName.substr(0, 16));
    EXPECT_EQ(NameOf(*m, 4), "\xC3\x84quivalent-Dicht");  // 16 characters, 17 bytes
    for (int k : {0, 1, 7, s.nPoints / 2, s.nPoints - 1}) {
        const double depth = s.fPointDepth[std::size_t(k)];
        if (depth > 60) continue;
        EXPECT_NEAR(s.ElementValue(2, k), depth, 1e-4) << k;
        EXPECT_NEAR(s.ElementValue(4, k), 3 * depth, 3e-4) << k;
    }
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "The table 'broken.TSV' could not be read: line 3: 1 field, the header has 2");
    ASSERT_EQ(read.problems.size(), 1u);
    EXPECT_EQ(read.problems[0].kind, FolderFileProblem::Kind::Refused);
    EXPECT_EQ(read.problems[0].name, "broken.TSV");
    EXPECT_TRUE(read.notes.empty());
    EXPECT_TRUE(ui.ItemEnabled(IDM_READ_ELEMENT_DATA));
    EXPECT_TRUE(ui.PositionEnabled(MENU_POS_ELEMENT_DATA));
}

// Two tables of 50 and 30 columns: the 73 that fit are read, in file order,
// and one message says how many were left out.
TEST_F(TableFilesTest, ColumnsBeyondTheSectionsRoomAreCountedOnce) {
    WriteText(dir.file("a.csv"), Table(Names("a", 50), 20));
    WriteText(dir.file("b.csv"), Table(Names("b", 30), 20));
    SectionFolderRead read;
    ASSERT_EQ(LoadSectionFolder(*m, ui, dc, dir.path(), &read), 1);
    EXPECT_EQ(m->display.nElementCount, kMaxElements);
    EXPECT_EQ(NameOf(*m, 51), "a49");
    EXPECT_EQ(NameOf(*m, 74), "b22");
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "A section holds 73 data columns: 7 columns of the tables were left out");
    EXPECT_EQ(read.notes, std::vector<std::string>{ui.messages[0].text});
    EXPECT_FALSE(read.AnyRefused());
}

// Read Element Data replaces the columns read so far; Add External Data adds
// to them; a table that fails keeps them and says why.
TEST_F(TableFilesTest, TheMenuCommandsReplaceOrAdd) {
    WriteText(dir.file("first.csv"), Table({"Fe", "Ti"}, 60));
    ASSERT_EQ(LoadSectionFolder(*m, ui, dc, dir.path()), 1);
    ASSERT_EQ(m->display.nElementCount, 4);

    TempDir other;
    WriteText(other.file("ca.csv"), Table({"Ca"}, 60));
    WriteText(other.file("sus.txt"), Table({"Susceptibility"}, 60));
    WriteText(other.file("bad.csv"), "depth,K\n0,1,2\n");
    ui.openFileAnswers = {other.file("ca.csv"), other.file("sus.txt"), other.file("bad.csv")};
    ASSERT_EQ(RunReadTableCommand(*m, ui, IDM_READ_ELEMENT_DATA), 1);
    EXPECT_EQ(m->display.nElementCount, 3);
    EXPECT_EQ(NameOf(*m, 2), "Ca");
    ASSERT_EQ(RunReadTableCommand(*m, ui, IDM_ADD_EXTERNAL_DATA), 1);
    EXPECT_EQ(m->display.nElementCount, 4);
    EXPECT_EQ(NameOf(*m, 3), "Susceptibility");
    EXPECT_EQ(m->display.bRecalcPlots, 1);
    ui.messages.clear();
    EXPECT_EQ(RunReadTableCommand(*m, ui, IDM_READ_ELEMENT_DATA), 0);
    EXPECT_EQ(m->display.nElementCount, 4);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "The table 'bad.csv' could not be read: line 2: 3 fields, the header has 2");
    EXPECT_EQ(ui.messages[0].caption, "Read Element Data");
    ASSERT_EQ(ui.openFileRequests.size(), 3u);
    EXPECT_EQ(ui.openFileRequests[1].title, "Add External Data");

    // Cancelled: nothing changes. After New the commands are greyed.
    EXPECT_EQ(RunReadTableCommand(*m, ui, IDM_READ_SURFACE_DATA), 0);
    EXPECT_EQ(m->display.nElementCount, 4);
    ASSERT_EQ(NewDocument(*m, ui, printers), 1);
    for (int id : {IDM_READ_ELEMENT_DATA, IDM_ADD_EXTERNAL_DATA, IDM_READ_BARTINGTON, IDM_READ_SURFACE_DATA})
        EXPECT_FALSE(ui.ItemEnabled(id)) << id;
    EXPECT_FALSE(ui.PositionEnabled(MENU_POS_ELEMENT_DATA));
}

// A table of the depths the scale shows (the section start added) lands on
// the same points as one of depths below the section top.
TEST_F(TableFilesTest, AbsoluteDepthsAreShiftedToTheSection) {
    ASSERT_EQ(LoadSectionFolder(*m, ui, dc, dir.path()), 1);
    CoreSection& s = *m->pCurSection;
    s.nSectionStartDepth = 1000;
    std::string text = "Depth [cm],v\n";
    for (int r = 0; r <= 60; ++r) text += std::to_string(100 + r / 10.0) + "," + std::to_string(r) + "\n";
    WriteText(dir.file("absolute.csv"), text);
    ui.openFileAnswers = {dir.file("absolute.csv")};
    ASSERT_EQ(RunReadTableCommand(*m, ui, IDM_ADD_EXTERNAL_DATA), 1);
    ASSERT_EQ(m->display.nElementCount, 3);
    for (int k = 0; k < s.nPoints; k += 37) {
        const double depth = s.fPointDepth[std::size_t(k)];
        if (depth > 60) break;
        EXPECT_NEAR(s.ElementValue(2, k), depth, 1e-4) << k;
    }
}

}  // namespace

// The sample section's XRF table, as the demonstration shows it: four element
// columns after the profile, every point of the section given a value.
TEST(SampleXrfTable, GivesFourElementColumnsOverTheWholeSection) {
    auto m = NewClearedModel();
    FakeUi ui;
    MetricDc dc;
    TempDir dir;
    sample::Options options = sample::SmallOptions();
    options.writeXrf = true;
    std::string error;
    ASSERT_TRUE(sample::WriteSection(dir.path(), options, &error)) << error;
    ASSERT_EQ(LoadSectionFolder(*m, ui, dc, dir.path()), 1);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(m->display.nElementCount, 6);
    const char* names[] = {"Fe", "Ca", "Ti", "K"};
    const CoreSection& s = *m->pCurSection;
    for (int c = 0; c < 4; ++c) {
        EXPECT_EQ(NameOf(*m, 2 + c), names[c]);
        for (int k = 0; k < s.nPoints; ++k) {
            const float v = s.ElementValue(2 + c, k);
            ASSERT_TRUE(std::isfinite(v) && v > 0) << names[c] << " at point " << k;
        }
    }
}
