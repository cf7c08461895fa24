// The contrast and placement tools in the real main window under the
// offscreen platform: regions drawn with the mouse in the radiograph window,
// limits dragged and typed, Cancel and a second go, and the page's pixels
// checked against the grey map's arithmetic; the photograph moved and
// lengthened with the optical size tool's spin controls.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QSlider>
#include <QTest>
#include <QToolButton>
#include <memory>

#include "../../tools/sample_section.h"
#include "interact/qt/placement_dialogs.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "platform/printing.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "test_support.h"
#include "tone/qt/contrast_dialogs.h"
#include "tone/qt/image_views.h"
#include "window_fixture.h"

namespace {

void Send(QWidget* target, QEvent::Type type, QPoint p, Qt::MouseButtons held) {
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    QMouseEvent e(type, QPointF(p), target->mapToGlobal(QPointF(p)), button, held, Qt::NoModifier);
    QApplication::sendEvent(target, &e);
}

// Press at `from`, moves in steps to `to`, release there.
void Drag(QWidget* target, QPoint from, QPoint to) {
    Send(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
    for (int i = 1; i <= 8; ++i) Send(target, QEvent::MouseMove, from + (to - from) * i / 8, Qt::LeftButton);
    Send(target, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

int GreyOf(int sample, int lower, int upper) {
    int64_t d = int64_t(upper) - lower;
    if (d == 0) d = 1;
    const int64_t g = (int64_t(sample) - lower) * 255 / d;
    return int(std::clamp<int64_t>(g, 0, 255));
}

struct ImageToolsTest : MainWindowFixture {
    void SetUp() override {
        options.lengthMm = 300;
        ASSERT_NO_FATAL_FAILURE(WriteSection());
        ASSERT_NO_FATAL_FAILURE(MakeModel());
        ASSERT_NO_FATAL_FAILURE(ShowWindow(1200, 760));
        w->SetPrinters(&printers);
        Settle();
    }
    void Read(int command, const char* name) {
        ui.openFileAnswers.push_back(dir.file(name));
        w->OnCommand(command);
        Settle();
    }

    // The page pixel over radiograph column `col`, row `row` shows the grey
    // of a sample next to it (nearest sampling) under the limits given.
    bool PageShowsGrey(int col, int row, int lower, int upper) {
        const RadiographImage& r = *m->pCurRadiograph;
        const Rect& mark = r.rcRadiographMark;
        const int w = mark.right - mark.left + 1, h = mark.bottom - mark.top + 1;
        const int x = mark.left + int((col + 0.5) * w / r.nWidth);
        const int y = mark.top + int((row + 0.5) * h / r.nHeight);
        const int shown = qRed(Page().pixel(x, y));
        for (int dr = -1; dr <= 1; ++dr)
            for (int dc = -1; dc <= 1; ++dc) {
                const int c = std::clamp(col + dc, 0, r.nWidth - 1),
                          rr = std::clamp(row + dr, 0, r.nHeight - 1);
                if (GreyOf(r.pSamples[std::size_t(rr) * r.nWidth + c], lower, upper) == shown) return true;
            }
        return false;
    }

    NoPrinters printers;
};

TEST_F(ImageToolsTest, TwoRegionsDrawnDraggedTypedCancelledRedoneAndShownOnThePage) {
    Read(IDM_READ_RADIOGRAPH, "radiograph.tif");
    RadiographImage& r = *m->pCurRadiograph;
    ASSERT_GT(r.nHeight, 0);
    const ContrastRegion entry0 = r.rgRegion[0];

    auto open = [&]() -> RadiographContrastDialog* {
        w->OnCommand(IDM_RADIOGRAPH_CONTRAST);
        Settle();
        return qobject_cast<RadiographContrastDialog*>(w->currentDialog());
    };
    RadiographContrastDialog* dlg = open();
    ASSERT_NE(dlg, nullptr);
    ImageWindowView* view = dlg->window();
    ASSERT_NE(view, nullptr);
    QTRY_VERIFY(w->radImageWindow()->isVisible());
    EXPECT_EQ(m->display.bRadContrastOpen, 1);
    EXPECT_EQ(view->width(), 2 * r.nWidth);
    EXPECT_GT(r.fRadWindowRowScale, 0.0f);
    EXPECT_LT(w->radImageWindow()->geometry().right(), dlg->frameGeometry().left() - w->geometry().left());

    // The remainder selected: a press asks for a region first.
    Drag(view, {20, 20}, {60, 60});
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "A region number should be selected first.");

    auto drawRegions = [&] {
        dlg->Button(1385)->click();
        Drag(view, {20, 40}, {150, 200});
        EXPECT_EQ(m->display.bContrastRegionDrag, 0);
        EXPECT_GT(r.rgRegion[1].nRight, 0);
        dlg->Button(1386)->click();
        // Drawn from right to left and ending over the window's border.
        Send(view, QEvent::MouseButtonPress, {380, 500}, Qt::LeftButton);
        for (QPoint p : {QPoint(350, 460), QPoint(300, 420), QPoint(250, 380)})
            Send(view, QEvent::MouseMove, p, Qt::LeftButton);
        Send(view, QEvent::MouseMove, {-1, 380}, Qt::LeftButton);  // onto the frame's left border
        EXPECT_EQ(m->display.bContrastRegionDrag, 0);
        Send(view, QEvent::MouseButtonRelease, {-1, 380}, Qt::NoButton);
        EXPECT_GT(r.rgRegion[2].nRight, r.rgRegion[2].nLeft);
        EXPECT_GT(r.rgRegion[2].nBottom, r.rgRegion[2].nTop);
    };
    drawRegions();
    // A release posted to the radiograph window (the page's mouse does so
    // while a region drag is on) ends the drag and stores the region.
    dlg->Button(1387)->click();
    Send(view, QEvent::MouseButtonPress, {30, 560}, Qt::LeftButton);
    Send(view, QEvent::MouseMove, {90, 600}, Qt::LeftButton);
    EXPECT_EQ(m->display.bContrastRegionDrag, 1);
    QCoreApplication::postEvent(w->radImageWindow(),
                                new QMouseEvent(QEvent::MouseButtonRelease, QPointF(0, 0), QPointF(0, 0),
                                                Qt::LeftButton, Qt::NoButton, Qt::NoModifier));
    QTRY_COMPARE(m->display.bContrastRegionDrag, 0);
    EXPECT_GT(r.rgRegion[3].nRight, r.rgRegion[3].nLeft);
    dlg->Button(IDC_CLEAR)->click();
    EXPECT_EQ(r.rgRegion[3].nRight, 0);
    dlg->Button(1386)->click();
    // Region 2's limits by dragging the lower marker, then region 1's by typing.
    const int lowerX = m->display.nHistMarkX[0];
    Drag(dlg->histogram(), {std::max(lowerX, 2), 60}, {std::max(lowerX, 2) + 40, 60});
    EXPECT_NE(r.rgRegion[2].nLower, entry0.nLower);
    EXPECT_EQ(dlg->Edit(IDC_LOWER_VALUE)->text().toInt(), r.rgRegion[2].nLower);
    dlg->Button(1385)->click();
    dlg->Edit(IDC_LOWER_VALUE)->setText("7000");
    dlg->Edit(IDC_UPPER_VALUE)->setText("9000");
    dlg->Button(IDC_APPLY_VALUES)->click();
    EXPECT_EQ(r.rgRegion[1].nLower, 7000);
    EXPECT_EQ(r.rgRegion[1].nUpper, 9000);
    EXPECT_EQ(dlg->windowTitle().left(9), "Region 1,");

    // Cancel (here Escape, which is the dialog's Cancel): every region and
    // limit as before the dialog.
    QTest::keyClick(dlg, Qt::Key_Escape);
    Settle();
    EXPECT_EQ(w->currentDialog(), nullptr);
    EXPECT_FALSE(w->radImageWindow()->isVisible());
    for (int k = 1; k < kMaxContrastRegions; ++k) EXPECT_EQ(r.rgRegion[k].nRight, 0) << k;
    EXPECT_EQ(r.rgRegion[0].nLower, entry0.nLower);
    EXPECT_EQ(r.rgRegion[0].nUpper, entry0.nUpper);

    // Again, this time kept with OK.
    dlg = open();
    ASSERT_NE(dlg, nullptr);
    view = dlg->window();
    drawRegions();
    dlg->Edit(IDC_LOWER_VALUE)->setText("1000");
    dlg->Edit(IDC_UPPER_VALUE)->setText("3000");
    dlg->Button(IDC_APPLY_VALUES)->click();
    dlg->Button(1385)->click();
    dlg->Edit(IDC_LOWER_VALUE)->setText("7000");
    dlg->Edit(IDC_UPPER_VALUE)->setText("9000");
    dlg->Button(IDC_CONTRAST_OK)->click();
    Settle();
    EXPECT_EQ(m->display.bRadContrastOpen, 0);
    // The change went into the section's session at once: New has nothing to ask.
    EXPECT_EQ(m->display.bChangesMade, 0);
    EXPECT_EQ(w->sessionStore().lastText, w->sessionHistory().Current());
    QTRY_VERIFY(r.rcRadiographMark.bottom > r.rcRadiographMark.top + 100);  // the page drew it again

    const ContrastRegion a = r.rgRegion[1], b = r.rgRegion[2];
    ASSERT_EQ(a.nLower, 7000);
    ASSERT_EQ(b.nLower, 1000);
    EXPECT_TRUE(PageShowsGrey((a.nLeft + a.nRight) / 2, (a.nTop + a.nBottom) / 2, 7000, 9000));
    EXPECT_TRUE(PageShowsGrey((b.nLeft + b.nRight) / 2, (b.nTop + b.nBottom) / 2, 1000, 3000));
    // Not entry 0's mapping there (the check tells the limits apart).
    EXPECT_FALSE(
        PageShowsGrey((a.nLeft + a.nRight) / 2, (a.nTop + a.nBottom) / 2, entry0.nLower, entry0.nUpper));
    EXPECT_FALSE(
        PageShowsGrey((b.nLeft + b.nRight) / 2, (b.nTop + b.nBottom) / 2, entry0.nLower, entry0.nUpper));
    // Outside both: entry 0's limits.
    const int outRow = std::max(a.nBottom, b.nBottom) + 20;
    ASSERT_LT(outRow, r.nHeight - 1);
    EXPECT_TRUE(PageShowsGrey(r.nWidth / 2, outRow, entry0.nLower, entry0.nUpper));
    EXPECT_TRUE(PageShowsGrey(r.nWidth / 2, 3, entry0.nLower, entry0.nUpper));
}

TEST_F(ImageToolsTest, OpticalSizeSpinsMoveAndLengthenThePhotograph) {
    Read(IDM_READ_RADIOGRAPH, "radiograph.tif");
    Read(IDM_READ_OPTICAL, "optical.tif");
    OpticalImage& o = *m->pCurOptical;
    ASSERT_GT(o.nHeight, 0);
    const int32_t top0 = o.nOpticalTop, length0 = o.nOpticalLength;
    const Rect drawn0 = o.rcOpticalDrawn;
    w->OnCommand(IDM_OPTICAL_SIZE);
    Settle();
    auto* dlg = qobject_cast<OpticalSizeDialog*>(w->currentDialog());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(m->display.bOpticalPlaceTool, 1);
    const int start = m->pCurSection->nSectionStartDepth;
    EXPECT_EQ(dlg->Edit(IDC_TOP_DEPTH)->text().toInt(), top0 + start);

    // The top spin's down arrow moves the image down (its range is reversed).
    auto* topDown = dlg->upDown(IDC_TOP_SPIN)->findChild<QToolButton*>("down");
    for (int i = 0; i < 20; ++i) QTest::mouseClick(topDown, Qt::LeftButton);
    EXPECT_EQ(o.nOpticalTop, top0 + 20);
    EXPECT_EQ(o.nOpticalLength, length0);
    EXPECT_EQ(dlg->Edit(IDC_BOTTOM_DEPTH)->text().toInt(), top0 + 20 + length0 + start);
    auto* bottomDown = dlg->upDown(IDC_BOTTOM_SPIN)->findChild<QToolButton*>("down");
    for (int i = 0; i < 30; ++i) QTest::mouseClick(bottomDown, Qt::LeftButton);
    EXPECT_EQ(o.nOpticalTop, top0 + 20);
    EXPECT_EQ(o.nOpticalLength, length0 + 30);
    // Typing waits for Finished.
    dlg->Edit(IDC_TOP_DEPTH)->setText(QString::number(top0 + 25 + start));
    EXPECT_EQ(o.nOpticalTop, top0 + 20);
    dlg->Button(IDOK)->click();
    Settle();
    EXPECT_EQ(o.nOpticalTop, top0 + 25);
    EXPECT_EQ(o.nOpticalLength, length0 + 30);
    EXPECT_EQ(w->currentDialog(), nullptr);

    // The page shows the photograph lower down, with background above it.
    QTRY_VERIFY(o.rcOpticalDrawn.top > drawn0.top);
    const Rect& d = o.rcOpticalDrawn;
    const uint32_t bg = m->defaults.crBackground;
    const QRgb background = qRgb(ColourRed(bg), ColourGreen(bg), ColourBlue(bg));
    const int x = (d.left + d.right) / 2;
    EXPECT_EQ(Page().pixel(x, (drawn0.top + d.top) / 2), background);
    EXPECT_NE(Page().pixel(x, (d.top + d.bottom) / 2), background);
}

TEST_F(ImageToolsTest, TheOpticalContrastDialogShowsItsWindowAndItsSlidersApplyAtOnce) {
    Read(IDM_READ_OPTICAL, "optical.tif");
    w->OnCommand(IDM_OPTICAL_CONTRAST);
    Settle();
    auto* dlg = qobject_cast<OpticalContrastDialog*>(w->currentDialog());
    ASSERT_NE(dlg, nullptr);
    QTRY_VERIFY(w->imageWindow()->isVisible());
    const QImage before = dlg->window()->image().copy();
    dlg->Slider(IDC_RED_SLIDER)->setValue(0);  // the top: full red emphasis
    EXPECT_EQ(m->pCurOptical->nRed, 256);
    QTRY_VERIFY(dlg->window()->image() != before);
    dlg->Button(IDC_CONTRAST_OK)->click();
    Settle();
    EXPECT_FALSE(w->imageWindow()->isVisible());
    // The change went into the section's session at once: New has nothing to ask.
    EXPECT_EQ(m->display.bChangesMade, 0);
    EXPECT_EQ(w->sessionStore().lastText, w->sessionHistory().Current());
}

TEST_F(ImageToolsTest, F1InEachToolOpensItsManualPage) {
    Read(IDM_READ_RADIOGRAPH, "radiograph.tif");
    Read(IDM_READ_OPTICAL, "optical.tif");
    m->misc.bShowRadiograph = 1;
    struct Case {
        int command;
        const char* page;
    };
    const Case cases[] = {
        {IDM_RADIOGRAPH_CONTRAST, "images.html#radiograph-contrast"},
        {IDM_OPTICAL_CONTRAST, "images.html#optical-contrast"},
        {IDM_OPTICAL_SIZE, "images.html#optical-size"},
        {IDM_RADIOGRAPH_SIZE, "images.html#radiograph-size"},
        {IDM_DATA_REGION, "images.html#data-region"},
    };
    // A manual folder holding the page the tools point to.
    const QString folder = QString::fromStdString(dir.path());
    WriteBytes(dir.file("images.html"), {'x'});
    WriteBytes(dir.file("index.html"), {'x'});
    for (const Case& k : cases) {
        w->OnCommand(k.command);
        Settle();
        auto* dlg = qobject_cast<ToolDialogBase*>(w->currentDialog());
        ASSERT_NE(dlg, nullptr) << k.command;
        EXPECT_EQ(dlg->commandId(), k.command);
        ui.helpRequests.clear();
        QTest::keyClick(dlg, Qt::Key_F1);
        ASSERT_EQ(ui.helpRequests.size(), 1u) << k.command;
        EXPECT_EQ(ui.helpRequests[0], k.command);
        EXPECT_TRUE(HelpUrlForContext(folder, k.command).toString().endsWith(k.page)) << k.page;
        dlg->close();
        Settle();
        EXPECT_EQ(w->currentDialog(), nullptr) << k.command;
    }
    EXPECT_FALSE(w->imageWindow()->isVisible());
    EXPECT_FALSE(w->radImageWindow()->isVisible());
}

}  // namespace

namespace {

TEST_F(ImageToolsTest, ADoubleClickOnAnImageOpensItsContrastDialog) {
    Read(IDM_READ_RADIOGRAPH, "radiograph.tif");
    Read(IDM_READ_OPTICAL, "optical.tif");
    (void)Page();  // laid out: the image rectangles are known
    struct Case {
        const char* image;
        Rect rc;
        bool bRadiograph;
    };
    const Case cases[] = {
        {"radiograph", m->pCurRadiograph->rcRadiographMark, true},
        {"photograph", m->pCurOptical->rcOpticalDrawn, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.image);
        ASSERT_LT(c.rc.left + 2, c.rc.right);
        const QPoint at((c.rc.left + c.rc.right) / 2,
                        std::max(m->display.nAreaTop + 20, (c.rc.top + c.rc.bottom) / 2));
        QTest::mouseDClick(w->page(), Qt::LeftButton, Qt::NoModifier, at);
        Settle();
        QWidget* dlg = w->currentDialog();
        ASSERT_NE(dlg, nullptr);
        if (c.bRadiograph)
            EXPECT_NE(qobject_cast<RadiographContrastDialog*>(dlg), nullptr);
        else
            EXPECT_NE(qobject_cast<OpticalContrastDialog*>(dlg), nullptr);
        dlg->close();
        Settle();
    }
}

}  // namespace

namespace {

TEST_F(ImageToolsTest, AClickInTheRadiographWindowStoresNoRegion) {
    Read(IDM_READ_RADIOGRAPH, "radiograph.tif");
    w->OnCommand(IDM_RADIOGRAPH_CONTRAST);
    Settle();
    auto* dlg = qobject_cast<RadiographContrastDialog*>(w->currentDialog());
    ASSERT_NE(dlg, nullptr);
    ImageWindowView* view = dlg->window();
    QTRY_VERIFY(w->radImageWindow()->isVisible());
    RadiographImage& r = *m->pCurRadiograph;
    dlg->Button(1385)->click();
    QTest::mouseClick(view, Qt::LeftButton, Qt::NoModifier, QPoint(40, 60));
    Settle();
    EXPECT_EQ(r.rgRegion[1].nRight, 0);
    EXPECT_EQ(r.rcRadiographMark.right, 0);
    EXPECT_EQ(m->display.bContrastRegionDrag, 0);
    // A press, a move and the release make one.
    Drag(view, {40, 60}, {120, 160});
    EXPECT_GT(r.rgRegion[1].nRight, r.rgRegion[1].nLeft);
    EXPECT_GT(r.rgRegion[1].nBottom, r.rgRegion[1].nTop);
}

}  // namespace

namespace {

TEST_F(ImageToolsTest, EmphasisSliderKeysMoveTheThumbTheWayTheyPoint) {
    Read(IDM_READ_OPTICAL, "optical.tif");
    m->pCurOptical->nRed = 128;
    w->OnCommand(IDM_OPTICAL_CONTRAST);
    Settle();
    auto* dlg = qobject_cast<OpticalContrastDialog*>(w->currentDialog());
    ASSERT_NE(dlg, nullptr);
    QSlider* red = dlg->Slider(IDC_RED_SLIDER);
    ASSERT_EQ(red->value(), 128);  // position 256 - emphasis
    red->setFocus();
    // Up moves the thumb up: a lower position, toward the top's full emphasis.
    const struct {
        Qt::Key key;
        int32_t emphasis;
    } keys[] = {{Qt::Key_Up, 129},     {Qt::Key_Up, 130},   {Qt::Key_Down, 129},
                {Qt::Key_PageUp, 139}, {Qt::Key_Home, 256}, {Qt::Key_End, 0}};
    for (const auto& k : keys) {
        QTest::keyClick(red, k.key);
        QTRY_COMPARE(m->pCurOptical->nRed, k.emphasis);
        EXPECT_EQ(red->value(), 256 - k.emphasis);
    }
    dlg->close();
    Settle();
}

}  // namespace
