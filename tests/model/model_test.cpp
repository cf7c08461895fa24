/*
 * Checks the state in which FreeImages and ClearModel leave a model, and the helpers beneath it:
 * HeapArray, the DIB and display bitmap code, SetText and RoundToInt. The clearing tests begin
 * with NewClearedModel, write distinctive values, clear again and compare, so a value that is kept
 * can be told from one that is reset. Clearing also has to put the current-section, optical and
 * radiograph pointers back on section 0, because the data is reached through them afterwards.
 */
#include "model/model.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <memory>

#include "test_support.h"

// The odd values have a purpose: 7 in bShowSectionName shows that a flag is kept as it is and not
// reduced to 1, while 12.5 in the same block must go back to 0.
TEST(ClearModel, WhatSurvivesNew) {
    auto m = NewClearedModel();

    m->misc.bShowRadiograph = 1;
    m->misc.bShowOptical = 0;
    m->misc.bShowCoreName = 1;
    m->misc.bShowSectionName = 7;
    m->misc.fXrfStartCoord = 12.5f;
    m->misc.image[5000] = 3;
    m->defaults.nWindowX = 77;
    m->elements.elementEntry[0] = 1;
    m->pCurSection->nPoints = 500;
    m->pCurSection->ElementValue(1, 10) = 4.0f;
    SetText(m->pCurSection->szCoreNo, "GeoB 1234");
    m->Section(11).nPoints = 3;
    m->display.nZoom = 8;
    m->display.bOverlayOr = 1;
    m->display.nPlots = 1;
    ASSERT_TRUE(m->pCurOptical->pPixels.allocate(100));

    // The pixels are checked between the two calls, so their release is credited to FreeImages and
    // not to ClearModel.
    FreeImages(*m);
    EXPECT_TRUE(m->pCurOptical->pPixels.empty());
    ClearModel(*m);

    EXPECT_EQ(m->misc.bShowRadiograph, 1);
    EXPECT_EQ(m->misc.bShowOptical, 0);
    EXPECT_EQ(m->misc.bShowSectionName, 7);
    EXPECT_EQ(m->misc.fXrfStartCoord, 0.0f);
    EXPECT_EQ(m->misc.image[5000], 0);
    EXPECT_EQ(m->misc.nRowsPerDataPoint, 5);
    EXPECT_EQ(m->misc.nLinesPerColumn, 2);
    EXPECT_EQ(m->defaults.nWindowX, 77);
    EXPECT_EQ(m->elements.elementEntry[0], 1);

    EXPECT_EQ(m->pCurSection, &m->Section(0));
    EXPECT_EQ(m->pCurOptical, &m->Section(0).optical);
    for (int r = 0; r < kMaxRadiographs; ++r) EXPECT_EQ(m->pRadiograph[r], &m->Section(0).radiograph[r]);
    EXPECT_EQ(m->pCurRadiograph, m->pRadiograph[0]);
    EXPECT_EQ(m->pCurSection->nPoints, 0);
    EXPECT_EQ(m->pCurSection->ElementValue(1, 10), 0.0f);
    EXPECT_EQ(m->pCurSection->szCoreNo[0], '\0');
    EXPECT_EQ(m->Section(11).nPoints, 0);

    EXPECT_EQ(m->display.nZoom, 1);
    EXPECT_EQ(m->display.nSections, 1);
    EXPECT_EQ(m->display.nCurSection, 0);
    EXPECT_EQ(m->display.bInfoOnPlot, 1);
    EXPECT_EQ(m->display.bSectionDividers, 1);
    EXPECT_EQ(m->display.bSectionTitlesAll, 1);
    EXPECT_EQ(m->display.bOverlayOr, 0);
    EXPECT_EQ(m->display.nPlots, 0);
}

// The element tables are given back page by page rather than overwritten:
// whatever was written anywhere in any section, and again after a clear,
// every element reads zero afterwards.
TEST(ClearModel, ElementTablesOfEverySectionReadZeroAgain) {
    auto m = NewClearedModel();
    const std::size_t n = CoreSection{}.fElementData.size();
    // The second round writes into tables that have already been given back once, so a clear that
    // works only the first time fails here.
    for (int round = 0; round < 2; ++round) {
        for (int s = 0; s < kMaxSections; ++s) {
            auto& e = m->Section(s).fElementData;
            e[0] = 1.0f;
            // The middle index moves on by one with each section, so the sections are not dirtied
            // at one common spot.
            e[n / 2 + std::size_t(s)] = -2.0f;
            e[n - 1] = 3.0f;
            m->Section(s).fPointDepth[kMaxPoints - 1] = 4.0f;
        }
        ClearModel(*m);
        for (int s = 0; s < kMaxSections; ++s) {
            const auto& e = m->Section(s).fElementData;
            ASSERT_TRUE(std::all_of(e.begin(), e.end(), [](float v) { return v == 0.0f; }))
                << "round " << round << ", section " << s;
            EXPECT_EQ(m->Section(s).fPointDepth[kMaxPoints - 1], 0.0f);
        }
    }
}

// Zeroed memory is zero even when it comes back from a block that was
// written and released just before.
TEST(HeapArray, ZeroedAllocationOverReleasedMemoryIsZero) {
    constexpr std::size_t kCount = 3u << 20;
    for (int round = 0; round < 3; ++round) {
        HeapArray<uint32_t> dirty;
        ASSERT_TRUE(dirty.allocate(kCount));
        std::fill(dirty.data(), dirty.data() + kCount, 0xDEADBEEFu);
        // Released before the next request of the same size (12 MiB), so that the allocator can
        // hand the dirty block straight back.
        dirty.release();
        HeapArray<uint32_t> zeroed;
        ASSERT_TRUE(zeroed.allocateZeroed(kCount));
        ASSERT_EQ(zeroed.size(), kCount);
        EXPECT_TRUE(std::all_of(zeroed.data(), zeroed.data() + kCount, [](uint32_t v) { return v == 0; }));
    }
    HeapArray<uint8_t> none;
    EXPECT_TRUE(none.allocateZeroed(0));
    EXPECT_TRUE(none.empty());
    // A request for SIZE_MAX bytes cannot be met: it returns false and leaves the array empty,
    // whereas a request for 0 succeeds and is empty too.
    EXPECT_FALSE(none.allocate(SIZE_MAX));
    EXPECT_TRUE(none.empty());
}

TEST(FreeImages, NothingReadReleasesNothing) {
    auto m = NewClearedModel();
    FreeImages(*m);
    EXPECT_TRUE(m->pCurOptical->hDib.empty());
    EXPECT_EQ(m->display.nSections, 1);
}

TEST(Dib, HeaderAndDisplayBitmap) {
    HeapArray<uint8_t> dib;
    ASSERT_TRUE(AllocateDib(dib, 3, 2));
    // Three pixels take 9 bytes, padded to a multiple of four: 12. Two such rows after the 40-byte
    // header make 64 bytes.
    EXPECT_EQ(DibStride(3), 12);
    EXPECT_EQ(dib.size(), 40u + 24u);
    EXPECT_EQ(dib[0], 40);
    // A negative height in the header marks the rows as stored top down, so row 1 starts 12 bytes
    // into the pixels.
    EXPECT_EQ(int32_t(dib[8] | (dib[9] << 8) | (dib[10] << 16) | (dib[11] << 24)), -2);
    EXPECT_EQ(dib[14], 24);
    uint8_t* px = DibBits(dib);
    px[12 + 3] = 1;  // row 1, pixel 1: B
    px[12 + 4] = 2;  // G
    px[12 + 5] = 3;  // R
    DisplayBitmap bm;
    ASSERT_TRUE(MakeDisplayBitmap(dib, 3, 2, bm));
    // The display bitmap has no row padding: row 1, pixel 1 is at 1 * 3 + 1. Blue ends up in the
    // lowest byte and the top byte is filled with 0xFF.
    EXPECT_EQ(bm.bits[3 + 1], 0xFF030201u);
    EXPECT_EQ(bm.bits[0], 0xFF000000u);
}

TEST(Text, SetTextCutsAtCapacity) {
    char buf[8];
    SetText(buf, "0123456789");
    EXPECT_STREQ(buf, "0123456");
    EXPECT_EQ(TextLength(buf), 7u);
    EXPECT_EQ(RoundToInt(2.5), 3);
    // A half goes up, not away from zero: -2.5 + 0.5 has the floor -2, and -2.6 + 0.5 = -2.1 has
    // the floor -3.
    EXPECT_EQ(RoundToInt(-2.5), -2);
    EXPECT_EQ(RoundToInt(-2.6), -3);
}

// Values beyond the 32-bit range saturate and NaN gives 0 instead of an
// undefined conversion.
TEST(RoundToInt, RoundsHalfUpAndSaturates) {
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double x;
        int32_t expected;
    } cases[] = {
        {2.5, 3},
        {-2.5, -2},
        {-2.6, -3},
        {2147483646.4, 2147483646},
        {2147483646.5, INT32_MAX},
        {2147483647.0, INT32_MAX},
        {1e11, INT32_MAX},
        {inf, INT32_MAX},
        {-2147483648.0, INT32_MIN},
        {-2147483648.6, INT32_MIN},
        {-1e11, INT32_MIN},
        {-inf, INT32_MIN},
        {std::numeric_limits<double>::quiet_NaN(), 0},
    };
    for (const auto& c : cases) EXPECT_EQ(RoundToInt(c.x), c.expected) << c.x;
}
