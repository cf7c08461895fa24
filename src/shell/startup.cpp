/*
 * Takes the program from its command line to its exit code. RunProgram answers the version, help,
 * usage error and export modes itself and creates a QApplication only for the window mode.
 * RunStartedProgram then owns the model, the window and the help filter for the length of the
 * event loop, with InitApplication building the window in between. A start-up step that fails
 * returns null or kStartFailedExitCode, and the event loop is not entered.
 */
#include "shell/startup.h"

#include <stdlib.h>

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <filesystem>
#include <new>

#include "app/core_loader.h"
#include "app/document.h"
#include "app/recent_folders.h"
#include "model/settings.h"
#include "output/batch_export.h"
#include "output/command_line.h"
#include "output/page_export.h"
#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_text.h"
#include "platform/qt/qt_ui.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "shell/resources.h"

namespace {

constexpr const char* kDefaultCaption = "Error";

// Qt wants a runtime folder and warns on standard error when the session has
// none (a root shell, a batch job). Without XDG_RUNTIME_DIR the program makes
// a private one for the run (mode 0700) and removes it at exit, so the
// command line export prints only its own messages.
class PrivateRuntimeFolder {
public:
    // Leaves path_ empty when the variable is already set or no folder could be made; the run then
    // goes on with the environment as it was.
    PrivateRuntimeFolder() {
        if (!qEnvironmentVariableIsEmpty("XDG_RUNTIME_DIR")) return;
        std::error_code ec;
        std::string tmpl = (std::filesystem::temp_directory_path(ec) / "vorda-plot-runtime-XXXXXX").string();
        // ec is tested first, so mkdtemp is not tried without a temporary folder. mkdtemp writes
        // the real name over the six X in tmpl.
        if (ec || !::mkdtemp(tmpl.data())) return;
        path_ = tmpl;
        qputenv("XDG_RUNTIME_DIR", QByteArray::fromStdString(path_));
    }
    // path_ is set only when this object made the folder, so a folder supplied by the session is
    // not removed.
    ~PrivateRuntimeFolder() {
        if (path_.empty()) return;
        std::error_code ec;
        std::filesystem::remove_all(path_, ec);
        qunsetenv("XDG_RUNTIME_DIR");
    }
    PrivateRuntimeFolder(const PrivateRuntimeFolder&) = delete;
    PrivateRuntimeFolder& operator=(const PrivateRuntimeFolder&) = delete;

private:
    std::string path_;
};

}  // namespace

bool CreateFirstRunFiles(Model& m, const std::string& folder) {
    if (!DefaultsFileMissing(folder)) return false;
    SetFirstRunSettings(m);
    WriteSettings(m, folder);
    return true;
}

std::unique_ptr<MainWindow> InitApplication(Model& m, Ui& ui, Ui* prompter) {
    if (!ReadStartSettings(m, ui)) return nullptr;
    InitResources();
    if (!AllocateModel(m)) {
        ui.MessageBox("Ran out of memory", kDefaultCaption, MB_OK);
        return nullptr;
    }
    StartNewDocument(m);
    const QString szTitle = LoadResourceString(IDS_TITLE);
    SetText(m.szTitle, FromQString(szTitle));
    std::unique_ptr<MainWindow> w(new (std::nothrow) MainWindow(m, szTitle, prompter));
    if (!w) {
        ui.MessageBox("Could not create hMainWnd", kDefaultCaption, MB_OK);
        return nullptr;
    }
    const QString manual = FindManualFolder();
    // The manual's folder is looked up once and captured by value, since the resolver outlives
    // this function's locals.
    w->qtUi().SetHelpResolver([manual](int id) { return HelpUrlForContext(manual, id); });
    w->qtUi().SetCursor(CursorKind::Arrow);
    LoadRecentFolders(w->recentFolders(), w->ui());
    return w;
}

// The model is made first and so destroyed last, after the filter and the window that refer to it.
// The settings files are written before InitApplication, which reads them.
int RunStartedProgram(Ui& startUi, Ui* prompter, const std::string& sectionFolder,
                      const std::function<void(MainWindow&)>& started) {
    std::unique_ptr<Model> m(new (std::nothrow) Model);
    if (!m) {
        startUi.MessageBox("Ran out of memory", kDefaultCaption, MB_OK);
        return kStartFailedExitCode;
    }
    CreateFirstRunFiles(*m);
    std::unique_ptr<MainWindow> w = InitApplication(*m, startUi, prompter);
    if (!w) return kStartFailedExitCode;

    HelpKeyFilter help(*m, w->ui(), w.get());
    qApp->installEventFilter(&help);
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    // Closing the last window must not end the event loop: readyToQuit does, with kQuitExitCode.
    // The old setting is put back after the loop for the caller's QApplication.
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(w.get(), &MainWindow::readyToQuit, qApp, [] { QCoreApplication::exit(kQuitExitCode); });

    w->show();
    ApplyStartResets(*m);
    if (!sectionFolder.empty()) LoadFolderIntoWindow(*w, sectionFolder);
    // An empty function, which RunProgram passes, would throw if called.
    if (started) started(*w);
    const int code = QCoreApplication::exec();
    qApp->removeEventFilter(&help);
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    return code;
}

void LoadFolderIntoWindow(MainWindow& w, const std::string& folder) {
    // dc is built on scratch, so scratch is declared first and outlives it.
    QImage scratch = w.page()->MakeScratchImage();
    QtDeviceContext dc(scratch);
    // A folder of section folders with no images of its own is a core.
    if (IsCoreFolder(folder)) {
        OpenCoreFolder(w.model(), w.ui(), w.printers(), dc, folder);
        w.ForgetCoreSessions();
        w.FollowSection();
    } else if (OpenRecordedFolder(w.model(), w.ui(), w.printers(), dc, w.recentFolders(), folder)) {
        w.OpenSectionSession();
    }
    w.ui().InvalidatePage();
}

int RunProgram(int argc, char** argv) {
    // The command line is read before any Qt object exists: the modes
    // without a window need no display, and the batch export forks its jobs
    // from a process without Qt.
    const ProgramRequest request = ReadProgramRequest(argc, argv);
    switch (request.mode) {
        case ProgramMode::Version:
            std::fputs(VersionText().c_str(), stdout);
            return 0;
        case ProgramMode::Help:
            std::fputs(ExportHelpText().c_str(), stdout);
            return 0;
        case ProgramMode::UsageError:
            std::fprintf(stderr, "vorda-plot: %s\n%sTry 'vorda-plot --help' for more.\n",
                         TerminalText(request.error).c_str(), UsageText().c_str());
            return kUsageExitCode;
        case ProgramMode::Export:
        case ProgramMode::BatchExport: {
            // Lives until the command has returned, since the return value is worked out before
            // locals are destroyed.
            const PrivateRuntimeFolder runtime;
            return request.mode == ProgramMode::Export ? RunExportCommand(argc, argv)
                                                       : RunBatchExport(argc, argv);
        }
        case ProgramMode::Window:
            break;
    }
    // Qt ends the process when its platform finds no display; say so instead.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        // Reached only when all three variables are empty; QT_QPA_PLATFORM=offscreen, for
        // instance, goes on without a display.
        std::fputs(
            "vorda-plot: no display for the window (DISPLAY is not set); --export writes a page "
            "without one\n",
            stderr);
        return kStartFailedExitCode;
    }
    const PrivateRuntimeFolder runtime;
    // Qt is given the program name alone, so it does not read the options that ReadProgramRequest
    // handled. QApplication keeps a reference to this count, so the variable must live as long as
    // app.
    int qtArgc = 1;
    QApplication app(qtArgc, argv);
    QtUi startUi;
    return RunStartedProgram(startUi, nullptr, request.folder, nullptr);
}
