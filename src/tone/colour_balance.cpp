/*
 * Stretches the values between a photograph's two limits over 0..255 and weakens each colour by
 * the emphasis given to the other two. The arithmetic is done once per byte value in three tables
 * that the pixels are then looked up in, unless a plain copy will do, and the display bitmap is
 * rebuilt from the result. pPixels is only read, so repeated calls do not add up.
 */
#include "tone/colour_balance.h"

#include <array>
#include <cstring>

namespace {

int32_t Positive(int32_t v) { return v > 0 ? v : 0; }

// (p - lower) * 256 / d, then * f / 256 unless every factor is 256, held
// within 0..255, for each byte value p of one channel.
void BuildChannelTable(int64_t lower, int64_t d, int64_t f, bool scaled, std::array<uint8_t, 256>& table) {
    for (int p = 0; p < 256; ++p) {
        // Lower 50 and d 128 take p = 114 to 64 * 256 / 128 = 128, while p = 40 comes out negative
        // and is held at 0.
        int64_t v = (p - lower) * 256 / d;
        if (scaled) v = v * f / 256;
        table[p] = uint8_t(v < 0 ? 0 : v > 255 ? 255 : v);
    }
}

}  // namespace

bool ApplyOpticalColourBalance(Model&, OpticalImage& o) {
    const int32_t w = o.nWidth, h = o.nHeight;
    const std::size_t stride = std::size_t(DibStride(w));
    if (w <= 0 || h <= 0 || o.pPixels.size() < stride * std::size_t(h)) return false;
    if (o.hDib.size() < kDibHeaderSize + stride * std::size_t(h) && !AllocateDib(o.hDib, w, h)) return false;

    if (o.nUpper == o.nLower) o.nUpper = o.nLower + 8;
    int64_t d = int64_t(o.nUpper) - o.nLower;
    if (d == 0) d = 1;
    const int64_t red = Positive(o.nRed), green = Positive(o.nGreen), blue = Positive(o.nBlue);
    // Red emphasis 56 leaves red at 256 and lowers blue and green to 200.
    const int64_t fB = 256 - red - green, fG = 256 - red - blue, fR = 256 - green - blue;
    const bool scaled = !(fB == 256 && fG == 256 && fR == 256);

    uint8_t* bits = DibBits(o.hDib);
    // Limits 0 and 256 without emphasis map each byte to itself.
    if (o.nLower <= 0 && o.nUpper == 256 && !scaled) {
        std::memcpy(bits, o.pPixels.data(), stride * std::size_t(h));
    } else {
        std::array<std::array<uint8_t, 256>, 3> table;  // blue, green, red
        BuildChannelTable(o.nLower, d, fB, scaled, table[0]);
        BuildChannelTable(o.nLower, d, fG, scaled, table[1]);
        BuildChannelTable(o.nLower, d, fR, scaled, table[2]);
        for (int32_t y = 0; y < h; ++y) {
            const uint8_t* s = o.pPixels.data() + stride * std::size_t(y);
            uint8_t* t = bits + stride * std::size_t(y);
            for (int32_t x = 0; x < 3 * w; x += 3) {
                t[x] = table[0][s[x]];
                t[x + 1] = table[1][s[x + 1]];
                t[x + 2] = table[2][s[x + 2]];
            }
        }
    }
    return MakeDisplayBitmap(o.hDib, w, h, o.hBitmap);
}
