// The placement tools driven through the page's mouse in the real main
// window under the offscreen platform: the optical size tool's thirds move
// and lengthen the photograph, the radiograph width tool widens, moves and
// heightens the radiograph; the page and the dialog's edits follow.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollBar>
#include <QSlider>
#include <QTest>
#include <algorithm>
#include <memory>

#include "../../tools/sample_section.h"
#include "app/section_info.h"
#include "interact/mouse_tools.h"
#include "interact/qt/placement_dialogs.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "platform/printing.h"
#include "shell/info_dialog.h"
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

// Press at `from`, moves in steps of 2 pixels to `to` (an edge zone is only
// 5 pixels deep), release there.
void Drag(QWidget* target, QPoint from, QPoint to) {
    Send(target, QEvent::MouseButtonPress, from, Qt::LeftButton);
    const int steps = std::max(1, (to - from).manhattanLength() / 2);
    for (int i = 1; i <= steps; ++i)
        Send(target, QEvent::MouseMove, from + (to - from) * i / steps, Qt::LeftButton);
    Send(target, QEvent::MouseButtonRelease, to, Qt::NoButton);
}

struct PageToolsTest : MainWindowFixture {
    void SetUp() override {
        options.lengthMm = 300;
        ASSERT_NO_FATAL_FAILURE(WriteSection());
        ASSERT_NO_FATAL_FAILURE(MakeModel());
        ASSERT_NO_FATAL_FAILURE(ShowWindow(1200, 760));
        w->SetPrinters(&printers);
        Settle();
        Read(IDM_READ_RADIOGRAPH, "radiograph.tif");
        Read(IDM_READ_OPTICAL, "optical.tif");
        ASSERT_GT(m->pCurRadiograph->nHeight, 0);
        ASSERT_GT(m->pCurOptical->nHeight, 0);
        (void)Page();
    }
    void Read(int command, const char* name) {
        ui.openFileAnswers.push_back(dir.file(name));
        w->OnCommand(command);
        Settle();
    }
    QRgb Background() const {
        const uint32_t bg = m->defaults.crBackground;
        return qRgb(ColourRed(bg), ColourGreen(bg), ColourBlue(bg));
    }
    // Pixels of column x, rows [top, bottom), that are not the background.
    int Painted(int x, int top, int bottom) {
        int n = 0;
        for (int y = top; y < bottom; ++y) n += Page().pixel(x, y) != Background();
        return n;
    }
    int EditInt(ToolDialogBase* d, int id) { return d->Edit(id)->text().toInt(); }
    // Ticks "Allow Radiograph Sizing and Moving" in the information dialog.
    void AllowRadiographSizing() {
        w->OnCommand(IDM_EDIT_INFO);
        auto* info = w->findChild<InfoDialog*>();
        ASSERT_NE(info, nullptr);
        info->findChild<QCheckBox*>(ToolDialogBase::ControlName(IDC_INFO_ALLOW_RADIOGRAPH_SIZING))
            ->setChecked(true);
        QTest::mouseClick(info->findChild<QPushButton*>(ToolDialogBase::ControlName(IDC_INFO_FINISHED)),
                          Qt::LeftButton);
        Settle();
    }

    NoPrinters printers;
};

TEST_F(PageToolsTest, TheOpticalThirdsMoveAndLengthenThePhotographOnThePage) {
    OpticalImage& o = *m->pCurOptical;
    const int start = m->pCurSection->nSectionStartDepth;
    const Rect drawn0 = o.rcOpticalDrawn;
    const int32_t top0 = o.nOpticalTop, length0 = o.nOpticalLength;
    ASSERT_GT(drawn0.bottom - drawn0.top, 300);
    w->OnCommand(IDM_OPTICAL_SIZE);
    Settle();
    auto* dlg = qobject_cast<OpticalSizeDialog*>(w->currentDialog());
    ASSERT_NE(dlg, nullptr);
    QWidget* page = w->page();
    const int x = (drawn0.left + drawn0.right) / 2;
    const auto third = [&] { return (m->display.rcDrag.bottom - m->display.rcDrag.top) / 3; };

    // The bottom third shortens it: the top stays, the edits follow.
    const int bottom0 = m->display.rcDrag.bottom;
    Drag(page, {x, bottom0 - 10}, {x, bottom0 - 10 - 100});
    EXPECT_EQ(m->display.rcDrag.bottom, bottom0 - 100);
    EXPECT_EQ(o.nOpticalTop, top0);
    EXPECT_LT(o.nOpticalLength, length0);
    EXPECT_EQ(EditInt(dlg, IDC_BOTTOM_DEPTH), PageYToDepth(*m, m->display.rcDrag.bottom));
    EXPECT_EQ(EditInt(dlg, IDC_BOTTOM_DEPTH), o.nOpticalTop + o.nOpticalLength + start);
    // The page shows it at once: background below its new end.
    EXPECT_EQ(Painted(x, bottom0 - 95, bottom0 - 5), 0);
    EXPECT_GT(Painted(x, bottom0 - 200, bottom0 - 110), 80);
    const int32_t lengthShort = o.nOpticalLength;

    // The middle third does nothing.
    const Rect before = m->display.rcDrag;
    const int mid = (before.top + before.bottom) / 2;
    ASSERT_GT(mid, before.top + third());
    ASSERT_LT(mid, before.bottom - third());
    Drag(page, {x, mid}, {x, mid + 40});
    EXPECT_EQ(m->display.rcDrag.top, before.top);
    EXPECT_EQ(m->display.rcDrag.bottom, before.bottom);
    EXPECT_EQ(o.nOpticalTop, top0);
    EXPECT_EQ(o.nOpticalLength, lengthShort);

    // The top third moves it down: its length stays.
    Drag(page, {x, drawn0.top + 10}, {x, drawn0.top + 10 + 60});
    EXPECT_EQ(m->display.rcDrag.top, drawn0.top + 60);
    EXPECT_EQ(m->display.rcDrag.bottom, bottom0 - 100 + 60);
    EXPECT_GT(o.nOpticalTop, top0);
    EXPECT_NEAR(o.nOpticalLength, lengthShort, 1);
    EXPECT_EQ(EditInt(dlg, IDC_TOP_DEPTH), PageYToDepth(*m, m->display.rcDrag.top));
    EXPECT_EQ(EditInt(dlg, IDC_TOP_DEPTH), o.nOpticalTop + start);
    EXPECT_EQ(EditInt(dlg, IDC_BOTTOM_DEPTH), o.nOpticalTop + o.nOpticalLength + start);
    EXPECT_EQ(Painted(x, drawn0.top + 5, drawn0.top + 55), 0);
    EXPECT_GT(Painted(x, drawn0.top + 70, drawn0.top + 120), 45);

    // Finished keeps it; the page drawn anew shows the photograph at the
    // rectangle the mouse gave it.
    const int32_t topKept = o.nOpticalTop, lengthKept = o.nOpticalLength;
    dlg->Button(IDOK)->click();
    Settle();
    EXPECT_EQ(w->currentDialog(), nullptr);
    EXPECT_EQ(o.nOpticalTop, topKept);
    EXPECT_EQ(o.nOpticalLength, lengthKept);
    QTRY_VERIFY(o.rcOpticalDrawn.top > drawn0.top);
    EXPECT_NEAR(o.rcOpticalDrawn.top, drawn0.top + 60, 2);
    // An image moved down is drawn over its length less twice its offset.
    const Rect& area = o.rcOpticalArea;
    const int64_t ls = RoundToInt(m->display.fSectionLength[0]);
    EXPECT_EQ(o.rcOpticalDrawn.bottom - o.rcOpticalDrawn.top,
              (lengthKept - 2 * int64_t(topKept)) * (area.bottom - area.top) / ls);
    EXPECT_EQ(Painted(x, drawn0.top + 5, drawn0.top + 55), 0);
    EXPECT_GT(Painted(x, drawn0.top + 70, o.rcOpticalDrawn.bottom - 5),
              o.rcOpticalDrawn.bottom - drawn0.top - 100);
    EXPECT_EQ(Painted(x, o.rcOpticalDrawn.bottom + 3, area.bottom - 3), 0);

    // Cancel on a second go puts the kept placement back.
    w->OnCommand(IDM_OPTICAL_SIZE);
    Settle();
    dlg = qobject_cast<OpticalSizeDialog*>(w->currentDialog());
    ASSERT_NE(dlg, nullptr);
    const int y2 = m->display.rcDrag.top + 10;
    Drag(page, {x, y2}, {x, y2 - 40});
    EXPECT_LT(o.nOpticalTop, topKept);
    dlg->Button(IDCANCEL)->click();
    Settle();
    EXPECT_EQ(o.nOpticalTop, topKept);
    EXPECT_EQ(o.nOpticalLength, lengthKept);
}

TEST_F(PageToolsTest, TheRadiographWidthToolWidensMovesAndHeightensTheRadiograph) {
    RadiographImage& r = *m->pCurRadiograph;
    // The tool's menu item is enabled by the information dialog's check box.
    QAction* sizeItem = w->qtUi().ActionOf(IDM_RADIOGRAPH_SIZE);
    ASSERT_NE(sizeItem, nullptr);
    EXPECT_FALSE(sizeItem->isEnabled());
    w->OnCommand(IDM_EDIT_INFO);
    auto* info = w->findChild<InfoDialog*>();
    ASSERT_NE(info, nullptr);
    info->findChild<QCheckBox*>(ToolDialogBase::ControlName(IDC_INFO_ALLOW_RADIOGRAPH_SIZING))
        ->setChecked(true);
    QTest::mouseClick(info->findChild<QPushButton*>(ToolDialogBase::ControlName(IDC_INFO_FINISHED)),
                      Qt::LeftButton);
    Settle();
    ASSERT_TRUE(sizeItem->isEnabled());
    (void)Page();

    const Rect frame0 = r.rcRadiographFrame;
    const int height0 = frame0.bottom - frame0.top;
    ASSERT_GT(frame0.right - frame0.left, 10);
    sizeItem->trigger();
    Settle();
    auto* dlg = qobject_cast<RadiographSizeDialog*>(w->currentDialog());
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(m->display.bRadiographWidthTool, 1);
    QWidget* page = w->page();
    const int midY = (frame0.top + frame0.bottom) / 2;

    // The right edge: the radiograph is drawn 40 pixels wider, its last
    // column where the pointer let go; its height stays exactly.
    Drag(page, {frame0.right - 2, midY}, {frame0.right + 38, midY});
    EXPECT_EQ(m->display.nRadiographWidth, frame0.right + 38 - frame0.left + 1);
    Settle();
    QTRY_COMPARE(r.rcRadiographFrame.right, frame0.right + 38);
    const Rect wide = r.rcRadiographFrame;
    EXPECT_EQ(wide.left, frame0.left);
    EXPECT_EQ(wide.bottom - wide.top, height0);
    // Where the old frame ended the page now shows the image (a row of it:
    // the sample's pixels are not the background).
    int imageRow = 0;
    for (int x = frame0.right + 1; x < wide.right; ++x) imageRow += Page().pixel(x, midY) != Background();
    EXPECT_GT(imageRow, 30);

    // The top edge moves the box down, keeping its height.
    const int top = wide.top;
    const int xMid = (wide.left + wide.right) / 2;
    Drag(page, {xMid, top + 2}, {xMid, top + 2 + 50});
    Settle();
    // The edge follows the pointer, which grabbed it 2 pixels below.
    QTRY_COMPARE(r.rcRadiographFrame.top, top + 52);
    EXPECT_EQ(r.rcRadiographFrame.bottom - r.rcRadiographFrame.top, height0);
    EXPECT_EQ(r.nRadiographTop, top + 52 - m->display.nAreaTop);
    int above = 0;
    for (int y = top + 5; y < top + 45; ++y) above += Page().pixel(xMid, y) != Background();
    EXPECT_EQ(above, 0) << "background where the top was";

    // The bottom edge sets its height; the frame shown is the image's.
    const int bottom = r.rcRadiographFrame.bottom;
    ASSERT_EQ(m->display.rcDrag.bottom, bottom);
    Drag(page, {xMid, bottom}, {xMid, bottom - 100});
    Settle();
    QTRY_VERIFY(r.rcRadiographFrame.bottom < bottom - 90);
    EXPECT_EQ(r.rcRadiographFrame.bottom, bottom - 100);
    EXPECT_EQ(r.rcRadiographFrame.top, top + 52);
    // Between the new bottom and the core area's end (the box moved below it).
    const int areaBottom = m->pCurOptical->rcOpticalArea.bottom;
    ASSERT_LT(bottom - 95, areaBottom - 20);
    int below = 0;
    for (int y = bottom - 95; y < areaBottom; ++y) below += Page().pixel(xMid, y) != Background();
    EXPECT_EQ(below, 0) << "background where the bottom was";

    // Cancel restores width, top and height.
    dlg->Button(IDCANCEL)->click();
    Settle();
    EXPECT_EQ(w->currentDialog(), nullptr);
    QTRY_COMPARE(r.rcRadiographFrame.top, frame0.top);
    EXPECT_EQ(r.rcRadiographFrame.right, frame0.right);
    EXPECT_EQ(r.rcRadiographFrame.bottom, frame0.bottom);
    EXPECT_EQ(m->display.nRadiographWidth, 0) << "the width is automatic again";
}

TEST_F(PageToolsTest, WidthOnlyDragsKeepTheRadiographsHeightAndTopOverSixFinished) {
    RadiographImage& r = *m->pCurRadiograph;
    ASSERT_NO_FATAL_FAILURE(AllowRadiographSizing());
    (void)Page();
    const Rect frame0 = r.rcRadiographFrame;
    const float frac0 = r.fRadiographHeightFrac;
    for (int cycle = 1; cycle <= 6; ++cycle) {
        SCOPED_TRACE(cycle);
        w->OnCommand(IDM_RADIOGRAPH_SIZE);
        Settle();
        auto* dlg = qobject_cast<RadiographSizeDialog*>(w->currentDialog());
        ASSERT_NE(dlg, nullptr);
        const Rect f = r.rcRadiographFrame;
        const int midY = (f.top + f.bottom) / 2;
        Drag(w->page(), {f.right - 1, midY}, {f.right + 4, midY});
        Settle();
        dlg->Button(IDOK)->click();
        Settle();
        (void)Page();
        EXPECT_EQ(r.rcRadiographFrame.right, frame0.right + 4 * cycle);  // where the pointer let go
        EXPECT_EQ(r.rcRadiographFrame.top, frame0.top);
        EXPECT_EQ(r.rcRadiographFrame.bottom, frame0.bottom);
        EXPECT_EQ(r.fRadiographHeightFrac, frac0);
    }
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST_F(PageToolsTest, AZoomWithThePlacementToolsOpenReseatsTheirFrames) {
    RadiographImage& r = *m->pCurRadiograph;
    OpticalImage& o = *m->pCurOptical;
    const Rect frame100 = r.rcRadiographFrame, drawn100 = o.rcOpticalDrawn;
    const float frac0 = r.fRadiographHeightFrac;
    const int32_t top0 = r.nRadiographTop;

    // The radiograph size tool at 200 %: the frame is the radiograph as drawn now.
    ASSERT_NO_FATAL_FAILURE(AllowRadiographSizing());
    Command(IDM_RADIOGRAPH_SIZE);
    ASSERT_NE(qobject_cast<RadiographSizeDialog*>(w->currentDialog()), nullptr);
    Command(IDM_ZOOM_200);
    (void)Page();
    const Rect frame200 = r.rcRadiographFrame;
    EXPECT_TRUE(SameRect(m->display.rcDrag, frame200));
    EXPECT_GT(frame200.bottom - frame200.top, 3 * (frame100.bottom - frame100.top) / 2);
    // Its right edge widens the radiograph and nothing else, in the window's own rows.
    const int scroll = w->vScrollBar()->value();
    const int y = std::clamp(300, frame200.top - scroll + 10, frame200.bottom - scroll - 10);
    Drag(w->page(), {frame200.right - 1, y}, {frame200.right + 9, y});
    Settle();
    EXPECT_EQ(m->display.nRadiographWidth, frame200.right + 9 - frame200.left + 1);
    EXPECT_EQ(r.fRadiographHeightFrac, frac0);
    EXPECT_EQ(r.nRadiographTop, top0);
    EXPECT_TRUE(SameRect(m->display.rcDrag, r.rcRadiographFrame));
    Command(IDM_ZOOM_100);
    (void)Page();
    EXPECT_TRUE(SameRect(m->display.rcDrag, r.rcRadiographFrame));
    EXPECT_EQ(r.rcRadiographFrame.bottom - r.rcRadiographFrame.top, frame100.bottom - frame100.top);
    w->currentDialog()->close();
    Settle();

    // The optical size tool, there and back.
    Command(IDM_OPTICAL_SIZE);
    ASSERT_NE(qobject_cast<OpticalSizeDialog*>(w->currentDialog()), nullptr);
    EXPECT_TRUE(SameRect(m->display.rcDrag, drawn100));
    Command(IDM_ZOOM_400);
    (void)Page();
    EXPECT_TRUE(SameRect(m->display.rcDrag, o.rcOpticalDrawn));
    EXPECT_GT(o.rcOpticalDrawn.bottom - o.rcOpticalDrawn.top, 3 * (drawn100.bottom - drawn100.top));
    Command(IDM_ZOOM_100);
    (void)Page();
    EXPECT_TRUE(SameRect(m->display.rcDrag, drawn100));
    w->currentDialog()->close();
    Settle();
}

TEST_F(PageToolsTest, TheDataRegionKeepsItsFrameInItsWindowWhenThePageIsZoomed) {
    RadiographImage& r = *m->pCurRadiograph;
    Command(IDM_DATA_REGION);
    ASSERT_NE(w->currentDialog(), nullptr);
    auto* view = w->radImageWindow()->findChild<ImageWindowView*>();
    ASSERT_NE(view, nullptr);
    QTRY_VERIFY(w->radImageWindow()->isVisible());
    const Rect mark0 = r.rcRadiographMark, frame0 = r.rcRadiographFrame;
    ASSERT_EQ(frame0.top, 0);
    ASSERT_EQ(mark0.bottom, frame0.bottom);
    for (int zoom : {IDM_ZOOM_200, IDM_ZOOM_3200, IDM_ZOOM_100}) {
        Command(zoom);
        (void)Page();
        EXPECT_TRUE(SameRect(r.rcRadiographMark, mark0)) << zoom;
        EXPECT_TRUE(SameRect(r.rcRadiographFrame, frame0)) << zoom;
    }
    // The page shows the strip on the radiograph as it is now, and the left
    // edge is still dragged in the window.
    Command(IDM_ZOOM_200);
    const int left0 = m->display.nDataRegionLeft;
    Drag(view, {mark0.left + 1, (mark0.top + mark0.bottom) / 2},
         {mark0.left + 21, (mark0.top + mark0.bottom) / 2});
    Settle();
    EXPECT_GT(m->display.nDataRegionLeft, left0);
    EXPECT_EQ(r.rcRadiographMark.left, mark0.left + 21);
    EXPECT_EQ(r.rcRadiographMark.bottom, mark0.bottom);
    w->currentDialog()->close();
    Settle();
    // Closed, the page's rectangles are the page's again.
    (void)Page();
    EXPECT_GT(r.rcRadiographMark.top, 0);
    EXPECT_GT(r.rcRadiographMark.bottom - r.rcRadiographMark.top, frame0.bottom);
}

TEST_F(PageToolsTest, TheOpticalContrastWindowFitsTheMainWindowAtEveryZoom) {
    Command(IDM_OPTICAL_CONTRAST);
    auto* dlg = qobject_cast<OpticalContrastDialog*>(w->currentDialog());
    ASSERT_NE(dlg, nullptr);
    QTRY_VERIFY(w->imageWindow()->isVisible());
    const QRect at100 = w->imageWindow()->geometry();
    ASSERT_LE(at100.bottom(), w->height());
    for (int zoom : {IDM_ZOOM_200, IDM_ZOOM_3200}) {
        Command(zoom);
        dlg->Slider(IDC_RED_SLIDER)
            ->setValue(dlg->Slider(IDC_RED_SLIDER)->value() + 1);  // repaints the window
        Settle();
        EXPECT_EQ(w->imageWindow()->geometry(), at100) << zoom;
    }
    dlg->close();
    Settle();
    // Opened while zoomed, it is the same window.
    Command(IDM_OPTICAL_CONTRAST);
    QTRY_VERIFY(w->imageWindow()->isVisible());
    EXPECT_EQ(w->imageWindow()->geometry(), at100);
    w->currentDialog()->close();
    Settle();
}

}  // namespace
