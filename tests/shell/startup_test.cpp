// Start-up and shutdown run for real in a temporary working folder: the
// first-run files, the saved window rectangle, a damaged defaults file, the
// close question and the menu as it stands at start.
#include "shell/startup.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QFrame>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QScrollBar>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <set>
#include <string>

#include "../../tools/sample_section.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "render/text_boxes.h"
#include "shell/about_dialog.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "test_support.h"

namespace {

// Strips each ampersand, which Qt menu texts use to mark the shortcut letter, so "Read &Radiograph
// Image" compares as "Read Radiograph Image". The text is taken by value because remove() edits it
// in place.
std::string PlainText(QString text) { return text.remove('&').toStdString(); }

// Runs the program in the working folder; `inWindow` sees the shown window
// and should end the run by closing it.
int RunProgramWith(FakeUi& ui, const std::function<void(MainWindow&)>& inWindow,
                   const std::string& folder = "") {
    // The zero timer puts inWindow off until the event loop runs, instead of calling it inside the
    // callback that receives the window. The inner lambda holds its own copy of inWindow, and
    // naming w as context drops the call if the window is destroyed first.
    return RunStartedProgram(
        ui, &ui, folder, [&](MainWindow& w) { QTimer::singleShot(0, &w, [&w, inWindow] { inWindow(w); }); });
}

// An empty vector passes too, so a caller that cares whether the file had content has to check its
// size as well.
bool AllZero(const std::vector<uint8_t>& bytes) {
    return std::all_of(bytes.begin(), bytes.end(), [](uint8_t b) { return b == 0; });
}

// Finds the window among the live top-level widgets, shown or hidden. A null result after a run
// therefore means the window was destroyed and not merely closed.
MainWindow* FindMainWindow() {
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* mw = qobject_cast<MainWindow*>(w)) return mw;
    return nullptr;
}

// The 150 mm section that the start-up tests give the program as its folder.
sample::Options SectionOptions() {
    // The tests use these options both to write the section and to work out the expected
    // radiograph height, so the two agree as long as both come from here.
    sample::Options o;
    o.lengthMm = 150;
    return o;
}

// Writes that section into dir/section.
bool WriteSectionFolder(const TempDir& dir) {
    // The folder has to exist before the section is written into it; create_directories does not
    // mind if it is already there.
    std::filesystem::create_directories(dir.file("section"));
    return sample::WriteSection(dir.file("section"), SectionOptions());
}

}  // namespace

TEST(StartupTest, FirstRunWritesTheFilesAndOpensTheDefaultWindow) {
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    FakeUi ui;
    QRect shown;
    QRgb pageCentre = 0;
    QString title;
    bool filesThere = false;
    // The window is gone once the run returns, so the callback copies what it needs into locals
    // and the checks follow afterwards.
    const int code = RunProgramWith(ui, [&](MainWindow& w) {
        // Looked up while the window is still open, which shows that the file is written during
        // the start and not by the close.
        filesThere = FileExists(dir.file("defaults.def"));
        shown = w.frameGeometry();  // the stored rectangle is the frame's
        title = w.windowTitle();
        const QImage& page = w.page()->PageImage();
        pageCentre = page.pixel(page.width() / 2, page.height() / 2);
        w.close();
    });
    EXPECT_EQ(code, 0);  // a normal end
    EXPECT_TRUE(filesThere);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(shown, QRect(5, 5, 1000, 700));
    EXPECT_EQ(title.toStdString(), "Vorda-PLOT-Lite - Vorda Image Presentation Software - V2.81");
    EXPECT_EQ(pageCentre, qRgb(255, 255, 255));

    // Read after the run has ended, so these are the bytes as the close left them.
    const std::vector<uint8_t> defaults = ReadBytes(dir.file("defaults.def"));
    // The size must be right before decoding: DecodeDefaults gets a bare pointer with no length
    // and could not notice a short buffer.
    ASSERT_EQ(defaults.size(), 1016u);
    DefaultsRecord d;
    DecodeDefaults(defaults.data(), d);
    // The checksum worked out from the raw bytes has to equal the one stored in the record itself.
    EXPECT_EQ(ChecksumBytes(defaults.data()), d.nChecksum);
    EXPECT_EQ(d.nFontElementNames, 9);
    EXPECT_EQ(d.nMarginRight, 10);
    EXPECT_EQ(d.crAxis, MakeColour(0, 0, 255));
    EXPECT_EQ(ReadBytes(dir.file("elements.def")).size(), 320u);
    EXPECT_EQ(ReadBytes(dir.file("miscdata.def")).size(), 75456u);
    EXPECT_EQ(FindMainWindow(), nullptr);
}

TEST(StartupTest, FirstRunFilesHoldZeroTablesAndAreNotRewrittenWhenPresent) {
    TempDir dir;
    auto m = std::make_unique<Model>();
    // The result tells whether the files were written: true here in an empty folder, false below
    // once a defaults.def is present.
    ASSERT_TRUE(CreateFirstRunFiles(*m, dir.path()));
    EXPECT_TRUE(AllZero(ReadBytes(dir.file("elements.def"))));
    EXPECT_TRUE(AllZero(ReadBytes(dir.file("miscdata.def"))));
    EXPECT_EQ(ReadBytes(dir.file("miscdata.def")).size(), 75456u);

    // Ten bytes cannot be a valid record of 1016, so the refusal below rests on the file being
    // present and not on its content.
    const std::vector<uint8_t> damaged(10, 0xAB);
    WriteBytes(dir.file("defaults.def"), damaged);
    EXPECT_FALSE(CreateFirstRunFiles(*m, dir.path()));
    EXPECT_EQ(ReadBytes(dir.file("defaults.def")), damaged);
}

TEST(StartupTest, SecondRunOpensAtTheSavedRestoredRectangle) {
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    FakeUi ui;
    QRect frame;
    RunProgramWith(ui, [&](MainWindow& w) {
        w.move(40, 60);  // a top-level window's move places its frame
        w.resize(800, 500);
        // A window system may carry out a move later than the call, so this keeps running events
        // until the frame has arrived. Reading the frame straight away could record the old
        // position.
        QTRY_COMPARE(w.frameGeometry().topLeft(), QPoint(40, 60));
        // Taken before maximising, because frameGeometry() would then give the maximised frame.
        // This is the rectangle that the close has to store.
        frame = w.frameGeometry();
        w.showMaximized();
        QApplication::processEvents();
        w.close();
    });
    DefaultsRecord d;
    DecodeDefaults(ReadBytes(dir.file("defaults.def")).data(), d);
    // The stored size is that of the frame, borders included, so it is compared with the measured
    // frame and not with the 800 by 500 given to resize().
    EXPECT_EQ(QRect(d.nWindowX, d.nWindowY, d.nWindowWidth, d.nWindowHeight), frame);

    QRect shown;
    // Starts as true so that the check below fails if the callback does not run.
    bool maximised = true;
    RunProgramWith(ui, [&](MainWindow& w) {
        shown = w.frameGeometry();
        maximised = w.isMaximized();
        w.close();
    });
    EXPECT_EQ(shown, frame);
    EXPECT_FALSE(maximised);
}

TEST(StartupTest, DamagedDefaultsFileStopsBeforeAnyWindowAndLeavesTheFiles) {
    // The name labels failures of the case; damage edits the bytes of a good file in memory before
    // they are written back.
    struct Case {
        const char* name;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // The first case leaves the file one byte short of 1016. The second keeps the length and flips
    // the lowest bit of byte 300, so only the checksum can give it away.
    const Case cases[] = {
        {"short", [](std::vector<uint8_t>& b) { b.resize(1015); }},
        {"bad checksum", [](std::vector<uint8_t>& b) { b[300] ^= 0x01; }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets its own folder and, further down, its own FakeUi, so files and messages
        // of one case do not reach the next.
        TempDir dir;
        ScopedWorkingFolder cwd(dir.path());
        auto m = std::make_unique<Model>();
        // Called without a folder it writes to the working folder, so it has to come after
        // ScopedWorkingFolder.
        CreateFirstRunFiles(*m);
        std::vector<uint8_t> defaults = ReadBytes(dir.file("defaults.def"));
        c.damage(defaults);
        WriteBytes(dir.file("defaults.def"), defaults);
        // The right size, but filled with 0x11 where a first run writes zeros. If the failed start
        // created the file afresh, the comparison at the end would show it.
        std::vector<uint8_t> misc(75456, 0x11);
        WriteBytes(dir.file("miscdata.def"), misc);
        const std::vector<uint8_t> elements = ReadBytes(dir.file("elements.def"));

        FakeUi ui;
        bool windowShown = false;
        const int code = RunProgramWith(ui, [&](MainWindow& w) {
            windowShown = true;
            w.close();
        });
        EXPECT_EQ(code, 1);  // a failed start
        EXPECT_FALSE(windowShown);
        // Stops the test here if there is no message, since the next lines index the first one.
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Error reading defaults file: - 'defaults.def'");
        EXPECT_EQ(ui.messages[0].caption, kSupportCaption);
        // uType combines button and icon bits; the mask leaves the icon bits for the comparison.
        EXPECT_EQ(ui.messages[0].uType & MB_ICONMASK, MB_ICONHAND);
        EXPECT_EQ(ReadBytes(dir.file("defaults.def")), defaults);
        EXPECT_EQ(ReadBytes(dir.file("miscdata.def")), misc);
        EXPECT_EQ(ReadBytes(dir.file("elements.def")), elements);
    }
}

TEST(StartupTest, EveryStartResetsThePlotsAndTheImageFlags) {
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    {
        // Writes a settings file with values that a start must reset beside one that it must keep.
        // The block ends the life of this model before the program loads its own.
        auto m = std::make_unique<Model>();
        CreateFirstRunFiles(*m);
        m->defaults.nPlotElement[3] = 4;
        m->defaults.nPlotDivisor[9] = 2;
        m->defaults.nPlotNorm[0] = 1;
        // Differs from the first-run value of 9. Finding 14 later proves that the file was really
        // read, so the zeros beside it come from the reset and not from fresh defaults.
        m->defaults.nFontElementNames = 14;
        m->misc.bShowOptical = 0;
        m->misc.bShowRadiograph = 0;
        m->misc.bShowCoreName = 1;
        // Has to happen before the run, which reads its settings from this same working folder.
        WriteSettings(*m);
    }
    FakeUi ui;
    RunProgramWith(ui, [](MainWindow& w) {
        const Model& m = w.model();
        EXPECT_EQ(m.defaults.nPlotElement[3], 0);
        EXPECT_EQ(m.defaults.nPlotDivisor[9], 0);
        EXPECT_EQ(m.defaults.nPlotNorm[0], 0);
        EXPECT_EQ(m.defaults.nFontElementNames, 14);
        EXPECT_EQ(m.misc.bShowOptical, 1);
        EXPECT_EQ(m.misc.bShowRadiograph, 1);
        EXPECT_EQ(m.display.nPlots, 0);
        EXPECT_EQ(m.display.nZoom, 1);
        w.close();
    });
}

TEST(StartupTest, ClosingWithUnsavedChangesAsksAndNoKeepsTheProgramRunning) {
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    FakeUi ui;
    bool stillOpen = false;
    std::vector<uint8_t> before;
    const int code = RunProgramWith(ui, [&](MainWindow& w) {
        // This flag is what makes the close ask. The title set next shows that a refused close
        // leaves the model alone.
        w.model().display.bChangesMade = 1;
        SetText(w.model().display.szMainTitle, "kept");
        before = ReadBytes(dir.file("defaults.def"));
        // Moved after the file was read, so a refused close that saved the window position anyway
        // would change the bytes compared below.
        w.move(70, 80);
        // The answer has to be in place before close(), because the question is put and answered
        // during that call.
        ui.answers = {IDNO};
        w.close();
        stillOpen = w.isVisible();
        EXPECT_STREQ(w.model().display.szMainTitle, "kept");
        EXPECT_EQ(ReadBytes(dir.file("defaults.def")), before);
        // The second close asks again, since the changes are still unsaved. With Yes it goes
        // through and stores the position set before the refusal, 70 and 80.
        ui.answers = {IDYES};
        w.close();
    });
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(code, 0);
    // One question for each of the two closes, and no other message.
    ASSERT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(ui.messages[0].text, "Do you want to continue without saving changes made?");
    EXPECT_EQ(ui.messages[0].uType & MB_BUTTONMASK, MB_YESNO);
    DefaultsRecord d;
    DecodeDefaults(ReadBytes(dir.file("defaults.def")).data(), d);
    EXPECT_EQ(d.nWindowX, 70);
    EXPECT_EQ(d.nWindowY, 80);
}

TEST(StartupTest, MenuBarAsAtStart) {
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    FakeUi ui;
    RunProgramWith(ui, [](MainWindow& w) {
        const QList<QAction*> top = w.menuBar()->actions();
        const char* texts[] = {"File",
                               "Zoom",
                               "Expand Core Region",
                               "Optical Image",
                               "Radiograph",
                               "Element Data",
                               "Define Region etc",
                               "Section",
                               "Colour and Data SetUp",
                               "About"};
        ASSERT_EQ(top.size(), 11);
        // The listed texts skip "Edit" at position 8.
        for (int i = 0, t = 0; i < 11; ++i) {
            // i counts menu positions and t counts listed texts. At position 8 t stays at 8, so
            // position 9 is compared with texts[8], "Colour and Data SetUp", and position 10 with
            // texts[9], "About".
            if (i == 8) {
                EXPECT_EQ(PlainText(top[i]->text()), "Edit");
                continue;
            }
            EXPECT_EQ(PlainText(top[i]->text()), texts[t++]) << i;
        }
        // This leaves positions 0, 6, 9 and 10 enabled: File, Define Region etc, Colour and Data
        // SetUp, and About.
        const std::set<int> greyedPositions = {1, 2, 3, 4, 5, 7, 8};
        for (int i = 0; i < 11; ++i) EXPECT_EQ(top[i]->isEnabled(), !greyedPositions.count(i)) << i;

        // Items are matched by text alone, whichever menu they are in. "Delete Points" is listed
        // twice but the set holds it once, and it covers every item of that name. The match is
        // exact, so the trailing space in "Save Data " counts. A visible item missing from this
        // list is expected to be enabled.
        const std::set<std::string> greyedItems = {"Read Core Section",
                                                   "Add Core Section",
                                                   "Insert Core Section",
                                                   "Read Element Data",
                                                   "Read Previous Data file",
                                                   "Read Bartington data",
                                                   "Read Surface Data file",
                                                   "Copy to Clipboard",
                                                   "Save Image",
                                                   "Save Data ",
                                                   "Save CSV data file",
                                                   "Delete Points",
                                                   "Save data for CoreWall",
                                                   "Image Size",
                                                   "Export Profile…",
                                                   "Revert to Saved Session",
                                                   "Discard Session…",
                                                   "Undo",
                                                   "Redo",
                                                   "Select",
                                                   "Delete Points",
                                                   "Section Correction",
                                                   "Add External Data"};
        int items = 0;
        for (QAction* entry : top) {
            QMenu* menu = entry->menu();
            // A top entry without a drop-down is a command in its own right and has no items to
            // check.
            if (!menu) continue;
            for (QAction* a : menu->actions()) {
                // The recent-folder slots stay hidden while the list is empty.
                if (a->isSeparator() || !a->isVisible()) continue;
                ++items;
                const std::string text = PlainText(a->text());
                EXPECT_EQ(a->isEnabled(), !greyedItems.count(text)) << text;
                // The action carries its command id as data; the id must be known to the menu
                // table, and it also picks out the one item expected to be checked.
                const int id = a->data().toInt();
                ASSERT_NE(FindMenuItem(id), nullptr) << text;
                EXPECT_EQ(a->isChecked(), id == IDM_ZOOM_100) << text;
            }
        }
        // 53 items in all. The count catches a missing or extra item, which the loop alone would
        // pass over.
        EXPECT_EQ(items, 25 + 6 + 2 + 5 + 4 + 4 + 7);
        EXPECT_EQ(w.qtUi().ActionOf(IDM_READ_RADIOGRAPH)->text().toStdString(), "Read &Radiograph Image");
        // About is itself the last entry of the bar, so the command and the top-level action are
        // one object.
        EXPECT_EQ(w.qtUi().ActionOf(IDM_ABOUT), top[10]);
        EXPECT_FALSE(w.imageWindow()->isVisible());
        EXPECT_FALSE(w.radImageWindow()->isVisible());
        EXPECT_FALSE(w.vScrollBar()->isVisible());
        w.close();
    });
}

TEST(StartupTest, AboutBoxShowsTitleAndThreeLines) {
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    FakeUi ui;
    RunProgramWith(ui, [](MainWindow& w) {
        w.qtUi().ActionOf(IDM_ABOUT)->trigger();
        auto* about = w.findChild<AboutDialog*>();
        ASSERT_NE(about, nullptr);
        EXPECT_TRUE(about->isVisible());
        EXPECT_EQ(about->windowModality(), Qt::ApplicationModal);
        EXPECT_EQ(w.currentDialog(), nullptr);  // no tool: the mouse tools write nowhere
        EXPECT_EQ(about->windowTitle(), w.szTitle());
        const QList<QLabel*> lines = about->findChildren<QLabel*>();
        ASSERT_EQ(lines.size(), 3);
        // The one version: the one the title and the information box show.
        EXPECT_EQ(lines[2]->text().toStdString(), "Version 2.81");
        // The model's title and the window's title are separate strings, so both are checked for
        // the same version.
        EXPECT_EQ(VersionSuffix(w.model().szTitle), " - Vorda-PLOT V2.81");
        EXPECT_TRUE(w.szTitle().endsWith("V2.81"));
        // A second About brings the open one forward.
        w.qtUi().ActionOf(IDM_ABOUT)->trigger();
        EXPECT_EQ(w.findChildren<AboutDialog*>().size(), 1);
        // Becomes null when the dialog is destroyed, which the plain pointer could not tell. After
        // the click below, about must no longer be used.
        QPointer<AboutDialog> guard(about);
        // The button is found by its object name and clicked through its meta-object, so the test
        // need not know its class.
        about->findChild<QWidget*>("IDOK")->metaObject()->invokeMethod(about->findChild<QWidget*>("IDOK"),
                                                                       "click");
        QApplication::processEvents();
        // processEvents() does not carry out pending deleteLater() calls, so they are delivered
        // here by hand. Without this the dialog could still exist at the next check.
        QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        EXPECT_TRUE(guard.isNull());
        w.close();
    });
}

TEST(StartupTest, AFolderArgumentStartsWithThatSectionRead) {
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    ASSERT_TRUE(WriteSectionFolder(dir));
    FakeUi ui;
    int height = 0, opticalHeight = 0;
    bool zoomEnabled = false;
    QRgb centre = 0;
    std::string firstRecent;
    RunProgramWith(
        ui,
        [&](MainWindow& w) {
            firstRecent = w.qtUi().ActionOf(IDM_RECENT_FOLDER_FIRST)->text().toStdString();
            height = w.model().pCurRadiograph->nHeight;
            opticalHeight = w.model().pCurOptical->nHeight;
            zoomEnabled = w.qtUi().ActionAtPosition(MENU_POS_ZOOM)->isEnabled();
            const QImage& page = w.page()->PageImage();
            // The mark is the rectangle on the page where the radiograph is drawn; the midpoint of
            // its edges gives a pixel well inside the picture.
            const Rect mark = w.model().pCurRadiograph->rcRadiographMark;
            centre = page.pixel((mark.left + mark.right) / 2, (mark.top + mark.bottom) / 2);
            w.close();
        },
        "section");
    // The expected height is computed from the options the section was written with, so a change
    // to them moves both sides together.
    EXPECT_EQ(height, sample::MakeGeometry(SectionOptions()).radAlong);
    EXPECT_GT(opticalHeight, 0);
    EXPECT_TRUE(zoomEnabled);
    // Equal red and blue would hold for blank white paper as well, so the next check rules white
    // out.
    EXPECT_EQ(qRed(centre), qBlue(centre));  // a grey radiograph pixel, drawn on the page
    EXPECT_NE(centre, qRgb(255, 255, 255));
    EXPECT_TRUE(ui.messages.empty());
    // The folder heads the recent list, in the menu and in recent.txt beside the settings.
    const std::string absolute = std::filesystem::absolute(dir.file("section")).lexically_normal().string();
    EXPECT_EQ(firstRecent, "&1 " + absolute);
    const std::vector<uint8_t> recent = ReadBytes(dir.file("recent.txt"));
    EXPECT_EQ(std::string(recent.begin(), recent.end()), absolute + "\n");
}

// A defaults.def that exists but cannot be opened is no first run: the start
// stops with the message and the file stays what it was.
TEST(StartupTest, UnopenableDefaultsStopsTheStartAndStays) {
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    // The link names itself, so the name exists in the folder but resolves to no file. Unlike
    // removed permissions, this also stops a test run as root.
    ASSERT_EQ(symlink("defaults.def", "defaults.def"), 0);  // opening it loops
    FakeUi ui;
    bool windowShown = false;
    const int code = RunProgramWith(ui, [&](MainWindow& w) {
        windowShown = true;
        w.close();
    });
    EXPECT_EQ(code, 1);
    EXPECT_FALSE(windowShown);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, "Could not open defaults file: - 'defaults.def'");
    EXPECT_EQ(ui.messages[0].caption, kSupportCaption);
    struct stat st {};
    // lstat looks at the link itself; stat would follow it and fail on the loop.
    ASSERT_EQ(lstat("defaults.def", &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    // The start stopped before making the other files, so an unopenable defaults.def did not set
    // off a first run.
    EXPECT_FALSE(FileExists(dir.file("miscdata.def")));
}

// miscdata.def keeps the scanner coordinates of the last core details read,
// through the close of that run and through a later run that reads nothing.
TEST(StartupTest, ScannerCoordinatesOfTheLastReadPersist) {
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    ASSERT_TRUE(WriteSectionFolder(dir));
    FakeUi ui;
    ScannerCoordinates read;
    RunProgramWith(
        ui,
        [&](MainWindow& w) {
            // Taken from the model while the window is open; the file is compared with it once the
            // run is over.
            read = GetScannerCoordinates(w.model().misc);
            w.close();
        },
        "section");
    // A fresh miscdata.def is all zeros, so coordinates of zero would match even if nothing had
    // been stored.
    ASSERT_NE(read.fXrfStartCoord, 0.0f);
    ASSERT_NE(read.fOpticalEndCoord, 0.0f);

    // Reads and decodes the file anew at each call, so each pass below sees what the latest run
    // left on disk.
    const auto stored = [&] {
        auto m = std::make_unique<Model>();
        DecodeMiscData(ReadBytes(dir.file("miscdata.def")).data(), m->misc);
        return GetScannerCoordinates(m->misc);
    };
    for (int run = 0; run < 2; ++run) {
        SCOPED_TRACE(run == 0 ? "after the run that read" : "after a run that read nothing");
        const ScannerCoordinates s = stored();
        EXPECT_EQ(s.fXrfStartCoord, read.fXrfStartCoord);
        EXPECT_EQ(s.fXrfEndCoord, read.fXrfEndCoord);
        EXPECT_EQ(s.fOpticalStartCoord, read.fOpticalStartCoord);
        EXPECT_EQ(s.fOpticalEndCoord, read.fOpticalEndCoord);
        EXPECT_EQ(s.fOpticalStepSize, read.fOpticalStepSize);
        // Runs at the end of the first pass, without a folder argument. The second pass then
        // checks that this run's close wrote the old coordinates back unchanged.
        if (run == 0) RunProgramWith(ui, [](MainWindow& w) { w.close(); });
    }
    EXPECT_TRUE(ui.messages.empty());
}

// The built program run as a batch tool without a session runtime folder
// prints nothing of Qt's own, and leaves no runtime folder behind.
TEST(StartupTest, CommandLineExportWithoutRuntimeFolderPrintsNothing) {
    TempDir dir;
    ASSERT_TRUE(WriteSectionFolder(dir));
    // The cd makes the relative names land in the temporary folder, and the quotes keep paths with
    // spaces whole. The env call removes the runtime folder and platform settings, and TMPDIR
    // points at the same folder, so a runtime folder made under it would turn up in the loop at
    // the end.
    const std::string command = "cd '" + dir.path() +
                                "' && env -u XDG_RUNTIME_DIR -u QT_QPA_PLATFORM TMPDIR='" + dir.path() +
                                "' '" VORDA_PLOT_BINARY "' --export out.png section 2> err.txt";
    // system() returns a wait status and not the exit code, so a normal exit is confirmed before
    // the code is taken out of it.
    const int status = std::system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0);
    EXPECT_TRUE(FileExists(dir.file("out.png")));
    const std::vector<uint8_t> err = ReadBytes(dir.file("err.txt"));
    EXPECT_EQ(std::string(err.begin(), err.end()), "");
    // rfind with start 0 can match at the beginning of the name and nowhere else, so npos means
    // that the entry does not begin with this prefix.
    for (const auto& e : std::filesystem::directory_iterator(dir.path()))
        EXPECT_EQ(e.path().filename().string().rfind("vorda-plot-runtime-", 0), std::string::npos)
            << e.path();
}
