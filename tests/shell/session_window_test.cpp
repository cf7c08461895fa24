// The session of a section in the real main window: kept as the user works,
// read back when the section is opened again, undone and redone step by
// step, saved, reverted and discarded through the menu.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QToolButton>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "app/session.h"
#include "app/session_open.h"
#include "app/session_store.h"
#include "interact/qt/annotation_dialogs.h"
#include "interact/qt/placement_dialogs.h"
#include "interact/qt/y_scale_dialog.h"
#include "model/settings.h"
#include "output/page_export.h"
#include "platform/command_ids.h"
#include "platform/silent_ui.h"
#include "shell/expand_dialog.h"
#include "shell/help.h"
#include "shell/info_dialog.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "shell/startup.h"
#include "test_support.h"
#include "tone/contrast.h"
#include "tone/qt/contrast_dialogs.h"
#include "tone/qt/image_views.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

// Keeps every byte as it stands, line ends and zero bytes included, so the comparisons made with
// it are byte for byte.
std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

// The built program's export of `folder`, run in `work` without a display;
// its exit status.
int RunExport(const std::string& work, const std::vector<std::string>& args) {
    // The child alters only its own copy of the environment and its own working folder, so the
    // test process keeps its display and paths. It leaves through execv or _exit, which skips the
    // test program's exit handlers and does not flush its buffered output a second time.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        // The program gets a data folder inside `work`, so whatever it keeps there stays apart
        // from the user's own and from the one SetUp has put in the environment.
        const std::string data = work + "/data";
        ::setenv("XDG_DATA_HOME", data.c_str(), 1);
        // Standard error goes to a file that the caller prints when the exit status is wrong.
        // Status 120 means that this preparation failed, 121 that the program could not be
        // started, which tells both apart from a status of the program's own in the test's output.
        const int err = ::open((work + "/.stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (err < 0 || ::chdir(work.c_str()) != 0) ::_exit(120);
        ::dup2(err, 2);
        // execv wants an array of non-const pointers ended by a null one. The pointers lead into
        // `args`, which must stay unchanged until the call, and the program's path comes first as
        // its argv[0].
        std::vector<char*> argv{const_cast<char*>(VORDA_PLOT_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(VORDA_PLOT_BINARY, argv.data());
        ::_exit(121);
    }
    // A failed fork, a failed wait and a child ended by a signal all give -1, so a caller that
    // expects 0 fails on each of them.
    int st = 0;
    if (pid < 0 || ::waitpid(pid, &st, 0) != pid) return -1;
    return WIFEXITED(st) ? WEXITSTATUS(st) : -1;
}

// The export's page of `folder` drawn in this process from the files alone,
// then set to the session text `session` as the window sets an earlier state.
QImage ExportPageOf(const std::string& work, const std::string& folder, const std::string& session) {
    // RunExport changes to the same folder before it starts the program. Both ways of drawing must
    // run in the folder where the test wrote the settings file, or their pages could differ for
    // reasons that have nothing to do with the session.
    ScopedWorkingFolder cwd(work);
    auto em = std::make_unique<Model>();
    SilentUi quiet;
    EXPECT_TRUE(PrepareExportModel(*em, quiet));
    ExportOptions o;
    o.folder = folder;
    // RunExport's callers name no resolution, so this has to equal the one the program takes by
    // itself. With another value the page would differ in size and could not compare equal to the
    // exported one.
    o.dpi = 96;
    // The load must leave the session file alone: the session text is put on afterwards by
    // RestoreSessionText, so the page shows that the given text alone leads to the exported state.
    o.noSession = true;
    o.outPath = work + "/drawn.png";
    QImage page = MakeExportPage(o, false);
    EXPECT_EQ(LoadExportSection(*em, quiet, o, page), ExportLoad::Read);
    EXPECT_TRUE(RestoreSessionText(*em, quiet, session));
    // The page is written and read back rather than returned from memory, so the caller compares
    // two images that have both been through a file of the same format.
    EXPECT_EQ(WriteExportFiles(*em, quiet, o, page), 0);
    return QImage(QString::fromStdString(o.outPath));
}

// Fixture of a section written straight into `dir` and opened in a real window. The tests act on
// `w` and `m`. Reopen replaces both, as a new run of the program would, while the folder and its
// session file stay, so whatever survives a Reopen came from disk.
struct SessionWindowTest : MainWindowFixture {
    void SetUp() override {
        // Sessions of folders that cannot be written go here, never into the user's own data folder.
        dataHome.emplace("XDG_DATA_HOME", data.path());
        options.lengthMm = 300;
        // A fatal assertion in a helper only returns from that helper. This wrapper makes SetUp
        // stop too, before the next step works on a section that was not written.
        ASSERT_NO_FATAL_FAILURE(WriteSection());
        ASSERT_NO_FATAL_FAILURE(Reopen());
    }
    void TearDown() override {
        // The second window goes first, while its model still exists. The data folder's variable
        // is reset last, so that anything written while the windows close still lands in the
        // temporary folder.
        otherWindow.reset();
        MainWindowFixture::TearDown();
        dataHome.reset();
    }

    // A new model and window, as a new run of the program, with the section opened.
    void Reopen() {
        // Both name flags are switched on for each new model, so pages taken before and after a
        // Reopen are drawn alike. The export test writes the same two flags to its settings file
        // for the same reason.
        ASSERT_NO_FATAL_FAILURE(ReopenSection(
            printers, [](Model& model) { model.misc.bShowCoreName = model.misc.bShowSectionName = 1; }));
        // A radiograph height of 0 is the state without a section, as after New, so this stops a
        // test whose folder was not read.
        ASSERT_GT(m->pCurRadiograph->nHeight, 0);
    }

    // Hands one mouse event to the page directly, and its handlers have run when the call returns.
    // `held` is the button state after the event: the left button for a press or a move, none for
    // a release.
    void Send(QEvent::Type type, int x, int y, Qt::MouseButtons held) {
        const QPointF local(x, y);
        QMouseEvent e(type, local, w->page()->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w->page(), &e);
    }
    // A drag in small steps, as a pointer reports its way.
    void Drag(int x0, int y0, int x1, int y1) {
        Send(QEvent::MouseButtonPress, x0, y0, Qt::LeftButton);
        int x = x0, y = y0;
        // Each axis goes at most 3 pixels a step and stops at its own target. From (400, 300) to
        // (430, 340) x arrives after 10 moves and y after 14, the last one a single pixel. With
        // equal ends no move is sent, which leaves a plain click.
        while (x != x1 || y != y1) {
            x += std::clamp(x1 - x, -3, 3);
            y += std::clamp(y1 - y, -3, 3);
            Send(QEvent::MouseMove, x, y, Qt::LeftButton);
        }
        Send(QEvent::MouseButtonRelease, x1, y1, Qt::NoButton);
        Settle();
    }
    // Replaces the whole text with real key strokes. The keys do not include Return and the focus
    // stays in the field, so Qt would not report the end of the editing; the signal is emitted by
    // hand for the handlers connected to it.
    static void Type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        emit e->editingFinished();
    }
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    QAction* Action(int id) { return w->qtUi().ActionOf(id); }
    // The session's place when the section folder can be written. For a folder that cannot be, the
    // path comes from the store's location, as in the read-only folder test.
    std::string SessionFile() const { return dir.file(kSessionFileName); }

    // Makes the current window the other one of two on the section, and back.
    void SwapWindows() {
        // Send, Drag and Action work through `w`, so after a swap they reach the other window.
        // `ui` and `otherUi` are not exchanged: the second window keeps answering through
        // `otherUi` whichever one is current.
        std::swap(m, otherModel);
        std::swap(w, otherWindow);
    }

    // Declared before `dataHome`, so this folder outlives the variable that points to it even if
    // TearDown were not reached.
    TempDir data;
    // Optional, so that the setting can begin in SetUp, once the folder's path is known, and end
    // at a chosen point of TearDown.
    std::optional<ScopedEnv> dataHome;
    NoPrinters printers;
    // A second window on the same section, answering through its own prompts.
    FakeUi otherUi;
    // Declared before the window that was built on it. Members are destroyed in reverse order, so
    // the window goes before its model here as well.
    std::unique_ptr<Model> otherModel;
    std::unique_ptr<MainWindow> otherWindow;
};

// Compares whole pages rather than single fields, so a value that is kept but drawn differently
// after the reading fails too.
TEST_F(SessionWindowTest, ATitleSetThroughItsDialogComesBackAfterReopeningPixelForPixel) {
    const QImage untouched = Shown();
    EXPECT_FALSE(FileExists(SessionFile())) << "opening a section writes nothing";

    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Type(title->Edit(IDC_ITEM_TEXT), "Core C12 overview");
    Type(title->Combo(IDC_FONT_SIZE)->lineEdit(), "24");
    // With the title dialog open, a drag on the page moves the title, here by 30 pixels across and
    // 40 down. The text, the size and the place are thus three separate things the session has to
    // bring back.
    Drag(400, 300, 430, 340);
    Click(title->Button(IDOK));
    const QImage tuned = Shown();
    // Without a visible change the pixel comparison after the reopening would pass even if nothing
    // had been kept.
    ASSERT_NE(tuned, untouched);

    // Kept on disk as the user went, with no command to remember.
    ASSERT_TRUE(FileExists(SessionFile()));
    EXPECT_EQ(ReadText(SessionFile()), w->sessionStore().lastText);
    // What is already on disk does not count as unsaved, so the flag has to be clear although the
    // user changed the title and gave no save command.
    EXPECT_EQ(m->display.bChangesMade, 0);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_STREQ(m->display.szMainTitle, "Core C12 overview");
    EXPECT_EQ(Shown(), tuned);
    // Reading a sound session has to be silent: any message is a failure, and its text is shown.
    for (const FakeUi::Message& message : ui.messages) ADD_FAILURE() << message.text;
    // A section opened again starts a history of its own.
    EXPECT_FALSE(Action(IDM_UNDO)->isEnabled());
}

// Each window holds its own state and neither is told of the other's writing. The test fixes the
// rule that follows: the file is replaced whole by the latest change, nothing is merged, and a
// window without a new change leaves the file alone.
TEST_F(SessionWindowTest, TwoWindowsOnOneSectionTheLastChangeWinsWhole) {
    const QImage untouched = Shown();
    // Window B: a second run of the program on the same folder.
    SwapWindows();
    // The swap has moved window A out of the way and left `m` and `w` empty, so the new model and
    // window become the current pair without touching A.
    ASSERT_NO_FATAL_FAILURE(MakeModel());
    m->misc.bShowCoreName = m->misc.bShowSectionName = 1;
    w = std::make_unique<MainWindow>(*m, "Vorda test B", &otherUi);
    w->SetPrinters(&printers);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    // Pages of the two windows are compared pixel for pixel, which needs windows of equal size.
    // The wait is there because a window system may apply a new size later.
    w->setGeometry(5, 5, 1000, 700);
    QTRY_COMPARE(w->geometry().size(), QSize(1000, 700));
    otherUi.folderAnswers = {dir.path()};
    Command(IDM_OPEN_SECTION_FOLDER);
    ASSERT_GT(m->pCurRadiograph->nHeight, 0);
    // Both windows must start from the same page, or the later differences would not prove that
    // they come from the changes.
    ASSERT_EQ(Shown(), untouched);
    SwapWindows();

    // A changes first.
    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Type(title->Edit(IDC_ITEM_TEXT), "Changed in window A");
    Drag(400, 300, 460, 380);
    Click(title->Button(IDOK));
    const QImage pageA = Shown();
    // A's text has to be on disk before B changes anything, otherwise there would be nothing for B
    // to overwrite.
    ASSERT_EQ(ReadText(SessionFile()), w->sessionStore().lastText);

    // Then B, which never saw A's change.
    SwapWindows();
    TextFieldDialog* text = Open<TextFieldDialog>(IDM_TEXT);
    ASSERT_NE(text, nullptr);
    Type(text->Edit(IDC_ITEM_TEXT), "Changed in window B");
    Drag(500, 480, 520, 500);
    Click(text->Button(IDOK));
    ItemDialogQt* hregion = Open<ItemDialogQt>(IDM_HREGION);
    ASSERT_NE(hregion, nullptr);
    // The drag runs 60 pixels to the right of the plot, in free space, so that the press starts a
    // region and does not hit something already drawn.
    Drag(m->display.nPlotLeft + m->display.nPlotWidth + 60, 100,
         m->display.nPlotLeft + m->display.nPlotWidth + 60, 160);
    Click(hregion->Button(IDOK));
    const QImage pageB = Shown();
    // Taken from B's store while B is current. After the next swap the store reached through `w`
    // is A's, which still holds A's older text.
    const std::string textB = w->sessionStore().lastText;
    ASSERT_NE(pageB, untouched);
    ASSERT_NE(pageB, pageA);
    SwapWindows();

    // The file holds B's state whole: nothing of A's in it.
    const std::string kept = ReadText(SessionFile());
    EXPECT_EQ(kept, textB);
    EXPECT_EQ(kept.find("Changed in window A"), std::string::npos);
    // A looking around and closing writes nothing over it.
    Command(IDM_ZOOM_200);
    // A's own state differs from the file here. If zooming, opening and closing a dialog or
    // closing the window saved without a change, A's text would replace B's and the comparison
    // below would fail.
    Command(IDM_ZOOM_100);
    title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    title->close();
    Settle();
    w->close();
    Settle();
    EXPECT_EQ(ReadText(SessionFile()), textB);
    SwapWindows();
    // B's state equals the file, so its closing has to leave the same bytes, neither adding to
    // them nor removing the file.
    w->close();
    Settle();
    EXPECT_EQ(ReadText(SessionFile()), textB);
    SwapWindows();

    // Opened again, the section shows B's page.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(Shown(), pageB);
    for (const FakeUi::Message& message : ui.messages) ADD_FAILURE() << message.text;
    for (const FakeUi::Message& message : otherUi.messages) ADD_FAILURE() << message.text;
}

// A section annotated and tuned through the dialogs and the mouse comes back
// pixel for pixel in a fresh window, and the export of the folder draws the
// page of that state.
TEST_F(SessionWindowTest, AFullyTunedSectionComesBackWholeInAFreshWindowAndInTheExport) {
    const QImage untouched = Shown();
    // Refers into the current model, so it follows every change made through the dialogs, but it
    // ends with that model: after the Reopen below the test goes through `m` again.
    const DisplayState& d = m->display;
    // The annotations go into the free space beside the plot, from 14 pixels past its right edge.
    // Positions taken from the layout stay valid when the column widths change, where fixed ones
    // could land on an image or the plot.
    const int free = d.nPlotLeft + d.nPlotWidth + 14;
    const int x = free + 50;
    std::vector<std::string> steps;
    // Each step must show on the page or in the session: one that does
    // neither is no test of the round trip.
    std::string lastText = w->sessionStore().lastText;
    // Closes one step of the tuning: the stored text must differ from the one after the step
    // before. A failure is noted with the step's name and the test goes on, so one run shows every
    // step that was not kept.
    auto stepDone = [&](const char* what) {
        Settle();
        const std::string now = w->sessionStore().lastText;
        EXPECT_NE(now, lastText) << what << " was not kept";
        lastText = now;
        steps.push_back(what);
    };

    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Type(title->Edit(IDC_ITEM_TEXT), "Core C12 overview");
    Type(title->Combo(IDC_FONT_SIZE)->lineEdit(), "20");
    Drag(free + 10, 560, free + 20, 575);
    Click(title->Button(IDOK));
    stepDone("main title");

    TitleDialog* section = Open<TitleDialog>(IDM_SECTION_TITLE);
    ASSERT_NE(section, nullptr);
    Type(section->Edit(IDC_ITEM_TEXT), "Upper part");
    Drag(free + 10, 420, free + 14, 430);
    Click(section->Button(IDOK));
    stepDone("section title");

    TextFieldDialog* text = Open<TextFieldDialog>(IDM_TEXT);
    ASSERT_NE(text, nullptr);
    Type(text->Edit(IDC_ITEM_TEXT), "laminae");
    Type(text->Combo(IDC_FONT_SIZE)->lineEdit(), "14");
    Drag(free + 10, 470, free + 10, 480);
    // Picks the second entry of the dialog, so the text and the drag that follow make a second
    // field and leave \"laminae\" in the first.
    Click(text->Button(IDC_ITEM_FIRST + 1));
    Type(text->Edit(IDC_ITEM_TEXT), "tephra");
    Drag(free + 10, 510, free + 10, 520);
    Click(text->Button(IDOK));
    stepDone("text fields");

    ItemDialogQt* hregion = Open<ItemDialogQt>(IDM_HREGION);
    ASSERT_NE(hregion, nullptr);
    Drag(x, 100, x, 160);
    hregion->Combo(IDC_PATTERN)->setCurrentIndex(5);
    Click(hregion->Button(IDOK));
    stepDone("horizontal region");

    ItemDialogQt* vregion = Open<ItemDialogQt>(IDM_VREGION);
    ASSERT_NE(vregion, nullptr);
    // A vertical region takes its extent from the horizontal way of the drag, 60 pixels here, as
    // the horizontal region above took its own from the vertical way.
    Drag(x + 120, 400, x + 180, 400);
    vregion->Combo(IDC_PATTERN)->setCurrentIndex(3);
    Click(vregion->Button(IDOK));
    stepDone("vertical region");

    ItemDialogQt* hline = Open<ItemDialogQt>(IDM_HLINE);
    ASSERT_NE(hline, nullptr);
    // Start and end are the same point, so Drag sends a press and a release without a move: a line
    // needs only a position, not an extent.
    Drag(x, 300, x, 300);
    hline->Combo(IDC_LINE_FORMAT)->setCurrentIndex(1);
    Type(hline->Edit(IDC_LINE_WIDTH), "2");
    Click(hline->Button(IDOK));
    stepDone("horizontal line");

    ItemDialogQt* vline = Open<ItemDialogQt>(IDM_VLINE);
    ASSERT_NE(vline, nullptr);
    Drag(x + 220, 400, x + 220, 400);
    Click(vline->Button(IDOK));
    stepDone("vertical line");

    // A manual Y scale, opened by a double click on the plot's heading.
    Send(QEvent::MouseButtonDblClick, d.nPlotLeft + d.nPlotWidth / 2, d.nAreaTop - d.nTextHeight / 2,
         Qt::LeftButton);
    Settle();
    // This dialog is looked up among the visible ones rather than through currentDialog, which the
    // test uses for the tool dialogs.
    YScaleDialog* scale = Visible<YScaleDialog>();
    ASSERT_NE(scale, nullptr);
    Type(scale->Edit(IDC_Y_MAX), "5000");
    Type(scale->Edit(IDC_Y_OFFSET), "0");
    Click(scale->Button(IDC_Y_FINISHED));
    stepDone("Y scale");

    // A radiograph contrast region with typed limits, and entry 0's limits.
    w->OnCommand(IDM_RADIOGRAPH_CONTRAST);
    Settle();
    auto* contrast = qobject_cast<RadiographContrastDialog*>(w->currentDialog());
    ASSERT_NE(contrast, nullptr);
    ImageWindowView* view = contrast->window();
    ASSERT_NE(view, nullptr);
    QTRY_VERIFY(w->radImageWindow()->isVisible());
    contrast->Button(1385)->click();
    {
        // The fixture's Send goes to the page, while this drag belongs to the image view in
        // another window. A move reports no button of its own, only the held one, as Qt does for
        // real moves.
        auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(p), view->mapToGlobal(QPointF(p)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(view, &e);
        };
        send(QEvent::MouseButtonPress, {20, 40}, Qt::LeftButton);
        // Eight moves from (20, 40) to (150, 200). The first adds (130, 160) / 8 rounded, which
        // gives (36, 60), and the last lands exactly on the point of the release.
        for (int i = 1; i <= 8; ++i)
            send(QEvent::MouseMove, QPoint(20, 40) + QPoint(130, 160) * i / 8, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {150, 200}, Qt::NoButton);
    }
    // The drag must have made region 1 before limits are typed; entry 0 exists without it, so the
    // following steps alone would not show that the drag was missed.
    ASSERT_GT(m->pCurRadiograph->rgRegion[1].nRight, 0);
    // setText changes the field without the signals of typing, so the limits reach the model only
    // when the Apply button reads the fields.
    contrast->Edit(IDC_LOWER_VALUE)->setText("7000");
    contrast->Edit(IDC_UPPER_VALUE)->setText("9000");
    contrast->Button(IDC_APPLY_VALUES)->click();
    Click(contrast->Button(IDC_CONTRAST_OK));
    stepDone("radiograph contrast");

    // The photograph's emphasis and limits.
    w->OnCommand(IDM_OPTICAL_CONTRAST);
    Settle();
    auto* optical = qobject_cast<OpticalContrastDialog*>(w->currentDialog());
    ASSERT_NE(optical, nullptr);
    optical->Slider(IDC_RED_SLIDER)->setValue(40);
    const int32_t lower0 = m->pCurOptical->nLower;
    auto* lowerUp = optical->upDown(IDC_LOWER_SPIN)->findChild<QToolButton*>("up");
    ASSERT_NE(lowerUp, nullptr);
    for (int i = 0; i < 30; ++i) QTest::mouseClick(lowerUp, Qt::LeftButton);
    // Shows that the clicks reached the spin's arrow. The slider alone would already change the
    // session text, so stepDone could not tell that the limit stayed the same.
    ASSERT_NE(m->pCurOptical->nLower, lower0);
    Click(optical->Button(IDC_CONTRAST_OK));
    stepDone("optical contrast");

    // The photograph moved down and lengthened with the size dialog's spins.
    w->OnCommand(IDM_OPTICAL_SIZE);
    Settle();
    auto* size = qobject_cast<OpticalSizeDialog*>(w->currentDialog());
    ASSERT_NE(size, nullptr);
    auto* topDown = size->upDown(IDC_TOP_SPIN)->findChild<QToolButton*>("down");
    auto* bottomDown = size->upDown(IDC_BOTTOM_SPIN)->findChild<QToolButton*>("down");
    ASSERT_TRUE(topDown && bottomDown);
    // The top goes 12 clicks and the bottom 20. Equal counts would only move the photograph; the 8
    // extra clicks at the bottom also lengthen it.
    for (int i = 0; i < 12; ++i) QTest::mouseClick(topDown, Qt::LeftButton);
    for (int i = 0; i < 20; ++i) QTest::mouseClick(bottomDown, Qt::LeftButton);
    Click(size->Button(IDOK));
    stepDone("optical size");

    // The radiograph widened on the page, once the information dialog allows it.
    w->OnCommand(IDM_EDIT_INFO);
    auto* info = w->findChild<InfoDialog*>();
    ASSERT_NE(info, nullptr);
    // Dragging the radiograph's edge depends on this choice, so it has to be set and the dialog
    // finished before the size command below.
    info->findChild<QCheckBox*>(ToolDialogBase::ControlName(IDC_INFO_ALLOW_RADIOGRAPH_SIZING))
        ->setChecked(true);
    Click(info->findChild<QPushButton*>(ToolDialogBase::ControlName(IDC_INFO_FINISHED)));
    Settle();
    (void)Shown();
    Command(IDM_RADIOGRAPH_SIZE);
    auto* radSize = qobject_cast<RadiographSizeDialog*>(w->currentDialog());
    ASSERT_NE(radSize, nullptr);
    {
        // A copy, since the drag changes the model's own frame while its coordinates are still
        // needed.
        const Rect frame = m->pCurRadiograph->rcRadiographFrame;
        const int y = (frame.top + frame.bottom) / 2;
        // The press lands 2 pixels inside the right edge, at half height, to take hold of the
        // edge, and the drag widens the frame by 30 pixels in ten moves.
        Drag(frame.right - 2, y, frame.right + 28, y);
    }
    Click(radSize->Button(IDOK));
    ASSERT_GT(m->display.nRadiographWidth, 0);
    stepDone("radiograph size");

    // The data region's left edge dragged in the radiograph window.
    Command(IDM_DATA_REGION);
    ASSERT_NE(w->currentDialog(), nullptr);
    auto* strip = w->radImageWindow()->findChild<ImageWindowView*>();
    ASSERT_NE(strip, nullptr);
    QTRY_VERIFY(w->radImageWindow()->isVisible());
    {
        // Copied for the same reason as the frame above: the release must use the mark as it was
        // at the press, not as the moves have left it.
        const Rect mark = m->pCurRadiograph->rcRadiographMark;
        const int y = (mark.top + mark.bottom) / 2;
        auto send = [&](QEvent::Type type, QPoint p, Qt::MouseButtons held) {
            QMouseEvent e(type, QPointF(p), strip->mapToGlobal(QPointF(p)),
                          type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton, held, Qt::NoModifier);
            QApplication::sendEvent(strip, &e);
        };
        send(QEvent::MouseButtonPress, {mark.left + 1, y}, Qt::LeftButton);
        // Integer steps from 1 pixel inside the left edge: 20 * i / 8 gives 2 for the first move
        // and 20 for the last, the very point where the button is released.
        for (int i = 1; i <= 8; ++i) send(QEvent::MouseMove, {mark.left + 1 + 20 * i / 8, y}, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, {mark.left + 21, y}, Qt::NoButton);
    }
    Settle();
    w->currentDialog()->close();
    stepDone("data region");

    // The expanded interval, typed.
    Command(IDM_EXPAND_REGION);
    auto* expand = qobject_cast<ExpandDialog*>(w->currentDialog());
    ASSERT_NE(expand, nullptr);
    const int start = m->pCurSection->nSectionStartDepth;
    // The depths are counted from the section's own start, so the interval stays inside the
    // section whatever depth it begins at.
    expand->edit(IDC_TOP_DEPTH)->setText(QString::number(start + 40));
    expand->edit(IDC_BOTTOM_DEPTH)->setText(QString::number(start + 200));
    expand->findChild<QPushButton*>("IDOK")->click();
    ASSERT_EQ(m->display.bExpanded, 1);
    stepDone("expanded interval");

    const QImage tuned = Shown();
    ASSERT_NE(tuned, untouched);
    // The reference for all that follows: the reopened window, the page drawn in this process and
    // the file after both exports are measured against this text.
    const std::string session = ReadText(SessionFile());
    ASSERT_EQ(session, w->sessionStore().lastText);
    for (const FakeUi::Message& message : ui.messages) ADD_FAILURE() << message.text;

    // Closed and opened again in a fresh window.
    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(m->display.bExpanded, 1);
    EXPECT_EQ(Shown(), tuned) << "through " << steps.size() << " steps";
    // The text is built anew from the restored model, so equality shows that reading and writing
    // the session lose nothing, also for values the page does not show.
    EXPECT_EQ(CurrentSessionText(*m, w->sessionStore()), session);
    for (const FakeUi::Message& message : ui.messages) ADD_FAILURE() << message.text;

    // The export of the folder draws the page of that state; without the
    // session it draws another.
    TempDir work;
    {
        auto settings = std::make_unique<Model>();
        SetFirstRunSettings(*settings);
        settings->misc.bShowCoreName = settings->misc.bShowSectionName = 1;
        // The checksum is computed after the defaults have been filled in and before the settings
        // are written, so that the file holds a sum that fits its values.
        settings->defaults.nChecksum = DefaultsChecksum(settings->defaults);
        ASSERT_EQ(WriteSettings(*settings, work.path()), 1);
    }
    // The relative output name lands in the work folder, because the child changes to it before it
    // starts the program.
    ASSERT_EQ(RunExport(work.path(), {"--export", "with.png", dir.path()}), 0)
        << ReadText(work.file(".stderr"));
    ASSERT_EQ(RunExport(work.path(), {"--export", "without.png", "--no-session", dir.path()}), 0);
    const QImage exported(QString::fromStdString(work.file("with.png")));
    const QImage plain(QString::fromStdString(work.file("without.png")));
    // Two null images compare equal in Qt, so without this check two missing files would pass as
    // the same page.
    ASSERT_FALSE(exported.isNull());
    EXPECT_TRUE(exported == ExportPageOf(work.path(), dir.path(), session));
    // The counterpart of the line above: if the session were ignored, this page and the one with
    // it would be the same.
    EXPECT_FALSE(exported == plain);
    EXPECT_EQ(ReadText(SessionFile()), session) << "the export writes no session";
}

TEST_F(SessionWindowTest, UndoAndRedoNameTheStepTheirMenuStateAndKeys) {
    EXPECT_FALSE(Action(IDM_UNDO)->isEnabled());
    EXPECT_FALSE(Action(IDM_REDO)->isEnabled());
    EXPECT_EQ(Action(IDM_UNDO)->text(), "&Undo");
    const QImage before = Shown();
    // A copy of the title's place, not a reference: the model's rectangle changes with the drag,
    // and the undo is measured against the old one.
    const Rect place = m->display.rcMainTitle;

    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    // A drag is one step, however many moves it took.
    Drag(400, 300, 460, 380);
    Click(title->Button(IDOK));
    const QImage moved = Shown();
    ASSERT_NE(moved, before);
    EXPECT_TRUE(Action(IDM_UNDO)->isEnabled());
    EXPECT_EQ(Action(IDM_UNDO)->text(), "&Undo Move Main Title");
    EXPECT_FALSE(Action(IDM_REDO)->isEnabled());

    // The keys go to the main window once the dialog has gone.
    w->activateWindow();
    QTRY_VERIFY(w->isActiveWindow());
    QTest::keyClick(w.get(), Qt::Key_Z, Qt::ControlModifier);
    QTRY_COMPARE(m->display.rcMainTitle.left, place.left);
    EXPECT_EQ(m->display.rcMainTitle.top, place.top);
    EXPECT_EQ(Shown(), before);
    // The drag was the only step, so one undo reaches the beginning of the history. Had each of
    // its moves been recorded, Undo would still be enabled here.
    EXPECT_FALSE(Action(IDM_UNDO)->isEnabled());
    EXPECT_TRUE(Action(IDM_REDO)->isEnabled());
    EXPECT_EQ(Action(IDM_REDO)->text(), "&Redo Move Main Title");
    // The undone state is what the file holds.
    EXPECT_EQ(ReadText(SessionFile()), w->sessionStore().lastText);

    // Both key combinations for Redo are tried from the same state: each round redoes the move and
    // then undoes it again, so the second finds a step to redo as the first did.
    for (const QKeyCombination keys : {Qt::ControlModifier | Qt::ShiftModifier | Qt::Key_Z,
                                       QKeyCombination(Qt::ControlModifier, Qt::Key_Y)}) {
        QTest::keyClick(w.get(), keys.key(), keys.keyboardModifiers());
        QTRY_VERIFY(Action(IDM_UNDO)->isEnabled());
        EXPECT_EQ(Shown(), moved);
        Command(IDM_UNDO);
        EXPECT_EQ(Shown(), before);
    }

    // New ends the history, and the menu says so.
    Command(IDM_REDO);
    // Leaves a step to redo on purpose, so that the disabled Redo after New shows that New cleared
    // it.
    Command(IDM_UNDO);
    ASSERT_TRUE(Action(IDM_REDO)->isEnabled());
    Command(IDM_NEW);
    EXPECT_FALSE(Action(IDM_UNDO)->isEnabled());
    EXPECT_FALSE(Action(IDM_REDO)->isEnabled());
    EXPECT_EQ(Action(IDM_UNDO)->text(), "&Undo");
    EXPECT_EQ(Action(IDM_REDO)->text(), "&Redo");
    EXPECT_FALSE(Action(IDM_SAVE_DATA)->isEnabled());
}

TEST_F(SessionWindowTest, TenMixedChangesUndoneAndRedoneGiveEachPageBack) {
    const DisplayState& d = m->display;
    const int x = d.nPlotLeft + d.nPlotWidth + 60;
    // The page of every state in the history, by its position; a dialog's
    // close may store a value that shows nothing, which is a step all the same.
    std::vector<QImage> pages{Shown()};
    // Positions in the history whose page is known for certain. Undo and Redo visit every
    // position, but only the pages at these are compared.
    std::vector<std::size_t> checked{0};  // the states a change led to, and the start
    int visible = 0;
    // Records the state a change has led to. If `pages` holds one entry and the position is now 3,
    // entries 1 to 3 all get the present page, but only 3 is marked as checked: the states between
    // were not seen while they lasted.
    auto changed = [&] {
        const QImage now = Shown();
        const std::size_t at = w->sessionHistory().Position();
        ASSERT_GT(at, pages.size() - 1) << "no step recorded";
        if (now != pages.back()) ++visible;
        pages.resize(at + 1, now);
        checked.push_back(at);
    };
    // Closing may or may not add a step. If it did, the list grows so that it still has one entry
    // per position; if not, the size is already right and nothing changes. Such a state is not
    // marked as checked.
    auto closed = [&](QWidget* dialog) {
        dialog->close();
        const QImage now = Shown();
        pages.resize(w->sessionHistory().Position() + 1, now);
    };
    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Drag(x, 560, x + 10, 580);
    ASSERT_NO_FATAL_FAILURE(changed());
    Type(title->Edit(IDC_ITEM_TEXT), "Core C12");
    ASSERT_NO_FATAL_FAILURE(changed());
    closed(title);

    TitleDialog* section = Open<TitleDialog>(IDM_SECTION_TITLE);
    ASSERT_NE(section, nullptr);
    Type(section->Edit(IDC_ITEM_TEXT), "Upper part");
    ASSERT_NO_FATAL_FAILURE(changed());
    Drag(x, 420, x + 5, 430);
    ASSERT_NO_FATAL_FAILURE(changed());
    closed(section);

    TextFieldDialog* text = Open<TextFieldDialog>(IDM_TEXT);
    ASSERT_NE(text, nullptr);
    Type(text->Edit(IDC_ITEM_TEXT), "tephra");
    Drag(x, 480, x, 500);
    ASSERT_NO_FATAL_FAILURE(changed());
    closed(text);

    ItemDialogQt* hregion = Open<ItemDialogQt>(IDM_HREGION);
    ASSERT_NE(hregion, nullptr);
    Drag(x, 100, x, 160);
    hregion->Combo(IDC_PATTERN)->setCurrentIndex(5);
    Click(hregion->Button(IDOK));
    ASSERT_NO_FATAL_FAILURE(changed());

    ItemDialogQt* vregion = Open<ItemDialogQt>(IDM_VREGION);
    ASSERT_NE(vregion, nullptr);
    Drag(x + 100, 400, x + 160, 400);
    Click(vregion->Button(IDOK));
    ASSERT_NO_FATAL_FAILURE(changed());

    // A second, stippled horizontal region.
    hregion = Open<ItemDialogQt>(IDM_HREGION);
    ASSERT_NE(hregion, nullptr);
    Click(hregion->Button(IDC_ITEM_FIRST + 1));
    Drag(x, 200, x, 260);
    hregion->Combo(IDC_PATTERN)->setCurrentIndex(7);
    Click(hregion->Button(IDOK));
    ASSERT_NO_FATAL_FAILURE(changed());

    // The radiograph's grey limits, typed and kept with OK.
    w->OnCommand(IDM_RADIOGRAPH_CONTRAST);
    Settle();
    auto* contrast = qobject_cast<RadiographContrastDialog*>(w->currentDialog());
    ASSERT_NE(contrast, nullptr);
    // No Apply here, unlike in the full tuning test: the OK button by itself has to take over the
    // typed limits.
    contrast->Edit(IDC_LOWER_VALUE)->setText("20000");
    contrast->Edit(IDC_UPPER_VALUE)->setText("40000");
    Click(contrast->Button(IDC_CONTRAST_OK));
    ASSERT_NO_FATAL_FAILURE(changed());

    // The horizontal region taken away again.
    hregion = Open<ItemDialogQt>(IDM_HREGION);
    ASSERT_NE(hregion, nullptr);
    Click(hregion->Button(IDC_CLEAR_CURRENT));
    Click(hregion->Button(IDOK));
    ASSERT_NO_FATAL_FAILURE(changed());
    // One for each call of `changed` above. A lower number means that some change did not show on
    // the page, and comparing its page would prove nothing.
    ASSERT_EQ(visible, 10);

    auto isChecked = [&](std::size_t at) {
        return std::find(checked.begin(), checked.end(), at) != checked.end();
    };
    // Counts down from the state before the last one to 0. With 12 pages `i` runs from 10 to 0,
    // which makes 11 undos, and the position is checked after each so that no step is skipped or
    // doubled.
    for (std::size_t i = pages.size() - 1; i-- > 0;) {
        Command(IDM_UNDO);
        ASSERT_EQ(w->sessionHistory().Position(), i);
        if (isChecked(i)) {
            EXPECT_EQ(Shown(), pages[i]) << "undone to state " << i;
        }
    }
    EXPECT_FALSE(Action(IDM_UNDO)->isEnabled());
    // Starts at 1 because state 0 is where the undos ended, and goes up to the newest state, after
    // which nothing may be left to redo.
    for (std::size_t i = 1; i < pages.size(); ++i) {
        Command(IDM_REDO);
        ASSERT_EQ(w->sessionHistory().Position(), i);
        if (isChecked(i)) {
            EXPECT_EQ(Shown(), pages[i]) << "redone to state " << i;
        }
    }
    EXPECT_FALSE(Action(IDM_REDO)->isEnabled());
}

TEST_F(SessionWindowTest, SaveDataSaysWhereAndRevertAndDiscardReturnTheSection) {
    const QImage opened = Shown();
    EXPECT_TRUE(Action(IDM_SAVE_DATA)->isEnabled());
    EXPECT_FALSE(Action(IDM_REVERT_SESSION)->isEnabled());  // nothing to go back to

    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Drag(400, 300, 460, 380);
    Click(title->Button(IDOK));
    const QImage moved = Shown();
    EXPECT_TRUE(Action(IDM_REVERT_SESSION)->isEnabled());

    // Reverting is a step like any other: it can be undone, it drops what could be redone, and it
    // leaves nothing further to revert to until the undo brings the change back.
    Command(IDM_REVERT_SESSION);
    EXPECT_EQ(Shown(), opened);
    EXPECT_EQ(Action(IDM_UNDO)->text(), "&Undo Revert to Saved Session");
    EXPECT_FALSE(Action(IDM_REDO)->isEnabled());
    EXPECT_FALSE(Action(IDM_REVERT_SESSION)->isEnabled());
    Command(IDM_UNDO);
    EXPECT_EQ(Shown(), moved);
    EXPECT_EQ(Action(IDM_REDO)->text(), "&Redo Revert to Saved Session");
    EXPECT_TRUE(Action(IDM_REVERT_SESSION)->isEnabled());

    ui.messages.clear();
    Command(IDM_SAVE_DATA);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(SessionFile()), std::string::npos) << ui.messages[0].text;
    // The changes had been kept on disk before the command as well. What the command adds is the
    // message with the path and a new state for Revert to return to.
    EXPECT_EQ(ReadText(SessionFile()), w->sessionStore().lastText);
    // Saved: Revert now returns here.
    EXPECT_FALSE(Action(IDM_REVERT_SESSION)->isEnabled());

    // Discard asks first; No keeps everything.
    ui.messages.clear();
    // The answer must be in place before the command, since the question is put and answered while
    // the command runs.
    ui.answers = {IDNO};
    Command(IDM_DISCARD_SESSION);
    ASSERT_EQ(ui.messages.size(), 1u);
    // The message type also carries bits for the icon and others, so the mask leaves only those
    // that choose the buttons.
    EXPECT_EQ(ui.messages[0].uType & MB_BUTTONMASK, MB_YESNO);
    EXPECT_TRUE(FileExists(SessionFile()));
    EXPECT_EQ(Shown(), moved);

    ui.answers = {IDYES};
    Command(IDM_DISCARD_SESSION);
    EXPECT_FALSE(FileExists(SessionFile()));
    // The page is the one from before any change, although the moved state had been saved
    // explicitly: discarding goes back past the saved session to the section's own files.
    EXPECT_EQ(Shown(), opened);
    // The section read again starts a history of its own.
    EXPECT_FALSE(Action(IDM_UNDO)->isEnabled());
    EXPECT_FALSE(Action(IDM_REDO)->isEnabled());
    EXPECT_EQ(Action(IDM_UNDO)->text(), "&Undo");
    EXPECT_EQ(Action(IDM_REDO)->text(), "&Redo");
    EXPECT_FALSE(Action(IDM_REVERT_SESSION)->isEnabled());
    EXPECT_TRUE(Action(IDM_SAVE_DATA)->isEnabled());
}

TEST_F(SessionWindowTest, ADamagedSessionIsToldOnceAndKeptUntilTheFirstChange) {
    // Text that breaks off after a colon, so it cannot be read as JSON whatever its keys mean.
    const std::string damaged = "{\"format\": 1, \"mainTitle\": ";
    WriteBytes(SessionFile(), std::vector<uint8_t>(damaged.begin(), damaged.end()));
    ui.messages.clear();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find(SessionFile()), std::string::npos) << ui.messages[0].text;
    EXPECT_EQ(ui.messages[0].caption, kSessionCaption);

    // Looking around changes nothing: the file stays as it is.
    Command(IDM_ZOOM_200);
    Command(IDM_ZOOM_100);
    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    title->close();
    Settle();
    EXPECT_EQ(ReadText(SessionFile()), damaged);
    // The copy is made only when the first change is about to replace the file; until then the
    // damaged text stays where it was and no second file appears.
    EXPECT_FALSE(FileExists(SessionFile() + kDamagedSessionSuffix));

    title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Drag(400, 300, 460, 380);
    Click(title->Button(IDOK));
    Settle();
    // The user's old text has to survive under the second name, byte for byte, while the session's
    // own name now holds the new state.
    EXPECT_EQ(ReadText(SessionFile() + kDamagedSessionSuffix), damaged);
    EXPECT_EQ(ReadText(SessionFile()), w->sessionStore().lastText);
    EXPECT_EQ(ui.messages.size(), 1u);
}

// A session from a wider scan of the section: one message names every value
// it had to fit to the narrower radiograph; the file stays as it was.
TEST_F(SessionWindowTest, AnAdjustedSessionIsToldInOneMessageNamingWhatWasAdjusted) {
    // Two right edges far beyond the sample's width and a title that needs no fitting. The message
    // counts entries from 1, so \"greyRegionRight 2\" is the second value of the list and ends up
    // in rgRegion[1].
    const std::string wide =
        "{\"formatVersion\": 1, \"mainTitle\": \"Wide\", \"greyRegionRight\": [0, 100000],"
        " \"dataRegion\": [2, 100000]}\n";
    WriteBytes(SessionFile(), std::vector<uint8_t>(wide.begin(), wide.end()));
    ui.messages.clear();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    const int width = m->pCurRadiograph->nWidth;
    // The precondition of the test: only a radiograph narrower than the stored edges makes an
    // adjustment necessary.
    ASSERT_LT(width, 100000);
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string& text = ui.messages[0].text;
    EXPECT_EQ(ui.messages[0].caption, kSessionCaption);
    EXPECT_NE(text.find(SessionFile()), std::string::npos) << text;
    EXPECT_NE(text.find("greyRegionRight 2): 100000 set to " + std::to_string(width)), std::string::npos)
        << text;
    EXPECT_NE(text.find("dataRegion 2): 100000 set to " + std::to_string(width)), std::string::npos) << text;
    // Only adjusted values may be named, and the title was taken over as it stood.
    EXPECT_EQ(text.find("mainTitle"), std::string::npos) << text;
    EXPECT_STREQ(m->display.szMainTitle, "Wide");
    EXPECT_EQ(m->pCurRadiograph->rgRegion[1].nRight, width);
    EXPECT_EQ(m->display.nDataRegionRight, width);
    // Fitting the values to the radiograph is not a change by the user, so the wide session must
    // stay on disk, still usable with the wider scan.
    EXPECT_EQ(ReadText(SessionFile()), wide);
}

TEST_F(SessionWindowTest, AFailedSaveIsToldOnceAndNewAsksNamingTheFileAndTheReason) {
    // Something that is no file stands where the session goes.
    fs::create_directory(SessionFile());
    ui.messages.clear();
    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Drag(400, 300, 460, 380);
    // A second change, and with it a second save that fails in the same way. It starts where the
    // first drag left the title, so that it takes hold of it again.
    Drag(460, 380, 420, 340);
    Click(title->Button(IDOK));
    Settle();
    ASSERT_EQ(ui.messages.size(), 1u) << "told once, not at every change";
    // The reason is read from the store, so the test can look for it in the question without
    // depending on the system's wording.
    const std::string reason = w->sessionStore().saveError;
    ASSERT_FALSE(reason.empty());
    EXPECT_NE(ui.messages[0].text.find(SessionFile()), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(w->windowTitle().contains("session not saved")) << w->windowTitle().toStdString();

    ui.answers = {IDNO};
    Command(IDM_NEW);
    ASSERT_EQ(ui.messages.size(), 2u);
    // Refers to an entry of the message list, so it may be used only until another message is
    // added.
    const std::string& question = ui.messages[1].text;
    EXPECT_NE(question.find("Do you want to continue without saving changes made?"), std::string::npos);
    EXPECT_NE(question.find(SessionFile()), std::string::npos) << question;
    EXPECT_NE(question.find(reason), std::string::npos) << question;
    EXPECT_GT(m->pCurRadiograph->nHeight, 0);  // declined: everything kept

    // Once the session can be written again, the next change goes to disk and New asks nothing.
    fs::remove(SessionFile());
    title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    // The drag begins at (420, 340), where the last one had put the title. One change is enough:
    // the file holds the whole state, so the earlier moves that could not be saved are in it too.
    Drag(420, 340, 440, 350);
    Click(title->Button(IDOK));
    Settle();
    EXPECT_EQ(ReadText(SessionFile()), w->sessionStore().lastText);
    EXPECT_FALSE(w->windowTitle().contains("session not saved"));
    Command(IDM_NEW);
    // Still the two messages from before: with the work on disk New goes through without a
    // question, as the emptied model confirms.
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(m->pCurRadiograph->nHeight, 0);
}

TEST_F(SessionWindowTest, F1OnTheSessionCommandsOpensTheSessionsPage) {
    const QString manual = QString::fromStdString(SourceDir() + "/docs/manual");
    const std::string page = ReadText(SourceDir() + "/docs/manual/sessions.html");
    for (int id : {IDM_SAVE_DATA, IDM_REVERT_SESSION, IDM_DISCARD_SESSION, IDM_UNDO, IDM_REDO}) {
        const QUrl url = HelpUrlForContext(manual, id);
        EXPECT_EQ(url.fileName().toStdString(), "sessions.html") << id;
        // An empty fragment has to stop the test here, as the search below would then look for an
        // empty id instead of a section of the page.
        ASSERT_FALSE(url.fragment().isEmpty()) << id;
        EXPECT_NE(page.find("id=\"" + url.fragment().toStdString() + "\""), std::string::npos) << id;
    }
}

TEST_F(SessionWindowTest, EveryWayIntoTheWindowReadsTheSession) {
    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Type(title->Edit(IDC_ITEM_TEXT), "Kept title");
    Drag(400, 300, 460, 380);
    Click(title->Button(IDOK));
    // The photograph's limits, typed and kept with OK: a road that reads the
    // photograph after the radiograph gives it these all the same.
    w->OnCommand(IDM_OPTICAL_CONTRAST);
    Settle();
    auto* contrast = qobject_cast<OpticalContrastDialog*>(w->currentDialog());
    ASSERT_NE(contrast, nullptr);
    // Limits typed for the photograph matter here because one of the ways below reads it in a
    // second command, when the session has already been applied to the radiograph.
    contrast->Edit(IDC_LOWER_VALUE)->setText("40");
    contrast->Edit(IDC_UPPER_VALUE)->setText("150");
    Click(contrast->Button(IDC_APPLY_VALUES));
    Click(contrast->Button(IDC_CONTRAST_OK));
    Settle();
    ASSERT_EQ(m->pCurOptical->nLower, 40);
    ASSERT_EQ(m->pCurOptical->nUpper, 150);
    const QImage tuned = Shown();
    ASSERT_TRUE(FileExists(SessionFile()));

    // Each entry pairs a name for the failure trace with a function that opens the section. The
    // functions capture by reference, so they act on the window as it is when the loop calls them.
    const struct {
        const char* road;
        std::function<void()> open;
    } roads[] = {
        {"the folder argument", [&] { LoadFolderIntoWindow(*w, dir.path()); }},
        {"the recent list", [&] { Command(IDM_RECENT_FOLDER_FIRST); }},
        {"Read Radiograph Image",
         [&] {
             // The two images are read by separate commands, each with its own answer set just
             // before it. The radiograph comes first, so the photograph's limits have to wait
             // until there is a photograph to take them.
             ui.openFileAnswers = {dir.file("radiograph.tif")};
             Command(IDM_READ_RADIOGRAPH);
             ui.openFileAnswers = {dir.file("optical.tif")};
             Command(IDM_READ_OPTICAL);
         }},
        {"Open Section Folder",
         [&] {
             ui.folderAnswers = {dir.path()};
             Command(IDM_OPEN_SECTION_FOLDER);
         }},
    };
    for (const auto& r : roads) {
        SCOPED_TRACE(r.road);
        // New empties the window before every way, and the check after it makes sure that the
        // title and limits found later were read again and are not left over from the way before.
        Command(IDM_NEW);
        ASSERT_EQ(m->pCurRadiograph->nHeight, 0);
        r.open();
        Settle();
        ASSERT_GT(m->pCurRadiograph->nHeight, 0);
        EXPECT_STREQ(m->display.szMainTitle, "Kept title");
        EXPECT_EQ(m->pCurOptical->nLower, 40);
        EXPECT_EQ(m->pCurOptical->nUpper, 150);
        EXPECT_EQ(Shown(), tuned);
        // The store must also be open, or the section would look right while later changes were
        // not kept.
        EXPECT_TRUE(w->sessionStore().IsOpen());
    }
}

// The overlay is the user's choice for the section: kept, undone, redone and
// reverted like any other, with the menu's check marks following the model.
TEST_F(SessionWindowTest, TheOverlayChoiceIsKeptAndItsMarksFollowTheModel) {
    // Compares both check marks with the model instead of fixed values, so it can be called after
    // any command, and it finds a mark that stayed behind when only the model changed.
    auto marks = [&] {
        EXPECT_EQ(Action(IDM_OVERLAY_OR)->isChecked(), m->display.bOverlayOr != 0);
        EXPECT_EQ(Action(IDM_OVERLAY_AND)->isChecked(), m->display.bOverlayAnd != 0);
    };
    const QImage plain = Shown();
    Command(IDM_OVERLAY_OR);
    ASSERT_EQ(m->display.bOverlayOr, 1);
    const QImage overlaid = Shown();
    ASSERT_NE(overlaid, plain);
    EXPECT_EQ(Action(IDM_UNDO)->text(), "&Undo Overlay");
    Command(IDM_UNDO);
    EXPECT_EQ(m->display.bOverlayOr, 0);
    marks();
    EXPECT_EQ(Shown(), plain);
    Command(IDM_REDO);
    EXPECT_EQ(m->display.bOverlayOr, 1);
    marks();

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_EQ(m->display.bOverlayOr, 1);
    EXPECT_TRUE(Action(IDM_OVERLAY_OR)->isChecked());
    EXPECT_EQ(Shown(), overlaid);

    Command(IDM_OVERLAY_AND);
    EXPECT_EQ(m->display.bOverlayAnd, 1);
    // The two overlays exclude each other: choosing one clears the other, in the model and in the
    // marks.
    EXPECT_EQ(m->display.bOverlayOr, 0);
    marks();
    // Goes back to the session as it was when the section was reopened, with the first overlay on,
    // and not to the plain page from the start of the test.
    Command(IDM_REVERT_SESSION);
    EXPECT_EQ(m->display.bOverlayOr, 1);
    EXPECT_EQ(m->display.bOverlayAnd, 0);
    marks();
    EXPECT_EQ(Shown(), overlaid);
    // New clears the choice and its marks; the history is gone with it.
    Command(IDM_NEW);
    EXPECT_EQ(m->display.bOverlayOr, 0);
    marks();
    EXPECT_FALSE(Action(IDM_UNDO)->isEnabled());
    EXPECT_FALSE(Action(IDM_REVERT_SESSION)->isEnabled());
}

TEST_F(SessionWindowTest, TheTitleBarSaysWhereTheWorkOfAReadOnlyFolderIsKept) {
    // Root is not held back by permission bits, so taking away write permission would not do for
    // it; a read-only file system refuses writes from everyone, but only root may mount one.
    if (::geteuid() != 0) VORDA_SKIP_MISSING("root, to mount a read-only file system");
    const std::string disc = dir.file("disc");
    fs::create_directories(disc);
    if (::mount("tmpfs", disc.c_str(), "tmpfs", 0, "size=16m") != 0)
        VORDA_SKIP_MISSING("a tmpfs mount (" << std::strerror(errno) << ")");
    // Unmounts when the test body ends, also when an assertion leaves it early, so the fixture can
    // remove the temporary folder afterwards. The detaching form works even while a file on the
    // mount is still open.
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disc};
    std::string error;
    // The section has to be written while the mount still accepts files; only then is it mounted
    // again as read-only.
    ASSERT_TRUE(sample::WriteSection(disc, options, &error)) << error;
    ASSERT_EQ(::mount("tmpfs", disc.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16m"), 0);

    EXPECT_FALSE(w->windowTitle().contains("work kept in"));
    ui.folderAnswers = {disc};
    Command(IDM_OPEN_SECTION_FOLDER);
    ASSERT_GT(m->pCurRadiograph->nHeight, 0);
    const std::string kept = w->sessionStore().location.path;
    // Searching backwards from position 0 can match only at the very start, so a result of 0 means
    // that the path begins with the test's own data folder.
    EXPECT_EQ(kept.rfind(data.path() + "/vorda-plot/sessions/", 0), 0u) << kept;
    EXPECT_TRUE(w->windowTitle().contains(QString::fromStdString("work kept in " + kept)))
        << w->windowTitle().toStdString();

    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Drag(400, 300, 460, 380);
    Click(title->Button(IDOK));
    Settle();
    EXPECT_EQ(ReadText(kept), w->sessionStore().lastText);
    // Work kept in the other place counts as saved just as work in the section folder does.
    EXPECT_EQ(m->display.bChangesMade, 0);
    Command(IDM_NEW);
    EXPECT_FALSE(w->windowTitle().contains("work kept in"));
}

TEST_F(SessionWindowTest, UndoAndRedoWithAToolDialogOpenCloseItAndKeepTheSteps) {
    const QImage before = Shown();
    // The section title dialog stores its font as it closes.
    TitleDialog* section = Open<TitleDialog>(IDM_SECTION_TITLE);
    ASSERT_NE(section, nullptr);
    Type(section->Edit(IDC_ITEM_TEXT), "Upper part");
    Drag(400, 300, 460, 380);
    const QImage moved = Shown();
    ASSERT_NE(moved, before);
    // The number of steps made by typing and dragging, taken while the dialog is still open. The
    // redos below have to reach the same number.
    const std::size_t steps = w->sessionHistory().Position();
    while (w->sessionHistory().CanUndo()) Command(IDM_UNDO);
    EXPECT_EQ(w->currentDialog(), nullptr);
    // Although the dialog stores its font on closing, the undos end at the untouched page and the
    // closing leaves no step of its own behind.
    EXPECT_EQ(Shown(), before);

    // The dialog is opened again before the redos. If its closing were recorded as a new step,
    // that step would cut off everything still to be redone.
    ASSERT_NE(Open<TitleDialog>(IDM_SECTION_TITLE), nullptr);
    std::size_t redone = 0;
    // The limit of 10 ends the loop if Redo stayed enabled by mistake, and the comparison of the
    // counts then fails instead of the test running on.
    for (; Action(IDM_REDO)->isEnabled() && redone < 10; ++redone) Command(IDM_REDO);
    EXPECT_EQ(redone, steps) << "every step can be redone";
    EXPECT_EQ(w->currentDialog(), nullptr);
    EXPECT_EQ(Shown(), moved);
}

}  // namespace

// An open Y scale dialog follows Undo: its fields show the state reached, so
// that its next Apply cannot bring the undone scale back.
TEST_F(SessionWindowTest, AnOpenYScaleDialogFollowsUndo) {
    const DisplayState& d = m->display;
    Send(QEvent::MouseButtonDblClick, d.nPlotLeft + d.nPlotWidth / 2, d.nAreaTop - d.nTextHeight / 2,
         Qt::LeftButton);
    Settle();
    YScaleDialog* scale = Visible<YScaleDialog>();
    ASSERT_NE(scale, nullptr);
    // The text as the dialog first showed it, which may come from an automatic scale. It is kept
    // as text because the field has to look exactly the same after the undo.
    const QString shownFirst = scale->Edit(IDC_Y_MAX)->text();
    Type(scale->Edit(IDC_Y_MAX), "5000");
    Type(scale->Edit(IDC_Y_OFFSET), "0");
    Click(scale->Button(IDC_Y_APPLY));
    Settle();
    // Apply leaves the dialog open, and the value sits in the entry of the plot the dialog was
    // opened for.
    ASSERT_EQ(d.dPlotYMax[std::size_t(d.nScalePlot)], 5000);
    ASSERT_TRUE(Action(IDM_UNDO)->isEnabled());

    Command(IDM_UNDO);
    EXPECT_NE(d.dPlotYMax[std::size_t(d.nScalePlot)], 5000);
    // Unlike the tool dialogs, which Undo closes, this one stays open, so its fields have to be
    // brought up to date.
    ASSERT_FALSE(scale->IsClosing());
    EXPECT_EQ(scale->Edit(IDC_Y_MAX)->text(), shownFirst);
    Command(IDM_REDO);
    // Compared as a number, since the way the field writes 5000 is not what matters here.
    EXPECT_EQ(scale->Edit(IDC_Y_MAX)->text().toDouble(), 5000);
}
