/*
 * Writes the page shown in the window to a file the user names, or puts it on the clipboard.
 * RunSaveImage gets a path with a known ending and opens SaveImageDialog, which fills its fields
 * in OnOpen and on Save turns them into ExportOptions through TypedOptions. The page is then drawn
 * from the window's own model. Both commands draw that model for another device, so each calls
 * RedrawWindowPage afterwards, even when the output failed.
 */
#include "shell/save_image.h"

#include <QBuffer>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QImage>
#include <QMimeData>
#include <algorithm>
#include <charconv>
#include <filesystem>
#include <memory>

#include "model/number_text.h"
#include "model/text_encoding.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"
#include "shell/main_window.h"
#include "shell/page_view.h"

namespace {

// The bounds --size and --dpi take.
constexpr int kMinSide = 100, kMaxSide = 20000;
constexpr int kMinDpi = 50, kMaxDpi = 1200;

constexpr CtrlDef kSaveImageControls[] = {
    {CtrlKind::Text, 0, "Width (pixels):", 0, 0},
    {CtrlKind::Edit, IDC_SAVE_WIDTH, "", 0, 1},
    {CtrlKind::Text, 0, "Height (pixels):", 1, 0},
    {CtrlKind::Edit, IDC_SAVE_HEIGHT, "", 1, 1},
    {CtrlKind::Text, 0, "Resolution (dpi):", 2, 0},
    {CtrlKind::Edit, IDC_SAVE_DPI, "", 2, 1},
    {CtrlKind::Group, IDC_SAVE_SHEET, "PDF sheet", 3, 0, 1, 2},
    {CtrlKind::Text, 0, "Scale:", 0, 0, 1, 1, IDC_SAVE_SHEET},
    {CtrlKind::Combo, IDC_SAVE_SCALE, "", 0, 1, 1, 1, IDC_SAVE_SHEET},
    {CtrlKind::Text, 0, "Paper:", 1, 0, 1, 1, IDC_SAVE_SHEET},
    {CtrlKind::Combo, IDC_SAVE_PAPER, "", 1, 1, 1, 1, IDC_SAVE_SHEET},
    {CtrlKind::Radio, IDC_SAVE_LANDSCAPE, "&Landscape", 2, 0, 1, 1, IDC_SAVE_SHEET},
    {CtrlKind::Radio, IDC_SAVE_PORTRAIT, "&Portrait", 2, 1, 1, 1, IDC_SAVE_SHEET},
    {CtrlKind::DefaultButton, IDOK, "&Save", 4, 0},
    {CtrlKind::Button, IDCANCEL, "Cancel", 4, 1},
};
static_assert(CheckControls(kSaveImageControls).ok());

constexpr DialogForm kForm{
    .templateId = IDD_SAVE_IMAGE,
    .caption = kSaveImageCaption,
    .mode = DialogMode::Modal,
    .controls = kSaveImageControls,
    .bRecordsCurrent = false,
};

// OnOpen selects entry 0, so the first text is the default. Each text must be one ParseScaleText
// accepts, because TypedOptions reads the scale as text, not by index.
constexpr const char* kScales[] = {kFitToSheet, "1:1", "1:2", "1:5", "1:10"};
// In the order of ExportOptions::Paper.
constexpr const char* kPapers[] = {"A4", "A3", "Letter"};

void Tell(Ui& ui, const std::string& text) {
    ui.MessageBox(text, kSaveImageCaption, MB_OK | MB_ICONEXCLAMATION);
}

// The page drawn onto another device leaves the model's layout as that
// device's: the window lays its page out anew.
void RedrawWindowPage(Model& m, Ui& ui) {
    m.display.bRecalcPlots = 1;
    ui.InvalidatePage();
}

}  // namespace

// Strips blanks at both ends, then compares with the fixed wording exactly, capitals included;
// other text goes to ParseScaleRatio. So "  1:5 " is parsed as "1:5" and gives 5. 0 is free to
// mean the fitted scale because ratios start at 1.
bool ParseScaleText(std::string_view text, int& denominator) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    if (text == kFitToSheet) {
        denominator = 0;
        return true;
    }
    return ParseScaleRatio(text, denominator);
}

// Members are set in their declared order: path_ takes the argument over first, so format_ must be
// worked out from path_ and not from the moved-from path.
SaveImageDialog::SaveImageDialog(DialogHost& host, std::string path, QSize page)
    : ToolDialogBase(host, kForm, IDM_SAVE_IMAGE),
      path_(std::move(path)),
      format_(PageFormatOf(path_)),
      page_(page) {
    setWindowTitle(ToQString(kSaveImageCaption));
    QComboBox* scale = Combo(IDC_SAVE_SCALE);
    scale->setEditable(true);      // a scale of its own is typed as 1:N
    scale->setCompleter(nullptr);  // "1:" stays what was typed, not the first entry it begins
    for (const char* s : kScales) scale->addItem(ToQString(s));
    for (const char* p : kPapers) Combo(IDC_SAVE_PAPER)->addItem(ToQString(p));
}

void SaveImageDialog::OnOpen() {
    // A window page outside the bounds is moved to the nearest one, so the proposed size passes
    // TypedOptions: 80 pixels opens as 100, 25000 as 20000.
    SetItemInt(IDC_SAVE_WIDTH, std::clamp(page_.width(), kMinSide, kMaxSide));
    SetItemInt(IDC_SAVE_HEIGHT, std::clamp(page_.height(), kMinSide, kMaxSide));
    // The command line's defaults: the screen's 96 dpi, a PDF sheet at 600.
    const bool pdf = format_ == PageFormat::Pdf;
    SetItemInt(IDC_SAVE_DPI, pdf ? 600 : 96);
    SetListSelection(IDC_SAVE_SCALE, 0);
    SetListSelection(IDC_SAVE_PAPER, 0);
    SetChecked(IDC_SAVE_LANDSCAPE, true);
    // The sheet's choices mean nothing to an image.
    Ctrl(IDC_SAVE_SHEET)->setEnabled(pdf);
}

// Checks size, resolution and scale in that order and stops at the first that fails, so the user
// gets one message at a time. By then o may hold the earlier values, so a caller must drop it on
// false, as OnCommand does.
bool SaveImageDialog::TypedOptions(ExportOptions& o) {
    const int width = WholeNumberOf(ItemText(IDC_SAVE_WIDTH)),
              height = WholeNumberOf(ItemText(IDC_SAVE_HEIGHT));
    if (width < kMinSide || width > kMaxSide || height < kMinSide || height > kMaxSide) {
        Tell(ui(), "The width and height must each be " + std::to_string(kMinSide) + " to " +
                       std::to_string(kMaxSide) + " pixels.");
        return false;
    }
    const int dpi = WholeNumberOf(ItemText(IDC_SAVE_DPI));
    if (dpi < kMinDpi || dpi > kMaxDpi) {
        Tell(ui(), "The resolution must be " + std::to_string(kMinDpi) + " to " + std::to_string(kMaxDpi) +
                       " dpi.");
        return false;
    }
    o.width = width;
    o.height = height;
    o.dpi = dpi;
    // An image leaves the scale, paper and orientation in o as the caller had them.
    if (format_ != PageFormat::Pdf) return true;
    if (!ParseScaleText(ItemText(IDC_SAVE_SCALE), o.scaleDenominator)) {
        Tell(ui(), std::string("The scale must be \"") + kFitToSheet + "\" or 1:N with N from 1 to " +
                       std::to_string(kMaxScaleDenominator) + ".");
        return false;
    }
    // A negative index, as from a list with nothing selected, counts as entry 0, A4.
    const int paper = std::max(ListSelection(IDC_SAVE_PAPER), 0);
    o.paper = paper == 1   ? ExportOptions::Paper::A3
              : paper == 2 ? ExportOptions::Paper::Letter
                           : ExportOptions::Paper::A4;
    o.portrait = IsChecked(IDC_SAVE_PORTRAIT);
    return true;
}

void SaveImageDialog::OnCommand(int id) {
    if (id == IDCANCEL) {
        close();
        return;
    }
    if (id != IDOK) return;
    ExportOptions o;
    if (!TypedOptions(o)) return;  // the dialog stays open with what was typed
    o.outPath = path_;
    o.scroll = host().pageScrollPos();
    ui().SetCursor(CursorKind::Wait);
    QImage page = MakeExportPage(o, format_ == PageFormat::Pdf);
    // A file that could not be written has been told, and is not there.
    WriteExportFiles(model(), ui(), o, page);
    ui().SetCursor(CursorKind::Arrow);
    RedrawWindowPage(model(), ui());
    close();
}

void RunSaveImage(MainWindow& w) {
    Model& m = w.model();
    OpenFileRequest request;
    request.title = kSaveImageCaption;
    request.filters = {{"PNG image (*.png)", "*.png"},
                       {"PDF document (*.pdf)", "*.pdf"},
                       {"SVG drawing (*.svg)", "*.svg"},
                       {"TIFF image (*.tif *.tiff)", "*.tif *.tiff"}};
    const std::filesystem::path folder(m.defaults.szLastFolder);
    request.initialFolder = folder.string();
    const std::string name = folder.filename().string();
    // The last part of the folder names the file: /data/core7 proposes core7.png. A folder that is
    // empty or ends in a slash has no last part and gives page.png.
    request.initialName = (name.empty() ? std::string("page") : name) + ".png";
    m.nHelpContext = IDM_SAVE_IMAGE;  // F1 in the dialog
    std::string path;
    if (!w.ui().GetSaveFileName(request, path)) return;
    // A typed name can have any ending whatever the filter, and SaveImageDialog needs a known
    // format, so this test comes before the dialog is made.
    if (PageFormatOf(path) == PageFormat::None) {
        Tell(w.ui(), "The image '" + FileNameForDisplay(path) +
                         "' cannot be saved: its name must end in .png, .pdf, .svg, .tif or .tiff.");
        return;
    }
    auto* dialog = new SaveImageDialog(w, path, w.page()->size());
    dialog->ShowFirst();
}

void CopyPageToClipboard(MainWindow& w) {
    Model& m = w.model();
    auto data = std::make_unique<QMimeData>();
    // The page as the window shows it, at the screen's resolution.
    const QImage shown = w.page()->PageImage().copy();
    data->setImageData(shown);
    ExportOptions o;
    o.width = shown.width();
    o.height = shown.height();
    o.dpi = 96;
    o.scroll = w.pageScrollPos();
    QBuffer svg;
    svg.open(QIODevice::WriteOnly);
    std::string error;
    const bool drawn = DrawSvgPage(m, o, svg, error);
    // Comes before the test of drawn, since a drawing that failed part way can have changed the
    // layout too.
    RedrawWindowPage(m, w.ui());
    // On failure the clipboard keeps what it had, and data frees the image.
    if (!drawn) {
        Tell(w.ui(), "The page could not be copied: " + error);
        return;
    }
    data->setData(QStringLiteral("image/svg+xml"), svg.data());
    // The clipboard takes ownership of the data, hence release().
    QGuiApplication::clipboard()->setMimeData(data.release());
}
