#include "shell/page_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <algorithm>

namespace {

// A burst of resizes counts as one interactive sizing; the page is drawn
// again once it has been quiet this long.
constexpr int kSizingQuietMs = 150;

}  // namespace

PageView::PageView(Model& m, QWidget* parent) : QWidget(parent), m_(m) {
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::NoFocus);
    setMouseTracking(true);
    sizingTimer_.setSingleShot(true);
    sizingTimer_.setInterval(kSizingQuietMs);
    connect(&sizingTimer_, &QTimer::timeout, this, &PageView::EndSizing);
}

void PageView::Invalidate() {
    bDirty_ = true;
    update();
}

void PageView::RenderInto(QImage& image, int scrollPos) {
    (void)scrollPos;
    image.fill(Qt::white);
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
    if (dy == 0) return;
    const QImage& shown = PageImage();
    const int h = shown.height();
    clipTop = std::clamp(clipTop, 0, h);
    QImage fresh(shown.size(), QImage::Format_RGB32);
    RenderInto(fresh, nScrollPos_);
    const qsizetype bpl = shown.bytesPerLine();
    QImage moved = shown.copy();
    for (int y = clipTop; y < h; ++y) {
        const int from = y - dy;
        const bool exposed = from < clipTop || from >= h;
        const uchar* src = exposed ? fresh.constScanLine(y) : shown.constScanLine(from);
        std::copy(src, src + bpl, moved.scanLine(y));
    }
    cache_ = std::move(moved);
    update();
}

void PageView::DrawFocusRect(const Rect& pageRect) {
    if (pageRect.right <= pageRect.left || pageRect.bottom <= pageRect.top) return;
    PageImage();
    const QRect r(pageRect.left, pageRect.top - nScrollPos_, pageRect.right - pageRect.left,
                  pageRect.bottom - pageRect.top);
    // A dotted outline, every other pixel inverted, as a focus rectangle.
    auto invert = [this](int x, int y) {
        if (x < 0 || y < 0 || x >= cache_.width() || y >= cache_.height()) return;
        QRgb* line = reinterpret_cast<QRgb*>(cache_.scanLine(y));
        line[x] ^= 0x00FFFFFFu;
    };
    for (int x = r.left(); x <= r.right(); x += 2) {
        invert(x, r.top());
        if (r.bottom() != r.top()) invert(x, r.bottom());
    }
    for (int y = r.top() + 1; y < r.bottom(); ++y) {
        if ((y - r.top()) % 2) continue;
        invert(r.left(), y);
        if (r.right() != r.left()) invert(r.right(), y);
    }
    update(r.adjusted(-1, -1, 1, 1));
}

void PageView::paintEvent(QPaintEvent* e) {
    const QImage& image = PageImage();
    QPainter p(this);
    p.drawImage(e->rect(), image, e->rect());
}

void PageView::resizeEvent(QResizeEvent*) {
    m_.display.bRecalcPlots = 1;
    if (isVisible()) {
        m_.display.bSizing = 1;
        sizingTimer_.start();
    }
    Invalidate();
}

void PageView::EndSizing() {
    m_.display.bSizing = 0;
    m_.display.bRecalcPlots = 1;
    Invalidate();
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
