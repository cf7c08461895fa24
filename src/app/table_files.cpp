/*
 * Turns csv, tsv and txt files into data columns of the current section, for a whole folder or for
 * one file picked from a menu command. Both paths go through ReadTableFile, which appends after
 * the columns counted by m.display.nElementCount and sorts the outcome into Read, NotATable or
 * Failed. The folder path passes over NotATable silently, while a command reports it. Once columns
 * are in, ColumnsChanged assigns the plots and asks for their recomputation.
 */
#include "app/table_files.h"

#include <algorithm>
#include <filesystem>
#include <string_view>
#include <utility>

#include "app/data_plots.h"
#include "app/profile_data.h"
#include "input/data_table.h"
#include "input/file_bytes.h"
#include "model/text_encoding.h"
#include "platform/command_ids.h"
#include "platform/ui.h"

namespace fs = std::filesystem;

namespace {

// Compares in lower case, so DATA.CSV passes. The name alone decides: the program's own profile
// tables pass here too and are turned away by their content in ReadTableFile.
bool IsTableName(const std::string& name) {
    const std::string lower = LowerAscii(name);
    if (lower.empty() || lower[0] == '.' || lower == "document.txt") return false;
    const fs::path p(lower);
    const std::string ext = p.extension().string();
    return ext == ".csv" || ext == ".tsv" || ext == ".txt";
}

// Skips a UTF-8 byte order mark first, which would otherwise hide the match. A text shorter than
// the head simply compares unequal.
bool IsProfileTable(std::string_view text) {
    if (text.size() >= 3 && text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
    return text.substr(0, std::string_view(kProfileCsvHeadStart).size()) == kProfileCsvHeadStart ||
           IsProgramCsvHead(text);
}

std::string FailureMessage(const std::string& path, const std::string& reason) {
    return "The table '" + FileNameForDisplay(fs::path(path).filename().string()) +
           "' could not be read: " + reason;
}

// The same rows serve the command lookup, the file dialog and the enabling of menu items.
struct TableCommand {
    int id;
    const char* caption;
    const char* filter;
    bool replaces;
};

constexpr TableCommand kTableCommands[] = {
    {IDM_READ_ELEMENT_DATA, "Read Element Data", "Element data tables (*.csv;*.tsv;*.txt)", true},
    {IDM_ADD_EXTERNAL_DATA, "Add External Data", "Data tables (*.csv;*.tsv;*.txt)", false},
    {IDM_READ_BARTINGTON, "Read Bartington data", "Bartington data (*.csv;*.tsv;*.txt)", false},
    {IDM_READ_SURFACE_DATA, "Read Surface Data file", "Surface data files (*.csv;*.tsv;*.txt)", false},
};

const TableCommand* FindTableCommand(int command) {
    for (const TableCommand& c : kTableCommands)
        if (c.id == command) return &c;
    return nullptr;
}

// After columns were added: the plots take them and are computed anew.
void ColumnsChanged(Model& m) {
    AssignDefaultPlots(m);
    m.display.bRecalcPlots = 1;
}

}  // namespace

TableFileRead ReadTableFile(Model& m, const std::string& path) {
    TableFileRead r;
    FileBytes file(m.pReadBuffer);
    switch (file.LoadHead(path)) {
        case FileBytes::Result::CannotOpen:
            // kind keeps its default NotATable here, so a folder read passes over the file without
            // a message.
            r.reason = "could not be opened";
            return r;
        case FileBytes::Result::NoMemory:
            r.kind = TableFileRead::Kind::Failed;
            r.reason = "too large to be read";
            return r;
        case FileBytes::Result::Ok:
            break;
    }
    // Tested on the head alone and before the size limit, so a huge profile table is passed by as
    // NotATable and not reported as Failed.
    if (IsProfileTable(std::string_view(file.text(), file.resident))) {
        r.reason = "a profile table of this program";
        return r;
    }
    if (file.size > kMaxTableFileBytes) {
        r.kind = TableFileRead::Kind::Failed;
        r.reason = "larger than 256 MB";
        return r;
    }
    if (!file.LoadRest()) {
        r.kind = TableFileRead::Kind::Failed;
        r.reason = "too large to be read";
        return r;
    }
    DataTable table;
    TableError error;
    // The clamp keeps the free room, kMaxElements - used, from going negative and wrapping to a
    // huge std::size_t in the call below.
    const int used = std::clamp(m.display.nElementCount, 0, kMaxElements);
    if (!ParseDataTable(std::string_view(file.text(), file.size), std::size_t(kMaxElements - used), table,
                        error)) {
        r.kind = error.bLooksLikeTable ? TableFileRead::Kind::Failed : TableFileRead::Kind::NotATable;
        r.reason = TableErrorText(error);
        return r;
    }
    r.kind = TableFileRead::Kind::Read;
    // `used` was taken before this call because the file names below go to the columns from there
    // on: with 5 columns used and 3 added, entries 5 to 7.
    r.nAdded = AddTableColumns(m, table, r.nLeftOut);
    // The data table written out names each column's file.
    for (int e = used; e < used + r.nAdded && e < kMaxElements; ++e)
        m.display.sElementSource[std::size_t(e)] = fs::path(path).filename().string();
    return r;
}

std::vector<std::string> FolderTableFiles(const std::string& folder) {
    std::vector<std::string> paths;
    for (std::string& path : FolderFiles(folder)) {
        // The error_code form does not throw: a path whose status cannot be had is left out.
        std::error_code ec;
        if (IsTableName(fs::path(path).filename().string()) && fs::is_regular_file(path, ec))
            paths.push_back(std::move(path));
    }
    return paths;
}

std::string ColumnsLeftOutMessage(int leftOut) {
    // Two of the slots are not counted as data columns; RunReadTableCommand keeps the same number
    // when it replaces.
    return "A section holds " + std::to_string(kMaxElements - 2) +
           " data columns: " + std::to_string(leftOut) + (leftOut == 1 ? " column" : " columns") +
           " of the tables were left out";
}

int ReadSectionTables(Model& m, Ui& ui, const std::string& folder, std::vector<FolderFileProblem>& problems,
                      std::vector<std::string>& notes) {
    if (m.pCurSection->nPoints <= 0) return 0;
    int added = 0, leftOut = 0;
    for (const std::string& path : FolderTableFiles(folder)) {
        const TableFileRead r = ReadTableFile(m, path);
        // NotATable matches neither branch and leaves no trace; a failed table does not stop the
        // ones after it.
        if (r.kind == TableFileRead::Kind::Failed) {
            ui.MessageBox(FailureMessage(path, r.reason), kSectionFolderCaption, MB_OK | MB_ICONEXCLAMATION);
            problems.push_back(
                {FolderFileProblem::Kind::Refused, fs::path(path).filename().string(), r.reason});
        } else if (r.kind == TableFileRead::Kind::Read) {
            added += r.nAdded;
            leftOut += r.nLeftOut;
        }
    }
    if (leftOut > 0) {
        const std::string text = ColumnsLeftOutMessage(leftOut);
        ui.MessageBox(text, kSectionFolderCaption, MB_OK | MB_ICONINFORMATION);
        notes.push_back(text);
    }
    if (added > 0) ColumnsChanged(m);
    return added;
}

int RunReadTableCommand(Model& m, Ui& ui, int command) {
    const TableCommand* c = FindTableCommand(command);
    if (!c || m.pCurSection->nPoints <= 0) return 0;
    OpenFileRequest request;
    request.title = c->caption;
    request.filters = {{c->filter, "*.csv;*.tsv;*.txt"}, {"All files (*.*)", "*.*"}};
    request.initialFolder = DetailsFolder(m);
    m.nHelpContext = command;  // F1 in the dialog
    std::string path;
    if (!ui.GetOpenFileName(request, path)) return 0;

    // The columns read so far stay until the new table has been read.
    const int before = m.display.nElementCount;
    // ReadTableFile takes its start and its free room from this count, so with 7 columns the new
    // ones begin at index 2. Its failing returns come before AddTableColumns, which is why putting
    // 7 back is enough to restore the old columns.
    if (c->replaces) m.display.nElementCount = std::min(before, 2);
    const TableFileRead r = ReadTableFile(m, path);
    if (r.kind != TableFileRead::Kind::Read) {
        m.display.nElementCount = before;
        ui.MessageBox(FailureMessage(path, r.reason), c->caption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (r.nLeftOut > 0)
        ui.MessageBox(ColumnsLeftOutMessage(r.nLeftOut), c->caption, MB_OK | MB_ICONINFORMATION);
    ColumnsChanged(m);
    ui.InvalidatePage();
    return 1;
}

void EnableTableCommands(Ui& ui, bool enabled) {
    ui.EnableMenuPosition(MENU_POS_ELEMENT_DATA, enabled);
    EnableTableItems(ui, enabled);
}

void EnableTableItems(Ui& ui, bool enabled) {
    for (const TableCommand& c : kTableCommands) ui.EnableMenuItem(c.id, enabled);
}
