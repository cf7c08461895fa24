// The main window under a real window manager (Xvfb and openbox, through
// tests/support/run_under_wm.sh): the stored rectangle is the frame's, so
// the title bar opens on the screen, the window moves by its title bar, and
// a close by the window manager stores the frame where the next run opens it.
#include <gtest/gtest.h>

#include <QApplication>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTest>
#include <QTimer>
#include <functional>
#include <memory>

#include "app/document.h"
#include "model/settings.h"
#include "output/print_progress.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "platform/qt/qt_ui.h"
#include "platform/qt/tool_dialog.h"
#include "shell/main_window.h"
#include "test_support.h"

namespace {

bool UnderWindowManager() {
    return QGuiApplication::platformName() == "xcb" && qEnvironmentVariableIsSet("VORDA_TEST_WM");
}

QString RunTool(const QString& program, const QStringList& args) {
    QProcess p;
    p.start(program, args);
    p.waitForFinished(10000);
    return QString::fromLocal8Bit(p.readAllStandardOutput());
}

int XwininfoField(const QString& text, const char* name) {
    const QRegularExpression re(QString("%1:\\s*(-?\\d+)").arg(QRegularExpression::escape(name)));
    const QRegularExpressionMatch match = re.match(text);
    return match.hasMatch() ? match.captured(1).toInt() : -100000;
}

// The frame's rectangle as the X server has it: the client's absolute
// position less its offset inside the window manager's frame.
QRect XFrameRect(WId id, QRect& client) {
    const QString info = RunTool("xwininfo", {"-id", QString::number(id)});
    client = QRect(XwininfoField(info, "Absolute upper-left X"), XwininfoField(info, "Absolute upper-left Y"),
                   XwininfoField(info, "Width"), XwininfoField(info, "Height"));
    const QString extents = RunTool("xprop", {"-id", QString::number(id), "_NET_FRAME_EXTENTS"});
    const QRegularExpressionMatch e =
        QRegularExpression("=\\s*(\\d+),\\s*(\\d+),\\s*(\\d+),\\s*(\\d+)").match(extents);
    if (!e.hasMatch()) return QRect();
    const int left = e.captured(1).toInt(), right = e.captured(2).toInt(), top = e.captured(3).toInt(),
              bottom = e.captured(4).toInt();
    return QRect(client.left() - left, client.top() - top, client.width() + left + right,
                 client.height() + top + bottom);
}

std::unique_ptr<Model> FirstRunModel() {
    auto m = std::make_unique<Model>();
    if (!AllocateModel(*m)) return nullptr;
    SetFirstRunDefaults(m->defaults);
    ClearModel(*m);
    return m;
}

void Xdotool(const QStringList& args) { QProcess::execute("xdotool", args); }

}  // namespace

TEST(WindowFrameTest, TheFrameOpensOnScreenMovesByItsTitleBarAndIsStoredOnClose) {
    if (!UnderWindowManager()) VORDA_SKIP_MISSING("no window manager: Xvfb and openbox run this test");
    for (const char* tool : {"xwininfo", "xprop", "xdotool"})
        if (QStandardPaths::findExecutable(tool).isEmpty()) VORDA_SKIP_MISSING(tool << " is not installed");
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    FakeUi ui;
    std::unique_ptr<Model> m = FirstRunModel();
    ASSERT_NE(m, nullptr);
    auto w = std::make_unique<MainWindow>(*m, "Vorda frame test", &ui);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));

    // The first-run rectangle (5, 5) 1000 x 700 is the frame's: the title bar
    // is on the screen and the client is smaller by the frame.
    QTRY_COMPARE(w->frameGeometry(), QRect(5, 5, 1000, 700));
    QRect client;
    QTRY_COMPARE(XFrameRect(w->winId(), client), QRect(5, 5, 1000, 700));
    EXPECT_GT(client.top(), 5);  // a title bar above the client
    EXPECT_EQ(client, w->geometry());

    // A drag on the title bar moves the window.
    const QPoint title(client.center().x(), (5 + client.top()) / 2);
    Xdotool({"mousemove", QString::number(title.x()), QString::number(title.y())});
    Xdotool({"mousedown", "1"});
    for (int step = 1; step <= 4; ++step)
        Xdotool(
            {"mousemove", QString::number(title.x() + 30 * step), QString::number(title.y() + 15 * step)});
    Xdotool({"mouseup", "1"});
    QTRY_COMPARE(w->frameGeometry(), QRect(125, 65, 1000, 700));
    QTRY_COMPARE(XFrameRect(w->winId(), client), QRect(125, 65, 1000, 700));

    // Alt+F4 is the window manager's close: WM_DELETE_WINDOW, then the shutdown.
    QSignalSpy ended(w.get(), &MainWindow::readyToQuit);
    Xdotool({"windowfocus", "--sync", QString::number(w->winId())});
    QTRY_VERIFY(w->isActiveWindow());
    Xdotool({"key", "alt+F4"});
    QTRY_COMPARE(ended.count(), 1);
    const std::vector<uint8_t> bytes = ReadBytes(dir.file("defaults.def"));
    ASSERT_EQ(bytes.size(), std::size_t(kDefaultsSize));
    DefaultsRecord saved;
    DecodeDefaults(bytes.data(), saved);
    EXPECT_EQ(QRect(saved.nWindowX, saved.nWindowY, saved.nWindowWidth, saved.nWindowHeight),
              QRect(125, 65, 1000, 700));
    w.reset();

    // The next run opens its frame at the stored rectangle.
    std::unique_ptr<Model> next = FirstRunModel();
    ASSERT_NE(next, nullptr);
    DecodeDefaults(bytes.data(), next->defaults);
    auto again = std::make_unique<MainWindow>(*next, "Vorda frame test", &ui);
    again->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(again.get()));
    QTRY_COMPARE(again->frameGeometry(), QRect(125, 65, 1000, 700));
    QTRY_COMPARE(XFrameRect(again->winId(), client), QRect(125, 65, 1000, 700));
}

// A dialog asks the window manager for a title and a close button only, and
// is titled with its own caption. The window manager offers closing and
// moving and, these two being of a fixed size, no maximising; openbox still
// draws its minimise and maximise buttons, whatever the hints say.
TEST(WindowFrameTest, DialogsHaveTheirCaptionAndNoMinimiseOrMaximise) {
    if (!UnderWindowManager()) VORDA_SKIP_MISSING("no window manager: Xvfb and openbox run this test");
    if (QStandardPaths::findExecutable("xprop").isEmpty()) VORDA_SKIP_MISSING("xprop is not installed");
    TempDir dir;
    ScopedWorkingFolder cwd(dir.path());
    FakeUi ui;
    std::unique_ptr<Model> m = FirstRunModel();
    ASSERT_NE(m, nullptr);
    auto w = std::make_unique<MainWindow>(*m, "Vorda frame test", &ui);
    w->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(w.get()));
    struct Case {
        const char* caption;
        std::function<QWidget*()> open;
    };
    const Case cases[] = {
        {"Colour and Data SetUp",
         [&]() -> QWidget* {
             w->OnCommand(IDM_COLOUR_SETUP);
             return FindOpenDialog(w.get(), IDM_COLOUR_SETUP);
         }},
        {"Printing",
         [&]() -> QWidget* {
             auto* d = new PrintProgressDialog(*w, IDM_PRINT_PDF, nullptr);
             d->ShowFirst();
             return d;
         }},
    };
    for (const Case& c : cases) {
        QWidget* d = c.open();
        ASSERT_NE(d, nullptr) << c.caption;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d)) << c.caption;
        const QString id = QString::number(d->winId());
        // openbox lists what it allows once it manages the window.
        QString actions;
        QTRY_VERIFY((actions = RunTool("xprop", {"-id", id, "_NET_WM_ALLOWED_ACTIONS"})).contains("CLOSE"));
        EXPECT_TRUE(actions.contains("_NET_WM_ACTION_MOVE")) << actions.toStdString();
        EXPECT_FALSE(actions.contains("MAXIMIZE")) << c.caption << ": " << actions.toStdString();
        // The title bar's buttons as the window asks for them (Motif hints:
        // flags, functions, decorations): title and close, no minimise or
        // maximise button.
        const QString hints = RunTool("xprop", {"-id", id, "_MOTIF_WM_HINTS"});
        const QRegularExpressionMatch mwm =
            QRegularExpression("=\\s*(0x[0-9a-f]+),\\s*(0x[0-9a-f]+),\\s*(0x[0-9a-f]+)").match(hints);
        ASSERT_TRUE(mwm.hasMatch()) << c.caption << ": " << hints.toStdString();
        constexpr unsigned kFunctionsGiven = 1, kDecorationsGiven = 2, kFuncMinimise = 8, kFuncMaximise = 16,
                           kFuncClose = 32, kDecorTitle = 8, kDecorMinimise = 32, kDecorMaximise = 64;
        const unsigned flags = mwm.captured(1).toUInt(nullptr, 16),
                       functions = mwm.captured(2).toUInt(nullptr, 16),
                       decorations = mwm.captured(3).toUInt(nullptr, 16);
        EXPECT_EQ(flags & (kFunctionsGiven | kDecorationsGiven), kFunctionsGiven | kDecorationsGiven)
            << c.caption;
        EXPECT_EQ(functions & (kFuncMinimise | kFuncMaximise | kFuncClose), kFuncClose) << c.caption;
        EXPECT_EQ(decorations & (kDecorTitle | kDecorMinimise | kDecorMaximise), kDecorTitle) << c.caption;
        EXPECT_TRUE(RunTool("xprop", {"-id", id, "_NET_WM_NAME"}).contains(QString("\"%1\"").arg(c.caption)))
            << c.caption;
        d->close();
        QApplication::processEvents();
    }
}

// A message box with an empty caption has an empty title bar; Qt would name
// an untitled window after the program.
TEST(WindowFrameTest, AMessageBoxWithAnEmptyCaptionIsNotNamedAfterTheProgram) {
    if (!UnderWindowManager()) VORDA_SKIP_MISSING("no window manager: Xvfb and openbox run this test");
    if (QStandardPaths::findExecutable("xprop").isEmpty()) VORDA_SKIP_MISSING("xprop is not installed");
    QWidget owner;
    owner.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&owner));
    QtUi ui(&owner);
    struct Case {
        const char* caption;
        const char* shown;  // _NET_WM_NAME as xprop prints it
    };
    const Case cases[] = {{"", "\" \""}, {"Error", "\"Error\""}};
    for (const Case& c : cases) {
        QString name;
        bool seen = false;
        QTimer::singleShot(0, [&] {
            QTRY_VERIFY(qobject_cast<QMessageBox*>(QApplication::activeModalWidget()));
            QMessageBox* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
            ASSERT_TRUE(QTest::qWaitForWindowExposed(box));
            name = RunTool("xprop", {"-id", QString::number(box->winId()), "_NET_WM_NAME"});
            seen = true;
            box->accept();
        });
        ui.MessageBox("A region number should be selected first.", c.caption, MB_OK);
        ASSERT_TRUE(seen) << c.caption;
        EXPECT_TRUE(name.trimmed().endsWith(QString("= ") + c.shown))
            << c.caption << ": " << name.toStdString();
        EXPECT_FALSE(name.contains(QCoreApplication::applicationName())) << name.toStdString();
    }
}
