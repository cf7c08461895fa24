// The page view's feedback frame: what reaches the window after an XOR frame
// is drawn or moved, and how little of it is painted again.
#include "shell/page_view.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QBackingStore>
#include <QPaintEvent>
#include <QTest>
#include <vector>

#include "model/settings.h"
#include "test_support.h"

namespace {

// Records the region of every paint.
class RecordingPageView : public PageView {
public:
    using PageView::PageView;
    std::vector<QRegion> painted;

protected:
    void paintEvent(QPaintEvent* e) override {
        painted.push_back(e->region());
        PageView::paintEvent(e);
    }
};

qint64 Area(const QRegion& region) {
    qint64 a = 0;
    for (const QRect& r : region) a += qint64(r.width()) * r.height();
    return a;
}

qint64 Perimeter(const Rect& r) { return 2 * qint64(r.right - r.left) + 2 * qint64(r.bottom - r.top); }

struct PageViewFrameTest : ::testing::Test {
    void SetUp() override {
        m = NewClearedModel();
        SetFirstRunDefaults(m->defaults);
        m->pCurSection->nPoints = 1;  // a section is open: no hint over the page
        view = std::make_unique<RecordingPageView>(*m);
        view->setGeometry(10, 10, 400, 300);
        view->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(view.get()));
        QTRY_VERIFY(view->HasPainted());
    }
    // The window's own pixels: the raster backing store the paints went to.
    QImage Screen() {
        QBackingStore* store = view->backingStore();
        if (!store || store->paintDevice()->devType() != QInternal::Image) return {};
        return static_cast<QImage*>(store->paintDevice())->copy(0, 0, view->width(), view->height());
    }
    void Settle() {
        QApplication::processEvents();
        QApplication::processEvents();
    }

    std::unique_ptr<Model> m;
    std::unique_ptr<RecordingPageView> view;
};

TEST_F(PageViewFrameTest, TheWindowShowsEachFrameChangeAndOnlyItsOutlineIsPaintedAgain) {
    struct Case {
        const char* name;
        int zoom, scroll;
        Rect from, to;  // `from` empty: a frame drawn once
    };
    const Case cases[] = {
        {"drawn", 1, 0, Rect{}, Rect{30, 40, 360, 250}},
        {"band grows", 1, 0, Rect{0, 60, 400, 100}, Rect{0, 60, 400, 103}},
        {"moved across", 1, 0, Rect{20, 20, 120, 90}, Rect{200, 150, 390, 290}},
        {"partly outside", 1, 0, Rect{}, Rect{-20, -15, 150, 420}},
        {"one pixel wide", 1, 0, Rect{}, Rect{77, 30, 78, 200}},
        {"zoomed, scrolled", 2, 500, Rect{10, 560, 300, 600}, Rect{10, 560, 300, 640}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m->display.nZoom = c.zoom;
        view->SetScrollPos(c.scroll);
        view->Invalidate();
        Settle();
        ASSERT_TRUE(view->PageImage() == Screen());
        if (c.from.right > c.from.left) {
            view->DrawFocusRect(c.from);
            Settle();
        }
        const QImage before = Screen();
        view->painted.clear();
        if (c.from.right > c.from.left) view->DrawFocusRect(c.from);
        view->DrawFocusRect(c.to);
        Settle();
        const QImage after = Screen();
        // The window shows the cached page with the frame where it now is.
        EXPECT_TRUE(after == view->PageImage());
        EXPECT_NE(after, before);
        ASSERT_FALSE(view->painted.empty());
        // Only the lines of the dots were painted, never the frame's inside.
        qint64 painted = 0;
        for (const QRegion& r : view->painted) painted += Area(r);
        EXPECT_LE(painted, Perimeter(c.from) + Perimeter(c.to));
    }
}

}  // namespace
