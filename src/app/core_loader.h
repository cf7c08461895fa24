// A whole core: the section folders of a core folder read into the sections
// of the store, one after the other, each through the one section load step
// (its files, document.txt and its session), and the window's commands that
// read, add, insert and select sections.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "app/document.h"
#include "model/model.h"

class Ui;
class DeviceContext;
class PrinterList;

inline constexpr const char* kCoreCaption = "Read Complete Core";

// One section folder of a core folder, with the keys that order it.
struct CoreFolderEntry {
    std::string folder;   // absolute
    std::string name;     // the folder's own name
    std::string section;  // document.txt's section column; empty without one
    bool bStart = false;  // document.txt gave a start coordinate
    float fStart = 0;     // mm
};

// The section folders of a core folder: the folders one level down (hidden
// ones and links left out) that hold a section image, ordered by their
// section (as numbers when both are numbers, else as text; a folder without
// one after those with one), then their start coordinate, then their name.
std::vector<CoreFolderEntry> FindCoreSections(const std::string& core);

// Whether a folder is a core: it holds no section image of its own and at
// least one folder one level down does.
bool IsCoreFolder(const std::string& folder);

// What reading a core gave.
struct CoreRead {
    std::string folder;                        // the core folder, absolute
    std::vector<SectionFolderRead> sections;   // per section read, in section order
    std::vector<std::string> leftOut;          // section folders beyond the store's twelve
    std::vector<std::string> sessionMessages;  // one line per session unreadable or adjusted
    bool bAnySessionUnreadable = false;
    int nRead = 0;  // sections that gave an image
};

// Reads section folder `folder` into slot s of the store (s <= nSections,
// below kMaxSections) through the one section load step and its session
// (`use`, under dataHome). Slot s is cleared first. The page-wide settings
// (titles, text fields, the data region, the plot scales and choices: what
// the model holds once for the page) stay those of the sections read
// before; for the first section they are its own. nSections grows to
// cover s; s becomes the current section. A folder that gave no image
// leaves the slot empty and returns false.
bool ReadSectionIntoSlot(Model& m, Ui& ui, DeviceContext& dc, const std::string& folder, int s,
                         const SessionUse& use, const std::string& dataHome, SectionFolderRead& read,
                         std::vector<std::string>& sessionMessages, bool* sessionUnreadable = nullptr);

// After the sections are in place: section 0 current, the page's span over
// the whole core, the plots to be computed.
void FinishCoreLoad(Model& m, int current = 0);

// Reads a core folder into a cleared model (New without a question):
// its section folders in order into sections 0, 1, 2, ..., at most
// kMaxSections; those beyond are left out and listed in `read`. A section
// folder that gives no image takes no slot. Returns the number of sections read.
int LoadCoreFolder(Model& m, Ui& ui, DeviceContext& dc, const std::string& core, const SessionUse& use,
                   const std::string& dataHome, CoreRead& read);

// The one message naming the section folders left out; empty when none.
std::string LeftOutMessage(const std::vector<std::string>& leftOut);
// The one message naming the sections that overlap in depth; empty when none.
std::string OverlapMessage(const Model& m);

// The window's core commands. Each returns 1 when the model changed.
// IDM_READ_COMPLETE_CORE: New with its question, the folder dialog (or
// `folder` when given), the core read, and one summary message.
int OpenCoreFolder(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc, const std::string& folder);
int RunReadCompleteCore(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc);
// IDM_READ_SECTION (replace the current section), IDM_ADD_SECTION (append)
// and IDM_INSERT_SECTION (before the current one): the folder dialog, then
// the section read into its slot.
int RunSectionCommand(Model& m, Ui& ui, DeviceContext& dc, int command);
// Makes section s (0 .. nSections - 1) current; the tools then act on it.
bool SelectSection(Model& m, Ui& ui, int s);
// Sets the current section's start depth correction (mm, within
// ±kMaxCorrectionMm) and stores it in the section's session (under dataHome
// when its folder cannot be written); false when it could not be stored.
inline constexpr float kMaxCorrectionMm = 100000.0f;
bool SetSectionCorrection(Model& m, Ui& ui, float mm, const std::string& dataHome);

// The Select dialog's list: one entry per section, its title, start depth
// and folder name; the current section is the selected entry.
std::vector<std::string> SectionListEntries(const Model& m);
// The Section Correction dialog's edit as shown, and a typed value read as
// "%f" reads it (false: no number, nothing changes).
std::string CorrectionText(const Model& m);
bool ReadCorrectionText(const std::string& text, float& mm);

// What StoreCoreSectionWork would write for the current section now; empty
// when the section has no folder. The first section's text holds the
// page-wide settings too.
std::string CoreSectionSessionText(const Model& m, const std::string& dataHome);
// The page-wide settings of a core page (the titles, text fields, data
// region, Y scales and plot choices: every key but the sections' own and the
// expanded interval) over the first section's session file; empty when that
// section has no folder.
std::string CorePageSessionText(const Model& m, const std::string& dataHome);
// Keeps them in the first section's session, leaving its other keys as they
// are; `lastText` as for StoreCoreSectionWork. With the first section current
// StoreCoreSectionWork writes them and this does nothing.
bool StoreCorePageWork(const Model& m, const std::string& dataHome, std::string& lastText);
// Keeps the current section's own work (IsSectionOwnKey) in its session,
// leaving the file's other keys as they are: the page-wide parts the model
// holds now may be another section's. `lastText` is what this section's file
// was last given (empty: nothing yet); nothing is written while the work is
// unchanged. False when the file could not be written; the caller keeps
// bChangesMade, so New and closing ask before the work goes.
bool StoreCoreSectionWork(Model& m, const std::string& dataHome, std::string& lastText);

// The state of a core page for Undo and Redo: every section's own work and
// the page-wide settings in one text. The current section stays current.
std::string CoreStateText(Model& m);
// Sets every section and the page to a state CoreStateText gave (a section
// beyond those in use is passed by); false for a text that is no such state.
bool ApplyCoreStateText(Model& m, std::string_view text);
// The name of the change from one core state to the next, as
// SessionChangeName names it: the page's first, then the sections' in order.
std::string CoreStateChangeName(std::string_view before, std::string_view after);

// Menu state of the section commands: Add, Insert and Read once a section is
// read (Add and Insert while the store has room), Select and Section
// Correction with more than one section.
void ShowSectionMenus(const Model& m, Ui& ui);
