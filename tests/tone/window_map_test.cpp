/*
 * Checks that drawing an image straight into a window buffer gives the same pixels as mapping the
 * whole image first and then picking the ones shown. Both tests fill an image with repeatable
 * pseudo-random samples, run the window mapper into a plain array of 32-bit pixels and compare it
 * with the bitmap the whole-image function leaves in hBitmap. The radiograph test builds that
 * reference before mapping. The photograph test builds it afterwards, so that the mapper is the
 * first to meet the limits just set.
 */
#include "tone/window_map.h"

#include <gtest/gtest.h>

#include <vector>

#include "test_support.h"
#include "tone/colour_balance.h"
#include "tone/grey_map.h"

namespace {

// Steps a linear congruential generator held in the caller's s. The shift keeps the top 31 bits,
// because the low bits of such a generator modulo 2^64 repeat after short periods.
uint64_t Next(uint64_t& s) {
    s = s * 6364136223846793005ull + 1442695040888963407ull;
    return s >> 33;
}

// Every window pixel equals the whole-image map at the source pixel it shows.
TEST(WindowMap, RadiographWindowMatchesTheWholeGreyMapAtEverySampledPixel) {
    auto m = NewClearedModel();
    RadiographImage& r = *m->pCurRadiograph;
    const int w = 37, h = 53;
    ASSERT_TRUE(AllocateRadiographImage(r, w, h));
    uint64_t s = 7;
    for (std::size_t i = 0; i < r.pSamples.size(); ++i) r.pSamples[i] = uint16_t(Next(s) % 3000);
    r.nMaxValue = 2999;
    r.rgRegion[0] = {0, 0, w - 1, h - 1, 200, 2500};
    r.rgRegion[1] = {3, 4, 20, 30, 1000, 1100};
    r.rgRegion[2] = {10, 10, 100, 100, 2000, 100};  // over the bottom right: clipped, inverted
    r.rgRegion[4] = {-5, -5, 5, 5, 0, 2147483647};  // partly outside
    r.rgRegion[6] = {0, 0, 0, 0, 1, 2};             // unused
    // One cache serves every limit and case below, so a table kept for outdated limits would show
    // up as a wrong pixel. Going back to 1000 after 1050 tests this in both directions.
    GreyTableCache tables;
    for (int32_t lower1 : {1000, 1050, 1000}) {  // a limit dragged: the tables of the others are kept
        r.rgRegion[1].nLower = lower1;
        ASSERT_TRUE(ApplyRadiographGreyMap(*m, r));
        // A copy, so the reference stays fixed whatever the mapper does with r.
        const std::vector<uint32_t> whole(r.hBitmap.bits.data(), r.hBitmap.bits.data() + std::size_t(w) * h);

        struct Case {
            Rect src;
            int drawW, drawH, clipW, clipH;
        };
        const Case cases[] = {
            {{0, 0, w, h}, 74, 120, 74, 120},        // enlarged, as the radiograph window draws it
            {{0, 0, w, h}, 20, 25, 20, 25},          // reduced
            {{5, 7, 30, 40}, 60, 50, 33, 20},        // part of the image, clipped by the window
            {{-10, -10, 100, 100}, 40, 40, 40, 40},  // a source beyond the image is held inside it
        };
        for (const Case& k : cases) {
            // Each row has three pixels more than the clip width. The fill pattern in them reveals
            // a write past the clip.
            std::vector<uint32_t> out(std::size_t(k.clipW + 3) * k.clipH, 0x12345678u);
            WindowTarget t{out.data(), k.clipW + 3, k.drawW, k.drawH, k.clipW, k.clipH};
            ASSERT_TRUE(MapRadiographToWindow(r, k.src, t, tables));
            const Rect src{std::max(k.src.left, 0), std::max(k.src.top, 0), std::min(k.src.right, w),
                           std::min(k.src.bottom, h)};
            for (int y = 0; y < k.clipH; ++y) {
                // The scale comes from the drawn size, not the clip. In the third case column x =
                // 32 shows source column 5 + 32 * 25 / 60 = 18, although the window ends there.
                const int sy = src.top + y * (src.bottom - src.top) / k.drawH;
                for (int x = 0; x < k.clipW; ++x) {
                    const int sx = src.left + x * (src.right - src.left) / k.drawW;
                    ASSERT_EQ(out[std::size_t(y) * t.stride + x], whole[std::size_t(sy) * w + sx])
                        << x << "," << y << " of " << k.drawW << "x" << k.drawH;
                }
                for (int x = k.clipW; x < t.stride; ++x)
                    EXPECT_EQ(out[std::size_t(y) * t.stride + x], 0x12345678u);
            }
        }
    }
    // Nothing to map: no image, or an empty source.
    std::vector<uint32_t> out(16);
    // Held inside the image, this source runs from column w to column w and so has no width.
    EXPECT_FALSE(
        MapRadiographToWindow(r, Rect{w, 0, w + 5, h}, WindowTarget{out.data(), 4, 4, 4, 4, 4}, tables));
    RadiographImage empty;
    EXPECT_FALSE(
        MapRadiographToWindow(empty, Rect{0, 0, 4, 4}, WindowTarget{out.data(), 4, 4, 4, 4, 4}, tables));
}

TEST(WindowMap, PhotographWindowMatchesTheWholeColourBalance) {
    struct Settings {
        int32_t lower, upper, red, green, blue;
    };
    const Settings settings[] = {
        {0, 256, 0, 0, 0}, {64, 192, 0, 0, 0}, {0, 256, 64, 0, 0}, {30, 30, 10, 20, 30}, {200, 50, 0, 0, 128},
    };
    auto m = NewClearedModel();
    OpticalImage& o = *m->pCurOptical;
    const int w = 29, h = 41;
    o.nWidth = w;
    o.nHeight = h;
    // Rows are padded: 29 pixels take 87 bytes of an 88-byte stride.
    ASSERT_TRUE(o.pPixels.allocateZeroed(std::size_t(DibStride(w)) * h));
    uint64_t s = 3;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < 3 * w; ++x) o.pPixels[std::size_t(y) * DibStride(w) + x] = uint8_t(Next(s));
    for (const Settings& k : settings) {
        o.nLower = k.lower;
        o.nUpper = k.upper;
        o.nRed = k.red;
        o.nGreen = k.green;
        o.nBlue = k.blue;
        std::vector<uint32_t> out(30 * 50);
        ASSERT_TRUE(MapOpticalToWindow(o, Rect{0, 0, w, h}, WindowTarget{out.data(), 30, 30, 50, 30, 50}));
        const int32_t upperSeen = o.nUpper;
        ASSERT_TRUE(ApplyOpticalColourBalance(*m, o));
        // Fails if the mapper left equal limits as they were and the whole-image balance then had
        // to move them.
        EXPECT_EQ(o.nUpper, upperSeen);  // equal limits separated the same way
        for (int y = 0; y < 50; ++y)
            for (int x = 0; x < 30; ++x)
                ASSERT_EQ(out[std::size_t(y) * 30 + x],
                          o.hBitmap.bits[std::size_t(y * h / 50) * w + x * w / 30])
                    << k.lower << " " << x << "," << y;
    }
}

}  // namespace
