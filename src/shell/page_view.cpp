#include "shell/page_view.h"

#include <QMouseEvent>
#include <QPainter>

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
    PageWindow window;
    window.rcClient = Rect{0, 0, image.width(), image.height()};
    window.nScrollPos = scrollPos;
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
    if (bDirty_) {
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

void PageView::DrawFocusRect(const Rect& pageRect) {
    // A page still to be drawn gets the current frame from the renderer;
    // drawing it here as well would remove it again.
    if (CacheIsStale()) {
        bDirty_ = true;
        update();
        return;
    }
    {
        // The same XOR pattern as the renderer's, so either one removes the other's.
        QtDeviceContext dc(cache_);
        if (m_.display.nZoom > 1) dc.SetWindowOrg(0, nScrollPos_);
        dc.DrawFocusRect(pageRect);
    }
    const int top = m_.display.nZoom > 1 ? pageRect.top - nScrollPos_ : pageRect.top;
    update(QRect(pageRect.left, top, pageRect.right - pageRect.left, pageRect.bottom - pageRect.top)
               .adjusted(-2, -2, 2, 2));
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
    p.drawImage(e->rect(), image, e->rect());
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
