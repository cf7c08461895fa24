// Tables of values against depth in a section's folder and from the menu
// commands that read one: each table's columns go into the current section.
#pragma once

#include <string>
#include <vector>

#include "app/document.h"
#include "model/model.h"

class Ui;

// What reading one table file gave.
struct TableFileRead {
    enum class Kind { Read, NotATable, Failed };
    Kind kind = Kind::NotATable;
    std::string reason;  // NotATable, Failed: why, with the line when there is one
    int nAdded = 0;      // Read: columns appended to the section
    int nLeftOut = 0;    // Read: columns that found no room
};

// Reads a table file and appends its columns to the current section
// (AddTableColumns). A file that cannot be opened or is no table at all
// (binary, no depth column, nothing but text) is NotATable; a table that
// does not parse is Failed.
TableFileRead ReadTableFile(Model& m, const std::string& path);

// The files of a folder that may hold tables, sorted by name: those ending
// .csv, .tsv or .txt (without case), leaving out document.txt, hidden files
// and the program's own profile tables.
std::vector<std::string> FolderTableFiles(const std::string& folder);

// The one message of a read that found no room for some columns.
std::string ColumnsLeftOutMessage(int leftOut);

// Reads every table of a section folder into the current section, after
// its images and core details. Files that are no tables are passed by; a
// table that fails is told through ui with its file, line and reason, and
// becomes a Refused problem. One message (also added to `notes`) tells of
// columns left out. The default plots are assigned when columns were added.
// Returns the number of columns added.
int ReadSectionTables(Model& m, Ui& ui, const std::string& folder, std::vector<FolderFileProblem>& problems,
                      std::vector<std::string>& notes);

// The table commands of the Element Data menu: IDM_READ_ELEMENT_DATA (the
// table's columns replace the data columns read so far), IDM_ADD_EXTERNAL_DATA,
// IDM_READ_BARTINGTON and IDM_READ_SURFACE_DATA (the columns are added to
// them). The user picks the file. Returns 1 when columns were read.
int RunReadTableCommand(Model& m, Ui& ui, int command);

// Menu state: the table commands can be chosen once a section is loaded.
void EnableTableCommands(Ui& ui, bool enabled);
// The same for the commands alone, leaving the popup as it is.
void EnableTableItems(Ui& ui, bool enabled);
