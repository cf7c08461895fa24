// The drawing services the page renderer and the image windows need: a
// device context with GDI semantics (pixel coordinates, y downwards, the
// window origin subtracted from every coordinate). One implementation draws
// with Qt onto images, printers and PDF pages; tests use a recording fake.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "model/model.h"

// GetDeviceCaps indices.
inline constexpr int HORZRES = 8;
inline constexpr int VERTRES = 10;
inline constexpr int LOGPIXELSX = 88;
inline constexpr int LOGPIXELSY = 90;

// DrawText format flags.
inline constexpr unsigned DT_TOP = 0x0000;
inline constexpr unsigned DT_LEFT = 0x0000;
inline constexpr unsigned DT_CENTER = 0x0001;
inline constexpr unsigned DT_RIGHT = 0x0002;
inline constexpr unsigned DT_VCENTER = 0x0004;
inline constexpr unsigned DT_BOTTOM = 0x0008;
inline constexpr unsigned DT_SINGLELINE = 0x0020;
inline constexpr unsigned DT_NOCLIP = 0x0100;
inline constexpr unsigned DT_CALCRECT = 0x0400;

// Pen styles; a pen of any style is drawn one pixel wide when its width is 0 or 1.
inline constexpr int PS_SOLID = 0;
inline constexpr int PS_DASH = 1;
inline constexpr int PS_DOT = 2;
inline constexpr int PS_DASHDOT = 3;
inline constexpr int PS_DASHDOTDOT = 4;

// Background modes.
inline constexpr int TRANSPARENT = 1;
inline constexpr int OPAQUE = 2;

// Raster operations of the image blits.
inline constexpr uint32_t SRCCOPY = 0x00CC0020;
inline constexpr uint32_t SRCPAINT = 0x00EE0086;  // OR: the lighter shows
inline constexpr uint32_t SRCAND = 0x008800C6;    // AND: the darker shows

// The faces the page asks for, and the installed face that serves both.
inline constexpr const char* kFaceMsSansSerif = "MS Sans Serif";
inline constexpr const char* kFaceArial = "Arial";
inline constexpr const char* kStandInFace = "Liberation Sans";

inline constexpr int FW_NORMAL = 400;
inline constexpr int FW_BOLD = 700;

// A logical font: height < 0 is the character (em) height in pixels, > 0 the
// cell height, 0 the device's default height.
struct FontSpec {
    std::string face;
    int32_t height = 0;
    int32_t weight = FW_NORMAL;
};

// Makes the font of a point size on a device: height -MulDiv(points, dpiY, 72).
FontSpec MakePointFont(std::string_view face, int points, int weight, int dpiY);
// (a * b) / c rounded to the nearest integer, as the font heights want it;
// saturates to +-INT32_MAX; -1 when c is 0.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);

struct TextMetric {
    int32_t tmHeight = 0;
    int32_t tmAscent = 0;
    int32_t tmDescent = 0;
    int32_t tmAveCharWidth = 0;
    int32_t tmMaxCharWidth = 0;
};

struct PenSpec {
    int32_t style = PS_SOLID;
    int32_t width = 1;
    uint32_t colour = 0;  // 0x00BBGGRR
};

// A solid brush, or a hollow one that fills nothing.
struct BrushSpec {
    uint32_t colour = 0xFFFFFF;
    bool hollow = false;
};

// A 24-bit packed bitmap as kept beside the display image: rows top-down,
// B,G,R, padded to 4 bytes; bits points past the 40-byte header.
struct DibView {
    const uint8_t* bits = nullptr;
    int32_t nWidth = 0;
    int32_t nHeight = 0;
};

class DeviceContext {
public:
    virtual ~DeviceContext() = default;

    // LOGPIXELSX, LOGPIXELSY, HORZRES or VERTRES of the target.
    virtual int GetDeviceCaps(int index) const = 0;

    // Each Select returns the previously selected object so the caller can
    // restore it. A fresh context has a black 1-pixel solid pen, a white
    // brush, black text on a white opaque background and the default font.
    virtual FontSpec SelectFont(const FontSpec& font) = 0;
    virtual PenSpec SelectPen(const PenSpec& pen) = 0;
    virtual BrushSpec SelectBrush(const BrushSpec& brush) = 0;

    // Metrics of the selected font as the target renders it.
    virtual TextMetric GetTextMetrics() = 0;

    virtual uint32_t SetTextColor(uint32_t colour) = 0;
    virtual uint32_t SetBkColor(uint32_t colour) = 0;
    virtual int SetBkMode(int mode) = 0;

    // Draws one line of text in rc with the DT_ flags; with DT_CALCRECT it
    // draws nothing and sets rc.right and rc.bottom to the text's extent from
    // rc.left, rc.top. Returns the text height.
    virtual int DrawText(std::string_view text, Rect& rc, unsigned format) = 0;

    // Fills left..right-1 x top..bottom-1 with a solid colour.
    virtual void FillRect(const Rect& rc, uint32_t colour) = 0;
    // Outline with the selected pen, inside filled with the selected brush.
    virtual void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) = 0;
    // A line from the current position up to, not including, (x, y).
    virtual void MoveTo(int32_t x, int32_t y) = 0;
    virtual void LineTo(int32_t x, int32_t y) = 0;
    virtual void SetPixel(int32_t x, int32_t y, uint32_t colour) = 0;
    // The strokes in order, each MoveTo(x0, y0) then LineTo(x1, y1), or
    // SetPixel(x0, y0, colour) for a pixel. A target may draw them its own
    // way when every pixel and the current position come out the same.
    virtual void DrawStrokes(const PlotStroke* strokes, std::size_t count, uint32_t colour);

    // Stretches the source rectangle (sx, sy, sw, sh; rows from the top) into
    // (x, y, w, h) with SRCCOPY, SRCPAINT or SRCAND, nearest-pixel sampling.
    virtual void StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const DisplayBitmap& src, int32_t sx,
                            int32_t sy, int32_t sw, int32_t sh, uint32_t rop) = 0;
    virtual void StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, const DibView& src, int32_t sx,
                               int32_t sy, int32_t sw, int32_t sh, uint32_t rop) = 0;

    // The dotted XOR rectangle (drawing it twice removes it); a plain dotted
    // outline on targets without XOR.
    virtual void DrawFocusRect(const Rect& rc) = 0;

    // Page point (x, y) lands on target pixel (x - ox, y - oy). Returns the previous origin.
    virtual Point SetWindowOrg(int32_t ox, int32_t oy) = 0;

    // The part of the page the target shows, in page coordinates (the
    // target's rectangle moved by the window origin). Targets of unknown
    // size show everything.
    virtual Rect GetClipBox() const {
        return Rect{-kUnboundedClip, -kUnboundedClip, kUnboundedClip, kUnboundedClip};
    }
    static constexpr int32_t kUnboundedClip = 1 << 30;
};
