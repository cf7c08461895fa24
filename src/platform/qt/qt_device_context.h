// The Qt device context: one QPainter-based implementation for a QImage (an
// off-screen page or the window's page image), a printer, a PDF page and an
// SVG document.
#pragma once

#include <QColor>
#include <QImage>
#include <QPainter>
#include <QRect>
#include <QString>
#include <string_view>
#include <vector>

#include "platform/device_context.h"

// The installed face that stands in for a face the page asks for ("Arial"
// and "MS Sans Serif" are both served by Liberation Sans).
QString StandInFace(std::string_view face);
// A colour word 0x00BBGGRR as a QColor.
QColor ToQColor(uint32_t colour);
// The text with every character XML 1.0 does not allow (controls other than
// tab, line feed and carriage return; U+FFFE, U+FFFF) replaced by U+FFFD: an
// SVG document stays well-formed whatever a core's names hold.
QString XmlSafeText(QString text);

class QtDeviceContext : public DeviceContext {
public:
    // Draws into an image (pixel-exact raster operations and XOR).
    explicit QtDeviceContext(QImage& image);
    // Draws onto a printer or PDF page that a painter has begun on; raster
    // operations are composed off-screen and the focus rectangle is dotted.
    QtDeviceContext(QPainter& painter, QPaintDevice& device);
    ~QtDeviceContext() override;
    QtDeviceContext(const QtDeviceContext&) = delete;
    QtDeviceContext& operator=(const QtDeviceContext&) = delete;

    int GetDeviceCaps(int index) const override;
    FontSpec SelectFont(const FontSpec& font) override;
    PenSpec SelectPen(const PenSpec& pen) override;
    BrushSpec SelectBrush(const BrushSpec& brush) override;
    TextMetric GetTextMetrics() override;
    uint32_t SetTextColor(uint32_t colour) override;
    uint32_t SetBkColor(uint32_t colour) override;
    int SetBkMode(int mode) override;
    int DrawText(std::string_view text, Rect& rc, unsigned format) override;
    void FillRect(const Rect& rc, uint32_t colour) override;
    void Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) override;
    void MoveTo(int32_t x, int32_t y) override;
    void LineTo(int32_t x, int32_t y) override;
    void SetPixel(int32_t x, int32_t y, uint32_t colour) override;
    void DrawStrokes(const PlotStroke* strokes, std::size_t count, uint32_t colour) override;
    void StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const DisplayBitmap& src, int32_t sx,
                    int32_t sy, int32_t sw, int32_t sh, uint32_t rop) override;
    void StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, const DibView& src, int32_t sx, int32_t sy,
                       int32_t sw, int32_t sh, uint32_t rop) override;
    void DrawFocusRect(const Rect& rc) override;
    Point SetWindowOrg(int32_t ox, int32_t oy) override;
    Rect GetClipBox() const override;

    QPainter& painter() { return *painter_; }
    // True once an image could not be handed to the device for want of memory.
    bool OutOfMemory() const { return outOfMemory_; }

    // For the window's page image: HORZRES then reports the width of the
    // screen the window is shown on, as a screen device context does, rather
    // than the width of the window. 0 (the default) reports the device's width.
    void SetScreenWidth(int32_t width) { screenWidth_ = width > 0 ? width : 0; }

private:
    struct CopiedBlit {
        QRect dst;
        QImage image;  // the model's image memory (shallow) or the copy sampled for the device
        QRect src;
    };

    void Init();
    void ApplyLinePen();
    // True when pixels may be written straight into the image: a 32-bit
    // image, the painter without clipping, scaling or a composition mode
    // other than SourceOver; `shift` takes page to image pixels (cut to whole
    // pixels; `whole` when the translation was whole pixels already).
    bool PlainImage(QPoint& shift, bool& whole) const;
    void ApplyFont();
    void DrawImage(const QRect& dst, const QImage& image, QRect src, uint32_t rop);
    void ComposeOnDevice(const QRect& dst, const QImage& image, const QRect& src, uint32_t rop);

    QImage* image_ = nullptr;
    QPaintDevice* device_ = nullptr;
    QPainter ownPainter_;
    QPainter* painter_ = nullptr;
    bool raster_ = false;
    bool svg_ = false;  // an SVG document: its texts must be valid XML
    // A stroke's offset to the middle of the pixels it covers: an SVG line
    // of width 1 along a pixel edge would be drawn half on either side.
    qreal half_ = 0;
    bool outOfMemory_ = false;
    int32_t screenWidth_ = 0;

    FontSpec font_;
    PenSpec pen_;
    BrushSpec brush_;
    uint32_t textColour_ = 0;
    uint32_t bkColour_ = 0xFFFFFF;
    int bkMode_ = OPAQUE;
    Point origin_;
    Point current_;
    bool fontDirty_ = true;
    bool penDirty_ = true;
    // The dash runs and colour of the pen last applied, for straight lines.
    QList<qreal> lineDashes_;
    QColor lineColour_;
    std::vector<CopiedBlit> copies_;
};
