// "Save I&mage" and "Copy to C&lipboard": the shown page written through the
// command line export's page output (page_export.h) from the window's model
// as it stands, never read again from the section's files.
//
// Save Image asks for the file (PNG, PDF, SVG or TIFF, by the filter or the
// name's extension), then opens the options dialog (template 226): the page
// size in pixels (the window's page by default), the resolution, and for a
// PDF the sheet's scale, paper and orientation. Copy puts the window's page
// image and the same page as SVG on the clipboard in one piece of data.
#pragma once

#include <QSize>
#include <string>
#include <string_view>

#include "app/print_page.h"
#include "output/page_export.h"
#include "platform/qt/tool_dialog.h"

class MainWindow;

inline constexpr int IDD_SAVE_IMAGE = 226;
inline constexpr int IDC_SAVE_WIDTH = 1601;
inline constexpr int IDC_SAVE_HEIGHT = 1602;
inline constexpr int IDC_SAVE_DPI = 1603;
inline constexpr int IDC_SAVE_SHEET = 1604;  // the group of the PDF's sheet
inline constexpr int IDC_SAVE_SCALE = 1605;
inline constexpr int IDC_SAVE_PAPER = 1606;
inline constexpr int IDC_SAVE_LANDSCAPE = 1607;
inline constexpr int IDC_SAVE_PORTRAIT = 1608;

inline constexpr const char* kSaveImageCaption = "Save Image";
inline constexpr const char* kFitToSheet = "Fit to sheet";
// The scale text of the dialog: "Fit to sheet" gives 0, "1:N" gives N
// (1 to kMaxScaleDenominator); false for any other text.
bool ParseScaleText(std::string_view text, int& denominator);

class SaveImageDialog : public ToolDialogBase {
    Q_OBJECT
public:
    // `path` is the file chosen, of a known format; `page` the window's page size.
    SaveImageDialog(DialogHost& host, std::string path, QSize page);

    const std::string& path() const { return path_; }
    // The options typed, checked, into o (size, resolution, and a PDF's
    // sheet); false after telling the user.
    bool TypedOptions(ExportOptions& o);

protected:
    void OnOpen() override;
    void OnCommand(int id) override;

private:
    std::string path_;
    PageFormat format_;
    QSize page_;
};

// The command of IDM_SAVE_IMAGE: the file dialog, then the options dialog.
void RunSaveImage(MainWindow& w);
// The command of IDM_COPY_CLIPBOARD.
void CopyPageToClipboard(MainWindow& w);
