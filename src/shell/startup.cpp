#include "shell/startup.h"

#include <QApplication>
#include <QImage>
#include <cstdio>
#include <new>

#include "app/document.h"
#include "model/settings.h"
#include "output/page_export.h"
#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_ui.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "shell/resources.h"

namespace {

constexpr const char* kDefaultCaption = "Error";

bool DefaultsFileOpens(const std::string& folder) {
    const std::string path = folder.empty() ? kDefaultsFile : folder + "/" + kDefaultsFile;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    std::fclose(f);
    return true;
}

}  // namespace

bool CreateFirstRunFiles(Model& m, const std::string& folder) {
    if (DefaultsFileOpens(folder)) return false;
    SetFirstRunSettings(m);
    WriteSettings(m, folder);
    return true;
}

std::unique_ptr<MainWindow> InitApplication(Model& m, Ui& ui, Ui* prompter) {
    m.elements = ElementTable{};
    m.defaults = DefaultsRecord{};
    if (!ReadSettings(m, ui)) return nullptr;
    InitResources();
    if (!AllocateModel(m)) {
        ui.MessageBox("Ran out of memory", kDefaultCaption, MB_OK);
        return nullptr;
    }
    NewDocument(m);
    const QString szTitle = LoadResourceString(IDS_TITLE);
    SetText(m.szTitle, szTitle.toStdString());
    std::unique_ptr<MainWindow> w(new (std::nothrow) MainWindow(m, szTitle, prompter));
    if (!w) {
        ui.MessageBox("Could not create hMainWnd", kDefaultCaption, MB_OK);
        return nullptr;
    }
    const QString manual = FindManualFolder();
    w->qtUi().SetHelpResolver([manual](int id) { return HelpUrlForContext(manual, id); });
    w->qtUi().SetCursor(CursorKind::Arrow);
    return w;
}

int RunStartedProgram(Ui& startUi, Ui* prompter, const std::string& sectionFolder,
                      const std::function<void(MainWindow&)>& started) {
    std::unique_ptr<Model> m(new (std::nothrow) Model);
    if (!m) {
        startUi.MessageBox("Ran out of memory", kDefaultCaption, MB_OK);
        return 0;
    }
    CreateFirstRunFiles(*m);
    std::unique_ptr<MainWindow> w = InitApplication(*m, startUi, prompter);
    if (!w) return 0;

    HelpKeyFilter help(*m, w->ui(), w.get());
    qApp->installEventFilter(&help);
    const bool quitOnLast = QGuiApplication::quitOnLastWindowClosed();
    QGuiApplication::setQuitOnLastWindowClosed(false);
    QObject::connect(w.get(), &MainWindow::shutDown, qApp, [] { QCoreApplication::exit(kQuitExitCode); });

    w->show();
    ApplyStartResets(*m);
    if (!sectionFolder.empty()) LoadFolderIntoWindow(*w, sectionFolder);
    if (started) started(*w);
    const int code = QCoreApplication::exec();
    qApp->removeEventFilter(&help);
    QGuiApplication::setQuitOnLastWindowClosed(quitOnLast);
    return code;
}

void LoadFolderIntoWindow(MainWindow& w, const std::string& folder) {
    QImage scratch = w.page()->MakeScratchImage();
    QtDeviceContext dc(scratch);
    LoadSectionFolder(w.model(), w.ui(), dc, folder);
    w.ui().InvalidatePage();
}

int RunProgram(int argc, char** argv) {
    if (IsExportCommand(argc, argv)) return RunExportCommand(argc, argv);
    QApplication app(argc, argv);
    QtUi startUi;
    const QStringList args = QCoreApplication::arguments();
    const std::string folder = args.size() > 1 ? args[1].toStdString() : std::string();
    return RunStartedProgram(startUi, nullptr, folder, nullptr);
}
