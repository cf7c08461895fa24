// The reset and after-load steps of a document, the menu state they set, and
// reading a whole section folder the way the menu commands read it.
#pragma once

#include <string>
#include <vector>

#include "app/session.h"
#include "app/session_store.h"
#include "model/model.h"

class Ui;
class PrinterList;
class DeviceContext;

inline constexpr const char* kUnsavedChangesQuestion = "Do you want to continue without saving changes made?";

// New without a window (start-up): clears the model without asking and
// without touching the menu. Returns 1.
int NewDocument(Model& m);

// The settings of a first run in memory, as the first-run files hold them:
// the first-run defaults, a zero element table and a zero misc block.
void SetFirstRunSettings(Model& m);

// The resets made on every start once the window exists: no plots, both
// images shown, and the ten plot elements, divisors and norms at 0.
void ApplyStartResets(Model& m);

// Reads the settings files of `folder` as start-up does; 0 after telling the
// user when the program must not start.
int ReadStartSettings(Model& m, Ui& ui, const std::string& folder = "");
// New at start-up: the model cleared, the last core details' scanner
// coordinates kept for the settings file.
void StartNewDocument(Model& m);

// The state the window starts from, reached without a window and without
// writing a file: the settings of `folder` (the first-run values when its
// defaults.def is missing), the model cleared, the start resets made.
// Returns 0 when the settings cannot be read (the user has been told).
int PrepareStartState(Model& m, Ui& ui, const std::string& folder = "");

// New with a window: asks when there are unsaved changes (any answer but Yes
// returns 0 and changes nothing), frees the images, clears the model, asks
// for a repaint and resets the menu. Returns 1 when the model was cleared.
int NewDocument(Model& m, Ui& ui, PrinterList& printers);

// Turns a freshly read image into a displayable section: data points, depths,
// section length, tick spacing, the plot, and the menus.
void UpdateAfterLoad(Model& m, Ui& ui, bool bRadiograph);

// The depth step per data point in mm that a step size text gives: its
// leading integer in micrometres when the text holds a space and that integer
// is not 0, else 1 mm.
double StepFromStepSize(const char* szStepSize);

// The tick spacing in mm of the depth scale for a section of the given length.
int TickSpacingForLength(double fLength);

// True when a printer name contains "PDF" (case-sensitive). Every installed
// printer is looked at, however long the list.
bool FindPdfPrinter(const std::vector<std::string>& names);

// Menu state after New (positions 1 to 8 greyed, titles and print items).
void ResetMenusForNew(Ui& ui, bool bPdfPrinter);
// Menu state after a load: positions 1, 2, 6, 8, and 3 or 4 by the image.
void EnableMenusAfterLoad(Ui& ui, bool bRadiograph);

// Places the main title in the top margin and measures its box on a device
// (the step that follows ReadCoreDetails).
void PlaceMainTitle(Model& m, DeviceContext& dc);

// The four read commands IDM_READ_OPTICAL, IDM_READ_RADIOGRAPH,
// IDM_READ_RAW_HIGHRES and IDM_READ_RAW_MAXRES: the user picks the file. A
// radiograph read starts with New (a declined question cancels it) and stops
// when the reader fails; the optical read goes on to the core details and the
// after-load step whatever the reader gave. dc is the window's page, laid out
// by its last paint. Returns 1 when the command ran to its end.
int RunReadCommand(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc, int command);

// A file of a section folder that a folder read did not take.
struct FolderFileProblem {
    enum class Kind { NotFound, CannotOpen, Refused };
    Kind kind = Kind::NotFound;
    // The file's name in the folder; "radiograph.tif (or radiograph.png, or a *.raw file)" for a
    // radiograph that is not there.
    std::string name;
    // "not found", why the file could not be opened, or the reader's message.
    std::string reason;
};

// What reading the files of a section folder gave.
struct SectionFolderRead {
    std::string folder;                       // absolute, without a trailing '/'
    bool bLoaded = false;                     // at least one image was read
    std::vector<FolderFileProblem> problems;  // radiograph, photograph, core details, tables
    std::vector<std::string> notes;           // what the user was told besides (columns left out)
    // A file that is there could not be opened or was refused.
    bool AnyRefused() const;
};

// The folder as an absolute path without a trailing '/', so that its name
// (the file label, the recent list, the folder above it) is the last part.
std::string AbsoluteFolder(const std::string& folder);

// What a path given as a section folder is: a folder (with or without
// images), nothing, a file, or a folder with no image of its own whose
// subfolders (to two levels, hidden ones left out) hold section images.
enum class FolderKind { Section, Missing, File, HoldsSections };
FolderKind CheckSectionFolder(const std::string& folder);

// Reads a section folder as the menu commands would: radiograph.tif, else the
// first *.raw (by name) at HighRes, then optical.tif, each followed by the
// core details, the main title placement on dc and the after-load step. The
// model is cleared first. A refused radiograph stops only its own step; the
// photograph is read all the same, and the section's file label then names
// the photograph. Then every table of the folder is read into the section
// (ReadSectionTables). The readers' messages go to ui; a missing document.txt is
// no message but one of the problems. Returns 1 when at least one image was
// read; 0 when none was (the user was told). `read`, when given, receives
// what each file gave.
int LoadSectionFolder(Model& m, Ui& ui, DeviceContext& dc, const std::string& folder,
                      SectionFolderRead* read = nullptr);

// The one step that reads a section folder's files into the current section
// (the radiograph, the photograph, document.txt after each, the title
// placement and the after-load step), without New first: what
// LoadSectionFolder and Open Section Folder do after clearing the model, and
// what a core's read does for each of its sections. A missing document.txt
// is no message but one of the problems.
SectionFolderRead ReadSectionFiles(Model& m, Ui& ui, DeviceContext& dc, const std::string& folder);

// Which session the read of a section applies after its files: its own (the
// window and the exports), none, or one session's presentation parts for
// every section (the exports' template).
struct SessionUse {
    enum class Kind { Own, None, Template };
    Kind kind = Kind::Own;
    std::string templatePath;  // Template: the file, as the messages name it
    std::string templateText;  // Template: its text
};

// What applying a section's session gave.
struct SectionSession {
    enum class State { None, Applied, Unreadable };
    State state = State::None;  // None: the section has no session, or none was asked for
    SessionLocation location;   // Own: where the section's session is kept
    std::string path;           // the file read (Applied, Unreadable)
    SessionRead read;           // what the read adjusted and the keys it carried
};

// The step after a section's files are read: applies its session (or the
// template) so that what the user set wins over what the load computed. The
// session is looked for where SessionLocationFor keeps it and, when that is
// under dataHome and holds none, in the folder itself (a folder that became
// read-only keeps its session). Nothing is written. A session that cannot be
// read or is no session changes nothing; `messages` then gets one line naming
// the file and the reason. A session that had to be adjusted to fit gets one
// line naming what was adjusted. `folder` is the absolute folder the load
// read (SectionFolderRead::folder); dataHome as SessionDataHome gives it.
// The images are mapped again when the session changed their limits.
SectionSession ApplySectionSession(Model& m, const std::string& folder, const std::string& dataHome,
                                   const SessionUse& use, std::vector<std::string>& messages);

// The paths of a folder's names that are no folders, sorted. A name that
// cannot be opened (a link whose target is gone, a FIFO) is kept: the
// readers refuse to open anything but a regular file, and the folder read
// then says why it was not read.
std::vector<std::string> FolderFiles(const std::string& folder);

// The files of a section folder the folder commands read (full paths, empty
// when missing; names matched without case, the first *.raw by name):
// radiographTif is radiograph.tif, else radiograph.png; optical is the first
// of optical.tif, .png, .jpg and .jpeg. A name
// there that is no folder counts, even when it cannot be opened (a link whose
// target is gone): its read then tells why.
struct SectionFolderFiles {
    std::string radiographTif, raw, optical, document;
};
SectionFolderFiles FindSectionFiles(const std::string& folder);

inline constexpr const char* kSectionFolderCaption = "Open Section Folder";

struct RecentFolderList;

// "Open Section Folder" on a chosen folder (also the folder named on the
// command line): a path that is a file or a folder of section folders is
// refused with a message before anything changes; then New with its question
// (declined: 0, nothing changed) and the files read as LoadSectionFolder
// reads them. A refused file has shown its reader's message; files missing or
// that cannot be opened (and document.txt) are listed in one message at the
// end. Returns 1 when at least one image was read.
int OpenSectionFolder(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc, const std::string& folder);
// The same, and a folder that gave an image goes to the top of the recent list.
int OpenRecordedFolder(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc, RecentFolderList& recent,
                       const std::string& folder);
// IDM_OPEN_SECTION_FOLDER: the folder dialog (starting beside the last
// section's folder), then OpenRecordedFolder. 0 when cancelled.
int RunOpenSectionFolder(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc,
                         RecentFolderList& recent);
// A recent-folder entry (IDM_RECENT_FOLDER_FIRST + i): a folder that no
// longer exists is taken off the list after a message; others are opened.
int RunOpenRecentFolder(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc, RecentFolderList& recent,
                        int command);
