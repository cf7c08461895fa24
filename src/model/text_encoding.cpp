/*
 * Tests, counts, cuts and converts byte strings as UTF-8. Utf8SequenceLength is the single test of
 * what counts as a character: validation, display names, counting and prefix cutting all step
 * through the text with it, and the last three take a byte it rejects as one character so that
 * they move on. DecodeTextFile keeps valid text as it is and otherwise maps each byte to a code
 * point, which AppendUtf8 writes out. Nothing here keeps state, so the calls need no order.
 */
#include "model/text_encoding.h"

namespace {

constexpr char32_t kReplacement = 0xFFFD;

// Code points of the Windows-1252 bytes 0x80 to 0x9F; the unassigned ones
// keep their own value.
constexpr char32_t kWindows1252High[32] = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

bool IsContinuation(uint8_t b) { return (b & 0xC0) == 0x80; }

// Length of the sequence a lead byte starts, 0 for a byte that starts none.
std::size_t LeadLength(uint8_t b) {
    if (b < 0x80) return 1;
    // 0xC0 and 0xC1 start nothing because they could only encode values below 0x80, which one byte
    // already holds.
    if (b >= 0xC2 && b <= 0xDF) return 2;
    if (b >= 0xE0 && b <= 0xEF) return 3;
    if (b >= 0xF0 && b <= 0xF4) return 4;
    return 0;
}

// The range the byte after a lead must fall in: what rules out overlong
// forms, surrogates and values beyond U+10FFFF.
bool SecondByteFits(uint8_t lead, uint8_t b) {
    // With ED the limit is 0x9F because ED A0 80 would be U+D800, the first surrogate.
    switch (lead) {
        case 0xE0:
            return b >= 0xA0 && b <= 0xBF;
        case 0xED:
            return b >= 0x80 && b <= 0x9F;
        case 0xF0:
            return b >= 0x90 && b <= 0xBF;
        case 0xF4:
            return b >= 0x80 && b <= 0x8F;
        default:
            return IsContinuation(b);
    }
}

// Bytes at the end of s that begin a sequence the end cuts short.
std::size_t CutTailLength(std::string_view s) {
    // Three bytes back are enough, since a cut sequence lacks at least one of its four. For "a" E2
    // 82 the last byte is a continuation, then E2 needs 3 bytes but has 2, so 2 is returned.
    for (std::size_t back = 1; back <= 3 && back <= s.size(); ++back) {
        const std::size_t at = s.size() - back;
        const uint8_t lead = uint8_t(s[at]);
        if (IsContinuation(lead)) continue;
        const std::size_t need = LeadLength(lead);
        if (need <= back) return 0;
        if (back >= 2 && !SecondByteFits(lead, uint8_t(s[at + 1]))) return 0;
        return back;
    }
    return 0;
}

}  // namespace

std::size_t Utf8SequenceLength(std::string_view s, std::size_t i) {
    if (i >= s.size()) return 0;
    const uint8_t lead = uint8_t(s[i]);
    const std::size_t n = LeadLength(lead);
    if (n == 0 || i + n > s.size()) return 0;
    if (n == 1) return 1;
    if (!SecondByteFits(lead, uint8_t(s[i + 1]))) return 0;
    for (std::size_t k = 2; k < n; ++k)
        if (!IsContinuation(uint8_t(s[i + k]))) return 0;
    return n;
}

bool IsValidUtf8(std::string_view s) {
    for (std::size_t i = 0; i < s.size();) {
        const std::size_t n = Utf8SequenceLength(s, i);
        if (n == 0) return false;
        i += n;
    }
    return true;
}

void AppendUtf8(std::string& out, char32_t c) {
    if ((c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) c = kReplacement;
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xF0 | (c >> 18));
        out += char(0x80 | ((c >> 12) & 0x3F));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

std::string Windows1252ToUtf8(std::string_view bytes) {
    std::string out;
    out.reserve(bytes.size() + bytes.size() / 2);
    for (const char ch : bytes) {
        const uint8_t b = uint8_t(ch);
        // Byte 0x80 becomes U+20AC, three bytes long; from 0xA0 up the byte value is the code
        // point.
        if (b < 0x80)
            out += ch;
        else
            AppendUtf8(out, b < 0xA0 ? kWindows1252High[b - 0x80] : char32_t(b));
    }
    return out;
}

std::string DecodeTextFile(std::string_view bytes, bool bCut) {
    if (bytes.substr(0, 3) == "\xEF\xBB\xBF") bytes.remove_prefix(3);
    // The tail is dropped only if the rest is valid. Otherwise the whole text, tail included, goes
    // on to the tests below, so a Windows-1252 text ending in a byte such as 0xE9 keeps it.
    if (bCut) {
        const std::size_t tail = CutTailLength(bytes);
        const std::string_view whole = bytes.substr(0, bytes.size() - tail);
        if (IsValidUtf8(whole)) return std::string(whole);
    }
    if (IsValidUtf8(bytes)) return std::string(bytes);
    return Windows1252ToUtf8(bytes);
}

std::string FileNameForDisplay(std::string_view rawName) {
    std::string out;
    out.reserve(rawName.size());
    for (std::size_t i = 0; i < rawName.size();) {
        const std::size_t n = Utf8SequenceLength(rawName, i);
        if (n == 0) {
            AppendUtf8(out, kReplacement);
            ++i;
        } else {
            out.append(rawName.substr(i, n));
            i += n;
        }
    }
    return out;
}

std::size_t Utf8Length(std::string_view s) {
    std::size_t chars = 0;
    for (std::size_t i = 0; i < s.size(); ++chars) {
        const std::size_t n = Utf8SequenceLength(s, i);
        i += n == 0 ? 1 : n;
    }
    return chars;
}

std::size_t Utf8PrefixBytes(std::string_view s, std::size_t maxChars, std::size_t maxBytes) {
    std::size_t i = 0;
    for (std::size_t chars = 0; chars < maxChars && i < s.size(); ++chars) {
        const std::size_t n = Utf8SequenceLength(s, i);
        const std::size_t step = n == 0 ? 1 : n;
        // i never passes maxBytes, so the subtraction cannot wrap. With maxBytes 5 and three-byte
        // characters, the first brings i to 3 and the second is refused because 3 > 2.
        if (step > maxBytes - i) break;
        i += step;
    }
    return i;
}
