#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/document.h"
#include "app/recent_folders.h"
#include "app/session.h"
#include "app/table_files.h"
#include "app/view.h"
#include "input/core_details.h"
#include "input/file_bytes.h"
#include "input/raw_reader.h"
#include "input/tiff_reader.h"
#include "model/text_encoding.h"
#include "platform/command_ids.h"
#include "platform/device_context.h"
#include "platform/printing.h"
#include "platform/ui.h"
#include "render/geometry.h"
#include "render/text_boxes.h"
#include "tone/colour_balance.h"
#include "tone/grey_map.h"

namespace fs = std::filesystem;

namespace {

// Scanners on other systems may write the names in capitals, so the files
// are matched without case.
std::string FindNamed(const std::vector<std::string>& files, const std::string& name) {
    for (const std::string& f : files)
        if (LowerAscii(fs::path(f).filename().string()) == name) return f;
    return {};
}

std::string FindFirstRaw(const std::vector<std::string>& files) {
    for (const std::string& f : files)
        if (LowerAscii(fs::path(f).extension().string()) == ".raw") return f;
    return {};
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

// The tone settings of the images, to see whether a session changed them.
struct ToneSettings {
    std::array<ContrastRegion, kMaxContrastRegions> grey{};
    std::array<int32_t, 5> optical{};
    explicit ToneSettings(const Model& m) : grey(m.pCurRadiograph->rgRegion) {
        const OpticalImage& o = *m.pCurOptical;
        optical = {o.nLower, o.nUpper, o.nRed, o.nGreen, o.nBlue};
    }
    bool SameGrey(const ToneSettings& t) const {
        return std::memcmp(grey.data(), t.grey.data(), sizeof grey) == 0;
    }
};

// Maps the images again with the limits a session set, as the contrast
// dialogs do when they are closed with OK.
void RemapChangedImages(Model& m, const ToneSettings& before) {
    const ToneSettings after(m);
    RadiographImage& r = *m.pCurRadiograph;
    if (!after.SameGrey(before) && r.nHeight > 0 && !r.hDib.empty()) ApplyRadiographGreyMap(m, r);
    OpticalImage& o = *m.pCurOptical;
    if (after.optical != before.optical && o.nHeight > 0 && !o.hDib.empty()) ApplyOpticalColourBalance(m, o);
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
        if (firstMessage.empty()) firstMessage = text;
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
    std::string firstMessage;  // since it was last cleared: the reader's reason

    std::string Reason() const { return firstMessage.empty() ? std::string("refused") : firstMessage; }

private:
    Ui& ui_;
};

// A file's name as the messages show it.
std::string NameOf(const std::string& path) { return FileNameForDisplay(fs::path(path).filename().string()); }

// Why a file the reader took without a message gave no image: it could not
// be opened (as the readers open it), or it holds an empty image.
std::string WhyNotRead(const std::string& path) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) return std::string("could not be opened: ") + std::strerror(errno);
    if (!S_ISREG(st.st_mode)) return "could not be opened: not a regular file";
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return std::string("could not be opened: ") + std::strerror(errno);
    ::close(fd);
    return "holds no image";
}

bool HasSectionImage(const std::string& folder) {
    const SectionFolderFiles f = FindSectionFiles(folder);
    return !f.radiographTif.empty() || !f.raw.empty() || !f.optical.empty();
}

// Whether a folder below `folder` (not hidden, not through a link, `depth`
// levels down at most) holds a section image.
bool SubfoldersHoldSections(const fs::path& folder, int depth) {
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || it->is_symlink(fec) || !it->is_directory(fec)) continue;
        if (HasSectionImage(it->path().string())) return true;
        if (depth > 1 && SubfoldersHoldSections(it->path(), depth - 1)) return true;
    }
    return false;
}

// The radiograph, then the photograph, each as its menu command reads it,
// into a model that New has cleared.
SectionFolderRead ReadFolderFiles(Model& m, FolderReadUi& readUi, DeviceContext& dc,
                                  const std::string& where) {
    using Kind = FolderFileProblem::Kind;
    SectionFolderRead r;
    r.folder = where;
    const SectionFolderFiles files = FindSectionFiles(where);

    const std::string& radiograph = !files.radiographTif.empty() ? files.radiographTif : files.raw;
    if (radiograph.empty()) {
        r.problems.push_back(
            {Kind::NotFound, "radiograph.tif (or radiograph.png, or a *.raw file)", "not found"});
    } else {
        const bool tiff = !files.radiographTif.empty();
        readUi.firstMessage.clear();
        const int ok = tiff ? ReadTiffPath(m, readUi, ImageKind::Radiograph, radiograph)
                            : ReadRawPath(m, readUi, false, radiograph);
        // A raw read shows its image at 100 %, as the menu command does.
        if (!tiff) SetZoom(m, readUi, nullptr, IDM_ZOOM_100);
        // A refused radiograph stops only its own step, as its menu command
        // would; the photograph is read next all the same.
        if (ok) {
            SetLastFolder(m, where);
            FinishLoad(m, readUi, dc, true);
            r.bLoaded = m.pCurRadiograph->nHeight > 0;
            if (!r.bLoaded)
                r.problems.push_back({Kind::CannotOpen, NameOf(radiograph), WhyNotRead(radiograph)});
        } else {
            r.problems.push_back({Kind::Refused, NameOf(radiograph), readUi.Reason()});
        }
        // The file label (information box and dialog) names only an image
        // that was read; the photograph's read labels the section instead.
        if (!r.bLoaded) SetText(m.pCurSection->szFileName, "");
    }

    if (files.optical.empty()) {
        r.problems.push_back({Kind::NotFound, "optical.tif (or optical.png, optical.jpg)", "not found"});
    } else {
        readUi.firstMessage.clear();
        const int ok = ReadTiffPath(m, readUi, ImageKind::Optical, files.optical);
        SetLastFolder(m, where);
        FinishLoad(m, readUi, dc, false);
        const bool read = m.pCurOptical->nHeight > 0;
        r.bLoaded = r.bLoaded || read;
        if (!read)
            r.problems.push_back(
                ok ? FolderFileProblem{Kind::CannotOpen, NameOf(files.optical), WhyNotRead(files.optical)}
                   : FolderFileProblem{Kind::Refused, NameOf(files.optical), readUi.Reason()});
    }
    if (files.document.empty() || readUi.bDocumentMissing)
        r.problems.push_back({Kind::NotFound, "document.txt", "not found"});
    // The tables come last: every image read sets up the section's columns anew.
    if (r.bLoaded) ReadSectionTables(m, readUi, where, r.problems, r.notes);
    return r;
}

std::string NoImageMessage(const std::string& where) {
    return "No radiograph or optical image could be read from the folder '" + FileNameForDisplay(where) + "'";
}

}  // namespace

SectionFolderRead ReadSectionFiles(Model& m, Ui& ui, DeviceContext& dc, const std::string& folder) {
    FolderReadUi readUi(ui);
    return ReadFolderFiles(m, readUi, dc, AbsoluteFolder(folder));
}

std::string AbsoluteFolder(const std::string& folder) {
    std::error_code ec;
    fs::path p = fs::absolute(folder, ec);
    if (ec) return folder;
    p = p.lexically_normal();
    if (!p.has_filename() && p.has_relative_path()) p = p.parent_path();
    return p.string();
}

bool SectionFolderRead::AnyRefused() const {
    return std::any_of(problems.begin(), problems.end(), [](const FolderFileProblem& p) {
        return p.kind != FolderFileProblem::Kind::NotFound;
    });
}

std::vector<std::string> FolderFiles(const std::string& folder) {
    std::vector<fs::path> files;
    std::error_code ec;
    for (fs::directory_iterator it(folder, ec), end; !ec && it != end; it.increment(ec)) {
        std::error_code fec;
        if (!it->is_directory(fec)) files.push_back(it->path());
    }
    std::sort(files.begin(), files.end());
    std::vector<std::string> paths;
    for (const fs::path& f : files) paths.push_back(f.string());
    return paths;
}

SectionFolderFiles FindSectionFiles(const std::string& folder) {
    const std::vector<std::string> files = FolderFiles(folder);
    SectionFolderFiles f;
    // A TIFF first, then a PNG; the raw text is the radiograph only without either.
    f.radiographTif = FindNamed(files, "radiograph.tif");
    if (f.radiographTif.empty()) f.radiographTif = FindNamed(files, "radiograph.png");
    f.raw = FindFirstRaw(files);
    for (const char* name : {"optical.tif", "optical.png", "optical.jpg", "optical.jpeg"})
        if (f.optical.empty()) f.optical = FindNamed(files, name);
    f.document = FindNamed(files, "document.txt");
    return f;
}

FolderKind CheckSectionFolder(const std::string& folder) {
    std::error_code ec;
    const fs::file_status st = fs::status(folder, ec);
    if (st.type() == fs::file_type::not_found) return FolderKind::Missing;
    // Anything else that cannot be looked at is for the read to report.
    if (!fs::status_known(st) || fs::is_directory(st)) {
        if (!fs::is_directory(st) || HasSectionImage(folder)) return FolderKind::Section;
        return SubfoldersHoldSections(folder, 2) ? FolderKind::HoldsSections : FolderKind::Section;
    }
    return FolderKind::File;
}

int LoadSectionFolder(Model& m, Ui& ui, DeviceContext& dc, const std::string& folder,
                      SectionFolderRead* read) {
    NewDocument(m);
    const std::string where = AbsoluteFolder(folder);
    FolderReadUi readUi(ui);
    SectionFolderRead r = ReadFolderFiles(m, readUi, dc, where);
    if (!r.bLoaded) ui.MessageBox(NoImageMessage(where), "Error", MB_OK | MB_ICONEXCLAMATION);
    ui.InvalidatePage();
    const int loaded = r.bLoaded ? 1 : 0;
    if (read) *read = std::move(r);
    return loaded;
}

SectionSession ApplySectionSession(Model& m, const std::string& folder, const std::string& dataHome,
                                   const SessionUse& use, std::vector<std::string>& messages) {
    SectionSession s;
    if (use.kind == SessionUse::Kind::None) return s;
    const ToneSettings tone(m);
    if (use.kind == SessionUse::Kind::Template) {
        s.path = use.templatePath;
        s.read = ApplySessionTemplate(m, use.templateText);
    } else {
        s.location = SessionLocationFor(folder, dataHome);
        s.path = s.location.path;
        SessionFileRead file = ReadSessionFile(s.path);
        if (file.kind == SessionFileRead::Kind::Missing && !s.location.inFolder) {
            const std::string own = (fs::path(folder) / kSessionFileName).string();
            SessionFileRead inFolder = ReadSessionFile(own);
            if (inFolder.kind != SessionFileRead::Kind::Missing) {
                file = std::move(inFolder);
                s.path = own;
            }
        }
        if (file.kind == SessionFileRead::Kind::Missing) return s;
        if (file.kind == SessionFileRead::Kind::Unreadable)
            s.read.error = file.error;
        else
            s.read = ApplySessionText(m, file.text);
    }
    const std::string shown = FileNameForDisplay(s.path);
    if (!s.read.ok) {
        s.state = SectionSession::State::Unreadable;
        messages.push_back(shown + ": the session could not be read: " + s.read.error +
                           "; the section was read without it");
        return s;
    }
    s.state = SectionSession::State::Applied;
    RemapChangedImages(m, tone);
    // The session may have changed the data region, the scales or the plot choices.
    m.display.bRecalcPlots = 1;
    if (!s.read.adjusted.empty()) {
        std::string line = shown + ": the session was adjusted to the section: ";
        for (std::size_t i = 0; i < s.read.adjusted.size(); ++i) line += (i ? "; " : "") + s.read.adjusted[i];
        messages.push_back(line);
    }
    return s;
}

int OpenSectionFolder(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc, const std::string& folder) {
    const FolderKind kind = CheckSectionFolder(folder);
    if (kind == FolderKind::File || kind == FolderKind::HoldsSections) {
        ui.MessageBox(
            kind == FolderKind::File
                ? "'" + FileNameForDisplay(folder) + "' is a file; give its section folder"
                : "'" + FileNameForDisplay(folder) +
                      "' holds section folders: open one of them, or read them all with Read Complete Core",
            kSectionFolderCaption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    if (!NewDocument(m, ui, printers)) return 0;
    const std::string where = AbsoluteFolder(folder);
    FolderReadUi readUi(ui);
    const SectionFolderRead r = ReadFolderFiles(m, readUi, dc, where);

    // The readers have told of the files they refused; the rest is listed.
    std::string text = r.bLoaded
                           ? "The folder '" + FileNameForDisplay(where) + "' was read without these files:"
                           : NoImageMessage(where);
    bool listed = false;
    for (const FolderFileProblem& p : r.problems) {
        if (p.kind == FolderFileProblem::Kind::Refused) continue;
        text += "\n" + p.name + ": " + p.reason;
        listed = true;
    }
    if (!r.bLoaded || listed)
        ui.MessageBox(text, kSectionFolderCaption,
                      MB_OK | (r.bLoaded ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
    ui.InvalidatePage();
    return r.bLoaded ? 1 : 0;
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
