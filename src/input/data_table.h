// Tables of values against depth: delimited text as scanners and
// spreadsheets write it, read into columns, and resampled onto the data
// points of a section.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"

// What separates the fields of a line.
enum class TableDelimiter { Tab, Semicolon, Comma, Spaces };

// A table as read: the depth of each row in millimetres and the value
// columns other than the depth column, in file order. The rows are sorted by
// depth (rows of equal depth keep their file order). Values are row by row,
// `values[row * columnNames.size() + c]`; a missing cell is a quiet NaN.
struct DataTable {
    TableDelimiter delimiter = TableDelimiter::Comma;
    bool bDecimalComma = false;
    std::string depthName;                 // the depth column's name, UTF-8
    double dDepthScale = 1.0;              // millimetres per unit of the file's depths
    std::vector<std::string> columnNames;  // UTF-8, in file order, without the depth column
    std::vector<double> depths;            // mm, one per row
    std::vector<float> values;
    int nColumnsLeftOut = 0;  // value columns beyond maxColumns, not kept

    std::size_t Rows() const { return depths.size(); }
    float Value(std::size_t row, std::size_t column) const {
        return values[row * columnNames.size() + column];
    }
};

// Why a table was not read: the line (1-based, 0 for the file as a whole)
// and the reason, e.g. line 14 "3 fields, the header has 7". `bLooksLikeTable`
// says the text has the form of a table (a header with a depth column): a
// file that has not is no table at all, and a folder read passes it by.
struct TableError {
    int nLine = 0;
    std::string reason;
    bool bLooksLikeTable = false;
};

// Largest magnitude a value or a depth (in mm) may have; beyond it, and for
// any value that is not finite, the cell counts as missing.
inline constexpr double kMaxTableValue = 1e30;
// Tables larger than this are not read: they are held in memory whole, and
// their values take up to three times their size again.
inline constexpr std::size_t kMaxTableFileBytes = std::size_t(256) << 20;

// Reads a table from the bytes of a file (UTF-8 or Windows-1252, a byte
// order mark dropped; UTF-16 after its byte order mark). The header is the last line before the first row of
// numbers whose field count matches that row's; a line of units may follow
// it; lines before it are preamble, lines starting with '#' comments. The
// depth column is the first whose name has the word depth, position or pos;
// its unit (mm, cm or m) comes from its name or the units line, else mm.
// At most `maxColumns` value columns are kept. True when read; else `error`
// tells why.
bool ParseDataTable(std::string_view bytes, std::size_t maxColumns, DataTable& table, TableError& error);

// An error as the messages give it: "line 14: 3 fields, the header has 7".
std::string TableErrorText(const TableError& error);

// Whether a table's depths are depths shown on the scale rather than below
// the section top: more of its rows lie within the section's shown depths
// (nSectionStartDepth to nSectionStartDepth + length) than within 0 to the
// section length. An absolute table then has nSectionStartDepth subtracted.
bool TableDepthsAreAbsolute(const DataTable& table, double sectionStartMm, double sectionLengthMm);

// The median spacing of a table's distinct depths (mm), 0 with fewer than two.
double TableStep(const std::vector<double>& sortedDepths);

// Resamples one column of a table onto depths (mm): linear between the two
// rows with a value around a depth, when they lie at most two table steps
// apart; the nearer row's value when only one row lies within one step;
// NaN where no row with a value lies within one table step. `offsetMm` is
// subtracted from the table's depths first. `out` gets one value per depth.
// `stepMm` is the table step (TableStep, or the points' spacing when the
// table has a single depth).
void ResampleTableColumn(const DataTable& table, std::size_t column, double offsetMm, double stepMm,
                         const float* depths, int count, float* out);

// Appends the table's columns to the current section's element data after
// the nElementCount columns in use, resampled onto its data points, with
// their names. Columns that do not fit in kMaxElements are left out; the
// count of those (with the table's own left-out columns) is returned in
// `leftOut`. Returns the number of columns added.
int AddTableColumns(Model& m, const DataTable& table, int& leftOut);
