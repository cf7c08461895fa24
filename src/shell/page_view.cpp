#include "shell/page_view.h"

#include <QFont>
#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>
#include <QWheelEvent>
#include <algorithm>

#include "platform/qt/qt_device_context.h"
#include "render/page.h"

PageView::PageView(Model& m, QWidget* parent) : QWidget(parent), m_(m) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
}

void PageView::Invalidate() {
    bDirty_ = true;
    update();
}

bool PageView::CacheIsStale() const { return bDirty_ || cache_.size() != size().expandedTo(QSize(1, 1)); }

void PageView::RenderInto(QImage& image, int scrollPos) {
    image.fill(Qt::white);
    QtDeviceContext dc(image);
    if (const QScreen* s = screen()) dc.SetScreenWidth(s->geometry().width());
    PageWindow window;
    window.rcClient = Rect{0, 0, image.width(), image.height()};
    window.nScrollPos = scrollPos;
    window.closeReadout = onCloseReadout;
    DrawPage(m_, dc, window);
}

QImage PageView::MakeScratchImage() const {
    QImage image(size().expandedTo(QSize(1, 1)), QImage::Format_RGB32);
    image.fill(Qt::white);
    return image;
}

const QImage& PageView::PageImage() {
    const QSize want = size().expandedTo(QSize(1, 1));
    if (cache_.size() != want) {
        cache_ = QImage(want, QImage::Format_RGB32);
        bDirty_ = true;
    }
    // While the page is being printed the renderer's state belongs to the
    // printer: the window shows its last image until the print ends.
    if (bDirty_ && !m_.display.bPrinting) {
        RenderInto(cache_, nScrollPos_);
        bDirty_ = false;
    }
    return cache_;
}

void PageView::ScrollPage(int dy, int clipTop) {
    (void)clipTop;
    if (dy == 0) return;
    // The page is drawn whole at the new position. Moving the old pixels
    // would keep what the renderer draws at fixed window rows (the heading
    // band, edges of the clip) where the page has moved on; a whole render
    // costs what the strip that scrolls in costs, since the renderer draws
    // the whole page either way. The feedback frame is part of the render.
    Invalidate();
}

namespace {

// The first value >= lo of first, first + 2, first + 4, ...
long long FirstEvenStepFrom(long long first, long long lo) {
    return first >= lo ? first : first + (lo - first + 1) / 2 * 2;
}

// The four one-pixel lines the frame's dots lie on, in widget pixels.
QRegion FocusOutline(const Rect& rc, int originY) {
    const int w = rc.right - rc.left, h = rc.bottom - rc.top, top = rc.top - originY;
    QRegion outline;
    outline += QRect(rc.left, top, w, 1);
    outline += QRect(rc.left, top + h - 1, w, 1);
    outline += QRect(rc.left, top, 1, h);
    outline += QRect(rc.right - 1, top, 1, h);
    return outline;
}

}  // namespace

void XorFocusDots(QImage& image, const Rect& rc, int originY) {
    if (rc.right <= rc.left || rc.bottom <= rc.top || image.format() != QImage::Format_RGB32) return;
    const long long w = image.width(), h = image.height();
    const long long l = rc.left, r = rc.right - 1LL;
    const long long t = rc.top - (long long)originY, b = rc.bottom - 1LL - originY;
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    constexpr QRgb kFlip = 0x00FFFFFFu;
    // The renderer's pattern: every other pixel of the outline, each pixel
    // once. The ranges are clipped to the image first, so the loops only
    // step along rows and columns.
    auto row = [&](long long y) {
        if (y < 0 || y >= h) return;
        QRgb* line = reinterpret_cast<QRgb*>(bits + y * bpl);
        for (long long x = FirstEvenStepFrom(l, 0), end = std::min(r, w - 1); x <= end; x += 2)
            line[x] ^= kFlip;
    };
    row(t);
    if (b != t) row(b);
    const bool left = l >= 0 && l < w, right = r != l && r >= 0 && r < w;
    if (!left && !right) return;
    for (long long y = FirstEvenStepFrom(t + 2, 0), end = std::min(b, h); y < end; y += 2) {
        QRgb* line = reinterpret_cast<QRgb*>(bits + y * bpl);
        if (left) line[l] ^= kFlip;
        if (right) line[r] ^= kFlip;
    }
}

void PageView::DrawFocusRect(const Rect& pageRect) {
    // A page still to be drawn gets the current frame from the renderer;
    // drawing it here as well would remove it again.
    if (CacheIsStale()) {
        bDirty_ = true;
        update();
        return;
    }
    if (pageRect.right <= pageRect.left || pageRect.bottom <= pageRect.top) return;
    const int originY = m_.display.nZoom > 1 ? nScrollPos_ : 0;
    XorFocusDots(cache_, pageRect, originY);
    // Only the dots changed: the four lines they lie on are shown again,
    // never the inside of the frame.
    update(FocusOutline(pageRect, originY));
}

QRect PageView::WidgetRectOf(const Rect& pageRect) const {
    const int top = m_.display.nZoom > 1 ? pageRect.top - nScrollPos_ : pageRect.top;
    const QRect r(pageRect.left, top, pageRect.right - pageRect.left, pageRect.bottom - pageRect.top);
    return r.intersected(rect());
}

void PageView::PaintCache(const QRect& clip, const std::function<void(DeviceContext& dc)>& draw) {
    if (clip.isEmpty()) return;
    {
        QtDeviceContext dc(cache_);
        dc.painter().setClipRect(clip);
        draw(dc);
    }
    update(clip);
}

void PageView::RedrawPageRect(const Rect& pageRect) {
    if (CacheIsStale()) {
        Invalidate();
        return;
    }
    PaintCache(WidgetRectOf(pageRect), [this](DeviceContext& dc) {
        // The renderer draws the whole page; the clip keeps it to the rectangle.
        auto& qdc = static_cast<QtDeviceContext&>(dc);
        qdc.painter().fillRect(qdc.painter().clipBoundingRect(), Qt::white);
        PageWindow window;
        window.rcClient = Rect{0, 0, cache_.width(), cache_.height()};
        window.nScrollPos = nScrollPos_;
        DrawPage(m_, dc, window);
    });
}

void PageView::DrawOnPage(const Rect& pageRect, const std::function<void(DeviceContext& dc)>& draw) {
    if (CacheIsStale()) {
        Invalidate();
        return;
    }
    PaintCache(WidgetRectOf(pageRect), [this, &draw](DeviceContext& dc) {
        if (m_.display.nZoom > 1) dc.SetWindowOrg(0, nScrollPos_);
        draw(dc);
    });
}

void PageView::paintEvent(QPaintEvent* e) {
    const QImage& image = PageImage();
    QPainter p(this);
    // Each rectangle is copied on its own with a rectangular clip: under the
    // paint event's clip region of several rectangles Qt blends every span
    // of the region (and hands tall ones to its thread pool) instead of
    // copying the rows.
    p.setCompositionMode(QPainter::CompositionMode_Source);
    for (const QRect& r : e->region()) {
        p.setClipRect(r);
        p.drawImage(r.topLeft(), image, r);
    }
    p.setClipping(false);
    if (ShowsOpenHint()) {
        // Over the window only: the page itself (and so any output) stays empty.
        p.setCompositionMode(QPainter::CompositionMode_SourceOver);
        QFont f = font();
        f.setPointSize(f.pointSize() + 3);
        p.setFont(f);
        p.setPen(QColor(96, 96, 96));
        p.drawText(rect().adjusted(20, 20, -20, -20), Qt::AlignCenter | Qt::TextWordWrap,
                   QString::fromUtf8(kOpenFolderHint));
    }
    bPainted_ = true;
}

bool PageView::ShowsOpenHint() const {
    const CoreSection* cs = m_.pCurSection;
    return !cs || cs->nPoints <= 0;
}

void PageView::resizeEvent(QResizeEvent*) {
    bDirty_ = true;
    if (onResize) onResize();
}

void PageView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && onButtonDown)
        onButtonDown(e->position().toPoint().x(), e->position().toPoint().y());
}

void PageView::mouseMoveEvent(QMouseEvent* e) {
    if (onMouseMove)
        onMouseMove(e->position().toPoint().x(), e->position().toPoint().y(),
                    (e->buttons() & Qt::LeftButton) != 0);
}

void PageView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && onButtonUp) onButtonUp();
}

void PageView::mouseDoubleClickEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && onDoubleClick)
        onDoubleClick(e->position().toPoint().x(), e->position().toPoint().y());
}

void PageView::wheelEvent(QWheelEvent* e) {
    if (!onWheel) {
        e->ignore();
        return;
    }
    onWheel(e->angleDelta().y());
    e->accept();
}
