// The annotation dialogs, the Y scale dialog and the readout in the real
// main window under the offscreen platform, driven with the dialogs' controls
// and mouse events on the page; the results are read from the model and the
// page's pixels.
#include "interact/qt/annotation_dialogs.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <memory>
#include <string>

#include "../../../tools/sample_section.h"
#include "interact/mouse_tools.h"
#include "interact/qt/y_scale_dialog.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "platform/printing.h"
#include "platform/qt/qt_device_context.h"
#include "render/geometry.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "test_support.h"
#include "window_fixture.h"

namespace {

// The tests run on one prepared window: SetUp shows a section with a radiograph read in, the mouse
// helpers send events to the page, and Open, Type and Click work the dialogs. Results are read
// back through m and by counting page pixels, so a test needs no access to the dialogs' inner
// state.
struct AnnotationDialogsTest : MainWindowFixture {
    void SetUp() override {
        options.lengthMm = 300;
        ASSERT_NO_FATAL_FAILURE(WriteSection());
        ASSERT_NO_FATAL_FAILURE(MakeModel());
        // A green for horizontal lines lets FullyAnnotatedPage find the dashed line by counting
        // pixels of that colour alone.
        m->defaults.crHorizontalLines = MakeColour(0, 200, 0);
        ASSERT_NO_FATAL_FAILURE(ShowWindow(1000, 700));
        w->SetPrinters(&printers);
        Settle();
        // The file answer has to be queued before the command runs, because the command asks for
        // the file while it is carried out.
        ui.openFileAnswers.push_back(dir.file("radiograph.tif"));
        Command(IDM_READ_RADIOGRAPH);
        Page();  // laid out
    }

    // sendEvent delivers the event directly, so the page's handler has finished when Send returns
    // and a test may read the model without waiting. held is the button state after the event,
    // which is why Release passes NoButton.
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
        // Each axis moves at most 3 pixels per event and waits once it has arrived: (400,300) to
        // (430,330) takes 10 moves, and a way of 100 rows takes 34, the last one of a single
        // pixel. With equal start and end no move is sent at all.
        int x = x0, y = y0;
        while (x != x1 || y != y1) {
            x += std::clamp(x1 - x, -3, 3);
            y += std::clamp(y1 - y, -3, 3);
            Send(QEvent::MouseMove, x, y, Qt::LeftButton);
        }
    }
    // One whole gesture, followed by Settle so that pending work is done before the caller looks.
    // With equal end points it is a plain click.
    void Drag(int x0, int y0, int x1, int y1) {
        Press(x0, y0);
        DragTo(x0, y0, x1, y1);
        Release(x1, y1);
        Settle();
    }

    template <class D>
    D* Open(int command) {
        // The command may create a dialog or bring back the one already open, so the result is
        // looked up among the window's children afterwards. Dialogs that are closing can still be
        // children and are passed over. The last match wins, and nullptr means none is open.
        Command(command);
        D* found = nullptr;
        for (D* d : w->findChildren<D*>())
            if (d->isVisible() && !d->IsClosing()) found = d;
        return found;
    }
    template <class D>
    int OpenCount() {
        // Uses the same test as Open, so a dialog that is closing but not yet deleted does not
        // count as open.
        int n = 0;
        for (D* d : w->findChildren<D*>())
            if (d->isVisible() && !d->IsClosing()) ++n;
        return n;
    }
    static void Type(QLineEdit* e, const QString& text) {
        // Selecting everything first makes the keys replace the old text instead of adding to it.
        // No Enter is sent, so tests that need editingFinished emit it themselves.
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    // Page y of an absolute depth.
    int DepthY(double depth) const {
        const DisplayState& d = m->display;
        return d.nAreaTop +
               int((depth - m->pCurSection->nSectionStartDepth) * d.nAreaHeight / d.fDisplaySpan + 0.5);
    }
    // Colour counts in a page rectangle.
    int Count(const Rect& r, QRgb colour) {
        // Right and bottom are exclusive and the rectangle is clipped to the image, so one of 20
        // by 100 pixels inside the page gives at most 2000. The mask drops the alpha byte, leaving
        // only red, green and blue to compare.
        const QImage& img = Page();
        int n = 0;
        for (int y = std::max(0, r.top); y < std::min(img.height(), r.bottom); ++y)
            for (int x = std::max(0, r.left); x < std::min(img.width(), r.right); ++x)
                if ((img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF)) ++n;
        return n;
    }
    // Model colours are taken apart and rebuilt as QRgb, since Count and LongestRun compare with
    // QImage pixels.
    static QRgb Rgb(uint32_t cr) { return qRgb(ColourRed(cr), ColourGreen(cr), ColourBlue(cr)); }

    // A member and not a local of SetUp, because the window is handed its address and the test
    // body runs after SetUp has returned.
    NoPrinters printers;
};

// The empty plot columns right of the one plot: only annotations draw there.
Rect FreeColumns(const Model& m) {
    // The insets of 4 columns and 2 rows keep counts off the edges of the area. The values come
    // from the current layout, so the page must be laid out before the call.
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
    // The band starts at row 199, one above the pressed row 200, and ends at the release row 300.
    // The depths expected below are therefore worked out from 199.
    EXPECT_EQ(m->display.rcDrag.top, 199);
    EXPECT_EQ(m->display.rcDrag.bottom, 300);
    EXPECT_EQ(dlg->ItemText(IDC_TOP_DEPTH), std::to_string(PageYToDepth(*m, 199)));
    EXPECT_EQ(dlg->ItemText(IDC_BOTTOM_DEPTH), std::to_string(PageYToDepth(*m, 300)));
    // The pattern is chosen while region 1 is still current, since the switch that follows stores
    // the dialog's values into the region being left.
    dlg->Combo(IDC_PATTERN)->setCurrentIndex(5);

    // Switching to region 2 stores region 1.
    Click(dlg->Button(IDC_ITEM_FIRST + 1));
    Settle();
    // A reference into the model, so the checks after OK see the new values without fetching the
    // section again.
    const CoreSection& cs = *m->pCurSection;
    // The edits show absolute depths, but the section stores them relative to its start depth,
    // hence the subtraction.
    EXPECT_FLOAT_EQ(cs.fHRegionTop[0], float(PageYToDepth(*m, 199) - cs.nSectionStartDepth));
    EXPECT_FLOAT_EQ(cs.fHRegionBottom[0], float(PageYToDepth(*m, 300) - cs.nSectionStartDepth));
    EXPECT_EQ(cs.nHRegionPattern[0], 5);
    EXPECT_EQ(m->display.nCurHRegion, 1);
    EXPECT_EQ(m->display.rcDrag.right, 0);  // region 2 is empty

    // Region 2 by typing, with a text that is no number in the bottom edit.
    Type(dlg->Edit(IDC_TOP_DEPTH), "200");
    // A bottom that cannot be read takes the top's value, so both ends of region 2 are stored as
    // 200 less the section's start depth.
    Type(dlg->Edit(IDC_BOTTOM_DEPTH), "deep");
    dlg->Combo(IDC_PATTERN)->setCurrentIndex(7);
    // OK stores the region that is current, here region 2; region 1 was already stored by the
    // switch.
    Click(dlg->Button(IDOK));
    Settle();
    EXPECT_FLOAT_EQ(cs.fHRegionTop[1], float(200 - cs.nSectionStartDepth));
    EXPECT_FLOAT_EQ(cs.fHRegionBottom[1], float(200 - cs.nSectionStartDepth));  // the top just read
    EXPECT_EQ(OpenCount<ItemDialogQt>(), 0);
    EXPECT_EQ(m->display.bMouseTool, 0);
    EXPECT_EQ(m->display.bDepthBandTool, 0);
    // The change went into the section's session at once: New has nothing to ask.
    EXPECT_EQ(m->display.bChangesMade, 0);
    EXPECT_EQ(w->sessionStore().lastText, w->sessionHistory().Current());

    // The crosshatch shows in the free plot columns inside the band only.
    const Rect free = FreeColumns(*m);
    const QRgb hatch = Rgb(m->defaults.crHighlightRegion);
    // The first count lies 5 rows inside the band of 199 to 300 and the second starts 5 rows below
    // it, so a row of rounding at either edge cannot change the outcome.
    EXPECT_GT(Count(Rect{free.left, 205, free.right, 295}, hatch), 50);
    EXPECT_EQ(Count(Rect{free.left, 305, free.right, 400}, hatch), 0);
}

TEST_F(AnnotationDialogsTest, OneDialogOfAKindAndOneToolAtATime) {
    ItemDialogQt* region = Open<ItemDialogQt>(IDM_HREGION);
    ASSERT_NE(region, nullptr);
    // Asking again for a kind that is open gives the same object back, which is checked by pointer
    // as well as by count.
    EXPECT_EQ(Open<ItemDialogQt>(IDM_HREGION), region);
    EXPECT_EQ(OpenCount<ItemDialogQt>(), 1);

    // Region and line dialogs are the same class, so a count of 1 here means that opening the line
    // dialog closed the region dialog. The tool flags must change over with it, or the page would
    // go on dragging bands.
    ItemDialogQt* line = Open<ItemDialogQt>(IDM_HLINE);
    ASSERT_NE(line, nullptr);
    EXPECT_NE(line, region);
    EXPECT_EQ(OpenCount<ItemDialogQt>(), 1);
    EXPECT_EQ(m->display.bDepthBandTool, 0);
    EXPECT_EQ(m->display.bDepthLineTool, 1);
    EXPECT_EQ(w->currentDialog(), line);

    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    // A title dialog is of another class, yet it also closes the item dialog. It has a flag of its
    // own and leaves bMouseTool at 0.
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
    // A press and release without a move is enough to place the line, and the depth edit already
    // shows it before any Settle.
    Press(600, 250);
    Release(600, 250);
    EXPECT_EQ(dlg->ItemText(IDC_BOTTOM_DEPTH), std::to_string(PageYToDepth(*m, 250)));
    Type(dlg->Edit(IDC_LINE_WIDTH), "3");
    // Closing without OK drops the edits and also has to clear the tool and the drag rectangle, or
    // the next click on the page would still act on the line. The text field dialog differs:
    // there, closing stores.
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
    // Must hold before the steps below, because lineEdit() returns null for a combo box that is
    // not editable.
    ASSERT_TRUE(size->isEditable());
    EXPECT_EQ(size->count(), 5);

    Type(dlg->Edit(IDC_ITEM_TEXT), "Core C12 overview");
    Type(size->lineEdit(), "24");
    // Leaving a box stores it, as does leaving the dialog.
    emit dlg->Edit(IDC_ITEM_TEXT)->editingFinished();
    emit size->lineEdit()->editingFinished();
    EXPECT_STREQ(m->display.szMainTitle, "Core C12 overview");
    EXPECT_EQ(m->display.nMainTitleFontSize, 24);
    // A text that is no number leaves the stored size at 24 instead of setting it to 0.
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
    const Rect box{
        UnitsToPageX(*m, m->display.rcMainTitle.left), UnitsToPageY(*m, m->display.rcMainTitle.top),
        UnitsToPageX(*m, m->display.rcMainTitle.right), UnitsToPageY(*m, m->display.rcMainTitle.bottom)};
    EXPECT_GT(box.right - box.left, 100);  // 24-point text
    EXPECT_GT(Count(box, Rgb(m->defaults.crText)), 50);
}

TEST_F(AnnotationDialogsTest, EnterInTheFontSizeBoxKeepsTheSizeShown) {
    // A size on the list and one that is not, in a freshly opened dialog and
    // after a switch of text field.
    struct Case {
        const char* name;
        int command;
        int32_t size;
        bool bSwitch;
    };
    const Case cases[] = {
        {"main title, a size not on the list", IDM_MAIN_TITLE, 11, false},
        {"main title, a size on the list", IDM_MAIN_TITLE, 14, false},
        {"section title", IDM_SECTION_TITLE, 12, false},
        {"text field", IDM_TEXT, 18, false},
        {"text field after a switch", IDM_TEXT, 22, true},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        DisplayState& d = m->display;
        // The sizes go into the model before the dialog opens, since it shows what it finds there.
        d.nMainTitleFontSize = k.size;
        m->pCurSection->nSectionTitleFontSize = k.size;
        d.nCurTextField = 0;
        // In the switch case field 0 has 10 and field 1 has 22, so the box can only show 22 if the
        // switch refilled it.
        d.nTextFieldFontSize[0] = k.bSwitch ? 10 : k.size;
        d.nTextFieldFontSize[1] = k.size;
        // The cast gives both branches of the conditional a common type, as the two dialog classes
        // are unrelated apart from their base.
        ToolDialogBase* dlg = k.command == IDM_TEXT
                                  ? static_cast<ToolDialogBase*>(Open<TextFieldDialog>(k.command))
                                  : Open<TitleDialog>(k.command);
        ASSERT_NE(dlg, nullptr);
        if (k.bSwitch) Click(dlg->Button(IDC_ITEM_FIRST + 1));
        ASSERT_EQ(dlg->ItemText(IDC_FONT_SIZE), std::to_string(k.size));
        dlg->activateWindow();
        // Keyboard focus depends on the window being active, and activation arrives through the
        // event loop, so these checks wait instead of testing once.
        QTRY_VERIFY(dlg->isActiveWindow());
        dlg->Edit(IDC_ITEM_TEXT)->setFocus();
        QTRY_VERIFY(dlg->Edit(IDC_ITEM_TEXT)->hasFocus());
        // Tab brings the focus into the size box as a user would, and the keys go to the focused
        // widget, not to the dialog. Return thus passes through the box's own handling first.
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QTRY_COMPARE(QApplication::focusWidget(), static_cast<QWidget*>(dlg->Combo(IDC_FONT_SIZE)));
        // Return may close the dialog and Settle may then delete it. The QPointer turns null in
        // that case, so only it, and not dlg, is used afterwards.
        const QPointer<ToolDialogBase> open(dlg);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
        Settle();
        // Reads the model anew at each call. For text fields it follows nCurTextField, which is 1
        // after the switch. It is called after Return and again after closing, because both may
        // store the size.
        const auto stored = [&] {
            return k.command == IDM_MAIN_TITLE      ? d.nMainTitleFontSize
                   : k.command == IDM_SECTION_TITLE ? m->pCurSection->nSectionTitleFontSize
                                                    : d.nTextFieldFontSize[std::size_t(d.nCurTextField)];
        };
        EXPECT_EQ(stored(), k.size);
        if (open) open->close();
        Settle();
        EXPECT_EQ(stored(), k.size);
    }
}

TEST_F(AnnotationDialogsTest, TextFieldsKeepWhatWasTypedPerField) {
    TextFieldDialog* dlg = Open<TextFieldDialog>(IDM_TEXT);
    ASSERT_NE(dlg, nullptr);
    EXPECT_EQ(dlg->ItemText(IDC_FONT_SIZE), "10");
    Type(dlg->Edit(IDC_ITEM_TEXT), "first note");
    // Index 2 skips a field, which shows that the button's offset from IDC_ITEM_FIRST is the
    // field's index. The switch stores the old field and then loads the empty one.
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
    // Half a text height above the plot area lies within the heading row.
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
    // The maximum lies below the offset here, so Apply raises it to the offset plus 1: 150 + 1 =
    // 151.
    Type(dlg->Edit(IDC_Y_MAX), "100");
    Type(dlg->Edit(IDC_Y_OFFSET), "150");
    Click(dlg->Button(IDC_Y_APPLY));
    EXPECT_DOUBLE_EQ(m->display.dPlotYMax[0], 151);
    EXPECT_DOUBLE_EQ(m->display.dPlotOffset[0], 150);
    EXPECT_EQ(m->display.bPlotManualScale[0], 1);
    Settle();
    EXPECT_DOUBLE_EQ(m->display.dPlotYMax[0], 151);  // the plot keeps the typed maximum
    EXPECT_EQ(OpenCount<YScaleDialog>(), 1);
    // With the automatic box checked, Finished clears the manual flag, so the typed limits no
    // longer hold.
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
    // The expected text is computed from the same model and point as the click, so the test does
    // not depend on the depth scale of the sample.
    const ReadoutText expected = ComputeReadout(*m, Point{x, 300});
    EXPECT_EQ(w->readout()->Line(IDC_READOUT_POSITION).toStdString(), expected.position);
    EXPECT_TRUE(w->readout()->Line(IDC_READOUT_POSITION).startsWith("Position is "));
    EXPECT_TRUE(w->readout()->Line(IDC_READOUT_FILE).startsWith("File L"));
    // Its left edge and its bottom are at the click point.
    const QPoint click = w->page()->mapToGlobal(QPoint(x, 300));
    EXPECT_EQ(w->readout()->geometry().left(), click.x());
    // QRect::bottom() is the last row inside the rectangle, so 1 is added to get the row just
    // below it, which is the click's row.
    EXPECT_EQ(w->readout()->geometry().bottom() + 1, click.y());
    Release(x, 300);
    EXPECT_EQ(w->readout(), nullptr);
    EXPECT_EQ(m->display.bReadoutShown, 0);
}

// The longest run of a colour along a page row between x0 and x1.
int LongestRun(const QImage& img, int y, int x0, int x1, QRgb colour) {
    // A pixel of another colour sets the run back to 0, so two matching pixels, a gap and one more
    // give 2. x1 is exclusive and nothing is clipped: the caller keeps y and the columns inside
    // the image.
    int best = 0, run = 0;
    for (int x = x0; x < x1; ++x) {
        run = (img.pixel(x, y) & 0xFFFFFF) == (colour & 0xFFFFFF) ? run + 1 : 0;
        best = std::max(best, run);
    }
    return best;
}

TEST_F(AnnotationDialogsTest, FullyAnnotatedPage) {
    m->misc.bShowCoreName = m->misc.bShowSectionName = 1;
    // Magenta sets the vertical line apart from the green line, the hatching and the shading when
    // columns are counted.
    m->defaults.crVerticalLines = MakeColour(255, 0, 255);
    const Rect free = FreeColumns(*m);
    const int x = (free.left + free.right) / 2;
    const DisplayState& d = m->display;
    const CoreSection& cs = *m->pCurSection;

    // The plot's value axis before its scale is set: the section has no
    // element data, so the plot has no range and its scale row no labels.
    const Rect scaleRow{d.nPlotLeft + 2, d.nAreaTop - 2 * d.nTextHeight, d.nPlotLeft + d.nPlotWidth - 2,
                        d.nAreaTop - 1};
    const QRgb background = Rgb(m->defaults.crBackground);
    // The blank count is the baseline for the last check, where the labels must have covered more
    // than 50 of these pixels.
    const int scaleRowBlank = Count(scaleRow, background);
    ASSERT_EQ(scaleRowBlank, (scaleRow.right - scaleRow.left) * (scaleRow.bottom - scaleRow.top));

    // Main title: moved to the lower left of the free columns.
    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    // The second point decides the place: the title's left edge ends at free.left + 20, which is
    // checked exactly further down.
    Drag(free.left + 10, 560, free.left + 20, 570);
    title->close();
    // Section title.
    TitleDialog* section = Open<TitleDialog>(IDM_SECTION_TITLE);
    ASSERT_NE(section, nullptr);
    Type(section->Edit(IDC_ITEM_TEXT), "Upper part");
    emit section->Edit(IDC_ITEM_TEXT)->editingFinished();
    Drag(free.left + 10, 420, free.left + 12, 425);
    section->close();
    // Two text fields.
    TextFieldDialog* text = Open<TextFieldDialog>(IDM_TEXT);
    ASSERT_NE(text, nullptr);
    Type(text->Edit(IDC_ITEM_TEXT), "laminae");
    emit text->Edit(IDC_ITEM_TEXT)->editingFinished();
    Drag(free.left + 10, 470, free.left + 10, 480);
    // A drag moves the current field, so the switch has to come before the second drag. The
    // release rows 480 and 520 keep the two texts apart.
    Click(text->Button(IDC_ITEM_FIRST + 1));
    Type(text->Edit(IDC_ITEM_TEXT), "tephra");
    emit text->Edit(IDC_ITEM_TEXT)->editingFinished();
    Drag(free.left + 10, 510, free.left + 10, 520);
    text->close();
    Settle();

    // A crosshatched and a stipple horizontal region.
    ItemDialogQt* hregion = Open<ItemDialogQt>(IDM_HREGION);
    ASSERT_NE(hregion, nullptr);
    Drag(x, 100, x, 160);
    hregion->Combo(IDC_PATTERN)->setCurrentIndex(5);
    Click(hregion->Button(IDC_ITEM_FIRST + 1));
    Drag(x, 200, x, 260);
    hregion->Combo(IDC_PATTERN)->setCurrentIndex(7);
    Click(hregion->Button(IDOK));
    Settle();
    // A shaded vertical region right of the texts.
    const int vx = free.right - 120;
    ItemDialogQt* vregion = Open<ItemDialogQt>(IDM_VREGION);
    ASSERT_NE(vregion, nullptr);
    Drag(vx, 400, vx + 60, 400);
    Click(vregion->Button(IDOK));
    Settle();
    // A dashed horizontal line of width 2.
    ItemDialogQt* hline = Open<ItemDialogQt>(IDM_HLINE);
    ASSERT_NE(hline, nullptr);
    // Equal end points make this a click at row 300.
    Drag(x, 300, x, 300);
    hline->Combo(IDC_LINE_FORMAT)->setCurrentIndex(1);
    Type(hline->Edit(IDC_LINE_WIDTH), "2");
    Click(hline->Button(IDOK));
    Settle();
    // A vertical line.
    const int lx = free.right - 30;
    ItemDialogQt* vline = Open<ItemDialogQt>(IDM_VLINE);
    ASSERT_NE(vline, nullptr);
    Drag(lx, 400, lx, 400);
    Click(vline->Button(IDOK));
    Settle();
    // A manual Y scale from 0 to 5000.
    DoubleClick(d.nPlotLeft + d.nPlotWidth / 2, d.nAreaTop - d.nTextHeight / 2);
    Settle();
    ASSERT_EQ(OpenCount<YScaleDialog>(), 1);
    YScaleDialog* scale = w->findChildren<YScaleDialog*>().front();
    Type(scale->Edit(IDC_Y_MAX), "5000");
    Type(scale->Edit(IDC_Y_OFFSET), "0");
    // Finished is pressed without Apply before it, so it has to store the typed scale itself.
    Click(scale->Button(IDC_Y_FINISHED));
    Settle();

    // The model holds every item.
    EXPECT_GT(cs.fHRegionBottom[0], cs.fHRegionTop[0]);
    EXPECT_GT(cs.fHRegionBottom[1], cs.fHRegionTop[1]);
    EXPECT_EQ(cs.nHRegionPattern[0], 5);
    EXPECT_EQ(cs.nHRegionPattern[1], 7);
    EXPECT_GT(cs.fVRegionRight[0], cs.fVRegionLeft[0]);
    EXPECT_EQ(cs.nHLineFormat[0], 1);
    EXPECT_EQ(cs.nHLineWidth[0], 2);
    EXPECT_GT(cs.nVLinePos[0], 0);
    EXPECT_EQ(d.bPlotManualScale[0], 1);
    EXPECT_STREQ(cs.szSectionTitle, "Upper part");
    EXPECT_STREQ(d.szTextField[0], "laminae");
    EXPECT_STREQ(d.szTextField[1], "tephra");

    // The page shows every item.
    const QImage& img = Page();
    const QRgb hatch = Rgb(m->defaults.crHighlightRegion);
    // These columns end 4 short of the shaded region, so the counts for bands and dashed line do
    // not run into it.
    const int hl = free.left, hr = vx - 4;
    int crossRun = 0, stippleRun = 0, crossPixels = 0, stipplePixels = 0;
    // Staying 4 rows inside each band leaves 52 rows, the 52 in the dot count below. For a width
    // of 400 the stipple must give more than 400 * 52 / 20 = 1040 dots, with no two side by side
    // in a row, while the crosshatch needs one unbroken run over half the width.
    for (int y = 104; y < 156; ++y) crossRun = std::max(crossRun, LongestRun(img, y, hl, hr, hatch));
    for (int y = 204; y < 256; ++y) stippleRun = std::max(stippleRun, LongestRun(img, y, hl, hr, hatch));
    crossPixels = Count(Rect{hl, 104, hr, 156}, hatch);
    stipplePixels = Count(Rect{hl, 204, hr, 256}, hatch);
    EXPECT_GT(crossRun, (hr - hl) / 2) << "crosshatch lines";
    EXPECT_GT(stipplePixels, (hr - hl) * 52 / 20) << "stipple dots";
    EXPECT_LE(stippleRun, 1) << "stipple has no lines";
    EXPECT_GT(crossPixels, 0);
    EXPECT_EQ(Count(Rect{hl, 170, hr, 190}, hatch), 0) << "nothing between the regions";

    // Dashed line of width 2: two adjacent rows, each with gaps.
    const QRgb green = Rgb(m->defaults.crHorizontalLines);
    std::vector<int> lineRows;
    // The search spans rows around 300, since the depth is stored and converted back. A row counts
    // with more than 20 green pixels and must stay under nine tenths of the width, for 400 columns
    // under 360, to have gaps.
    for (int y = 290; y < 312; ++y) {
        const int n = Count(Rect{hl, y, hr, y + 1}, green);
        if (n > 20) {
            lineRows.push_back(y);
            EXPECT_LT(n, (hr - hl) * 9 / 10) << "dashes at row " << y;
        }
    }
    // An assert, because the next check indexes both rows.
    ASSERT_EQ(lineRows.size(), 2u);
    EXPECT_EQ(lineRows[1], lineRows[0] + 1);

    // Shaded vertical region over the whole depth, outside the bands.
    const QRgb grey = Rgb(m->defaults.crShadedRegion);
    // Three columns are left out at each side, giving 54 by 100 pixels, of which more than 4860
    // must be grey.
    const Rect shaded{vx + 3, 400, vx + 57, 500};
    EXPECT_GT(Count(shaded, grey), (shaded.right - shaded.left) * 100 * 9 / 10);
    EXPECT_EQ(Count(Rect{vx - 30, 400, vx - 5, 500}, grey), 0);

    // Vertical line down the core area.
    const QRgb magenta = Rgb(m->defaults.crVerticalLines);
    int lineColumns = 0;
    // Thirteen columns around lx are tried, as the line may land a little off the click. Exactly
    // one may be filled over nine tenths of the height, so the line is one pixel wide.
    for (int cx = lx - 6; cx <= lx + 6; ++cx)
        if (Count(Rect{cx, d.nAreaTop, cx + 1, d.nAreaTop + d.nAreaHeight}, magenta) > d.nAreaHeight * 9 / 10)
            ++lineColumns;
    EXPECT_EQ(lineColumns, 1);

    // Titles and text fields are drawn in their boxes.
    const QRgb black = Rgb(m->defaults.crText);
    auto box = [&](const Rect& u) {
        return Rect{UnitsToPageX(*m, u.left), UnitsToPageY(*m, u.top), UnitsToPageX(*m, u.right),
                    UnitsToPageY(*m, u.bottom)};
    };
    const Rect titleBox = box(d.rcMainTitle), sectionBox = box(cs.rcSectionTitle);
    const Rect text0 = box(d.rcTextField[0]), text1 = box(d.rcTextField[1]);
    EXPECT_EQ(titleBox.left, free.left + 20);
    EXPECT_GT(Count(titleBox, black), 20) << "main title";
    EXPECT_GT(Count(sectionBox, black), 20) << "section title";
    EXPECT_GT(Count(text0, black), 20) << "text field 1";
    EXPECT_GT(Count(text1, black), 20) << "text field 2";
    EXPECT_LT(text0.bottom, text1.top);

    // The manual scale labels the plot's value axis.
    EXPECT_DOUBLE_EQ(d.dPlotYMax[0], 5000);
    EXPECT_LT(Count(scaleRow, background), scaleRowBlank - 50);
}

TEST_F(AnnotationDialogsTest, RadiographIsDraggedAsideUntilAZoom) {
    // A copy, so that it still holds the old place after the drag and the zoom.
    const Rect mark = m->pCurRadiograph->rcRadiographMark;
    const Rect free = FreeColumns(*m);
    const int from = (mark.left + mark.right) / 2;
    const int to = free.left + 100;
    const int y = (mark.top + mark.bottom) / 2;
    // The target starts as 20 by 100 pixels of pure background. Without this the later counts
    // would not show that the image arrived there.
    ASSERT_EQ(Count(Rect{to - 10, y - 50, to + 10, y + 50}, Rgb(m->defaults.crBackground)), 20 * 100);
    Press(from, y);
    EXPECT_EQ(m->display.bDragRadiograph, 1);
    DragTo(from, y, to, y + 40);  // only the sideways part counts
    Release(to, y + 40);
    EXPECT_EQ(m->display.bDragRadiograph, 0);
    EXPECT_EQ(m->display.bRadiographMoved, 1);
    const Rect moved = m->display.rcMovedRadiograph;
    EXPECT_EQ(moved.top, mark.top);
    EXPECT_EQ((moved.left + moved.right) / 2, to);
    // Half the width is laid to either side of the pointer, so an odd width loses a column: 61
    // becomes 60.
    EXPECT_EQ(moved.right - moved.left, (mark.right - mark.left) / 2 * 2);
    // The copy is on the page at once and after a repaint.
    EXPECT_LT(Count(Rect{to - 10, y - 50, to + 10, y + 50}, Rgb(m->defaults.crBackground)), 20 * 100 / 2);
    // The first count sees the page as the drag left it; the forced repaint shows that the moved
    // copy is drawn from the model too.
    w->page()->Invalidate();
    Settle();
    EXPECT_LT(Count(Rect{to - 10, y - 50, to + 10, y + 50}, Rgb(m->defaults.crBackground)), 20 * 100 / 2);
    Command(IDM_ZOOM_100);
    EXPECT_EQ(m->display.bRadiographMoved, 0);
    EXPECT_EQ(Count(Rect{to - 10, y - 50, to + 10, y + 50}, Rgb(m->defaults.crBackground)), 20 * 100);
}

TEST(PageViewFeedback, DirectFrameMatchesTheRenderersFrame) {
    // Either one removes the other's frame: the page is as it was.
    for (const Rect& r :
         {Rect{10, 20, 200, 120}, Rect{11, 21, 12, 22}, Rect{5, 30, 6, 90}, Rect{-4, 280, 50, 330}}) {
        QImage img(100 + 150, 300, QImage::Format_RGB32);
        img.fill(qRgb(10, 120, 200));
        const QImage before = img.copy();
        {
            QtDeviceContext dc(img);
            // Logical row 15 becomes image row 0, so the first frame covers rows 5 to 105.
            // XorFocusDots is given the same 15 to hit the same pixels.
            dc.SetWindowOrg(0, 15);
            dc.DrawFocusRect(r);
        }
        // Shows that the first frame drew something; otherwise two calls that draw nothing would
        // pass as well.
        EXPECT_NE(img, before);
        XorFocusDots(img, r, 15);
        EXPECT_EQ(img, before) << r.left << " " << r.top;
    }
}

}  // namespace
