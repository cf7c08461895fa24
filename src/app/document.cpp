#include "app/document.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

#include "app/data_plots.h"
#include "app/table_files.h"
#include "app/view.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/printing.h"
#include "platform/ui.h"

namespace {

// How many natural points to merge into one so that `points` fit a section.
int MergeFactorFor(int points) {
    if (points <= kMaxPoints) return 1;
    return (points + kMaxPoints - 1) / kMaxPoints;
}

// Sets nPoints of the current section from the image just read and returns
// the number of natural points merged into each.
int SetDataPoints(Model& m, bool bRadiograph) {
    CoreSection& sec = *m.pCurSection;
    if (bRadiograph) {
        const int height = m.pCurRadiograph->nHeight > 0 ? m.pCurRadiograph->nHeight : 0;
        // nRowsPerDataPoint stays as the reader set it: it is also the stride
        // of the automatic grey limits and is saved with the settings. The
        // merge factor alone widens the stride of a data point.
        const int rows = m.misc.nRowsPerDataPoint > 0 ? m.misc.nRowsPerDataPoint : 1;
        const int factor = MergeFactorFor(height / rows);
        sec.nPoints = height / (rows * factor);
        sec.nPointMergeFactor = factor;
    } else if (sec.nPoints == 0) {
        const int height = m.pCurOptical->nHeight > 0 ? m.pCurOptical->nHeight : 0;
        const int factor = MergeFactorFor(height);
        sec.nPoints = height / factor;
        sec.nPointMergeFactor = factor;
    }
    if (sec.nPoints > kMaxPoints) sec.nPoints = kMaxPoints;
    if (sec.nPoints < 0) sec.nPoints = 0;
    return sec.nPointMergeFactor > 1 ? sec.nPointMergeFactor : 1;
}

}  // namespace

int NewDocument(Model& m) {
    ClearModel(m);
    return 1;
}

void SetFirstRunSettings(Model& m) {
    SetFirstRunDefaults(m.defaults);
    m.elements = ElementTable{};
    m.misc = MiscDataBlock{};
}

void ApplyStartResets(Model& m) {
    m.display.nPlots = 0;
    m.misc.bShowRadiograph = 1;
    m.misc.bShowOptical = 1;
    m.defaults.nPlotElement.fill(0);
    m.defaults.nPlotDivisor.fill(0);
    m.defaults.nPlotNorm.fill(0);
}

int ReadStartSettings(Model& m, Ui& ui, const std::string& folder) {
    m.elements = ElementTable{};
    m.defaults = DefaultsRecord{};
    const SettingsResult read = ReadSettings(m, folder);
    if (read == SettingsResult::kOk) return 1;
    ui.MessageBox(SettingsMessage(read), kSupportCaption, MB_ICONHAND);
    return 0;
}

void StartNewDocument(Model& m) {
    // The last core details' coordinates stay for miscdata.def, which keeps them between runs.
    const ScannerCoordinates coordinates = GetScannerCoordinates(m.misc);
    NewDocument(m);
    SetScannerCoordinates(m.misc, coordinates);
}

int PrepareStartState(Model& m, Ui& ui, const std::string& folder) {
    if (DefaultsFileMissing(folder))
        SetFirstRunSettings(m);
    else if (!ReadStartSettings(m, ui, folder))
        return 0;
    StartNewDocument(m);
    ApplyStartResets(m);
    return 1;
}

int NewDocument(Model& m, Ui& ui, PrinterList& printers) {
    if (m.display.bChangesMade) {
        const std::string question = m.sSessionSaveError.empty()
                                         ? std::string(kUnsavedChangesQuestion)
                                         : m.sSessionSaveError + "\n\n" + kUnsavedChangesQuestion;
        if (ui.MessageBox(question, "", MB_YESNO) != IDYES) return 0;
    }
    FreeImages(m);
    ClearModel(m);
    // The cleared page is shown at 100 %: the zoom check mark follows nZoom.
    SetZoom(m, ui, nullptr, IDM_ZOOM_100);
    ShowOverlayMarks(m, ui);
    ui.InvalidatePage();
    ResetMenusForNew(ui, FindPdfPrinter(printers.PrinterNames()));
    return 1;
}

double StepFromStepSize(const char* szStepSize) {
    if (!std::strchr(szStepSize, ' ')) return 1.0;
    const long micrometres = std::strtol(szStepSize, nullptr, 10);
    // A step the scanner cannot take (the text may also come from an edit) reads as the default.
    if (micrometres < kMinStepMicrometres || micrometres > kMaxStepMicrometres) return 1.0;
    return double(micrometres) * 0.001;
}

int TickSpacingForLength(double fLength) {
    if (fLength < 300) return 5;
    if (fLength < 600) return 10;
    return 25;
}

bool FindPdfPrinter(const std::vector<std::string>& names) {
    for (const std::string& name : names)
        if (name.find("PDF") != std::string::npos) return true;
    return false;
}

void ResetMenusForNew(Ui& ui, bool bPdfPrinter) {
    for (int pos = MENU_POS_ZOOM; pos <= MENU_POS_EDIT; ++pos) ui.EnableMenuPosition(pos, false);
    ui.EnableMenuItem(IDM_SECTION_TITLE, true);
    ui.EnableMenuItem(IDM_MAIN_TITLE, false);
    ui.EnableMenuItem(IDM_PRINT, false);
    ui.EnableMenuItem(IDM_SAVE_IMAGE, false);
    ui.EnableMenuItem(IDM_COPY_CLIPBOARD, false);
    ui.EnableMenuItem(IDM_PRINT_PDF, bPdfPrinter);
    ui.EnableMenuItem(IDM_EXPORT_PROFILE, false);
    ui.EnableMenuItem(IDM_SAVE_CSV, false);
    ui.EnableMenuItem(IDM_DELETE_POINTS, false);
    EnableTableCommands(ui, false);
}

void EnableMenusAfterLoad(Ui& ui, bool bRadiograph) {
    ui.EnableMenuPosition(MENU_POS_ZOOM, true);
    ui.EnableMenuPosition(MENU_POS_EXPAND, true);
    ui.EnableMenuPosition(bRadiograph ? MENU_POS_RADIOGRAPH : MENU_POS_OPTICAL, true);
    ui.EnableMenuPosition(MENU_POS_DEFINE_REGION, true);
    ui.EnableMenuPosition(MENU_POS_EDIT, true);
    // The data of the section: its table and the points it plots. Of the
    // Element Data popup only Delete Points has an action.
    ui.EnableMenuPosition(MENU_POS_ELEMENT_DATA, true);
    for (int id : {IDM_SELECT, IDM_SECTION_CORRECTION, IDM_ADD_EXTERNAL_DATA}) ui.EnableMenuItem(id, false);
    ui.EnableMenuItem(IDM_SAVE_CSV, true);
    // New greys these; a loaded section must be printable, exportable and titled again.
    ui.EnableMenuItem(IDM_PRINT, true);
    ui.EnableMenuItem(IDM_SAVE_IMAGE, true);
    ui.EnableMenuItem(IDM_COPY_CLIPBOARD, true);
    ui.EnableMenuItem(IDM_MAIN_TITLE, true);
    EnableTableCommands(ui, true);
}

void UpdateAfterLoad(Model& m, Ui& ui, bool bRadiograph) {
    CoreSection& sec = *m.pCurSection;
    DisplayState& d = m.display;

    const int factor = SetDataPoints(m, bRadiograph);
    const double step = StepFromStepSize(sec.szStepSize) * factor;

    d.nPlotColumnDivisor = 5;
    // The columns of tables read into the section stay (an optical image
    // joining it, the information dialog); New clears them.
    d.nElementCount = std::clamp(d.nElementCount, 2, kMaxElements);
    SetText(d.szElementName[0], " ");
    SetText(d.szElementName[1], "Radiograph");

    // The coordinate may come from miscdata.def as well as from document.txt.
    const float start = m.misc.fXrfStartCoord;
    sec.fDataStart = std::isfinite(start) ? std::clamp(start, -kMaxScannerCoordMm, kMaxScannerCoordMm) : 0.0f;
    sec.nSectionStartDepth = RoundToInt(sec.fDataStart);

    for (int i = 0; i < sec.nPoints; ++i) {
        sec.fPointDepth[i] = float(i * step);
        sec.ElementValue(0, i) = 0;
    }
    m.misc.fXrfEndCoord = float(sec.nPoints * step + sec.fDataStart);

    const double length = step * sec.nPoints;
    d.fDisplaySpan = float(length);
    d.fSectionLength[d.nCurSection] = float(length);
    d.fTotalLength = float(length);

    d.nFirstIncrement = 0;
    d.nLastIncrement = sec.nPoints;
    d.nCurHRegion = d.nCurVRegion = d.nCurHLine = d.nCurVLine = 0;
    d.nPlots = 1;

    if (d.nTickSpacing == 0) d.nTickSpacing = TickSpacingForLength(length);
    m.defaults.nPlotElement[0] = m.defaults.bDisplayRadiographData ? 2 : 1;

    if (!bRadiograph) {
        const OpticalImage& o = *m.pCurOptical;
        // No optical image (a cancelled read) has no width to label.
        sec.fOpticalWidthLabel = o.nHeight > 0 ? float(length * o.nWidth * 0.1 / o.nHeight) : 0.0f;
    }
    EnableMenusAfterLoad(ui, bRadiograph);
    ui.EnableMenuItem(IDM_DELETE_POINTS, CanDeletePoints(m));
    // The profile comes from the radiograph.
    if (bRadiograph) ui.EnableMenuItem(IDM_EXPORT_PROFILE, m.pCurRadiograph->nHeight > 0);
}
