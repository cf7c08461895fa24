/*
 * Stretches part of the radiograph or the photograph onto a window-sized 32-bit drawing, and works
 * out where the two image windows stand beside a dialog. Both mappers take the same path: check
 * image and target, clip the source, list one source column for each drawn column, then fill the
 * rows through lookup tables. Grey tables outlive a call in the caller's cache, while the colour
 * table is built anew each time. The layout functions return false when there is nothing to show,
 * and the radiograph one also stores its scale and frame in the model.
 */
#include "tone/window_map.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "tone/grey_map.h"

namespace {

// The source rectangle held inside the image; false when nothing is left.
bool ClipSource(const Rect& in, int32_t width, int32_t height, Rect& out) {
    // Right and bottom are exclusive. A rectangle wholly outside collapses to an empty one: 120 to
    // 150 in a width of 100 becomes 100 to 100 and gives false. Callers test width and height for
    // being positive first, since std::clamp needs its low bound not above its high one.
    out.left = std::clamp(in.left, 0, width);
    out.right = std::clamp(in.right, 0, width);
    out.top = std::clamp(in.top, 0, height);
    out.bottom = std::clamp(in.bottom, 0, height);
    return out.left < out.right && out.top < out.bottom;
}

bool UsableTarget(const WindowTarget& t) {
    // drawW and drawH are divisors later, so they must be positive. A clip size of 0 is accepted:
    // the mapping then writes no pixel and still returns true.
    return t.bits && t.drawW > 0 && t.drawH > 0 && t.clipW >= 0 && t.clipH >= 0 && t.stride >= t.clipW;
}

// Source column of each drawing column the window shows.
std::vector<int32_t> SourceColumns(const Rect& src, const WindowTarget& t, int32_t columns) {
    std::vector<int32_t> col(std::size_t(std::max(columns, 0)));
    const int64_t sw = src.right - src.left;
    // The product is taken in 64 bits, and x stays below drawW, so the result stays below
    // src.right: column 599 of 600 over 1,500 source columns gives 1497. The list never descends,
    // which the binary searches for region edges rely on.
    for (int32_t x = 0; x < columns; ++x) col[std::size_t(x)] = int32_t(src.left + int64_t(x) * sw / t.drawW);
    return col;
}

int32_t SourceRow(const Rect& src, const WindowTarget& t, int32_t y) {
    return int32_t(src.top + int64_t(y) * (src.bottom - src.top) / t.drawH);
}

int32_t Positive(int32_t v) { return v > 0 ? v : 0; }

}  // namespace

// A hit needs both limits equal, so entries with the same limits share one table. The returned
// pointer holds until its slot is rebuilt for other limits, which the bit set in `keep` prevents
// for the rest of the caller's pass.
const uint32_t* GreyTableCache::Get(int32_t lower, int32_t upper, unsigned& keep) {
    for (std::size_t i = 0; i < kSlots; ++i)
        if (slot_[i].table && slot_[i].lower == lower && slot_[i].upper == upper) {
            keep |= 1u << i;
            slot_[i].age = ++clock_;
            return slot_[i].table->data();
        }
    std::size_t victim = kSlots;
    // Takes the least recently used slot that this pass does not hold. A never used slot has age 0
    // and goes first. One pass asks for at most kMaxContrastRegions tables and there is one slot
    // more, so a victim is always found.
    for (std::size_t i = 0; i < kSlots; ++i)
        if (!(keep & (1u << i)) && (victim == kSlots || slot_[i].age < slot_[victim].age)) victim = i;
    Slot& v = slot_[victim];
    if (!v.table) v.table = std::make_unique<GreyTable>();
    BuildGreyTable(lower, upper, *v.table);
    v.lower = lower;
    v.upper = upper;
    v.age = ++clock_;
    keep |= 1u << victim;
    return v.table->data();
}

bool MapRadiographToWindow(RadiographImage& r, const Rect& source, const WindowTarget& t,
                           GreyTableCache& tables) {
    const int32_t w = r.nWidth, h = r.nHeight;
    Rect src;
    if (w <= 0 || h <= 0 || r.pSamples.size() < std::size_t(w) * std::size_t(h) || !UsableTarget(t) ||
        !ClipSource(source, w, h, src))
        return false;
    const int32_t columns = std::min(t.clipW, t.drawW), rows = std::min(t.clipH, t.drawH);
    const std::vector<int32_t> col = SourceColumns(src, t, columns);

    // Entry 0, then each used region with its clipped rectangle and the
    // drawing columns [x0, x1) whose source columns it covers.
    struct Layer {
        int32_t top, bottom, x0, x1;
        const uint32_t* table;
    };
    std::vector<Layer> layers;
    const ContrastRegion& e0 = r.rgRegion[0];
    unsigned keep = 0;
    const uint32_t* lut0 = tables.Get(e0.nLower, e0.nUpper, keep);
    for (int k = 1; k < kMaxContrastRegions; ++k) {
        ContrastRegion& e = r.rgRegion[std::size_t(k)];
        // A right edge of 0 or less marks an unused entry. Its limits are overwritten in the model
        // itself, not just for this drawing.
        if (e.nRight <= 0) {
            e.nLower = e0.nLower;
            e.nUpper = e0.nUpper;
            continue;
        }
        // The right edge is exclusive and held to w - 1: in an image 100 wide, a region reaching
        // 100 ends after column 98.
        const int32_t right = std::min(e.nRight, w - 1), bottom = std::min(e.nBottom, h - 1);
        const int32_t left = std::max(e.nLeft, 0), top = std::max(e.nTop, 0);
        if (left >= right || top >= bottom) continue;
        // Finds the first drawing column at or past each edge. With 100 source columns drawn on
        // 200, a region from 10 to 20 covers drawing columns 20 up to, not including, 40.
        const int32_t x0 = int32_t(std::lower_bound(col.begin(), col.end(), left) - col.begin());
        const int32_t x1 = int32_t(std::lower_bound(col.begin(), col.end(), right) - col.begin());
        if (x0 >= x1) continue;
        layers.push_back(Layer{top, bottom, x0, x1, tables.Get(e.nLower, e.nUpper, keep)});
    }

    for (int32_t y = 0; y < rows; ++y) {
        const int32_t sy = SourceRow(src, t, y);
        const uint16_t* s = r.pSamples.data() + std::size_t(w) * std::size_t(sy);
        uint32_t* d = t.bits + std::size_t(t.stride) * std::size_t(y);
        for (int32_t x = 0; x < columns; ++x) d[x] = lut0[s[col[std::size_t(x)]]];
        // Regions overwrite the row already drawn through entry 0, in index order, so the higher
        // index shows where two overlap.
        for (const Layer& l : layers) {
            if (sy < l.top || sy >= l.bottom) continue;
            const uint32_t* lut = l.table;
            for (int32_t x = l.x0; x < l.x1; ++x) d[x] = lut[s[col[std::size_t(x)]]];
        }
    }
    return true;
}

bool MapOpticalToWindow(OpticalImage& o, const Rect& source, const WindowTarget& t) {
    const int32_t w = o.nWidth, h = o.nHeight;
    const std::size_t stride = std::size_t(DibStride(w));
    Rect src;
    if (w <= 0 || h <= 0 || o.pPixels.size() < stride * std::size_t(h) || !UsableTarget(t) ||
        !ClipSource(source, w, h, src))
        return false;

    if (o.nUpper == o.nLower) o.nUpper = o.nLower + 8;
    int64_t dl = int64_t(o.nUpper) - o.nLower;
    if (dl == 0) dl = 1;
    const int64_t red = Positive(o.nRed), green = Positive(o.nGreen), blue = Positive(o.nBlue);
    // Raising one colour dims the other two channels: red 40 with green and blue 0 gives factors
    // 216, 216 and 256.
    const int64_t f[3] = {256 - red - green, 256 - red - blue, 256 - green - blue};  // blue, green, red
    const bool scaled = !(f[0] == 256 && f[1] == 256 && f[2] == 256);
    const bool copy = o.nLower <= 0 && o.nUpper == 256 && !scaled;
    // Each channel's byte values already shifted into its place of the pixel.
    std::array<std::array<uint32_t, 256>, 3> table;
    for (int c = 0; c < 3; ++c)
        for (int p = 0; p < 256; ++p) {
            int64_t v = p;
            if (!copy) {
                // With limits 50 and 178 a byte of 114 becomes 64 * 256 / 128 = 128, and a factor
                // of 216 then brings it to 108. A lower limit above the upper one makes dl
                // negative and inverts the channel.
                v = (p - int64_t(o.nLower)) * 256 / dl;
                if (scaled) v = v * f[c] / 256;
                v = v < 0 ? 0 : v > 255 ? 255 : v;
            }
            table[std::size_t(c)][std::size_t(p)] = uint32_t(v) << (8 * c);
        }

    const int32_t columns = std::min(t.clipW, t.drawW), rows = std::min(t.clipH, t.drawH);
    std::vector<int32_t> col = SourceColumns(src, t, columns);
    for (int32_t& c : col) c *= 3;
    for (int32_t y = 0; y < rows; ++y) {
        const uint8_t* s = o.pPixels.data() + stride * std::size_t(SourceRow(src, t, y));
        uint32_t* d = t.bits + std::size_t(t.stride) * std::size_t(y);
        for (int32_t x = 0; x < columns; ++x) {
            const uint8_t* p = s + col[std::size_t(x)];
            d[x] = 0xFF000000u | table[0][p[0]] | table[1][p[1]] | table[2][p[2]];
        }
    }
    return true;
}

namespace {
int32_t Clamp32(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }
}  // namespace

bool LayoutOpticalWindow(const Model& m, int32_t clientHeight, int32_t frame, OpticalWindowLayout& out) {
    const OpticalImage& o = *m.pCurOptical;
    // A height of 1 is refused too, because the mark's scale divides by nHeight - 1.
    if (o.hBitmap.empty() || o.nWidth <= 0 || o.nHeight <= 1) return false;
    const int64_t h0 = int64_t(clientHeight) - 10;
    // The whole photograph fits the window at any zoom of the page.
    const int64_t hd = h0 - 2 * int64_t(frame);
    if (h0 <= 0 || hd <= 0) return false;
    // For a client height of 610, a frame of 3 and a photograph of 300 x 2000: h0 is 600, hd 594,
    // wd 89, ww 95 and x 145.
    const int64_t wd = int64_t(o.nWidth) * hd / o.nHeight;
    out.h0 = Clamp32(h0);
    out.hd = Clamp32(hd);
    out.wd = Clamp32(wd);
    out.ww = Clamp32(wd + 2 * int64_t(frame));
    out.x = Clamp32(int64_t(out.ww) + 50);
    out.y = 5;
    const double s = double(float(double(h0) / double(o.nHeight - 1)));
    out.rcMark = Rect{RoundToInt(o.nFirstCol * s), RoundToInt(o.nFirstRow * s), RoundToInt(o.nLastCol * s),
                      RoundToInt(o.nLastRow * s)};
    return true;
}

bool LayoutRadiographWindow(Model& m, int32_t clientHeight, int32_t dialogLeft, RadiographWindowLayout& out) {
    RadiographImage& r = *m.pCurRadiograph;
    const int64_t h = int64_t(clientHeight) - 10;
    if (r.hBitmap.empty() || r.nWidth <= 0 || r.nHeight <= 0 || h <= 0) return false;
    // Bitmap rows per window pixel: 11,250 rows in a client height of 610 give 18.75.
    r.fRadWindowRowScale = float(double(r.nHeight) / double(h));
    // Two window pixels per column, narrowed to the room left of the dialog
    // for a wide radiograph (1,500 columns would make the window 3,000 pixels
    // wide, over the page and past the screen). Regions map through
    // rcRadiographFrame, so any width keeps them in bitmap columns.
    int64_t w = 2 * int64_t(r.nWidth);
    const int64_t room = int64_t(dialogLeft) - kRadWindowGap;
    // With the dialog at 825 the room is 800, so 3,000 becomes 800 and x is 0. With the dialog at
    // 65 the room is only 40, so the width stays at 100 and x becomes -60, partly off the client
    // area.
    if (w > room) w = std::max(room, std::min<int64_t>(w, kRadWindowMinWidth));
    out.w = Clamp32(w);
    out.h = Clamp32(h);
    out.x = Clamp32(int64_t(dialogLeft) - w - kRadWindowGap);
    out.y = 0;
    r.rcRadiographFrame = Rect{0, 0, out.w - 1, out.h - 1};
    return true;
}

bool RadiographWindowShowsMark(const Model& m) {
    const RadiographImage& r = *m.pCurRadiograph;
    // The mark needs a set rectangle (right above 0) as well as the data region tool or a selected
    // region.
    return (m.display.bDataRegionTool || r.nSelRegion != 0) && r.rcRadiographMark.right > 0;
}
