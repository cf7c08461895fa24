/*
 * Records drawing calls as data and computes text sizes from the font's height alone, so results
 * do not depend on installed fonts. The Select and Set calls swap in a new value and return the
 * old one, which lets callers restore it. DrawText and LineTo copy the state in force at that
 * moment into their records, so later selections leave earlier records unchanged.
 */
#include "platform/fake/recording_dc.h"

#include <utility>

// The sign is dropped, so heights -20 and 20 both give 20. Height 0 means 12 points: 12 * 96 / 72
// = 16 pixels at 96 dpi.
int RecordingDC::EmPixels(const FontSpec& f, int dpiY) {
    if (f.height < 0) return -f.height;
    if (f.height > 0) return f.height;
    return MulDiv(12, dpiY, 72);
}

// Half the em, rounded up: 16 gives 8, 13 gives 7.
int RecordingDC::CharWidth(const FontSpec& f) const { return (EmPixels(f, dpi_) + 1) / 2; }

int RecordingDC::GetDeviceCaps(int index) const {
    switch (index) {
        case LOGPIXELSX:
        case LOGPIXELSY:
            return dpi_;
        case HORZRES:
            return width_;
        case VERTRES:
            return height_;
        default:
            return 0;
    }
}

FontSpec RecordingDC::SelectFont(const FontSpec& font) { return std::exchange(font_, font); }
PenSpec RecordingDC::SelectPen(const PenSpec& pen) { return std::exchange(pen_, pen); }
BrushSpec RecordingDC::SelectBrush(const BrushSpec& brush) { return std::exchange(brush_, brush); }

TextMetric RecordingDC::GetTextMetrics() {
    const int em = EmPixels(font_, dpi_);
    TextMetric tm;
    tm.tmAscent = em;
    // A quarter of the em, rounded up: an em of 16 gives 4, and so a height of 20.
    tm.tmDescent = (em + 3) / 4;
    // A forced height replaces the sum only; ascent and descent keep their values.
    tm.tmHeight = forcedTextHeight > 0 ? forcedTextHeight : tm.tmAscent + tm.tmDescent;
    tm.tmAveCharWidth = CharWidth(font_);
    tm.tmMaxCharWidth = em;
    return tm;
}

uint32_t RecordingDC::SetTextColor(uint32_t colour) { return std::exchange(textColour_, colour); }
uint32_t RecordingDC::SetBkColor(uint32_t colour) { return std::exchange(bkColour_, colour); }
int RecordingDC::SetBkMode(int mode) { return std::exchange(bkMode_, mode); }

int RecordingDC::DrawText(std::string_view text, Rect& rc, unsigned format) {
    const int height = GetTextMetrics().tmHeight;
    // Measuring changes rc and records nothing. Width counts bytes, not characters: "abc" at an em
    // of 16 is 3 * 8 = 24 wide, and a multi-byte character counts once per byte.
    if (format & DT_CALCRECT) {
        rc.right = rc.left + int32_t(text.size()) * CharWidth(font_);
        rc.bottom = rc.top + height;
        return height;
    }
    // The rectangle is stored as passed; alignment flags are kept in format, not applied.
    texts.push_back({std::string(text), rc, format, font_, textColour_, bkMode_});
    return height;
}

void RecordingDC::FillRect(const Rect& rc, uint32_t colour) { fills.push_back({rc, colour}); }

void RecordingDC::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    rectangles.push_back({left, top, right, bottom});
}

void RecordingDC::MoveTo(int32_t x, int32_t y) { current_ = {x, y}; }

void RecordingDC::LineTo(int32_t x, int32_t y) {
    // The pen is copied per line, and the end becomes the start of the next LineTo.
    lines.push_back({current_.x, current_.y, x, y, pen_});
    current_ = {x, y};
}

void RecordingDC::SetPixel(int32_t x, int32_t y, uint32_t colour) { pixels.push_back({x, y, colour}); }

void RecordingDC::StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const DisplayBitmap& src, int32_t sx,
                             int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
    // The destination turns into edges, while the source keeps width and height in its last two
    // fields: a 10 by 5 copy to (2, 3) stores {2, 3, 12, 8}.
    blits.push_back({{x, y, x + w, y + h}, {sx, sy, sw, sh}, rop, false, &src});
}

void RecordingDC::StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, const DibView& src, int32_t sx,
                                int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
    blits.push_back({{x, y, x + w, y + h}, {sx, sy, sw, sh}, rop, true, src.bits});
}

void RecordingDC::DrawFocusRect(const Rect& rc) { focusRects.push_back(rc); }

Point RecordingDC::SetWindowOrg(int32_t ox, int32_t oy) {
    // Recorded calls are not shifted by the origin; it moves GetClipBox alone.
    origins.push_back({ox, oy});
    return std::exchange(origin_, Point{ox, oy});
}
