// Help requests: what F1 asks for, which manual page a context id opens, and
// the menu highlight that sets the context.
#include "shell/help.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QKeyEvent>
#include <QTest>
#include <filesystem>
#include <functional>
#include <map>

#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "platform/qt/qt_ui.h"
#include "shell/main_window.h"
#include "test_support.h"

// Follows a help request through its stages: HelpTopicForRequest picks a topic id, a folder search
// locates the manual, HelpUrlForContext turns folder and id into a page and anchor, and
// OpenManualOrSay hands that to an opener or shows a message. The stages meet in nHelpContext,
// which a menu highlight writes and a later F1 reads. Most folder tests build small manuals in a
// temporary folder, while one scans the manual in the source tree. Topic 0 stands for the front
// page, and a request made on a menu item yields -1 instead of a topic.
TEST(HelpTest, TopicOfAnF1Request) {
    struct Case {
        bool onMenuItem, inMainWindow;
        int context, expected;
    };
    // The first row has both flags set and still expects -1, so the menu item test must come
    // before the main window test. The third row drops a non-zero context to 0 because the request
    // came from the main window.
    const Case cases[] = {
        {true, true, IDM_ZOOM_200, -1}, {true, false, IDM_ZOOM_200, -1},
        {false, true, IDM_ZOOM_200, 0}, {false, false, IDM_ZOOM_200, IDM_ZOOM_200},
        {false, false, 0, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(HelpTopicForRequest(c.onMenuItem, c.inMainWindow, c.context), c.expected)
            << c.onMenuItem << c.inMainWindow << c.context;
}

TEST(HelpTest, ContextIdsOpenTheirManualPage) {
    TempDir dir;
    namespace fs = std::filesystem;
    fs::create_directories(dir.file("docs/manual"));
    WriteBytes(dir.file("docs/manual/index.html"), {'x'});
    WriteBytes(dir.file("docs/manual/menus.html"), {'x'});
    WriteBytes(dir.file("docs/manual/annotating.html"), {'x'});
    // Must come after the pages are written and before FindManualFolder, which takes no argument
    // and finds docs/manual through the working folder.
    ScopedWorkingFolder cwd(dir.path());
    const QString folder = FindManualFolder();
    ASSERT_FALSE(folder.isEmpty());

    const QUrl zoom = HelpUrlForContext(folder, IDM_ZOOM_400);
    EXPECT_EQ(zoom.fileName().toStdString(), "menus.html");
    EXPECT_EQ(zoom.fragment().toStdString(), "zoom");
    EXPECT_EQ(HelpUrlForContext(folder, 0).fileName().toStdString(), "index.html");
    // An id without a topic is not an error: like 0, it gets the front page.
    EXPECT_EQ(HelpUrlForContext(folder, 123456).fileName().toStdString(), "index.html");
    EXPECT_FALSE(zoom.toLocalFile().contains('\\'));
    for (int id : {IDM_HREGION, IDM_VREGION, IDM_HLINE, IDM_VLINE, IDM_MAIN_TITLE, IDM_SECTION_TITLE,
                   IDM_TEXT, IDD_Y_SCALE})
        EXPECT_EQ(HelpUrlForContext(folder, id).fileName().toStdString(), "annotating.html") << id;

    // The same folder and id gave menus.html above, so the page's existence has to be looked up on
    // each call; a remembered answer would fail here.
    fs::remove(dir.file("docs/manual/menus.html"));
    EXPECT_EQ(HelpUrlForContext(folder, IDM_ZOOM_400).fileName().toStdString(), "index.html");
}

// Every topic the program opens is a page of the shipped manual with the
// anchor it names, so F1 on no command lands on a missing page or section.
TEST(HelpTest, EveryTopicIsAPageAndAnAnchorOfTheManual) {
    const QString folder = QString::fromStdString(SourceDir() + "/docs/manual");
    std::map<std::string, std::string> pages;
    int topics = 0;
    for (int id = 1; id < 10000; ++id) {
        const QUrl url = HelpUrlForContext(folder, id);
        const std::string file = url.fileName().toStdString();
        // The front page without an anchor is the answer for an id with no topic, so such ids are
        // not counted.
        if (file == "index.html" && url.fragment().isEmpty()) continue;
        ++topics;
        // Many ids share a page, so each file is read once and kept under its name.
        if (!pages.count(file)) {
            const std::vector<uint8_t> bytes = ReadBytes(url.toLocalFile().toStdString());
            pages[file] = std::string(bytes.begin(), bytes.end());
        }
        ASSERT_FALSE(pages[file].empty()) << id << " " << file;
        // The closing quote is part of the search: an anchor "zoom" is not satisfied by
        // id="zoom-keys".
        const std::string wanted = "id=\"" + url.fragment().toStdString() + "\"";
        EXPECT_NE(pages[file].find(wanted), std::string::npos)
            << id << " " << file << "#" << url.fragment().toStdString();
    }
    // Keeps the loop from passing with next to nothing checked if nearly all ids fell back to the
    // front page.
    EXPECT_GT(topics, 50);
    EXPECT_EQ(HelpUrlForContext(folder, IDM_READ_COMPLETE_CORE).fileName().toStdString(), "core.html");
}

TEST(HelpTest, ManualFoundInTheBuildTreeAndTheInstalledPrefix) {
    TempDir dir;
    namespace fs = std::filesystem;
    const auto manual = [&](const std::string& folder) {
        fs::create_directories(dir.file(folder));
        WriteBytes(dir.file(folder + "/index.html"), {'x'});
        // Results are compared as strings, so the expected path is put in Qt's cleaned form, with
        // forward slashes and no redundant parts.
        return QDir::cleanPath(QString::fromStdString(dir.file(folder)));
    };
    const auto find = [&](const std::string& program, const std::string& work) {
        return FindManualFolderFrom(QString::fromStdString(dir.file(program)),
                                    QString::fromStdString(dir.file(work)));
    };
    fs::create_directories(dir.file("prefix/bin"));
    fs::create_directories(dir.file("src/build"));
    fs::create_directories(dir.file("work/docs/manual"));  // no index.html: not a manual
    // Has to run before any index.html is written; each later step adds one manual to the same
    // tree and relies on those already there.
    EXPECT_TRUE(find("prefix/bin", "work").isEmpty());

    const QString installed = manual(std::string("prefix/") + VORDA_MANUAL_DIR);
    EXPECT_EQ(find("prefix/bin", "work"), installed);
    // A trailing slash on the program folder must not shift the step up from bin to the prefix.
    EXPECT_EQ(find("prefix/bin/", "work"), installed);
    const QString source = manual("src/docs/manual");
    EXPECT_EQ(find("src/build", "work"), source);
    // The program's own install comes before the working folder's copy.
    const QString working = manual("work/docs/manual");
    EXPECT_EQ(find("prefix/bin", "work"), installed);
    // No folder "elsewhere" exists, so nothing is found from the program's side and the working
    // folder's manual is used.
    EXPECT_EQ(find("elsewhere", "work"), working);
}

TEST(HelpTest, HighlightSetsTheContextAndF1AsksForHelp) {
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    auto m = NewClearedModel();
    SetFirstRunDefaults(m->defaults);
    FakeUi ui;
    MainWindow w(*m, "t", &ui);
    HelpKeyFilter help(*m, w.ui(), &w);
    // Installed on the application, the filter sees the key events of every window, including the
    // separate one created below.
    qApp->installEventFilter(&help);
    w.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&w));

    // Emits the action's hovered signal without opening a menu; the command itself is not run.
    w.qtUi().ActionOf(IDM_ZOOM_800)->hover();
    EXPECT_EQ(m->nHelpContext, IDM_ZOOM_800);

    w.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
    QTest::keyClick(&w, Qt::Key_F1);
    ASSERT_EQ(ui.helpRequests.size(), 1u);
    // The context still holds IDM_ZOOM_800, yet F1 in the main window asks for 0, as in the third
    // row of the first test's table.
    EXPECT_EQ(ui.helpRequests[0], 0);

    // Without a parent this is a top-level window of its own, so F1 here uses the stored context.
    QWidget tool;
    tool.show();
    tool.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&tool));
    QTest::keyClick(&tool, Qt::Key_F1);
    ASSERT_EQ(ui.helpRequests.size(), 2u);
    EXPECT_EQ(ui.helpRequests[1], IDM_ZOOM_800);
    qApp->removeEventFilter(&help);
}

// F1 where no browser shows the manual: a message says where its page is,
// also when the opener tells of its failure later; a manual that was not
// found is said so. A browser that takes the page gets no message.
TEST(HelpTest, WithoutABrowserAMessageSaysWhereTheManualIs) {
    const QUrl page = QUrl::fromLocalFile("/opt/vorda/manual/menus.html");
    std::function<void()> later;
    struct Case {
        const char* what;
        QUrl url;
        UrlOpener open;
        const char* said;  // null: no message
    };
    // An opener gets the page and a callback to run on failure. The first calls it at once, the
    // second never does, and the third must not be reached, since an empty URL has to be answered
    // before any opening is tried.
    const Case cases[] = {
        {"no browser", page, [](const QUrl&, std::function<void()> failed) { failed(); },
         "No web browser could show the manual. Open this file in a web "
         "browser:\n/opt/vorda/manual/menus.html"},
        {"a browser", page, [](const QUrl&, std::function<void()>) {}, nullptr},
        {"no manual", QUrl(), [](const QUrl&, std::function<void()>) { ADD_FAILURE() << "opened"; },
         "The manual was not found beside the program."},
    };
    for (const Case& c : cases) {
        // A new FakeUi for each case keeps the message counts from adding up.
        FakeUi ui;
        OpenManualOrSay(ui, c.url, c.open);
        if (!c.said) {
            EXPECT_TRUE(ui.messages.empty()) << c.what;
            continue;
        }
        ASSERT_EQ(ui.messages.size(), 1u) << c.what;
        EXPECT_EQ(ui.messages[0].text, c.said) << c.what;
        // The mask leaves only the button bits, so the icon may change without failing this check.
        EXPECT_EQ(ui.messages[0].uType & MB_BUTTONMASK, MB_OK) << c.what;
    }
    FakeUi ui;
    // This opener only stores the callback. It runs after OpenManualOrSay has returned, so it may
    // not refer to that call's locals, and ui must still be alive.
    OpenManualOrSay(ui, page, [&](const QUrl&, std::function<void()> failed) { later = failed; });
    EXPECT_TRUE(ui.messages.empty());
    // Calling an empty std::function would throw, so the test stops here if no callback was
    // passed.
    ASSERT_TRUE(later);
    later();
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("/opt/vorda/manual/menus.html"), std::string::npos);
}

// The desktop's opener on a desktop with no browser (the offscreen platform
// has none) reports the failure.
TEST(HelpTest, TheDesktopOpenerReportsThatNoBrowserTookThePage) {
    bool failed = false;
    OpenUrlOnDesktop(QUrl::fromLocalFile(QDir::tempPath() + "/no-such-manual/index.html"),
                     [&] { failed = true; });
    // Runs the event loop while it waits, because the failure may be reported after
    // OpenUrlOnDesktop has returned.
    QTRY_VERIFY(failed);
}
