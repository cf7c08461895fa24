/*
 * Connects the window's command ids with the code that carries them out. RunCommand looks an id up
 * in one constant table and calls its handler, and the handlers share one signature so that they
 * fit that table. Most handlers only pass on the model, the user interface and whatever else the
 * work needs. Those that read sections also draw through a scratch image and, once the read
 * succeeds, bring the window's editing session into line with what is now loaded.
 */
#include "shell/commands.h"

#include <array>

#include "app/core_loader.h"
#include "app/data_plots.h"
#include "app/document.h"
#include "app/profile_command.h"
#include "app/table_files.h"
#include "app/view.h"
#include "interact/qt/annotation_dialogs.h"
#include "interact/qt/data_plots_dialog.h"
#include "interact/qt/placement_dialogs.h"
#include "output/print_progress.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_device_context.h"
#include "shell/about_dialog.h"
#include "shell/colour_dialog.h"
#include "shell/info_dialog.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "shell/save_image.h"
#include "shell/section_dialogs.h"

namespace {

// The id is left unnamed in handlers that have no use for it; the parameter stays because the
// table needs the same signature throughout.
void Exit(MainWindow& w, int) { w.close(); }

void New(MainWindow& w, int) { NewDocument(w.model(), w.ui(), w.printers()); }

// Serves the fixed zoom steps and the expand command alike; SetZoom tells them apart by the id.
void Zoom(MainWindow& w, int id) { SetZoom(w.model(), w.ui(), &w, id); }

void Overlay(MainWindow& w, int id) { ToggleOverlay(w.model(), w.ui(), id); }

void Read(MainWindow& w, int id) {
    // The image is declared before the device context that draws into it, so it is destroyed after
    // it. The other read handlers keep the same order.
    QImage scratch = w.page()->MakeScratchImage();
    QtDeviceContext dc(scratch);
    // A radiograph read starts a section; the optical read joins the one shown.
    const bool joins = id == IDM_READ_OPTICAL && w.sessionStore().IsOpen();
    // When the read reports false, the session is left alone. joins was taken before this call, so
    // it tells whether a session was open beforehand, whatever the read does.
    if (!RunReadCommand(w.model(), w.ui(), w.printers(), dc, id)) return;
    // Three outcomes: a radiograph read opens a session, an optical read with a session already
    // open applies that session again, and an optical read without one does neither.
    if (id != IDM_READ_OPTICAL)
        w.OpenSectionSession();
    else if (joins)
        w.ReapplySession();
}

void OpenFolder(MainWindow& w, int) {
    QImage scratch = w.page()->MakeScratchImage();
    QtDeviceContext dc(scratch);
    if (RunOpenSectionFolder(w.model(), w.ui(), w.printers(), dc, w.recentFolders())) w.OpenSectionSession();
}

// The id itself is passed on, not an index, so RunOpenRecentFolder has to work out which of the
// recent entries is meant.
void OpenRecent(MainWindow& w, int id) {
    QImage scratch = w.page()->MakeScratchImage();
    QtDeviceContext dc(scratch);
    if (RunOpenRecentFolder(w.model(), w.ui(), w.printers(), dc, w.recentFolders(), id))
        w.OpenSectionSession();
}

void ReadCore(MainWindow& w, int) {
    QImage scratch = w.page()->MakeScratchImage();
    QtDeviceContext dc(scratch);
    // A whole core drops the sessions kept so far and, unlike a single section, opens none here.
    if (RunReadCompleteCore(w.model(), w.ui(), w.printers(), dc)) w.ForgetCoreSessions();
}

void SectionRead(MainWindow& w, int id) {
    QImage scratch = w.page()->MakeScratchImage();
    QtDeviceContext dc(scratch);
    // The first section of a page is a section folder opened as such.
    if (!RunSectionCommand(w.model(), w.ui(), dc, id)) return;
    // Runs after each successful read, add or insert, and before a new session is opened.
    w.ForgetCoreSessions();
    // The count is taken after the command has run. Adding a section to an empty page gives 1 and
    // opens a session; adding another gives 2 and opens none here.
    if (w.model().display.nSections == 1) w.OpenSectionSession();
}

// Shared by the four table commands, with the id choosing the kind of table. It needs no scratch
// image, as RunReadTableCommand takes no device context.
void ReadTable(MainWindow& w, int id) { RunReadTableCommand(w.model(), w.ui(), id); }

// Saving, reverting, discarding, undo and redo belong to the window, which holds the session;
// these handlers only give them the table's signature.
void SaveData(MainWindow& w, int) { w.SaveSessionData(); }
void Revert(MainWindow& w, int) { w.RevertSession(); }
void Discard(MainWindow& w, int) { w.DiscardSession(); }
void Undo(MainWindow& w, int) { w.UndoSession(); }
void Redo(MainWindow& w, int) { w.RedoSession(); }

void ExportProfile(MainWindow& w, int) { RunExportProfile(w.model(), w.ui()); }
void SaveImage(MainWindow& w, int) { RunSaveImage(w); }
void CopyToClipboard(MainWindow& w, int) { CopyPageToClipboard(w); }
void SaveCsv(MainWindow& w, int) { RunSaveDataCsv(w.model(), w.ui()); }

void DeletePoints(MainWindow& w, int) {
    // The page is redrawn only when the call reports a change, so a command that deletes nothing
    // costs no repaint.
    if (DeleteBandPoints(w.model())) w.ui().InvalidatePage();
}

void Print(MainWindow& w, int id) {
    // The page widget's current size in its own pixels goes along as a rectangle from the origin;
    // the id separates printing from writing a PDF.
    const QSize size = w.page()->size();
    RunPrintCommand(w, w.printSystem(), Rect{0, 0, size.width(), size.height()}, id);
}

// The entry of a dialog's command: brings the open one forward or opens it.
template <class D>
void Dialog(MainWindow& w, int id) {
    // The id is handed to the dialog as well as choosing it, so one class can serve several
    // commands: ItemDialogQt stands for both kinds of region and both kinds of line.
    OpenDialog<D>(w, id);
}

// The image tools: contrast, placement and data region dialogs.
template <void (*Open)(DialogHost&)>
void Tool(MainWindow& w, int) {
    // The opener is a template argument, so each tool becomes a plain function of the table's
    // type. The id is dropped because the opener already names the tool.
    Open(w);
}

// A new command needs an entry here, or RunCommand will not find it. The array's length follows
// from the entries. The recent folders take eight consecutive ids with one entry each, so a longer
// list needs more entries as well.
constexpr std::array kCommands{
    CommandEntry{IDM_READ_OPTICAL, Read},
    CommandEntry{IDM_READ_RADIOGRAPH, Read},
    CommandEntry{IDM_READ_RAW_HIGHRES, Read},
    CommandEntry{IDM_READ_RAW_MAXRES, Read},
    CommandEntry{IDM_OPEN_SECTION_FOLDER, OpenFolder},
    CommandEntry{IDM_EXPORT_PROFILE, ExportProfile},
    CommandEntry{IDM_READ_COMPLETE_CORE, ReadCore},
    CommandEntry{IDM_READ_SECTION, SectionRead},
    CommandEntry{IDM_ADD_SECTION, SectionRead},
    CommandEntry{IDM_INSERT_SECTION, SectionRead},
    CommandEntry{IDM_SELECT, Dialog<SelectSectionDialog>},
    CommandEntry{IDM_SECTION_CORRECTION, Dialog<SectionCorrectionDialog>},
    CommandEntry{IDM_SAVE_CSV, SaveCsv},
    CommandEntry{IDM_DELETE_POINTS, DeletePoints},
    CommandEntry{IDM_DATA_PLOTS, Dialog<DataPlotsDialog>},
    CommandEntry{IDM_RECENT_FOLDER_FIRST + 0, OpenRecent},
    CommandEntry{IDM_RECENT_FOLDER_FIRST + 1, OpenRecent},
    CommandEntry{IDM_RECENT_FOLDER_FIRST + 2, OpenRecent},
    CommandEntry{IDM_RECENT_FOLDER_FIRST + 3, OpenRecent},
    CommandEntry{IDM_RECENT_FOLDER_FIRST + 4, OpenRecent},
    CommandEntry{IDM_RECENT_FOLDER_FIRST + 5, OpenRecent},
    CommandEntry{IDM_RECENT_FOLDER_FIRST + 6, OpenRecent},
    CommandEntry{IDM_RECENT_FOLDER_FIRST + 7, OpenRecent},
    CommandEntry{IDM_READ_ELEMENT_DATA, ReadTable},
    CommandEntry{IDM_ADD_EXTERNAL_DATA, ReadTable},
    CommandEntry{IDM_READ_BARTINGTON, ReadTable},
    CommandEntry{IDM_READ_SURFACE_DATA, ReadTable},
    CommandEntry{IDM_SAVE_DATA, SaveData},
    CommandEntry{IDM_REVERT_SESSION, Revert},
    CommandEntry{IDM_DISCARD_SESSION, Discard},
    CommandEntry{IDM_UNDO, Undo},
    CommandEntry{IDM_REDO, Redo},
    CommandEntry{IDM_EXIT, Exit},
    CommandEntry{IDM_NEW, New},
    CommandEntry{IDM_ZOOM_100, Zoom},
    CommandEntry{IDM_ZOOM_200, Zoom},
    CommandEntry{IDM_ZOOM_400, Zoom},
    CommandEntry{IDM_ZOOM_800, Zoom},
    CommandEntry{IDM_ZOOM_1600, Zoom},
    CommandEntry{IDM_ZOOM_3200, Zoom},
    CommandEntry{IDM_EXPAND_REGION, Zoom},
    CommandEntry{IDM_OVERLAY_OR, Overlay},
    CommandEntry{IDM_OVERLAY_AND, Overlay},
    CommandEntry{IDM_ABOUT, Dialog<AboutDialog>},
    CommandEntry{IDM_PRINT, Print},
    CommandEntry{IDM_PRINT_PDF, Print},
    CommandEntry{IDM_SAVE_IMAGE, SaveImage},
    CommandEntry{IDM_COPY_CLIPBOARD, CopyToClipboard},
    CommandEntry{IDM_COLOUR_SETUP, Dialog<ColourDialog>},
    CommandEntry{IDM_EDIT_INFO, Dialog<InfoDialog>},
    CommandEntry{IDM_MAIN_TITLE, Dialog<TitleDialog>},
    CommandEntry{IDM_SECTION_TITLE, Dialog<TitleDialog>},
    CommandEntry{IDM_TEXT, Dialog<TextFieldDialog>},
    CommandEntry{IDM_HREGION, Dialog<ItemDialogQt>},
    CommandEntry{IDM_VREGION, Dialog<ItemDialogQt>},
    CommandEntry{IDM_HLINE, Dialog<ItemDialogQt>},
    CommandEntry{IDM_VLINE, Dialog<ItemDialogQt>},
    CommandEntry{IDM_OPTICAL_CONTRAST, Tool<OpenOpticalContrastTool>},
    CommandEntry{IDM_OPTICAL_SIZE, Tool<OpenOpticalSizeTool>},
    CommandEntry{IDM_RADIOGRAPH_CONTRAST, Tool<OpenRadiographContrastTool>},
    CommandEntry{IDM_RADIOGRAPH_SIZE, Tool<OpenRadiographSizeTool>},
    CommandEntry{IDM_DATA_REGION, Tool<OpenDataRegionTool>},
};

}  // namespace

// The span points at a constant with static lifetime, so callers may keep it.
std::span<const CommandEntry> CommandTable() { return kCommands; }

// The first entry with the id runs and the search ends there, so a second entry for the same id
// would not be reached. An id that is not in the table does nothing and reports nothing.
void RunCommand(MainWindow& w, int id) {
    for (const CommandEntry& c : kCommands)
        if (c.id == id) {
            c.run(w, id);
            return;
        }
}
