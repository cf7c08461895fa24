// The command line export: reads a section folder as the menu commands
// would, renders its page and writes it as a PNG, TIFF or SVG image or a
// PDF (one landscape sheet, or sheets at a true depth scale), with no window
// and no display. The window's "Save Image" writes its page through the
// same functions.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "model/pdf_update.h"

class Ui;
struct Model;
class QImage;
class QGuiApplication;
class QIODevice;
class QPainter;
class QPdfWriter;

// Runs the export (or the batch export of batch_export.h); returns the
// process exit code.
int RunExportCommand(int argc, char** argv);
// The line --version prints: "vorda-plot " and the version of the window title.
std::string VersionText();

// The options of one export, as parsed from the command line.
struct ExportOptions {
    std::string outPath;         // the page; empty with only the profile asked for
    std::string profileCsvPath;  // the profile table; empty: none
    std::string dataCsvPath;     // the data table of every point; empty: none
    std::string folder;
    std::string coreFolder;  // --core: the core folder whose sections make the page
    int width = 1000;
    int height = 700;
    int dpi = 0;  // 0: 96 for PNG, 600 for PDF
    int zoom = 1;
    int scroll = 0;
    bool expanded = false;
    double expandTop = 0, expandBottom = 0;
    int overlay = 0;  // 0 none, 1 OR, 2 AND
    // PDF sheets: --scale 1:N (0: the page fits one sheet), --paper, --portrait.
    int scaleDenominator = 0;
    enum class Paper { A4, A3, Letter } paper = Paper::A4;
    bool portrait = false;
    bool noSession = false;       // --no-session: no section's session is applied
    std::string sessionPath;      // --session FILE: the template for every section
    std::string sessionTemplate;  // its text, read before any section
    bool help = false;
};

// The page formats the export writes, by the output file's extension (any
// case); None for another.
enum class PageFormat { None, Png, Pdf, Svg, Tiff };
PageFormat PageFormatOf(const std::string& path);

// The PDF sheet options both exports take: --scale 1:N (N 1 to 1000),
// --paper A4|A3|letter (any case) and --portrait. Returns false when argv[i]
// is none of them; otherwise true, with i stepped past a value and `error`
// set when the value is not usable.
bool ReadSheetOption(int argc, char** argv, int& i, int& scaleDenominator, ExportOptions::Paper& paper,
                     bool& portrait, std::string& error);

// Parses the arguments after the program name; false with a message in error.
bool ParseExportArguments(int argc, char** argv, ExportOptions& options, std::string& error);
// The text of --help: the usage lines of every mode, then each mode.
std::string ExportHelpText();

// Allocates the model and brings it into the state the window starts from,
// with the window title; false after telling ui (or standard error).
bool PrepareExportModel(Model& m, Ui& ui);

// What reading a section for the export gave.
enum class ExportLoad { Refused, Read, ReadWithRefusal };

// The session an export's section read applied: whether one was, and the
// lines that say what it had to adjust (one, when any).
struct ExportSession {
    bool applied = false;
    std::vector<std::string> adjusted;
};

// --no-session and --session FILE, as either export takes them: not both, and
// not an empty name; false with the message.
bool CheckSessionOptions(bool noSession, const std::string& sessionPath, std::string& error);
// Reads the --session FILE into o.sessionTemplate and checks that it is a
// session; false with the message to show (a usage error: nothing has been
// exported yet).
bool ReadSessionTemplate(ExportOptions& o, std::string& error);

// The window-sized page a section is read against (and a PNG is drawn on).
QImage MakeExportPage(const ExportOptions& o, bool bPdf);
// Reads the folder into a model in the start state as the menu commands would,
// against `page`, applies the section's session (or the template, or none, as
// the options say) and then the view options. Every file not read is told to
// ui as "FOLDER/NAME: reason", as is a session that cannot be read. Refused:
// nothing to write (no image, or FOLDER is missing, a file or a folder of
// section folders; ui was told); ReadWithRefusal: a page, but a file of the
// folder was refused or could not be opened, or its session could not be
// read. What the session adjusted goes to `session` when given, else to ui.
ExportLoad LoadExportSection(Model& m, Ui& ui, const ExportOptions& o, QImage& page,
                             ExportSession* session = nullptr);
// Writes the page of a loaded section to o.outPath (PNG or TIFF on `page`, an
// SVG of o.width x o.height pixels, or a PDF, by its extension), the profile
// to o.profileCsvPath and the data table to o.dataCsvPath when set; the
// process exit code, 0 when every file asked for was written. The model's
// screen layout is left as the page's: a window redraws its own afterwards.
int WriteExportFiles(Model& m, Ui& ui, const ExportOptions& o, QImage& page);
// Draws the screen page of a loaded section as SVG onto `device` (the page
// of the .svg export); false with the reason in `error`.
bool DrawSvgPage(Model& m, const ExportOptions& o, QIODevice& device, std::string& error);
// Writes the profile table of the loaded section as CSV; false after telling ui.
bool WriteProfileCsv(Model& m, Ui& ui, const std::string& path);
// Writes the data table (every column read, the profile, every plot) as CSV
// with the same writer; false after telling ui.
bool WriteDataCsv(Model& m, Ui& ui, const std::string& path);
// Makes a failed allocation inside Qt's painting (which lets no exception
// through) end the process with "Could not allocate memory", status 1 and no
// temporary output left behind.
void EndExportOnTerminate();
// The application object a run without a window needs (offscreen unless
// QT_QPA_PLATFORM says otherwise); none when one exists already.
std::unique_ptr<QGuiApplication> MakeExportApplication();

// The title of a section's PDF: its core and section names from the core details.
std::string PdfTitle(const Model& m);
// The creator of the PDF files: the program and its version.
std::string PdfCreator();
// A PDF writer set up for export pages: title and creator, o.paper in
// landscape (portrait with o.portrait), no margins, o.dpi.
void SetUpPdfWriter(QPdfWriter& writer, const ExportOptions& o, const std::string& title);
// Draws the loaded section as one printed sheet on the writer's current page;
// false when an image could not be embedded for want of memory.
bool DrawPdfSheet(Model& m, QPainter& painter, QPdfWriter& writer, const ExportOptions& o);

// What DrawPdfSheets drew: the pages, and with a scale the footer of each.
struct PdfSheets {
    int pages = 0;
    std::vector<std::string> footers;
    std::string error;  // why it failed
};
// Draws the loaded section from the writer's current page on: one sheet, or
// with o.scaleDenominator the sheets of its page at that scale, each after
// the first on a new page. False with the reason in out.error.
bool DrawPdfSheets(Model& m, QPainter& painter, QPdfWriter& writer, const ExportOptions& o, PdfSheets& out);
// The outline entry of a section's pages from `firstPage` on: its title (or
// `fallback` when it has none), with an entry per sheet when it took more
// than one.
PdfOutlineItem SectionOutlineItem(const std::string& title, const std::string& fallback, int firstPage,
                                  const PdfSheets& sheets);
