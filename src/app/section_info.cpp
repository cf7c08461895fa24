/*
 * Moves the core information between the model's records and a dialog that holds it as text and
 * check marks, keyed by control id. OpenCoreInfo fills the values to show, and FinishCoreInfo
 * parses the typed ones back into the records, or returns false with nothing stored when the date
 * is refused. It needs the shown values as well, to tell which texts were edited. Edited values
 * among three depth and width fields go into CoreInfoOverrides, and AfterCoreInfo applies these
 * again once UpdateAfterLoad has run.
 */
#include "app/section_info.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "app/document.h"
#include "model/number_text.h"
#include "platform/command_ids.h"
#include "platform/ui.h"

namespace {

constexpr const char* kDefaultCaption = "Error";
// Typed depths and labels beyond this many millimetres (or centimetres) are
// not taken: they would not fit the page's integer arithmetic.
constexpr double kMaxTypedValue = 1e6;

// The last member is the greatest number of characters that Typed passes on. An id without an
// entry here gets a limit of 0 and reads back as empty text, so a new edit needs its row here as
// well as its lines in OpenCoreInfo and FinishCoreInfo.
constexpr std::array kEdits{
    InfoEditDef{IDC_INFO_CORE_NO, "&Core no: -", 63},
    InfoEditDef{IDC_INFO_SECTION, "&Section: -", 63},
    InfoEditDef{IDC_INFO_USER, "&User: -", 31},
    InfoEditDef{IDC_INFO_DATE, "&Date: -", 31},
    InfoEditDef{IDC_INFO_TUBE, "X-Ray Tube: -", 31},
    InfoEditDef{IDC_INFO_CAMERA_SIGNAL, "Line Camera signal: -", 31},
    InfoEditDef{IDC_INFO_FILENAME, "&Filename: -", 63},
    InfoEditDef{IDC_INFO_XRF_CONDITIONS, "XRF Conditions: -", 31},
    InfoEditDef{IDC_INFO_STEP_SIZE, "Step Size: -", 31},
    InfoEditDef{IDC_INFO_COUNT_TIME, "Count time: -", 31},
    InfoEditDef{IDC_INFO_XRAY_CONDITIONS, "X-radiograph Conditions: -", 31},
    InfoEditDef{IDC_INFO_DWELL_TIME, "Dwell time: -", 31},
    InfoEditDef{IDC_INFO_OPTICAL_WIDTH, "Optical Image &Width Label (cm): -", 15},
    InfoEditDef{IDC_INFO_DATA_START, "Depth of &XRF Data Start (mm): -", 15},
    InfoEditDef{IDC_INFO_SECTION_START, "Depth of Section Start Label: -", 15},
    InfoEditDef{IDC_INFO_TICK_SPACING, "Depth Tic&k spacing (mm): -", 15},
    InfoEditDef{IDC_INFO_FONT_ELEMENT_NAMES, "Element Names: -", 15},
    InfoEditDef{IDC_INFO_FONT_HORIZONTAL_SCALE, "Horizontal Scale: -", 15},
    InfoEditDef{IDC_INFO_FONT_DEPTH_VALUES, "Depth Values: -", 15},
    InfoEditDef{IDC_INFO_MARGIN_TOP, "Top: -", 15},
    InfoEditDef{IDC_INFO_MARGIN_BOTTOM, "Bottom: -", 15},
    InfoEditDef{IDC_INFO_MARGIN_LEFT, "Left: -", 15},
    InfoEditDef{IDC_INFO_MARGIN_RIGHT, "Right: -", 15},
};

constexpr std::array kChecks{
    InfoCheckDef{IDC_INFO_ON_PLOT, "Display this &Information on Plot"},
    InfoCheckDef{IDC_INFO_SMOOTH_POINTS, "Display Smooth points on &Plot"},
    InfoCheckDef{IDC_INFO_ALLOW_RADIOGRAPH_SIZING, "Allow &Radiograph Sizing and Moving"},
    InfoCheckDef{IDC_INFO_SECTION_DIVIDERS, "Display Section Dividing Lines"},
    InfoCheckDef{IDC_INFO_SECTION_TITLES, "Display Section Titles"},
    InfoCheckDef{IDC_INFO_RADIOGRAPH_DATA, "Display Radiograph Data"},
    InfoCheckDef{IDC_INFO_SHOW_OPTICAL, "Display Optical Image"},
    InfoCheckDef{IDC_INFO_SHOW_CORE_NAME, "Display Core Name"},
    InfoCheckDef{IDC_INFO_SHOW_SECTION_NAME, "Display Section Name"},
};

int MaxChars(int id) {
    for (const InfoEditDef& e : kEdits)
        if (e.id == id) return e.maxChars;
    return 0;
}

// The text of an edit as the dialog hands it over: at most its length in characters.
std::string Typed(const CoreInfoValues& v, int id) {
    return std::string(Utf8Prefix(v.Edit(id), std::size_t(MaxChars(id))));
}

template <std::size_t N>
std::string Text(const char (&s)[N]) {
    return std::string(s, TextLength(s));
}

std::string Format(const char* fmt, double v) {
    char buf[64];
    std::snprintf(buf, sizeof buf, fmt, v);
    return buf;
}

// "%f": a number at the start of the text, after white space.
bool ReadFloat(const std::string& text, float& out) {
    double v = 0;
    // out is written only on success, so callers can pass a record's field directly and an
    // unreadable entry keeps the old value. 1000000 is still taken, 1000001 is not.
    if (!ScanDecimal(text, v) || !std::isfinite(v) || std::fabs(v) > kMaxTypedValue) return false;
    out = float(v);
    return true;
}

// "%d" from p on: white space, a sign, digits. Saturates far outside the
// 32-bit range so callers see an out-of-range value.
bool ScanInt(const char*& p, long long& out) {
    while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
    // The number is read through q, and p moves past it only on success. On failure p has skipped
    // no more than the white space.
    const char* q = p;
    bool neg = false;
    if (*q == '+' || *q == '-') neg = *q++ == '-';
    if (!std::isdigit(static_cast<unsigned char>(*q))) return false;
    long long v = 0;
    // The cap of 2^40 keeps v * 10 far from overflowing 64 bits, while the loop still consumes
    // every digit, so p ends up behind the whole number.
    for (; std::isdigit(static_cast<unsigned char>(*q)); ++q) v = std::min(v * 10 + (*q - '0'), 1LL << 40);
    out = neg ? -v : v;
    p = q;
    return true;
}

// Out-of-range values stick at the limit instead of wrapping: 40000 becomes 32767.
int16_t ToInt16(int32_t v) {
    return int16_t(
        std::clamp<int32_t>(v, std::numeric_limits<int16_t>::min(), std::numeric_limits<int16_t>::max()));
}

// Unreadable text comes back from DlgItemInt as 0 and is raised to 1, so a font size is never 0 or
// negative.
int32_t FontPoints(const std::string& text) { return std::clamp(DlgItemInt(text), 1, kMaxFontPoints); }

// Century years count only when divisible by 400: 2000 is a leap year, 1900 is not.
bool IsLeapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

}  // namespace

std::span<const InfoEditDef> CoreInfoEdits() { return kEdits; }
std::span<const InfoCheckDef> CoreInfoChecks() { return kChecks; }

// Looks up with find because operator[] would insert a missing id and cannot be used on a const
// map. An absent id reads as empty text here and as unchecked in Checked.
std::string CoreInfoValues::Edit(int id) const {
    auto it = edits.find(id);
    return it == edits.end() ? std::string() : it->second;
}

bool CoreInfoValues::Checked(int id) const {
    auto it = checks.find(id);
    return it != checks.end() && it->second;
}

// The whole text has to be one integer, with blanks allowed after it: "12 " gives 12, while "12.5"
// and "12 mm" give 0. Callers cannot tell a refused text from a typed 0.
int32_t DlgItemInt(const std::string& text) {
    const char* p = text.c_str();
    long long v = 0;
    if (!ScanInt(p, v)) return 0;
    while (*p == ' ') ++p;
    if (*p != '\0') return 0;
    // Numbers that ScanInt capped at 2^40 are caught here too and give 0.
    if (v < std::numeric_limits<int32_t>::min() || v > std::numeric_limits<int32_t>::max()) return 0;
    return int32_t(v);
}

CoreInfoValues OpenCoreInfo(Model& m) {
    DisplayState& d = m.display;
    CoreSection& s = *m.pCurSection;
    const DefaultsRecord& def = m.defaults;
    // A spacing of 0 stands for not chosen yet. The default is written to the model itself, not
    // just shown, which is why m is not const.
    if (d.nTickSpacing == 0) {
        const float L = d.fSectionLength[std::size_t(std::clamp(d.nCurSection, 0, kMaxSections - 1))];
        // The limits belong to the wider spacing: a length of 299 gives 10, 300 gives 25 and 600
        // gives 50.
        d.nTickSpacing = L < 300 ? 10 : (L < 600 ? 25 : 50);
    }

    CoreInfoValues v;
    auto& e = v.edits;
    e[IDC_INFO_CORE_NO] = Text(s.szCoreNo);
    e[IDC_INFO_SECTION] = Text(s.szSectionTitle);
    e[IDC_INFO_USER] = Text(s.szUser);
    char date[48];
    // Day, month, year is also the order in which ParseDate reads the text back. Three 32-bit
    // numbers and two slashes take at most 35 characters.
    std::snprintf(date, sizeof date, "%02d/%02d/%d", s.nDay, s.nMonth, s.nYear);
    e[IDC_INFO_DATE] = date;
    e[IDC_INFO_TUBE] = Text(s.szTube);
    e[IDC_INFO_CAMERA_SIGNAL] = Text(s.szCameraSignal);
    e[IDC_INFO_FILENAME] = Text(s.szFileName);
    e[IDC_INFO_XRF_CONDITIONS] = Text(s.szXrfConditions);
    e[IDC_INFO_STEP_SIZE] = Text(s.szStepSize);
    e[IDC_INFO_COUNT_TIME] = Text(s.szCountTime);
    e[IDC_INFO_XRAY_CONDITIONS] = Text(s.szXrayConditions);
    // Number and unit share one edit; FinishCoreInfo splits them again at the white space.
    e[IDC_INFO_DWELL_TIME] = std::to_string(s.nExposure) + " " + Text(s.szExposureUnit);
    e[IDC_INFO_OPTICAL_WIDTH] = Format("%3.1f", s.fOpticalWidthLabel);
    e[IDC_INFO_DATA_START] = Format("%3.1f", s.fDataStart);
    e[IDC_INFO_SECTION_START] = std::to_string(s.nSectionStartDepth);
    e[IDC_INFO_TICK_SPACING] = std::to_string(d.nTickSpacing);
    e[IDC_INFO_FONT_ELEMENT_NAMES] = std::to_string(def.nFontElementNames);
    e[IDC_INFO_FONT_HORIZONTAL_SCALE] = std::to_string(def.nFontHorizontalScale);
    e[IDC_INFO_FONT_DEPTH_VALUES] = std::to_string(def.nFontDepthValues);
    e[IDC_INFO_MARGIN_TOP] = std::to_string(def.nMarginTop);
    e[IDC_INFO_MARGIN_BOTTOM] = std::to_string(def.nMarginBottom);
    e[IDC_INFO_MARGIN_LEFT] = std::to_string(def.nMarginLeft);
    e[IDC_INFO_MARGIN_RIGHT] = std::to_string(def.nMarginRight);

    auto& c = v.checks;
    c[IDC_INFO_ON_PLOT] = d.bInfoOnPlot != 0;
    c[IDC_INFO_SMOOTH_POINTS] = d.bSmoothPoints != 0;
    // Starts unchecked at each opening, whatever was chosen before. FinishCoreInfo hands the state
    // to the menu item, so accepting the dialog without ticking it again disables that item.
    c[IDC_INFO_ALLOW_RADIOGRAPH_SIZING] = false;
    c[IDC_INFO_SECTION_DIVIDERS] = d.bSectionDividers != 0;
    c[IDC_INFO_SECTION_TITLES] = d.bSectionTitlesAll != 0;
    c[IDC_INFO_RADIOGRAPH_DATA] = def.bDisplayRadiographData != 0;
    c[IDC_INFO_SHOW_OPTICAL] = m.misc.bShowOptical != 0;
    c[IDC_INFO_SHOW_CORE_NAME] = m.misc.bShowCoreName != 0;
    c[IDC_INFO_SHOW_SECTION_NAME] = m.misc.bShowSectionName != 0;
    return v;
}

// Turns a day-month-year text into three numbers; returns 1 on success and 0 otherwise. With a
// null owner the refusal is silent.
int ParseDate(int out[3], std::string text, Ui* owner) {
    text.resize(Utf8PrefixBytes(text, 15));
    // Blanks out two separators, dashes before slashes, so that "5-3-2004" becomes "5 3 2004".
    // Left in place, a dash would be read by ScanInt as the sign of the next number.
    for (int i = 0; i < 2; ++i) {
        std::size_t pos = text.find('-');
        if (pos == std::string::npos) pos = text.find('/');
        if (pos == std::string::npos) {
            if (owner) owner->MessageBox(kDateFormatMessage, kDefaultCaption, MB_OK | MB_ICONEXCLAMATION);
            return 0;
        }
        text[pos] = ' ';
    }
    // Parts that are not found stay -1 and fail the range test. "5//04" yields day 5, month 4 and
    // year -1, and is refused.
    long long v[3] = {-1, -1, -1};
    const char* p = text.c_str();
    for (long long& x : v)
        if (!ScanInt(p, x)) break;
    long long day = v[0], month = v[1], year = v[2];

    // The month has to be known to lie in 1 to 12 before it indexes kDays below.
    bool valid = day >= 1 && month >= 1 && month <= 12 && year >= 0 && year <= 2050;
    if (valid) {
        // Short years are widened in two steps: 4 becomes 104 and then 2004, 49 becomes 2049,
        // while 50 and 85 take only the second step to 1950 and 1985. This comes before the leap
        // year test, which needs the full year.
        if (year < 50) year += 100;
        if (year < 150) year += 1900;
        static constexpr int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
        int days = kDays[month - 1];
        if (month == 2 && IsLeapYear(int(year))) days = 29;
        valid = day <= days;
    }
    if (!valid) {
        if (owner) owner->MessageBox(kDateInvalidMessage, kDefaultCaption, MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // Reached only for a valid date; on each refusal out is left untouched.
    out[0] = int(day);
    out[1] = int(month);
    out[2] = int(year);
    return 1;
}

bool FinishCoreInfo(Model& m, Ui& ui, const CoreInfoValues& shown, const CoreInfoValues& typed,
                    CoreInfoOverrides& overrides) {
    // The date is checked before anything is stored, so a refused date
    // leaves the records exactly as they were.
    int date[3];
    if (!ParseDate(date, Typed(typed, IDC_INFO_DATE), &ui)) return false;

    DisplayState& d = m.display;
    CoreSection& s = *m.pCurSection;
    DefaultsRecord& def = m.defaults;

    SetText(s.szFileName, Typed(typed, IDC_INFO_FILENAME));
    SetText(s.szCoreNo, Typed(typed, IDC_INFO_CORE_NO));
    SetText(s.szSectionTitle, Typed(typed, IDC_INFO_SECTION));
    SetText(s.szUser, Typed(typed, IDC_INFO_USER));
    s.nDay = date[0];
    s.nMonth = date[1];
    s.nYear = date[2];
    SetText(s.szTube, Typed(typed, IDC_INFO_TUBE));
    SetText(s.szCameraSignal, Typed(typed, IDC_INFO_CAMERA_SIGNAL));
    SetText(s.szXrfConditions, Typed(typed, IDC_INFO_XRF_CONDITIONS));
    SetText(s.szStepSize, Typed(typed, IDC_INFO_STEP_SIZE));
    SetText(s.szCountTime, Typed(typed, IDC_INFO_COUNT_TIME));
    SetText(s.szXrayConditions, Typed(typed, IDC_INFO_XRAY_CONDITIONS));

    // Dwell time: an integer, then one word; what does not parse stays.
    {
        const std::string dwell = Typed(typed, IDC_INFO_DWELL_TIME);
        const char* p = dwell.c_str();
        long long n = 0;
        // "200 ms" stores 200 and "ms", and "200ms" does the same, since the white space is
        // optional. "200" alone changes the number and keeps the unit. A number outside 32 bits
        // leaves both as they were.
        if (ScanInt(p, n) && n >= std::numeric_limits<int32_t>::min() &&
            n <= std::numeric_limits<int32_t>::max()) {
            s.nExposure = int32_t(n);
            while (*p && std::isspace(static_cast<unsigned char>(*p))) ++p;
            const char* w = p;
            while (*p && !std::isspace(static_cast<unsigned char>(*p))) ++p;
            if (p > w) SetText(s.szExposureUnit, std::string_view(w, std::size_t(p - w)));
        }
    }

    overrides = {};
    // Compares texts, not numbers: a width of 12.34 is shown as "12.3", and leaving that untouched
    // must not count as an edit.
    const auto changed = [&](int id) { return Typed(typed, id) != Typed(shown, id); };
    // ReadFloat stands first because it also stores the value; behind changed() it would be
    // skipped for untouched text. An override is recorded only for text that is both readable and
    // edited.
    if (ReadFloat(Typed(typed, IDC_INFO_OPTICAL_WIDTH), s.fOpticalWidthLabel) &&
        changed(IDC_INFO_OPTICAL_WIDTH)) {
        overrides.bOpticalWidthLabel = true;
        overrides.fOpticalWidthLabel = s.fOpticalWidthLabel;
    }
    if (ReadFloat(Typed(typed, IDC_INFO_DATA_START), s.fDataStart) && changed(IDC_INFO_DATA_START)) {
        overrides.bDataStart = true;
        overrides.fDataStart = s.fDataStart;
    }
    // Text that is no whole number is stored as 0 here, unlike the two fields above, which keep
    // their old value.
    s.nSectionStartDepth = DlgItemInt(Typed(typed, IDC_INFO_SECTION_START));
    if (changed(IDC_INFO_SECTION_START)) {
        overrides.bSectionStartDepth = true;
        overrides.nSectionStartDepth = s.nSectionStartDepth;
    }
    d.nTickSpacing = DlgItemInt(Typed(typed, IDC_INFO_TICK_SPACING));
    // A 0 must not remain, because OpenCoreInfo would take it for a spacing not chosen yet and
    // replace it by one that depends on the section length.
    if (d.nTickSpacing <= 0) d.nTickSpacing = 100;

    def.nMarginTop = ToInt16(DlgItemInt(Typed(typed, IDC_INFO_MARGIN_TOP)));
    def.nMarginBottom = ToInt16(DlgItemInt(Typed(typed, IDC_INFO_MARGIN_BOTTOM)));
    def.nMarginLeft = ToInt16(DlgItemInt(Typed(typed, IDC_INFO_MARGIN_LEFT)));
    def.nMarginRight = ToInt16(DlgItemInt(Typed(typed, IDC_INFO_MARGIN_RIGHT)));
    def.nFontElementNames = FontPoints(Typed(typed, IDC_INFO_FONT_ELEMENT_NAMES));
    def.nFontHorizontalScale = FontPoints(Typed(typed, IDC_INFO_FONT_HORIZONTAL_SCALE));
    def.nFontDepthValues = FontPoints(Typed(typed, IDC_INFO_FONT_DEPTH_VALUES));

    d.bInfoOnPlot = typed.Checked(IDC_INFO_ON_PLOT);
    d.bSmoothPoints = typed.Checked(IDC_INFO_SMOOTH_POINTS);
    d.bSectionDividers = typed.Checked(IDC_INFO_SECTION_DIVIDERS);
    d.bSectionTitlesAll = typed.Checked(IDC_INFO_SECTION_TITLES);
    def.bDisplayRadiographData = typed.Checked(IDC_INFO_RADIOGRAPH_DATA);
    m.misc.bShowOptical = typed.Checked(IDC_INFO_SHOW_OPTICAL);
    m.misc.bShowCoreName = typed.Checked(IDC_INFO_SHOW_CORE_NAME);
    m.misc.bShowSectionName = typed.Checked(IDC_INFO_SHOW_SECTION_NAME);

    ui.EnableMenuItem(IDM_RADIOGRAPH_SIZE, typed.Checked(IDC_INFO_ALLOW_RADIOGRAPH_SIZING));

    // A font size of 0 marks a title that has no position yet. Setting the size to 8 along with
    // the position makes this happen once, so later calls leave the title where it is.
    if (s.nSectionTitleFontSize == 0) {
        s.rcSectionTitle.left = d.nPlotLeft + d.nTextHeight;
        s.rcSectionTitle.top = d.nTextHeight;
        s.nSectionTitleFontSize = 8;
    }
    return true;
}

// Only requests the redraw: the flag is set ahead of the invalidation so that the next paint finds
// it.
void CloseCoreInfo(Model& m, Ui& ui) {
    m.display.bRecalcPlots = 1;
    ui.InvalidatePage();
}

// Expects the overrides that FinishCoreInfo filled in. They are applied after UpdateAfterLoad so
// that edited values have the last word over whatever that call puts into these fields.
void AfterCoreInfo(Model& m, Ui& ui, const CoreInfoOverrides& o) {
    UpdateAfterLoad(m, ui, false);
    // Fetched after the call, so it is the section that is current by then.
    CoreSection& s = *m.pCurSection;
    if (o.bOpticalWidthLabel) s.fOpticalWidthLabel = o.fOpticalWidthLabel;
    if (o.bDataStart) s.fDataStart = o.fDataStart;
    if (o.bSectionStartDepth) s.nSectionStartDepth = o.nSectionStartDepth;
}
