/*
 * Locates the HTML manual on disk, maps a command or dialog id to one of its pages, and turns an
 * F1 press into a help request. The two halves don't call each other: the key filter ends by
 * handing a topic number to the Ui, while the folder search and the URL lookup work on paths
 * alone. The topic comes from the model's nHelpContext, which MainWindow's menu callback sets and
 * never resets to 0, so an old command id can linger there.
 */
#include "shell/help.h"

#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QKeyEvent>
#include <QMenu>
#include <QWidget>

#include "model/model.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"
#include "platform/ui.h"

namespace {

// The manual's page and anchor for each group of commands.
struct HelpTopic {
    // Menu command ids and a dialog id (IDD_Y_SCALE) share this column, so their numbers must not
    // collide.
    int id;
    // File name and anchor joined by "#"; HelpUrlForContext splits them there.
    const char* page;
};

// Lookup is by exact id, so each recent-folder slot needs its own row. An id without a row gets
// the contents page.
constexpr HelpTopic kTopics[] = {
    {IDM_READ_OPTICAL, "menus.html#file"},
    {IDM_READ_RADIOGRAPH, "menus.html#file"},
    {IDM_READ_RAW_HIGHRES, "menus.html#file"},
    {IDM_READ_RAW_MAXRES, "menus.html#file"},
    {IDM_NEW, "menus.html#file"},
    {IDM_PRINT, "printing.html#print"},
    {IDM_PRINT_PDF, "printing.html#pdf"},
    {IDM_SAVE_IMAGE, "printing.html#save-image"},
    {IDM_COPY_CLIPBOARD, "printing.html#clipboard"},
    {IDM_EXIT, "menus.html#file"},
    {IDM_OPEN_SECTION_FOLDER, "folders.html#open"},
    {IDM_EXPORT_PROFILE, "folders.html#profile"},
    {IDM_RECENT_FOLDER_FIRST + 0, "folders.html#recent"},
    {IDM_RECENT_FOLDER_FIRST + 1, "folders.html#recent"},
    {IDM_RECENT_FOLDER_FIRST + 2, "folders.html#recent"},
    {IDM_RECENT_FOLDER_FIRST + 3, "folders.html#recent"},
    {IDM_RECENT_FOLDER_FIRST + 4, "folders.html#recent"},
    {IDM_RECENT_FOLDER_FIRST + 5, "folders.html#recent"},
    {IDM_RECENT_FOLDER_FIRST + 6, "folders.html#recent"},
    {IDM_RECENT_FOLDER_FIRST + 7, "folders.html#recent"},
    {IDM_ZOOM_100, "menus.html#zoom"},
    {IDM_ZOOM_200, "menus.html#zoom"},
    {IDM_ZOOM_400, "menus.html#zoom"},
    {IDM_ZOOM_800, "menus.html#zoom"},
    {IDM_ZOOM_1600, "menus.html#zoom"},
    {IDM_ZOOM_3200, "menus.html#zoom"},
    {IDM_EXPAND_REGION, "menus.html#expand"},
    {IDM_OPTICAL_CONTRAST, "images.html#optical-contrast"},
    {IDM_OPTICAL_SIZE, "images.html#optical-size"},
    {IDM_RADIOGRAPH_CONTRAST, "images.html#radiograph-contrast"},
    {IDM_RADIOGRAPH_SIZE, "images.html#radiograph-size"},
    {IDM_DATA_REGION, "images.html#data-region"},
    {IDM_OVERLAY_OR, "menus.html#overlay"},
    {IDM_OVERLAY_AND, "menus.html#overlay"},
    {IDM_HREGION, "annotating.html#regions"},
    {IDM_VREGION, "annotating.html#regions"},
    {IDM_HLINE, "annotating.html#lines"},
    {IDM_VLINE, "annotating.html#lines"},
    {IDM_MAIN_TITLE, "annotating.html#titles"},
    {IDM_SECTION_TITLE, "annotating.html#titles"},
    {IDM_TEXT, "annotating.html#text"},
    {IDM_EDIT_INFO, "settings.html#information"},
    {IDM_COLOUR_SETUP, "settings.html#colours"},
    {IDM_ABOUT, "menus.html#about"},
    {IDD_Y_SCALE, "annotating.html#yscale"},
    {IDM_READ_ELEMENT_DATA, "data-tracks.html#reading"},
    {IDM_ADD_EXTERNAL_DATA, "data-tracks.html#reading"},
    {IDM_READ_BARTINGTON, "data-tracks.html#reading"},
    {IDM_READ_SURFACE_DATA, "data-tracks.html#reading"},
    {IDM_DATA_PLOTS, "data-tracks.html#data-plots"},
    {IDM_DELETE_POINTS, "data-tracks.html#data-plots"},
    {IDM_SAVE_CSV, "data-tracks.html#csv-out"},
    {IDM_SAVE_DATA, "sessions.html#save"},
    {IDM_REVERT_SESSION, "sessions.html#revert"},
    {IDM_DISCARD_SESSION, "sessions.html#discard"},
    {IDM_UNDO, "sessions.html#undo"},
    {IDM_READ_COMPLETE_CORE, "core.html#read"},
    {IDM_READ_SECTION, "core.html#sections"},
    {IDM_ADD_SECTION, "core.html#sections"},
    {IDM_INSERT_SECTION, "core.html#sections"},
    {IDM_SELECT, "core.html#select"},
    {IDM_SECTION_CORRECTION, "core.html#correction"},
    {IDM_REDO, "sessions.html#undo"},
};

bool HoldsManual(const QString& folder) { return QFileInfo::exists(folder + "/index.html"); }

}  // namespace

QString FindManualFolder() {
    return FindManualFolderFrom(QCoreApplication::applicationDirPath(), QDir::currentPath());
}

QString FindManualFolderFrom(const QString& programFolder, const QString& workingFolder) {
    // The first folder that holds index.html wins, so a manual near the program takes precedence
    // over one in the working folder. VORDA_MANUAL_DIR is joined to the literal before it at
    // compile time and must itself be a string literal.
    const QString candidates[] = {
        programFolder + "/docs/manual",
        programFolder + "/../docs/manual",
        programFolder + "/../" VORDA_MANUAL_DIR,
        workingFolder + "/docs/manual",
    };
    // The path is tested as built, then tidied: "/opt/v/bin/../docs/manual" is returned as
    // "/opt/v/docs/manual".
    for (const QString& c : candidates)
        if (HoldsManual(c)) return QDir::cleanPath(c);
    return QString();
}

QUrl HelpUrlForContext(const QString& manualFolder, int contextId) {
    // Without this, an empty folder would give paths at the file system root, such as
    // "/index.html".
    if (manualFolder.isEmpty()) return QUrl();
    QString page = "index.html";
    // The loop runs to the end, so if an id had two rows the later one would win.
    if (contextId > 0)
        for (const HelpTopic& t : kTopics)
            if (t.id == contextId) page = ToQString(t.page);
    // "menus.html#zoom" gives "menus.html" and "zoom"; plain "index.html" gives an empty anchor,
    // and no fragment is set.
    const QString file = page.section('#', 0, 0);
    const QString anchor = page.section('#', 1);
    // A page absent from this manual falls back to the contents page, without the anchor.
    if (!QFileInfo::exists(manualFolder + "/" + file))
        return QUrl::fromLocalFile(manualFolder + "/index.html");
    // The fragment is set separately because fromLocalFile would take a "#" as part of the file
    // name.
    QUrl url = QUrl::fromLocalFile(manualFolder + "/" + file);
    if (!anchor.isEmpty()) url.setFragment(anchor);
    return url;
}

int HelpTopicForRequest(bool onMenuItem, bool inMainWindow, int nHelpContext) {
    // An open menu outranks any context id. Otherwise an id counts only outside the main window:
    // with id 40, a dialog gets 40 and the main window 0.
    if (onMenuItem) return -1;
    if (nHelpContext > 0 && !inMainWindow) return nHelpContext;
    return 0;
}

bool HelpKeyFilter::eventFilter(QObject* watched, QEvent* event) {
    // The type test must come first, since only a key event may be cast to QKeyEvent.
    if (event->type() != QEvent::KeyPress || static_cast<QKeyEvent*>(event)->key() != Qt::Key_F1)
        return QObject::eventFilter(watched, event);
    // Other popups, such as a combo box's list, are not a QMenu and don't block help.
    const bool onMenuItem = qobject_cast<QMenu*>(QApplication::activePopupWidget()) != nullptr;
    QWidget* active = QApplication::activeWindow();
    // With no active window the press is treated as the main window's and asks for the contents
    // page.
    const bool inMainWindow = !active || active == mainWindow_;
    const int topic = HelpTopicForRequest(onMenuItem, inMainWindow, m_.nHelpContext);
    if (topic >= 0) ui_.ShowHelp(topic);
    // F1 is consumed even when the topic is -1, so the watched object never sees it.
    return true;
}
