#include "input/core_details.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <string>
#include <string_view>

#include "input/file_bytes.h"
#include "platform/ui.h"

namespace {

constexpr std::size_t kMaxDocumentBytes = 8192;
constexpr std::size_t kLineChars = 255;  // characters of a line the rules look at

const char* const kMissing = kCoreDetailsMissingMessage;

// Appends text to a fixed buffer, cut at its capacity.
template <std::size_t N>
void AppendText(char (&dst)[N], std::string_view src) {
    std::string text(dst, TextLength(dst));
    text += src;
    SetText(dst, text);
}

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

// Reads a decimal integer as "%d" does: leading white space, an optional
// sign, digits. Values beyond 32 bits are held at the nearest limit.
bool ScanIntAdvance(std::string_view& s, int32_t& out) {
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    bool negative = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) negative = s[i++] == '-';
    const std::size_t digits = i;
    int64_t v = 0;
    for (; i < s.size() && s[i] >= '0' && s[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (s[i] - '0'), int64_t(1) << 32);
    if (i == digits) return false;
    v = negative ? -v : v;
    out = int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
    s.remove_prefix(i);
    return true;
}

bool ScanInt(std::string_view s, int32_t& out) { return ScanIntAdvance(s, out); }

// Reads a number as "%f" does, independent of the locale: leading white
// space, an optional sign, then a decimal or exponent form. A number out of
// the float range is not stored.
bool ScanFloat(std::string_view s, float& out) {
    std::size_t i = 0;
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (i < s.size() && s[i] == '+') ++i;
    float v = 0;
    const auto r = std::from_chars(s.data() + i, s.data() + s.size(), v);
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    out = v;
    return true;
}

// The line being tested, with the "cut from the end" step.
class Line {
public:
    explicit Line(std::string_view text) : rest_(text) {}

    bool Contains(const char* key) const { return rest_.find(key) != std::string_view::npos; }

    // Ends the text at its last TAB and gives the text after it; false when
    // there is no TAB left.
    bool CutFromEnd(std::string_view& field) {
        const std::size_t tab = rest_.rfind('\t');
        if (tab == std::string_view::npos) return false;
        field = rest_.substr(tab + 1);
        rest_ = rest_.substr(0, tab);
        return true;
    }

    // The text after the first TAB (up to the next TAB when untilTab).
    bool SecondField(std::string_view& field, bool untilTab) const {
        const std::size_t tab = rest_.find('\t');
        if (tab == std::string_view::npos) return false;
        field = rest_.substr(tab + 1);
        if (untilTab) {
            const std::size_t next = field.find('\t');
            if (next == std::string_view::npos) return false;
            field = field.substr(0, next);
        }
        return true;
    }

    std::string_view rest() const { return rest_; }

private:
    std::string_view rest_;
};

// Value and unit of a "value TAB unit TAB" line: the last field is dropped.
bool CutValueAndUnit(Line& line, std::string_view& value, std::string_view& unit) {
    std::string_view dropped;
    return line.CutFromEnd(dropped) && line.CutFromEnd(unit) && line.CutFromEnd(value);
}

std::string Joined(std::string_view a, std::string_view sep, std::string_view b) {
    std::string s(a);
    s += sep;
    s += b;
    return s;
}

// Appends " " + text.
template <std::size_t N>
void AppendSpaced(char (&dst)[N], std::string_view text) {
    AppendText(dst, " ");
    AppendText(dst, text);
}

// Splits the text into lines at any run of CR, LF or NUL bytes; each line is
// cut to the line capacity.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {}
    bool Next(std::string_view& line) {
        while (pos_ < text_.size() && IsBreak(text_[pos_])) ++pos_;
        if (pos_ >= text_.size()) return false;
        const std::size_t start = pos_;
        while (pos_ < text_.size() && !IsBreak(text_[pos_])) ++pos_;
        line = Utf8Prefix(text_.substr(start, pos_ - start), kLineChars);
        return true;
    }

private:
    static bool IsBreak(char c) { return c == '\r' || c == '\n' || c == '\0'; }
    std::string_view text_;
    std::size_t pos_ = 0;
};

struct ReadState {
    int32_t nCamera = 0;
};

void ReadRunLine(CoreSection& s, std::string_view text) {
    Line line(text);
    std::string_view field;
    if (!line.CutFromEnd(field)) return;
    SetText(s.szUser, field);
    if (!line.CutFromEnd(field)) return;
    SetText(s.szSectionTitle, field);
    if (!line.CutFromEnd(field)) return;
    SetText(s.szCoreNo, field);
    SetText(s.szStation, line.rest());
}

void ReadDateLine(CoreSection& s, std::string_view text) {
    if (!ScanIntAdvance(text, s.nYear)) return;
    if (!ScanIntAdvance(text, s.nMonth)) return;
    ScanIntAdvance(text, s.nDay);
}

// A scanner coordinate (mm): a number beyond the scanner's track is not
// stored, as a number that does not parse.
void ScanCoordinate(std::string_view field, float& out) {
    float v = 0;
    if (ScanFloat(field, v) && std::fabs(v) <= kMaxScannerCoordMm) out = v;
}

// The first and last numbers of a coordinate line: the last field is the end,
// the field after the first TAB the start.
void ReadCoordinates(Line& line, float& start, float& end) {
    std::string_view field;
    if (!line.CutFromEnd(field)) return;
    ScanCoordinate(field, end);
    if (line.SecondField(field, false)) ScanCoordinate(field, start);
}

// A step size the scanner can take: its leading integer (micrometres, as the
// after-load step reads it) within the scanner's range, or 0, which the
// after-load step reads as 1 mm. A value that is no number reads as 0 too.
bool PlausibleStep(std::string_view value) {
    int32_t micrometres = 0;
    if (!ScanInt(value, micrometres)) return true;
    return micrometres == 0 || (micrometres >= kMinStepMicrometres && micrometres <= kMaxStepMicrometres);
}

// Tests one line against the keys in their order; the first key found
// decides. Returns false when a heading has no line after it.
bool ReadKeyLine(Model& m, ReadState& st, std::string_view text, LineReader& lines) {
    CoreSection& s = *m.pCurSection;
    MiscDataBlock& misc = m.misc;
    Line line(text);
    std::string_view value, unit, field;
    if (line.Contains("Station") || line.Contains("Base path")) {
        if (!lines.Next(field)) return false;
        ReadRunLine(s, field);
    } else if (line.Contains("Year")) {
        if (!lines.Next(field)) return false;
        ReadDateLine(s, field);
    } else if (line.Contains("Voltage")) {
        if (!CutValueAndUnit(line, value, unit)) return true;
        SetText(s.szXrayConditions, value);
        ScanInt(value, s.nVoltage);
        AppendSpaced(s.szXrayConditions, unit);
    } else if (line.Contains("Current")) {
        if (!CutValueAndUnit(line, value, unit)) return true;
        AppendSpaced(s.szXrayConditions, value);
        ScanInt(value, s.nCurrent);
        AppendSpaced(s.szXrayConditions, unit);
    } else if (line.Contains("Exposure")) {
        if (!CutValueAndUnit(line, value, unit)) return true;
        ScanInt(value, s.nExposure);
        // The unit replaces the old one: appending would turn a second read
        // of the folder (photograph after radiograph) into "msms".
        SetText(s.szExposureUnit, unit);
    } else if (line.Contains("camera")) {
        if (!CutValueAndUnit(line, value, unit)) return true;
        SetText(s.szCameraSignal, Joined(value, " ", unit));
        ScanInt(value, st.nCamera);
    } else if (TextLength(s.szStepSize) == 0 && line.Contains("Step size")) {
        if (!CutValueAndUnit(line, value, unit)) return true;
        // A step beyond the scanner's range is not taken, as if the line were absent.
        if (!PlausibleStep(value)) return true;
        if (misc.fOpticalEndCoord > 0)
            ScanFloat(value, misc.fOpticalStepSize);
        else if (st.nCamera != 0)
            SetText(s.szStepSize, Joined(value, " ", unit));
    } else if (line.Contains("XRF exp")) {
        if (!CutValueAndUnit(line, value, unit)) return true;
        SetText(s.szCountTime, Joined(value, " ", unit));
    } else if (line.Contains("XRF volt")) {
        std::string_view current, dropped, voltage;
        if (!line.CutFromEnd(current) || !line.CutFromEnd(dropped) || !line.CutFromEnd(voltage)) return true;
        SetText(s.szXrfConditions, Joined(voltage, " kV ", current) + " mA");
    } else if (line.Contains("Tube")) {
        if (line.SecondField(field, true)) SetText(s.szTube, field);
    } else if (line.Contains("Start coordinate")) {
        ReadCoordinates(line, misc.fXrfStartCoord, misc.fXrfEndCoord);
    } else if (line.Contains("Optical Start")) {
        ReadCoordinates(line, misc.fOpticalStartCoord, misc.fOpticalEndCoord);
    }
    return true;
}

// R(x) for a row, or false when x is no usable row number.
bool RowOf(float x, int32_t& row) {
    if (!std::isfinite(x) || x > float(std::numeric_limits<int32_t>::max() - 1) || x < 0.0f) return false;
    row = RoundToInt(double(x));
    return true;
}

// Cuts the photograph to the rows that cover the section from its data start
// over its length. A span of zero or less says nothing about the rows, which
// then stay as they are.
void SetOpticalRows(Model& m) {
    OpticalImage& o = *m.pCurOptical;
    const float end = m.misc.fOpticalEndCoord;
    if (!(end > 0) || o.nHeight <= 0 || !(m.display.fTotalLength > 0)) return;
    const float span = end - m.misc.fOpticalStartCoord;
    const float offset = m.pCurSection->fDataStart - m.misc.fOpticalStartCoord;
    if (!(span > 0)) return;
    const float height = float(o.nHeight);
    int32_t first = o.nFirstRow, length = 0;
    if (offset > 0 && !RowOf(offset * height / span, first)) return;
    if (!RowOf(height * m.display.fTotalLength / span, length)) return;
    // A data start beyond the photograph still gives a row inside it.
    first = std::min(first, o.nHeight - 1);
    const int64_t last = int64_t(length) + first;
    o.nFirstRow = first;
    o.nLastRow = int32_t(std::min<int64_t>(last, o.nHeight - 1));
}

// Reads at most the first 8192 bytes of the folder's document.txt, matched
// regardless of case as the images are, as UTF-8 text: a file that is not
// valid UTF-8 was written by a scanner PC in Windows-1252. False when there
// is none or it cannot be read (only a regular file is read).
bool ReadDocument(const std::string& folder, std::string& text) {
    const std::string path = FindFileNoCase(folder.empty() ? std::string("/") : folder, "document.txt");
    if (path.empty()) return false;
    HeapArray<uint8_t> buffer;
    FileBytes file(buffer);
    if (file.LoadPrefix(path, kMaxDocumentBytes) != FileBytes::Result::Ok) return false;
    text = DecodeTextFile(std::string_view(file.text(), file.size), file.size == kMaxDocumentBytes);
    return true;
}

}  // namespace

int ReadCoreDetails(Model& m, Ui& ui) {
    CoreSection& s = *m.pCurSection;
    std::string text;
    if (!ReadDocument(DetailsFolder(m), text)) {
        ui.MessageBox(kMissing, kSystemCaption, MB_ICONINFORMATION | MB_OK);
        s.nYear = 2000;
        s.nMonth = 1;
        s.nDay = 1;
        char number[16];
        std::snprintf(number, sizeof number, "%d", m.display.nCurSection + 1);
        SetText(s.szSectionTitle, number);
        ui.InvalidatePage();
        return 0;
    }

    s.szStepSize[0] = '\0';
    m.misc.fOpticalEndCoord = 0;
    ReadState st;
    LineReader lines(text);
    std::string_view line;
    while (lines.Next(line))
        if (!ReadKeyLine(m, st, line, lines)) break;

    SetOpticalRows(m);

    // The title's y1 (from the page's top margin) and its measured box need a
    // device: the caller places and measures it after this read.
    SetText(m.display.szMainTitle, std::string_view(s.szCoreNo, TextLength(s.szCoreNo)));
    m.display.rcMainTitle.left = 0;
    m.display.nMainTitleFontSize = 11;
    return 1;
}

CoreDetailsKeys PeekCoreDetails(const std::string& folder) {
    CoreDetailsKeys keys;
    std::string text;
    if (!ReadDocument(folder, text)) return keys;
    keys.bFound = true;
    LineReader lines(text);
    std::string_view line;
    while (lines.Next(line)) {
        Line l(line);
        // The same key order as the full read: a run heading wins.
        if (l.Contains("Station") || l.Contains("Base path")) {
            std::string_view run, field;
            if (!lines.Next(run)) break;
            Line r(run);
            if (r.CutFromEnd(field) && r.CutFromEnd(field)) keys.section = std::string(field);
        } else if (l.Contains("Year")) {
            std::string_view skipped;
            if (!lines.Next(skipped)) break;
        } else if (!l.Contains("Voltage") && !l.Contains("Current") && !l.Contains("Exposure") &&
                   !l.Contains("camera") && !l.Contains("Step size") && !l.Contains("XRF exp") &&
                   !l.Contains("XRF volt") && !l.Contains("Tube") && l.Contains("Start coordinate")) {
            std::string_view field;
            float v = 0;
            if (l.CutFromEnd(field) && l.SecondField(field, false) && ScanFloat(field, v) &&
                std::fabs(v) <= kMaxScannerCoordMm) {
                keys.bStart = true;
                keys.fStart = v;
            }
        }
    }
    return keys;
}
