// The colour dialog, the information dialog and the print commands in the
// real main window under the offscreen platform, driven as a user would.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QListWidget>
#include <QPrintDialog>
#include <QPushButton>
#include <QSlider>
#include <QTest>
#include <QTimer>
#include <memory>
#include <string>

#include "../../tools/sample_section.h"
#include "app/colour_options.h"
#include "app/print_page.h"
#include "app/section_info.h"
#include "model/settings.h"
#include "output/print_progress.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_printing.h"
#include "platform/fake/fake_ui.h"
#include "platform/qt/qt_text.h"
#include "shell/colour_dialog.h"
#include "shell/info_dialog.h"
#include "shell/main_window.h"
#include "test_support.h"
#include "window_fixture.h"

namespace {

// Drives the main window with real key presses, clicks and menu commands, then checks the model,
// the files in a temporary working folder and what the fake UI and fake printer recorded. The
// set-up writes a sample section, makes the model and shows the window in that order, then puts
// the fake print system in place. Tests open a dialog by command id, find its controls by names
// built from control ids, and wait until the dialog is gone before looking at the results. Answers
// to message boxes are queued before the click that asks for them.
struct SettingsDialogsTest : MainWindowFixture {
    void SetUp() override {
        options.lengthMm = 200;
        options.writeRaw = false;
        ASSERT_NO_FATAL_FAILURE(WriteSection());
        cwd = std::make_unique<ScopedWorkingFolder>(work.path());
        ASSERT_NO_FATAL_FAILURE(MakeModel());
        ASSERT_NO_FATAL_FAILURE(ShowWindow(1000, 700));
        w->SetPrintSystem(&printers);
    }
    // Feeds the file name to the open-file question before sending the command, because the answer
    // is taken while the command runs. A height above 0 shows that the image really reached the
    // model.
    void ReadRadiograph() {
        ui.openFileAnswers.push_back(dir.file("radiograph.tif"));
        w->OnCommand(IDM_READ_RADIOGRAPH);
        ASSERT_GT(m->pCurRadiograph->nHeight, 0);
    }
    template <class D>
    D* Open(int id) {
        // The command has to return with the dialog still open, since the search for a child of
        // type D comes after it. Null is returned if there is none, so callers assert on the
        // result before using it.
        w->OnCommand(id);
        D* d = w->findChild<D*>();
        if (d) {
            EXPECT_TRUE(QTest::qWaitForWindowExposed(d));
        }
        return d;
    }
    template <class D>
    bool Gone() {
        // A dialog closed with deleteLater stays a child until its DeferredDelete event is
        // delivered, so those events are pushed through first. A child that is hidden but not yet
        // deleted also counts as gone.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        for (D* d : w->findChildren<D*>())
            if (d->isVisible()) return false;
        return true;
    }

    TempDir work;
    // Declared after work and therefore destroyed before it, so the scope of the working folder
    // ends while the folder object still exists.
    std::unique_ptr<ScopedWorkingFolder> cwd;
    FakePrintSystem printers;
};

TEST_F(SettingsDialogsTest, ColourBarPageUpAndOkWritesTheSettingsFiles) {
    // Set before the dialog opens, so that its first reading shows it. Without an image, row 0 of
    // the list edits this colour.
    m->defaults.crBackground = MakeColour(250, 10, 20);
    auto* d = Open<ColourDialog>(IDM_COLOUR_SETUP);
    ASSERT_NE(d, nullptr);
    auto* list = d->findChild<QListWidget*>(ToolDialogBase::ControlName(IDC_COLOUR_LIST));
    ASSERT_NE(list, nullptr);
    EXPECT_EQ(list->count(), 7) << "no image: the seven page colours";
    QTest::keyClick(d, Qt::Key_F1);
    ASSERT_FALSE(ui.helpRequests.empty());
    EXPECT_EQ(ui.helpRequests.back(), IDM_COLOUR_SETUP);
    EXPECT_EQ(list->currentRow(), 0);
    auto* red = d->findChild<QSlider*>(ToolDialogBase::ControlName(IDC_RED_BAR));
    auto* redEdit = d->findChild<QLineEdit*>(ToolDialogBase::ControlName(IDC_RED_EDIT));
    ASSERT_TRUE(red && redEdit);
    EXPECT_EQ(redEdit->text(), "250");
    red->setFocus();
    // A page is 16 steps: 250 + 16 would be 266, which is held at 255, and Page Down then gives
    // 255 - 16 = 239. The edit box is polled with the event loop running, so an update that
    // arrives late still passes.
    QTest::keyClick(red, Qt::Key_PageUp);
    QTRY_COMPARE(redEdit->text(), QString("255"));
    EXPECT_EQ(red->value(), 255);
    QTest::keyClick(red, Qt::Key_PageDown);
    QTRY_COMPARE(redEdit->text(), QString("239"));

    d->findChild<QCheckBox*>(ToolDialogBase::ControlName(IDC_SHOW_WARNINGS))->setChecked(true);
    QTest::mouseClick(d->findChild<QPushButton*>("IDOK"), Qt::LeftButton);
    QTRY_VERIFY(Gone<ColourDialog>());
    EXPECT_EQ(m->defaults.crBackground, MakeColour(239, 10, 20));
    EXPECT_EQ(m->defaults.bShowWarnings, 1);
    // Compares the whole file with a fresh encoding of the model, so a field that was changed but
    // not saved, or saved but not kept in the model, shows up too.
    std::vector<uint8_t> expected(kDefaultsSize);
    EncodeDefaults(m->defaults, expected.data());
    EXPECT_EQ(ReadBytes(work.file(kDefaultsFile)), expected);
}

TEST_F(SettingsDialogsTest, ColourBarKeysMoveAsOnAScrollBarWith255AtTheTop) {
    m->defaults.crBackground = MakeColour(100, 10, 20);
    auto* d = Open<ColourDialog>(IDM_COLOUR_SETUP);
    ASSERT_NE(d, nullptr);
    auto* red = d->findChild<QSlider*>(ToolDialogBase::ControlName(IDC_RED_BAR));
    auto* redEdit = d->findChild<QLineEdit*>(ToolDialogBase::ControlName(IDC_RED_EDIT));
    ASSERT_TRUE(red && redEdit);
    red->setFocus();
    // The steps run on from each other, starting at 100: 101, 100, 255, 0, 255, 254. Home gives
    // the highest value and End the lowest, because 255 is at the top of the bar. The last Down
    // shows that the bar still moves off its end by one.
    const struct {
        Qt::Key key;
        const char* shown;
    } keys[] = {{Qt::Key_Up, "101"}, {Qt::Key_Down, "100"}, {Qt::Key_Home, "255"},
                {Qt::Key_End, "0"},  {Qt::Key_Home, "255"}, {Qt::Key_Down, "254"}};
    for (const auto& k : keys) {
        QTest::keyClick(red, k.key);
        QTRY_COMPARE(redEdit->text(), QString(k.shown));
        EXPECT_EQ(red->value(), redEdit->text().toInt());  // the thumb shows the value
    }
    // What becomes of the colour on this path is not checked, just that the dialog goes away.
    d->close();
    QTRY_VERIFY(Gone<ColourDialog>());
}

TEST_F(SettingsDialogsTest, SwatchThenCancelWithYesPutsTheColoursBack) {
    ReadRadiograph();
    // Taken before the dialog opens, because a colour picked there changes the model at once and
    // not at OK.
    const uint32_t before = m->defaults.crBackground;
    auto* d = Open<ColourDialog>(IDM_COLOUR_SETUP);
    ASSERT_NE(d, nullptr);
    auto* list = d->findChild<QListWidget*>(ToolDialogBase::ControlName(IDC_COLOUR_LIST));
    // One entry more than without an image. The rows shift as well: Background is row 2 here and
    // row 0 when nothing is read.
    EXPECT_EQ(list->count(), 8);
    QTest::mouseClick(d->findChild<QPushButton*>(ToolDialogBase::ControlName(IDC_FIRST_SWATCH + 6)),
                      Qt::LeftButton);
    list->setCurrentRow(2);  // the swatch colour goes into Background
    EXPECT_EQ(m->defaults.crBackground, MakeColour(255, 0, 0));
    ui.answers = {IDYES};
    QTest::mouseClick(d->findChild<QPushButton*>(ToolDialogBase::ControlName(IDC_COLOUR_CANCEL)),
                      Qt::LeftButton);
    QTRY_VERIFY(Gone<ColourDialog>());
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, kResetColoursQuestion);
    EXPECT_EQ(m->defaults.crBackground, before);
    EXPECT_FALSE(FileExists(work.file(kDefaultsFile))) << "Cancel writes nothing";
}

TEST_F(SettingsDialogsTest, InformationDialogKeepsEverythingTypedAfterABadDateAndF1OpensItsPage) {
    ReadRadiograph();
    auto* d = Open<InfoDialog>(IDM_EDIT_INFO);
    ASSERT_NE(d, nullptr);
    auto edit = [&](int id) { return d->findChild<QLineEdit*>(ToolDialogBase::ControlName(id)); };
    ASSERT_TRUE(edit(IDC_INFO_DATE) && edit(IDC_INFO_USER) && edit(IDC_INFO_SECTION_START));
    // The cast gives null both for a missing validator and for one of another class, so the assert
    // covers the two cases before the limit is read.
    const auto* limit = qobject_cast<const CharLimitValidator*>(edit(IDC_INFO_USER)->validator());
    ASSERT_NE(limit, nullptr);
    EXPECT_EQ(limit->maxChars(), 31);

    QTest::keyClick(d, Qt::Key_F1);
    ASSERT_FALSE(ui.helpRequests.empty());
    EXPECT_EQ(ui.helpRequests.back(), IDM_EDIT_INFO);

    edit(IDC_INFO_USER)->setText("somebody");
    edit(IDC_INFO_SECTION_START)->setText("250");
    // Read as day, month, year. 1900 divides by 100 but not by 400, so it has no 29 February; 2000
    // divides by 400, so the same day is accepted further down.
    edit(IDC_INFO_DATE)->setText("29/02/1900");
    d->findChild<QCheckBox*>(ToolDialogBase::ControlName(IDC_INFO_ALLOW_RADIOGRAPH_SIZING))->setChecked(true);
    auto* finished = d->findChild<QPushButton*>(ToolDialogBase::ControlName(IDC_INFO_FINISHED));
    QTest::mouseClick(finished, Qt::LeftButton);
    ASSERT_FALSE(ui.messages.empty());
    EXPECT_EQ(ui.messages.back().text, kDateInvalidMessage);
    // A refused date must leave the dialog open with the typed text in place and the section
    // untouched, so that correcting the date alone is enough.
    EXPECT_TRUE(d->isVisible());
    EXPECT_EQ(edit(IDC_INFO_USER)->text(), "somebody");
    EXPECT_STRNE(m->pCurSection->szUser, "somebody") << "nothing is stored before the date is right";

    edit(IDC_INFO_DATE)->setText("29/02/2000");
    QTest::mouseClick(finished, Qt::LeftButton);
    QTRY_VERIFY(Gone<InfoDialog>());
    EXPECT_STREQ(m->pCurSection->szUser, "somebody");
    EXPECT_EQ(m->pCurSection->nYear, 2000);
    EXPECT_EQ(m->pCurSection->nSectionStartDepth, 250) << "a changed label outlasts the after-load step";
    // The box was ticked before the refused attempt and not touched since, so this also shows that
    // the tick survived the refusal.
    EXPECT_TRUE(w->qtUi().ActionOf(IDM_RADIOGRAPH_SIZE)->isEnabled());
}

TEST_F(SettingsDialogsTest, InformationDialogCloseBoxDiscardsTheEdits) {
    ReadRadiograph();
    auto* d = Open<InfoDialog>(IDM_EDIT_INFO);
    ASSERT_NE(d, nullptr);
    d->findChild<QLineEdit*>(ToolDialogBase::ControlName(IDC_INFO_USER))->setText("nobody");
    d->close();
    QTRY_VERIFY(Gone<InfoDialog>());
    EXPECT_STRNE(m->pCurSection->szUser, "nobody");
    // The recalculation flag is expected to be set even though the edits were dropped.
    EXPECT_EQ(m->display.bRecalcPlots, 1);
}

TEST_F(SettingsDialogsTest, PrintShowsTheProgressDialogAndItsCancelStopsTheJob) {
    ReadRadiograph();
    printers.names = {"PDF"};
    // Cancel is clicked as soon as the page is being drawn (the main window waits).
    bool seen = false;
    QTimer poll;
    // The job runs inside OnCommand, so the test can act during it just through a timer that the
    // job's own event processing fires. The flag is set before the click, so that a further tick
    // cannot click again.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (auto* d : w->findChildren<PrintProgressDialog*>())
            if (d->isVisible() && !w->isEnabled() && !seen) {
                seen = true;
                EXPECT_TRUE(d->isEnabled());
                QTest::mouseClick(d->findChild<QPushButton*>(ToolDialogBase::ControlName(IDC_PRINT_CANCEL)),
                                  Qt::LeftButton);
            }
    });
    poll.start(0);
    w->OnCommand(IDM_PRINT_PDF);
    poll.stop();
    EXPECT_TRUE(seen);
    ASSERT_GE(printers.log.size(), 1u);
    EXPECT_EQ(printers.log[0], "open PDF");
    EXPECT_EQ(std::count(printers.log.begin(), printers.log.end(), "EndDoc"), 0) << "nothing printed";
    // This flag is still 1 when the second job starts, so the EndDoc expected there also shows
    // that an earlier cancel does not stop a later job.
    EXPECT_EQ(m->display.bPrintAborted, 1);
    EXPECT_TRUE(w->isEnabled());
    QTRY_VERIFY(Gone<PrintProgressDialog>());

    // Without a cancel the job ends.
    printers.log.clear();
    ui.messages.clear();
    w->OnCommand(IDM_PRINT_PDF);
    EXPECT_EQ(std::count(printers.log.begin(), printers.log.end(), "EndDoc"), 1);
    EXPECT_TRUE(ui.messages.empty());
    QTRY_VERIFY(Gone<PrintProgressDialog>());
}

TEST_F(SettingsDialogsTest, CancellingTheSystemPrintDialogPrintsNothingAndLeavesNothingOpen) {
    ReadRadiograph();
    w->SetPrintSystem(nullptr);  // the real print dialog
    bool rejected = false;
    QTimer poll;
    // The system dialog blocks OnCommand in its own event loop, where this timer keeps firing.
    // Rejecting the dialog from here is what lets the command return.
    QObject::connect(&poll, &QTimer::timeout, [&] {
        if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
            EXPECT_TRUE(w->findChildren<PrintProgressDialog*>().isEmpty());
            rejected = true;
            d->reject();
        }
    });
    poll.start(10);
    w->OnCommand(IDM_PRINT);
    poll.stop();
    EXPECT_TRUE(rejected);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_TRUE(w->isEnabled());
    // Asked once without waiting: no progress dialog may be showing by the time the command has
    // returned.
    EXPECT_TRUE(Gone<PrintProgressDialog>());
    EXPECT_EQ(m->display.bPrinting, 0);
    ASSERT_FALSE(ui.cursors.empty());
    // The last cursor set must be the arrow, so a cancelled print does not leave a busy cursor
    // behind.
    EXPECT_EQ(ui.cursors.back(), CursorKind::Arrow);
}

}  // namespace
