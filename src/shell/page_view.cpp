#include "shell/page_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QRegion>
#include <QScreen>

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

void XorFocusDots(QImage& image, const Rect& rc, int originY) {
    if (rc.right <= rc.left || rc.bottom <= rc.top || image.format() != QImage::Format_RGB32) return;
    const int w = image.width(), h = image.height();
    uchar* bits = image.bits();
    const qsizetype bpl = image.bytesPerLine();
    auto flip = [&](int x, int pageY) {
        const int y = pageY - originY;
        if (x < 0 || x >= w || y < 0 || y >= h) return;
        reinterpret_cast<QRgb*>(bits + y * bpl)[x] ^= 0x00FFFFFFu;
    };
    const int l = rc.left, t = rc.top, r = rc.right - 1, b = rc.bottom - 1;
    // The renderer's pattern: every other pixel of the outline, each pixel once.
    for (int x = l; x <= r; x += 2) {
        flip(x, t);
        if (b != t) flip(x, b);
    }
    for (int y = t + 2; y < b; y += 2) {
        flip(l, y);
        if (r != l) flip(r, y);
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
    XorFocusDots(cache_, pageRect, m_.display.nZoom > 1 ? nScrollPos_ : 0);
    // Only the outline changed: the four edges are shown again, not the inside.
    const int top = m_.display.nZoom > 1 ? pageRect.top - nScrollPos_ : pageRect.top;
    const int w = pageRect.right - pageRect.left, h = pageRect.bottom - pageRect.top;
    QRegion outline;
    outline += QRect(pageRect.left - 2, top - 2, w + 4, 4);
    outline += QRect(pageRect.left - 2, top + h - 2, w + 4, 4);
    outline += QRect(pageRect.left - 2, top - 2, 4, h + 4);
    outline += QRect(pageRect.right - 2, top - 2, 4, h + 4);
    update(outline);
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
    for (const QRect& r : e->region()) p.drawImage(r, image, r);
    bPainted_ = true;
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
