#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/command_ids.h"
#include "app/document.h"
#include "app/view.h"
#include "input/core_details.h"
#include "input/raw_reader.h"
#include "input/tiff_reader.h"
#include "platform/device_context.h"
#include "platform/ui.h"
#include "render/geometry.h"
#include "render/text_boxes.h"

namespace fs = std::filesystem;

namespace {

std::string Lower(std::string s) {
    std::transform(s.begin(), s.end(), s.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return s;
}

// The regular files of a folder sorted by name; scanners on other systems
// may write the names in capitals, so callers match without case.
std::vector<fs::path> FilesOf(const std::string& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec))
        if (it->is_regular_file(ec)) files.push_back(it->path());
    std::sort(files.begin(), files.end());
    return files;
}

std::string FindNamed(const std::vector<fs::path>& files, const std::string& name) {
    for (const fs::path& f : files)
        if (Lower(f.filename().string()) == name) return f.string();
    return {};
}

std::string FindFirstRaw(const std::vector<fs::path>& files) {
    for (const fs::path& f : files)
        if (Lower(f.extension().string()) == ".raw") return f.string();
    return {};
}

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ec;
    const fs::path p = fs::absolute(folder, ec);
    return ec ? folder : p.lexically_normal().string();
}

// Lays the page out on the device as the window's last paint would have, so
// the title is placed against the same layout as on screen.
void LayOutPage(Model& m, DeviceContext& dc) {
    PageWindow window;
    window.rcClient = Rect{0, 0, dc.GetDeviceCaps(HORZRES), dc.GetDeviceCaps(VERTRES)};
    PageRender r;
    ComputePageGeometry(m, dc, window, r);
}

void FinishLoad(Model& m, Ui& ui, DeviceContext& dc, bool bRadiograph) {
    // Without the core details there is no new title to place.
    const bool details = ReadCoreDetails(m, ui);
    UpdateAfterLoad(m, ui, bRadiograph);
    if (details) PlaceMainTitle(m, dc);
}

}  // namespace

// Placed against the page as laid out for the section just set up (its
// length and margins), so that the title sits in the top margin.
void PlaceMainTitle(Model& m, DeviceContext& dc) {
    LayOutPage(m, dc);
    const DisplayState& d = m.display;
    m.display.rcMainTitle.top = PageYToUnits(m, d.nAreaTop / 2 - d.nTextHeight);
    DrawMainTitle(m, dc, 0);
}

int RunReadCommand(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc, int command) {
    if (command == IDM_READ_OPTICAL) {
        ReadTiffFile(m, ui, ImageKind::Optical);
        const bool details = ReadCoreDetails(m, ui);
        UpdateAfterLoad(m, ui, false);
        if (details) PlaceMainTitle(m, dc);
        ui.InvalidatePage();
        return 1;
    }
    if (command != IDM_READ_RADIOGRAPH && command != IDM_READ_RAW_HIGHRES && command != IDM_READ_RAW_MAXRES)
        return 0;
    if (!NewDocument(m, ui, printers)) return 0;
    const int ok = command == IDM_READ_RADIOGRAPH ? ReadTiffFile(m, ui, ImageKind::Radiograph)
                                                  : ReadRawRadiograph(m, ui, command == IDM_READ_RAW_MAXRES);
    // A raw read shows its image at 100 %, as New leaves the page for a TIFF read.
    if (command != IDM_READ_RADIOGRAPH) SetZoom(m, ui, nullptr, IDM_ZOOM_100);
    if (!ok) return 0;
    const bool details = ReadCoreDetails(m, ui);
    UpdateAfterLoad(m, ui, true);
    if (details) PlaceMainTitle(m, dc);
    ui.InvalidatePage();
    return 1;
}

int LoadSectionFolder(Model& m, Ui& ui, DeviceContext& dc, const std::string& folder) {
    NewDocument(m);
    const std::string where = AbsoluteFolder(folder);
    const std::vector<fs::path> files = FilesOf(where);

    bool loaded = false;
    const std::string tiff = FindNamed(files, "radiograph.tif");
    const std::string raw = tiff.empty() ? FindFirstRaw(files) : std::string();
    if (!tiff.empty() || !raw.empty()) {
        const int ok =
            !tiff.empty() ? ReadTiffPath(m, ui, ImageKind::Radiograph, tiff) : ReadRawPath(m, ui, false, raw);
        if (!ok) return 0;
        // The raw reader leaves the folder to its file dialog; the core
        // details are read from the folder of the image.
        SetLastFolder(m, where);
        FinishLoad(m, ui, dc, true);
        loaded = m.pCurRadiograph->nHeight > 0;
    }

    const std::string optical = FindNamed(files, "optical.tif");
    if (!optical.empty()) {
        ReadTiffPath(m, ui, ImageKind::Optical, optical);
        SetLastFolder(m, where);
        FinishLoad(m, ui, dc, false);
        loaded = loaded || m.pCurOptical->nHeight > 0;
    }

    if (!loaded) {
        ui.MessageBox("No radiograph or optical image could be read from the folder '" + where + "'", "Error",
                      MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    ui.InvalidatePage();
    return 1;
}
