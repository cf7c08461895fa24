#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/recent_folders.h"
#include "app/view.h"
#include "input/core_details.h"
#include "input/file_bytes.h"
#include "input/raw_reader.h"
#include "input/tiff_reader.h"
#include "platform/command_ids.h"
#include "platform/device_context.h"
#include "platform/printing.h"
#include "platform/ui.h"
#include "render/geometry.h"
#include "render/text_boxes.h"

namespace fs = std::filesystem;

namespace {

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
        if (LowerAscii(f.filename().string()) == name) return f.string();
    return {};
}

std::string FindFirstRaw(const std::vector<fs::path>& files) {
    for (const fs::path& f : files)
        if (LowerAscii(f.extension().string()) == ".raw") return f.string();
    return {};
}

// The folder as an absolute path without a trailing '/', so that its name
// (the file label, the recent list, the folder above it) is the last part.
std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec);
    if (ec) return folder;
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p.string();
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
        ui.MessageBox("No radiograph or optical image could be read from the folder '" +
                          FileNameForDisplay(where) + "'",
                      "Error", MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    ui.InvalidatePage();
    return 1;
}

namespace {

// Passes everything on to the user, except the core details' "not found"
// warning: the folder command lists a missing document.txt in its summary.
class FolderReadUi : public Ui {
public:
    explicit FolderReadUi(Ui& ui) : ui_(ui) {}
    int MessageBox(std::string_view text, std::string_view caption, unsigned uType) override {
        if (text == kCoreDetailsMissingMessage) {
            bDocumentMissing = true;
            return IDOK;
        }
        return ui_.MessageBox(text, caption, uType);
    }
    bool GetOpenFileName(const OpenFileRequest& r, std::string& p) override {
        return ui_.GetOpenFileName(r, p);
    }
    bool GetSaveFileName(const OpenFileRequest& r, std::string& p) override {
        return ui_.GetSaveFileName(r, p);
    }
    bool GetFolderName(const OpenFileRequest& r, std::string& p) override { return ui_.GetFolderName(r, p); }
    void ShowHelp(int id) override { ui_.ShowHelp(id); }
    void SetCursor(CursorKind c) override { ui_.SetCursor(c); }
    void InvalidatePage() override { ui_.InvalidatePage(); }
    void EnableMenuItem(int id, bool on) override { ui_.EnableMenuItem(id, on); }
    void EnableMenuPosition(int pos, bool on) override { ui_.EnableMenuPosition(pos, on); }
    void CheckMenuItem(int id, bool on) override { ui_.CheckMenuItem(id, on); }
    void SetMenuItemText(int id, std::string_view text) override { ui_.SetMenuItemText(id, text); }

    bool bDocumentMissing = false;

private:
    Ui& ui_;
};

// A file's name as the messages show it.
std::string NameOf(const std::string& path) { return FileNameForDisplay(fs::path(path).filename().string()); }

}  // namespace

SectionFolderFiles FindSectionFiles(const std::string& folder) {
    const std::vector<fs::path> files = FilesOf(folder);
    SectionFolderFiles f;
    f.radiographTif = FindNamed(files, "radiograph.tif");
    f.raw = FindFirstRaw(files);
    f.optical = FindNamed(files, "optical.tif");
    f.document = FindNamed(files, "document.txt");
    return f;
}

int OpenSectionFolder(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc, const std::string& folder) {
    if (!NewDocument(m, ui, printers)) return 0;
    const std::string where = AbsoluteFolder(folder);
    const SectionFolderFiles files = FindSectionFiles(where);
    FolderReadUi readUi(ui);
    std::vector<std::string> skipped;

    bool loaded = false;
    const std::string& radiograph = !files.radiographTif.empty() ? files.radiographTif : files.raw;
    if (radiograph.empty()) {
        skipped.push_back("radiograph.tif (or a *.raw file): not found");
    } else {
        const bool tiff = !files.radiographTif.empty();
        const int ok = tiff ? ReadTiffPath(m, readUi, ImageKind::Radiograph, radiograph)
                            : ReadRawPath(m, readUi, false, radiograph);
        // A raw read shows its image at 100 %, as the menu command does.
        if (!tiff) SetZoom(m, ui, nullptr, IDM_ZOOM_100);
        // A refused radiograph stops only its own step, as its menu command
        // would; the photograph is read next all the same.
        if (ok) {
            SetLastFolder(m, where);
            FinishLoad(m, readUi, dc, true);
            loaded = m.pCurRadiograph->nHeight > 0;
            if (!loaded) skipped.push_back(NameOf(radiograph) + ": could not be opened");
        }
    }

    if (files.optical.empty()) {
        skipped.push_back("optical.tif: not found");
    } else {
        const int ok = ReadTiffPath(m, readUi, ImageKind::Optical, files.optical);
        SetLastFolder(m, where);
        FinishLoad(m, readUi, dc, false);
        const bool read = m.pCurOptical->nHeight > 0;
        loaded = loaded || read;
        if (ok && !read) skipped.push_back(NameOf(files.optical) + ": could not be opened");
    }
    if (files.document.empty() || readUi.bDocumentMissing) skipped.push_back("document.txt: not found");

    std::string text = loaded ? "The folder '" + FileNameForDisplay(where) + "' was read without these files:"
                              : "No radiograph or optical image could be read from the folder '" +
                                    FileNameForDisplay(where) + "'";
    for (const std::string& line : skipped) text += "\n" + line;
    if (!loaded || !skipped.empty())
        ui.MessageBox(text, kSectionFolderCaption,
                      MB_OK | (loaded ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
    ui.InvalidatePage();
    return loaded ? 1 : 0;
}

int RunOpenSectionFolder(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc,
                         RecentFolderList& recent) {
    OpenFileRequest request;
    request.title = kSectionFolderCaption;
    // The folder around the last section, where its neighbours are.
    const fs::path last(m.defaults.szLastFolder);
    request.initialFolder = last.has_parent_path() ? last.parent_path().string() : last.string();
    m.nHelpContext = IDM_OPEN_SECTION_FOLDER;  // F1 in the dialog
    std::string folder;
    if (!ui.GetFolderName(request, folder)) return 0;
    return OpenRecordedFolder(m, ui, printers, dc, recent, folder);
}

int OpenRecordedFolder(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc, RecentFolderList& recent,
                       const std::string& folder) {
    const int read = OpenSectionFolder(m, ui, printers, dc, folder);
    if (read) NoteRecentFolder(recent, ui, AbsoluteFolder(folder));
    return read;
}

int RunOpenRecentFolder(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc, RecentFolderList& recent,
                        int command) {
    const int i = command - IDM_RECENT_FOLDER_FIRST;
    if (i < 0 || i >= int(recent.paths.size())) return 0;
    const std::string folder = recent.paths[std::size_t(i)];
    std::error_code ec;
    if (!fs::is_directory(folder, ec)) {
        ui.MessageBox("The folder '" + FileNameForDisplay(folder) +
                          "' no longer exists; it has been taken off the recent folders.",
                      kSectionFolderCaption, MB_OK | MB_ICONEXCLAMATION);
        ForgetRecentFolder(recent, ui, folder);
        return 0;
    }
    return OpenRecordedFolder(m, ui, printers, dc, recent, folder);
}
