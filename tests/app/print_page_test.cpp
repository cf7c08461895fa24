/*
 * Runs the print command against fake printers, a fake user interface and a fake progress dialog.
 * The margin arithmetic and the choice of a PDF printer are tested alone first. The fixture then
 * prints whole pages, and each test compares the printer's log, which holds the job steps in
 * order, with the steps it expects. The later tests cancel a job halfway or make one step fail,
 * then check the messages and that the window, cursor, flags and job are back in their idle state.
 */
#include "app/print_page.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>

#include "../render/render_fixture.h"
#include "model/settings.h"
#include "platform/fake/fake_printing.h"
#include "platform/fake/fake_ui.h"

namespace {

// The main window and progress dialog as printing sees them; Cancel is
// pressed at the chosen call of the event hook.
class FakeProgress : public PrintProgressPort {
public:
    void EnableMainWindow(bool enabled) override { mainEnabled = enabled; }
    void ShowProgressDialog(std::function<void()> onCancel) override {
        shown = true;
        ++shownCount;
        cancel = std::move(onCancel);
    }
    void DestroyProgressDialog() override { shown = false; }
    void ProcessEvents() override {
        ++events;
        // Cancel can be pressed only while the dialog is up, which also means the callback has
        // been set. The count starts at 1, so the default cancelAt of -1 is never reached.
        if (events == cancelAt && shown) cancel();
    }

    bool mainEnabled = true;
    bool shown = false;
    int shownCount = 0;
    int events = 0;
    int cancelAt = -1;
    std::function<void()> cancel;
};

TEST(PrintPageRect, MarginsInDevicePixelsAt25Point4MmPerInch) {
    DefaultsRecord d;
    struct Case {
        int left, right, top, bottom, dpi;
        Rect expected;
    } cases[] = {
        // 7 mm at 600 dpi is 165.35 pixels, 10 mm 236.2, 5 mm 118.1.
        {7, 10, 5, 10, 600, {165, 118, 7016 - 236, 4960 - 236}},
        {10, 10, 10, 10, 300, {118, 118, 7016 - 118, 4960 - 118}},
        {0, 0, 0, 0, 600, {0, 0, 7016, 4960}},
        {-5, 0, 0, 0, 600, {0, 0, 7016, 4960}},                           // no negative margin
        {32767, 0, 0, 32767, 600, {7016 / 3, 0, 7016, 4960 - 4960 / 3}},  // none takes more than a third
    };
    for (const Case& c : cases) {
        // 32767 is the largest margin the 16-bit cast can carry, so that row tests the limit of a
        // third: 7016 / 3 = 2338 on the left, and 4960 - 1653 = 3307 at the bottom.
        d.nMarginLeft = int16_t(c.left);
        d.nMarginRight = int16_t(c.right);
        d.nMarginTop = int16_t(c.top);
        d.nMarginBottom = int16_t(c.bottom);
        // Left and top are the margins themselves, while right and bottom are the sheet size less
        // the margin. At 600 dpi a 10 mm right margin gives 7016 - 236 = 6780.
        const Rect r = PrintPageRect(d, c.dpi, c.dpi, 7016, 4960);
        EXPECT_EQ(r.left, c.expected.left) << c.left;
        EXPECT_EQ(r.top, c.expected.top) << c.top;
        EXPECT_EQ(r.right, c.expected.right) << c.right;
        EXPECT_EQ(r.bottom, c.expected.bottom) << c.bottom;
    }
}

TEST(FirstPdfPrinter, NameMustContainUpperCasePdf) {
    EXPECT_EQ(FirstPdfPrinter({"Office", "pdf-writer", "Print to pdf"}), "");
    // List order decides, not the closest match: "my-PDF" comes before "PDF" and wins. An empty
    // result means that no name matched.
    EXPECT_EQ(FirstPdfPrinter({"Office", "my-PDF", "PDF"}), "my-PDF");
    EXPECT_EQ(FirstPdfPrinter({}), "");
}

struct PrintPageTest : ::testing::Test {
    void SetUp() override {
        m = MakeRenderModel();
        AddOptical(*m, 40, 400, 0xFF336699u);
        SetFirstRunDefaults(m->defaults);  // margins 7, 10, 5, 10
        // Set after the first-run defaults, so that they cannot replace it.
        m->defaults.crBackground = MakeColour(255, 255, 255);
        m->display.nZoom = 1;
        screen.rcClient = {0, 0, 1000, 700};
        m->display.nScreenAreaHeight = 700;
    }

    // Everything back as it was before the command, whatever happened.
    void ExpectCleanedUp() {
        EXPECT_TRUE(progress.mainEnabled);
        EXPECT_FALSE(progress.shown);
        // Guards back() against an empty list. An ASSERT in a helper leaves only the helper, so
        // the calling test goes on after it.
        ASSERT_FALSE(ui.cursors.empty());
        EXPECT_EQ(ui.cursors.back(), CursorKind::Arrow);
        EXPECT_EQ(m->display.bPrinting, 0);
        EXPECT_EQ(printers.current, nullptr) << "the job was released";
    }

    std::vector<std::string> Texts() const {
        std::vector<std::string> t;
        for (const auto& msg : ui.messages) t.push_back(msg.text);
        return t;
    }

    std::unique_ptr<Model> m;
    FakeUi ui;
    FakePrintSystem printers;
    FakeProgress progress;
    PageWindow screen;
};

TEST_F(PrintPageTest, PrintsOnePageThroughTheDialogWithTheMarginsAndTheFlags) {
    // Cleared first, so that the 1 expected below can only come from the print.
    m->display.bRecalcPlots = 0;
    // The last argument picks the route: false asks through the printer dialog, true goes straight
    // to a PDF printer.
    PrintPage(*m, ui, printers, progress, screen, false);
    EXPECT_EQ(printers.log, (std::vector<std::string>{"dialog", "open Office", "StartDoc Vorda Plot",
                                                      "StartPage", "EndPage", "EndDoc", "close"}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(progress.shownCount, 1);
    // The first-run margins on the fake 7016 x 4960 sheet at 600 dpi: 7 mm left is 165, 5 mm top
    // is 118, and 10 mm right and bottom are 236 each.
    EXPECT_EQ(m->display.rcPage.left, 165);
    EXPECT_EQ(m->display.rcPage.top, 118);
    EXPECT_EQ(m->display.rcPage.right, 7016 - 236);
    EXPECT_EQ(m->display.rcPage.bottom, 4960 - 236);
    EXPECT_EQ(m->display.bRecalcPlots, 1) << "the screen layout is recomputed at the next paint";
    EXPECT_GE(printers.lastPageBlits, 2u) << "photograph and radiograph reached the sheet";
    EXPECT_GT(progress.events, 3) << "the event loop ran between the drawing steps";
    ExpectCleanedUp();
}

TEST_F(PrintPageTest, CancelledDialogPrintsNothingAndSaysNothing) {
    // An empty choice stands for a dismissed dialog. No printer is opened and the progress dialog
    // never appears, yet the cleanup checks must still hold.
    printers.dialogChoice = "";
    PrintPage(*m, ui, printers, progress, screen, false);
    EXPECT_EQ(printers.log, (std::vector<std::string>{"dialog"}));
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(progress.shownCount, 0);
    ExpectCleanedUp();
}

TEST_F(PrintPageTest, PdfGoesToTheFirstPdfPrinterWithoutADialog) {
    // "pdf" is passed over for its lower case, and "CUPS-PDF" stands before "PDF", so it gets the
    // job.
    printers.names = {"Office", "pdf", "CUPS-PDF", "PDF"};
    PrintPage(*m, ui, printers, progress, screen, true);
    ASSERT_GE(printers.log.size(), 2u);
    EXPECT_EQ(printers.log[0], "open CUPS-PDF");
    EXPECT_EQ(std::count(printers.log.begin(), printers.log.end(), "dialog"), 0);
    EXPECT_EQ(std::count(printers.log.begin(), printers.log.end(), "EndDoc"), 1);
    EXPECT_TRUE(ui.messages.empty());
    ExpectCleanedUp();
}

TEST_F(PrintPageTest, NoPdfPrinterWhenOnlyLowerCaseNames) {
    printers.names = {"pdf", "Office-pdf"};
    PrintPage(*m, ui, printers, progress, screen, true);
    // The search fails before any printer is opened, so the log is empty and the general "Could
    // not finish printing" does not follow the message.
    EXPECT_TRUE(printers.log.empty());
    EXPECT_EQ(Texts(), (std::vector<std::string>{"There was no PDF Print Driver found"}));
    EXPECT_EQ(ui.messages[0].uType, MB_OK);
    EXPECT_TRUE(progress.mainEnabled);
    EXPECT_FALSE(progress.shown);
}

TEST_F(PrintPageTest, CancelWhileDrawingAbortsTheJobAndStopsTheDrawing) {
    PrintPage(*m, ui, printers, progress, screen, false);
    // A complete print gives the blit and event counts that the cancelled one must stay below.
    const std::size_t fullBlits = printers.lastPageBlits;
    const int fullEvents = progress.events;

    FakeUi ui2;
    FakePrintSystem printers2;
    FakeProgress progress2;
    progress2.cancelAt = 2;  // after the first drawing step
    PrintPage(*m, ui2, printers2, progress2, screen, false);
    // Cancel aborts the job at once, so the EndPage that follows fails on a dead job. That failure
    // takes the ordinary error path, which aborts a second time and closes the printer. EndDoc is
    // never tried.
    EXPECT_EQ(printers2.log,
              (std::vector<std::string>{"dialog", "open Office", "StartDoc Vorda Plot", "StartPage",
                                        "AbortDoc", "EndPage failed", "AbortDoc", "close"}));
    EXPECT_EQ(progress2.events, 2) << "nothing more was drawn after Cancel";
    EXPECT_LT(printers2.lastPageBlits, fullBlits);
    EXPECT_LT(progress2.events, fullEvents);
    // The flag outlives the cancelled print and is cleared by the next one, as the end of this
    // test shows. Both use the same model for that reason.
    EXPECT_EQ(m->display.bPrintAborted, 1);
    ASSERT_EQ(ui2.messages.size(), 2u);
    // This fake has no error text, so the message ends after the line break; the table in the next
    // test sets one and sees it appended.
    EXPECT_EQ(ui2.messages[0].text, "EndPage failed, error:- 1804\r\n");
    EXPECT_EQ(ui2.messages[1].text, "Could not finish printing");
    EXPECT_TRUE(progress2.mainEnabled);
    EXPECT_FALSE(progress2.shown);
    EXPECT_EQ(m->display.bPrinting, 0);

    // The next print starts afresh.
    FakePrintSystem printers3;
    FakeProgress progress3;
    PrintPage(*m, ui2, printers3, progress3, screen, false);
    EXPECT_EQ(m->display.bPrintAborted, 0);
    EXPECT_EQ(std::count(printers3.log.begin(), printers3.log.end(), "EndDoc"), 1);
}

TEST_F(PrintPageTest, EveryFailingStepTellsTheUserAndCleansUp) {
    // How far the job got decides the cleanup. A failed StartDoc leaves nothing to abort, so the
    // printer is just closed; from StartPage on, AbortDoc comes before the close. A failed open
    // has nothing to close either, and it gives the general message alone.
    struct Case {
        const char* step;
        bool pdf;
        std::vector<std::string> messages;
        std::vector<std::string> log;
    } cases[] = {
        {"StartDoc",
         false,
         {"StartDoc failed, error:- 1804\r\nno such device", "Could not finish printing"},
         {"dialog", "open Office", "StartDoc failed Vorda Plot", "close"}},
        {"StartPage",
         false,
         {"StartPage failed", "Could not finish printing"},
         {"dialog", "open Office", "StartDoc Vorda Plot", "StartPage failed", "AbortDoc", "close"}},
        {"EndPage",
         false,
         {"EndPage failed, error:- 1804\r\nno such device", "Could not finish printing"},
         {"dialog", "open Office", "StartDoc Vorda Plot", "StartPage", "EndPage failed", "AbortDoc",
          "close"}},
        {"EndDoc",
         false,
         {"EndDoc failed, error:- 1804\r\nno such device", "Could not finish printing"},
         {"dialog", "open Office", "StartDoc Vorda Plot", "StartPage", "EndPage", "EndDoc failed", "AbortDoc",
          "close"}},
        {"Open", true, {"Could not finish printing"}, {"open PDF failed"}},
    };
    for (const Case& c : cases) {
        // The logs and messages accumulate, so each row needs new fakes. The model is kept, so a
        // flag left over from one failure would show up in the next row.
        ui = FakeUi();
        printers = FakePrintSystem();
        progress = FakeProgress();
        // Only the PDF row depends on this list; the dialog rows open Office although it is not
        // named here.
        printers.names = {"PDF"};
        printers.failing = {c.step};
        printers.errorText = "no such device";
        PrintPage(*m, ui, printers, progress, screen, c.pdf);
        EXPECT_EQ(Texts(), c.messages) << c.step;
        EXPECT_EQ(printers.log, c.log) << c.step;
        for (const auto& msg : ui.messages) EXPECT_EQ(msg.uType, MB_OK);
        ExpectCleanedUp();
    }
}

}  // namespace
