// The annotation dialogs, the Y scale dialog and the readout in the real
// main window under the offscreen platform, driven with the dialogs' controls
// and mouse events on the page; the results are read from the model and the
// page's pixels.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <string>

#include "../../../tools/sample_section.h"
#include "interact/mouse_tools.h"
#include "interact/qt/annotation_dialogs.h"
#include "render/geometry.h"
#include "interact/qt/y_scale_dialog.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "platform/printing.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "test_support.h"

namespace {

class NoPrinters : public PrinterList {
public:
    std::vector<std::string> PrinterNames() override { return {}; }
};

struct AnnotationDialogsTest : ::testing::Test {
    void SetUp() override {
        options.lengthMm = 300;
        std::string error;
        ASSERT_TRUE(sample::WriteSection(dir.path(), options, &error)) << error;
        m = std::make_unique<Model>();
        ASSERT_TRUE(AllocateModel(*m));
        SetFirstRunDefaults(m->defaults);
        ClearModel(*m);
        m->misc.bShowOptical = m->misc.bShowRadiograph = 1;
        m->defaults.crHorizontalLines = MakeColour(0, 200, 0);
        w = std::make_unique<MainWindow>(*m, "Vorda test", &ui);
        w->SetPrinters(&printers);
        w->setGeometry(5, 5, 1000, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        Settle();
        ui.openFileAnswers.push_back(dir.file("radiograph.tif"));
        Command(IDM_READ_RADIOGRAPH);
        Page();  // laid out
    }
    void TearDown() override {
        if (w) w->SetPrinters(nullptr);
    }
    void Settle() {
        QApplication::processEvents();
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QApplication::processEvents();
        QTRY_COMPARE(m->display.bSizing, 0);
    }
    void Command(int id) {
        QAction* a = w->qtUi().ActionOf(id);
        ASSERT_NE(a, nullptr);
        a->trigger();
        Settle();
    }
    const QImage& Page() { return w->page()->PageImage(); }

    void Send(QEvent::Type type, int x, int y, Qt::MouseButtons held) {
        const QPointF local(x, y);
        QMouseEvent e(type, local, w->page()->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w->page(), &e);
    }
    void Press(int x, int y) { Send(QEvent::MouseButtonPress, x, y, Qt::LeftButton); }
    void Release(int x, int y) { Send(QEvent::MouseButtonRelease, x, y, Qt::NoButton); }
    void DoubleClick(int x, int y) { Send(QEvent::MouseButtonDblClick, x, y, Qt::LeftButton); }
    // Moves with the button held in small steps, as a pointer reports its way.
    void DragTo(int x0, int y0, int x1, int y1) {
        int x = x0, y = y0;
        while (x != x1 || y != y1) {
            x += std::clamp(x1 - x, -3, 3);
            y += std::clamp(y1 - y, -3, 3);
            Send(QEvent::MouseMove, x, y, Qt::LeftButton);
        }
    }
    void Drag(int x0, int y0, int x1, int y1) {
        Press(x0, y0);
        DragTo(x0, y0, x1, y1);
        Release(x1, y1);
        Settle();
    }

    template <class D>
    D* Open(int command) {
        Command(command);
        D* found = nullptr;
        for (D* d : w->findChildren<D*>())
            if (d->isVisible() && !d->IsClosing()) found = d;
        return found;
    }
    template <class D>
    int OpenCount() {
        int n = 0;
        for (D* d : w->findChildren<D*>())
            if (d->isVisible() && !d->IsClosing()) ++n;
        return n;
    }
    static void Type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Page y of an absolute depth.
    int DepthY(double depth) const {
        const DisplayState& d = m->display;
        return d.nAreaTop + int((depth - m->pCurSection->nSectionStartDepth) * d.nAreaHeight / d.fDisplaySpan + 0.5);
    }
    // Colour counts in a page rectangle.
    int Count(const Rect& r, QRgb colour) {
        const QImage& img = Page();
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(img.height(), r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(img.width(), r.right); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
        return n;
    }
    static QRgb Rgb(uint32_t cr) { return qRgb(ColourRed(cr), ColourGreen(cr), ColourBlue(cr)); }

    TempDir dir;
    sample::Options options;
    std::unique_ptr<Model> m;
    FakeUi ui;
    NoPrinters printers;
    std::unique_ptr<MainWindow> w;
};

// The empty plot columns right of the one plot: only annotations draw there.
Rect FreeColumns(const Model& m) {
    const DisplayState& d = m.display;
    return Rect{d.nPlotLeft + d.nPlotWidth + 4, d.nAreaTop + 2, d.rcPage.right - d.nRightMargin - 4,
                d.nAreaTop + d.nAreaHeight - 2};
}

TEST_F(AnnotationDialogsTest, HorizontalRegionsByMouseAndDialog) {
    ItemDialogQt* dlg = Open<ItemDialogQt>(IDM_HREGION);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Define Highlighted Horizontal Region");
    EXPECT_EQ(m->display.bMouseTool, 1);
    EXPECT_EQ(m->display.bDepthBandTool, 1);
    EXPECT_EQ(w->currentDialog(), dlg);
    EXPECT_TRUE(dlg->Button(IDC_ITEM_FIRST)->isChecked());
    EXPECT_EQ(dlg->Combo(IDC_PATTERN)->count(), 8);
    EXPECT_EQ(dlg->Combo(IDC_PATTERN)->currentText(), "Shading");

    // A band dragged on the page; the edits follow the pointer.
    Drag(600, 200, 600, 300);
    EXPECT_EQ(m->display.rcDrag.top, 199);
    EXPECT_EQ(m->display.rcDrag.bottom, 300);
    EXPECT_EQ(dlg->ItemText(IDC_TOP_DEPTH), std::to_string(PageYToDepth(*m, 199)));
    EXPECT_EQ(dlg->ItemText(IDC_BOTTOM_DEPTH), std::to_string(PageYToDepth(*m, 300)));
    dlg->Combo(IDC_PATTERN)->setCurrentIndex(5);

    // Switching to region 2 stores region 1.
    Click(dlg->Button(IDC_ITEM_FIRST + 1));
    Settle();
    const CoreSection& cs = *m->pCurSection;
    EXPECT_FLOAT_EQ(cs.fHRegionTop[0], float(PageYToDepth(*m, 199) - cs.nSectionStartDepth));
    EXPECT_FLOAT_EQ(cs.fHRegionBottom[0], float(PageYToDepth(*m, 300) - cs.nSectionStartDepth));
    EXPECT_EQ(cs.nHRegionPattern[0], 5);
    EXPECT_EQ(m->display.nCurHRegion, 1);
    EXPECT_EQ(m->display.rcDrag.right, 0);  // region 2 is empty

    // Region 2 by typing, with a text that is no number in the bottom edit.
    Type(dlg->Edit(IDC_TOP_DEPTH), "200");
    Type(dlg->Edit(IDC_BOTTOM_DEPTH), "deep");
    dlg->Combo(IDC_PATTERN)->setCurrentIndex(7);
    Click(dlg->Button(IDOK));
    Settle();
    EXPECT_FLOAT_EQ(cs.fHRegionTop[1], float(200 - cs.nSectionStartDepth));
    EXPECT_FLOAT_EQ(cs.fHRegionBottom[1], float(200 - cs.nSectionStartDepth));  // the top just read
    EXPECT_EQ(OpenCount<ItemDialogQt>(), 0);
    EXPECT_EQ(m->display.bMouseTool, 0);
    EXPECT_EQ(m->display.bDepthBandTool, 0);
    EXPECT_EQ(m->display.bChangesMade, 1);

    // The crosshatch shows in the free plot columns inside the band only.
    const Rect free = FreeColumns(*m);
    const QRgb hatch = Rgb(m->defaults.crHighlightRegion);
    EXPECT_GT(Count(Rect{free.left, 205, free.right, 295}, hatch), 50);
    EXPECT_EQ(Count(Rect{free.left, 305, free.right, 400}, hatch), 0);
}

TEST_F(AnnotationDialogsTest, OneDialogOfAKindAndOneToolAtATime) {
    ItemDialogQt* region = Open<ItemDialogQt>(IDM_HREGION);
    ASSERT_NE(region, nullptr);
    EXPECT_EQ(Open<ItemDialogQt>(IDM_HREGION), region);
    EXPECT_EQ(OpenCount<ItemDialogQt>(), 1);

    ItemDialogQt* line = Open<ItemDialogQt>(IDM_HLINE);
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line, region);
    EXPECT_EQ(OpenCount<ItemDialogQt>(), 1);
    EXPECT_EQ(m->display.bDepthBandTool, 0);
    EXPECT_EQ(m->display.bDepthLineTool, 1);
    EXPECT_EQ(w->currentDialog(), line);

    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    EXPECT_EQ(OpenCount<ItemDialogQt>(), 0);
    EXPECT_EQ(m->display.bMouseTool, 0);
    EXPECT_EQ(m->display.bDepthLineTool, 0);
    EXPECT_EQ(m->display.bMainTitleDialog, 1);

    // The vertical line dialog takes the mouse but is not the dialog the edits go to.
    ItemDialogQt* vline = Open<ItemDialogQt>(IDM_VLINE);
    ASSERT_NE(vline, nullptr);
    EXPECT_EQ(m->display.bMainTitleDialog, 0);
    EXPECT_EQ(m->display.bVerticalTool, 1);
    EXPECT_EQ(w->currentDialog(), nullptr);
    EXPECT_EQ(vline->Combo(IDC_LINE_FORMAT)->count(), 5);
    EXPECT_NE(vline->Button(IDC_ITEM_FIRST + 9), nullptr);

    // F1 asks for the dialog's page of the manual.
    QTest::keyClick(vline, Qt::Key_F1);
    ASSERT_FALSE(ui.helpRequests.empty());
    EXPECT_EQ(ui.helpRequests.back(), IDM_VLINE);
}

TEST_F(AnnotationDialogsTest, CloseDiscardsTheLineEdits) {
    ItemDialogQt* dlg = Open<ItemDialogQt>(IDM_HLINE);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->ItemText(IDC_LINE_WIDTH), "1");
    Press(600, 250);
    Release(600, 250);
    EXPECT_EQ(dlg->ItemText(IDC_BOTTOM_DEPTH), std::to_string(PageYToDepth(*m, 250)));
    Type(dlg->Edit(IDC_LINE_WIDTH), "3");
    dlg->close();
    Settle();
    EXPECT_FLOAT_EQ(m->pCurSection->fHLineDepth[0], 0);
    EXPECT_EQ(m->display.bDepthLineTool, 0);
    EXPECT_EQ(m->display.rcDrag.right, 0);
    dlg = Open<ItemDialogQt>(IDM_HLINE);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->ItemText(IDC_LINE_WIDTH), "1");
}

TEST_F(AnnotationDialogsTest, TitleIsTypedPickedUpAndDropped) {
    m->misc.bShowCoreName = 1;
    TitleDialog* dlg = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->windowTitle(), "Define Title Region");
    EXPECT_EQ(dlg->ItemText(IDC_ITEM_TEXT), "C12");
    EXPECT_EQ(dlg->ItemText(IDC_FONT_SIZE), "11");
    QComboBox* size = dlg->Combo(IDC_FONT_SIZE);
    ASSERT_TRUE(size->isEditable());
    EXPECT_EQ(size->count(), 5);

    Type(dlg->Edit(IDC_ITEM_TEXT), "Core C12 overview");
    Type(size->lineEdit(), "24");
    // Leaving a box stores it, as does leaving the dialog.
    emit dlg->Edit(IDC_ITEM_TEXT)->editingFinished();
    emit size->lineEdit()->editingFinished();
    EXPECT_STREQ(m->display.szMainTitle, "Core C12 overview");
    EXPECT_EQ(m->display.nMainTitleFontSize, 24);
    Type(size->lineEdit(), "huge");
    emit size->lineEdit()->editingFinished();
    EXPECT_EQ(m->display.nMainTitleFontSize, 24);

    // With the dialog open a press anywhere picks the title up at the pointer.
    Press(400, 300);
    EXPECT_EQ(m->display.bDragMainTitle, 1);
    EXPECT_EQ(m->display.rcDrag.left, 400);
    EXPECT_EQ(m->display.rcDrag.bottom, 300);
    DragTo(400, 300, 430, 330);
    Release(430, 330);
    Settle();
    EXPECT_EQ(m->display.bDragMainTitle, 0);
    EXPECT_EQ(m->display.rcMainTitle.left, PageXToUnits(*m, 430));
    EXPECT_EQ(m->display.rcMainTitle.top, PageYToUnits(*m, 330 - m->display.nTextHeight));
    Click(dlg->Button(IDOK));
    Settle();
    EXPECT_EQ(m->display.bMainTitleDialog, 0);

    // The page shows the title's text at its new place.
    const Rect box{UnitsToPageX(*m, m->display.rcMainTitle.left), UnitsToPageY(*m, m->display.rcMainTitle.top),
                   UnitsToPageX(*m, m->display.rcMainTitle.right), UnitsToPageY(*m, m->display.rcMainTitle.bottom)};
    EXPECT_GT(box.right - box.left, 100);  // 24-point text
    EXPECT_GT(Count(box, Rgb(m->defaults.crText)), 50);
}

TEST_F(AnnotationDialogsTest, TextFieldsKeepWhatWasTypedPerField) {
    TextFieldDialog* dlg = Open<TextFieldDialog>(IDM_TEXT);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->ItemText(IDC_FONT_SIZE), "10");
    Type(dlg->Edit(IDC_ITEM_TEXT), "first note");
    Click(dlg->Button(IDC_ITEM_FIRST + 2));
    EXPECT_EQ(m->display.nCurTextField, 2);
    EXPECT_STREQ(m->display.szTextField[0], "first note");
    EXPECT_EQ(dlg->ItemText(IDC_ITEM_TEXT), "");
    Type(dlg->Edit(IDC_ITEM_TEXT), "third");
    dlg->close();  // closing keeps what was typed
    Settle();
    EXPECT_STREQ(m->display.szTextField[2], "third");
    EXPECT_EQ(m->display.bTextFieldDialog, 0);
}

TEST_F(AnnotationDialogsTest, DoubleClickOnAPlotHeadingOpensItsScale) {
    const DisplayState& d = m->display;
    const int x = d.nPlotLeft + d.nPlotWidth / 2;
    const int y = d.nAreaTop - d.nTextHeight / 2;
    DoubleClick(d.nPlotLeft + d.nPlotWidth + 20, y);  // no plot there
    Settle();
    EXPECT_EQ(OpenCount<YScaleDialog>(), 0);
    DoubleClick(x, y);
    Settle();
    ASSERT_EQ(OpenCount<YScaleDialog>(), 1);
    YScaleDialog* dlg = w->findChildren<YScaleDialog*>().front();
    EXPECT_TRUE(dlg->windowTitle().startsWith("Set Scale for "));
    EXPECT_EQ(m->display.nScalePlot, 0);
    Type(dlg->Edit(IDC_Y_MAX), "100");
    Type(dlg->Edit(IDC_Y_OFFSET), "150");
    Click(dlg->Button(IDC_Y_APPLY));
    EXPECT_DOUBLE_EQ(m->display.dPlotYMax[0], 151);
    EXPECT_DOUBLE_EQ(m->display.dPlotOffset[0], 150);
    EXPECT_EQ(m->display.bPlotManualScale[0], 1);
    Settle();
    EXPECT_DOUBLE_EQ(m->display.dPlotYMax[0], 151);  // the plot keeps the typed maximum
    EXPECT_EQ(OpenCount<YScaleDialog>(), 1);
    dlg->Check(IDC_Y_AUTO)->click();
    Click(dlg->Button(IDC_Y_FINISHED));
    Settle();
    EXPECT_EQ(m->display.bPlotManualScale[0], 0);
    EXPECT_EQ(OpenCount<YScaleDialog>(), 0);
}

TEST_F(AnnotationDialogsTest, ReadoutShowsWhileTheButtonIsHeld) {
    const DisplayState& d = m->display;
    const int x = d.nPlotLeft + d.nPlotWidth / 2;
    Press(x, 300);
    ASSERT_NE(w->readout(), nullptr);
    QTRY_VERIFY(w->readout()->isVisible());
    const ReadoutText expected = ComputeReadout(*m, Point{x, 300});
    EXPECT_EQ(w->readout()->Line(IDC_READOUT_POSITION).toStdString(), expected.position);
    EXPECT_TRUE(w->readout()->Line(IDC_READOUT_POSITION).startsWith("Position is "));
    EXPECT_TRUE(w->readout()->Line(IDC_READOUT_FILE).startsWith("File L"));
    // Its left edge and its bottom are at the click point.
    const QPoint click = w->page()->mapToGlobal(QPoint(x, 300));
    EXPECT_EQ(w->readout()->geometry().left(), click.x());
    EXPECT_EQ(w->readout()->geometry().bottom() + 1, click.y());
    Release(x, 300);
    EXPECT_EQ(w->readout(), nullptr);
    EXPECT_EQ(m->display.bReadoutShown, 0);
}

}  // namespace}  // namespace
