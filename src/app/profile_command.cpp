/*
 * Saves the current section's data table as CSV under a name the user picks. Both commands first
 * check that there is something to export, then share SaveTable, which asks for the path, computes
 * the table, formats it and writes it.
 */
#include "app/profile_command.h"

#include <cstdint>
#include <filesystem>

#include "app/profile_data.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/ui.h"

namespace {

int SaveTable(Model& m, Ui& ui, const char* caption, const char* suffix, int helpContext) {
    OpenFileRequest request;
    request.title = caption;
    request.filters = {{"CSV files (*.csv)", "*.csv"}, {"All files (*.*)", "*.*"}};
    const std::filesystem::path folder(m.defaults.szLastFolder);
    request.initialFolder = folder.string();
    const std::string name = folder.filename().string();
    // A last folder of /data/core7 suggests "core7-profile.csv"; a path with no final name, such
    // as one ending in '/', falls back to "section".
    request.initialName = (name.empty() ? std::string("section") : name) + suffix;
    m.nHelpContext = helpContext;  // F1 in the dialog
    std::string path;
    // Asked first, so a cancelled dialog returns before the plot data is recomputed.
    if (!ui.GetSaveFileName(request, path)) return 0;

    const DataCsvTable table = ComputeDataTable(m);
    if (!table.bPoints) return 0;
    const std::string text = FormatDataCsv(table);
    if (!WriteFileReplacing(path, reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        ui.MessageBox("Could not write the file '" + FileNameForDisplay(path) + "'", caption,
                      MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}

}  // namespace

int RunExportProfile(Model& m, Ui& ui) {
    if (m.pCurRadiograph->nHeight <= 0) return 0;
    return SaveTable(m, ui, kExportProfileCaption, "-profile.csv", IDM_EXPORT_PROFILE);
}

int RunSaveDataCsv(Model& m, Ui& ui) {
    if (m.pCurSection->nPoints <= 0) return 0;
    return SaveTable(m, ui, kSaveCsvCaption, "-data.csv", IDM_SAVE_CSV);
}
