// Numbers typed into edits, read the way "%f" reads them but independent of
// the process locale: the program's files and dialogs always use a decimal
// point, whatever the user's locale says.
#pragma once

#include <charconv>
#include <limits>
#include <string_view>

// Leading white space, an optional sign, then a decimal or exponent form
// (or inf / nan). False when the text does not start with a number.
inline bool ScanDecimal(std::string_view s, double& out) {
    std::size_t i = 0;
    while (i < s.size() && (s[i] == ' ' || (s[i] >= '\t' && s[i] <= '\r'))) ++i;
    if (i < s.size() && s[i] == '+' && i + 1 < s.size() && s[i + 1] != '-') ++i;
    double v = 0;
    const auto r = std::from_chars(s.data() + i, s.data() + s.size(), v, std::chars_format::general);
    if (r.ec == std::errc::invalid_argument || r.ptr == s.data() + i) return false;
    if (r.ec == std::errc::result_out_of_range) {
        // As strtod: too small a magnitude reads as 0, too large as an
        // infinity, which every caller's bounds then refuse.
        const std::string_view number(s.data() + i, std::size_t(r.ptr - (s.data() + i)));
        const std::size_t e = number.find_first_of("eE");
        const bool tiny = e != std::string_view::npos && e + 1 < number.size() && number[e + 1] == '-';
        const double inf = std::numeric_limits<double>::infinity();
        v = tiny ? 0.0 : (number.front() == '-' ? -inf : inf);
    }
    out = v;
    return true;
}

// A whole number that is all of the text but for spaces around it; -1 for
// any other text (the edits that take it want no negative number).
inline int WholeNumberOf(std::string_view text) {
    while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
    while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
    int v = -1;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), v);
    return ec == std::errc() && end == text.data() + text.size() && !text.empty() ? v : -1;
}
