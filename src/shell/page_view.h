// The page area of the main window: a cached window-sized image that the
// page renderer draws into whenever the page is invalidated, scrolled in
// place, with the XOR feedback rectangle drawn onto the same image.
#pragma once

#include <QImage>
#include <QWidget>
#include <functional>

#include "model/model.h"
#include "platform/tool_ports.h"

// XORs the focus rectangle's dots (page pixels, shown at y - originY) into an
// RGB32 image, the same dots as the renderer's DrawFocusRect, without a painter.
void XorFocusDots(QImage& image, const Rect& pageRect, int originY);

// What an empty window says over its page.
inline constexpr const char* kOpenFolderHint =
    "To open a core section, choose File \u203a Open Section Folder\u2026 (Ctrl+O)";

class PageView : public QWidget, public FeedbackCanvas {
    Q_OBJECT
public:
    PageView(Model& m, QWidget* parent = nullptr);

    // The whole page must be drawn anew at the next paint.
    void Invalidate();
    // The vertical scroll position: page y = widget y + position.
    void SetScrollPos(int pos) { nScrollPos_ = pos; }
    int ScrollPos() const { return nScrollPos_; }
    // The shown page moved by dy below widget row clipTop: it is drawn anew
    // at the new position, the band above clipTop too, so nothing stale stays.
    void ScrollPage(int dy, int clipTop);

    // FeedbackCanvas: incremental draws onto the cached image, in page pixels.
    void DrawFocusRect(const Rect& pageRect) override;
    void RedrawPageRect(const Rect& pageRect) override;
    void DrawOnPage(const Rect& pageRect, const std::function<void(DeviceContext& dc)>& draw) override;

    // The cached page image, drawn first when the page is invalid.
    const QImage& PageImage();

    // True while no section is loaded: the window then says how to open one.
    bool ShowsOpenHint() const;

    // True once the page has been on screen.
    bool HasPainted() const { return bPainted_; }

    // A white image of the page's size for measuring and laying out.
    QImage MakeScratchImage() const;

    // Mouse messages in widget coordinates.
    std::function<void(int x, int y)> onButtonDown;
    std::function<void(int x, int y, bool bHeld)> onMouseMove;
    std::function<void()> onButtonUp;
    std::function<void()> onResize;
    std::function<void(int x, int y)> onDoubleClick;
    // The wheel's vertical turn in eighths of a degree (120 a notch), away
    // from the user positive.
    std::function<void(int angleDelta)> onWheel;
    // Every render of the page closes the position readout.
    std::function<void()> onCloseReadout;

protected:
    void paintEvent(QPaintEvent*) override;
    void resizeEvent(QResizeEvent*) override;
    void mousePressEvent(QMouseEvent*) override;
    void mouseMoveEvent(QMouseEvent*) override;
    void mouseReleaseEvent(QMouseEvent*) override;
    void mouseDoubleClickEvent(QMouseEvent*) override;
    void wheelEvent(QWheelEvent*) override;

private:
    void RenderInto(QImage& image, int scrollPos);
    // The widget rectangle of a page rectangle, within the widget.
    QRect WidgetRectOf(const Rect& pageRect) const;
    // Paints into the cached image with the page origin applied and the
    // painter clipped to `clip` (widget pixels), then shows that part.
    void PaintCache(const QRect& clip, const std::function<void(DeviceContext& dc)>& draw);
    // True when the next paint draws the page anew.
    bool CacheIsStale() const;

    Model& m_;
    QImage cache_;
    bool bDirty_ = true;
    bool bPainted_ = false;
    int nScrollPos_ = 0;
};
