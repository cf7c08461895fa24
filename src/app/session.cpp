#include "app/session.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <nlohmann/json.hpp>
#include <variant>

#include "app/data_plots.h"
#include "app/view.h"
#include "render/text_boxes.h"
#include "tone/contrast.h"
#include "tone/grey_map.h"

namespace {

using json = nlohmann::json;
using ordered_json = nlohmann::ordered_json;

constexpr const char* kFormatKey = "formatVersion";
constexpr const char* kProgramKey = "programVersion";

// Bounds of the values no dialog limits by itself: page positions (a page
// at 3200 % on a 600 dpi printer is some 200,000 pixels high), depths as the
// annotation dialogs take them, and the Y scale values, kept where adding 1
// still changes them.
constexpr double kMaxPagePosition = 1.0e6;
// What the annotation dialogs take (interact/annotation.h, a layer above):
// depths in mm, line widths in pixels, font sizes in points, title characters.
constexpr double kMaxDepth = 1.0e7;
constexpr int kMaxLineWidth = 20;
constexpr int kMaxFontSize = 200;
constexpr std::size_t kTitleChars = 31;
constexpr double kMaxScaleValue = 1.0e15;
constexpr double kMaxHeightFraction = 100.0;

// What stands in a string of the file for bytes that are no UTF-8
// (U+FFFF, a noncharacter no text holds): the JSON parser refuses such a
// text whole, a session refuses only the field that holds it.
constexpr std::string_view kNotUtf8Mark = "\xEF\xBF\xBF";

struct TextRef {
    char* p;
    std::size_t bytes;  // the buffer, NUL included
    std::size_t chars;  // the characters its dialog keeps
};

using IntAt = int32_t* (*)(Model&, int);
using FloatAt = float* (*)(Model&, int);
using DoubleAt = double* (*)(Model&, int);
using TextAt = TextRef (*)(Model&, int);

// The upper bound of a value that must fit the images of the section.
using BoundFor = double (*)(const Model&);

// One thing the user sets: its JSON key, the name of an edit step that
// changes it, how many entries it has (1: a single value, else an array),
// how many leading entries a template applies (0: none), its bounds and
// where it lives. Values are bounded on reading, never on writing.
enum class ImageOf { Page, Photograph, Radiograph };

struct Field {
    const char* key;
    const char* change;
    int count;
    int templateCount;
    double lo, hi;
    std::variant<IntAt, FloatAt, DoubleAt, TextAt> at;
    BoundFor hiFor = nullptr;
    int readFrom = 0;  // entries before it are written but never read
    // The image whose own field it is: without that image in the model the
    // field is neither read nor written but carried as the file had it, so
    // an image read later gets what the user set for it.
    ImageOf of = ImageOf::Page;
};

template <std::size_t N>
TextRef Text(char (&buf)[N], std::size_t chars) {
    return TextRef{buf, N, chars};
}

CoreSection& Sec(Model& m) { return *m.pCurSection; }
RadiographImage& Rad(Model& m) { return *m.pCurRadiograph; }
OpticalImage& Opt(Model& m) { return *m.pCurOptical; }
std::size_t I(int i) { return std::size_t(i); }

double RadiographWidth(const Model& m) { return std::max(m.pCurRadiograph->nWidth, 0); }
double RadiographHeight(const Model& m) { return std::max(m.pCurRadiograph->nHeight, 0); }
double ElementCount(const Model& m) { return std::clamp(m.display.nElementCount, 0, kMaxElements); }
double PointCount(const Model& m) { return std::clamp(m.pCurSection->nPoints, 0, kMaxPoints); }

// Plot modes the settings file may hold (the dialog offers 0 and -1).
constexpr int kMaxPlotModeCode = 3;

constexpr int kPatternLast = 7;
constexpr int kLineFormatLast = 4;
constexpr double kI32Min = INT32_MIN, kI32Max = INT32_MAX;

// The list. The order is that of the edit step names: when several fields
// change at once the first one names the step.
const Field kFields[] = {
    {"mainTitle", "Main Title", 1, 0, 0, kTitleChars,
     TextAt([](Model& m, int) { return Text(m.display.szMainTitle, kTitleChars); })},
    {"mainTitleFontSize", "Main Title Font", 1, 0, 0, kMaxFontSize,
     IntAt([](Model& m, int) { return &m.display.nMainTitleFontSize; })},
    {"mainTitlePlace", "Move Main Title", 2, 2, -kMaxPagePosition, kMaxPagePosition,
     IntAt(
         [](Model& m, int i) { return i == 0 ? &m.display.rcMainTitle.left : &m.display.rcMainTitle.top; })},
    {"sectionTitle", "Section Title", 1, 0, 0, kLongTextChars,
     TextAt([](Model& m, int) { return Text(Sec(m).szSectionTitle, kLongTextChars); })},
    {"sectionTitleFontSize", "Section Title Font", 1, 0, 0, kMaxFontSize,
     IntAt([](Model& m, int) { return &Sec(m).nSectionTitleFontSize; })},
    {"sectionCorrection", "Section Correction", 1, 0, -kMaxDepth, kMaxDepth,
     FloatAt([](Model& m, int) { return &Sec(m).fDepthCorrection; })},
    {"sectionTitlePlace", "Move Section Title", 2, 2, -kMaxPagePosition, kMaxPagePosition,
     IntAt(
         [](Model& m, int i) { return i == 0 ? &Sec(m).rcSectionTitle.left : &Sec(m).rcSectionTitle.top; })},
    {"textField", "Text Field", kMaxTextFields, 0, 0, kTitleChars,
     TextAt([](Model& m, int i) { return Text(m.display.szTextField[i], kTitleChars); })},
    {"textFieldFontSize", "Text Field Font", kMaxTextFields, 0, 0, kMaxFontSize,
     IntAt([](Model& m, int i) { return &m.display.nTextFieldFontSize[I(i)]; })},
    {"textFieldX", "Move Text Field", kMaxTextFields, 0, -kMaxPagePosition, kMaxPagePosition,
     IntAt([](Model& m, int i) { return &m.display.rcTextField[I(i)].left; })},
    {"textFieldY", "Move Text Field", kMaxTextFields, 0, -kMaxPagePosition, kMaxPagePosition,
     IntAt([](Model& m, int i) { return &m.display.rcTextField[I(i)].top; })},
    {"hRegionTop", "Horizontal Region", kMaxHRegions, 0, -kMaxDepth, kMaxDepth,
     FloatAt([](Model& m, int i) { return &Sec(m).fHRegionTop[I(i)]; })},
    {"hRegionBottom", "Horizontal Region", kMaxHRegions, 0, -kMaxDepth, kMaxDepth,
     FloatAt([](Model& m, int i) { return &Sec(m).fHRegionBottom[I(i)]; })},
    {"hRegionPattern", "Horizontal Region", kMaxHRegions, 0, -1, kPatternLast,
     IntAt([](Model& m, int i) { return &Sec(m).nHRegionPattern[I(i)]; })},
    {"vRegionLeft", "Vertical Region", kMaxVRegions, 0, -kMaxDepth, kMaxDepth,
     FloatAt([](Model& m, int i) { return &Sec(m).fVRegionLeft[I(i)]; })},
    {"vRegionRight", "Vertical Region", kMaxVRegions, 0, -kMaxDepth, kMaxDepth,
     FloatAt([](Model& m, int i) { return &Sec(m).fVRegionRight[I(i)]; })},
    {"vRegionPattern", "Vertical Region", kMaxVRegions, 0, -1, kPatternLast,
     IntAt([](Model& m, int i) { return &Sec(m).nVRegionPattern[I(i)]; })},
    {"hLineDepth", "Horizontal Line", kMaxHLines, 0, -kMaxDepth, kMaxDepth,
     FloatAt([](Model& m, int i) { return &Sec(m).fHLineDepth[I(i)]; })},
    {"hLineFormat", "Horizontal Line", kMaxHLines, 0, -1, kLineFormatLast,
     IntAt([](Model& m, int i) { return &Sec(m).nHLineFormat[I(i)]; })},
    {"hLineWidth", "Horizontal Line", kMaxHLines, 0, 0, kMaxLineWidth,
     IntAt([](Model& m, int i) { return &Sec(m).nHLineWidth[I(i)]; })},
    {"vLinePos", "Vertical Line", kMaxVLines, 0, -kMaxDepth, kMaxDepth,
     IntAt([](Model& m, int i) { return &Sec(m).nVLinePos[I(i)]; })},
    {"vLineFormat", "Vertical Line", kMaxVLines, 0, -1, kLineFormatLast,
     IntAt([](Model& m, int i) { return &Sec(m).nVLineFormat[I(i)]; })},
    {"vLineWidth", "Vertical Line", kMaxVLines, 0, 0, kMaxLineWidth,
     IntAt([](Model& m, int i) { return &Sec(m).nVLineWidth[I(i)]; })},
    // Grey-mapping regions: the rectangles are held inside the radiograph as
    // the radiograph window stores them (entry 0 is the whole radiograph, as
    // its reader sets it); the limits as typed, within 32 bits; automatic
    // limits are those of the image the session is read onto (ApplyGreyRules).
    {"greyRegionLeft", "Radiograph Contrast Region", kMaxContrastRegions, 0, 0, kI32Max,
     IntAt([](Model& m, int i) { return &Rad(m).rgRegion[I(i)].nLeft; }), RadiographWidth, 1,
     ImageOf::Radiograph},
    {"greyRegionTop", "Radiograph Contrast Region", kMaxContrastRegions, 0, 0, kI32Max,
     IntAt([](Model& m, int i) { return &Rad(m).rgRegion[I(i)].nTop; }), RadiographHeight, 1,
     ImageOf::Radiograph},
    {"greyRegionRight", "Radiograph Contrast Region", kMaxContrastRegions, 0, 0, kI32Max,
     IntAt([](Model& m, int i) { return &Rad(m).rgRegion[I(i)].nRight; }), RadiographWidth, 1,
     ImageOf::Radiograph},
    {"greyRegionBottom", "Radiograph Contrast Region", kMaxContrastRegions, 0, 0, kI32Max,
     IntAt([](Model& m, int i) { return &Rad(m).rgRegion[I(i)].nBottom; }), RadiographHeight, 1,
     ImageOf::Radiograph},
    {"greyAuto", "Radiograph Contrast", kMaxContrastRegions, 1, 0, 1,
     IntAt([](Model& m, int i) { return &Rad(m).bAutoLimits[I(i)]; }), nullptr, 0, ImageOf::Radiograph},
    {"greyLower", "Radiograph Contrast", kMaxContrastRegions, 1, kI32Min, kI32Max,
     IntAt([](Model& m, int i) { return &Rad(m).rgRegion[I(i)].nLower; }), nullptr, 0, ImageOf::Radiograph},
    {"greyUpper", "Radiograph Contrast", kMaxContrastRegions, 1, kI32Min, kI32Max,
     IntAt([](Model& m, int i) { return &Rad(m).rgRegion[I(i)].nUpper; }), nullptr, 0, ImageOf::Radiograph},
    {"opticalLower", "Optical Contrast", 1, 1, 0, kOpticalLimitMax,
     IntAt([](Model& m, int) { return &Opt(m).nLower; }), nullptr, 0, ImageOf::Photograph},
    {"opticalUpper", "Optical Contrast", 1, 1, 0, kOpticalLimitMax,
     IntAt([](Model& m, int) { return &Opt(m).nUpper; }), nullptr, 0, ImageOf::Photograph},
    {"opticalEmphasis", "Optical Contrast", 3, 3, 0, kEmphasisMax, IntAt([](Model& m, int i) {
         return i == 0 ? &Opt(m).nRed : i == 1 ? &Opt(m).nGreen : &Opt(m).nBlue;
     }),
     nullptr, 0, ImageOf::Photograph},
    {"opticalTop", "Optical Image Size", 1, 0, -kMaxDepth, kMaxDepth,
     IntAt([](Model& m, int) { return &Opt(m).nOpticalTop; }), nullptr, 0, ImageOf::Photograph},
    {"opticalLength", "Optical Image Size", 1, 0, -kMaxDepth, kMaxDepth,
     IntAt([](Model& m, int) { return &Opt(m).nOpticalLength; }), nullptr, 0, ImageOf::Photograph},
    {"radiographTop", "Radiograph Size", 1, 0, -kMaxPagePosition, kMaxPagePosition,
     IntAt([](Model& m, int) { return &Rad(m).nRadiographTop; }), nullptr, 0, ImageOf::Radiograph},
    {"radiographHeight", "Radiograph Size", 1, 0, 0, kMaxHeightFraction,
     FloatAt([](Model& m, int) { return &Rad(m).fRadiographHeightFrac; }), nullptr, 0, ImageOf::Radiograph},
    {"radiographWidth", "Radiograph Size", 1, 0, 0, kMaxPagePosition,
     IntAt([](Model& m, int) { return &m.display.nRadiographWidth; })},
    {"radiographMoved", "Move Radiograph", 1, 0, 0, 1,
     IntAt([](Model& m, int) { return &m.display.bRadiographMoved; })},
    {"movedRadiograph", "Move Radiograph", 4, 0, -kMaxPagePosition, kMaxPagePosition,
     IntAt([](Model& m, int i) {
         Rect& r = m.display.rcMovedRadiograph;
         return i == 0 ? &r.left : i == 1 ? &r.top : i == 2 ? &r.right : &r.bottom;
     })},
    {"dataRegion", "Data Region", 2, 0, 0, kI32Max,
     IntAt([](Model& m, int i) { return i == 0 ? &m.display.nDataRegionLeft : &m.display.nDataRegionRight; }),
     RadiographWidth, 0, ImageOf::Radiograph},
    // The Data Plots dialog: per plot slot the column, the divisor column,
    // ratio, mode, smoothing and colour. They live in the settings record
    // while the section is open; the section's copy wins over what the load
    // assigned. Columns are 1-based and bounded by the columns read.
    {"plotElement", "Data Plots", kMaxPlots, kMaxPlots, 0, kMaxElements,
     IntAt([](Model& m, int i) { return &m.defaults.nPlotElement[I(i)]; }), ElementCount},
    {"plotDivisor", "Data Plots", kMaxPlots, kMaxPlots, 0, kMaxElements,
     IntAt([](Model& m, int i) { return &m.defaults.nPlotDivisor[I(i)]; }), ElementCount},
    {"plotRatio", "Data Plots", kMaxPlots, kMaxPlots, 0, 1,
     IntAt([](Model& m, int i) { return &m.defaults.bPlotRatio[I(i)]; })},
    {"plotMode", "Data Plots", kMaxPlots, kMaxPlots, -kMaxPlotModeCode, kMaxPlotModeCode,
     IntAt([](Model& m, int i) { return &m.defaults.nPlotMode[I(i)]; })},
    {"plotSmooth", "Data Plots", kMaxPlots, kMaxPlots, 0, kMaxPlotSmooth,
     IntAt([](Model& m, int i) { return &m.defaults.nPlotSmooth[I(i)]; })},
    // Colours are 0x00BBGGRR words, within an int32_t.
    {"plotColour", "Data Plots", kMaxPlots, kMaxPlots, 0, 0xFFFFFF,
     IntAt([](Model& m, int i) { return reinterpret_cast<int32_t*>(&m.defaults.crPlot[I(i)]); })},
    // The points taken out of every plot, as bands of point indices.
    {"deletedFrom", "Delete Points", kMaxDeletedBands, 0, 0, kMaxPoints,
     IntAt([](Model& m, int i) { return &Sec(m).nDeletedFrom[I(i)]; }), PointCount},
    {"deletedTo", "Delete Points", kMaxDeletedBands, 0, 0, kMaxPoints,
     IntAt([](Model& m, int i) { return &Sec(m).nDeletedTo[I(i)]; }), PointCount},
    {"plotManualScale", "Y Scale", kMaxPlots, kMaxPlots, 0, 1,
     IntAt([](Model& m, int i) { return &m.display.bPlotManualScale[I(i)]; })},
    {"plotYMax", "Y Scale", kMaxPlots, kMaxPlots, -kMaxScaleValue, kMaxScaleValue,
     DoubleAt([](Model& m, int i) { return &m.display.dPlotYMax[I(i)]; })},
    {"plotOffset", "Y Scale", kMaxPlots, kMaxPlots, -kMaxScaleValue, kMaxScaleValue,
     DoubleAt([](Model& m, int i) { return &m.display.dPlotOffset[I(i)]; })},
    // The plot choices of the information dialog and the overlay commands.
    {"smoothPoints", "Plot", 1, 1, 0, 1, IntAt([](Model& m, int) { return &m.display.bSmoothPoints; })},
    {"infoOnPlot", "Information on Plot", 1, 1, 0, 1,
     IntAt([](Model& m, int) { return &m.display.bInfoOnPlot; })},
    {"sectionDividers", "Section Dividing Lines", 1, 1, 0, 1,
     IntAt([](Model& m, int) { return &m.display.bSectionDividers; })},
    {"sectionTitlesAll", "Section Titles", 1, 1, 0, 1,
     IntAt([](Model& m, int) { return &m.display.bSectionTitlesAll; })},
    {"tickSpacing", "Depth Tick Spacing", 1, 0, 0, kMaxDepth,
     IntAt([](Model& m, int) { return &m.display.nTickSpacing; })},
    {"overlayOr", "Overlay", 1, 1, 0, 1, IntAt([](Model& m, int) { return &m.display.bOverlayOr; })},
    {"overlayAnd", "Overlay", 1, 1, 0, 1, IntAt([](Model& m, int) { return &m.display.bOverlayAnd; })},
    // The expanded interval: written while one is shown; reading it goes
    // through the expand rule (ApplyExpand below).
    {"expandTop", "Expand", 1, 0, -kMaxDepth, kMaxDepth,
     FloatAt([](Model& m, int) { return &m.display.fExpandTop; })},
    {"expandBottom", "Expand", 1, 0, -kMaxDepth, kMaxDepth,
     FloatAt([](Model& m, int) { return &m.display.fExpandBottom; })},
    {"expanded", "Expand", 1, 0, 0, 1, IntAt([](Model& m, int) { return &m.display.bExpanded; })},
};

// The keys of the fields that live in the section record (Sec, Rad, Opt above).
constexpr std::string_view kSectionOwnKeys[] = {
    "sectionTitle",      "sectionTitleFontSize",
    "sectionCorrection", "sectionTitlePlace",
    "hRegionTop",        "hRegionBottom",
    "hRegionPattern",    "vRegionLeft",
    "vRegionRight",      "vRegionPattern",
    "hLineDepth",        "hLineFormat",
    "hLineWidth",        "vLinePos",
    "vLineFormat",       "vLineWidth",
    "greyRegionLeft",    "greyRegionTop",
    "greyRegionRight",   "greyRegionBottom",
    "greyAuto",          "greyLower",
    "greyUpper",         "opticalLower",
    "opticalUpper",      "opticalEmphasis",
    "opticalTop",        "opticalLength",
    "radiographTop",     "radiographHeight",
    "deletedFrom",       "deletedTo",
};

// Whether the model holds the image a field belongs to.
bool Holds(const Model& m, ImageOf of) {
    switch (of) {
        case ImageOf::Photograph:
            return m.pCurOptical->nHeight > 0;
        case ImageOf::Radiograph:
            return m.pCurRadiograph->nHeight > 0;
        case ImageOf::Page:
            break;
    }
    return true;
}

// A key of a field whose image the model does not hold: carried, not read.
bool IsWaitingKey(const Model& m, const std::string& key) {
    for (const Field& f : kFields)
        if (key == f.key) return !Holds(m, f.of);
    return false;
}

bool IsOwnKey(const std::string& key) {
    if (key == kFormatKey || key == kProgramKey) return true;
    for (const Field& f : kFields)
        if (key == f.key) return true;
    return false;
}

std::string FormatValue(double v) {
    char buf[48];
    std::snprintf(buf, sizeof buf, "%.10g", v);
    return buf;
}

std::string EntryName(const Field& f, int i) {
    std::string s = std::string(f.change) + " (" + f.key;
    if (f.count > 1) s += " " + std::to_string(i + 1);
    return s + ")";
}

// ---- Writing ----

template <class Json>
Json EntryValue(const Field& f, Model& m, int i) {
    return std::visit(
        [&](auto at) -> Json {
            using A = decltype(at);
            if constexpr (std::is_same_v<A, TextAt>) {
                const TextRef t = at(m, i);
                return Json(std::string(t.p, strnlen(t.p, t.bytes)));
            } else {
                return Json(*at(m, i));
            }
        },
        f.at);
}

template <class Json>
Json FieldValue(const Field& f, Model& m) {
    if (f.count == 1) return EntryValue<Json>(f, m, 0);
    Json a = Json::array();
    for (int i = 0; i < f.count; ++i) a.push_back(EntryValue<Json>(f, m, i));
    return a;
}

// ---- Reading ----

struct Reader {
    Model& m;
    std::vector<std::string>& adjusted;
};

// A number from the file for entry i, bounded; false (value kept) when it
// is no number.
bool BoundedNumber(const Field& f, const Model& m, int i, const json& v, std::vector<std::string>& adjusted,
                   double& out) {
    if (!v.is_number()) {
        adjusted.push_back(EntryName(f, i) + ": not a number, left as it was");
        return false;
    }
    double x = v.get<double>();
    const double hi = f.hiFor ? std::min(f.hi, f.hiFor(m)) : f.hi;
    double b = x;
    if (!std::isfinite(x))
        b = x > 0 ? hi : f.lo;
    else
        b = std::clamp(x, f.lo, hi);
    if (b != x) adjusted.push_back(EntryName(f, i) + ": " + FormatValue(x) + " set to " + FormatValue(b));
    out = b;
    return true;
}

void ReadEntry(const Field& f, Model& m, int i, const json& v, std::vector<std::string>& adjusted) {
    std::visit(
        [&](auto at) {
            using A = decltype(at);
            if constexpr (std::is_same_v<A, TextAt>) {
                if (!v.is_string()) {
                    adjusted.push_back(EntryName(f, i) + ": not a text, left as it was");
                    return;
                }
                const std::string& s = v.get_ref<const std::string&>();
                if (!IsValidUtf8(s) || s.find(kNotUtf8Mark) != std::string::npos) {
                    adjusted.push_back(EntryName(f, i) + ": not UTF-8, left as it was");
                    return;
                }
                const TextRef t = at(m, i);
                // The buffer keeps its dialog's characters and what fits; a NUL ends the text.
                const std::string_view text(s.data(), strnlen(s.data(), s.size()));
                const std::size_t n = Utf8PrefixBytes(text, t.chars, t.bytes - 1);
                if (n < s.size())
                    adjusted.push_back(EntryName(f, i) + ": text cut to " + std::to_string(t.chars) +
                                       " characters");
                std::memcpy(t.p, text.data(), n);
                t.p[n] = '\0';
            } else {
                double x = 0;
                if (!BoundedNumber(f, m, i, v, adjusted, x)) return;
                using T = std::remove_pointer_t<decltype(at(m, i))>;
                if constexpr (std::is_same_v<T, int32_t>)
                    *at(m, i) = RoundToInt(x);
                else
                    *at(m, i) = T(x);
            }
        },
        f.at);
}

// Reads a field's entries [0, upTo) when its key is in the object; an
// absent key leaves the field as the load made it.
void ReadField(const Field& f, Model& m, const json& obj, int upTo, std::vector<std::string>& adjusted) {
    const auto it = obj.find(f.key);
    if (it == obj.end()) return;
    const json& v = *it;
    if (f.count == 1) {
        ReadEntry(f, m, 0, v, adjusted);
        return;
    }
    if (!v.is_array()) {
        adjusted.push_back(std::string(f.change) + " (" + f.key + "): not a list, left as it was");
        return;
    }
    if (v.size() > std::size_t(f.count))
        adjusted.push_back(std::string(f.change) + " (" + f.key + "): " + std::to_string(v.size()) +
                           " entries, the first " + std::to_string(f.count) + " kept");
    const int n = int(std::min<std::size_t>(v.size(), std::size_t(std::min(upTo, f.count))));
    for (int i = f.readFrom; i < n; ++i) ReadEntry(f, m, i, v[std::size_t(i)], adjusted);
}

// The rules the dialogs apply across fields, applied to what was read.
void ApplyDialogRules(Model& m, const json& obj, std::vector<std::string>& adjusted) {
    DisplayState& d = m.display;
    // On a manual scale an offset not below the maximum moves the maximum to
    // offset + 1; an automatic one is computed again by the plot preparation.
    if (obj.contains("plotYMax") || obj.contains("plotOffset"))
        for (int p = 0; p < kMaxPlots; ++p)
            if (d.bPlotManualScale[I(p)] && d.dPlotOffset[I(p)] >= d.dPlotYMax[I(p)]) {
                adjusted.push_back("Y Scale " + std::to_string(p + 1) +
                                   ": maximum not above the offset, set to " +
                                   FormatValue(d.dPlotOffset[I(p)] + 1.0));
                d.dPlotYMax[I(p)] = d.dPlotOffset[I(p)] + 1.0;
            }
    // The slots in use give the number of plot columns and their width.
    if (obj.contains("plotElement")) SetPlotCountFromSlots(m);
    if (obj.contains("deletedFrom") || obj.contains("deletedTo")) ApplyDeletedPoints(m);
    // One overlay at most, as the overlay commands keep it.
    if (d.bOverlayOr && d.bOverlayAnd && (obj.contains("overlayOr") || obj.contains("overlayAnd"))) {
        adjusted.push_back("Overlay: both overlays set, AND cleared");
        d.bOverlayAnd = 0;
    }
    // The data region of a radiograph is never empty or inverted.
    if (obj.contains("dataRegion") && m.pCurRadiograph->nWidth > 0 &&
        d.nDataRegionRight <= d.nDataRegionLeft) {
        adjusted.push_back("Data Region: right column not past the left, set to " +
                           std::to_string(d.nDataRegionLeft + 1));
        d.nDataRegionRight = d.nDataRegionLeft + 1;
    }
    // The expanded interval goes through the one expand rule, which also
    // sets the span and the increments; a flag alone shows the whole section.
    if (obj.contains("expanded")) {
        const double top = d.fExpandTop, bottom = d.fExpandBottom;
        if (d.bExpanded) {
            d.bExpanded = 0;
            if (ApplyExpandInterval(m, top, bottom) != ExpandResult::Applied) {
                adjusted.push_back("Expand: the interval " + FormatValue(top) + " to " + FormatValue(bottom) +
                                   " does not fit the section, the whole section is shown");
                d.fExpandTop = 0;
                d.fExpandBottom = d.fSectionLength[I(d.nCurSection)];
                d.fDisplaySpan = d.fSectionLength[I(d.nCurSection)];
                d.nFirstIncrement = 0;
                d.nLastIncrement = m.pCurSection->nPoints;
                d.bExpanded = 0;
            }
        } else {
            // The interval last typed stays for the Expand dialog to show.
            d.fDisplaySpan = d.fSectionLength[I(d.nCurSection)];
            d.nFirstIncrement = 0;
            d.nLastIncrement = m.pCurSection->nPoints;
        }
    }
    d.bRecalcPlots = 1;
    // The recompute asked for here must not forget the moved radiograph the
    // session restores; a later one does, as always.
    d.bKeepRadiographMoved = d.bRadiographMoved;
}

// Automatic grey limits are the image's own: entry 0 keeps those its load
// computed, the other entries are counted again over their rectangles, so
// a radiograph scanned again gets limits of its own. `loaded` is entry 0 as
// it was before the read.
void ApplyGreyRules(Model& m, const ContrastRegion& loaded, bool bLoadedAuto) {
    RadiographImage& r = *m.pCurRadiograph;
    const bool samples = !r.pSamples.empty() && r.nWidth > 0 && r.nHeight > 0;
    for (int k = 0; k < kMaxContrastRegions; ++k) {
        if (!r.bAutoLimits[I(k)]) continue;
        ContrastRegion& e = r.rgRegion[I(k)];
        if (k == 0 && bLoadedAuto) {
            e.nLower = loaded.nLower;
            e.nUpper = loaded.nUpper;
        } else if (samples && e.nRight > e.nLeft && e.nBottom > e.nTop) {
            ComputeRegionLimits(m, r, k);
        }
    }
}

// Nesting deeper than any session has: a carried value is written and
// compared by recursion, so a text nested thousands deep is refused.
constexpr int kMaxNesting = 64;

bool NestedTooDeep(std::string_view text) {
    int depth = 0;
    bool inString = false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (inString) {
            if (c == '\\')
                ++i;
            else if (c == '"')
                inString = false;
        } else if (c == '"') {
            inString = true;
        } else if (c == '[' || c == '{') {
            if (++depth > kMaxNesting) return true;
        } else if (c == ']' || c == '}') {
            --depth;
        }
    }
    return false;
}

template <class Json>
Json ParseJson(std::string_view text) {
    if (NestedTooDeep(text)) return Json(Json::value_t::discarded);
    return Json::parse(text.begin(), text.end(), nullptr, false);
}

// The text with every byte inside a string that is no part of a UTF-8
// sequence replaced by kNotUtf8Mark; outside strings such bytes stay, and
// the parser refuses them.
std::string MarkInvalidUtf8(std::string_view text) {
    std::string out;
    out.reserve(text.size() + 16);
    bool inString = false;
    for (std::size_t i = 0; i < text.size();) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        if (c >= 0x80 && inString) {
            const std::size_t n = Utf8SequenceLength(text, i);
            if (n == 0) {
                out += kNotUtf8Mark;
                ++i;
            } else {
                out.append(text.substr(i, n));
                i += n;
            }
            continue;
        }
        if (inString && c == '\\' && i + 1 < text.size()) {
            out += text.substr(i, 2);
            i += 2;
            continue;
        }
        if (c == '"') inString = !inString;
        out += char(c);
        ++i;
    }
    return out;
}

// The object of a session text, or why it is none.
bool ParseSession(std::string_view text, json& obj, std::string& error) {
    if (NestedTooDeep(text)) {
        error = "the text is nested deeper than a session is";
        return false;
    }
    if (!IsValidUtf8(text)) {
        const std::string marked = MarkInvalidUtf8(text);
        obj = json::parse(marked.begin(), marked.end(), nullptr, false);
    } else {
        obj = json::parse(text.begin(), text.end(), nullptr, false);
    }
    if (obj.is_discarded()) {
        error = "the text is not JSON";
        return false;
    }
    if (!obj.is_object()) {
        error = "the text is no session (no JSON object)";
        return false;
    }
    // The format version grows only when an older program would read a file
    // wrongly; added keys keep it, and older programs carry them through.
    const auto v = obj.find(kFormatKey);
    if (v == obj.end() || !v->is_number_integer()) {
        error = "the text is no session (no format version)";
        return false;
    }
    const int64_t n = v->get<int64_t>();
    if (n < 1 || n > kSessionFormatVersion) {
        error = "the session's format version " + std::to_string(n) + " is not one this program reads";
        return false;
    }
    return true;
}

SessionRead Apply(Model& m, std::string_view text, bool templateOnly) {
    SessionRead r;
    json obj;
    if (!ParseSession(text, obj, r.error)) return r;
    const ContrastRegion loaded = m.pCurRadiograph->rgRegion[0];
    const bool bLoadedAuto = m.pCurRadiograph->bAutoLimits[0] != 0;
    for (const Field& f : kFields) {
        if (templateOnly && f.templateCount == 0) continue;
        if (!Holds(m, f.of)) continue;
        ReadField(f, m, obj, templateOnly ? f.templateCount : f.count, r.adjusted);
    }
    ApplyGreyRules(m, loaded, bLoadedAuto);
    if (!templateOnly) {
        ApplyDialogRules(m, obj, r.adjusted);
        json carried = json::object();
        for (auto it = obj.begin(); it != obj.end(); ++it)
            if (!IsOwnKey(it.key()) || IsWaitingKey(m, it.key())) carried[it.key()] = it.value();
        if (!carried.empty()) r.carriedJson = carried.dump();
    } else {
        json rules = json::object();
        if (obj.contains("plotYMax") || obj.contains("plotOffset")) rules["plotYMax"] = 0;
        if (obj.contains("overlayOr") || obj.contains("overlayAnd")) rules["overlayOr"] = 0;
        if (obj.contains("plotElement")) rules["plotElement"] = 0;
        ApplyDialogRules(m, rules, r.adjusted);
    }
    r.ok = true;
    return r;
}

// ---- Where ----

// The folder takes a new file: a writable folder on a file system mounted
// for writing (a read-only mount refuses root too).
bool FolderTakesFiles(const std::string& folder) {
    struct stat st {};
    if (::stat(folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
    if (::access(folder.c_str(), W_OK) != 0) return false;
    struct statvfs vfs {};
    if (::statvfs(folder.c_str(), &vfs) == 0 && (vfs.f_flag & ST_RDONLY)) return false;
    return true;
}

bool FileWritable(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::access(path.c_str(), W_OK) == 0;
}

std::string AbsolutePath(const std::string& folder) {
    if (char* real = ::realpath(folder.c_str(), nullptr)) {
        std::string s(real);
        std::free(real);
        return s;
    }
    if (!folder.empty() && folder[0] == '/') return folder;
    std::string cwd(PATH_MAX, '\0');
    if (!::getcwd(cwd.data(), cwd.size())) return folder;
    cwd.resize(std::strlen(cwd.c_str()));
    return cwd + "/" + folder;
}

uint64_t Fnv1a(std::string_view s) {
    uint64_t h = 1469598103934665603ull;
    for (unsigned char c : s) h = (h ^ c) * 1099511628211ull;
    return h;
}

// The folder's absolute path with every byte but letters, digits, '.', '_'
// and '-' written as %XX ('/' is %2F): one name per path, readable. A name
// longer than a file name may be keeps its end and takes a hash of the
// whole path in front.
std::string SessionNameFor(const std::string& absolute) {
    static const char kHex[] = "0123456789ABCDEF";
    std::string name;
    for (unsigned char c : absolute) {
        if (std::isalnum(c) || c == '.' || c == '_' || c == '-') {
            name += char(c);
        } else {
            name += '%';
            name += kHex[c >> 4];
            name += kHex[c & 15];
        }
    }
    constexpr std::size_t kMaxName = 200;
    if (name.size() > kMaxName) {
        char hash[24];
        std::snprintf(hash, sizeof hash, "%016llx-", static_cast<unsigned long long>(Fnv1a(absolute)));
        std::size_t from = name.size() - (kMaxName - std::strlen(hash));
        // Not inside an escape.
        while (from < name.size() && from > 0 &&
               (name[from - 1] == '%' || (from > 1 && name[from - 2] == '%')))
            ++from;
        name = hash + name.substr(from);
    }
    return name + ".json";
}

}  // namespace

std::string SessionText(const Model& cm, std::string_view carriedJson) {
    // The accessors serve reading and writing; writing only reads through them.
    Model& m = const_cast<Model&>(cm);
    ordered_json out = ordered_json::object();
    out[kFormatKey] = kSessionFormatVersion;
    out[kProgramKey] = TitleVersion(cm.szTitle);
    for (const Field& f : kFields)
        if (Holds(cm, f.of)) out[f.key] = FieldValue<ordered_json>(f, m);
    if (!carriedJson.empty()) {
        const ordered_json carried = ParseJson<ordered_json>(carriedJson);
        if (carried.is_object())
            for (auto it = carried.begin(); it != carried.end(); ++it)
                if (!IsOwnKey(it.key()) || IsWaitingKey(cm, it.key())) out[it.key()] = it.value();
    }
    // Invalid UTF-8 cannot come from the fields (they are read checked), but
    // a text set elsewhere might hold it: it is replaced, never thrown about.
    return out.dump(1, '\t', false, ordered_json::error_handler_t::replace) + "\n";
}

SessionRead ApplySessionText(Model& m, std::string_view text) { return Apply(m, text, false); }

SessionRead ApplySessionTemplate(Model& m, std::string_view text) { return Apply(m, text, true); }

bool IsSectionOwnKey(std::string_view key) {
    for (std::string_view k : kSectionOwnKeys)
        if (k == key) return true;
    return false;
}

std::string SessionChangeName(std::string_view before, std::string_view after) {
    json a = ParseJson<json>(before);
    json b = ParseJson<json>(after);
    if (!a.is_object()) a = json::object();
    if (!b.is_object()) b = json::object();
    for (const Field& f : kFields) {
        const auto ia = a.find(f.key), ib = b.find(f.key);
        const bool hasA = ia != a.end(), hasB = ib != b.end();
        if (hasA != hasB || (hasA && *ia != *ib)) return f.change;
    }
    return {};
}

SessionLocation SessionLocationFor(const std::string& sectionFolder, const std::string& dataHome) {
    std::string inFolder = sectionFolder;
    if (!inFolder.empty() && inFolder.back() != '/') inFolder += '/';
    inFolder += kSessionFileName;
    if (FolderTakesFiles(sectionFolder) || FileWritable(inFolder)) return SessionLocation{inFolder, true};
    std::string base = dataHome;
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    return SessionLocation{base + "/vorda-plot/sessions/" + SessionNameFor(AbsolutePath(sectionFolder)),
                           false};
}
