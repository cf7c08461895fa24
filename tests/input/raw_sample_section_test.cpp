// The synthetic section folders the demos and tests are built on.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "test_support.h"

namespace {

// Sets only the seed and a 60 by 30 mm size, leaving the other options at their defaults, so two
// calls with different arguments differ in the seed alone.
sample::Options Small(uint64_t seed) {
    sample::Options o;
    o.seed = seed;
    o.lengthMm = 60;
    o.widthMm = 30;
    return o;
}

TEST(SampleSection, TheSameSeedWritesTheSameFiles) {
    TempDir a, b, c;
    ASSERT_TRUE(sample::WriteSection(a.path(), Small(3)));
    ASSERT_TRUE(sample::WriteSection(b.path(), Small(3)));
    ASSERT_TRUE(sample::WriteSection(c.path(), Small(4)));
    for (const char* name : {"optical.tif", "radiograph.tif", "radiograph.raw", "document.txt"}) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> first = ReadBytes(a.file(name));
        // Two empty results would compare equal, so the first one must hold bytes before the
        // comparison means anything.
        ASSERT_FALSE(first.empty());
        EXPECT_EQ(first, ReadBytes(b.file(name)));
    }
    // A generator that ignored the seed would pass the loop above; seed 4 has to change both the
    // photograph and the raw counts.
    EXPECT_NE(ReadBytes(a.file("optical.tif")), ReadBytes(c.file("optical.tif")));
    EXPECT_NE(ReadBytes(a.file("radiograph.raw")), ReadBytes(c.file("radiograph.raw")));
}

TEST(SampleSection, PhotographVariantsShowTheSamePixels) {
    sample::Options o = Small(5);
    const sample::Geometry g = sample::MakeGeometry(o);
    const sample::Core core(o);
    int w = 0, l = 0;
    const std::vector<uint8_t> lying = sample::MakeOpticalPixels(core, o, g, w, l);
    // Lying as the scanner writes it: the core axis along the file's width.
    ASSERT_EQ(w, g.opticalAlong);
    ASSERT_EQ(l, g.opticalAcross);
    // The strict inequality matters: with equal sides, a swapped width and length would go
    // unnoticed in the upright checks.
    ASSERT_LT(l, w);

    o.upright = true;
    const std::vector<uint8_t> upright = sample::MakeOpticalPixels(core, o, g, w, l);
    ASSERT_EQ(w, g.opticalAcross);
    ASSERT_EQ(l, g.opticalAlong);
    // Upright is switched off again so that the 16-bit image has the same layout as the lying one
    // and both can be indexed alike.
    o.upright = false;
    o.photo16 = true;
    const std::vector<uint8_t> deep = sample::MakeOpticalPixels(core, o, g, w, l);
    ASSERT_EQ(deep.size(), 2 * lying.size());

    int turned = 0, highBytes = 0;
    for (int t = 0; t < g.opticalAlong; ++t) {       // down the core
        for (int c = 0; c < g.opticalAcross; ++c) {  // across it
            const std::size_t up = (std::size_t(t) * g.opticalAcross + c) * 3;
            // A quarter turn: row t, column c of the upright image is row c, column opticalAlong -
            // 1 - t of the lying one. With opticalAlong 100, the upright pixel at t 0, c 0 is
            // lying pixel 99, at byte 297.
            const std::size_t ly = (std::size_t(c) * g.opticalAlong + (g.opticalAlong - 1 - t)) * 3;
            for (int k = 0; k < 3; ++k) {
                turned += upright[up + k] != lying[ly + k];
                // Each deep sample takes two bytes, low byte first, so the odd byte is the one
                // that must equal the 8-bit sample.
                highBytes += deep[2 * (ly + k) + 1] != lying[ly + k];
            }
        }
    }
    EXPECT_EQ(turned, 0);
    EXPECT_EQ(highBytes, 0);
}

TEST(SampleSection, TheDocumentMatchesTheImages) {
    const sample::Options o = Small(6);
    const sample::Geometry g = sample::MakeGeometry(o);
    EXPECT_EQ(g.opticalAlong, int(std::lround((g.opticalEnd - g.opticalStart) * o.opticalPxPerMm)));
    // Millimetres become microns before the division: a 50 mm scan at 200 micron steps gives 250
    // positions.
    EXPECT_EQ(g.radAlong, int(std::lround((g.xrfEnd - g.xrfStart) * 1000.0 / o.stepMicrons)));
    EXPECT_LT(g.opticalStart, g.xrfStart);
    EXPECT_GT(g.opticalEnd, g.xrfEnd);
    EXPECT_EQ(g.rawLines, g.radAcross * o.rawLinesPerColumn);

    const std::string doc = sample::MakeDocument(o, g);
    for (const char* key : {"Station", "Year", "Voltage", "Current", "Exposure", "camera", "Step size",
                            "XRF exp", "XRF volt", "Tube", "Start coordinate", "Optical Start"})
        EXPECT_NE(doc.find(key), std::string::npos) << key;
    // Finding the key alone would not show that the values are right, so the whole line is
    // matched, with its tabs and both ends of the scan.
    EXPECT_NE(
        doc.find("Start coordinate\t" + sample::FormatMm(g.xrfStart) + "\t" + sample::FormatMm(g.xrfEnd)),
        std::string::npos);
}

TEST(SampleSection, RawGroupSumsStayBelow65536) {
    const sample::Options o = Small(7);
    const sample::Geometry g = sample::MakeGeometry(o);
    const sample::Core core(o);
    const std::string raw = sample::MakeRawText(sample::MakeRadiographCounts(core, o, g), core, o, g);
    // One running total for each value position of a line, added up over the rawLinesPerColumn
    // lines that form a group.
    std::vector<long> sums(std::size_t(g.rawValues), 0);
    long worst = 0;
    std::size_t line = 0, slot = 0;
    long v = 0;
    for (char ch : raw) {
        if (ch >= '0' && ch <= '9') {
            v = v * 10 + (ch - '0');
            continue;
        }
        // Only a tab stores a number; any other non-digit just clears it. "12\t7\t\n" adds 12 to
        // slot 0 and 7 to slot 1, then the newline returns to slot 0.
        if (ch == '\t') sums[slot++] += v;
        v = 0;
        if (ch == '\n') {
            // The totals are measured and cleared only when a group is complete, so the line count
            // checked below also ensures that the last group was included.
            if (++line % std::size_t(o.rawLinesPerColumn) == 0) {
                for (long s : sums) worst = std::max(worst, s);
                std::fill(sums.begin(), sums.end(), 0);
            }
            slot = 0;
        }
    }
    EXPECT_EQ(line, std::size_t(g.rawLines));
    // Without a lower bound, text that yielded no numbers would leave worst at 0 and pass the
    // limit.
    EXPECT_GT(worst, 1000);
    EXPECT_LT(worst, 65536);
}

}  // namespace
