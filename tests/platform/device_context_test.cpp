#include "platform/device_context.h"

#include <gtest/gtest.h>

#include <cstdint>

// MulDiv rounds half away from zero and saturates, so that the negated
// result of a font height stays defined for any size read from a file.
TEST(MulDiv, RoundsAndSaturates) {
    const struct {
        int32_t a, b, c, expected;
    } cases[] = {
        {10, 96, 72, 13},
        {-10, 96, 72, -13},
        {1, 1, 2, 1},
        {-1, 1, 2, -1},
        {1, 1, -2, -1},
        {7, 5, 0, -1},
        {0x60000000, 96, 72, INT32_MAX},
        {0x60000000, -96, 72, -INT32_MAX},
        {INT32_MIN, 1, 1, -INT32_MAX},
        {INT32_MIN, INT32_MIN, 1, INT32_MAX},
        {INT32_MAX, 2, 2, INT32_MAX},
    };
    for (const auto& c : cases) {
        const int32_t r = MulDiv(c.a, c.b, c.c);
        EXPECT_EQ(r, c.expected) << c.a << " * " << c.b << " / " << c.c;
    }
    EXPECT_EQ(MakePointFont("Arial", 0x60000000, 400, 96).height, -INT32_MAX);
}
