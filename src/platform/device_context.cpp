#include "platform/device_context.h"

#include <algorithm>
#include <cstdint>
#include <cstdlib>

int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
    if (c == 0) return -1;
    const int64_t p = int64_t(a) * int64_t(b);
    const int64_t half = std::llabs(c) / 2;
    // Rounds half away from zero, as the system call does.
    const int64_t q =
        ((p < 0) != (c < 0)) ? (p - ((p < 0) ? half : -half)) / c : (p + ((p < 0) ? -half : half)) / c;
    // Saturates to +-INT32_MAX, so that the negated result (font heights) is defined too.
    return int32_t(std::clamp<int64_t>(q, -INT32_MAX, INT32_MAX));
}

FontSpec MakePointFont(std::string_view face, int points, int weight, int dpiY) {
    FontSpec f;
    f.face = std::string(face);
    f.height = -MulDiv(points, dpiY, 72);
    f.weight = weight;
    return f;
}

void DeviceContext::DrawStrokes(const PlotStroke* strokes, std::size_t count, uint32_t colour) {
    for (std::size_t i = 0; i < count; ++i) {
        const PlotStroke& s = strokes[i];
        if (s.pixel) {
            SetPixel(s.x0, s.y0, colour);
        } else {
            MoveTo(s.x0, s.y0);
            LineTo(s.x1, s.y1);
        }
    }
}
