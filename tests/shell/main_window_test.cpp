// The real main window under the offscreen platform, driven as a user would:
// the sample section read through the menu (file dialogs answered through
// the Ui), zoom, the scroll keys, the expand dialog by mouse and by typing,
// Normal, the overlays and New, checking the model and the page's pixels.
#include "shell/main_window.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QActionGroup>
#include <QApplication>
#include <QFrame>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QMouseEvent>
#include <QProcess>
#include <QPushButton>
#include <QScrollBar>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QWheelEvent>
#include <map>
#include <memory>
#include <string>

#include "../../tools/sample_section.h"
#include "app/view.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/device_context.h"
#include "platform/fake/fake_ui.h"
#include "platform/printing.h"
#include "render/page.h"
#include "shell/expand_dialog.h"
#include "shell/page_view.h"
#include "test_support.h"
#include "tone/contrast.h"
#include "tone/qt/contrast_dialogs.h"
#include "window_fixture.h"

namespace {

class ListedPrinters : public PrinterList {
public:
    std::vector<std::string> names;
    std::vector<std::string> PrinterNames() override { return names; }
};

uint32_t BitmapPixel(const DisplayBitmap& b, int x, int y) {
    return b.bits[std::size_t(y) * std::size_t(b.nWidth) + std::size_t(x)] | 0xFF000000u;
}

struct MainWindowTest : MainWindowFixture {
    void SetUp() override {
        options.lengthMm = 300;
        ASSERT_NO_FATAL_FAILURE(WriteSection());
        ASSERT_NO_FATAL_FAILURE(MakeModel());
        ASSERT_NO_FATAL_FAILURE(ShowWindow(1000, 700));
        w->SetPrinters(&printers);
        Settle();
    }
    void ReadRadiograph() {
        ui.openFileAnswers.push_back(dir.file("radiograph.tif"));
        Command(IDM_READ_RADIOGRAPH);
    }
    void ReadOptical() {
        ui.openFileAnswers.push_back(dir.file("optical.tif"));
        Command(IDM_READ_OPTICAL);
    }
    int Scroll() const { return m->display.nZoom > 1 ? w->vScrollBar()->value() : 0; }

    // True when the page at widget row y of the radiograph column's middle
    // shows the radiograph row that the drawn column maps it to (nearest
    // sampling, so one row either side is allowed).
    bool ShowsRadiographAt(int widgetY) {
        const RadiographImage& rad = *m->pCurRadiograph;
        const Rect& mark = rad.rcRadiographMark;
        const int pageY = widgetY + Scroll();
        if (pageY < mark.top || pageY > mark.bottom) return false;
        int32_t r0 = 0, rn = 0;
        RadiographSourceRows(*m, rad, r0, rn);
        const int x = (mark.left + mark.right) / 2;
        const int sx = (x - mark.left) * rad.nWidth / (mark.right - mark.left + 1);
        const int row = r0 + int(int64_t(pageY - mark.top) * rn / (mark.bottom - mark.top + 1));
        const uint32_t shown = Page().pixel(x, widgetY);
        for (int dr = -1; dr <= 1; ++dr)
            for (int dx = -1; dx <= 1; ++dx) {
                const int r = std::clamp(row + dr, 0, rad.nHeight - 1);
                const int c = std::clamp(sx + dx, 0, rad.nWidth - 1);
                if (BitmapPixel(rad.hBitmap, c, r) == shown) return true;
            }
        return false;
    }

    void SendMouse(QEvent::Type type, int x, int y, Qt::MouseButtons held) {
        const QPointF local(x, y);
        QMouseEvent e(type, local, w->page()->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w->page(), &e);
    }
    ExpandDialog* OpenExpand() {
        Command(IDM_EXPAND_REGION);
        return qobject_cast<ExpandDialog*>(w->currentDialog());
    }

    ListedPrinters printers;
};

TEST_F(MainWindowTest, ReadsTheSectionThroughTheMenuAndShowsIt) {
    const QImage before = Page().copy();
    ReadRadiograph();
    ASSERT_EQ(ui.openFileRequests.size(), 1u);
    const sample::Geometry g = sample::MakeGeometry(options);
    EXPECT_EQ(m->pCurRadiograph->nHeight, g.radAlong);
    EXPECT_EQ(m->pCurSection->nPoints, g.radAlong);
    EXPECT_STREQ(m->display.szMainTitle, "C12");
    for (int pos :
         {MENU_POS_ZOOM, MENU_POS_EXPAND, MENU_POS_RADIOGRAPH, MENU_POS_DEFINE_REGION, MENU_POS_EDIT})
        EXPECT_TRUE(w->qtUi().ActionAtPosition(pos)->isEnabled()) << pos;
    EXPECT_FALSE(w->qtUi().ActionAtPosition(MENU_POS_OPTICAL)->isEnabled());
    EXPECT_TRUE(w->qtUi().ActionOf(IDM_PRINT)->isEnabled());
    EXPECT_FALSE(w->vScrollBar()->isVisible());

    EXPECT_NE(Page(), before);
    const Rect mark = m->pCurRadiograph->rcRadiographMark;
    EXPECT_GT(mark.bottom - mark.top, 400);
    for (int y : {mark.top + 5, (mark.top + mark.bottom) / 2, mark.bottom - 5})
        EXPECT_TRUE(ShowsRadiographAt(y)) << y;

    ReadOptical();
    EXPECT_GT(m->pCurOptical->nHeight, 0);
    EXPECT_EQ(m->pCurRadiograph->nHeight, g.radAlong);  // the photograph joins the page
    EXPECT_TRUE(w->qtUi().ActionAtPosition(MENU_POS_OPTICAL)->isEnabled());
    const Rect o = m->pCurOptical->rcOpticalDrawn;
    ASSERT_GT(o.right - o.left, 2);
    const QRgb mid = Page().pixel((o.left + o.right) / 2, (o.top + o.bottom) / 2);
    EXPECT_NE(mid, qRgb(255, 255, 255));
}

TEST_F(MainWindowTest, ZoomsAndScrollsWithTheKeys) {
    ReadRadiograph();
    const int h = w->page()->height();
    const Rect mark100 = m->pCurRadiograph->rcRadiographMark;
    SendMouse(QEvent::MouseButtonPress, 300, 300, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, 300, 300, Qt::NoButton);
    EXPECT_EQ(m->display.nLastClickY, 300);

    // The scroll bar appearing narrows the page; that is no sizing of the
    // window, so the page is drawn at once.
    w->qtUi().ActionOf(IDM_ZOOM_400)->trigger();
    QApplication::processEvents();
    EXPECT_EQ(m->display.bSizing, 0);
    Settle();
    EXPECT_EQ(m->display.nZoom, 4);
    EXPECT_TRUE(w->qtUi().ActionOf(IDM_ZOOM_400)->isChecked());
    EXPECT_FALSE(w->qtUi().ActionOf(IDM_ZOOM_100)->isChecked());
    ASSERT_TRUE(w->vScrollBar()->isVisible());
    const int hz = w->page()->height();  // the bar takes its width, not height
    EXPECT_EQ(hz, h);
    EXPECT_EQ(w->vScrollBar()->maximum(), 3 * hz);
    EXPECT_EQ(w->vScrollBar()->value(), std::max(0, 4 * 300 - hz / 2));
    EXPECT_EQ(m->display.nLastClickY, 300);
    const Rect mark = m->pCurRadiograph->rcRadiographMark;
    EXPECT_GT(mark.bottom - mark.top, 3 * (mark100.bottom - mark100.top));
    EXPECT_TRUE(ShowsRadiographAt(hz / 2));

    struct Step {
        Qt::Key key;
        int expected;
        bool bImageAtBottom;  // false where the page's bottom margin is shown
    };
    const Step steps[] = {
        {Qt::Key_Home, 0, true},
        {Qt::Key_Up, 0, true},
        {Qt::Key_Down, hz / 16 + 1, true},
        {Qt::Key_PageDown, hz / 16 + 1 + hz / 3 + 1, true},
        {Qt::Key_PageUp, hz / 16 + 1 + hz / 3 + 1 + 1 - hz / 3, true},
        {Qt::Key_End, 3 * hz, false},  // the end of the page
        {Qt::Key_Up, 3 * hz + 1 - hz / 16, false},
    };
    for (const Step& s : steps) {
        QTest::keyClick(w.get(), s.key);
        Settle();
        EXPECT_EQ(w->vScrollBar()->value(), s.expected) << s.key;
        EXPECT_TRUE(ShowsRadiographAt(hz / 2)) << s.key;
        EXPECT_EQ(ShowsRadiographAt(hz - 20), s.bImageAtBottom) << s.key;
    }

    // A scroll that comes before the repaint of an invalidated page shows
    // the page drawn whole at the new position.
    w->page()->Invalidate();
    HandleVScroll(*m, *w, SB_PAGEUP);
    const QImage scrolled = Page().copy();
    w->page()->Invalidate();
    EXPECT_TRUE(scrolled == Page());

    Command(IDM_ZOOM_100);
    EXPECT_EQ(m->display.nZoom, 1);
    EXPECT_FALSE(w->vScrollBar()->isVisible());
    QTest::keyClick(w.get(), Qt::Key_PageDown);
    Settle();
    EXPECT_EQ(Scroll(), 0);
    EXPECT_TRUE(ShowsRadiographAt((mark100.top + mark100.bottom) / 2));

    // Sizing the window itself holds the drawing until it has been quiet.
    w->resize(w->width() - 40, w->height());
    QApplication::processEvents();
    EXPECT_EQ(m->display.bSizing, 1);
    EXPECT_TRUE(QTest::qWaitFor([&] { return m->display.bSizing == 0; }, 5000));
}

TEST_F(MainWindowTest, ResizeWhileZoomedKeepsTheWholePageReachable) {
    ReadRadiograph();
    Command(IDM_ZOOM_400);
    Settle();
    ASSERT_TRUE(w->vScrollBar()->isVisible());
    const int h = w->page()->height();
    w->resize(w->width(), w->height() + 120);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->page()->height() != h; }, 5000));
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->vScrollBar()->maximum() == 3 * w->page()->height(); }, 5000))
        << w->vScrollBar()->maximum() << " " << w->page()->height();
    QTest::keyClick(w.get(), Qt::Key_End);
    EXPECT_TRUE(QTest::qWaitFor([&] { return w->vScrollBar()->value() == 3 * w->page()->height(); }, 5000));
}

// The wheel over the page, or over its scroll bar, moves the page by the
// bar's line steps (line up h/16 - 1, line down h/16 + 1), as many a notch
// as the desktop's wheel setting gives; part turns add up to a notch.
TEST_F(MainWindowTest, TheWheelScrollsByTheScrollBarsLineSteps) {
    ReadRadiograph();
    auto wheel = [&](QWidget* target, int delta) {
        const QPointF local(target->width() / 2, target->height() / 2);
        QWheelEvent e(local, target->mapToGlobal(local), QPoint(), QPoint(0, delta), Qt::NoButton,
                      Qt::NoModifier, Qt::NoScrollPhase, false);
        QApplication::sendEvent(target, &e);
        Settle();
    };
    wheel(w->page(), -120);
    EXPECT_EQ(w->vScrollBar()->value(), 0);  // at 100 % there is nothing to scroll

    Command(IDM_ZOOM_400);
    const int h = w->page()->height();
    const int lines = QApplication::wheelScrollLines();
    const int down = lines * (h / 16 + 1), up = -lines * (h / 16 - 1);
    struct Case {
        const char* what;
        bool overBar;
        std::vector<int> deltas;
        int moved;
    };
    const Case cases[] = {
        {"a notch toward the user", false, {-120}, down}, {"a notch away", false, {120}, up},
        {"two half notches", false, {-60, -60}, down},    {"a half notch", false, {-60}, 0},
        {"a notch over the bar", true, {-120}, down},
    };
    for (const Case& c : cases) {
        w->SetVScrollPos(h);
        for (int delta : c.deltas)
            wheel(c.overBar ? static_cast<QWidget*>(w->vScrollBar()) : w->page(), delta);
        EXPECT_EQ(w->vScrollBar()->value() - h, c.moved) << c.what;
        if (c.moved == 0) wheel(w->page(), 60);  // the half notch back
    }
    // The range's ends hold.
    w->SetVScrollPos(1);
    wheel(w->page(), 120);
    EXPECT_EQ(w->vScrollBar()->value(), 0);
}

// The radiograph window of the contrast and data region tools is as high as
// the client area allows: a resize of the main window lays it out again, and
// the selected contrast region's mark keeps its bitmap rows at the new scale.
TEST_F(MainWindowTest, TheRadiographWindowFollowsAResizeOfTheMainWindow) {
    ReadRadiograph();
    RadiographImage& r = *m->pCurRadiograph;
    Command(IDM_RADIOGRAPH_CONTRAST);
    auto* dlg = qobject_cast<RadiographContrastDialog*>(w->currentDialog());
    ASSERT_NE(dlg, nullptr);
    QFrame* window = w->radImageWindow();
    QTRY_VERIFY(window->isVisible());
    r.rgRegion[1].nLeft = 2;
    r.rgRegion[1].nRight = r.nWidth / 2;
    r.rgRegion[1].nTop = r.nHeight / 4;
    r.rgRegion[1].nBottom = r.nHeight / 2;
    dlg->Button(IDC_REGION_REMAINDER + 1)->click();
    Settle();
    const int edge = window->frameWidth();
    for (const int clientHeight : {500, 640}) {
        w->resize(w->width(), clientHeight);
        const QWidget* central = w->centralWidget();
        QTRY_COMPARE(central->height() + w->menuBar()->height(), clientHeight);
        Settle();
        EXPECT_EQ(window->geometry().bottom(), central->geometry().bottom() - 10 + 2 * edge) << clientHeight;
        EXPECT_EQ(window->height(), central->height() - 10 + 2 * edge) << clientHeight;
        const double rowsPerPixel = double(r.nHeight) / double(central->height() - 10);
        EXPECT_NEAR(r.rcRadiographMark.top, r.nHeight / 4 / rowsPerPixel, 1.0) << clientHeight;
        EXPECT_NEAR(r.rcRadiographMark.bottom, r.nHeight / 2 / rowsPerPixel, 1.0) << clientHeight;
    }
    dlg->close();
    Settle();

    // The data region tool's window as well.
    Command(IDM_DATA_REGION);
    QTRY_VERIFY(window->isVisible());
    for (const int clientHeight : {560, 480}) {
        w->resize(w->width(), clientHeight);
        QTRY_COMPARE(w->centralWidget()->height() + w->menuBar()->height(), clientHeight);
        Settle();
        EXPECT_EQ(window->height(), w->centralWidget()->height() - 10 + 2 * edge) << clientHeight;
    }
}

// The desktop's usual keys on the existing commands: each key once in the
// window, shown in the menu beside its command, and doing nothing while the
// command's popup is greyed.
TEST_F(MainWindowTest, DesktopShortcutsRunTheirCommandsAndTheMenuShowsThem) {
    ScopedWorkingFolder cwd(dir.path());  // Exit writes the settings
    QtUi& q = w->qtUi();
    const struct {
        int id;
        const char* keys;
    } fixed[] = {{IDM_OPEN_SECTION_FOLDER, "Ctrl+O"}, {IDM_NEW, "Ctrl+N"},  {IDM_PRINT, "Ctrl+P"},
                 {IDM_SAVE_IMAGE, "Ctrl+E"},          {IDM_EXIT, "Ctrl+Q"}, {IDM_ZOOM_100, "Ctrl+0"}};
    for (const auto& f : fixed) EXPECT_EQ(q.ActionOf(f.id)->shortcut(), QKeySequence(f.keys)) << f.keys;
    // No key twice, and none without a modifier (those scroll the page).
    std::map<QString, int> owners;
    for (QAction* a : w->findChildren<QAction*>())
        for (const QKeySequence& k : a->shortcuts()) {
            EXPECT_EQ(++owners[k.toString()], 1) << k.toString().toStdString();
            EXPECT_NE(k[0].keyboardModifiers(), Qt::NoModifier) << k.toString().toStdString();
        }

    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    auto key = [&](Qt::Key k) {
        QTest::keyClick(w.get(), k, Qt::ControlModifier);
        Settle();
    };
    // An empty window: the Zoom popup is greyed, its keys do nothing.
    const int before = ui.invalidations;
    key(Qt::Key_Plus);
    key(Qt::Key_0);
    EXPECT_EQ(m->display.nZoom, 1);
    EXPECT_EQ(ui.invalidations, before);

    ReadRadiograph();
    QActionGroup* zoom = q.ActionOf(IDM_ZOOM_100)->actionGroup();
    const struct {
        Qt::Key key;
        int zoom;
        int checked;
    } steps[] = {{Qt::Key_Plus, 2, IDM_ZOOM_200},
                 {Qt::Key_Plus, 4, IDM_ZOOM_400},
                 {Qt::Key_Minus, 2, IDM_ZOOM_200},
                 {Qt::Key_0, 1, IDM_ZOOM_100},
                 {Qt::Key_Minus, 1, IDM_ZOOM_100}};
    for (const auto& s : steps) {
        key(s.key);
        EXPECT_EQ(m->display.nZoom, s.zoom) << s.checked;
        EXPECT_EQ(zoom->checkedAction(), q.ActionOf(s.checked)) << s.checked;
    }
    // The Zoom popup names the step keys beside the items they choose.
    Command(IDM_ZOOM_400);
    auto* popup = qobject_cast<QMenu*>(w->menuBar()->actions().at(1)->menu());
    ASSERT_NE(popup, nullptr);
    emit popup->aboutToShow();
    EXPECT_TRUE(q.ActionOf(IDM_ZOOM_800)
                    ->text()
                    .endsWith("\t" + QKeySequence("Ctrl++").toString(QKeySequence::NativeText)));
    EXPECT_TRUE(q.ActionOf(IDM_ZOOM_200)
                    ->text()
                    .endsWith("\t" + QKeySequence("Ctrl+-").toString(QKeySequence::NativeText)));
    EXPECT_EQ(q.ActionOf(IDM_ZOOM_1600)->text(), "1600%");

    // New asks first when there are changes; Exit closes the window.
    m->display.bChangesMade = 1;
    ui.answers = {IDNO};
    key(Qt::Key_N);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "Do you want to continue without saving changes made?");
    EXPECT_GT(m->pCurSection->nPoints, 0);
    m->display.bChangesMade = 0;
    QSignalSpy ended(w.get(), &MainWindow::readyToQuit);
    key(Qt::Key_Q);
    QTRY_COMPARE(ended.count(), 1);
}

// A window with no section says over its empty page how to open one; the
// page image itself (what is printed and exported) stays empty.
TEST_F(MainWindowTest, AnEmptyWindowSaysHowToOpenASection) {
    auto centreDiffers = [&] {
        Settle();
        const QImage shown = w->page()->grab().toImage().convertToFormat(QImage::Format_RGB32);
        const QImage& page = Page();
        const int y = page.height() / 2;
        for (int dy = -12; dy <= 12; ++dy)
            for (int x = 0; x < page.width(); ++x)
                if (shown.pixel(x, y + dy) != page.pixel(x, y + dy)) return true;
        return false;
    };
    EXPECT_TRUE(centreDiffers());
    const QImage& page = Page();
    for (int x = 0; x < page.width(); x += 7)
        EXPECT_EQ(page.pixel(x, page.height() / 2), qRgb(255, 255, 255));
    ReadRadiograph();
    EXPECT_FALSE(centreDiffers());
    Command(IDM_NEW);
    EXPECT_TRUE(centreDiffers());
}

TEST_F(MainWindowTest, ExpandsByMouseAndByTypingAndReturnsToNormal) {
    ReadRadiograph();
    Command(IDM_ZOOM_200);
    ExpandDialog* dlg = OpenExpand();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle().toStdString(), "Define Region for Expanded Display");
    EXPECT_EQ(m->display.nZoom, 1);
    EXPECT_EQ(m->display.bDepthBandTool, 1);
    EXPECT_FALSE(w->vScrollBar()->isVisible());
    const int start = m->pCurSection->nSectionStartDepth;
    EXPECT_EQ(dlg->edit(IDC_TOP_DEPTH)->text().toInt(), start);

    // Press, then drag the band's bottom edge down in small steps.
    const DisplayState& d = m->display;
    const int y1 = d.nAreaTop + d.nAreaHeight / 5;
    const int y2 = d.nAreaTop + d.nAreaHeight / 2;
    const int x = 400;
    const QRgb plain = Page().pixel(d.nLeftMargin, y1 - 1);
    // The press comes before the repaint of an invalidated page: the frame
    // still shows once the page is drawn.
    w->page()->Invalidate();
    SendMouse(QEvent::MouseButtonPress, x, y1, Qt::LeftButton);
    EXPECT_EQ(d.rcDrag.top, y1 - 1);
    EXPECT_EQ(d.rcDrag.bottom, y1 + 1);
    EXPECT_NE(Page().pixel(d.rcDrag.left, d.rcDrag.top), plain);  // the XOR frame is on the page
    for (int y = y1 + 2; y <= y2; y += 2) SendMouse(QEvent::MouseMove, x, y, Qt::LeftButton);
    SendMouse(QEvent::MouseButtonRelease, x, y2, Qt::NoButton);
    EXPECT_EQ(d.rcDrag.bottom, y2);
    const int topDepth = dlg->edit(IDC_TOP_DEPTH)->text().toInt();
    const int bottomDepth = dlg->edit(IDC_BOTTOM_DEPTH)->text().toInt();
    const float L = d.fSectionLength[0];
    EXPECT_NEAR(topDepth - start, L * 0.2, 2.0);
    EXPECT_NEAR(bottomDepth - start, L * 0.5, 2.0);

    QPointer<ExpandDialog> guard(dlg);
    dlg->findChild<QPushButton*>("IDOK")->click();
    Settle();
    EXPECT_TRUE(guard.isNull() || !guard->isVisible());
    EXPECT_EQ(w->currentDialog(), nullptr);
    EXPECT_EQ(d.bExpanded, 1);
    EXPECT_EQ(d.bMouseTool, 0);
    EXPECT_FLOAT_EQ(d.fExpandTop, float(topDepth - start));
    const int nPoints = m->pCurSection->nPoints;
    EXPECT_EQ(d.nFirstIncrement, RoundToInt(double(nPoints) * d.fExpandTop / L));
    EXPECT_EQ(d.nLastIncrement, RoundToInt(double(nPoints) * d.fExpandBottom / L));
    const Rect mark = m->pCurRadiograph->rcRadiographMark;
    EXPECT_TRUE(ShowsRadiographAt((mark.top + mark.bottom) / 2));

    // By typing: too small first (the dialog stays), then a valid interval.
    dlg = OpenExpand();
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->edit(IDC_TOP_DEPTH)->text().toInt(), topDepth);
    dlg->edit(IDC_TOP_DEPTH)->setText(QString::number(start + 50));
    dlg->edit(IDC_BOTTOM_DEPTH)->setText(QString::number(start + 60));
    dlg->findChild<QPushButton*>("IDOK")->click();
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, "The Expand region is too small");
    EXPECT_TRUE(dlg->isVisible());
    dlg->edit(IDC_BOTTOM_DEPTH)->setText(QString::number(start + 5000));
    dlg->findChild<QPushButton*>("IDOK")->click();
    Settle();
    EXPECT_EQ(d.bExpanded, 1);
    EXPECT_FLOAT_EQ(d.fExpandTop, 50.f);
    EXPECT_FLOAT_EQ(d.fExpandBottom, L);  // cut to the section end
    EXPECT_EQ(d.nFirstIncrement, RoundToInt(nPoints * 50.0 / L));
    EXPECT_EQ(d.nLastIncrement, nPoints);

    dlg = OpenExpand();
    ASSERT_NE(dlg, nullptr);
    dlg->findChild<QPushButton*>(QString::number(IDC_EXPAND_NORMAL))->click();
    Settle();
    EXPECT_EQ(d.bExpanded, 0);
    EXPECT_EQ(d.nFirstIncrement, 0);
    EXPECT_EQ(d.nLastIncrement, nPoints);
    EXPECT_EQ(w->currentDialog(), nullptr);
    const Rect whole = m->pCurRadiograph->rcRadiographMark;
    EXPECT_TRUE(ShowsRadiographAt(whole.top + 10));
    EXPECT_TRUE(ShowsRadiographAt(whole.bottom - 10));

    // With the About box opened in between, Expand again brings the one
    // open dialog forward and the band tool writes into it again.
    dlg = OpenExpand();
    ASSERT_NE(dlg, nullptr);
    Command(IDM_ABOUT);
    Command(IDM_EXPAND_REGION);
    int shown = 0;
    for (ExpandDialog* e : w->findChildren<ExpandDialog*>()) shown += e->isVisible();
    EXPECT_EQ(shown, 1);
    EXPECT_EQ(w->currentDialog(), dlg);
}

TEST_F(MainWindowTest, OverlaysCombineThePhotographAndNewClearsThePage) {
    ReadRadiograph();
    ReadOptical();
    const int gap = Page().logicalDpiX() / 8;
    // Mean brightness of the photograph column and of the overlay column
    // beside it, over the same rows and relative columns.
    const Rect o = m->pCurOptical->rcOpticalArea;  // the photograph's own column
    auto means = [&](double& optical, double& overlay) {
        const int X = o.right + gap;
        double sa = 0, sb = 0;
        int n = 0;
        for (int y = o.top + 10; y < o.bottom - 10; y += 5)
            for (int k = 2; k < o.right - o.left - 2; k += 3) {
                sa += qGray(Page().pixel(o.left + k, y));
                sb += qGray(Page().pixel(X + k, y));
                ++n;
            }
        optical = sa / n;
        overlay = sb / n;
    };
    double optical = 0, overlay = 0;
    means(optical, overlay);
    const double plain = overlay;  // the radiograph column stands there without an overlay
    Command(IDM_OVERLAY_OR);
    EXPECT_EQ(m->display.bOverlayOr, 1);
    EXPECT_TRUE(w->qtUi().ActionOf(IDM_OVERLAY_OR)->isChecked());
    means(optical, overlay);
    EXPECT_GT(overlay, optical + 20) << "OR shows the lighter of the two";
    EXPECT_NE(overlay, plain);

    Command(IDM_OVERLAY_AND);
    EXPECT_EQ(m->display.bOverlayOr, 0);
    EXPECT_EQ(m->display.bOverlayAnd, 1);
    EXPECT_FALSE(w->qtUi().ActionOf(IDM_OVERLAY_OR)->isChecked());
    EXPECT_TRUE(w->qtUi().ActionOf(IDM_OVERLAY_AND)->isChecked());
    means(optical, overlay);
    EXPECT_LT(overlay, optical - 10) << "AND shows the darker of the two";

    Command(IDM_OVERLAY_AND);
    EXPECT_EQ(m->display.bOverlayAnd, 0);
    EXPECT_FALSE(w->qtUi().ActionOf(IDM_OVERLAY_AND)->isChecked());
    means(optical, overlay);
    EXPECT_DOUBLE_EQ(overlay, plain);

    printers.names = {"Office", "PDF"};
    m->display.bChangesMade = 1;
    ui.answers = {IDNO};
    Command(IDM_NEW);
    EXPECT_GT(m->pCurRadiograph->nHeight, 0);  // declined: everything kept
    Command(IDM_ZOOM_400);
    ASSERT_TRUE(w->vScrollBar()->isVisible());
    ui.answers = {IDYES};
    Command(IDM_NEW);
    EXPECT_EQ(m->pCurRadiograph->nHeight, 0);
    EXPECT_FALSE(w->vScrollBar()->isVisible());  // the cleared page is shown at 100 %
    EXPECT_TRUE(w->qtUi().ActionOf(IDM_ZOOM_100)->isChecked());
    EXPECT_FALSE(w->qtUi().ActionOf(IDM_ZOOM_400)->isChecked());
    EXPECT_EQ(m->pCurOptical->nHeight, 0);
    for (int pos = 1; pos <= 8; ++pos) EXPECT_FALSE(w->qtUi().ActionAtPosition(pos)->isEnabled()) << pos;
    EXPECT_TRUE(w->qtUi().ActionOf(IDM_PRINT_PDF)->isEnabled());
    EXPECT_FALSE(w->qtUi().ActionOf(IDM_PRINT)->isEnabled());
    const QImage& page = Page();
    const QRgb white = qRgb(255, 255, 255);
    int nonWhite = 0;
    for (int y = 0; y < page.height(); y += 4)
        for (int x = 0; x < page.width(); x += 4) nonWhite += page.pixel(x, y) != white;
    EXPECT_EQ(nonWhite, 0);
}

TEST_F(MainWindowTest, AScrollLeavesNothingStaleOnScreen) {
    ReadRadiograph();
    // After each scroll the shown page, the band above the scrolled part
    // included, is the page drawn whole at the new position.
    for (int zoom : {IDM_ZOOM_200, IDM_ZOOM_400, IDM_ZOOM_3200})
        for (Qt::Key key : {Qt::Key_PageDown, Qt::Key_Down, Qt::Key_PageDown, Qt::Key_Up, Qt::Key_Home}) {
            if (key == Qt::Key_PageDown && m->display.nZoom != ZoomFactorOf(zoom)) {
                Command(zoom);
                ASSERT_TRUE(w->vScrollBar()->isVisible());
            }
            const int clipTop = m->display.nAreaTop + m->display.rcPage.top + 7;
            ASSERT_GT(clipTop, 0);
            Page();  // the page is on screen before the scroll
            QTest::keyClick(w.get(), key);
            Settle();
            const QImage scrolled = Page().copy();
            w->page()->Invalidate();
            const QImage& fresh = Page();
            ASSERT_EQ(scrolled.size(), fresh.size());
            int staleBand = 0, staleBelow = 0;
            for (int y = 0; y < fresh.height(); ++y)
                for (int x = 0; x < fresh.width(); ++x)
                    if (scrolled.pixel(x, y) != fresh.pixel(x, y)) ++(y < clipTop ? staleBand : staleBelow);
            EXPECT_EQ(staleBand, 0) << zoom << " " << key;
            EXPECT_EQ(staleBelow, 0) << zoom << " " << key;
        }
}

TEST_F(MainWindowTest, ToolsDrawPartsOfThePageWithoutDrawingItWhole) {
    ReadRadiograph();
    Command(IDM_ZOOM_200);
    QTest::keyClick(w.get(), Qt::Key_PageDown);
    Settle();
    const int scroll = Scroll();
    ASSERT_GT(scroll, 0);
    FeedbackCanvas& canvas = w->canvas();
    const QImage before = Page().copy();
    // A frame left on the page must survive both draws.
    const Rect frame{20, scroll + 20, 60, scroll + 40};
    canvas.DrawFocusRect(frame);
    const QImage framed = Page().copy();
    // Paint in page coordinates, clipped to the rectangle.
    const Rect r{100, scroll + 50, 200, scroll + 120};
    canvas.DrawOnPage(r, [](DeviceContext& dc) { dc.FillRect(Rect{0, 0, 5000, 100000}, 0x0000FF); });
    const QImage& drawn = Page();
    int inside = 0, outside = 0;
    for (int y = 0; y < drawn.height(); ++y)
        for (int x = 0; x < drawn.width(); ++x) {
            const bool in = x >= 100 && x < 200 && y >= 50 && y < 120;
            if (in)
                inside += drawn.pixel(x, y) == qRgb(255, 0, 0);
            else
                outside += drawn.pixel(x, y) != framed.pixel(x, y);
        }
    EXPECT_EQ(inside, 100 * 70);
    EXPECT_EQ(outside, 0);
    // Redrawing the rectangle from the model brings the page back there.
    canvas.RedrawPageRect(r);
    EXPECT_TRUE(Page() == framed);
    canvas.DrawFocusRect(frame);
    EXPECT_TRUE(Page() == before);
    // A page still to be drawn whole is only drawn at the next paint.
    w->page()->Invalidate();
    canvas.DrawOnPage(r, [](DeviceContext& dc) { dc.FillRect(Rect{0, 0, 5000, 100000}, 0x0000FF); });
    EXPECT_TRUE(Page() == before);
}

// Also run under Xvfb with a window manager (see tests/CMakeLists.txt): there
// the window is sized to the screen before its state says maximised.
TEST_F(MainWindowTest, AMaximisedWindowKeepsItsRestoredRectangle) {
    w->showNormal();
    w->setGeometry(60, 80, 720, 480);
    QTRY_COMPARE(w->geometry().size(), QSize(720, 480));
    // Run under the window manager (VORDA_TEST_WM), the window gets its frame,
    // or the test would quietly take the path without a window manager.
    if (qEnvironmentVariableIsSet("VORDA_TEST_WM"))
        QTRY_VERIFY(w->frameGeometry().top() < w->geometry().top());
    // The stored rectangle is the frame's (the client's where nothing frames it).
    QTRY_COMPARE(w->RestoredRect(), w->frameGeometry());
    const QRect normal = w->frameGeometry();  // a window manager may have moved it
    // Under a window manager the user maximises through the title bar: the
    // window manager sizes the window and reports the state afterwards.
    const QRect client = w->geometry();
    const bool byWindowManager = QGuiApplication::platformName() == "xcb" && normal.top() < client.top() &&
                                 !QStandardPaths::findExecutable("xdotool").isEmpty();
    if (qEnvironmentVariableIsSet("VORDA_TEST_WM") && !byWindowManager)
        VORDA_SKIP_MISSING("xdotool is not installed: the title bar was not double-clicked");
    if (byWindowManager) {
        const QPoint title(normal.center().x(), (normal.top() + client.top()) / 2);
        QProcess::execute("xdotool", {"mousemove", QString::number(title.x()), QString::number(title.y()),
                                      "click", "--repeat", "2", "--delay", "80", "1"});
    } else {
        w->showMaximized();
    }
    QTRY_VERIFY(w->isMaximized() && w->geometry().size() != client.size());
    QApplication::processEvents();
    EXPECT_EQ(w->RestoredRect(), normal);
    w->showNormal();
    QTRY_VERIFY(!w->isMaximized() && w->geometry().size() == client.size());
    EXPECT_EQ(w->RestoredRect().size(), normal.size());
}

TEST_F(MainWindowTest, MenuMarksFollowTheState) {
    ReadRadiograph();
    QtUi& q = w->qtUi();
    // The six zoom items are one exclusive group: one mark, no empty boxes.
    QActionGroup* zoom = q.ActionOf(IDM_ZOOM_100)->actionGroup();
    ASSERT_NE(zoom, nullptr);
    for (int id : {IDM_ZOOM_200, IDM_ZOOM_400, IDM_ZOOM_800, IDM_ZOOM_1600, IDM_ZOOM_3200})
        EXPECT_EQ(q.ActionOf(id)->actionGroup(), zoom) << id;
    EXPECT_TRUE(zoom->isExclusive());
    EXPECT_EQ(zoom->checkedAction(), q.ActionOf(IDM_ZOOM_100));
    // The other items are checkable only while checked.
    EXPECT_FALSE(q.ActionOf(IDM_OVERLAY_OR)->isCheckable());
    Command(IDM_OVERLAY_OR);
    EXPECT_TRUE(q.ActionOf(IDM_OVERLAY_OR)->isChecked());
    Command(IDM_OVERLAY_OR);
    EXPECT_FALSE(q.ActionOf(IDM_OVERLAY_OR)->isChecked());
    EXPECT_FALSE(q.ActionOf(IDM_OVERLAY_OR)->isCheckable());

    // A zoom chosen while Expand is open; every way the dialog ends returns
    // the page and the mark to 100 %.
    for (int way = 0; way < 3; ++way) {
        ExpandDialog* dlg = OpenExpand();
        ASSERT_NE(dlg, nullptr);
        EXPECT_EQ(zoom->checkedAction(), nullptr);
        Command(IDM_ZOOM_400);
        EXPECT_EQ(zoom->checkedAction(), q.ActionOf(IDM_ZOOM_400));
        if (way == 0) dlg->close();
        if (way == 1) dlg->findChild<QPushButton*>(QString::number(IDC_EXPAND_NORMAL))->click();
        if (way == 2) QTest::keyClick(dlg, Qt::Key_Escape);
        Settle();
        EXPECT_EQ(m->display.nZoom, 1) << way;
        EXPECT_EQ(zoom->checkedAction(), q.ActionOf(IDM_ZOOM_100)) << way;
        EXPECT_FALSE(q.ActionOf(IDM_ZOOM_400)->isChecked()) << way;
        EXPECT_FALSE(w->vScrollBar()->isVisible()) << way;
    }

    // After New the overlay is off, and so is its mark.
    Command(IDM_OVERLAY_AND);
    ASSERT_TRUE(q.ActionOf(IDM_OVERLAY_AND)->isChecked());
    ui.answers = {IDYES};
    Command(IDM_NEW);
    EXPECT_EQ(m->display.bOverlayAnd, 0);
    EXPECT_FALSE(q.ActionOf(IDM_OVERLAY_AND)->isChecked());
    EXPECT_FALSE(q.ActionOf(IDM_OVERLAY_OR)->isChecked());
    EXPECT_EQ(zoom->checkedAction(), q.ActionOf(IDM_ZOOM_100));
}

}  // namespace
