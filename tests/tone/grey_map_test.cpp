#include "tone/grey_map.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

std::unique_ptr<Model> MakeModel() {
    auto m = NewClearedModel();
    m->misc.nRowsPerDataPoint = 1;
    return m;
}

// A radiograph of w x h samples given row-major.
void FillRadiograph(RadiographImage& r, int32_t w, int32_t h, const std::vector<uint16_t>& samples) {
    ASSERT_TRUE(AllocateRadiographImage(r, w, h));
    ASSERT_EQ(samples.size(), std::size_t(w) * std::size_t(h));
    std::copy(samples.begin(), samples.end(), r.pSamples.data());
    r.nMaxValue = *std::max_element(samples.begin(), samples.end());
}

uint8_t DibGrey(const RadiographImage& r, int x, int y) {
    const uint8_t* p = DibBits(r.hDib) + std::size_t(DibStride(r.nWidth)) * y + 3 * x;
    EXPECT_EQ(p[0], p[1]);
    EXPECT_EQ(p[1], p[2]);
    return p[0];
}

TEST(GreyMap, MapsSamplesThroughTheLimits) {
    struct Case {
        int32_t lower, upper;
        uint16_t sample;
        int grey;
    };
    const Case cases[] = {
        {100, 300, 200, 127},
        {100, 300, 99, 0},
        {100, 300, 300, 255},
        {100, 300, 500, 255},
        {500, 500, 499, 0},
        {500, 500, 500, 0},
        {500, 500, 501, 255},
        {300, 100, 200, 127},
        {300, 100, 100, 255},
        {300, 100, 301, 0},
        {0, 65535, 65535, 255},
        // Limits far apart must not overflow: (65535 + 2^31 - 1) * 255 does in 32 bits.
        {-2147483647, 2147483647, 65535, 127},
    };
    auto m = MakeModel();
    RadiographImage& r = *m->pCurRadiograph;
    for (const Case& c : cases) {
        FillRadiograph(r, 1, 1, {c.sample});
        r.rgRegion[0].nLower = c.lower;
        r.rgRegion[0].nUpper = c.upper;
        ASSERT_TRUE(ApplyRadiographGreyMap(*m, r));
        EXPECT_EQ(DibGrey(r, 0, 0), c.grey) << c.lower << ".." << c.upper << " sample " << c.sample;
        EXPECT_EQ(r.hBitmap.bits[0], 0xFF000000u | uint32_t(c.grey) * 0x010101u);
    }
}

TEST(GreyMap, RegionsOverrideEntryZeroButNeverTheLastRowOrColumn) {
    auto m = MakeModel();
    RadiographImage& r = *m->pCurRadiograph;
    const int w = 5, h = 6;
    FillRadiograph(r, w, h, std::vector<uint16_t>(w * h, 200));
    r.rgRegion[0] = {0, 0, w - 1, h - 1, 0, 400};  // 200 -> 127
    r.rgRegion[2] = {1, 2, 100, 100, 0, 200};      // 200 -> 255, clipped to col < 4, row < 5
    r.rgRegion[3] = {2, 3, 3, 4, 200, 1000};       // 200 -> 0, drawn after entry 2
    r.rgRegion[5] = {0, 0, 0, 0, 7, 9};            // unused: takes entry 0's limits
    ASSERT_TRUE(ApplyRadiographGreyMap(*m, r));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            int want = 127;
            if (x >= 1 && x < w - 1 && y >= 2 && y < h - 1) want = 255;
            if (x == 2 && y == 3) want = 0;
            EXPECT_EQ(DibGrey(r, x, y), want) << x << "," << y;
            EXPECT_EQ(r.hBitmap.bits[std::size_t(y) * w + x] & 0xFF, uint32_t(want));
        }
    EXPECT_EQ(r.rgRegion[5].nLower, 0);
    EXPECT_EQ(r.rgRegion[5].nUpper, 400);
    EXPECT_EQ(r.rgRegion[1].nUpper, 400);
    // Row padding stays zero: 5 pixels take 15 of 16 bytes.
    for (int y = 0; y < h; ++y) EXPECT_EQ(DibBits(r.hDib)[std::size_t(DibStride(w)) * y + 15], 0);
}

TEST(GreyMap, RegionLimitsWalkTwoPercentFromEachEnd) {
    // 10,000 samples on a 100 x 101 image (the last row is outside entry 0):
    // 210 at 0, 100 at each of 1..97, then the rest at 98. Lower walk: T =
    // 9,800; after v=0 n=9,790 <= T, so nLower = 0 (v - 1 clamped at v = 0).
    // Upper walk: T = (9,790 / 100) * 98 = 9,506.
    auto m = MakeModel();
    RadiographImage& r = *m->pCurRadiograph;
    const int w = 101, h = 101;
    std::vector<uint16_t> s(std::size_t(w) * h, 5000);  // last row and column: not counted
    std::vector<uint16_t> values;
    values.insert(values.end(), 210, 0);
    for (int v = 1; v <= 97; ++v) values.insert(values.end(), 100, uint16_t(v));
    while (values.size() < 10000) values.push_back(98);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) s[std::size_t(y) * w + x] = values[std::size_t(y) * 100 + x];
    FillRadiograph(r, w, h, s);
    r.nMaxValue = 98;
    r.rgRegion[0] = {0, 0, w - 1, h - 1, 11, 22};
    ComputeRegionLimits(*m, r, 0);
    EXPECT_EQ(r.rgRegion[0].nLower, 0);
    // From the top: count[98] = 10,000 - 210 - 9,700 = 90 -> n = 9,700;
    // 97 -> 9,600; 96 -> 9,500 <= 9,506: nUpper = 97.
    EXPECT_EQ(r.rgRegion[0].nUpper, 97);
    EXPECT_EQ(m->nHistBinWidth, 1);
}

TEST(GreyMap, RegionLimitsCases) {
    struct Case {
        const char* name;
        std::vector<uint16_t> samples;  // one row, plus a padding row and column outside the rectangle
        int32_t maxValue, step;
        int32_t lower, upper;  // expected; 11 and 22 stay when no value qualifies
    };
    std::vector<uint16_t> ramp;
    for (int v = 0; v < 1000; ++v) ramp.push_back(uint16_t(1000 + v));
    std::vector<uint16_t> everyOther;
    for (int v = 0; v < 2000; ++v) everyOther.push_back(v % 2 ? 9000 : uint16_t(1000 + v / 2));
    const Case cases[] = {
        // 1000 samples 1000..1999: T=980, n drops to 980 at v=1019 -> 1018;
        // then T=(980/100)*98=882, n reaches 882 at v=1902 -> 1903.
        {"ramp", ramp, 1999, 1, 1018, 1903},
        // Fewer than 100 samples: T = 0. The lower walk stops below nMaxValue
        // with a sample left, so nLower stays; the upper walk takes the last.
        {"few", {5, 6, 7}, 7, 1, 11, 8},
        // Step 2 counts columns 0, 2, 4, ...: the same ramp, the 9000s never seen.
        {"stepped", everyOther, 9000, 2, 1018, 1903},
        // Nothing counted: walks find n <= T at once.
        {"empty", {}, 50, 1, 0, 51},
    };
    auto m = MakeModel();
    RadiographImage& r = *m->pCurRadiograph;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m->misc.nRowsPerDataPoint = c.step;
        const int w = int(c.samples.size()) + 1;
        std::vector<uint16_t> s(std::size_t(w) * 2, 0);
        std::copy(c.samples.begin(), c.samples.end(), s.begin());
        FillRadiograph(r, w, 2, s);
        r.nMaxValue = c.maxValue;
        r.rgRegion[0] = {0, 0, w - 1, 1, 11, 22};
        ComputeRegionLimits(*m, r, 0);
        EXPECT_EQ(r.rgRegion[0].nLower, c.lower);
        EXPECT_EQ(r.rgRegion[0].nUpper, c.upper);
    }
}

TEST(GreyMap, FinishRadiographCorrectsOffsetBinaryAndSetsRegions) {
    struct Case {
        uint16_t lo, hi;
        uint16_t wantLo;
        int32_t wantMax;
    };
    const Case cases[] = {{33000, 40000, 232, 7232}, {32768, 40000, 32768, 40000}, {32769, 32769, 1, 1}};
    for (const Case& c : cases) {
        auto m = MakeModel();
        FakeUi ui;
        RadiographImage& r = *m->pCurRadiograph;
        FillRadiograph(r, 3, 2, {c.lo, c.hi, c.hi, c.lo, c.hi, c.lo});
        ASSERT_TRUE(FinishRadiograph(*m, ui, r, c.lo));
        EXPECT_EQ(r.pSamples[0], c.wantLo);
        EXPECT_EQ(r.nMaxValue, c.wantMax);
        EXPECT_EQ(r.rgRegion[0].nRight, 2);
        EXPECT_EQ(r.rgRegion[0].nBottom, 1);
        for (int k = 1; k < kMaxContrastRegions; ++k) {
            EXPECT_EQ(r.rgRegion[k].nLower, r.rgRegion[0].nLower);
            EXPECT_EQ(r.rgRegion[k].nUpper, r.rgRegion[0].nUpper);
            EXPECT_EQ(r.rgRegion[k].nRight, 0);
        }
        EXPECT_EQ(r.fRadiographHeightFrac, 1.0f);
        EXPECT_EQ(m->display.nDataRegionRight, 3);
        EXPECT_EQ(m->display.bRecalcPlots, 1);
        EXPECT_EQ(ui.invalidations, 1);
        EXPECT_EQ(r.hBitmap.nWidth, 3);
        EXPECT_EQ(r.hDib.size(), std::size_t(4 * 2 * 3 + 44));
    }
}

}  // namespace
