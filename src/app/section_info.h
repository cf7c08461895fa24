// The core section information dialog (template 218) as plain logic: the
// edits and boxes with their lengths and formats, the date check, what is
// stored on Finished and what "Edit Information" does after the dialog.
#pragma once

#include <map>
#include <span>
#include <string>

#include "model/model.h"

class Ui;

inline constexpr int IDD_CORE_INFO = 218;

inline constexpr int IDC_INFO_CORE_NO = 1457;
inline constexpr int IDC_INFO_SECTION = 1471;
inline constexpr int IDC_INFO_USER = 1477;
inline constexpr int IDC_INFO_DATE = 1490;
inline constexpr int IDC_INFO_TUBE = 1470;
inline constexpr int IDC_INFO_CAMERA_SIGNAL = 1497;
inline constexpr int IDC_INFO_FILENAME = 1468;
inline constexpr int IDC_INFO_XRF_CONDITIONS = 1508;
inline constexpr int IDC_INFO_STEP_SIZE = 1493;
inline constexpr int IDC_INFO_COUNT_TIME = 1502;
inline constexpr int IDC_INFO_XRAY_CONDITIONS = 1446;
inline constexpr int IDC_INFO_DWELL_TIME = 1447;
inline constexpr int IDC_INFO_OPTICAL_WIDTH = 1475;
inline constexpr int IDC_INFO_DATA_START = 1484;
inline constexpr int IDC_INFO_SECTION_START = 1476;
inline constexpr int IDC_INFO_TICK_SPACING = 1478;
inline constexpr int IDC_INFO_FONT_ELEMENT_NAMES = 1487;
inline constexpr int IDC_INFO_FONT_HORIZONTAL_SCALE = 1488;
inline constexpr int IDC_INFO_FONT_DEPTH_VALUES = 1489;
inline constexpr int IDC_INFO_MARGIN_TOP = 1479;
inline constexpr int IDC_INFO_MARGIN_BOTTOM = 1480;
inline constexpr int IDC_INFO_MARGIN_LEFT = 1481;
inline constexpr int IDC_INFO_MARGIN_RIGHT = 1482;
inline constexpr int IDC_INFO_ON_PLOT = 1472;
inline constexpr int IDC_INFO_SMOOTH_POINTS = 1473;
inline constexpr int IDC_INFO_ALLOW_RADIOGRAPH_SIZING = 1474;
inline constexpr int IDC_INFO_SECTION_DIVIDERS = 1485;
inline constexpr int IDC_INFO_SECTION_TITLES = 1486;
inline constexpr int IDC_INFO_RADIOGRAPH_DATA = 1483;
inline constexpr int IDC_INFO_SHOW_OPTICAL = 1491;
inline constexpr int IDC_INFO_SHOW_CORE_NAME = 1492;
inline constexpr int IDC_INFO_SHOW_SECTION_NAME = 1494;
inline constexpr int IDC_INFO_FINISHED = 1026;

inline constexpr const char* kCoreInfoCaption = "Core Section Information";
inline constexpr const char* kDateFormatMessage = "The Date should be in the format dd/mm/yy";
inline constexpr const char* kDateInvalidMessage = "This Date is invalid";

// Upper bound of the font sizes typed into the dialog (points).
inline constexpr int kMaxFontPoints = 200;

// An edit of the dialog: its control, label, and the most characters taken from it.
struct InfoEditDef {
    int id;
    const char* label;
    int maxChars;
};
// A check box of the dialog.
struct InfoCheckDef {
    int id;
    const char* label;
};

// The edits and boxes in the order of the dialog's table.
std::span<const InfoEditDef> CoreInfoEdits();
std::span<const InfoCheckDef> CoreInfoChecks();

// The contents of the dialog: edit texts and box states by control id.
struct CoreInfoValues {
    std::map<int, std::string> edits;
    std::map<int, bool> checks;
    std::string Edit(int id) const;
    bool Checked(int id) const;
};

// Opening: chooses a tick spacing when there is none yet (10, 25 or 50 mm by
// the section's length) and returns what the controls show.
CoreInfoValues OpenCoreInfo(Model& m);

// Checks a date typed as dd/mm/yy (or with "-"): only its first 15
// characters count. Returns 1 with day, month and four-digit year in out, or
// 0 after telling the owner (when there is one) what is wrong. February has
// 29 days in leap years by the Gregorian rule.
int ParseDate(int out[3], std::string text, Ui* owner);

// The three edits whose typed values outlast the after-dialog step, when the
// user changed them.
struct CoreInfoOverrides {
    bool bOpticalWidthLabel = false;
    float fOpticalWidthLabel = 0;
    bool bDataStart = false;
    float fDataStart = 0;
    bool bSectionStartDepth = false;
    int32_t nSectionStartDepth = 0;
};

// Finished: checks the date first; when it is invalid nothing is stored and
// false is returned (the dialog stays open with everything typed in it).
// Otherwise stores every field, sets the menu item "Image Size", places the
// section title when it has no font yet, and returns true. shown is what
// OpenCoreInfo returned, so the edits the user changed can be told apart.
bool FinishCoreInfo(Model& m, Ui& ui, const CoreInfoValues& shown, const CoreInfoValues& typed,
                    CoreInfoOverrides& overrides);

// Closing the dialog, by Finished or the close box: the plots are recomputed
// and the page redrawn.
void CloseCoreInfo(Model& m, Ui& ui);

// What "Edit Information" does once the dialog is gone: the after-load step,
// then the values the user typed into the three label edits.
void AfterCoreInfo(Model& m, Ui& ui, const CoreInfoOverrides& overrides);

// The integer a dialog edit gives (signed; text that is not a whole number
// in the 32-bit range reads as 0).
int32_t DlgItemInt(const std::string& text);
