// Printing the sample page for real: through the private CUPS daemon that
// scripts/test starts, into its CUPS-PDF queues, and checking the PDF.
#include <cups/cups.h>
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <QApplication>
#include <QComboBox>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QImage>
#include <QPrintDialog>
#include <QProcess>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <QTransform>
#include <cstdlib>
#include <functional>
#include <string>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "app/print_page.h"
#include "model/settings.h"
#include "output/print_progress.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_printing.h"
#include "shell/commands.h"
#include "shell/main_window.h"
#include "test_support.h"

namespace {

// Prints a generated 200 mm sample section through a real CUPS daemon and judges the result by the
// PDF that comes out, not by the calls made on the way. The fixture loads the images into a
// window, a test notes the queue's completed job count and runs a print command, then pumps Qt
// events until that count rises and nothing is active. Only then can the output file be found,
// because its name carries the job number. The rendered page is compared with the source bitmaps
// at the column rectangles saved right after printing, so printing has to come before checking.
int ActiveJobs(const char* queue) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs(&jobs, queue, 0, CUPS_WHICHJOBS_ACTIVE);
    cupsFreeJobs(n, jobs);
    return n;
}

// CUPS counts cancelled and aborted jobs as completed too, so a rise in this number shows that a
// job ended, not that it printed well. Passing 0 asks for the jobs of every user.
int CompletedJobs(const char* queue) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs(&jobs, queue, 0, CUPS_WHICHJOBS_COMPLETED);
    cupsFreeJobs(n, jobs);
    return n;
}

// The number of the queue's last completed job, 0 when none.
int LastCompletedJob(const char* queue) {
    cups_job_t* jobs = nullptr;
    const int n = cupsGetJobs(&jobs, queue, 0, CUPS_WHICHJOBS_COMPLETED);
    int last = 0;
    for (int i = 0; i < n; ++i) last = std::max(last, jobs[i].id);
    cupsFreeJobs(n, jobs);
    return last;
}

// Polls done() while keeping Qt's events flowing, so timers and windows stay alive during the
// wait. The condition is tested before the clock, so it runs at least once and something already
// true returns at once.
bool WaitFor(const std::function<bool()>& done, int ms) {
    QElapsedTimer t;
    t.start();
    while (!done()) {
        if (t.elapsed() > ms) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 50);
    }
    return true;
}

// Gives back standard output only. A tool that can't start, or runs past 60 seconds, yields an
// empty string, which the callers' pattern or image checks then reject. The exit code is not
// looked at.
QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    if (!p.waitForFinished(60000)) return {};
    return QString::fromUtf8(p.readAllStandardOutput());
}

struct PrintCupsTest : ::testing::Test {
    void SetUp() override {
        if (!std::getenv("VORDA_TEST_CUPS") || !std::getenv("VORDA_TEST_PDF_OUT"))
            VORDA_SKIP_MISSING("no private CUPS daemon with a CUPS-PDF queue (scripts/test starts one)");
        if (QStandardPaths::findExecutable("pdfinfo").isEmpty() ||
            QStandardPaths::findExecutable("pdftoppm").isEmpty())
            VORDA_SKIP_MISSING("poppler-utils (pdfinfo, pdftoppm) not installed");
        outDir = QString::fromLocal8Bit(std::getenv("VORDA_TEST_PDF_OUT"));
        // ctest runs the cases side by side: one at a time on the daemon, so
        // each sees only its own jobs in the queues.
        if (const char* server = std::getenv("CUPS_SERVER")) {
            // The lock file sits beside the daemon's socket, so test processes using the same
            // daemon meet at the same file: /tmp/x/cups.sock gives /tmp/x/tests.lock.
            const std::string lock =
                QFileInfo(QString::fromLocal8Bit(server)).absolutePath().toStdString() + "/tests.lock";
            lockFd = ::open(lock.c_str(), O_CREAT | O_RDWR, 0600);
            // Blocks until the other holder closes its descriptor. The lock belongs to the open
            // file, so it also goes away if the process dies before TearDown.
            if (lockFd >= 0) ::flock(lockFd, LOCK_EX);
        }
        sample::Options o;
        o.lengthMm = 200;
        o.writeRaw = false;
        ASSERT_TRUE(sample::WriteSection(folder.path(), o));
        m = NewClearedModel();
        SetFirstRunDefaults(m->defaults);
        // Set after the first-run defaults, so they can't overwrite it, and before the window is
        // built on the model.
        m->misc.bShowRadiograph = m->misc.bShowOptical = m->misc.bShowCoreName = m->misc.bShowSectionName = 1;
        w = std::make_unique<MainWindow>(*m, "Vorda test", &ui);
        w->setGeometry(5, 5, 1000, 700);
        w->show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
        // The answers stand in the order of the two read commands below: radiograph first, then
        // optical.
        ui.openFileAnswers = {folder.file("radiograph.tif"), folder.file("optical.tif")};
        w->OnCommand(IDM_READ_RADIOGRAPH);
        w->OnCommand(IDM_READ_OPTICAL);
        ASSERT_GT(m->pCurRadiograph->nHeight, 0);
        ASSERT_GT(m->pCurOptical->nHeight, 0);
        QApplication::processEvents();
        // One second of slack lets through a file whose timestamp was cut to whole seconds:
        // printing at 12:00:05.9 may be stamped 12:00:05, which is still later than a start of
        // 12:00:05.7 less one second.
        started = QDateTime::currentDateTime().addSecs(-1);
    }
    // Also runs when SetUp skips or fails part way, hence the test for -1 and a window pointer
    // that may be null.
    void TearDown() override {
        if (lockFd >= 0) ::close(lockFd);
        w.reset();
        // Objects passed to deleteLater() wait for an event loop to delete them. Sending those
        // events here destroys them while the model and the fake UI still exist.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    }

    // Runs a print command and keeps where the sheet's image columns were:
    // the command alone, since the window's own step after a command draws
    // the screen page again (and records its columns).
    void Print(int command) {
        RunCommand(*w, command);
        od = m->pCurOptical->rcOpticalDrawn;
        rd = m->pCurRadiograph->rcRadiographMark;
    }

    // The PDF the queue wrote for its last job: CUPS-PDF names it after the
    // document and the job number. Other daemons may write into the same
    // folder, so the file must also be new.
    QString JobPdf(const char* queue) {
        // The underscore keeps numbers apart: job 12 looks for "job_12.pdf", which "job_112.pdf"
        // does not end with.
        const QString suffix = QStringLiteral("job_%1.pdf").arg(LastCompletedJob(queue));
        const QFileInfoList files = QDir(outDir).entryInfoList({"Vorda_Plot*.pdf"}, QDir::Files, QDir::Time);
        for (const QFileInfo& f : files)
            if (f.lastModified() >= started && f.fileName().endsWith(suffix)) return f.absoluteFilePath();
        return {};
    }

    // One landscape page whose photograph and radiograph columns show the images.
    void CheckPdf(const QString& pdf) {
        // A fatal assertion in this helper leaves only the helper, so the calling test still goes
        // on to remove the PDF.
        const QString info = RunTool("pdfinfo", {pdf});
        EXPECT_TRUE(info.contains(QRegularExpression("Pages:\\s+1\\n"))) << info.toStdString();

        TempDir png;
        RunTool("pdftoppm",
                {"-png", "-r", "60", "-singlefile", pdf, QString::fromStdString(png.file("page"))});
        QImage page(QString::fromStdString(png.file("page.png")));
        ASSERT_FALSE(page.isNull());
        // CUPS-PDF hands a landscape job back as a rotated portrait sheet.
        if (page.height() > page.width()) page = page.transformed(QTransform().rotate(-90));
        // The saved rectangles are in printer dots while the page is rendered at 60 dpi. This
        // factor converts one to the other.
        const double scale = 60.0 / kPrintDpi;
        // 297 mm at 60 dpi is about 701.6 pixels, so widths from 699 to 704 pass.
        ASSERT_NEAR(page.width(), 297 / 25.4 * 60, 3) << "an A4 landscape sheet";

        // Averages a square of 2r+1 pixels a side, 9 pixels for r = 1. Coordinates are clamped, so
        // near an edge the border pixels are counted again instead of reading outside the image.
        const auto mean = [](const QImage& img, int x, int y, int r) {
            long s[3] = {0, 0, 0};
            int n = 0;
            for (int dy = -r; dy <= r; ++dy)
                for (int dx = -r; dx <= r; ++dx) {
                    const QRgb c = img.pixel(std::clamp(x + dx, 0, img.width() - 1),
                                             std::clamp(y + dy, 0, img.height() - 1));
                    s[0] += qRed(c), s[1] += qGreen(c), s[2] += qBlue(c), ++n;
                }
            return std::array<int, 3>{int(s[0] / n), int(s[1] / n), int(s[2] / n)};
        };
        // Is the page the right way round? Try both turns and keep the one that matches.
        const OpticalImage& o = *m->pCurOptical;
        const RadiographImage& r = *m->pCurRadiograph;
        ASSERT_GT(od.right - od.left, 20);
        ASSERT_GT(rd.right - rd.left, 20);
        // Starts above any possible channel difference (255), so the first turn tried replaces it.
        int bestMismatch = 1 << 30;
        for (int turn = 0; turn < 2; ++turn) {
            const QImage p = turn ? page.transformed(QTransform().rotate(180)) : page;
            int mismatch = 0;
            for (int k = 1; k <= 4; ++k) {
                // Optical column centre at a fifth of its height steps; the display
                // bitmap holds what the photograph shows there.
                const int y = od.top + (od.bottom - od.top) * k / 5;
                const int x = (od.left + od.right) / 2;
                // Maps the sheet position linearly onto the rows between nFirstRow and nLastRow.
                // With a column from 100 to 1100 and rows 100 to 600, k = 2 gives y = 500 and row
                // 100 + 500 * 400 / 1000 = 300. The 64-bit product keeps tall images from
                // overflowing.
                const int row = o.nFirstRow +
                                int(int64_t(o.nLastRow - o.nFirstRow) * (y - od.top) / (od.bottom - od.top));
                long s[3] = {0, 0, 0};
                int n = 0;
                for (int rr = std::max(0, row - 5); rr <= std::min(o.hBitmap.nHeight - 1, row + 5); ++rr)
                    for (int c = o.hBitmap.nWidth / 2 - 5; c <= o.hBitmap.nWidth / 2 + 5; ++c) {
                        const uint32_t px = o.hBitmap.bits[std::size_t(rr) * o.hBitmap.nWidth + c];
                        s[0] += (px >> 16) & 0xFF, s[1] += (px >> 8) & 0xFF, s[2] += px & 0xFF, ++n;
                    }
                const auto got = mean(p, int(x * scale), int(y * scale), 1);
                // Keeps the worst channel of all samples, so one wrong spot is enough to spoil a
                // turn and good ones can't average it away.
                for (int c = 0; c < 3; ++c) mismatch = std::max(mismatch, std::abs(got[c] - int(s[c] / n)));

                const int yr = rd.top + (rd.bottom - rd.top) * k / 5;
                const int xr = (rd.left + rd.right) / 2;
                // Here the mark rectangle spans the bitmap's full height. For a height of 1000 and
                // a mark from 0 to 999, k = 2 gives yr = 399 and row 399.
                const int rrow = int(int64_t(r.hBitmap.nHeight) * (yr - rd.top) / (rd.bottom - rd.top + 1));
                long g = 0;
                int gn = 0;
                for (int rr = std::max(0, rrow - 5); rr <= std::min(r.hBitmap.nHeight - 1, rrow + 5); ++rr)
                    for (int c = r.hBitmap.nWidth / 2 - 5; c <= r.hBitmap.nWidth / 2 + 5; ++c, ++gn)
                        g += r.hBitmap.bits[std::size_t(rr) * r.hBitmap.nWidth + c] & 0xFF;
                const auto grey = mean(p, int(xr * scale), int(yr * scale), 1);
                // The radiograph is grey, so one channel is enough: the bitmap's low byte against
                // the page's green.
                mismatch = std::max(mismatch, std::abs(grey[1] - int(g / gn)));
            }
            bestMismatch = std::min(bestMismatch, mismatch);
        }
        EXPECT_LE(bestMismatch, 48) << "the image columns show the images where the page geometry puts them";
        // The margin strip at the sheet's edge stays paper white.
        const auto corner = mean(page, 2, 2, 1);
        EXPECT_GT(corner[0] + corner[1] + corner[2], 3 * 240);
    }

    TempDir folder;
    std::unique_ptr<Model> m;
    FakeUi ui;
    // Declared after the model and the UI it refers to, so it is destroyed before them even
    // without TearDown.
    std::unique_ptr<MainWindow> w;
    QString outDir;
    QDateTime started;
    // Optical and radiograph columns on the printed sheet, filled by Print() and read by
    // CheckPdf().
    Rect od, rd;
    int lockFd = -1;
};

TEST_F(PrintCupsTest, PrintAsPdfFileGoesToThePdfQueueAndLeavesTheDefault) {
    // Copied into a string because the returned pointer refers to storage owned by CUPS, which the
    // later call may overwrite.
    const std::string before = cupsGetDefault() ? cupsGetDefault() : "";
    const int done = CompletedJobs("PDF");
    Print(IDM_PRINT_PDF);
    EXPECT_TRUE(ui.messages.empty()) << (ui.messages.empty() ? "" : ui.messages[0].text);
    ASSERT_TRUE(WaitFor([&] { return CompletedJobs("PDF") > done && ActiveJobs("PDF") == 0; }, 60000));
    EXPECT_EQ(std::string(cupsGetDefault() ? cupsGetDefault() : ""), before);
    const QString pdf = JobPdf("PDF");
    ASSERT_FALSE(pdf.isEmpty());
    CheckPdf(pdf);
    QFile::remove(pdf);
}

TEST_F(PrintCupsTest, PrintThroughTheDialogGoesToTheChosenPrinter) {
    // Must be set up before Print(), which doesn't return until the dialog has closed. The timers
    // fire in the dialog's own event loop, and polling covers the time until it is the active
    // modal widget.
    const int done = CompletedJobs("Office");
    // The dialog is accepted as it opens, on the default printer.
    QTimer::singleShot(0, [] {
        QTimer* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll] {
            if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                poll->stop();
                // The timer can't be deleted directly inside its own signal, so it is stopped and
                // left to the event loop.
                poll->deleteLater();
                d->accept();
            }
        });
        poll->start(20);
    });
    Print(IDM_PRINT);
    EXPECT_TRUE(ui.messages.empty()) << (ui.messages.empty() ? "" : ui.messages[0].text);
    ASSERT_TRUE(WaitFor([&] { return CompletedJobs("Office") > done && ActiveJobs("Office") == 0; }, 60000));
    const QString pdf = JobPdf("Office");
    ASSERT_FALSE(pdf.isEmpty());
    CheckPdf(pdf);
    QFile::remove(pdf);
}

TEST_F(PrintCupsTest, PrintThroughTheDialogAtADepthScalePrintsEverySheetInOneJob) {
    const int done = CompletedJobs("Office");
    // 1:1 on the dialog's depth scale tab, then accepted: the 200 mm section
    // needs two A4 landscape sheets.
    bool chosen = false;
    QTimer::singleShot(0, [&chosen] {
        QTimer* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [poll, &chosen] {
            if (auto* d = qobject_cast<QPrintDialog*>(QApplication::activeModalWidget())) {
                poll->stop();
                poll->deleteLater();
                if (auto* scales = d->findChild<QComboBox*>(QStringLiteral("depthScale"))) {
                    scales->setCurrentIndex(scales->findData(1));
                    // Read back instead of assumed: if no entry holds 1, findData() gives -1, the
                    // current data is then empty, and chosen stays false.
                    chosen = scales->currentData().toInt() == 1;
                }
                d->accept();
            }
        });
        poll->start(20);
    });
    RunCommand(*w, IDM_PRINT);
    ASSERT_TRUE(chosen) << "the dialog offers the depth scale";
    EXPECT_TRUE(ui.messages.empty()) << (ui.messages.empty() ? "" : ui.messages[0].text);
    // Equality matters here: two sheets sent as two jobs would take the count to done + 2 and
    // fail.
    ASSERT_TRUE(
        WaitFor([&] { return CompletedJobs("Office") == done + 1 && ActiveJobs("Office") == 0; }, 60000));
    const QString pdf = JobPdf("Office");
    ASSERT_FALSE(pdf.isEmpty());
    EXPECT_TRUE(RunTool("pdfinfo", {pdf}).contains(QRegularExpression("Pages:\\s+2\\n")));
    QFile::remove(pdf);
}

TEST_F(PrintCupsTest, CancelWhileDrawingPrintsNothing) {
    const int done = CompletedJobs("PDF");
    // Cancel in the progress dialog once the page is being drawn.
    bool clicked = false;
    QTimer poll;
    QObject::connect(&poll, &QTimer::timeout, [&] {
        for (auto* d : w->findChildren<PrintProgressDialog*>())
            if (d->isVisible() && !w->isEnabled() && !clicked) {
                clicked = true;
                QTest::mouseClick(d->findChild<QPushButton*>(ToolDialogBase::ControlName(IDC_PRINT_CANCEL)),
                                  Qt::LeftButton);
            }
    });
    // An interval of 0 fires each time events are processed, so the click can land while the page
    // is still being drawn. The clicked flag keeps it to a single press.
    poll.start(0);
    Print(IDM_PRINT_PDF);
    poll.stop();
    ASSERT_TRUE(clicked);
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[1].text, "Could not finish printing");
    EXPECT_EQ(ActiveJobs("PDF"), 0);
    // Since cancelled jobs count as completed, an unchanged number also rules out a job that was
    // submitted and then withdrawn.
    EXPECT_EQ(CompletedJobs("PDF"), done) << "no job reached the queue";
}

}  // namespace
