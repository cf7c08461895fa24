// Widgets of the tone layer: the up-down control beside an edit, the
// histogram frame, and the two image windows that show the photograph and
// the radiograph beside their dialogs. Each paints from an image it keeps,
// so a drag step remaps only what the window shows, at its size.
#pragma once

#include <QFrame>
#include <QImage>
#include <QWidget>
#include <functional>

#include "model/model.h"
#include "platform/ui.h"
#include "tone/contrast.h"
#include "tone/window_map.h"

class DialogHost;
class QLineEdit;
class QToolButton;

// An up-down control: steps the number in its buddy edit within its range
// (lo above hi: reversed, the up arrow lowers the value). Each step calls
// onNotify before the buddy shows the new value and onStepped after it.
class UpDown : public QWidget {
    Q_OBJECT
public:
    UpDown(QWidget* parent, int id, QLineEdit* buddy);
    void SetRange(int lo, int hi, int pos);
    int lo() const { return lo_; }
    int hi() const { return hi_; }
    int pos() const { return pos_; }
    // One click on the up (+1) or down (-1) arrow.
    void Step(int direction);
    std::function<void()> onNotify, onStepped;

private:
    QLineEdit* buddy_;
    QToolButton *up_, *down_;
    int lo_ = 0, hi_ = 100, pos_ = 0;
};

// The histogram frame 1459: shows a HistogramFrame's image; mouse messages
// (in frame pixels) go to onMouse.
class HistogramView : public QFrame {
    Q_OBJECT
public:
    HistogramView(QWidget* parent, HistogramFrame& frame, int w, int h);
    std::function<void(int x, int y, MouseMsg msg, bool bButtonHeld)> onMouse;

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;

private:
    HistogramFrame& frame_;
};

// What the radiograph window does with its mouse (the region and data region tools).
class RadiographWindowMouse {
public:
    virtual ~RadiographWindowMouse() = default;
    virtual void Press(int x, int y) = 0;
    virtual CursorKind Move(int x, int y, bool bButtonHeld) = 0;
    virtual void Release() = 0;
};

// The drawing inside an image window's frame.
class ImageWindowView : public QWidget {
    Q_OBJECT
public:
    ImageWindowView(DialogHost& host, QFrame* frame, bool bRadiograph);
    // Lays the window out as its dialog stands, remaps what it shows and repaints.
    void Remap();
    // Repaints with the mapping unchanged (the mark moved).
    void RedrawMark() { update(); }
    // Shows the window (laid out and mapped) or hides it.
    void ShowWindow(bool bShow);
    const QImage& image() const { return image_; }
    void SetMouse(RadiographWindowMouse* mouse) { mouse_ = mouse; }
    RadiographWindowMouse* mouse() const { return mouse_; }

protected:
    void paintEvent(QPaintEvent*) override;
    void mousePressEvent(QMouseEvent* e) override;
    void mouseMoveEvent(QMouseEvent* e) override;
    void mouseReleaseEvent(QMouseEvent* e) override;
    void leaveEvent(QEvent* e) override;
    // A release posted to the window's frame ends a region drag as one over the view does.
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    bool Layout();
    DialogHost& host_;
    QFrame* frame_;
    bool bRadiograph_;
    QImage image_;
    GreyTableCache greyTables_;  // the radiograph window's
    Rect rcMark_;                // optical: the section's part in window pixels
    bool bDragging_ = false;
    RadiographWindowMouse* mouse_ = nullptr;
};

// The view inside the host's optical (bRadiograph false) or radiograph
// window, made on first use.
ImageWindowView* ImageWindowOf(DialogHost& host, bool bRadiograph);

// The main window's client area changed size: the image windows that are
// shown are laid out again for it (their height follows the client's), and
// the contrast dialog's region mark follows the radiograph window's scale.
void RelayoutImageWindows(DialogHost& host);
