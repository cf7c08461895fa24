// A table of values against depth, read and resampled onto a section of 500
// points 0.2 mm apart. The first byte sets the scene: bit 0, the section
// already holds 70 columns (the room runs out); bit 1, the section starts at
// 1000 mm (a table of shown depths is shifted). The rest is the table's text.
#include <cmath>
#include <cstdlib>
#include <string_view>

#include "fuzz_support.h"
#include "input/data_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    Model& m = fuzz::TheModel();
    fuzz::ResetModel(m);
    CoreSection& s = *m.pCurSection;
    s.nPoints = 500;
    for (int k = 0; k < s.nPoints; ++k) s.fPointDepth[std::size_t(k)] = float(k * 0.2);
    m.display.fSectionLength[0] = 100;
    s.nSectionStartDepth = (data[0] & 2) ? 1000 : 0;
    m.display.nElementCount = (data[0] & 1) ? 70 : 2;
    const int before = m.display.nElementCount;

    const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
    DataTable table;
    TableError error;
    if (!ParseDataTable(text, std::size_t(kMaxElements - before), table, error)) {
        if (error.reason.empty()) std::abort();
        return 0;
    }
    // What a read promises: sorted finite depths, a value or NaN in every
    // cell, and one name per column.
    if (table.Rows() == 0 || table.values.size() != table.Rows() * table.columnNames.size()) std::abort();
    for (std::size_t r = 0; r < table.Rows(); ++r) {
        if (!std::isfinite(table.depths[r]) || std::fabs(table.depths[r]) > kMaxTableValue) std::abort();
        if (r > 0 && table.depths[r] < table.depths[r - 1]) std::abort();
    }
    // Values are kept in single precision: the bound as a float.
    const float bound = float(kMaxTableValue);
    for (float v : table.values)
        if (!std::isnan(v) && !(std::fabs(v) <= bound)) std::abort();

    int leftOut = 0;
    const int added = AddTableColumns(m, table, leftOut);
    if (m.display.nElementCount != before + added || m.display.nElementCount > kMaxElements) std::abort();
    for (int e = before; e < m.display.nElementCount; ++e) {
        const std::string_view name(m.display.szElementName[e]);
        if (Utf8Length(name) > std::size_t(kElementNameLen) || !IsValidUtf8(name)) std::abort();
        for (int k = 0; k < s.nPoints; ++k) {
            const float v = s.ElementValue(e, k);
            if (!std::isnan(v) && !(std::fabs(v) <= bound)) std::abort();
        }
    }
    return 0;
}
