/*
 * Drives the real main window for widget tests through one shared model, window and fake user
 * interface. MakeModel must run before ShowWindow, which builds the window over that model.
 * Commands go through the window's menu actions and then settle, so that queued work is done
 * before a test looks at the result.
 */
#include "window_fixture.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QTest>

#include "model/settings.h"
#include "platform/command_ids.h"
#include "shell/page_view.h"

void MainWindowFixture::TearDown() {
    w.reset();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

void MainWindowFixture::WriteSection() {
    std::string error;
    ASSERT_TRUE(sample::WriteSection(dir.path(), options, &error)) << error;
}

void MainWindowFixture::MakeModel() {
    m = std::make_unique<Model>();
    ASSERT_TRUE(AllocateModel(*m));
    SetFirstRunDefaults(m->defaults);
    ClearModel(*m);
    m->misc.bShowOptical = m->misc.bShowRadiograph = 1;
}

void MainWindowFixture::ShowWindow(int width, int height) {
    w = std::make_unique<MainWindow>(*m, "Vorda test", &ui);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Once shown the window has fitted its frame to the stored rectangle;
    // the tests lay the page out for a client area of the size given.
    w->setGeometry(5, 5, width, height);
    QTRY_COMPARE(w->geometry().size(), QSize(width, height));
}

void MainWindowFixture::ReopenSection(PrinterList& printers, const std::function<void(Model&)>& prepare) {
    // The old window must go before MakeModel replaces the model it was built over. The qualified
    // call bypasses a derived fixture's override.
    if (w) MainWindowFixture::TearDown();
    ASSERT_NO_FATAL_FAILURE(MakeModel());
    prepare(*m);
    ASSERT_NO_FATAL_FAILURE(ShowWindow(1000, 700));
    w->SetPrinters(&printers);
    Settle();
    ui.folderAnswers = {dir.path()};
    Command(IDM_OPEN_SECTION_FOLDER);
}

void MainWindowFixture::Settle() {
    QApplication::processEvents();
    // processEvents alone can leave deferred deletes waiting; the second pass handles what they
    // post.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QApplication::processEvents();
    QTRY_COMPARE(m->display.bSizing, 0);
}

void MainWindowFixture::Command(int id) {
    QAction* a = w->qtUi().ActionOf(id);
    ASSERT_NE(a, nullptr);
    a->trigger();
    Settle();
}

const QImage& MainWindowFixture::Page() { return w->page()->PageImage(); }

QImage MainWindowFixture::Shown() {
    Settle();
    w->page()->Invalidate();
    // Page returns a reference; the copy stays unchanged when the page is painted again.
    return Page().copy();
}
