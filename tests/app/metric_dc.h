// A device context that draws nothing and measures text with fixed metrics:
// 96 dpi, 7-pixel characters, 13-pixel lines.
#pragma once

#include "platform/device_context.h"

// Lets layout code run without a display: size queries get constant answers, the drawing calls
// have empty bodies, and FillRect only raises a counter that a caller can read. Selecting a font,
// pen, brush, colour, mode or origin goes through Swap, which stores the new value and returns the
// one before it. Code that saves that result and selects it again at the end therefore restores
// the state it found. The selected font has no influence on measured sizes.
class MetricDc : public DeviceContext {
public:
    int GetDeviceCaps(int index) const override {
        switch (index) {
            case HORZRES:
                return 1000;
            case VERTRES:
                return 700;
            default:
                return 96;
        }
    }
    FontSpec SelectFont(const FontSpec& f) override { return Swap(font_, f); }
    PenSpec SelectPen(const PenSpec& p) override { return Swap(pen_, p); }
    BrushSpec SelectBrush(const BrushSpec& b) override { return Swap(brush_, b); }
    TextMetric GetTextMetrics() override { return TextMetric{13, 10, 3, 7, 14}; }
    uint32_t SetTextColor(uint32_t c) override { return Swap(text_, c); }
    uint32_t SetBkColor(uint32_t c) override { return Swap(bk_, c); }
    int SetBkMode(int mode) override { return Swap(mode_, mode); }
    int DrawText(std::string_view text, Rect& rc, unsigned format) override {
        // Without DT_CALCRECT the rectangle stays as it was. With it, width counts bytes, not
        // glyphs: "12.5" at left 10 gives right 38, and a two-byte UTF-8 letter is 14 wide.
        if (format & DT_CALCRECT) {
            rc.right = rc.left + 7 * int32_t(text.size());
            rc.bottom = rc.top + 13;
        }
        return 13;
    }
    void FillRect(const Rect&, uint32_t) override { ++fills; }
    void Rectangle(int32_t, int32_t, int32_t, int32_t) override {}
    void MoveTo(int32_t, int32_t) override {}
    void LineTo(int32_t, int32_t) override {}
    void SetPixel(int32_t, int32_t, uint32_t) override {}
    void StretchBlt(int32_t, int32_t, int32_t, int32_t, const DisplayBitmap&, int32_t, int32_t, int32_t,
                    int32_t, uint32_t) override {}
    void StretchDIBits(int32_t, int32_t, int32_t, int32_t, const DibView&, int32_t, int32_t, int32_t, int32_t,
                       uint32_t) override {}
    void DrawFocusRect(const Rect&) override {}
    Point SetWindowOrg(int32_t ox, int32_t oy) override { return Swap(origin_, Point{ox, oy}); }

    int fills = 0;

private:
    template <class T>
    static T Swap(T& slot, const T& v) {
        // The copy must be taken before the assignment and returned by value, since a reference to
        // the slot would already show the new setting.
        T old = slot;
        slot = v;
        return old;
    }
    FontSpec font_;
    PenSpec pen_;
    BrushSpec brush_;
    uint32_t text_ = 0, bk_ = 0xFFFFFF;
    int mode_ = OPAQUE;
    Point origin_;
};
