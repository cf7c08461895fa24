#include "platform/qt/qt_device_context.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEngine>
#include <QPolygon>
#include <QTransform>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

#include "platform/qt/qt_text.h"

namespace {

constexpr int kDefaultFontPoints = 12;

// Dash patterns of the styled pens in pixels at 96 dpi: dash, dot, dash-dot,
// dash-dot-dot (on, off, ...).
QList<qreal> DashPattern(int style, qreal scale) {
    QList<qreal> p;
    switch (style) {
        case PS_DASH:
            p = {18, 6};
            break;
        case PS_DOT:
            p = {3, 3};
            break;
        case PS_DASHDOT:
            p = {9, 6, 3, 6};
            break;
        case PS_DASHDOTDOT:
            p = {9, 3, 3, 3, 3, 3};
            break;
        default:
            break;
    }
    for (qreal& v : p) v = std::max<qreal>(1, std::round(v * scale));
    return p;
}

QRect ToQRect(int32_t l, int32_t t, int32_t r, int32_t b) { return QRect(l, t, r - l, b - t); }

// Clips the source rectangle to the image and shrinks the destination in
// proportion; false when nothing of the source lies inside the image.
bool ClipSource(const QImage& image, QRect& dst, QRect& src) {
    if (src.width() <= 0 || src.height() <= 0 || dst.width() <= 0 || dst.height() <= 0) return false;
    const QRect inside = src.intersected(image.rect());
    if (inside.isEmpty()) return false;
    if (inside == src) return true;
    const double fx = double(dst.width()) / src.width(), fy = double(dst.height()) / src.height();
    const int l = dst.left() + int(std::lround((inside.left() - src.left()) * fx));
    const int t = dst.top() + int(std::lround((inside.top() - src.top()) * fy));
    const int r = dst.left() + int(std::lround((inside.right() + 1 - src.left()) * fx));
    const int b = dst.top() + int(std::lround((inside.bottom() + 1 - src.top()) * fy));
    dst = QRect(l, t, r - l, b - t);
    src = inside;
    return dst.width() > 0 && dst.height() > 0;
}

// The source rectangle sampled at no more pixels than `size` on each axis,
// nearest pixel (as a stretched copy on a raster target picks them), as
// RGB32: the format Qt's PDF engine embeds without converting. An RGB32 or
// packed 24-bit (BGR888) image; a null image for any other format.
QImage SampleToDevice(const QImage& image, const QRect& src, QSize size) {
    const int w = std::min(size.width(), src.width()), h = std::min(size.height(), src.height());
    const QImage::Format f = image.format();
    if (w <= 0 || h <= 0 || (f != QImage::Format_RGB32 && f != QImage::Format_BGR888)) return {};
    QImage out(w, h, QImage::Format_RGB32);
    if (out.isNull()) return out;
    std::vector<int> column(std::size_t(w), 0);
    for (int x = 0; x < w; ++x)
        column[std::size_t(x)] = src.left() + int((2 * int64_t(x) + 1) * src.width() / (2 * int64_t(w)));
    for (int y = 0; y < h; ++y) {
        const int sy = src.top() + int((2 * int64_t(y) + 1) * src.height() / (2 * int64_t(h)));
        const uchar* row = image.constScanLine(sy);
        QRgb* d = reinterpret_cast<QRgb*>(out.scanLine(y));
        if (f == QImage::Format_RGB32) {
            const QRgb* s = reinterpret_cast<const QRgb*>(row);
            for (int x = 0; x < w; ++x) d[x] = s[column[std::size_t(x)]];
        } else {
            for (int x = 0; x < w; ++x) {
                const uchar* p = row + 3 * column[std::size_t(x)];
                d[x] = qRgb(p[2], p[1], p[0]);
            }
        }
    }
    return out;
}

QPainter::CompositionMode ModeOf(uint32_t rop) {
    if (rop == SRCPAINT) return QPainter::RasterOp_SourceOrDestination;
    if (rop == SRCAND) return QPainter::RasterOp_SourceAndDestination;
    return QPainter::CompositionMode_SourceOver;
}

// Calls run(left, top, right, bottom) for each run of pixels of the
// one-pixel line from (x0, y0) up to, not including, (x1, y1) that is
// neither horizontal nor vertical: stepping along the longer axis, the
// pixels in a row along that axis form one run.
template <class Run>
void ForEachSlantedRun(int32_t x0, int32_t y0, int32_t x1, int32_t y1, Run run) {
    const int64_t dx = int64_t(x1) - x0, dy = int64_t(y1) - y0;
    const int64_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    const int64_t ax = std::abs(dx), ay = std::abs(dy);
    const int64_t n = std::max(ax, ay);
    const bool alongX = ax >= ay;
    int64_t px = x0, py = y0, err = 0;
    int64_t runX = px, runY = py, runLength = 0;
    for (int64_t k = 0; k < n; ++k) {
        if (runLength == 0) runX = px, runY = py;
        ++runLength;
        bool step = false;
        if (alongX) {
            px += sx;
            err += 2 * ay;
            if (err >= ax) {
                py += sy;
                err -= 2 * ax;
                step = true;
            }
        } else {
            py += sy;
            err += 2 * ax;
            if (err >= ay) {
                px += sx;
                err -= 2 * ay;
                step = true;
            }
        }
        if (step || k + 1 == n) {
            const int64_t ex = alongX ? runX + (runLength - 1) * sx : runX;
            const int64_t ey = alongX ? runY : runY + (runLength - 1) * sy;
            run(int(std::min(runX, ex)), int(std::min(runY, ey)), int(std::max(runX, ex)),
                int(std::max(runY, ey)));
            runLength = 0;
        }
    }
}

// The pixels of a 32-bit image, written in place: no detach, since the
// painter draws into this same buffer.
struct PixelRows {
    explicit PixelRows(const QImage& image)
        : bits(const_cast<uchar*>(image.constBits())),
          bpl(image.bytesPerLine()),
          width(image.width()),
          height(image.height()) {}
    // Writes the pixels left..right x top..bottom (inclusive) that lie inside the image.
    void Fill(int left, int top, int right, int bottom, uint32_t argb) const {
        left = std::max(left, 0);
        top = std::max(top, 0);
        right = std::min(right, width - 1);
        bottom = std::min(bottom, height - 1);
        for (int y = top; y <= bottom && left <= right; ++y) {
            auto* row = reinterpret_cast<uint32_t*>(bits + qsizetype(y) * bpl);
            std::fill(row + left, row + right + 1, argb);
        }
    }
    uchar* bits;
    qsizetype bpl;
    int width, height;
};

}  // namespace

QString StandInFace(std::string_view face) {
    if (face == kFaceArial || face == kFaceMsSansSerif) return ToQString(kStandInFace);
    return ToQString(face);
}

QColor ToQColor(uint32_t c) { return QColor(ColourRed(c), ColourGreen(c), ColourBlue(c)); }

QString XmlSafeText(QString text) {
    for (QChar& c : text) {
        const char16_t u = c.unicode();
        if ((u < 0x20 && u != 0x09 && u != 0x0A && u != 0x0D) || u == 0xFFFE || u == 0xFFFF)
            c = QChar(QChar::ReplacementCharacter);
    }
    return text;
}

QtDeviceContext::QtDeviceContext(QImage& image) : image_(&image), device_(&image), raster_(true) {
    ownPainter_.begin(&image);
    painter_ = &ownPainter_;
    Init();
}

QtDeviceContext::QtDeviceContext(QPainter& painter, QPaintDevice& device)
    : device_(&device), painter_(&painter), raster_(device.devType() == QInternal::Image) {
    if (raster_) image_ = static_cast<QImage*>(&device);
    svg_ = painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::SVG;
    if (svg_) half_ = 0.5;
    Init();
}

QtDeviceContext::~QtDeviceContext() {
    copies_.clear();
    if (ownPainter_.isActive()) ownPainter_.end();
}

void QtDeviceContext::Init() {
    painter_->setRenderHint(QPainter::Antialiasing, false);
    painter_->setRenderHint(QPainter::SmoothPixmapTransform, false);
    painter_->setRenderHint(QPainter::TextAntialiasing, true);
    // PDF and printer pages embed the images without lossy compression: the
    // grey levels of a radiograph are data.
    painter_->setRenderHint(QPainter::LosslessImageRendering, true);
    painter_->setWorldTransform(QTransform());
    font_ = MakePointFont(kFaceMsSansSerif, kDefaultFontPoints, FW_NORMAL, GetDeviceCaps(LOGPIXELSY));
    pen_ = PenSpec{PS_SOLID, 1, 0};
    brush_ = BrushSpec{0xFFFFFF, false};
}

int QtDeviceContext::GetDeviceCaps(int index) const {
    switch (index) {
        case LOGPIXELSX:
            return device_->logicalDpiX();
        case LOGPIXELSY:
            return device_->logicalDpiY();
        case HORZRES:
            return screenWidth_ > 0 ? screenWidth_ : device_->width();
        case VERTRES:
            return device_->height();
        default:
            return 0;
    }
}

FontSpec QtDeviceContext::SelectFont(const FontSpec& font) {
    FontSpec old = font_;
    font_ = font;
    fontDirty_ = true;
    return old;
}

PenSpec QtDeviceContext::SelectPen(const PenSpec& pen) {
    PenSpec old = pen_;
    pen_ = pen;
    penDirty_ = true;
    return old;
}

BrushSpec QtDeviceContext::SelectBrush(const BrushSpec& brush) {
    BrushSpec old = brush_;
    brush_ = brush;
    return old;
}

void QtDeviceContext::ApplyFont() {
    if (!fontDirty_) return;
    QFont f(StandInFace(font_.face));
    const int dpiY = GetDeviceCaps(LOGPIXELSY);
    int px = font_.height < 0 ? -font_.height : font_.height;
    if (px == 0) px = MulDiv(kDefaultFontPoints, dpiY, 72);
    f.setPixelSize(std::max(1, px));
    f.setWeight(QFont::Weight(std::clamp(int(font_.weight), 1, 1000)));
    f.setKerning(false);
    if (font_.height > 0) {
        // A positive height is the cell height: scale the em size to fit it.
        painter_->setFont(f);
        const int cell = painter_->fontMetrics().height();
        if (cell > 0 && cell != px) f.setPixelSize(std::max(1, int(std::lround(double(px) * px / cell))));
    }
    painter_->setFont(f);
    fontDirty_ = false;
}

void QtDeviceContext::ApplyLinePen() {
    QPen pen(ToQColor(pen_.colour));
    pen.setWidth(std::max(1, int(pen_.width)));
    pen.setCapStyle(Qt::FlatCap);
    pen.setJoinStyle(Qt::MiterJoin);
    lineDashes_ = DashPattern(pen_.style, GetDeviceCaps(LOGPIXELSX) / 96.0);
    lineColour_ = ToQColor(pen_.colour);
    if (!lineDashes_.isEmpty()) pen.setDashPattern(lineDashes_);
    painter_->setPen(pen);
    penDirty_ = false;
}

TextMetric QtDeviceContext::GetTextMetrics() {
    ApplyFont();
    const QFontMetrics fm = painter_->fontMetrics();
    TextMetric tm;
    tm.tmAscent = fm.ascent();
    tm.tmDescent = fm.descent();
    tm.tmHeight = fm.height();
    tm.tmAveCharWidth = fm.averageCharWidth();
    tm.tmMaxCharWidth = fm.maxWidth();
    return tm;
}

uint32_t QtDeviceContext::SetTextColor(uint32_t colour) {
    std::swap(textColour_, colour);
    return colour;
}

uint32_t QtDeviceContext::SetBkColor(uint32_t colour) {
    std::swap(bkColour_, colour);
    return colour;
}

int QtDeviceContext::SetBkMode(int mode) {
    std::swap(bkMode_, mode);
    return mode;
}

int QtDeviceContext::DrawText(std::string_view text, Rect& rc, unsigned format) {
    ApplyFont();
    const QFontMetrics fm = painter_->fontMetrics();
    const QString s = svg_ ? XmlSafeText(ToQString(text)) : ToQString(text);
    const int width = s.isEmpty() ? 0 : fm.horizontalAdvance(s);
    const int height = fm.height();
    if (format & DT_CALCRECT) {
        rc.right = rc.left + width;
        rc.bottom = rc.top + height;
        return height;
    }
    int x = rc.left;
    if (format & DT_CENTER)
        x = rc.left + (rc.right - rc.left - width) / 2;
    else if (format & DT_RIGHT)
        x = rc.right - width;
    int y = rc.top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            y = rc.top + (rc.bottom - rc.top - height) / 2;
        else if (format & DT_BOTTOM)
            y = rc.bottom - height;
    }
    const bool clip = !(format & DT_NOCLIP);
    painter_->save();
    if (clip) painter_->setClipRect(ToQRect(rc.left, rc.top, rc.right, rc.bottom), Qt::IntersectClip);
    if (bkMode_ == OPAQUE && width > 0) painter_->fillRect(QRect(x, y, width, height), ToQColor(bkColour_));
    painter_->setPen(ToQColor(textColour_));
    painter_->drawText(QPoint(x, y + fm.ascent()), s);
    painter_->restore();
    penDirty_ = true;
    return height;
}

void QtDeviceContext::FillRect(const Rect& rc, uint32_t colour) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    painter_->fillRect(ToQRect(rc.left, rc.top, rc.right, rc.bottom), ToQColor(colour));
}

void QtDeviceContext::Rectangle(int32_t left, int32_t top, int32_t right, int32_t bottom) {
    if (right - left < 1 || bottom - top < 1) return;
    if (!brush_.hollow) painter_->fillRect(ToQRect(left, top, right, bottom), ToQColor(brush_.colour));
    ApplyLinePen();
    painter_->setBrush(Qt::NoBrush);
    painter_->drawRect(QRectF(left + half_, top + half_, right - left - 1, bottom - top - 1));
}

void QtDeviceContext::MoveTo(int32_t x, int32_t y) { current_ = {x, y}; }

void QtDeviceContext::LineTo(int32_t x, int32_t y) {
    const int32_t x0 = current_.x, y0 = current_.y;
    current_ = {x, y};
    const int32_t dx = x - x0, dy = y - y0;
    if (dx == 0 && dy == 0) return;
    if (penDirty_) ApplyLinePen();
    const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
    // Fills the runs of a one-pixel line in the line colour, with the
    // painter's state looked up once for all of them.
    const auto runFill = [this] {
        QPoint shift;
        bool whole = false;
        const bool direct = lineColour_.alpha() == 255 && PlainImage(shift, whole);
        return
            [this, direct, shift, rows = direct ? PixelRows(*image_) : PixelRows(QImage())](const QRect& r) {
                if (!direct) {
                    painter_->fillRect(r, lineColour_);
                    return;
                }
                const QRect target = r.translated(shift);
                rows.Fill(target.left(), target.top(), target.right(), target.bottom(), lineColour_.rgba());
            };
    };
    if ((dx == 0 || dy == 0) && raster_ && pen_.width <= 1) {
        // Straight one-pixel lines on an image: the runs of the dash pattern
        // (or one run) from the start pixel on, the end pixel left out.
        const int32_t n = std::abs(dx) + std::abs(dy);
        const QList<qreal>& dashes = lineDashes_;
        const auto fill = runFill();
        auto run = [&](int32_t from, int32_t length) {
            const int32_t ax = x0 + from * sx, ay = y0 + from * sy;
            const int32_t bx = x0 + (from + length - 1) * sx, by = y0 + (from + length - 1) * sy;
            fill(QRect(QPoint(std::min(ax, bx), std::min(ay, by)),
                       QPoint(std::max(ax, bx), std::max(ay, by))));
        };
        if (dashes.isEmpty()) {
            run(0, n);
            return;
        }
        int32_t k = 0;
        for (qsizetype i = 0; k < n; i = (i + 1) % dashes.size()) {
            const int32_t length = std::min(int32_t(dashes[i]), n - k);
            if (i % 2 == 0) run(k, length);
            k += length;
        }
        return;
    }
    if (dx == 0 || dy == 0) {
        // With flat caps the aliased engine draws a right or downward line
        // from its start up to, not including, its end. A left or upward line
        // is drawn the other way round one pixel over, so that it too holds
        // its start pixel and leaves out its end pixel.
        const QPointF across(dy == 0 ? 0 : half_, dx == 0 ? 0 : half_);
        if (sx > 0 || sy > 0)
            painter_->drawLine(QPointF(x0, y0) + across, QPointF(x, y) + across);
        else
            painter_->drawLine(QPointF(x - sx, y - sy) + across, QPointF(x0 - sx, y0 - sy) + across);
        return;
    }
    if (!raster_ || pen_.style != PS_SOLID || pen_.width > 1) {
        painter_->drawLine(QPointF(x0 + half_, y0 + half_), QPointF(x + half_, y + half_));
        return;
    }
    // Slanted one-pixel lines on an image.
    const auto fill = runFill();
    ForEachSlantedRun(x0, y0, x, y,
                      [&fill](int l, int t, int r, int b) { fill(QRect(QPoint(l, t), QPoint(r, b))); });
}

bool QtDeviceContext::PlainImage(QPoint& shift, bool& whole) const {
    // The pixels of a one-pixel line in a 32-bit image without clipping or
    // scaling are written as they are: the painter would write the same
    // opaque colour, at many times the cost for the short runs of a curve.
    const QImage::Format f = image_ ? image_->format() : QImage::Format_Invalid;
    const bool plain = image_ &&
                       (f == QImage::Format_RGB32 || f == QImage::Format_ARGB32 ||
                        f == QImage::Format_ARGB32_Premultiplied) &&
                       image_->devicePixelRatio() == 1.0 && !painter_->hasClipping() &&
                       painter_->compositionMode() == QPainter::CompositionMode_SourceOver &&
                       painter_->worldTransform().type() <= QTransform::TxTranslate &&
                       painter_->deviceTransform().type() <= QTransform::TxTranslate;
    if (!plain) return false;
    const QTransform& t = painter_->deviceTransform();
    shift = QPoint(int(t.dx()), int(t.dy()));
    whole = t.dx() == shift.x() && t.dy() == shift.y();
    return true;
}

void QtDeviceContext::SetPixel(int32_t x, int32_t y, uint32_t colour) {
    painter_->fillRect(QRect(x, y, 1, 1), ToQColor(colour));
}

void QtDeviceContext::DrawStrokes(const PlotStroke* strokes, std::size_t count, uint32_t colour) {
    // What LineTo and SetPixel would do stroke by stroke, with the state of
    // the painter looked up once: on a plain image (see PlainImage) the runs
    // of the lines and the pixels are written straight into it.
    QPoint shift;
    bool whole = false;
    const bool plain = PlainImage(shift, whole);
    const PixelRows rows = plain ? PixelRows(*image_) : PixelRows(QImage());
    // A pixel goes straight in where the painter's fill of it would land on
    // exactly that pixel in that colour.
    const bool pixelsDirect = plain && whole && painter_->opacity() == 1.0;
    const uint32_t pixelArgb = ToQColor(colour).rgba();
    bool linesChecked = false, linesDirect = false;
    uint32_t lineArgb = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const PlotStroke& s = strokes[i];
        if (s.pixel) {
            if (pixelsDirect)
                rows.Fill(s.x0 + shift.x(), s.y0 + shift.y(), s.x0 + shift.x(), s.y0 + shift.y(), pixelArgb);
            else
                SetPixel(s.x0, s.y0, colour);
            continue;
        }
        if (!linesChecked && (s.x1 != s.x0 || s.y1 != s.y0)) {
            if (penDirty_) ApplyLinePen();
            linesDirect = plain && pen_.width <= 1 && pen_.style == PS_SOLID && lineDashes_.isEmpty() &&
                          lineColour_.alpha() == 255;
            lineArgb = lineColour_.rgba();
            linesChecked = true;
        }
        if (!linesDirect) {
            MoveTo(s.x0, s.y0);
            LineTo(s.x1, s.y1);
            continue;
        }
        current_ = {s.x1, s.y1};
        const int32_t dx = s.x1 - s.x0, dy = s.y1 - s.y0;
        if (dx == 0 && dy == 0) continue;
        if (dx == 0 || dy == 0) {
            // The start pixel up to the one before the end.
            const int32_t sx = (dx > 0) - (dx < 0), sy = (dy > 0) - (dy < 0);
            const int32_t ex = s.x1 - sx, ey = s.y1 - sy;
            rows.Fill(std::min(s.x0, ex) + shift.x(), std::min(s.y0, ey) + shift.y(),
                      std::max(s.x0, ex) + shift.x(), std::max(s.y0, ey) + shift.y(), lineArgb);
            continue;
        }
        ForEachSlantedRun(s.x0, s.y0, s.x1, s.y1, [&rows, shift, lineArgb](int l, int t, int r, int b) {
            rows.Fill(l + shift.x(), t + shift.y(), r + shift.x(), b + shift.y(), lineArgb);
        });
    }
}

void QtDeviceContext::ComposeOnDevice(const QRect& dst, const QImage& image, const QRect& src, uint32_t rop) {
    // The device cannot combine with what it holds: rebuild the destination
    // from the copies drawn there before, combine off-screen, draw the result.
    QImage comp(dst.size(), QImage::Format_RGB32);
    comp.fill(Qt::white);
    {
        QPainter p(&comp);
        p.translate(-dst.topLeft());
        for (const CopiedBlit& c : copies_)
            if (c.dst.intersects(dst)) p.drawImage(c.dst, c.image, c.src);
        p.setCompositionMode(ModeOf(rop));
        p.drawImage(dst, image, src);
    }
    painter_->drawImage(dst, comp);
}

void QtDeviceContext::DrawImage(const QRect& dstIn, const QImage& image, QRect src, uint32_t rop) {
    QRect dst = dstIn;
    if (!ClipSource(image, dst, src)) return;
    if (rop != SRCCOPY && !raster_) {
        ComposeOnDevice(dst, image, src, rop);
        return;
    }
    if (!raster_) {
        // A printer, PDF or SVG page shows no more of an image than its own
        // pixels under the destination: a larger source is sampled down to
        // them here, so the file embeds (and compresses) that much and no more.
        const QSize device = painter_->combinedTransform().mapRect(QRectF(dst)).toAlignedRect().size();
        if (device.width() < src.width() || device.height() < src.height()) {
            const QImage sampled = SampleToDevice(image, src, device);
            if (!sampled.isNull()) {
                painter_->drawImage(dst, sampled, sampled.rect());
                copies_.push_back({dst, sampled, sampled.rect()});
                return;
            }
        }
    }
    if (svg_ && src != image.rect()) {
        // Qt's SVG engine embeds the whole image whatever part is asked for:
        // it gets that part alone (a copy of the rows, no conversion).
        const QImage part = image.copy(src);
        if (part.isNull()) {
            outOfMemory_ = true;
            return;
        }
        painter_->drawImage(dst, part);
        copies_.push_back({dst, part, part.rect()});
        return;
    }
    if (rop != SRCCOPY) painter_->setCompositionMode(ModeOf(rop));
    painter_->drawImage(dst, image, src);
    if (rop != SRCCOPY) painter_->setCompositionMode(QPainter::CompositionMode_SourceOver);
    if (!raster_) copies_.push_back({dst, image, src});
}

void QtDeviceContext::StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const DisplayBitmap& bmp,
                                 int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
    if (bmp.empty() || bmp.nWidth <= 0 || bmp.nHeight <= 0) return;
    const QImage image(reinterpret_cast<const uchar*>(bmp.bits.data()), bmp.nWidth, bmp.nHeight,
                       qsizetype(bmp.nWidth) * 4, QImage::Format_RGB32);
    DrawImage(QRect(x, y, w, h), image, QRect(sx, sy, sw, sh), rop);
}

void QtDeviceContext::StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, const DibView& dib,
                                    int32_t sx, int32_t sy, int32_t sw, int32_t sh, uint32_t rop) {
    if (!dib.bits || dib.nWidth <= 0 || dib.nHeight <= 0) return;
    const QImage image(dib.bits, dib.nWidth, dib.nHeight, DibStride(dib.nWidth), QImage::Format_BGR888);
    if (raster_) {
        DrawImage(QRect(x, y, w, h), image, QRect(sx, sy, sw, sh), rop);
        return;
    }
    // A PDF, SVG or printer page takes RGB32 as it is; any other format it would
    // convert in Qt's thread pool, which waits for ever when no thread can be
    // started (a job under an address-space limit). So the rows drawn are
    // converted here, on this thread, and sampled down to the device's own
    // pixels under the destination when the source has more.
    QRect dst(x, y, w, h), src(sx, sy, sw, sh);
    if (!ClipSource(image, dst, src)) return;
    if (rop != SRCCOPY) {
        ComposeOnDevice(dst, image, src, rop);
        return;
    }
    const QSize device = painter_->combinedTransform().mapRect(QRectF(dst)).toAlignedRect().size();
    const QImage rgb = SampleToDevice(image, src, device.expandedTo(QSize(1, 1)));
    if (rgb.isNull()) {
        outOfMemory_ = true;
        return;
    }
    painter_->drawImage(dst, rgb, rgb.rect());
    // What a later raster operation combines with: the model's rows, not the copy.
    copies_.push_back({dst, image, src});
}

void QtDeviceContext::DrawFocusRect(const Rect& rc) {
    if (rc.right <= rc.left || rc.bottom <= rc.top) return;
    QPolygon dots;
    const int32_t l = rc.left, t = rc.top, r = rc.right - 1, b = rc.bottom - 1;
    // Every other pixel of the outline, each pixel once.
    for (int32_t x = l; x <= r; x += 2) {
        dots << QPoint(x, t);
        if (b != t) dots << QPoint(x, b);
    }
    for (int32_t y = t + 1; y < b; ++y) {
        if ((y - t) % 2 != 0) continue;
        dots << QPoint(l, y);
        if (r != l) dots << QPoint(r, y);
    }
    painter_->save();
    if (raster_) {
        painter_->setCompositionMode(QPainter::RasterOp_SourceXorDestination);
        painter_->setPen(QPen(QColor(255, 255, 255), 1));
    } else {
        painter_->setPen(QPen(Qt::black, 1));
        painter_->translate(half_, half_);
    }
    painter_->drawPoints(dots);
    painter_->restore();
    penDirty_ = true;
}

Point QtDeviceContext::SetWindowOrg(int32_t ox, int32_t oy) {
    const Point old = origin_;
    origin_ = {ox, oy};
    painter_->setWorldTransform(QTransform::fromTranslate(-ox, -oy));
    return old;
}

Rect QtDeviceContext::GetClipBox() const {
    return Rect{origin_.x, origin_.y, origin_.x + device_->width(), origin_.y + device_->height()};
}
