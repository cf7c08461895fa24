// A device context for tests: records every drawing call in page
// coordinates and answers font metrics from a simple rule.
#pragma once

#include <string>
#include <vector>

#include "platform/device_context.h"

// Plays a drawing surface that holds no pixels: each drawing call appends an entry to the vector
// for its kind, and a test reads these public vectors afterwards. Entries within one vector are in
// call order, but nothing records the order between vectors, such as whether a fill came before a
// text. Font, pen, colours, current point and origin are carried from call to call, and text and
// line entries take copies of what they need.
class RecordingDC : public DeviceContext {
public:
    struct Line {
        int32_t x0, y0, x1, y1;
        PenSpec pen;
    };
    struct Pixel {
        int32_t x, y;
        uint32_t colour;
    };
    struct Fill {
        Rect rc;
        uint32_t colour;
    };
    // The font, colour and background mode are those in force at the call; the background colour
    // is not kept.
    struct Text {
        std::string text;
        Rect rc;
        unsigned format;
        FontSpec font;
        uint32_t colour;
        int bkMode;
    };
    struct Blit {
        Rect dst;
        Rect src;  // left, top, width, height of the source rows
        uint32_t rop;
        // True for StretchDIBits, false for StretchBlt; it tells how to read image.
        bool fromDib;
        // The address of the DisplayBitmap object for StretchBlt, or of the pixel bits for
        // StretchDIBits. It owns nothing, so after the source is gone it must not be followed.
        const void* image;
    };

    // One dpi serves both axes; width and height are what HORZRES and VERTRES report.
    RecordingDC(int dpi = 96, int width = 1000, int height = 700)
        : dpi_(dpi), width_(width), height_(height) {}

    // When above 0, every font reports this tmHeight.
    int forcedTextHeight = 0;

    std::vector<Line> lines;
    std::vector<Pixel> pixels;
    std::vector<Fill> fills;
    // Edges only: the pen and brush selected at the call are not stored with them.
    std::vector<Rect> rectangles;
    std::vector<Text> texts;
    std::vector<Blit> blits;
    std::vector<Rect> focusRects;
    // One entry per SetWindowOrg call, including calls that restore an earlier origin.
    std::vector<Point> origins;

    // Pixel sizes the fake gives a font: em height, cell height, character width.
    static int EmPixels(const FontSpec& f, int dpiY);
    int CharWidth(const FontSpec& f) const;

    int GetDeviceCaps(int index) const override;
    FontSpec SelectFont(const FontSpec& font) override;
    PenSpec SelectPen(const PenSpec& pen) override;
    BrushSpec SelectBrush(const BrushSpec& brush) override;
    TextMetric GetTextMetrics() override;
    uint32_t SetTextColor(uint32_t colour) override;
    uint32_t SetBkColor(uint32_t colour) override;
    int SetBkMode(int mode) override;
    // With DT_CALCRECT rc is an output; otherwise it is left as it was.
    int DrawText(std::string_view text, Rect& rc, unsigned format) override;
    void FillRect(const Rect& rc, uint32_t colour) override;
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;
    void SetPixel(int32_t x, int32_t y, uint32_t colour) override;
    void StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const DisplayBitmap& src, int32_t sx,
                    int32_t sy, int32_t sw, int32_t sh, uint32_t rop) override;
    void StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, const DibView& src, int32_t sx, int32_t sy,
                       int32_t sw, int32_t sh, uint32_t rop) override;
    void DrawFocusRect(const Rect& rc) override;
    Point SetWindowOrg(int32_t ox, int32_t oy) override;
    // The box follows the origin: with origin (0, 200) and the default size it is {0, 200, 1000,
    // 900}.
    Rect GetClipBox() const override {
        return Rect{origin_.x, origin_.y, origin_.x + width_, origin_.y + height_};
    }

    const FontSpec& font() const { return font_; }
    const PenSpec& pen() const { return pen_; }
    const BrushSpec& brush() const { return brush_; }

private:
    int dpi_, width_, height_;
    // Height 0 makes EmPixels fall back to 12 points, so the starting font scales with dpi_.
    FontSpec font_{"System", 0, FW_NORMAL};
    PenSpec pen_{PS_SOLID, 1, 0};
    BrushSpec brush_{0xFFFFFF, false};
    uint32_t textColour_ = 0, bkColour_ = 0xFFFFFF;
    int bkMode_ = OPAQUE;
    Point current_, origin_;
};
