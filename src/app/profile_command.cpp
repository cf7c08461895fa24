/*
 * Asks for a file name and writes the current section's profile table there as CSV. The
 * radiograph's height is tested before the dialog opens, and the complete text exists in memory
 * before the file is touched.
 */
#include "app/profile_command.h"

#include <cstdint>
#include <filesystem>

#include "app/profile_data.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/ui.h"

int RunExportProfile(Model& m, Ui& ui) {
    if (m.pCurRadiograph->nHeight <= 0) return 0;
    OpenFileRequest request;
    request.title = kExportProfileCaption;
    request.filters = {{"CSV files (*.csv)", "*.csv"}, {"All files (*.*)", "*.*"}};
    const std::filesystem::path folder(m.defaults.szLastFolder);
    request.initialFolder = folder.string();
    // A folder ending in '/' has an empty last part and gives "section-profile.csv"; "/data/core7"
    // gives "core7-profile.csv".
    const std::string name = folder.filename().string();
    request.initialName = (name.empty() ? std::string("section") : name) + "-profile.csv";
    m.nHelpContext = IDM_EXPORT_PROFILE;  // F1 in the dialog
    std::string path;
    if (!ui.GetSaveFileName(request, path)) return 0;

    const ProfileTable table = ComputeProfileTable(m);
    // The table also needs a width above 0, which the height test at the top does not cover.
    if (!table.bRadiograph) return 0;
    const std::string text = FormatProfileCsv(table);
    if (!WriteFileReplacing(path, reinterpret_cast<const uint8_t*>(text.data()), text.size())) {
        ui.MessageBox("Could not write the file '" + FileNameForDisplay(path) + "'", kExportProfileCaption,
                      MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    return 1;
}
