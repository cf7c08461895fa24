#include "output/page_export.h"

#include <unistd.h>

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageWriter>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTextStream>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <filesystem>
#include <memory>
#include <new>

#include "app/core_loader.h"
#include "app/document.h"
#include "app/print_page.h"
#include "app/profile_data.h"
#include "app/view.h"
#include "input/file_bytes.h"
#include "model/model.h"
#include "model/output_file.h"
#include "model/settings.h"
#include "output/batch_export.h"
#include "output/command_line.h"
#include "output/page_output.h"
#include "output/tiff_page.h"
#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_output_file.h"
#include "platform/qt/qt_text.h"
#include "platform/silent_ui.h"
#include "render/core_layout.h"
#include "render/text_boxes.h"

// Q_INIT_RESOURCE declares a function of the global namespace and so cannot be used inside a
// namespace; that is why this wrapper stands outside the unnamed one.
static void InitExportResources() { Q_INIT_RESOURCE(resources); }

namespace {

namespace fs = std::filesystem;

constexpr const char* kCouldNotAllocate = "Could not allocate memory";

// Win32 shows this caption when a message box is given none.
constexpr const char* kDefaultCaption = "Error";

// Every message the readers would show becomes one line on standard error,
// its control characters escaped; questions are answered as the default
// button would be.
class StderrUi : public SilentUi {
public:
    // Only the printing is added here. The answer comes from SilentUi, so the readers go on
    // without waiting for anyone.
    int MessageBox(std::string_view text, std::string_view caption, unsigned uType) override {
        std::string line(text);
        if (!caption.empty()) line = std::string(caption) + ": " + line;
        std::fprintf(stderr, "vorda-plot: %s\n", TerminalText(line).c_str());
        return SilentUi::MessageBox(text, caption, uType);
    }
};

bool ParseInt(const char* s, int& out) {
    char* end = nullptr;
    // strtol clamps a number that is too large to the limits of long, which lie outside the range
    // tested next, so overflow is refused without looking at errno. "10x" fails because the parse
    // stops before the end, and an empty text because it never starts. On failure out keeps its
    // value.
    const long v = std::strtol(s, &end, 10);
    if (end == s || *end != '\0' || v < -1000000000L || v > 1000000000L) return false;
    out = int(v);
    return true;
}

// The window title of the string table, for the version in the information box.
std::string MainWindowTitle() {
    // The resources have to be registered before a path beginning with ":/" can be opened.
    InitExportResources();
    QFile f(QStringLiteral(":/strings.tsv"));
    if (!f.open(QIODevice::ReadOnly | QIODevice::Text)) return {};
    QTextStream in(&f);
    while (!in.atEnd()) {
        const QString line = in.readLine();
        const qsizetype tab = line.indexOf('\t');
        // The first row whose key is 1 wins, and everything after its first tab is the title. A
        // row that begins with a tab has no key and is passed over.
        if (tab > 0 && line.left(tab).trimmed() == QLatin1String("1")) return line.mid(tab + 1).toStdString();
    }
    return {};
}

// Applies the view options: zoom, expanded interval, overlay. The interval
// goes through the Expand dialog's rule; false when it refuses it (told).
bool ApplyView(Model& m, Ui& ui, const ExportOptions& o) {
    DisplayState& d = m.display;
    // Set without a condition, so the command line's zoom, or its default, replaces one that a
    // session brought.
    d.nZoom = o.zoom;
    // With no --overlay given neither flag is touched, and what the session or the start state
    // chose remains. The option can switch an overlay on, but not off.
    if (o.overlay == 1) d.bOverlayOr = 1;
    if (o.overlay == 2) d.bOverlayAnd = 1;
    if (o.expanded && ApplyExpandInterval(m, o.expandTop, o.expandBottom) != ExpandResult::Applied) {
        ui.MessageBox(kExpandTooSmall, kDefaultCaption, MB_OK | MB_ICONEXCLAMATION);
        return false;
    }
    // Set last, when zoom, overlay and interval are all in the model. A refused interval returns
    // before this point.
    d.bRecalcPlots = 1;
    return true;
}

// Returns the exit status of a failed export, so a writer can tell the problem and leave in one
// statement.
int CouldNotWrite(Ui& ui, const std::string& path, const std::string& reason) {
    ui.MessageBox("could not write '" + path + "': " + reason, "", MB_OK);
    return 1;
}

// Draws the screen page of o.width x o.height pixels onto `page`, as the
// window shows it; false for want of memory.
bool DrawScreenPage(Model& m, const ExportOptions& o, QImage& page) {
    QPainter painter(&page);
    PageOutputFrame frame;
    frame.rcPage = Rect{0, 0, o.width, o.height};
    frame.nScrollPos = o.scroll;
    return DrawPageOutput(m, painter, page, frame);
}

int WritePng(Model& m, Ui& ui, const ExportOptions& o, QImage& page) {
    QtOutputFile file(o.outPath);
    if (!file.Open()) return CouldNotWrite(ui, o.outPath, file.Error());
    if (!DrawScreenPage(m, o, page)) file.Fail(kCouldNotAllocate);
    QImageWriter writer(file.Device(), "png");
    if (file.Failed() || !writer.write(page)) file.Fail(writer.errorString().toStdString());
    if (!file.Finish()) return CouldNotWrite(ui, o.outPath, file.Error());
    return 0;
}

// The page raster of the PNG export as an 8-bit RGB TIFF at o.dpi.
int WriteTiff(Model& m, Ui& ui, const ExportOptions& o, QImage& page) {
    OutputFile file(o.outPath);
    if (!file.Open()) return CouldNotWrite(ui, o.outPath, file.Error());
    if (!DrawScreenPage(m, o, page)) file.Fail(kCouldNotAllocate);
    if (!file.Failed()) WriteRgbTiff(file, page, o.dpi, PdfCreator());
    if (!file.Commit()) return CouldNotWrite(ui, o.outPath, file.Error());
    return 0;
}

// The last name of a folder's path, a trailing separator or not.
std::string FolderName(const std::string& folder) {
    fs::path p = fs::path(folder).lexically_normal();
    if (p.filename().empty()) p = p.parent_path();
    return p.filename().string();
}

int WritePdf(Model& m, Ui& ui, const ExportOptions& o) {
    QtOutputFile file(o.outPath, QtOutputFile::Kind::Pdf);
    if (!file.Open()) return CouldNotWrite(ui, o.outPath, file.Error());
    {
        const std::string title = PdfTitle(m);
        PdfUpdate update;
        update.subject = title;
        QPdfWriter writer(file.Device());
        SetUpPdfWriter(writer, o, title);
        QPainter painter;
        if (!painter.begin(&writer)) {
            file.Fail("the PDF could not be started");
        } else {
            PdfSheets sheets;
            if (!DrawPdfSheets(m, painter, writer, o, sheets)) file.Fail(sheets.error);
            if (!painter.end()) file.Fail("the PDF could not be finished");
            // A page over several sheets gets a bookmark per sheet.
            if (sheets.footers.size() > 1)
                update.outline.push_back(SectionOutlineItem(title, FolderName(o.folder), 0, sheets));
        }
        file.SetPdfUpdate(std::move(update));
    }
    if (!file.Finish()) return CouldNotWrite(ui, o.outPath, file.Error());
    return 0;
}

int WriteSvg(Model& m, Ui& ui, const ExportOptions& o) {
    QtOutputFile file(o.outPath);
    if (!file.Open()) return CouldNotWrite(ui, o.outPath, file.Error());
    std::string error;
    if (!DrawSvgPage(m, o, *file.Device(), error)) file.Fail(error);
    if (!file.Finish()) return CouldNotWrite(ui, o.outPath, file.Error());
    return 0;
}

// Qt's painting code lets no exception through: a failed allocation inside it
// ends the process. It still ends as a failed export, without a temporary.
[[noreturn]] void EndOnTerminate() {
    // Comes first because neither way out of this function unwinds the stack, so no destructor
    // would remove the unfinished files.
    RemoveOutputTemporariesNow();
    bool memory = false;
    // Null when terminate was called without an active exception; that case takes the general
    // message below.
    if (const std::exception_ptr e = std::current_exception()) {
        try {
            // Throwing it again is how its type is found. Nothing leaves the try block, because
            // the second handler takes whatever is not a bad_alloc.
            std::rethrow_exception(e);
        } catch (const std::bad_alloc&) {
            memory = true;
        } catch (...) {
        }
    }
    // Fixed arrays sent with write need no allocation, which could fail again here. The length
    // leaves out the terminating zero.
    static constexpr char kMemory[] = "vorda-plot: Could not allocate memory\n";
    static constexpr char kOther[] = "vorda-plot: the export stopped\n";
    if (memory) {
        (void)!::write(STDERR_FILENO, kMemory, sizeof kMemory - 1);
        ::_exit(1);
    }
    (void)!::write(STDERR_FILENO, kOther, sizeof kOther - 1);
    // Running out of memory ends with exit status 1 like other failed exports; any other cause
    // ends by SIGABRT.
    std::abort();
}

}  // namespace

// Empty title text, when the string table cannot be read, still goes through TitleVersion, and the
// program's name is printed either way.
std::string VersionText() { return "vorda-plot " + TitleVersion(MainWindowTitle().c_str()) + "\n"; }

// The handler holds for the whole process and stays set after the export returns.
void EndExportOnTerminate() { std::set_terminate(EndOnTerminate); }

std::string ExportHelpText() {
    return UsageText() +
           "\n"
           "Without options the program opens its window; given a section FOLDER it\n"
           "reads that folder at once, as Open Section Folder does. \"--\" ends the\n"
           "options: what follows is a name even when it begins with \"-\".\n"
           "\n"
           "Export: --export reads the core section in FOLDER as the read commands of the\n"
           "menu do - radiograph.tif, else the first *.raw file (HighRes), then\n"
           "optical.tif, each followed by document.txt - composes its page and writes it\n"
           "to OUT, without a window. OUT ending in .png gives an image of the window\n"
           "size, OUT ending in .tif or .tiff the same image as an 8-bit RGB TIFF at --dpi;\n"
           "OUT ending in .svg gives the same page as SVG (lines, fills and texts\n"
           "as vector elements, images embedded as PNG, the page's pixels at --dpi as\n"
           "its view box); OUT ending in .pdf gives one A4 landscape page with the\n"
           "printer margins of the settings (or, with --scale, as many pages as the\n"
           "depth scale needs). A file that is refused or cannot be opened is left out of\n"
           "the page; it and the files not found are named on standard error.\n"
           "\n"
           "Options:\n"
           "  --size WxH          window size in pixels the page is laid out for\n"
           "                      (default 1000x700; the PNG has this size)\n"
           "  --dpi N             resolution (default 96 for PNG, TIFF and SVG, 600 for PDF)\n"
           "  --zoom N            vertical zoom 1, 2, 4, 8, 16 or 32 (default 1)\n"
           "  --scroll N          vertical scroll position in window pixels when zoomed\n"
           "  --expand TOP:BOTTOM show the depth interval TOP..BOTTOM (mm below the\n"
           "                      section start) over the whole page; as in the\n"
           "                      Expand dialog it must cover 5 % of the section\n"
           "  --overlay or|and    add the overlay column (radiograph OR / AND photograph)\n"
           "  --core COREFOLDER   export a whole core instead of one section: the\n"
           "                      section folders of COREFOLDER (one level down), in\n"
           "                      order of their section and start depth, at most 12,\n"
           "                      stacked on one depth axis; --profile-csv then gives\n"
           "                      one row per point over the whole core, and --expand\n"
           "                      counts from the top of the core\n"
           "  --scale 1:N         PDF only: draw the depth axis at true scale, 1 mm of core\n"
           "                      on 1/N mm of paper (N from 1 to 1000); a section (or the\n"
           "                      --expand interval) longer than a sheet goes on over the\n"
           "                      next sheets, each with the\n"
           "                      headings, its depths in a footer (\"Depth 480\u2013960 mm,\n"
           "                      sheet 2 of 3\") and a mark where the previous one ended;\n"
           "                      the information box, titles and text fields are on the\n"
           "                      first sheet; the columns are those of the one-sheet page.\n"
           "                      The PDF has a bookmark per sheet. Not with --zoom\n"
           "  --paper A4|A3|letter  PDF only: the sheet size (default A4; any case)\n"
           "  --portrait          PDF only: portrait sheets (default landscape)\n"
           "  --profile-csv OUT.csv  write the radiograph profile as CSV: one row per\n"
           "                      data point the plot draws (point, depth in mm as on the\n"
           "                      page, strip sum, plotted value, plot mode); the header\n"
           "                      names the units, the data region and the grey limits\n"
           "  --data-csv OUT.csv  write the section's data as CSV with the same writer:\n"
           "                      one row per data point (point, depth in mm as on the\n"
           "                      page, every column read from the section's tables,\n"
           "                      the strip sum, each plot's plotted value, the plot\n"
           "                      modes); units and sources in the header names, a\n"
           "                      missing value an empty cell\n"
           "  --no-session        leave the section's session out: the page as the files\n"
           "                      alone give it\n"
           "  --session FILE      apply the session FILE as a template instead of the\n"
           "                      section's own: its plot choices, Y scales, grey limits\n"
           "                      of the whole radiograph, optical limits and emphasis\n"
           "                      and title places, not its regions, lines or text\n"
           "  --help              show this text\n"
           "  --version           show the program's version\n"
           "\n"
           "Sessions: what the user set for a section in the window (titles, text fields,\n"
           "regions, lines, contrast, image placement, scales, plot choices) is kept in\n"
           "vorda-session.json in the section folder, or, for a folder that cannot be\n"
           "written, under $XDG_DATA_HOME/vorda-plot/sessions/. The export applies it\n"
           "after reading the images and document.txt, so the page is the page the\n"
           "window shows; the view options above win over it. A session that cannot be\n"
           "read is named with the reason on standard error and the page is written\n"
           "without it; a session adjusted to fit the images is named with what was\n"
           "adjusted. The export never writes a session.\n"
           "\n"
           "Settings (colours, fonts, margins, display flags) come from defaults.def,\n"
           "elements.def and miscdata.def in the working folder when defaults.def is\n"
           "there, else from the first-run values; nothing but OUT and the CSV file\n"
           "is written.\n"
           "Every message a reader would show is printed to standard error as one line,\n"
           "with control characters in names shown escaped (\\n, \\x1b).\n"
           "\n"
           "Exit status: 0 when the page (and the CSV files) were written; 1 when a file\n"
           "of the folder or its session was refused or could not be opened (the page\n"
           "is written without it), no image could be read, FOLDER is no section\n"
           "folder, the expanded interval was refused, the section has no radiograph\n"
           "for the profile or no data points for the data table, or an output file\n"
           "could not be written; 2 for wrong\n"
           "arguments and for a --session FILE that cannot be read or is no session\n"
           "(then nothing is read or written).\n" +
           BatchHelpText();
}

PageFormat PageFormatOf(const std::string& path) {
    if (EndsWithNoCase(path, ".png")) return PageFormat::Png;
    if (EndsWithNoCase(path, ".pdf")) return PageFormat::Pdf;
    if (EndsWithNoCase(path, ".svg")) return PageFormat::Svg;
    if (EndsWithNoCase(path, ".tif") || EndsWithNoCase(path, ".tiff")) return PageFormat::Tiff;
    return PageFormat::None;
}

bool ReadSheetOption(int argc, char** argv, int& i, int& scaleDenominator, ExportOptions::Paper& paper,
                     bool& portrait, std::string& error) {
    const std::string a = argv[i];
    if (a == "--portrait") {
        portrait = true;
        return true;
    }
    if (a != "--scale" && a != "--paper") return false;
    const char* v = OptionValue(argc, argv, i, error);
    if (!v) return true;
    const std::string s = v;
    if (a == "--scale") {
        int n = 0;
        if (s.find(' ') != std::string::npos || !ParseScaleRatio(s, n)) {
            error = "--scale wants 1:N with N a whole number from 1 to " +
                    std::to_string(kMaxScaleDenominator) + " (such as 1:2)";
            return true;
        }
        scaleDenominator = n;
        return true;
    }
    const std::string lower = LowerAscii(s);
    if (lower == "a4")
        paper = ExportOptions::Paper::A4;
    else if (lower == "a3")
        paper = ExportOptions::Paper::A3;
    else if (lower == "letter")
        paper = ExportOptions::Paper::Letter;
    else
        error = "--paper wants A4, A3 or letter";
    return true;
}

bool ParseExportArguments(int argc, char** argv, ExportOptions& o, std::string& error) {
    bool ended = false;
    std::string sheetOption;  // the first PDF sheet option
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (!ended && a == "--") {
            ended = true;
        } else if (ended || !IsOptionWord(a)) {
            if (!o.folder.empty()) {
                error = "only one section folder can be exported";
                return false;
            }
            o.folder = a;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--export") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            o.outPath = v;
        } else if (a == "--core") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            o.coreFolder = v;
        } else if (a == "--profile-csv") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            o.profileCsvPath = v;
        } else if (a == "--data-csv") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            o.dataCsvPath = v;
        } else if (a == "--size") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            const std::string s = v;
            const std::size_t x = s.find_first_of("xX");
            if (x == std::string::npos || !ParseInt(s.substr(0, x).c_str(), o.width) ||
                !ParseInt(s.substr(x + 1).c_str(), o.height) || o.width < 100 || o.height < 100 ||
                o.width > 20000 || o.height > 20000) {
                error = "--size wants WxH, each 100 to 20000 pixels";
                return false;
            }
        } else if (a == "--dpi") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            if (!ParseInt(v, o.dpi) || o.dpi < 50 || o.dpi > 1200) {
                error = "--dpi wants a resolution from 50 to 1200";
                return false;
            }
        } else if (a == "--zoom") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            if (!ParseInt(v, o.zoom) ||
                (o.zoom != 1 && o.zoom != 2 && o.zoom != 4 && o.zoom != 8 && o.zoom != 16 && o.zoom != 32)) {
                error = "--zoom wants 1, 2, 4, 8, 16 or 32";
                return false;
            }
        } else if (a == "--scroll") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            if (!ParseInt(v, o.scroll) || o.scroll < 0) {
                error = "--scroll wants a position of 0 or more";
                return false;
            }
        } else if (a == "--expand") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            double top = 0, bottom = 0;
            char tail = 0;
            // Whether the interval can be shown is the Expand rule's to say.
            if (std::sscanf(v, "%lf:%lf%c", &top, &bottom, &tail) != 2) {
                error = "--expand wants TOP:BOTTOM in mm";
                return false;
            }
            o.expanded = true;
            o.expandTop = top;
            o.expandBottom = bottom;
        } else if (a == "--overlay") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            const std::string s = v;
            if (s == "or" || s == "OR")
                o.overlay = 1;
            else if (s == "and" || s == "AND")
                o.overlay = 2;
            else {
                error = "--overlay wants or or and";
                return false;
            }
        } else if (ReadSessionOption(argc, argv, i, o.noSession, o.sessionPath, error)) {
            if (!error.empty()) return false;
        } else if (ReadSheetOption(argc, argv, i, o.scaleDenominator, o.paper, o.portrait, error)) {
            if (!error.empty()) return false;
            if (sheetOption.empty()) sheetOption = a;
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    if (o.help) return true;
    if (!CheckSessionOptions(o.noSession, o.sessionPath, error)) return false;
    if (!sheetOption.empty() && !EndsWithNoCase(o.outPath, ".pdf")) {
        error = sheetOption + " is for a PDF page: OUT must end in .pdf";
        return false;
    }
    if (o.scaleDenominator > 0 && o.zoom > 1) {
        error = "--scale draws the whole page at its own depth scale: it does not go with --zoom";
        return false;
    }
    if (o.outPath.empty() && o.profileCsvPath.empty() && o.dataCsvPath.empty()) {
        error = "--export needs the output file";
        return false;
    }
    if (!o.outPath.empty() && PageFormatOf(o.outPath) == PageFormat::None) {
        error = "the output file must end in .png, .pdf, .svg, .tif or .tiff";
        return false;
    }
    if (!o.coreFolder.empty() && !o.folder.empty()) {
        error = "give either a section folder or --core COREFOLDER";
        return false;
    }
    if (o.folder.empty() && o.coreFolder.empty()) {
        error = "no section folder given";
        return false;
    }
    return true;
}

std::string PdfTitle(const Model& m) {
    const CoreSection& s = *m.pCurSection;
    const std::string core(s.szCoreNo, strnlen(s.szCoreNo, sizeof s.szCoreNo));
    std::string section(s.szSectionTitle, strnlen(s.szSectionTitle, sizeof s.szSectionTitle));
    // A core page shows every section.
    if (IsCoreView(m)) section = std::to_string(SectionsInUse(m)) + " sections";
    if (core.empty() || section.empty()) return core + section;
    return core + " \u2013 " + section;
}

std::string PdfCreator() {
    const std::string title = MainWindowTitle();
    // The last " V" counts, so one earlier in the title does no harm. A title ending in " V2.1"
    // gives "Vorda Plot 2.1"; without the mark the name stands alone.
    const std::size_t v = title.rfind(" V");
    const std::string version = v == std::string::npos ? std::string() : title.substr(v + 2);
    return version.empty() ? std::string("Vorda Plot") : "Vorda Plot " + version;
}

// The screen page as SVG: the page of the PNG export, its lines, fills and
// texts as vector elements and its images as embedded PNG, o.width x o.height
// pixels at o.dpi with a view box of those pixels.
bool DrawSvgPage(Model& m, const ExportOptions& o, QIODevice& device, std::string& error) {
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(QSize(o.width, o.height));
    svg.setViewBox(QRect(0, 0, o.width, o.height));
    svg.setResolution(o.dpi);
    // Qt writes the title and description as they are given: escaped here.
    svg.setTitle(XmlSafeText(ToQString(PdfTitle(m))).toHtmlEscaped());
    svg.setDescription(XmlSafeText(ToQString(PdfCreator())).toHtmlEscaped());
    QPainter painter;
    if (!painter.begin(&svg)) {
        error = "the SVG could not be started";
        return false;
    }
    PageOutputFrame frame;
    frame.rcPage = Rect{0, 0, o.width, o.height};
    frame.nScrollPos = o.scroll;
    const bool drawn = DrawPageOutput(m, painter, svg, frame);
    if (!painter.end()) {
        error = "the SVG could not be finished";
        return false;
    }
    if (!drawn) error = kCouldNotAllocate;
    return drawn;
}

void SetUpPdfWriter(QPdfWriter& writer, const ExportOptions& o, const std::string& title) {
    SetPdfDocumentInfo(writer, title, PdfCreator());
    writer.setResolution(o.dpi);
    const QPageSize::PageSizeId size = o.paper == ExportOptions::Paper::A3       ? QPageSize::A3
                                       : o.paper == ExportOptions::Paper::Letter ? QPageSize::Letter
                                                                                 : QPageSize::A4;
    writer.setPageLayout(QPageLayout(
        QPageSize(size), o.portrait ? QPageLayout::Portrait : QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
}

bool DrawPdfSheet(Model& m, QPainter& painter, QPdfWriter& writer, const ExportOptions& o) {
    PageOutputFrame frame;
    // Marks the frame as a printed sheet. Unlike the PNG and SVG writers, this one gives no page
    // rectangle.
    frame.bSheet = true;
    frame.nScrollPos = o.scroll;
    // The scroll position is counted in window pixels, which say nothing on a sheet of another
    // size and resolution, so the height of the window it refers to goes along.
    frame.nScreenAreaHeight = o.height;
    return DrawPageOutput(m, painter, writer, frame);
}

bool DrawPdfSheets(Model& m, QPainter& painter, QPdfWriter& writer, const ExportOptions& o, PdfSheets& out) {
    out = PdfSheets{};
    // No scale, or nothing to scale: one sheet of the screen page.
    const SheetPlan plan =
        o.scaleDenominator > 0 ? PlanOutputSheets(m, painter, writer, o.scaleDenominator) : SheetPlan{};
    if (plan.bTooMany) {
        out.error = TooManySheets(plan);
        return false;
    }
    if (plan.nSheets == 0) {
        out.pages = 1;
        if (!DrawPdfSheet(m, painter, writer, o)) out.error = kCouldNotAllocate;
        return out.error.empty();
    }
    for (int k = 0; k < plan.nSheets; ++k) {
        if (k > 0) writer.newPage();
        PageOutputFrame frame;
        frame.bSheet = true;
        frame.pPlan = &plan;
        frame.nSheet = k;
        ++out.pages;
        out.footers.push_back(SheetFooterText(m, plan, k));
        if (!DrawPageOutput(m, painter, writer, frame)) {
            out.error = kCouldNotAllocate;
            return false;
        }
    }
    return true;
}

PdfOutlineItem SectionOutlineItem(const std::string& title, const std::string& fallback, int firstPage,
                                  const PdfSheets& sheets) {
    PdfOutlineItem item;
    item.title = title.empty() ? fallback : title;
    item.page = firstPage;
    if (sheets.footers.size() > 1)
        for (std::size_t k = 0; k < sheets.footers.size(); ++k)
            item.children.push_back(PdfOutlineItem{sheets.footers[k], firstPage + int(k), {}});
    return item;
}

// The model must be allocated before the start state is put into it. On false the model is not
// ready, and the caller has to stop.
bool PrepareExportModel(Model& m, Ui& ui) {
    if (!AllocateModel(m)) {
        ui.MessageBox("Could not allocate memory", "", MB_OK);
        return false;
    }
    // Exactly the state the window starts from.
    if (!PrepareStartState(m, ui)) return false;
    SetText(m.szTitle, MainWindowTitle());
    return true;
}

QImage MakeExportPage(const ExportOptions& o, bool pdf) {
    QImage page(o.width, o.height, QImage::Format_RGB32);
    // Image files keep their density in dots per metre: 96 / 0.0254 is 3779.5, rounded to 3780.
    const int dpm = int(std::lround(o.dpi / 0.0254));
    // For a PDF this image serves as the surface the section is read against and is not written
    // out, so it keeps the screen's 96 dpi whatever resolution the PDF has.
    page.setDotsPerMeterX(pdf ? int(std::lround(96 / 0.0254)) : dpm);
    page.setDotsPerMeterY(page.dotsPerMeterX());
    // A new QImage holds undefined pixels until it is filled.
    page.fill(Qt::white);
    return page;
}

// Run after all arguments are parsed, so it finds the clash in whichever order the two options
// came.
bool CheckSessionOptions(bool noSession, const std::string& sessionPath, std::string& error) {
    if (noSession && !sessionPath.empty()) {
        error = "--no-session and --session exclude each other";
        return false;
    }
    return true;
}

bool ReadSessionTemplate(ExportOptions& o, std::string& error) {
    // Without --session there is nothing to check, and the template text stays empty.
    if (o.sessionPath.empty()) return true;
    SessionFileRead file = ReadSessionFile(o.sessionPath);
    // A missing file is told with the system's own text for "no such file"; for other failures the
    // reader's reason is used.
    if (file.kind != SessionFileRead::Kind::Read) {
        const std::string why =
            file.kind == SessionFileRead::Kind::Missing ? std::strerror(ENOENT) : file.error;
        error = "cannot read the session '" + o.sessionPath + "': " + why;
        return false;
    }
    // Tried on a model of its own, so that a text that is no session is told
    // before any section is read.
    auto scratch = std::make_unique<Model>();
    if (!AllocateModel(*scratch)) {
        error = "not enough memory";
        return false;
    }
    ClearModel(*scratch);
    // Only the verdict is used. The scratch model is thrown away, and the template is applied
    // again to the real one after its images are read.
    const SessionRead r = ApplySessionTemplate(*scratch, file.text);
    if (!r.ok) {
        error = "the file '" + o.sessionPath + "' is no session: " + r.error;
        return false;
    }
    // The text is kept so that loading a section needs no second read of the file. It is moved
    // only now, because the trial above still used it.
    o.sessionTemplate = std::move(file.text);
    return true;
}

namespace {

SessionUse ExportSessionUse(const ExportOptions& o) {
    SessionUse use;
    if (o.noSession) {
        use.kind = SessionUse::Kind::None;
    } else if (!o.sessionPath.empty()) {
        use.kind = SessionUse::Kind::Template;
        use.templatePath = o.sessionPath;
        use.templateText = o.sessionTemplate;
    }
    return use;
}

// A core folder's sections, each read as a section folder is, stacked on
// one page; every problem, left-out folder and overlap is one line.
ExportLoad LoadExportCore(Model& m, Ui& ui, const ExportOptions& o, QImage& page) {
    std::error_code ec;
    if (!fs::is_directory(o.coreFolder, ec)) {
        ui.MessageBox("no folder '" + o.coreFolder + "'", "", MB_OK);
        return ExportLoad::Refused;
    }
    CoreRead read;
    {
        QtDeviceContext dc(page);
        SilentUi quiet;
        LoadCoreFolder(m, quiet, dc, o.coreFolder, ExportSessionUse(o), SessionDataHome(), read);
    }
    bool refused = read.bAnySessionUnreadable;
    for (const SectionFolderRead& s : read.sections) {
        refused = refused || s.AnyRefused();
        for (const FolderFileProblem& p : s.problems)
            ui.MessageBox((fs::path(s.folder) / p.name).string() + ": " + p.reason, "", MB_OK);
    }
    for (const std::string& line : read.sessionMessages) ui.MessageBox(line, "", MB_OK);
    if (read.nRead == 0) {
        ui.MessageBox("No section could be read from the core folder '" + o.coreFolder + "'", "", MB_OK);
        return ExportLoad::Refused;
    }
    const std::string left = LeftOutMessage(read.leftOut);
    if (!left.empty()) ui.MessageBox(left, "", MB_OK);
    const std::string overlap = OverlapMessage(m);
    if (!overlap.empty()) ui.MessageBox(overlap, "", MB_OK);
    if (!ApplyView(m, ui, o)) return ExportLoad::Refused;
    return refused ? ExportLoad::ReadWithRefusal : ExportLoad::Read;
}

}  // namespace

ExportLoad LoadExportSection(Model& m, Ui& ui, const ExportOptions& o, QImage& page, ExportSession* session) {
    if (!o.coreFolder.empty()) return LoadExportCore(m, ui, o, page);
    switch (CheckSectionFolder(o.folder)) {
        case FolderKind::Missing:
            ui.MessageBox("no folder '" + o.folder + "'", "", MB_OK);
            return ExportLoad::Refused;
        case FolderKind::File:
            ui.MessageBox("'" + o.folder + "' is a file; give its section folder", "", MB_OK);
            return ExportLoad::Refused;
        case FolderKind::HoldsSections:
            ui.MessageBox(
                "'" + o.folder + "' holds section folders: use --export-all, or --core for a whole core", "",
                MB_OK);
            return ExportLoad::Refused;
        case FolderKind::Section:
            break;
    }
    // The readers' own messages name no file: each refused file is told
    // below, once, by its path and its reader's reason.
    SectionFolderRead read;
    {
        QtDeviceContext dc(page);
        SilentUi quiet;
        LoadSectionFolder(m, quiet, dc, o.folder, &read);
    }
    for (const FolderFileProblem& p : read.problems)
        ui.MessageBox((fs::path(o.folder) / p.name).string() + ": " + p.reason, "", MB_OK);
    for (const std::string& note : read.notes) ui.MessageBox(o.folder + ": " + note, "", MB_OK);
    if (!read.bLoaded) {
        ui.MessageBox("No radiograph or optical image could be read from the folder '" + o.folder + "'", "",
                      MB_OK);
        return ExportLoad::Refused;
    }
    // What the user set wins over what the load computed; the view options
    // of the command line win over both. Nothing is written back.
    const SessionUse use = ExportSessionUse(o);
    std::vector<std::string> notes;
    const SectionSession applied = ApplySectionSession(m, read.folder, SessionDataHome(), use, notes);
    const bool sessionFailed = applied.state == SectionSession::State::Unreadable;
    if (session) session->applied = applied.state == SectionSession::State::Applied;
    for (const std::string& line : notes) {
        if (session && !sessionFailed)
            session->adjusted.push_back(line);
        else
            ui.MessageBox(line, "", MB_OK);
    }
    if (!ApplyView(m, ui, o)) return ExportLoad::Refused;
    return read.AnyRefused() || sessionFailed ? ExportLoad::ReadWithRefusal : ExportLoad::Read;
}

namespace {

bool WriteCsvText(Ui& ui, const std::string& path, const std::string& text) {
    OutputFile file(path);
    if (!file.Open() || !file.Write(text.data(), text.size()) || !file.Commit()) {
        CouldNotWrite(ui, path, file.Error());
        return false;
    }
    return true;
}

}  // namespace

bool WriteProfileCsv(Model& m, Ui& ui, const std::string& path) {
    const DataCsvTable t = ComputeDataTable(m);
    if (!t.bRadiograph) {
        ui.MessageBox("the section has no radiograph, so there is no profile for '" + path + "'", "", MB_OK);
        return false;
    }
    return WriteCsvText(ui, path, FormatDataCsv(t));
}

bool WriteDataCsv(Model& m, Ui& ui, const std::string& path) {
    const DataCsvTable t = ComputeDataTable(m);
    if (!t.bPoints) {
        ui.MessageBox("the section has no data points, so there is no data for '" + path + "'", "", MB_OK);
        return false;
    }
    return WriteCsvText(ui, path, FormatDataCsv(t));
}

int WriteExportFiles(Model& m, Ui& ui, const ExportOptions& o, QImage& page) {
    int rc = 0;
    switch (PageFormatOf(o.outPath)) {
        case PageFormat::Pdf:
            rc = WritePdf(m, ui, o);
            break;
        case PageFormat::Svg:
            rc = WriteSvg(m, ui, o);
            break;
        case PageFormat::Tiff:
            rc = WriteTiff(m, ui, o, page);
            break;
        case PageFormat::Png:
            rc = WritePng(m, ui, o, page);
            break;
        case PageFormat::None:
            break;
    }
    // After the page, so the plot data are those of its last layout.
    if (!o.profileCsvPath.empty() && !WriteProfileCsv(m, ui, o.profileCsvPath)) rc = 1;
    if (!o.dataCsvPath.empty() && !WriteDataCsv(m, ui, o.dataCsvPath)) rc = 1;
    return rc;
}

std::unique_ptr<QGuiApplication> MakeExportApplication() {
    // Qt allows one application object per process. Null means that one exists already and that
    // the caller owns nothing.
    if (QCoreApplication::instance()) return nullptr;
    // Has to happen before the application is constructed, which is when Qt picks its platform. A
    // choice already in the environment is respected.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    // Two exports of one section give the same bytes.
    UseDeterministicHashing();
    // Qt keeps references to the count and the array for the application's lifetime, so they are
    // static. They hold just a name, which keeps Qt from taking any of the program's own arguments
    // as its options.
    static int qtArgc = 1;
    static char name[] = "vorda-plot";
    static char* qtArgv[] = {name, nullptr};
    return std::make_unique<QGuiApplication>(qtArgc, qtArgv);
}

int RunExportCommand(int argc, char** argv) {
    // Comes before everything else, because the batch export must start while no Qt application
    // object exists.
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--export-all") == 0) return RunBatchExport(argc, argv);
    ExportOptions o;
    std::string error;
    if (!ParseExportArguments(argc, argv, o, error)) {
        std::fprintf(stderr, "vorda-plot: %s\n%sTry 'vorda-plot --help' for more.\n",
                     TerminalText(error).c_str(), UsageText().c_str());
        return 2;
    }
    if (o.help) {
        std::fputs(ExportHelpText().c_str(), stdout);
        return 0;
    }
    // Done before the application is made and any section is read, so a bad template ends with
    // status 2 and no output.
    if (!ReadSessionTemplate(o, error)) {
        std::fprintf(stderr, "vorda-plot: %s\n", TerminalText(error).c_str());
        return 2;
    }
    const bool pdf = EndsWithNoCase(o.outPath, ".pdf");
    // The parser accepts nothing below 50, so 0 can only mean that --dpi was not given. A run for
    // the CSV file alone counts as a screen page and gets 96.
    if (o.dpi == 0) o.dpi = pdf ? 600 : 96;

    // Declared before the model and the page, so it is destroyed after them.
    const std::unique_ptr<QGuiApplication> app = MakeExportApplication();
    StderrUi ui;
    EndExportOnTerminate();
    try {
        // Kept on the heap and owned by a unique_ptr, so it is released on every return and when
        // an exception unwinds.
        auto m = std::make_unique<Model>();
        if (!PrepareExportModel(*m, ui)) return 1;

        // The section is read against a window-sized page, as on screen.
        QImage page = MakeExportPage(o, pdf);
        const ExportLoad load = LoadExportSection(*m, ui, o, page);
        if (load == ExportLoad::Refused) return 1;
        const int rc = WriteExportFiles(*m, ui, o, page);
        // A failed write decides first. A good write after a refused file or session still gives
        // 1, and 0 is left for a run in which everything was read and written.
        return rc != 0 ? rc : load == ExportLoad::ReadWithRefusal ? 1 : 0;
    } catch (const std::bad_alloc&) {
        // The output files' temporaries went with the unwinding.
        ui.MessageBox(kCouldNotAllocate, "", MB_OK);
        return 1;
    }
}
