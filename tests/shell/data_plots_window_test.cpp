// The Data Plots dialog and Delete Points in the real main window: a change
// redraws the page at once, is a named step of the history and is kept in the
// section's session, so a new window on the section shows it.
#include <gtest/gtest.h>

#include <QAction>
#include <QComboBox>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QPointer>
#include <QPushButton>
#include <QSpinBox>
#include <QTest>
#include <cstdlib>
#include <optional>

#include "app/colour_options.h"
#include "app/data_plots.h"
#include "app/session_history.h"
#include "interact/qt/annotation_dialogs.h"
#include "interact/qt/data_plots_dialog.h"
#include "platform/command_ids.h"
#include "shell/colour_dialog.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "test_support.h"
#include "window_fixture.h"

namespace {

struct DataPlotsWindowTest : MainWindowFixture {
    void SetUp() override {
        dataHome.emplace("XDG_DATA_HOME", data.path());
        options.lengthMm = 300;
        ASSERT_NO_FATAL_FAILURE(WriteSection());
        ASSERT_NO_FATAL_FAILURE(Reopen());
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        dataHome.reset();
    }
    // A new model and window, as a new run of the program, with the section opened.
    void Reopen() {
        ASSERT_NO_FATAL_FAILURE(ReopenSection(printers, [](Model& model) {
            model.defaults.bDisplayRadiographData = 1;  // plot 1 shows the profile
        }));
        ASSERT_GT(m->pCurSection->nPoints, 0);
    }
    QAction* Action(int id) { return w->qtUi().ActionOf(id); }

    TempDir data;
    std::optional<ScopedEnv> dataHome;
    NoPrinters printers;
};

TEST_F(DataPlotsWindowTest, AChangedColumnRedrawsIsUndoneAndComesBackInANewWindow) {
    const QImage untouched = Shown();
    ASSERT_EQ(m->display.nPlots, 1);
    DataPlotsDialog* dialog = Open<DataPlotsDialog>(IDM_DATA_PLOTS);
    ASSERT_NE(dialog, nullptr);
    // Plot 2 shows the profile too, with a window of 5 points and a colour of its own.
    dialog->Combo(IDC_PLOT_SLOT)->setCurrentIndex(1);
    dialog->Combo(IDC_PLOT_COLUMN)->setCurrentIndex(1);
    dialog->Spin(IDC_PLOT_SMOOTH)->setValue(5);
    dialog->Spin(IDC_PLOT_RED)->setValue(200);
    QTRY_COMPARE(m->display.nPlots, 2);
    QTest::mouseClick(dialog, Qt::LeftButton, Qt::NoModifier, QPoint(2, 2));  // a click ends the change
    QTRY_COMPARE(w->sessionHistory().UndoName(), std::string("Data Plots"));
    // Undone with the dialog open: it shows the slot as it was.
    Command(IDM_UNDO);
    EXPECT_EQ(m->display.nPlots, 1);
    EXPECT_EQ(dialog->Combo(IDC_PLOT_COLUMN)->currentIndex(), 0);
    Command(IDM_REDO);
    EXPECT_EQ(dialog->Combo(IDC_PLOT_COLUMN)->currentIndex(), 1);
    EXPECT_EQ(dialog->Spin(IDC_PLOT_SMOOTH)->value(), 5);
    QTest::mouseClick(dialog->Button(IDC_PLOT_FINISHED), Qt::LeftButton);
    Settle();
    const QImage tuned = Shown();
    EXPECT_NE(tuned, untouched);
    EXPECT_EQ(m->defaults.nPlotElement[1], 2);
    EXPECT_EQ(m->defaults.nPlotSmooth[1], 5);
    QTRY_COMPARE(w->sessionHistory().UndoName(), std::string("Data Plots"));

    Command(IDM_UNDO);
    EXPECT_EQ(m->display.nPlots, 1);
    EXPECT_EQ(Shown(), untouched);
    Command(IDM_REDO);
    EXPECT_EQ(m->display.nPlots, 2);
    EXPECT_EQ(Shown(), tuned);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(m->display.nPlots, 2);
    EXPECT_EQ(m->defaults.nPlotElement[1], 2);
    EXPECT_EQ(m->defaults.nPlotSmooth[1], 5);
    EXPECT_EQ(Shown(), tuned);
    for (const FakeUi::Message& message : ui.messages) ADD_FAILURE() << message.text;
}

TEST_F(DataPlotsWindowTest, DeletePointsTakesTheBandOutAndUndoPutsItBack) {
    QAction* deletePoints = Action(IDM_DELETE_POINTS);
    ASSERT_NE(deletePoints, nullptr);
    EXPECT_TRUE(w->menuBar()->actions()[MENU_POS_ELEMENT_DATA]->isEnabled());
    EXPECT_FALSE(deletePoints->isEnabled()) << "no band yet";

    ItemDialogQt* hregion = Open<ItemDialogQt>(IDM_HREGION);
    ASSERT_NE(hregion, nullptr);
    hregion->Edit(IDC_TOP_DEPTH)->setText(QString::number(m->pCurSection->nSectionStartDepth + 100));
    hregion->Edit(IDC_BOTTOM_DEPTH)->setText(QString::number(m->pCurSection->nSectionStartDepth + 150));
    QTest::mouseClick(hregion->Button(IDOK), Qt::LeftButton);
    Settle();
    int32_t from = 0, to = 0;
    ASSERT_TRUE(CurrentBandPoints(*m, from, to));
    QTRY_VERIFY(deletePoints->isEnabled());
    const QImage banded = Shown();

    Command(IDM_DELETE_POINTS);
    const CoreSection& cs = *m->pCurSection;
    EXPECT_LT(cs.ElementValue(0, from), 0);
    EXPECT_LT(cs.ElementValue(0, to - 1), 0);
    EXPECT_EQ(cs.ElementValue(0, to), 0);
    EXPECT_FALSE(deletePoints->isEnabled());
    const QImage deleted = Shown();
    EXPECT_NE(deleted, banded);
    EXPECT_EQ(w->sessionHistory().UndoName(), "Delete Points");

    Command(IDM_UNDO);
    EXPECT_EQ(cs.ElementValue(0, from), 0);
    EXPECT_TRUE(deletePoints->isEnabled());
    EXPECT_EQ(Shown(), banded);
    Command(IDM_REDO);
    EXPECT_LT(cs.ElementValue(0, from), 0);
    EXPECT_EQ(Shown(), deleted);
}

TEST_F(DataPlotsWindowTest, APlotsDataEntryOfTheColourDialogOpensItsSlot) {
    ColourDialog* colours = Open<ColourDialog>(IDM_COLOUR_SETUP);
    ASSERT_NE(colours, nullptr);
    const QPointer<ColourDialog> guard(colours);
    QListWidget* list = colours->List(IDC_COLOUR_LIST);
    ASSERT_EQ(list->count(), 8);  // seven named colours and plot 1
    EXPECT_EQ(list->item(7)->text(), "Radiograph Data");
    const QRect entry = list->visualItemRect(list->item(7));
    // A double-click is a click and a second press within the interval.
    QTest::mouseClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, entry.center());
    QTest::mouseDClick(list->viewport(), Qt::LeftButton, Qt::NoModifier, entry.center());
    DataPlotsDialog* plots = nullptr;
    QTRY_VERIFY((plots = w->findChild<DataPlotsDialog*>()) != nullptr && plots->isVisible());
    EXPECT_EQ(plots->Combo(IDC_PLOT_SLOT)->currentIndex(), 0);
    EXPECT_EQ(plots->Combo(IDC_PLOT_COLUMN)->currentText(), "Radiograph");
    QTRY_VERIFY(!guard || !guard->isVisible());
}

}  // namespace
