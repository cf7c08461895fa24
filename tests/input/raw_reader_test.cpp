/*
 * Feeds small hand-written texts, generated scans and random lines to the raw reader and compares
 * samples, size, factors and messages with values worked out by hand or by a second, plain
 * decoder. Most cases go through RawRead, which writes the text to a temporary file, reads it into
 * slot 0 of a shared model and offers the samples by row and column. The image is turned against
 * the text: a value's place in its line sets the row, the line's group sets the column, and the
 * first group is at the right. Because the model is shared, one RawRead must be finished with
 * before the next is made. Tests that need state to last over several reads create their own
 * model.
 */
#include "input/raw_reader.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "input/core_details.h"
#include "input/tiff_reader.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

// A line of values, each followed by a TAB, ended by LF.
std::string Line(const std::vector<int>& values) {
    std::string s;
    // The TAB after the last value matters, because the TABs of the first line set the number of
    // slots: {1, 2} gives two TABs and so two values.
    for (int v : values) s += std::to_string(v) + "\t";
    return s + "\n";
}

std::string Repeat(const std::string& s, int n) {
    std::string out;
    for (int i = 0; i < n; ++i) out += s;
    return out;
}

// One model for the table cases, reset before each read as New does.
Model& FreshModel() {
    // Allocated on the first call and reused afterwards. The reference names the same object each
    // time, so a new call also empties the model under an earlier caller.
    static std::unique_ptr<Model> shared = NewClearedModel();
    FreeImages(*shared);
    ClearModel(*shared);
    return *shared;
}

// The read happens in the constructor. The member initialisers run before its body, so the model
// is already reset and the folder exists when the file is written. The -1 in result is just a
// start value, distinct from the 0 and 1 that the tests look for.
struct RawRead {
    Model* m = &FreshModel();
    FakeUi ui;
    TempDir dir;
    int result = -1;

    RawRead(const std::string& text, bool maxRes) {
        WriteBytes(dir.file("scan.raw"), std::vector<uint8_t>(text.begin(), text.end()));
        result = ReadRawPath(*m, ui, maxRes, dir.file("scan.raw"));
    }
    RadiographImage& r() { return *m->pRadiograph[0]; }
    // Samples are stored row by row from the top: with width 3, row 5 and column 2 are at index
    // 17. There is no range check, so tests assert the size first.
    int Sample(int row, int col) { return r().pSamples[std::size_t(row) * r().nWidth + col]; }
    std::vector<int> Column(int col) {
        std::vector<int> v;
        for (int row = 0; row < r().nHeight; ++row) v.push_back(Sample(row, col));
        return v;
    }
};

// For reads into a fresh model through RawRead. The ASSERT on the message count protects
// messages[0] but leaves just this helper; the calling test goes on.
void ExpectRefused(RawRead& rr, const std::string& message) {
    EXPECT_EQ(rr.result, 0);
    ASSERT_EQ(rr.ui.messages.size(), 1u);
    EXPECT_EQ(rr.ui.messages[0].text, message);
    EXPECT_EQ(rr.ui.messages[0].caption, kSystemCaption);
    EXPECT_EQ(rr.m->pCurSection->nRadiographs, 0);
    EXPECT_EQ(rr.m->display.nCurRadiograph, 0);
    EXPECT_EQ(rr.m->pCurRadiograph, rr.m->pRadiograph[0]);
    EXPECT_TRUE(rr.r().pSamples.empty());
    EXPECT_TRUE(rr.r().hDib.empty());
    EXPECT_TRUE(rr.r().hBitmap.empty());
    // The factors are saved with the settings: a refused file leaves them.
    EXPECT_EQ(rr.m->misc.nRowsPerDataPoint, 5);
    EXPECT_EQ(rr.m->misc.nLinesPerColumn, 2);
}

// At HighRes a value fills S = 5 rows, falling by d = (a - b) / 5 per row, where b is the next
// value. The division drops the fraction, so 100 then 107 steps by 1 up to 104 and then jumps to
// 107.
TEST(RawReader, EachValueIsSpreadOverSRowsTowardTheNext) {
    struct Case {
        int a, b;
        std::vector<int> rows;  // the five rows of value a, HighRes
    } cases[] = {
        {100, 200, {100, 120, 140, 160, 180}},
        {200, 100, {200, 180, 160, 140, 120}},
        {100, 107, {100, 101, 102, 103, 104}},  // d = -7 / 5 = -1
        {107, 100, {107, 106, 105, 104, 103}},
        {0, 65535, {0, 13107, 26214, 39321, 52428}},
        {5, 5, {5, 5, 5, 5, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.a) + " then " + std::to_string(c.b));
        // HighRes needs two lines for one column; the second holds zeros, so the sums equal the
        // first line.
        RawRead rr(Line({c.a, c.b}) + Line({0, 0}), false);
        ASSERT_EQ(rr.result, 1);
        ASSERT_EQ(rr.r().nWidth, 1);
        ASSERT_EQ(rr.r().nHeight, 10);
        std::vector<int> expected = c.rows;
        expected.insert(expected.end(), 5, c.b);  // the last value has no next: d = 0
        EXPECT_EQ(rr.Column(0), expected);
    }
}

TEST(RawReader, GroupsOfLinesAreSummedIntoColumnsFromTheRight) {
    // Six lines read HighRes: three columns, each the sum of two lines; the
    // file's first lines land in the rightmost column.
    RawRead rr(Line({1, 2}) + Line({10, 20}) + Line({100, 200}) + Line({1000, 2000}) + Line({30000, 30000}) +
                   Line({30000, 35535}),
               false);
    ASSERT_EQ(rr.result, 1);
    EXPECT_TRUE(rr.ui.messages.empty());
    ASSERT_EQ(rr.r().nWidth, 3);
    ASSERT_EQ(rr.r().nHeight, 10);
    // Rows 0 and 5 are the first rows of the two values, where the sum stands without
    // interpolation: 1 + 10 = 11 and 2 + 20 = 22.
    EXPECT_EQ(rr.Sample(0, 2), 11);
    EXPECT_EQ(rr.Sample(5, 2), 22);
    EXPECT_EQ(rr.Sample(0, 1), 1100);
    EXPECT_EQ(rr.Sample(5, 1), 2200);
    EXPECT_EQ(rr.Sample(0, 0), 60000);
    // 30000 + 35535 is exactly the largest 16-bit value and must not wrap.
    EXPECT_EQ(rr.Sample(5, 0), 65535);
    EXPECT_EQ(rr.r().nMaxValue, 65535);
    EXPECT_EQ(rr.m->misc.nRowsPerDataPoint, 5);
    EXPECT_EQ(rr.m->misc.nLinesPerColumn, 2);
}

TEST(RawReader, SumsBeyond16BitsWrap) {
    RawRead rr(Line({40000, 1}) + Line({40000, 1}), false);
    ASSERT_EQ(rr.result, 1);
    // 80000 - 65536 = 14464. The carry is lost and does not reach the neighbouring value, which
    // stays 1 + 1 = 2.
    EXPECT_EQ(rr.Sample(0, 0), (80000 % 65536));
    EXPECT_EQ(rr.Sample(5, 0), 2);
}

// The first line's TABs set how many slots there are, but any non-digit moves on to the next slot.
// In "12.5 TAB 7 TAB" two TABs give two slots, the point uses up the first, and 7 is left without
// one. A sign works the same way: it ends an empty value, which counts as 0.
TEST(RawReader, EveryNonDigitEndsAValue) {
    struct Case {
        const char* name;
        std::string text;  // read MaxRes: one line per column, ten rows per value
        std::vector<int> values;
    } cases[] = {
        {"decimal point", "12.5\t7\t\n", {12, 5}},
        {"two separators give 0", "1\t\t3\t\n", {1, 0, 3}},
        {"sign", "-5\t6\t\n", {0, 5}},
        {"letters and spaces", "7 a9\t\t\t\n", {7, 0, 9}},
        {"modulo 65536", "70000\t99999999999999999999\t\n", {4464, 65535}},
        {"CR LF", "4\t5\t\r\n", {4, 5}},
        {"no trailing TAB: the last value has no slot", "4\t5\t6\n", {4, 5}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        RawRead rr(c.text, true);
        ASSERT_EQ(rr.result, 1);
        ASSERT_EQ(rr.r().nWidth, 1);
        ASSERT_EQ(rr.r().nHeight, int(c.values.size()) * 10);
        // At MaxRes value i starts at row 10 * i, and that first row holds it unchanged.
        for (std::size_t i = 0; i < c.values.size(); ++i) EXPECT_EQ(rr.Sample(int(i) * 10, 0), c.values[i]);
    }
}

// Three TABs in the first line fix three slots. The second line fills one of them, and the third
// line loses its 8, 9 and 10.
TEST(RawReader, LinesOfOtherLengthsUseTheFirstLinesSlots) {
    // Short lines leave their missing slots 0; extra values are ignored.
    RawRead rr("1\t2\t3\t\n4\t\n5\t6\t7\t8\t9\t10\t\n", true);
    ASSERT_EQ(rr.result, 1);
    ASSERT_EQ(rr.r().nWidth, 3);
    ASSERT_EQ(rr.r().nHeight, 30);
    EXPECT_EQ(rr.Sample(0, 2), 1);
    EXPECT_EQ(rr.Sample(20, 2), 3);
    EXPECT_EQ(rr.Sample(0, 1), 4);
    EXPECT_EQ(rr.Sample(10, 1), 0);
    EXPECT_EQ(rr.Sample(20, 1), 0);
    EXPECT_EQ(rr.Sample(20, 0), 7);
}

// An image may have at most 32,760 rows, and the reader lowers S until the height fits. 3,277
// values at S = 10 would be 32,770 rows, so S becomes 5; 6,553 at S = 5 would be 32,765, so S
// becomes 3. G grows as S shrinks. The notice is expected only where the read has to leave MaxRes.
TEST(RawReader, ResolutionAndTheFallbackLadder) {
    const std::string kTryLower =
        "This image is too large to display at maximum resolution, trying lower resolution";
    struct Case {
        int tabs;
        bool maxRes;
        int lines;
        int S, G;  // factors reached
        bool message;
    } cases[] = {
        {3000, true, 4, 10, 1, false},  // 3,000 <= 3,276
        {3000, false, 4, 5, 2, false}, {3277, true, 4, 5, 2, true},      {5000, true, 4, 5, 2, true},
        {6553, false, 6, 3, 3, false}, {20000, false, 20, 1, 10, false}, {32760, false, 10, 1, 10, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.tabs) + (c.maxRes ? " MaxRes" : " HighRes"));
        const std::string line = Repeat("1\t", c.tabs) + "\n";
        RawRead rr(Repeat(line, c.lines), c.maxRes);
        ASSERT_EQ(rr.result, 1);
        EXPECT_EQ(rr.m->misc.nRowsPerDataPoint, c.S);
        EXPECT_EQ(rr.m->misc.nLinesPerColumn, c.G);
        EXPECT_EQ(rr.r().nHeight, c.tabs * c.S);
        EXPECT_EQ(rr.r().nWidth, c.lines / c.G);
        ASSERT_EQ(rr.ui.messages.size(), c.message ? 1u : 0u);
        if (c.message) {
            EXPECT_EQ(rr.ui.messages[0].text, kTryLower);
            EXPECT_EQ(rr.ui.messages[0].caption, kSystemCaption);
        }
    }
}

TEST(RawReader, AThousandLinesOfThreeThousandValuesGiveEachResolutionsSize) {
    // 1,000 lines of 3,000 values each followed by a TAB.
    std::string line;
    // Value i is i % 1000, so value 999 is followed by a 0, the steepest drop in the line. The CR
    // added below falls beyond the last slot and has no effect.
    for (int i = 0; i < 3000; ++i) line += std::to_string(i % 1000) + "\t";
    line += "\r\n";
    const std::string text = Repeat(line, 1000);
    {
        RawRead rr(text, false);
        ASSERT_EQ(rr.result, 1);
        EXPECT_EQ(rr.r().nHeight, 15000);
        EXPECT_EQ(rr.r().nWidth, 500);
        EXPECT_EQ(rr.Sample(5 * 999, 0), 2 * 999);  // the sum of two lines
        // One row further down: d = 1998 / 5 = 399, so the sample is 1998 - 399 = 1599.
        EXPECT_EQ(rr.Sample(5 * 999 + 1, 0), 2 * 999 - (2 * 999 - 0) / 5);
    }
    {
        // 3,000 values at S = 10 make 30,000 rows, which fits, so no notice appears. The first
        // read has gone out of scope by now, as both use the same model.
        RawRead rr(text, true);
        ASSERT_EQ(rr.result, 1);
        EXPECT_TRUE(rr.ui.messages.empty());
        EXPECT_EQ(rr.r().nHeight, 30000);
        EXPECT_EQ(rr.r().nWidth, 1000);
    }
}

TEST(RawReader, AnIncompleteLastGroupIsDropped) {
    // Lines are counted by their LFs, so "4" is not counted. Three lines at G = 2 make one full
    // group, 1 + 2 = 3, and the third line is dropped.
    RawRead rr(Line({1}) + Line({2}) + Line({3}) + "4\t", false);  // three LFs, HighRes
    ASSERT_EQ(rr.result, 1);
    EXPECT_EQ(rr.r().nWidth, 1);
    EXPECT_EQ(rr.Sample(0, 0), 3);
}

TEST(RawReader, OffsetBinaryValuesAreCorrected) {
    {
        RawRead rr(Line({33000, 40000}), true);
        ASSERT_EQ(rr.result, 1);
        // With both values above 32768 that amount is taken off: 33000 becomes 232 and 40000
        // becomes 7232.
        EXPECT_EQ(rr.Sample(0, 0), 232);
        EXPECT_EQ(rr.Sample(10, 0), 7232);
        // The interpolated rows are shifted too: d = -7000 / 10 = -700, so row 1 is 33700 - 32768
        // = 932.
        EXPECT_EQ(rr.Sample(1, 0), (33000 - (33000 - 40000) / 10) - 32768);
        EXPECT_EQ(rr.r().nMaxValue, 7232);
    }
    {
        RawRead rr(Line({32768, 40000}), true);
        ASSERT_EQ(rr.result, 1);
        // A smallest value of exactly 32768 is not above the limit, so the samples stay as read.
        EXPECT_EQ(rr.Sample(0, 0), 32768);
        EXPECT_EQ(rr.r().nMaxValue, 40000);
    }
}

TEST(RawReader, CompletesTheRecordLikeATiffRadiograph) {
    std::string text;
    for (int l = 0; l < 40; ++l) {
        std::vector<int> v;
        // Values rise both along the line and from line to line. The smallest sum, 1000 + 1011 =
        // 2011, therefore lands at the top right and the largest at the bottom left. 40 lines of
        // 50 values at HighRes give 20 columns and 250 rows.
        for (int i = 0; i < 50; ++i) v.push_back(1000 + 37 * i + 11 * l);
        text += Line(v);
    }
    RawRead rr(text, false);
    ASSERT_EQ(rr.result, 1);
    RadiographImage& r = rr.r();
    EXPECT_EQ(rr.m->pCurSection->nRadiographs, 1);
    EXPECT_EQ(rr.m->pCurRadiograph, &r);
    EXPECT_EQ(r.fRadiographHeightFrac, 1.0f);
    EXPECT_EQ(r.rgRegion[0].nRight, 19);
    EXPECT_EQ(r.rgRegion[0].nBottom, 249);
    EXPECT_LT(r.rgRegion[0].nLower, r.rgRegion[0].nUpper);
    EXPECT_GT(r.rgRegion[0].nLower, 0);
    // The other regions take over the contrast limits of region 0 but not its rectangle.
    for (int k = 1; k < kMaxContrastRegions; ++k) {
        EXPECT_EQ(r.rgRegion[k].nLower, r.rgRegion[0].nLower);
        EXPECT_EQ(r.rgRegion[k].nUpper, r.rgRegion[0].nUpper);
        EXPECT_EQ(r.rgRegion[k].nRight, 0);
    }
    EXPECT_EQ(rr.m->display.nDataRegionLeft, 0);
    // The right edge of the data region is the width, 20, whereas the contrast region above ends
    // at the last column, 19.
    EXPECT_EQ(rr.m->display.nDataRegionRight, 20);
    EXPECT_EQ(rr.m->display.bRecalcPlots, 1);
    EXPECT_EQ(rr.ui.invalidations, 1);
    ASSERT_FALSE(r.hBitmap.empty());
    EXPECT_EQ(r.hBitmap.nWidth, 20);
    EXPECT_EQ(r.hBitmap.nHeight, 250);
    // Top right (the smallest sums) dark, bottom left (the largest) light.
    const uint8_t* bits = DibBits(r.hDib);
    // Three bytes per pixel, with the top row first: this is column 19 of row 0. The next check
    // uses the stride to reach column 0 of row 249, since the rows of a bitmap may be padded.
    EXPECT_EQ(bits[19 * 3], 0);
    EXPECT_EQ(bits[std::size_t(DibStride(20)) * 249], 255);
    ASSERT_FALSE(rr.ui.cursors.empty());
    EXPECT_EQ(rr.ui.cursors.back(), CursorKind::Arrow);
}

// TABs count only up to the first LF, so later lines cannot make up for a first line without any.
// A single line at G = 2 gives 1 / 2 = 0 columns and gets the same message as a text without LF.
TEST(RawReader, RefusedFiles) {
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    } cases[] = {
        {"empty", "", "This file did not contain New Lines"},
        {"no LF", "1\t2\t3\t", "This file did not contain New Lines"},
        {"no TAB before the first LF", "1 2 3\n4\t5\t\n", "This file did not contain any Tabs"},
        {"empty first line", "\n1\t2\t\n", "This file did not contain any Tabs"},
        {"one line is no column at HighRes", "1\t2\t\n", "This file did not contain New Lines"},
        {"taller than 32,760 rows even at S = 1", Repeat(Repeat("1\t", 32761) + "\n", 10),
         "This image is too large to display from a RAW file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // HighRes, so that the too tall file gives just the final message and not the
        // lower-resolution notice as well.
        RawRead rr(c.text, false);
        ExpectRefused(rr, c.message);
    }
}

TEST(RawReader, RefusalKeepsAnEarlierRadiographAndItsSlot) {
    auto m = NewClearedModel();
    FakeUi ui;
    TempDir dir;
    const std::string good = Line({10, 20}) + Line({30, 40});
    WriteBytes(dir.file("good.raw"), std::vector<uint8_t>(good.begin(), good.end()));
    WriteBytes(dir.file("bad.raw"), {'x', 'y'});
    ASSERT_EQ(ReadRawPath(*m, ui, false, dir.file("good.raw")), 1);
    ASSERT_EQ(m->pCurSection->nRadiographs, 1);
    // 1 and 1 match the starting factors of neither resolution, 10 and 1 or 5 and 2, so finding
    // them unchanged shows that the refused read restored them.
    m->misc.nRowsPerDataPoint = 1;  // as after a TIFF radiograph
    m->misc.nLinesPerColumn = 1;
    EXPECT_EQ(ReadRawPath(*m, ui, true, dir.file("bad.raw")), 0);
    // The slot was not taken by the refused read, so it is not given back.
    EXPECT_EQ(m->pCurSection->nRadiographs, 1);
    EXPECT_EQ(m->misc.nRowsPerDataPoint, 1);
    EXPECT_EQ(m->misc.nLinesPerColumn, 1);
}

// The result is not 0 here although nothing was read, so a result other than 0 does not prove that
// a radiograph is present; nRadiographs tells.
TEST(RawReader, AFileThatCannotBeOpenedReadsNothingAndSaysNothing) {
    auto m = NewClearedModel();
    FakeUi ui;
    TempDir dir;
    EXPECT_NE(ReadRawPath(*m, ui, false, dir.file("missing.raw")), 0);
    EXPECT_NE(ReadRawPath(*m, ui, false, dir.path()), 0);  // a folder is no file
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(m->pCurSection->nRadiographs, 0);
    EXPECT_TRUE(m->pRadiograph[0]->pSamples.empty());
}

TEST(RawReader, TheOpenDialog) {
    auto m = NewClearedModel();
    FakeUi ui;
    TempDir dir;
    SetText(m->defaults.szLastFolder, dir.path());
    // Zoom and folder get known values first, so that the checks below can tell what the reader
    // changed from what it left alone.
    m->display.nZoom = 4;
    m->display.bRadiographMoved = 1;

    ui.openFileAnswers.push_back("");
    // A cancelled dialog returns 0, as a refused file does.
    EXPECT_EQ(ReadRawRadiograph(*m, ui, true), 0);
    ASSERT_EQ(ui.openFileRequests.size(), 1u);
    const OpenFileRequest& q = ui.openFileRequests[0];
    EXPECT_EQ(q.title, "Open Raw Radiograph file");
    ASSERT_EQ(q.filters.size(), 2u);
    EXPECT_EQ(q.filters[0], (std::pair<std::string, std::string>{"RAW files (*.raw)", "*.raw"}));
    EXPECT_EQ(q.filters[1], (std::pair<std::string, std::string>{"All files (*.*)", "*.*"}));
    EXPECT_EQ(q.initialName, "*.raw");
    EXPECT_EQ(q.initialFolder, dir.path());
    // Cancelled: the factors keep the values of the chosen resolution.
    EXPECT_EQ(m->misc.nRowsPerDataPoint, 10);
    EXPECT_EQ(m->misc.nLinesPerColumn, 1);
    EXPECT_EQ(m->display.nZoom, 4);

    // A second folder, so that the change of szLastFolder to the folder of the chosen file can be
    // seen.
    TempDir other;
    const std::string text = Line({1, 2}) + Line({3, 4});
    WriteBytes(other.file("x.raw"), std::vector<uint8_t>(text.begin(), text.end()));
    ui.openFileAnswers.push_back(other.file("x.raw"));
    ui.CheckMenuItem(IDM_ZOOM_400, true);
    EXPECT_EQ(ReadRawRadiograph(*m, ui, false), 1);
    EXPECT_EQ(std::string(m->defaults.szLastFolder), other.path());
    // The view is the read command's: the reader leaves the zoom alone.
    EXPECT_EQ(m->display.nZoom, 4);
    EXPECT_TRUE(ui.ItemChecked(IDM_ZOOM_400));
    EXPECT_EQ(m->pRadiograph[0]->nWidth, 1);
    // The raw reader leaves the section's file label alone.
    EXPECT_EQ(m->pCurSection->szFileName[0], '\0');
}

TEST(RawReader, TheSampleSectionReadsAsItsRadiograph) {
    sample::Options o;
    o.lengthMm = 120;
    o.writeOptical = false;
    o.writeDocument = false;
    TempDir dir;
    ASSERT_TRUE(sample::WriteSection(dir.path(), o));
    const sample::Geometry g = sample::MakeGeometry(o);
    // The counts are made anew from the same options, so the comparison relies on the generator
    // giving equal results for equal options.
    const std::vector<uint16_t> counts = sample::MakeRadiographCounts(sample::Core(o), o, g);

    auto m = NewClearedModel();
    FakeUi ui;
    ASSERT_EQ(ReadRawPath(*m, ui, false, dir.file(o.rawName)), 1);
    EXPECT_TRUE(ui.messages.empty());
    const RadiographImage& r = *m->pRadiograph[0];
    ASSERT_EQ(r.nHeight, g.rawValues * 5);
    ASSERT_EQ(r.nWidth, g.radAcross);
    int mismatches = 0;
    // Each raw value covers five rows, and only the first, row 5 * i, holds it exactly; the other
    // four lean toward the next value. Mismatches are counted, so a wrong decoder gives one
    // failure and not thousands.
    for (int i = 0; i < g.rawValues; ++i)
        for (int c = 0; c < g.radAcross; ++c)
            mismatches +=
                r.pSamples[std::size_t(i) * 5 * r.nWidth + c] != counts[std::size_t(i) * g.radAcross + c];
    EXPECT_EQ(mismatches, 0);
    // The automatic limits leave 2 % of the samples at either end.
    EXPECT_GT(r.rgRegion[0].nLower, 3000);
    EXPECT_LT(r.rgRegion[0].nUpper, 30000);
    EXPECT_LT(r.rgRegion[0].nLower + 1000, r.rgRegion[0].nUpper);
}

// The scanning rule written the plain way: every non-digit moves to the next
// slot, values modulo 65536, slots beyond n unused.
std::vector<uint32_t> ReferenceLine(const std::string& line, std::size_t n) {
    // Slots that the line does not reach stay 0, as the short lines above require.
    std::vector<uint32_t> slots(n, 0);
    std::size_t slot = 0;
    uint32_t v = 0;
    for (char ch : line) {
        if (ch >= '0' && ch <= '9') {
            // Reducing after each digit gives the same result as reducing the whole number and
            // cannot overflow: 7, 70, 700, 7000, then 70000 - 65536 = 4464.
            v = (v * 10 + uint32_t(ch - '0')) % 65536;
            continue;
        }
        if (slot < n) slots[slot] = (slots[slot] + v) % 65536;
        v = 0;
        ++slot;
    }
    // The end of the line also ends a value. If a separator came last, v is 0 and nothing changes.
    if (slot < n) slots[slot] = (slots[slot] + v) % 65536;
    return slots;
}

TEST(RawReader, TheSampleFolderReadsLikeItsTiffRadiograph) {
    sample::Options o;
    o.lengthMm = 150;
    o.writeOptical = false;
    TempDir dir;
    ASSERT_TRUE(sample::WriteSection(dir.path(), o));
    auto m = NewClearedModel();
    FakeUi ui;
    ASSERT_EQ(ReadTiffPath(*m, ui, ImageKind::Radiograph, dir.file("radiograph.tif")), 1);
    ASSERT_EQ(ReadCoreDetails(*m, ui), 1);
    const RadiographImage& r = *m->pRadiograph[0];
    // A copy is needed because r names the record in slot 0, which is emptied and filled again by
    // the raw read; the width and height are saved for the same reason.
    const std::vector<uint16_t> tiff(r.pSamples.data(), r.pSamples.data() + r.pSamples.size());
    const int tiffWidth = r.nWidth, tiffHeight = r.nHeight;
    EXPECT_EQ(std::string(m->pCurSection->szStepSize), "200 microns");

    FreeImages(*m);
    ClearModel(*m);
    // Set again after ClearModel, because the folder belongs to the model that was just reset and
    // ReadCoreDetails takes no path.
    SetText(m->defaults.szLastFolder, dir.path());
    ASSERT_EQ(ReadRawPath(*m, ui, false, dir.file(o.rawName)), 1);
    ASSERT_EQ(ReadCoreDetails(*m, ui), 1);
    EXPECT_TRUE(ui.messages.empty());
    ASSERT_EQ(r.nWidth, tiffWidth);
    ASSERT_EQ(r.nHeight, tiffHeight * 5);
    int mismatches = 0;
    for (int i = 0; i < tiffHeight; ++i)
        for (int c = 0; c < tiffWidth; ++c)
            mismatches +=
                r.pSamples[std::size_t(i) * 5 * r.nWidth + c] != tiff[std::size_t(i) * tiffWidth + c];
    EXPECT_EQ(mismatches, 0);
    // One data point per raw value, over the same length as the TIFF's rows.
    EXPECT_EQ(r.nHeight / m->misc.nRowsPerDataPoint, tiffHeight);
}

TEST(RawReader, DecodeMatchesThePlainRuleOnRandomText) {
    // Long lines of mixed value lengths and separators, so that runs cross
    // every position of the 16-byte blocks and reach the end of the text.
    sample::Rng rng(7);
    // TAB is listed four times to make it the most frequent separator, 4 in 11.
    const char separators[] = {'\t', '\t', '\t', '\t', ' ', '.', '-', 'e', '\r', '\0', '\xff'};
    for (int round = 0; round < 40; ++round) {
        SCOPED_TRACE(round);
        const std::size_t n = std::size_t(rng.integer(1, 60));
        const int G = rng.integer(1, 3), width = rng.integer(1, 9);
        std::string text, first;
        // The first line has exactly n TABs, so it agrees with the n that is handed to the
        // decoder.
        for (std::size_t i = 0; i < n; ++i) first += std::to_string(rng.integer(0, 99999)) + "\t";
        std::vector<std::string> lines{first};
        for (int l = 1; l < width * G; ++l) {
            std::string line;
            // Up to five values too many, or none at all. With 0 to 12 digits a value may be empty
            // or too large for 32 bits, which tests the modulo rule.
            const int values = rng.integer(0, int(n) + 5);
            for (int i = 0; i < values; ++i) {
                const int digits = rng.integer(0, 12);
                for (int d = 0; d < digits; ++d) line += char('0' + rng.integer(0, 9));
                line += separators[rng.integer(0, int(sizeof separators) - 1)];
            }
            lines.push_back(line);
        }
        for (const std::string& l : lines) text += l + "\n";
        if (round % 2) text.pop_back();  // the last line may end at the text's end

        RadiographImage r;
        r.nWidth = width;
        r.nHeight = int(n) * 3;
        // DecodeRawText is called directly here, so the test has to set the size and allocate the
        // samples that ReadRawPath would otherwise prepare.
        ASSERT_TRUE(r.pSamples.allocate(std::size_t(width) * r.nHeight));
        ASSERT_GE(DecodeRawText(text.data(), text.size(), n, 3, G, r), 0);
        for (int k = 0; k < width; ++k) {
            std::vector<uint32_t> sum(n, 0);
            // Group k is made of lines k * G to k * G + G - 1, added modulo 65536 like the
            // decoder's sums.
            for (int g = 0; g < G; ++g) {
                const std::vector<uint32_t> v = ReferenceLine(lines[std::size_t(k * G + g)], n);
                for (std::size_t i = 0; i < n; ++i) sum[i] = (sum[i] + v[i]) % 65536;
            }
            // Only the first of the three rows of a value is compared, as it carries no
            // interpolation. Group k belongs in column width - 1 - k: with nine columns, group 0
            // is in column 8.
            for (std::size_t i = 0; i < n; ++i)
                ASSERT_EQ(r.pSamples[i * 3 * width + std::size_t(width - 1 - k)], sum[i])
                    << "group " << k << " value " << i;
        }
    }
}

}  // namespace
