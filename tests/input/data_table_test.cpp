/*
 * Text tables are passed to ParseDataTable, and the DataTable or TableError it fills in is
 * compared with expected values. Accepted and refused inputs are listed as cases, so a new form
 * usually needs just another entry. Later tests take parsed tables further: TableStep supplies the
 * row spacing that ResampleTableColumn uses to tell a gap from neighbouring rows, and
 * TableDepthsAreAbsolute decides which zero the depths are counted from. Depths are in millimetres
 * after parsing, whatever unit the text used, and a missing cell is NaN.
 */
#include "input/data_table.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

// One accepted input and the table it must give. The depth column is left out of names and values,
// so the cell at row r and column c is values[r * names.size() + c].
struct ReadCase {
    const char* what;
    std::string text;
    TableDelimiter delimiter;
    std::vector<std::string> names;
    std::vector<double> depthsMm;
    // Row by row; NaN for a missing cell.
    std::vector<float> values;
};

const float kNaN = std::nanf("");

// Latin-1 text as UTF-16 with its byte order mark, little- or big-endian.
std::string Utf16(std::string_view latin1, bool bigEndian) {
    // Latin-1 codes equal the first 256 Unicode code points, so a character becomes one 16-bit
    // unit with a zero high byte. The letter d (0x64) is written as 64 00 in little-endian order
    // and as 00 64 in big-endian order.
    std::string out = bigEndian ? "\xFE\xFF" : "\xFF\xFE";
    for (char c : latin1) {
        if (bigEndian) out += '\0';
        out += c;
        if (!bigEndian) out += '\0';
    }
    return out;
}

// Expected depths show the unit rules: "Depth (cm)" turns 1.0 into 10, a units line with m turns
// 0.001 into 1, mbsf turns 1.25 into 1250, and a depth with no unit stays as it is. The unit may
// stand in the name or on the line below it.
std::vector<ReadCase> ReadCases() {
    // Some edge cases: 1e30 is kept while 1e40, inf and -1.1e30 become missing. Rows are ordered
    // by depth, and the two rows at depth 1 both stay, in file order (10, then 11). A numeric line
    // such as 2023,10,5 before the header counts as preamble. An empty last column made by
    // trailing delimiters is dropped.
    return {
        {"comma",
         "depth,Fe,Ti\n0,1,2\n1.5,3e2,-4\n",
         TableDelimiter::Comma,
         {"Fe", "Ti"},
         {0, 1.5},
         {1, 2, 300, -4}},
        {"tab, CRLF",
         "Depth\tFe\tTi\r\n0\t1\t2\r\n1\t3\t4\r\n",
         TableDelimiter::Tab,
         {"Fe", "Ti"},
         {0, 1},
         {1, 2, 3, 4}},
        {"semicolon with decimal commas",
         "depth;Fe;Ti\n0,5;1,25;2\n1,5;3;+4,5\n",
         TableDelimiter::Semicolon,
         {"Fe", "Ti"},
         {0.5, 1.5},
         {1.25, 2, 3, 4.5}},
        {"runs of spaces, unit in brackets",
         "  Depth (cm)   Fe     Ti\n   1.0   10  20\n   2.0   11  21\n",
         TableDelimiter::Spaces,
         {"Fe", "Ti"},
         {10, 20},
         {10, 20, 11, 21}},
        {"instrument preamble and comments",
         "Scanner XRF run 12\nSite,Core,Section\nA,12,3\n# settings\n2023,10,5\ndepth_cm,Fe,Ti\n# "
         "rows\n0.5,1,2\n",
         TableDelimiter::Comma,
         {"Fe", "Ti"},
         {5},
         {1, 2}},
        {"units line",
         "Position,Fe,Ti\nm,cps,cps\n0.001,1,2\n0.002,3,4\n",
         TableDelimiter::Comma,
         {"Fe", "Ti"},
         {1, 2},
         {1, 2, 3, 4}},
        {"units line with brackets, name without unit",
         "depth;Fe\n[cm];[ppm]\n1;5\n",
         TableDelimiter::Semicolon,
         {"Fe"},
         {10},
         {5}},
        {"depth in metres below sea floor",
         "Depth mbsf\tFe\n1.25\t1\n",
         TableDelimiter::Tab,
         {"Fe"},
         {1250},
         {1}},
        {"depth in metres in the name",
         "Fe,Depth (m),Ti\n1,0.5,2\n",
         TableDelimiter::Comma,
         {"Fe", "Ti"},
         {500},
         {1, 2}},
        {"missing and non-numeric cells, values beyond 1e30",
         "depth,Fe,Ti\n0,,2\n1,n/a,4\n2,5,\n3,1e40,inf\n4,1e30,-1.1e30\n",
         TableDelimiter::Comma,
         {"Fe", "Ti"},
         {0, 1, 2, 3, 4},
         {kNaN, 2, kNaN, 4, 5, kNaN, kNaN, kNaN, 1e30f, kNaN}},
        {"rows without a depth are left out, rows sorted by depth",
         "depth,Fe\n2,20\n,5\nx,6\n1,10\n1,11\n",
         TableDelimiter::Comma,
         {"Fe"},
         {1, 1, 2},
         {10, 11, 20}},
        {"quoted fields",
         "\"depth\",\"Fe, total\",\"say \"\"hi\"\"\"\n\"0\",\"1.5\", \"2\"\n",
         TableDelimiter::Comma,
         {"Fe, total", "say \"hi\""},
         {0},
         {1.5, 2}},
        {"byte order mark",
         "\xEF\xBB\xBF"
         "depth,Fe\n0,1\n",
         TableDelimiter::Comma,
         {"Fe"},
         {0},
         {1}},
        {"Windows-1252 name", "depth,\xB5m Fe\n0,1\n", TableDelimiter::Comma, {"\xC2\xB5m Fe"}, {0}, {1}},
        {"UTF-16, little-endian",
         Utf16("depth\t\xB5m\r\n0\t1\r\n", false),
         TableDelimiter::Tab,
         {"\xC2\xB5m"},
         {0},
         {1}},
        {"UTF-16, big-endian",
         Utf16("depth;Fe\n0,5;1\n", true),
         TableDelimiter::Semicolon,
         {"Fe"},
         {0.5},
         {1}},
        {"UTF-8 name", "depth,S\xC3\xA4ule\n0,1\n", TableDelimiter::Comma, {"S\xC3\xA4ule"}, {0}, {1}},
        {"old Mac line ends", "pos\tFe\r0\t1\r2\t3\r", TableDelimiter::Tab, {"Fe"}, {0, 2}, {1, 3}},
        {"trailing delimiters", "depth,Fe,\n0,1,\n1,2\n", TableDelimiter::Comma, {"Fe"}, {0, 1}, {1, 2}},
    };
}

TEST(DataTable, ReadsEachForm) {
    for (const ReadCase& c : ReadCases()) {
        SCOPED_TRACE(c.what);
        DataTable t;
        TableError e;
        // The second argument limits the data columns; these cases have at most two, so 100 never
        // cuts one off.
        ASSERT_TRUE(ParseDataTable(c.text, 100, t, e)) << TableErrorText(e);
        EXPECT_EQ(t.delimiter, c.delimiter);
        EXPECT_EQ(t.columnNames, c.names);
        // The sizes are asserted, here and for the values, because the loops index both vectors
        // and a shorter expectation would be read past its end.
        ASSERT_EQ(t.depths.size(), c.depthsMm.size());
        for (std::size_t i = 0; i < t.depths.size(); ++i) EXPECT_NEAR(t.depths[i], c.depthsMm[i], 1e-9) << i;
        ASSERT_EQ(t.values.size(), c.values.size());
        for (std::size_t i = 0; i < t.values.size(); ++i) {
            // NaN compares unequal even to itself, so missing cells need their own check.
            if (std::isnan(c.values[i]))
                EXPECT_TRUE(std::isnan(t.values[i])) << i << ": " << t.values[i];
            else
                EXPECT_FLOAT_EQ(t.values[i], c.values[i]) << i;
        }
    }
}

// One refused input, with the full text that TableErrorText must give. looksLikeTable separates a
// damaged table from a file that merely is not one: prose and a lone header both report "no
// numeric rows", but just the header is marked as a table.
struct ErrorCase {
    const char* what;
    std::string text;
    std::string message;
    bool looksLikeTable;
};

TEST(DataTable, RefusesWithLineAndReason) {
    const std::vector<ErrorCase> cases = {
        {"empty", "", "empty file", false},
        {"blank lines and comments only", "\n  \n# nothing\n", "empty file", false},
        {"binary", std::string("\x89PNG\r\n\x1a\n\0\0\0\rIHDR", 16), "binary data", false},
        {"no depth column", "Fe,Ti\n1,2\n3,4\n", "no depth column", false},
        {"numbers without a header", "1,2\n3,4\n", "no depth column", false},
        {"prose", "Notes on the core.\nSplit on Monday, scanned Tuesday.\n", "no numeric rows", false},
        {"header without rows", "depth,Fe,Ti\n", "no numeric rows", true},
        {"short row", "run 5\ndepth,a,b,c,d,e,f\n0,1,2,3,4,5,6\n# c\n1,2,3,4,5,6,7\n\n2,1,2\n3,1,2,3,4,5,6\n",
         "line 7: 3 fields, the header has 7", true},
        {"long row", "depth,Fe\n0,1\n1,2,3\n", "line 3: 3 fields, the header has 2", true},
        {"every row short", "depth,Fe,Ti\n0,1\n1,2\n", "line 2: 2 fields, the header has 3", true},
    };
    for (const ErrorCase& c : cases) {
        SCOPED_TRACE(c.what);
        DataTable t;
        TableError e;
        ASSERT_FALSE(ParseDataTable(c.text, 100, t, e));
        EXPECT_EQ(TableErrorText(e), c.message);
        EXPECT_EQ(e.bLooksLikeTable, c.looksLikeTable);
    }
}

// Cell c of the single row holds the number c. With a limit of 73, columns E0 to E72 stay, 80 - 73
// = 7 are counted as left out, and the last kept cell reads 72. The depth column does not use up
// any of the limit.
TEST(DataTable, KeepsTheColumnsThatFitAndCountTheRest) {
    std::string text = "depth";
    for (int c = 0; c < 80; ++c) text += ",E" + std::to_string(c);
    text += "\n0";
    for (int c = 0; c < 80; ++c) text += "," + std::to_string(c);
    text += "\n";
    DataTable t;
    TableError e;
    ASSERT_TRUE(ParseDataTable(text, 73, t, e));
    ASSERT_EQ(t.columnNames.size(), 73u);
    EXPECT_EQ(t.columnNames.back(), "E72");
    EXPECT_EQ(t.nColumnsLeftOut, 7);
    EXPECT_EQ(t.Value(0, 72), 72.0f);
}

TEST(DataTable, LargeTablesAndLongLines) {
    // 200,000 rows.
    std::string text = "depth (mm)\tFe\tTi\n";
    // Depths run from 0.5 to 199999.5. The largest value, 399998, lies well below 2^24, so a float
    // holds it exactly and the checks below can use plain equality.
    for (int r = 0; r < 200000; ++r)
        text += std::to_string(r) + ".5\t" + std::to_string(r % 977) + "\t" + std::to_string(r * 2) + "\n";
    DataTable t;
    TableError e;
    ASSERT_TRUE(ParseDataTable(text, 73, t, e)) << TableErrorText(e);
    ASSERT_EQ(t.Rows(), 200000u);
    EXPECT_DOUBLE_EQ(t.depths.back(), 199999.5);
    EXPECT_EQ(t.Value(199999, 0), float(199999 % 977));
    EXPECT_EQ(t.Value(199999, 1), float(199999 * 2));

    // A 1 MB line of preamble and a 1 MB cell that is no number.
    const std::string mb(1 << 20, 'x');
    // The same table and error objects are used again, so the row count of 2 also proves that the
    // earlier 200,000 rows are gone. The huge cell becomes a missing value and does not cause its
    // row to be refused.
    text = mb + "\ndepth,Fe,Ti\n0,1," + mb + "\n1,2,3\n";
    ASSERT_TRUE(ParseDataTable(text, 73, t, e)) << TableErrorText(e);
    ASSERT_EQ(t.Rows(), 2u);
    EXPECT_TRUE(std::isnan(t.Value(0, 1)));
    EXPECT_EQ(t.Value(1, 1), 3.0f);
}

TEST(DataTable, ResamplesLinearlyAndLeavesGapsMissing) {
    // Rows every 0.7 mm with a value that is not linear, onto points every 1 mm.
    std::string text = "depth,v\n";
    // Values stay between 40 and 60, so the relative tolerance at the end of the test never
    // shrinks to zero.
    auto f = [](double d) { return 50 + 10 * std::sin(d / 7); };
    for (int r = 0; r <= 300; ++r) {
        char row[64];
        // One decimal writes multiples of 0.7 exactly, and nine significant digits are enough to
        // restore a float without loss.
        std::snprintf(row, sizeof row, "%.1f,%.9g\n", r * 0.7, f(r * 0.7));
        text += row;
    }
    // A gap from 100 mm to 150 mm.
    for (int r = 0; r <= 100; ++r) {
        char row[64];
        std::snprintf(row, sizeof row, "%.1f,%.9g\n", 250 + r * 0.7, f(250 + r * 0.7));
        text += row;
    }
    DataTable t;
    TableError e;
    ASSERT_TRUE(ParseDataTable(text, 73, t, e)) << TableErrorText(e);
    // The single jump between the two runs of rows must not affect the step, which stays the usual
    // 0.7 mm spacing.
    const double step = TableStep(t.depths);
    EXPECT_NEAR(step, 0.7, 1e-9);
    std::vector<float> depths, out(400);
    for (int k = 0; k < 400; ++k) depths.push_back(float(k));
    ResampleTableColumn(t, 0, 0.0, step, depths.data(), 400, out.data());
    for (int k = 0; k < 400; ++k) {
        SCOPED_TRACE(k);
        // The first run ends at 300 * 0.7 = 210 and the second covers 250 to 320. The whole
        // millimetres just outside, 211, 249 and 321, lie 1 mm from the nearest row, more than the
        // 0.7 mm step, so they are missing.
        const bool inTable = (k <= 210) || (k >= 250 && k <= 320);
        if (!inTable) {
            EXPECT_TRUE(std::isnan(out[std::size_t(k)])) << out[std::size_t(k)];
            continue;
        }
        const double origin = k >= 250 ? 250 : 0;
        // The small addition keeps a point that lies on a row from being rounded down to the row
        // before: 7 / 0.7 may come out just below 10. For k = 1, lo is 1 and the neighbours are at
        // 0.7 and 1.4.
        const int lo = int(std::floor((k - origin) / 0.7 + 1e-9));
        const double a = origin + lo * 0.7, b = origin + (lo + 1) * 0.7;
        // The table stores floats, so the expected neighbours are rounded the same way before
        // interpolating.
        const double fa = float(f(a)), fb = float(f(b));
        // A point on a row takes that row's value alone. At k = 210 this matters, because the
        // table has no row at 210.7 to interpolate towards.
        const double expected = (k - a) < 1e-9 ? fa : fa + (k - a) / (b - a) * (fb - fa);
        EXPECT_NEAR(out[std::size_t(k)], expected, 1e-6 * std::fabs(expected));
    }
}

// Near the edge of a gap a point takes the nearer row within one step, and
// nothing beyond it; a missing cell is bridged by its neighbours.
TEST(DataTable, ResamplesAtTheEdgesOfGaps) {
    DataTable t;
    TableError e;
    ASSERT_TRUE(ParseDataTable("depth,v\n0,1\n1,2\n2,\n3,4\n4,5\n10,7\n", 73, t, e));
    const std::vector<float> depths = {2.0f, 4.5f, 5.0f, 5.5f, 7.0f, 9.2f, 10.9f, 11.5f};
    std::vector<float> out(depths.size());
    // The step is 1 mm here. Depth 5.5 is 1.5 mm from the row at 4 and 4.5 mm from the row at 10,
    // so it stays missing; 9.2 and 10.9 are within 1 mm of the row at 10 and take its 7.
    ResampleTableColumn(t, 0, 0.0, TableStep(t.depths), depths.data(), int(depths.size()), out.data());
    EXPECT_FLOAT_EQ(out[0], 3.0f);  // between 1 and 3 across the missing cell
    EXPECT_FLOAT_EQ(out[1], 5.0f);
    EXPECT_FLOAT_EQ(out[2], 5.0f);  // one step from the last row
    EXPECT_TRUE(std::isnan(out[3]));
    EXPECT_TRUE(std::isnan(out[4]));
    EXPECT_FLOAT_EQ(out[5], 7.0f);
    EXPECT_FLOAT_EQ(out[6], 7.0f);
    EXPECT_TRUE(std::isnan(out[7]));
}

TEST(DataTable, AbsoluteDepthsAreTheOnesTheScaleShows) {
    DataTable t;
    TableError e;
    ASSERT_TRUE(ParseDataTable("depth (cm),v\n100,1\n105,2\n110,3\n", 73, t, e));
    // The rows lie at 1000, 1050 and 1100 mm. A section starting at 1000 with a length of 100
    // holds all three as absolute depths and none as depths below its top, which would have to lie
    // between 0 and 100.
    EXPECT_TRUE(TableDepthsAreAbsolute(t, 1000, 100));
    // With a start of 0 both readings cover the same range, and the tie counts as not absolute.
    EXPECT_FALSE(TableDepthsAreAbsolute(t, 0, 2000));
    // Where both ranges hold rows, the one that holds more wins.
    EXPECT_FALSE(TableDepthsAreAbsolute(t, 1050, 1100));
    // From 1040 over 1010 mm the absolute range holds 1050 and 1100, while 0 to 1010 holds just
    // the row at 1000, so absolute wins by two to one. In the check before it, the relative range
    // wins by three to two.
    EXPECT_TRUE(TableDepthsAreAbsolute(t, 1040, 1010));
}

}  // namespace
