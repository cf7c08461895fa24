#include "input/data_table.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <numeric>

#include "model/text_encoding.h"

namespace {

constexpr float kMissing = std::numeric_limits<float>::quiet_NaN();

// Lines looked at for the header and the first row of numbers, comments
// and blank lines not counted.
constexpr std::size_t kMaxHeadLines = 2000;
// The bytes looked at for control characters that no text holds.
constexpr std::size_t kBinaryProbeBytes = 64 * 1024;

constexpr std::array<TableDelimiter, 4> kDelimiters = {TableDelimiter::Tab, TableDelimiter::Semicolon,
                                                       TableDelimiter::Comma, TableDelimiter::Spaces};

struct Line {
    std::string_view text;
    int number = 0;  // 1-based
};

// Walks the lines of a text: '\n' ends a line ('\r' before it is dropped),
// or '\r' alone when the text has no '\n' at all.
class LineReader {
public:
    explicit LineReader(std::string_view text) : text_(text) {
        end_ = std::memchr(text.data(), '\n', text.size()) ? '\n' : '\r';
    }
    bool Next(Line& line) {
        if (pos_ >= text_.size()) return false;
        const char* start = text_.data() + pos_;
        const void* hit = std::memchr(start, end_, text_.size() - pos_);
        std::size_t len = hit ? std::size_t(static_cast<const char*>(hit) - start) : text_.size() - pos_;
        pos_ += len + (hit ? 1 : 0);
        if (len > 0 && start[len - 1] == '\r') --len;
        line.text = std::string_view(start, len);
        line.number = ++number_;
        return true;
    }
    std::size_t Position() const { return pos_; }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
    int number_ = 0;
    char end_ = '\n';
};

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

std::string_view Trim(std::string_view s) {
    while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
    while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
    return s;
}

// Blank lines and comments hold no row.
bool IsSkipped(std::string_view line) {
    const std::string_view t = Trim(line);
    return t.empty() || t.front() == '#';
}

char DelimiterChar(TableDelimiter d) {
    switch (d) {
        case TableDelimiter::Tab:
            return '\t';
        case TableDelimiter::Semicolon:
            return ';';
        case TableDelimiter::Comma:
            return ',';
        case TableDelimiter::Spaces:
            return ' ';
    }
    return ',';
}

// A field's text without blanks around it and without its quotes; `quoted`
// fields may hold a doubled quote for each quote of their text.
struct Field {
    std::string_view text;
    bool quoted = false;
};

// Splits a line into fields. Runs of blanks are one delimiter for Spaces;
// the other delimiters separate every field, and a field that begins with a
// quote runs to its closing quote (a doubled quote inside is part of it).
void SplitFields(std::string_view line, TableDelimiter d, std::vector<Field>& out) {
    out.clear();
    if (d == TableDelimiter::Spaces) {
        std::size_t i = 0;
        while (i < line.size()) {
            while (i < line.size() && IsBlank(line[i])) ++i;
            if (i >= line.size()) break;
            const std::size_t start = i;
            while (i < line.size() && !IsBlank(line[i])) ++i;
            out.push_back({line.substr(start, i - start), false});
        }
        return;
    }
    const char delim = DelimiterChar(d);
    std::size_t i = 0;
    for (;;) {
        // Blanks before a quote, as spreadsheets write ", \"a\"".
        std::size_t j = i;
        while (j < line.size() && IsBlank(line[j]) && line[j] != delim) ++j;
        if (j < line.size() && line[j] == '"') {
            std::size_t k = j + 1;
            for (;;) {
                const void* q = std::memchr(line.data() + k, '"', line.size() - k);
                if (!q) {
                    k = line.size();
                    break;
                }
                k = std::size_t(static_cast<const char*>(q) - line.data());
                if (k + 1 < line.size() && line[k + 1] == '"') {
                    k += 2;
                    continue;
                }
                break;
            }
            const std::string_view inner = line.substr(j + 1, k - (j + 1));
            // Anything after the closing quote up to the delimiter is dropped.
            const std::size_t after = k < line.size() ? k + 1 : k;
            const void* next = std::memchr(line.data() + after, delim, line.size() - after);
            out.push_back({inner, true});
            if (!next) return;
            i = std::size_t(static_cast<const char*>(next) - line.data()) + 1;
            continue;
        }
        const void* next = std::memchr(line.data() + i, delim, line.size() - i);
        const std::size_t end =
            next ? std::size_t(static_cast<const char*>(next) - line.data()) : line.size();
        out.push_back({Trim(line.substr(i, end - i)), false});
        if (!next) return;
        i = end + 1;
    }
}

// Field count without the empty fields at the end of a line.
std::size_t TrimmedCount(const std::vector<Field>& f) {
    std::size_t n = f.size();
    while (n > 0 && f[n - 1].text.empty()) --n;
    return n;
}

enum class Number { Yes, OutOfRange, No };

// A cell as a number: a decimal in the C form (a leading '+' allowed), or
// with a decimal comma when the delimiter allows one.
Number ParseNumber(std::string_view s, bool decimalComma, double& v) {
    if (!s.empty() && s.front() == '+') s.remove_prefix(1);
    if (s.empty()) return Number::No;
    char buffer[64];
    if (decimalComma && std::memchr(s.data(), ',', s.size())) {
        if (s.size() > sizeof buffer) return Number::No;
        std::memcpy(buffer, s.data(), s.size());
        std::replace(buffer, buffer + s.size(), ',', '.');
        s = std::string_view(buffer, s.size());
    }
    const auto r = std::from_chars(s.data(), s.data() + s.size(), v);
    if (r.ptr != s.data() + s.size()) return Number::No;
    if (r.ec == std::errc::result_out_of_range) return Number::OutOfRange;
    if (r.ec != std::errc()) return Number::No;
    return Number::Yes;
}

// A decimal comma is read wherever the comma does not separate fields.
bool AllowsDecimalComma(TableDelimiter d) { return d != TableDelimiter::Comma; }

bool HoldsNumber(const std::vector<Field>& f, TableDelimiter d) {
    double v;
    return std::any_of(f.begin(), f.end(), [&](const Field& x) {
        return ParseNumber(x.text, AllowsDecimalComma(d), v) != Number::No;
    });
}

// A line of numbers: two fields at least, one of them a number and every
// other one empty or a number.
bool IsNumericLine(const std::vector<Field>& f, TableDelimiter d) {
    if (f.size() < 2) return false;
    bool any = false;
    for (const Field& x : f) {
        if (x.text.empty()) continue;
        double v;
        if (ParseNumber(x.text, AllowsDecimalComma(d), v) == Number::No) return false;
        any = true;
    }
    return any;
}

// Lower-case ASCII words of a name: runs of letters.
std::vector<std::string> WordsOf(std::string_view name) {
    std::vector<std::string> words;
    std::string w;
    for (char c : name) {
        const unsigned char u = static_cast<unsigned char>(c);
        if ((u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z')) {
            w += char(u | 0x20);
        } else if (!w.empty()) {
            words.push_back(std::move(w));
            w.clear();
        }
    }
    if (!w.empty()) words.push_back(std::move(w));
    return words;
}

bool NamesDepth(std::string_view name) {
    for (const std::string& w : WordsOf(name))
        if (w == "depth" || w == "position" || w == "pos") return true;
    return false;
}

// Millimetres per unit named by a word of the text (mm, cm, m, and the
// metres of core depth scales: mbsf, mcd), 0 when none is.
double LengthUnitIn(std::string_view text) {
    for (const std::string& w : WordsOf(text)) {
        if (w == "mm") return 1.0;
        if (w == "cm") return 10.0;
        if (w == "m" || w == "mbsf" || w == "mcd") return 1000.0;
    }
    return 0.0;
}

// The names of a header line. Between runs of blanks a unit in brackets
// ("Depth (cm)") belongs to the name before it.
void HeaderFields(std::string_view line, TableDelimiter d, std::vector<Field>& out) {
    SplitFields(line, d, out);
    if (d == TableDelimiter::Spaces) {
        std::vector<Field> merged;
        for (const Field& f : out) {
            const bool bracket = !f.text.empty() && (f.text.front() == '(' || f.text.front() == '[');
            if (bracket && !merged.empty()) {
                const char* begin = merged.back().text.data();
                merged.back().text =
                    std::string_view(begin, std::size_t(f.text.data() + f.text.size() - begin));
            } else {
                merged.push_back(f);
            }
        }
        out = std::move(merged);
    }
    out.resize(TrimmedCount(out));
}

int DepthIndex(const std::vector<Field>& names) {
    for (std::size_t i = 0; i < names.size(); ++i)
        if (NamesDepth(names[i].text)) return int(i);
    return -1;
}

// A line before the first row of numbers, under each delimiter.
struct HeadLine {
    Line line;
    std::array<std::size_t, 4> count{};
    std::array<std::size_t, 4> trimmed{};
    std::array<std::size_t, 4> names{};  // fields as a header's names (HeaderFields)
    std::array<bool, 4> numeric{};       // a line of numbers
    std::array<bool, 4> anyNumber{};     // some field is a number
    std::array<bool, 4> depthHeader{};   // two names at least, one of them a depth
};

HeadLine MeasureLine(const Line& line, std::vector<Field>& fields) {
    HeadLine h;
    h.line = line;
    for (std::size_t d = 0; d < kDelimiters.size(); ++d) {
        SplitFields(line.text, kDelimiters[d], fields);
        h.count[d] = fields.size();
        h.trimmed[d] = TrimmedCount(fields);
        h.numeric[d] = IsNumericLine(fields, kDelimiters[d]);
        h.anyNumber[d] = HoldsNumber(fields, kDelimiters[d]);
        if (h.numeric[d]) continue;
        HeaderFields(line.text, kDelimiters[d], fields);
        h.names[d] = fields.size();
        h.depthHeader[d] = fields.size() >= 2 && DepthIndex(fields) >= 0;
    }
    return h;
}

// Whether a line's fields can be the header of a row's.
bool CountsMatch(const HeadLine& h, const HeadLine& row, std::size_t d) {
    return h.names[d] == row.count[d] || h.count[d] == row.count[d] || h.names[d] == row.trimmed[d];
}

struct Layout {
    TableDelimiter delimiter = TableDelimiter::Comma;
    std::size_t header = 0;    // index into the head lines
    int unitsLine = 0;         // line number of the units line, 0 when none
    std::size_t firstRow = 0;  // index of the first row of numbers
};

// Finds the header of the row of numbers at head index r, under any
// delimiter it is numbers under: the nearest line before it with as many
// fields that names a depth. Lines with as many fields between them are
// rows with text in some cells when they hold a number, else one units line.
bool FindHeader(const std::vector<HeadLine>& head, std::size_t r, Layout& layout) {
    for (std::size_t d = 0; d < kDelimiters.size(); ++d) {
        if (!head[r].numeric[d]) continue;
        int units = -1;
        for (std::size_t j = r; j-- > 0;) {
            const HeadLine& h = head[j];
            if (h.numeric[d] || !CountsMatch(h, head[r], d)) continue;
            if (h.depthHeader[d]) {
                layout.delimiter = kDelimiters[d];
                layout.header = j;
                layout.unitsLine = units >= 0 ? head[std::size_t(units)].line.number : 0;
                layout.firstRow = r;
                return true;
            }
            if (h.anyNumber[d]) continue;
            if (units >= 0) break;
            units = int(j);
        }
    }
    return false;
}

std::string FieldsMessage(std::size_t got, std::size_t want) {
    return std::to_string(got) + (got == 1 ? " field" : " fields") + ", the header has " +
           std::to_string(want);
}

// Why a text without a found header is no table, or the table it seems to be.
void ExplainNoHeader(const std::vector<HeadLine>& head, TableError& error) {
    for (std::size_t i = 0; i < head.size(); ++i) {
        for (std::size_t d = 0; d < kDelimiters.size(); ++d) {
            if (!head[i].depthHeader[d]) continue;
            error.bLooksLikeTable = true;
            for (std::size_t k = i + 1; k < head.size(); ++k)
                if (head[k].numeric[d]) {
                    error.nLine = head[k].line.number;
                    error.reason = FieldsMessage(head[k].count[d], head[i].names[d]);
                    return;
                }
            error.reason = "no numeric rows";
            return;
        }
    }
    const bool anyNumbers = std::any_of(head.begin(), head.end(), [](const HeadLine& h) {
        return std::any_of(h.numeric.begin(), h.numeric.end(), [](bool b) { return b; });
    });
    error.reason = anyNumbers ? "no depth column" : "no numeric rows";
}

bool LooksBinary(std::string_view bytes) {
    if (std::memchr(bytes.data(), '\0', bytes.size())) return true;
    const std::size_t probe = std::min(bytes.size(), kBinaryProbeBytes);
    std::size_t control = 0;
    for (std::size_t i = 0; i < probe; ++i) {
        const unsigned char c = static_cast<unsigned char>(bytes[i]);
        if (c < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v') ++control;
    }
    return control * 100 > probe;
}

std::string NameText(const Field& f, bool utf8) {
    std::string s(f.text);
    if (f.quoted) {
        std::string u;
        for (std::size_t i = 0; i < s.size(); ++i) {
            u += s[i];
            if (s[i] == '"' && i + 1 < s.size() && s[i + 1] == '"') ++i;
        }
        s = std::move(u);
    }
    return utf8 ? s : Windows1252ToUtf8(s);
}

float CellValue(std::string_view s, bool decimalComma) {
    double v;
    if (ParseNumber(s, decimalComma, v) != Number::Yes) return kMissing;
    if (!std::isfinite(v) || std::fabs(v) > kMaxTableValue) return kMissing;
    return float(v);
}

// Sorts the rows by depth, keeping the file order of equal depths.
void SortRows(DataTable& t) {
    if (std::is_sorted(t.depths.begin(), t.depths.end())) return;
    std::vector<std::size_t> order(t.depths.size());
    std::iota(order.begin(), order.end(), std::size_t(0));
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t a, std::size_t b) { return t.depths[a] < t.depths[b]; });
    const std::size_t n = t.columnNames.size();
    std::vector<double> depths(order.size());
    std::vector<float> values(t.values.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        depths[i] = t.depths[order[i]];
        std::copy_n(t.values.begin() + std::ptrdiff_t(order[i] * n), n,
                    values.begin() + std::ptrdiff_t(i * n));
    }
    t.depths = std::move(depths);
    t.values = std::move(values);
}

// UTF-16 text after its byte order mark, as UTF-8; a lone surrogate
// becomes U+FFFD.
std::string Utf16ToUtf8(std::string_view bytes, bool bigEndian) {
    std::string out;
    out.reserve(bytes.size() / 2 + bytes.size() / 8);
    auto unit = [&](std::size_t i) {
        const auto a = static_cast<unsigned char>(bytes[i]), b = static_cast<unsigned char>(bytes[i + 1]);
        return char32_t(bigEndian ? (a << 8) | b : (b << 8) | a);
    };
    for (std::size_t i = 0; i + 1 < bytes.size(); i += 2) {
        char32_t c = unit(i);
        if (c >= 0xD800 && c <= 0xDBFF && i + 3 < bytes.size()) {
            const char32_t low = unit(i + 2);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
                i += 2;
            }
        }
        if (c < 0x80)
            out += char(c);
        else
            AppendUtf8(out, c >= 0xD800 && c <= 0xDFFF ? char32_t(0xFFFD) : c);
    }
    return out;
}

}  // namespace

bool ParseDataTable(std::string_view bytes, std::size_t maxColumns, DataTable& table, TableError& error) {
    table = DataTable{};
    error = TableError{};
    if (bytes.size() > kMaxTableFileBytes) {
        error.reason = "larger than 256 MB";
        return false;
    }
    if (bytes.size() >= 2 && (bytes.substr(0, 2) == "\xFF\xFE" || bytes.substr(0, 2) == "\xFE\xFF")) {
        const std::string text = Utf16ToUtf8(bytes.substr(2), bytes[0] == '\xFE');
        return ParseDataTable(text, maxColumns, table, error);
    }
    if (bytes.size() >= 3 && std::memcmp(bytes.data(), "\xEF\xBB\xBF", 3) == 0) bytes.remove_prefix(3);
    if (LooksBinary(bytes)) {
        error.reason = "binary data";
        return false;
    }

    // The head: lines up to the first row of numbers that has a header.
    LineReader reader(bytes);
    std::vector<HeadLine> head;
    std::vector<Field> fields;
    Layout layout;
    bool found = false;
    Line line;
    while (!found && head.size() < kMaxHeadLines && reader.Next(line)) {
        if (IsSkipped(line.text)) continue;
        head.push_back(MeasureLine(line, fields));
        found = FindHeader(head, head.size() - 1, layout);
    }
    if (head.empty()) {
        error.reason = "empty file";
        return false;
    }
    if (!found) {
        ExplainNoHeader(head, error);
        return false;
    }
    error.bLooksLikeTable = true;

    const TableDelimiter d = layout.delimiter;
    table.delimiter = d;
    table.bDecimalComma = AllowsDecimalComma(d);

    // The names, as UTF-8 when the text up to the first row is, else as Windows-1252.
    const HeadLine& header = head[layout.header];
    const std::string_view headText =
        bytes.substr(0, std::size_t(head[layout.firstRow].line.text.data() - bytes.data()));
    const bool utf8 = IsValidUtf8(headText);
    std::vector<Field> names;
    HeaderFields(header.line.text, d, names);
    const std::size_t width = names.size();
    const std::size_t depthIndex = std::size_t(DepthIndex(names));
    table.depthName = NameText(names[depthIndex], utf8);
    double scale = LengthUnitIn(table.depthName);
    if (layout.unitsLine) {
        for (const HeadLine& h : head)
            if (h.line.number == layout.unitsLine) {
                SplitFields(h.line.text, d, fields);
                if (scale == 0 && depthIndex < fields.size()) scale = LengthUnitIn(fields[depthIndex].text);
            }
    }
    table.dDepthScale = scale > 0 ? scale : 1.0;

    const std::size_t valueColumns = width - 1;
    const std::size_t kept = std::min(valueColumns, maxColumns);
    table.nColumnsLeftOut = int(std::min<std::size_t>(valueColumns - kept, std::size_t(INT32_MAX)));
    // fieldColumn[f]: the kept column of field f, or -1 (the depth, a column left out).
    std::vector<long> fieldColumn(width, -1);
    for (std::size_t f = 0, c = 0; f < width; ++f) {
        if (f == depthIndex) continue;
        if (c < kept) {
            fieldColumn[f] = long(c);
            std::string name = NameText(names[f], utf8);
            if (Trim(name).empty()) name = "column " + std::to_string(f + 1);
            table.columnNames.push_back(std::move(name));
        }
        ++c;
    }

    // The rows: every line after the header but blank lines and comments;
    // before the first row of numbers, lines that hold no number (the units,
    // a rule) are passed by.
    auto readRow = [&](const Line& l, bool beforeFirst) -> bool {
        SplitFields(l.text, d, fields);
        if (beforeFirst && !HoldsNumber(fields, d)) return true;
        if (fields.size() < width || TrimmedCount(fields) > width) {
            error.nLine = l.number;
            error.reason =
                FieldsMessage(TrimmedCount(fields) > width ? TrimmedCount(fields) : fields.size(), width);
            return false;
        }
        double depth;
        if (ParseNumber(fields[depthIndex].text, table.bDecimalComma, depth) != Number::Yes) return true;
        depth *= table.dDepthScale;
        if (!std::isfinite(depth) || std::fabs(depth) > kMaxTableValue) return true;
        table.depths.push_back(depth);
        const std::size_t at = table.values.size();
        table.values.resize(at + kept, kMissing);
        float* row = table.values.data() + at;
        for (std::size_t f = 0; f < width; ++f)
            if (fieldColumn[f] >= 0) row[fieldColumn[f]] = CellValue(fields[f].text, table.bDecimalComma);
        return true;
    };
    for (std::size_t i = layout.header + 1; i < head.size(); ++i) {
        if (head[i].line.number == layout.unitsLine) continue;
        if (!readRow(head[i].line, i < layout.firstRow)) return false;
    }
    while (reader.Next(line)) {
        if (IsSkipped(line.text)) continue;
        if (!readRow(line, false)) return false;
    }
    if (table.depths.empty()) {
        error.reason = "no numeric rows";
        return false;
    }
    SortRows(table);
    return true;
}

std::string TableErrorText(const TableError& error) {
    if (error.nLine <= 0) return error.reason;
    return "line " + std::to_string(error.nLine) + ": " + error.reason;
}

bool TableDepthsAreAbsolute(const DataTable& table, double sectionStartMm, double sectionLengthMm) {
    if (sectionStartMm == 0) return false;
    std::size_t inSection = 0, inShown = 0;
    for (double depth : table.depths) {
        if (depth >= 0 && depth <= sectionLengthMm) ++inSection;
        if (depth >= sectionStartMm && depth <= sectionStartMm + sectionLengthMm) ++inShown;
    }
    return inShown > inSection;
}

double TableStep(const std::vector<double>& sortedDepths) {
    std::vector<double> gaps;
    gaps.reserve(sortedDepths.size());
    for (std::size_t i = 1; i < sortedDepths.size(); ++i)
        if (sortedDepths[i] > sortedDepths[i - 1]) gaps.push_back(sortedDepths[i] - sortedDepths[i - 1]);
    if (gaps.empty()) return 0.0;
    const auto mid = gaps.begin() + std::ptrdiff_t(gaps.size() / 2);
    std::nth_element(gaps.begin(), mid, gaps.end());
    return *mid;
}

void ResampleTableColumn(const DataTable& table, std::size_t column, double offsetMm, double stepMm,
                         const float* depths, int count, float* out) {
    // The rows that have a value in this column, in depth order.
    std::vector<double> at;
    std::vector<float> value;
    for (std::size_t r = 0; r < table.Rows(); ++r) {
        const float v = table.Value(r, column);
        if (std::isnan(v)) continue;
        at.push_back(table.depths[r] - offsetMm);
        value.push_back(v);
    }
    // A little slack so that a point a step away (in float) still counts.
    const double near = stepMm * (1 + 1e-6);
    for (int k = 0; k < count; ++k) {
        const double x = depths[k];
        const std::size_t b = std::size_t(std::lower_bound(at.begin(), at.end(), x) - at.begin());
        const bool hasB = b < at.size();
        const bool hasA = b > 0;
        float v = kMissing;
        if (hasB && at[b] == x) {
            v = value[b];
        } else if (hasA && hasB && at[b] - at[b - 1] <= 2 * near) {
            const double t = (x - at[b - 1]) / (at[b] - at[b - 1]);
            v = float(double(value[b - 1]) + t * (double(value[b]) - double(value[b - 1])));
        } else {
            const double da = hasA ? x - at[b - 1] : INFINITY;
            const double db = hasB ? at[b] - x : INFINITY;
            if (std::min(da, db) <= near) v = da <= db ? value[b - 1] : value[b];
        }
        out[k] = v;
    }
}

int AddTableColumns(Model& m, const DataTable& table, int& leftOut) {
    CoreSection& sec = *m.pCurSection;
    DisplayState& d = m.display;
    const int used = std::clamp(d.nElementCount, 0, kMaxElements);
    const int free = kMaxElements - used;
    const std::size_t names = table.columnNames.size();
    const int added = int(std::min(names, std::size_t(free)));
    const std::size_t dropped = std::size_t(table.nColumnsLeftOut) + (names - std::size_t(added));
    leftOut = int(std::min<std::size_t>(dropped, std::size_t(INT32_MAX)));
    const int points = std::clamp(sec.nPoints, 0, kMaxPoints);
    const int s = std::clamp(d.nCurSection, 0, kMaxSections - 1);
    const double length = double(d.fSectionLength[std::size_t(s)]);
    const double start = double(sec.nSectionStartDepth);
    const double offset = TableDepthsAreAbsolute(table, start, length) ? start : 0.0;
    double step = TableStep(table.depths);
    if (step <= 0) step = points > 1 ? double(sec.fPointDepth[1] - sec.fPointDepth[0]) : 1.0;
    for (int c = 0; c < added; ++c) {
        const int e = used + c;
        ResampleTableColumn(table, std::size_t(c), offset, step, sec.fPointDepth.data(), points,
                            &sec.ElementValue(e, 0));
        SetText(d.szElementName[e], table.columnNames[std::size_t(c)]);
    }
    d.nElementCount = used + added;
    return added;
}
