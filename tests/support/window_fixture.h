// The real main window under the offscreen platform for the widget tests:
// a model as at a first run with both image columns shown, a FakeUi to answer
// its prompts and a folder for the sample section.
#pragma once

#include <gtest/gtest.h>

#include <QImage>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "model/model.h"
#include "platform/fake/fake_ui.h"
#include "platform/printing.h"
#include "shell/main_window.h"
#include "test_support.h"

// A printer list with no printers in it.
class NoPrinters : public PrinterList {
public:
    std::vector<std::string> PrinterNames() override { return {}; }
};

class MainWindowFixture : public ::testing::Test {
protected:
    // Closes the window before the members of a derived fixture go (its
    // printers) and lets the deferred deletes run.
    void TearDown() override;

    // Writes the sample section of `options` into dir.
    void WriteSection();
    // Allocates and clears the model with the first-run defaults and both
    // image columns shown.
    void MakeModel();
    // Makes the window over the model, answering through ui, shows it with
    // its client area at (5, 5) and of the size given, and waits until it is
    // exposed.
    void ShowWindow(int width, int height);
    // A new model and window, as a new run of the program, printing through
    // printers, with the section in dir opened; prepare sets the new model up
    // before the window is made.
    void ReopenSection(PrinterList& printers, const std::function<void(Model&)>& prepare);
    // Lets posted scroll codes, deferred deletes and repaints run, and waits
    // for the end of a sizing.
    void Settle();
    // Triggers the menu action of a command and settles.
    void Command(int id);
    const QImage& Page();
    // The page as it is drawn now, after a settle and a fresh paint.
    QImage Shown();
    // The dialog of type D that is shown and not closing, or null.
    template <class D>
    D* Visible() {
        for (D* d : w->findChildren<D*>())
            if (d->isVisible() && !d->IsClosing()) return d;
        return nullptr;
    }
    // Triggers the menu action of a command and returns the dialog of type D
    // it shows, or null.
    template <class D>
    D* Open(int command) {
        Command(command);
        return Visible<D>();
    }

    TempDir dir;
    sample::Options options;
    std::unique_ptr<Model> m;
    FakeUi ui;
    std::unique_ptr<MainWindow> w;
};
