#include <gtest/gtest.h>

#include "render/page.h"

namespace {

// Page pixel -> image pixel of a stretched copy: the image pixel whose span
// holds the page pixel's centre; nothing outside the copy.
TEST(BlitSourcePixelTest, MapsPagePixelsToTheImagePixelsShownThere) {
    // 4 image columns from column 10 over 10 page pixels; 6 rows from row 2 over 3 page rows.
    const ImageBlit b{Rect{100, 50, 110, 53}, 10, 2, 4, 6};
    const struct {
        Point p;
        bool inside;
        int32_t sx, sy;
    } cases[] = {
        {{100, 50}, true, 10, 3},  // centre 0.5 of 10 -> 0.2 of 4; row centre 0.5 of 3 -> 1.0 of 6
        {{102, 50}, true, 11, 3},  // 2.5 / 2.5 = 1.0: the boundary goes to the next pixel
        {{101, 51}, true, 10, 5}, {{109, 52}, true, 13, 7},  // the last page pixel shows the last image pixel
        {{99, 50}, false, 0, 0},  {{110, 50}, false, 0, 0},  // right edge exclusive
        {{100, 53}, false, 0, 0},                            // bottom edge exclusive
    };
    for (const auto& c : cases) {
        int32_t sx = 0, sy = 0;
        EXPECT_EQ(BlitSourcePixel(b, c.p, sx, sy), c.inside) << c.p.x << "," << c.p.y;
        if (!c.inside) continue;
        EXPECT_EQ(sx, c.sx) << c.p.x;
        EXPECT_EQ(sy, c.sy) << c.p.y;
    }
    int32_t sx = 0, sy = 0;
    EXPECT_FALSE(BlitSourcePixel(ImageBlit{}, Point{0, 0}, sx, sy));  // nothing drawn
}

}  // namespace
