/*
 * Checks how ApplyOpticalColourBalance turns a tiny photograph with its limits and emphases into
 * displayed bytes. Photo owns the model; Set puts in the pixels, an output bitmap and the
 * settings, the call under test fills the bitmap, and Bits reads it back. Set replaces the whole
 * OpticalImage, so one Photo can serve a run of cases with no result carried over.
 */
#include "tone/colour_balance.h"

#include <gtest/gtest.h>

#include <memory>

namespace {

struct Balance {
    int32_t lower, upper, red, green, blue;
};

// A 2 x 1 photograph: pixel 0 holds (b, g, r), pixel 1 holds 0, 128, 255.
struct Photo {
    std::unique_ptr<Model> m = std::make_unique<Model>();
    OpticalImage& o() { return *m->pCurOptical; }

    Photo() {
        AllocateModel(*m);
        ClearModel(*m);
    }
    void Set(uint8_t b, uint8_t g, uint8_t r, const Balance& s) {
        o() = OpticalImage{};
        o().nWidth = 2;
        o().nHeight = 1;
        // Two pixels take 6 bytes and a row is padded to a multiple of 4, hence 8.
        o().pPixels.allocateZeroed(8);
        const uint8_t px[6] = {b, g, r, 0, 128, 255};
        std::memcpy(o().pPixels.data(), px, 6);
        AllocateDib(o().hDib, 2, 1);
        o().nLower = s.lower;
        o().nUpper = s.upper;
        o().nRed = s.red;
        o().nGreen = s.green;
        o().nBlue = s.blue;
    }
    const uint8_t* Bits() { return DibBits(o().hDib); }
};

TEST(ColourBalance, StretchAndEmphasis) {
    struct Case {
        const char* name;
        Balance s;
        uint8_t in[3];  // blue, green, red
        uint8_t out[3];
    };
    // The limits map v to (v - lower) * 256 / (upper - lower), held to 0..255: with 64..192, 65
    // gives 2 and 192 gives 256, held at 255. An emphasis takes its share in 256ths from the other
    // two colours: red 64 turns a blue of 200 into 200 - 50 = 150.
    const Case cases[] = {
        {"as read", {0, 256, 0, 0, 0}, {10, 128, 255}, {10, 128, 255}},
        {"stretch 64..192", {64, 192, 0, 0, 0}, {128, 64, 192}, {128, 0, 255}},
        {"stretch clamps", {64, 192, 0, 0, 0}, {30, 250, 65}, {0, 255, 2}},
        {"red emphasis", {0, 256, 64, 0, 0}, {200, 200, 200}, {150, 150, 200}},
        {"green emphasis", {0, 256, 0, 64, 0}, {200, 200, 200}, {150, 200, 150}},
        {"blue emphasis", {0, 256, 0, 0, 64}, {200, 200, 200}, {200, 150, 150}},
        {"zero or negative emphasis is not subtracted",
         {0, 256, -50, 0, 0},
         {200, 200, 200},
         {200, 200, 200}},
        {"all 128: black", {0, 256, 128, 128, 128}, {255, 255, 255}, {0, 0, 0}},
        {"all 256: black", {0, 256, 256, 256, 256}, {255, 255, 255}, {0, 0, 0}},
        {"inverted limits", {192, 64, 0, 0, 0}, {128, 64, 192}, {128, 255, 0}},
        // Any lower limit at or below 0 with the full upper limit and no
        // emphasis shows the photograph as read.
        {"lower below 0", {-10, 256, 0, 0, 0}, {0, 128, 255}, {0, 128, 255}},
        {"lower far below 0", {-255, 256, 0, 0, 0}, {3, 100, 254}, {3, 100, 254}},
        {"lower below 0, upper below 256", {-10, 246, 0, 0, 0}, {0, 128, 236}, {10, 138, 246}},
    };
    Photo p;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        p.Set(c.in[0], c.in[1], c.in[2], c.s);
        ASSERT_TRUE(ApplyOpticalColourBalance(*p.m, p.o()));
        for (int i = 0; i < 3; ++i) EXPECT_EQ(p.Bits()[i], c.out[i]) << "byte " << i;
        EXPECT_EQ(p.Bits()[6], 0);  // row padding untouched
        // The 32-bit pixel packs opaque alpha, red, green and blue from the high byte down.
        EXPECT_EQ(p.o().hBitmap.bits[0],
                  0xFF000000u | uint32_t(c.out[2]) << 16 | uint32_t(c.out[1]) << 8 | c.out[0]);
        EXPECT_EQ(p.o().pPixels[0], c.in[0]);  // the pixels as read never change
    }
}

TEST(ColourBalance, EqualLimitsAreSeparatedByEight) {
    Photo p;
    p.Set(104, 100, 108, {100, 100, 0, 0, 0});
    ASSERT_TRUE(ApplyOpticalColourBalance(*p.m, p.o()));
    EXPECT_EQ(p.o().nLower, 100);
    EXPECT_EQ(p.o().nUpper, 108);
    EXPECT_EQ(p.Bits()[0], 128);  // (104 - 100) * 256 / 8
    EXPECT_EQ(p.Bits()[1], 0);
    // (108 - 100) * 256 / 8 is 256, held at 255.
    EXPECT_EQ(p.Bits()[2], 255);
}

TEST(ColourBalance, NoPhotographNoBitmap) {
    Photo p;
    // Set has not run, so the image is still as ClearModel left it.
    EXPECT_FALSE(ApplyOpticalColourBalance(*p.m, p.o()));
    EXPECT_TRUE(p.o().hBitmap.empty());
}

}  // namespace
