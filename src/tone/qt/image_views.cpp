/*
 * Provides the widgets around the contrast dialogs: a small up-down control, the histogram canvas
 * and the view inside each image window. The view works in two stages: Remap lays out the frame
 * and maps the image into a cached QImage, and painting only copies that cache and adds the mark.
 * Changed pixels or limits therefore show only after another Remap, while a moved mark needs just
 * a repaint. Radiograph mouse events go to the handler mouse_, with bDragging_ making sure a drag
 * over the border still ends; the optical view ignores the mouse.
 */
#include "tone/qt/image_views.h"

#include <QApplication>
#include <QLineEdit>
#include <QMainWindow>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QToolButton>
#include <QVBoxLayout>

#include "platform/qt/dialog_host.h"
#include "tone/contrast.h"
#include "tone/window_map.h"

namespace {

// The main window's client area (below the menu) in the owner's coordinates.
QRect ClientArea(DialogHost& host) {
    QWidget* owner = host.dialogOwner();
    if (auto* mw = qobject_cast<QMainWindow*>(owner); mw && mw->centralWidget())
        return mw->centralWidget()->geometry();
    // Without a central widget the whole owner is used; without an owner the empty rectangle
    // leaves no room.
    return owner ? owner->rect() : QRect();
}

Qt::CursorShape ShapeOf(CursorKind c) {
    switch (c) {
        case CursorKind::SizeWE:
            return Qt::SizeHorCursor;
        case CursorKind::SizeNS:
            return Qt::SizeVerCursor;
        case CursorKind::Wait:
            return Qt::WaitCursor;
        case CursorKind::Arrow:
            break;
    }
    return Qt::ArrowCursor;
}

// The dotted frame of the mark, visible on light and dark alike.
void DrawMark(QPainter& p, const Rect& r) {
    // Rect excludes its right and bottom edges, while a QRect built from two points includes them:
    // 10 to 20 covers pixels 10 to 19. Normalizing handles a mark dragged leftward or upward.
    const QRect rc = QRect(QPoint(r.left, r.top), QPoint(r.right - 1, r.bottom - 1)).normalized();
    p.setBrush(Qt::NoBrush);
    // The solid white line goes first so that it shows through the gaps of the black dots.
    p.setPen(QPen(Qt::white, 1));
    p.drawRect(rc);
    p.setPen(QPen(Qt::black, 1, Qt::DotLine));
    p.drawRect(rc);
}

}  // namespace

// ---- UpDown ----

UpDown::UpDown(QWidget* parent, int id, QLineEdit* buddy) : QWidget(parent), buddy_(buddy) {
    setObjectName(QString::number(id));
    auto* v = new QVBoxLayout(this);
    v->setContentsMargins(0, 0, 0, 0);
    v->setSpacing(0);
    up_ = new QToolButton(this);
    up_->setArrowType(Qt::UpArrow);
    up_->setObjectName("up");
    down_ = new QToolButton(this);
    down_->setArrowType(Qt::DownArrow);
    down_->setObjectName("down");
    for (QToolButton* b : {up_, down_}) {
        // Holding a button down repeats its clicked signal, so the value keeps stepping.
        b->setAutoRepeat(true);
        b->setFixedSize(16, 11);
        v->addWidget(b);
    }
    connect(up_, &QToolButton::clicked, this, [this] { Step(1); });
    connect(down_, &QToolButton::clicked, this, [this] { Step(-1); });
}

// lo may be above hi, which reverses the direction of Up. The bounds are ordered only for
// std::clamp, which requires that. Neither the edit field nor the callbacks are touched.
void UpDown::SetRange(int lo, int hi, int pos) {
    lo_ = lo;
    hi_ = hi;
    pos_ = std::clamp(pos, std::min(lo, hi), std::max(lo, hi));
}

void UpDown::Step(int direction) {
    // Like a buddy up-down control, the step starts from the number the edit shows.
    if (buddy_) {
        bool ok = false;
        const int shown = buddy_->text().trimmed().toInt(&ok);
        // Typed text that is not a whole number is ignored and the last position stands. With
        // range 0 to 200, a typed 250 counts as 200; Up then finds no further step and leaves the
        // text alone.
        if (ok) pos_ = std::clamp(shown, std::min(lo_, hi_), std::max(lo_, hi_));
    }
    // Up moves toward hi, down toward lo, whichever way the range runs.
    const int toward = direction > 0 ? hi_ : lo_;
    // With lo = 100 and hi = 0, Up from 50 goes to 49. At the end of the range next equals pos_,
    // and no callback runs.
    const int next = pos_ < toward ? pos_ + 1 : pos_ > toward ? pos_ - 1 : pos_;
    if (next == pos_) return;
    pos_ = next;
    // onNotify sees the edit field with its old text, onStepped with the new one; swapping them
    // would change what their handlers read.
    if (onNotify) onNotify();
    if (buddy_) buddy_->setText(QString::number(pos_));
    if (onStepped) onStepped();
}

// ---- HistogramView ----

HistogramView::HistogramView(QWidget* parent, HistogramFrame& frame, int w, int h)
    : QFrame(parent), frame_(frame) {
    setObjectName(QString::number(IDC_HISTOGRAM_FRAME));
    setFixedSize(w, h);
    // Tells the drawing code how large a canvas to fill.
    frame_.w = w;
    frame_.h = h;
}

void HistogramView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    if (frame_.image.w > 0 && frame_.image.h > 0) {
        // The QImage wraps the frame's pixels without copying them, which is fine because it lives
        // only for this paint. Rows are packed, hence w * 4 bytes per line.
        const QImage img(reinterpret_cast<const uchar*>(frame_.image.pixels.data()), frame_.image.w,
                         frame_.image.h, frame_.image.w * 4, QImage::Format_RGB32);
        p.drawImage(0, 0, img);
    } else {
        // Nothing has been drawn yet, so the canvas is plain black.
        p.fillRect(rect(), Qt::black);
    }
}

void HistogramView::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && onMouse)
        onMouse(e->position().toPoint().x(), e->position().toPoint().y(), MouseMsg::Press, true);
}
void HistogramView::mouseMoveEvent(QMouseEvent* e) {
    if (onMouse)
        onMouse(e->position().toPoint().x(), e->position().toPoint().y(), MouseMsg::Move,
                (e->buttons() & Qt::LeftButton) != 0);
}
void HistogramView::mouseReleaseEvent(QMouseEvent* e) {
    if (e->button() == Qt::LeftButton && onMouse)
        onMouse(e->position().toPoint().x(), e->position().toPoint().y(), MouseMsg::Release, false);
}

// ---- ImageWindowView ----

ImageWindowView::ImageWindowView(DialogHost& host, QFrame* frame, bool bRadiograph)
    : QWidget(frame), host_(host), frame_(frame), bRadiograph_(bRadiograph) {
    setObjectName(bRadiograph ? "radiographView" : "opticalView");
    // Moves without a pressed button are needed too, so that the cursor shape can follow the
    // pointer.
    setMouseTracking(true);
    // Qt then skips erasing the background, which avoids flicker; paintEvent must cover the whole
    // widget, and image_ has exactly its size.
    setAttribute(Qt::WA_OpaquePaintEvent);
    // A release over the border goes to the frame instead of this view, so the frame's events are
    // watched.
    frame->installEventFilter(this);
}

bool ImageWindowView::eventFilter(QObject* watched, QEvent* e) {
    if (watched == frame_ && e->type() == QEvent::MouseButtonRelease && bRadiograph_ && mouse_) {
        bDragging_ = false;
        mouse_->Release();
        return true;
    }
    return QWidget::eventFilter(watched, e);
}

// Places the frame in the main window and the view inside its border, and sizes the cache to
// match. Returns false, leaving the geometry alone, when the layout function declines.
bool ImageWindowView::Layout() {
    Model& m = host_.model();
    const QRect client = ClientArea(host_);
    const int edge = frame_->frameWidth();
    QSize size;
    if (bRadiograph_) {
        int dialogLeft = client.right();
        // The window must fit beside the open dialog, so its left edge is converted from screen to
        // owner coordinates. Without a dialog the client area's right edge is the limit.
        if (QWidget* d = host_.currentDialog())
            dialogLeft = host_.dialogOwner()->mapFromGlobal(d->frameGeometry().topLeft()).x();
        RadiographWindowLayout l;
        if (!LayoutRadiographWindow(m, client.height(), dialogLeft, l)) return false;
        // The radiograph layout gives the inner size, so the border is added outside: a width of
        // 600 with a 2 pixel border makes a frame of 604.
        frame_->setGeometry(std::max(l.x, 0), client.top() + l.y, l.w + 2 * edge, l.h + 2 * edge);
        size = QSize(l.w, l.h);
    } else {
        OpticalWindowLayout l;
        if (!LayoutOpticalWindow(m, client.height(), edge, l)) return false;
        frame_->setGeometry(l.x, client.top() + l.y, l.ww, l.h0);
        // The optical layout gives the outer size instead, so the border is taken off; at least
        // one pixel remains for a valid image.
        size = QSize(std::max(l.ww - 2 * edge, 1), std::max(l.h0 - 2 * edge, 1));
        rcMark_ = l.rcMark;
    }
    setGeometry(edge, edge, size.width(), size.height());
    // A new QImage has undefined contents, so Remap fills it before mapping.
    if (image_.size() != size) image_ = QImage(size, QImage::Format_RGB32);
    return true;
}

void ImageWindowView::Remap() {
    if (!Layout()) return;
    Model& m = host_.model();
    // Pixels that the mapping does not reach stay white.
    image_.fill(Qt::white);
    auto* bits = reinterpret_cast<uint32_t*>(image_.bits());
    // The mapping counts its stride in 32-bit pixels, while QImage reports bytes.
    const int stride = int(image_.bytesPerLine() / 4);
    if (bRadiograph_) {
        RadiographImage& r = *m.pCurRadiograph;
        MapRadiographToWindow(
            r, Rect{0, 0, r.nWidth, r.nHeight},
            WindowTarget{bits, stride, image_.width(), image_.height(), image_.width(), image_.height()},
            greyTables_);
    } else {
        OpticalImage& o = *m.pCurOptical;
        OpticalWindowLayout l;
        // The layout is computed again because Layout keeps only the mark, and the mapping also
        // needs wd and hd.
        if (LayoutOpticalWindow(m, ClientArea(host_).height(), frame_->frameWidth(), l))
            MapOpticalToWindow(o, Rect{0, 0, o.nWidth, o.nHeight},
                               WindowTarget{bits, stride, l.wd, l.hd, image_.width(), image_.height()});
    }
    update();
}

void ImageWindowView::ShowWindow(bool bShow) {
    if (bShow) {
        // The cache is filled before the window appears, so the first paint already has the
        // picture.
        Remap();
        show();
        frame_->show();
        frame_->raise();
    } else {
        // Hiding the frame hides this view with it, as its child.
        frame_->hide();
    }
}

void ImageWindowView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.drawImage(0, 0, image_);
    const Model& m = host_.model();
    if (bRadiograph_) {
        if (RadiographWindowShowsMark(m)) DrawMark(p, m.pCurRadiograph->rcRadiographMark);
    } else if (rcMark_.right > 0) {
        DrawMark(p, rcMark_);
    }
}

void ImageWindowView::mousePressEvent(QMouseEvent* e) {
    if (!bRadiograph_ || !mouse_ || e->button() != Qt::LeftButton) return;
    // Remembers that the drag began in this view; a button pressed elsewhere and moved in does not
    // count as one.
    bDragging_ = true;
    mouse_->Press(e->position().toPoint().x(), e->position().toPoint().y());
}

void ImageWindowView::mouseMoveEvent(QMouseEvent* e) {
    if (!bRadiograph_ || !mouse_) return;
    const bool held = (e->buttons() & Qt::LeftButton) != 0;
    const QPoint pt = e->position().toPoint();
    // During a drag Qt keeps sending moves to this view even outside it, so the point is mapped
    // into the frame to detect the border. Beyond the frame altogether the drag continues.
    if (held && bDragging_ && !rect().contains(pt) && frame_->rect().contains(mapTo(frame_, pt))) {
        // Over the window's border: the drag ends as at a release.
        bDragging_ = false;
        mouse_->Release();
        return;
    }
    const CursorKind c = mouse_->Move(e->position().toPoint().x(), e->position().toPoint().y(), held);
    // The shape chosen at the press stays for the whole drag.
    if (!held) setCursor(ShapeOf(c));
}

void ImageWindowView::mouseReleaseEvent(QMouseEvent* e) {
    if (!bRadiograph_ || !mouse_ || e->button() != Qt::LeftButton) return;
    bDragging_ = false;
    mouse_->Release();
}

void ImageWindowView::leaveEvent(QEvent*) {
    // The pointer leaving over the window's border ends a drag as a release does.
    if (bRadiograph_ && mouse_ && bDragging_ && !(QApplication::mouseButtons() & Qt::LeftButton)) {
        bDragging_ = false;
        mouse_->Release();
    }
}

// Each frame has one view, found among its direct children or created on first use. The frame owns
// it, so callers must not delete it.
ImageWindowView* ImageWindowOf(DialogHost& host, bool bRadiograph) {
    QFrame* frame = bRadiograph ? host.radImageWindow() : host.imageWindow();
    if (!frame) return nullptr;
    if (auto* v = frame->findChild<ImageWindowView*>(QString(), Qt::FindDirectChildrenOnly)) return v;
    return new ImageWindowView(host, frame, bRadiograph);
}

void RelayoutImageWindows(DialogHost& host) {
    for (const bool bRadiograph : {false, true}) {
        QFrame* frame = bRadiograph ? host.radImageWindow() : host.imageWindow();
        // A hidden window needs no work now, since ShowWindow remaps it when it opens.
        if (!frame || !frame->isVisible()) continue;
        ImageWindowView* view = ImageWindowOf(host, bRadiograph);
        Model& m = host.model();
        RadiographImage* r = m.pCurRadiograph;
        // While a region is being dragged the mark belongs to the drag, so it is not recomputed;
        // region 0 has no mark to restore here.
        const bool bRegionMark = bRadiograph && r && m.display.bRadContrastOpen && r->nSelRegion != 0 &&
                                 !m.display.bContrastRegionDrag;
        // Gives the window its new size before the mark is converted and drawn on it.
        view->Remap();
        // A stored region keeps its bitmap rows and columns; its mark is in window pixels.
        if (bRegionMark) {
            r->rcRadiographMark = RegionMark(*r, r->nSelRegion);
            view->RedrawMark();
        }
    }
}
