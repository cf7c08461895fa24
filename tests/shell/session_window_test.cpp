// The session of a section in the real main window: kept as the user works,
// read back when the section is opened again, undone and redone step by
// step, saved, reverted and discarded through the menu.
#include <gtest/gtest.h>
#include <sys/mount.h>
#include <unistd.h>

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <QUrl>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "app/session.h"
#include "app/session_store.h"
#include "interact/qt/annotation_dialogs.h"
#include "platform/command_ids.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "shell/startup.h"
#include "test_support.h"
#include "tone/contrast.h"
#include "tone/qt/contrast_dialogs.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

std::string ReadText(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

struct SessionWindowTest : MainWindowFixture {
    void SetUp() override {
        // Sessions of folders that cannot be written go here, never into the user's own data folder.
        oldDataHome = std::getenv("XDG_DATA_HOME") ? std::getenv("XDG_DATA_HOME") : "";
        setenv("XDG_DATA_HOME", data.path().c_str(), 1);
        options.lengthMm = 300;
        ASSERT_NO_FATAL_FAILURE(WriteSection());
        ASSERT_NO_FATAL_FAILURE(Reopen());
    }
    void TearDown() override {
        MainWindowFixture::TearDown();
        if (oldDataHome.empty())
            unsetenv("XDG_DATA_HOME");
        else
            setenv("XDG_DATA_HOME", oldDataHome.c_str(), 1);
    }

    // A new model and window, as a new run of the program, with the section opened.
    void Reopen() {
        if (w) MainWindowFixture::TearDown();
        ASSERT_NO_FATAL_FAILURE(MakeModel());
        m->misc.bShowCoreName = m->misc.bShowSectionName = 1;
        ASSERT_NO_FATAL_FAILURE(ShowWindow(1000, 700));
        w->SetPrinters(&printers);
        Settle();
        ui.folderAnswers = {dir.path()};
        Command(IDM_OPEN_SECTION_FOLDER);
        ASSERT_GT(m->pCurRadiograph->nHeight, 0);
    }

    // The page as it is drawn now.
    QImage Shown() {
        Settle();
        w->page()->Invalidate();
        return Page().copy();
    }

    void Send(QEvent::Type type, int x, int y, Qt::MouseButtons held) {
        const QPointF local(x, y);
        QMouseEvent e(type, local, w->page()->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w->page(), &e);
    }
    // A drag in small steps, as a pointer reports its way.
    void Drag(int x0, int y0, int x1, int y1) {
        Send(QEvent::MouseButtonPress, x0, y0, Qt::LeftButton);
        int x = x0, y = y0;
        while (x != x1 || y != y1) {
            x += std::clamp(x1 - x, -3, 3);
            y += std::clamp(y1 - y, -3, 3);
            Send(QEvent::MouseMove, x, y, Qt::LeftButton);
        }
        Send(QEvent::MouseButtonRelease, x1, y1, Qt::NoButton);
        Settle();
    }
    template <class D>
    D* Open(int command) {
        Command(command);
        for (D* d : w->findChildren<D*>())
            if (d->isVisible() && !d->IsClosing()) return d;
        return nullptr;
    }
    static void Type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
        emit e->editingFinished();
    }
    static void Click(QAbstractButton* b) { QTest::mouseClick(b, Qt::LeftButton); }

    QAction* Action(int id) { return w->qtUi().ActionOf(id); }
    std::string SessionFile() const { return dir.file(kSessionFileName); }

    TempDir data;
    std::string oldDataHome;
    NoPrinters printers;
};

TEST_F(SessionWindowTest, ATitleSetThroughItsDialogComesBackAfterReopeningPixelForPixel) {
    const QImage untouched = Shown();
    EXPECT_FALSE(FileExists(SessionFile())) << "opening a section writes nothing";

    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Type(title->Edit(IDC_ITEM_TEXT), "Core C12 overview");
    Type(title->Combo(IDC_FONT_SIZE)->lineEdit(), "24");
    Drag(400, 300, 430, 340);
    Click(title->Button(IDOK));
    const QImage tuned = Shown();
    ASSERT_NE(tuned, untouched);

    // Kept on disk as the user went, with no command to remember.
    ASSERT_TRUE(FileExists(SessionFile()));
    EXPECT_EQ(ReadText(SessionFile()), w->sessionStore().lastText);
    EXPECT_EQ(m->display.bChangesMade, 0);

    ASSERT_NO_FATAL_FAILURE(Reopen());
    EXPECT_STREQ(m->display.szMainTitle, "Core C12 overview");
    EXPECT_EQ(Shown(), tuned);
    for (const FakeUi::Message& message : ui.messages) ADD_FAILURE() << message.text;
    // A section opened again starts a history of its own.
    EXPECT_FALSE(Action(IDM_UNDO)->isEnabled());
}

TEST_F(SessionWindowTest, UndoAndRedoNameTheStepTheirMenuStateAndKeys) {
    EXPECT_FALSE(Action(IDM_UNDO)->isEnabled());
    EXPECT_FALSE(Action(IDM_REDO)->isEnabled());
    EXPECT_EQ(Action(IDM_UNDO)->text(), "&Undo");
    const QImage before = Shown();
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
    EXPECT_FALSE(Action(IDM_UNDO)->isEnabled());
    EXPECT_TRUE(Action(IDM_REDO)->isEnabled());
    EXPECT_EQ(Action(IDM_REDO)->text(), "&Redo Move Main Title");
    // The undone state is what the file holds.
    EXPECT_EQ(ReadText(SessionFile()), w->sessionStore().lastText);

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
    std::vector<std::size_t> checked{0};  // the states a change led to, and the start
    int visible = 0;
    auto changed = [&] {
        const QImage now = Shown();
        const std::size_t at = w->sessionHistory().Position();
        ASSERT_GT(at, pages.size() - 1) << "no step recorded";
        if (now != pages.back()) ++visible;
        pages.resize(at + 1, now);
        checked.push_back(at);
    };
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
    ASSERT_EQ(visible, 10);

    auto isChecked = [&](std::size_t at) {
        return std::find(checked.begin(), checked.end(), at) != checked.end();
    };
    for (std::size_t i = pages.size() - 1; i-- > 0;) {
        Command(IDM_UNDO);
        ASSERT_EQ(w->sessionHistory().Position(), i);
        if (isChecked(i)) {
            EXPECT_EQ(Shown(), pages[i]) << "undone to state " << i;
        }
    }
    EXPECT_FALSE(Action(IDM_UNDO)->isEnabled());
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
    EXPECT_EQ(ReadText(SessionFile()), w->sessionStore().lastText);
    // Saved: Revert now returns here.
    EXPECT_FALSE(Action(IDM_REVERT_SESSION)->isEnabled());

    // Discard asks first; No keeps everything.
    ui.messages.clear();
    ui.answers = {IDNO};
    Command(IDM_DISCARD_SESSION);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].uType & MB_BUTTONMASK, MB_YESNO);
    EXPECT_TRUE(FileExists(SessionFile()));
    EXPECT_EQ(Shown(), moved);

    ui.answers = {IDYES};
    Command(IDM_DISCARD_SESSION);
    EXPECT_FALSE(FileExists(SessionFile()));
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
    EXPECT_FALSE(FileExists(SessionFile() + kDamagedSessionSuffix));

    title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Drag(400, 300, 460, 380);
    Click(title->Button(IDOK));
    Settle();
    EXPECT_EQ(ReadText(SessionFile() + kDamagedSessionSuffix), damaged);
    EXPECT_EQ(ReadText(SessionFile()), w->sessionStore().lastText);
    EXPECT_EQ(ui.messages.size(), 1u);
}

// A session from a wider scan of the section: one message names every value
// it had to fit to the narrower radiograph; the file stays as it was.
TEST_F(SessionWindowTest, AnAdjustedSessionIsToldInOneMessageNamingWhatWasAdjusted) {
    const std::string wide =
        "{\"formatVersion\": 1, \"mainTitle\": \"Wide\", \"greyRegionRight\": [0, 100000],"
        " \"dataRegion\": [2, 100000]}\n";
    WriteBytes(SessionFile(), std::vector<uint8_t>(wide.begin(), wide.end()));
    ui.messages.clear();
    ASSERT_NO_FATAL_FAILURE(Reopen());
    const int width = m->pCurRadiograph->nWidth;
    ASSERT_LT(width, 100000);
    ASSERT_EQ(ui.messages.size(), 1u);
    const std::string& text = ui.messages[0].text;
    EXPECT_EQ(ui.messages[0].caption, kSessionCaption);
    EXPECT_NE(text.find(SessionFile()), std::string::npos) << text;
    EXPECT_NE(text.find("greyRegionRight 2): 100000 set to " + std::to_string(width)), std::string::npos)
        << text;
    EXPECT_NE(text.find("dataRegion 2): 100000 set to " + std::to_string(width)), std::string::npos) << text;
    EXPECT_EQ(text.find("mainTitle"), std::string::npos) << text;
    EXPECT_STREQ(m->display.szMainTitle, "Wide");
    EXPECT_EQ(m->pCurRadiograph->rgRegion[1].nRight, width);
    EXPECT_EQ(m->display.nDataRegionRight, width);
    EXPECT_EQ(ReadText(SessionFile()), wide);
}

TEST_F(SessionWindowTest, AFailedSaveIsToldOnceAndNewAsksNamingTheFileAndTheReason) {
    // Something that is no file stands where the session goes.
    fs::create_directory(SessionFile());
    ui.messages.clear();
    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Drag(400, 300, 460, 380);
    Drag(460, 380, 420, 340);
    Click(title->Button(IDOK));
    Settle();
    ASSERT_EQ(ui.messages.size(), 1u) << "told once, not at every change";
    const std::string reason = w->sessionStore().saveError;
    ASSERT_FALSE(reason.empty());
    EXPECT_NE(ui.messages[0].text.find(SessionFile()), std::string::npos) << ui.messages[0].text;
    EXPECT_TRUE(w->windowTitle().contains("session not saved")) << w->windowTitle().toStdString();

    ui.answers = {IDNO};
    Command(IDM_NEW);
    ASSERT_EQ(ui.messages.size(), 2u);
    const std::string& question = ui.messages[1].text;
    EXPECT_NE(question.find("Do you want to continue without saving changes made?"), std::string::npos);
    EXPECT_NE(question.find(SessionFile()), std::string::npos) << question;
    EXPECT_NE(question.find(reason), std::string::npos) << question;
    EXPECT_GT(m->pCurRadiograph->nHeight, 0);  // declined: everything kept

    // Once the session can be written again, the next change goes to disk and New asks nothing.
    fs::remove(SessionFile());
    title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Drag(420, 340, 440, 350);
    Click(title->Button(IDOK));
    Settle();
    EXPECT_EQ(ReadText(SessionFile()), w->sessionStore().lastText);
    EXPECT_FALSE(w->windowTitle().contains("session not saved"));
    Command(IDM_NEW);
    EXPECT_EQ(ui.messages.size(), 2u);
    EXPECT_EQ(m->pCurRadiograph->nHeight, 0);
}

TEST_F(SessionWindowTest, F1OnTheSessionCommandsOpensTheSessionsPage) {
    const QString manual = QString::fromStdString(SourceDir() + "/docs/manual");
    const std::string page = ReadText(SourceDir() + "/docs/manual/sessions.html");
    for (int id : {IDM_SAVE_DATA, IDM_REVERT_SESSION, IDM_DISCARD_SESSION, IDM_UNDO, IDM_REDO}) {
        const QUrl url = HelpUrlForContext(manual, id);
        EXPECT_EQ(url.fileName().toStdString(), "sessions.html") << id;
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
    contrast->Edit(IDC_LOWER_VALUE)->setText("40");
    contrast->Edit(IDC_UPPER_VALUE)->setText("150");
    Click(contrast->Button(IDC_APPLY_VALUES));
    Click(contrast->Button(IDC_CONTRAST_OK));
    Settle();
    ASSERT_EQ(m->pCurOptical->nLower, 40);
    ASSERT_EQ(m->pCurOptical->nUpper, 150);
    const QImage tuned = Shown();
    ASSERT_TRUE(FileExists(SessionFile()));

    const struct {
        const char* road;
        std::function<void()> open;
    } roads[] = {
        {"the folder argument", [&] { LoadFolderIntoWindow(*w, dir.path()); }},
        {"the recent list", [&] { Command(IDM_RECENT_FOLDER_FIRST); }},
        {"Read Radiograph Image",
         [&] {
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
        Command(IDM_NEW);
        ASSERT_EQ(m->pCurRadiograph->nHeight, 0);
        r.open();
        Settle();
        ASSERT_GT(m->pCurRadiograph->nHeight, 0);
        EXPECT_STREQ(m->display.szMainTitle, "Kept title");
        EXPECT_EQ(m->pCurOptical->nLower, 40);
        EXPECT_EQ(m->pCurOptical->nUpper, 150);
        EXPECT_EQ(Shown(), tuned);
        EXPECT_TRUE(w->sessionStore().IsOpen());
    }
}

// The overlay is the user's choice for the section: kept, undone, redone and
// reverted like any other, with the menu's check marks following the model.
TEST_F(SessionWindowTest, TheOverlayChoiceIsKeptAndItsMarksFollowTheModel) {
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
    EXPECT_EQ(m->display.bOverlayOr, 0);
    marks();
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
    if (::geteuid() != 0) VORDA_SKIP_MISSING("root, to mount a read-only file system");
    const std::string disc = dir.file("disc");
    fs::create_directories(disc);
    if (::mount("tmpfs", disc.c_str(), "tmpfs", 0, "size=16m") != 0)
        VORDA_SKIP_MISSING("a tmpfs mount (" << std::strerror(errno) << ")");
    struct Unmount {
        std::string at;
        ~Unmount() { ::umount2(at.c_str(), MNT_DETACH); }
    } unmount{disc};
    std::string error;
    ASSERT_TRUE(sample::WriteSection(disc, options, &error)) << error;
    ASSERT_EQ(::mount("tmpfs", disc.c_str(), "tmpfs", MS_REMOUNT | MS_RDONLY, "size=16m"), 0);

    EXPECT_FALSE(w->windowTitle().contains("work kept in"));
    ui.folderAnswers = {disc};
    Command(IDM_OPEN_SECTION_FOLDER);
    ASSERT_GT(m->pCurRadiograph->nHeight, 0);
    const std::string kept = w->sessionStore().location.path;
    EXPECT_EQ(kept.rfind(data.path() + "/vorda-plot/sessions/", 0), 0u) << kept;
    EXPECT_TRUE(w->windowTitle().contains(QString::fromStdString("work kept in " + kept)))
        << w->windowTitle().toStdString();

    TitleDialog* title = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(title, nullptr);
    Drag(400, 300, 460, 380);
    Click(title->Button(IDOK));
    Settle();
    EXPECT_EQ(ReadText(kept), w->sessionStore().lastText);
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
    const std::size_t steps = w->sessionHistory().Position();
    while (w->sessionHistory().CanUndo()) Command(IDM_UNDO);
    EXPECT_EQ(w->currentDialog(), nullptr);
    EXPECT_EQ(Shown(), before);

    ASSERT_NE(Open<TitleDialog>(IDM_SECTION_TITLE), nullptr);
    std::size_t redone = 0;
    for (; Action(IDM_REDO)->isEnabled() && redone < 10; ++redone) Command(IDM_REDO);
    EXPECT_EQ(redone, steps) << "every step can be redone";
    EXPECT_EQ(w->currentDialog(), nullptr);
    EXPECT_EQ(Shown(), moved);
}

}  // namespace
