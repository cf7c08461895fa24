// F1 in the print progress dialog opens the printing page of the manual,
// for each of the two print commands, while the page is being printed.
#include "output/print_progress.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCloseEvent>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <memory>

#include "../../tools/sample_section.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_printing.h"
#include "platform/fake/fake_ui.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "test_support.h"

namespace {

// A shown main window over a 200 mm sample section, printing to a fake
// "PDF" queue.
class PrintProgressTest : public ::testing::Test {
protected:
    void SetUp() override {
        sample::Options o;
        o.lengthMm = 200;
        o.writeRaw = false;
        ASSERT_TRUE(sample::WriteSection(dir.path(), o));
        cwd = std::make_unique<ScopedWorkingFolder>(work.path());
        m = NewClearedModel();
        SetFirstRunDefaults(m->defaults);
        m->misc.bShowOptical = m->misc.bShowRadiograph = 1;
        printers.names = {"PDF"};
        w = std::make_unique<MainWindow>(*m, "Vorda test", &ui);
        w->SetPrintSystem(&printers);
        w->setGeometry(5, 5, 1000, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    }
    void TearDown() override {
        if (w) w->SetPrintSystem(nullptr);
    }

    TempDir dir, work;
    std::unique_ptr<ScopedWorkingFolder> cwd;
    std::unique_ptr<Model> m;
    FakeUi ui;
    FakePrintSystem printers;
    std::unique_ptr<MainWindow> w;
};

TEST_F(PrintProgressTest, F1OpensThePrintingPageWhileThePageIsPrinted) {
    ui.openFileAnswers.push_back(dir.file("radiograph.tif"));
    w->OnCommand(IDM_READ_RADIOGRAPH);
    ASSERT_GT(m->pCurRadiograph->nHeight, 0);
    // A manual folder holding the page.
    WriteBytes(dir.file("index.html"), {'x'});
    WriteBytes(dir.file("printing.html"), {'x'});
    const QString manual = QString::fromStdString(dir.path());

    struct Case {
        int command;
        const char* page;
    };
    for (const Case& c : {Case{IDM_PRINT_PDF, "printing.html#pdf"}, Case{IDM_PRINT, "printing.html#print"}}) {
        SCOPED_TRACE(c.page);
        ui.helpRequests.clear();
        bool pressed = false;
        QTimer poll;
        QObject::connect(&poll, &QTimer::timeout, [&] {
            for (auto* d : w->findChildren<PrintProgressDialog*>())
                if (d->isVisible() && !pressed) {
                    pressed = true;
                    QTest::keyClick(d, Qt::Key_F1);
                    // Cancel ends the job at once: no need to draw all of it.
                    QTest::mouseClick(
                        d->findChild<QPushButton*>(ToolDialogBase::ControlName(IDC_PRINT_CANCEL)),
                        Qt::LeftButton);
                }
        });
        poll.start(0);
        w->OnCommand(c.command);
        poll.stop();
        ASSERT_TRUE(pressed) << "the progress dialog was shown";
        ASSERT_EQ(ui.helpRequests.size(), 1u);
        EXPECT_EQ(ui.helpRequests[0], c.command);
        EXPECT_TRUE(HelpUrlForContext(manual, ui.helpRequests[0]).toString().endsWith(c.page));
        EXPECT_TRUE(w->isEnabled());
    }
}

// A close request for the main window while its page prints (the close box,
// Alt+F4: the window system's close event) cancels the print; the window then
// closes as after any close request.
TEST_F(PrintProgressTest, ClosingTheWindowWhileAPagePrintsCancelsItThenCloses) {
    ui.openFileAnswers = {dir.file("radiograph.tif"), dir.file("optical.tif")};
    w->OnCommand(IDM_READ_RADIOGRAPH);
    w->OnCommand(IDM_READ_OPTICAL);
    ASSERT_GT(m->pCurOptical->nHeight, 0);
    bool shutDown = false;
    QObject::connect(w.get(), &MainWindow::readyToQuit, [&] { shutDown = true; });

    bool closed = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (auto* d : w->findChildren<PrintProgressDialog*>())
            if (d->isVisible() && !w->isEnabled() && !closed) {
                closed = true;
                QCloseEvent close;
                QCoreApplication::sendEvent(w->windowHandle(), &close);
                EXPECT_FALSE(close.isAccepted()) << "the window stays while the job ends";
                EXPECT_FALSE(shutDown);
            }
    });
    poll.start(0);
    w->OnCommand(IDM_PRINT_PDF);
    poll.stop();
    ASSERT_TRUE(closed);
    EXPECT_EQ(std::count(printers.log.begin(), printers.log.end(), "EndDoc"), 0)
        << "nothing went to the queue";
    EXPECT_GE(std::count(printers.log.begin(), printers.log.end(), "AbortDoc"), 1);
    EXPECT_FALSE(shutDown) << "the command ends before the window closes";
    QTRY_VERIFY(shutDown);
    EXPECT_FALSE(w->isVisible());
}

}  // namespace
