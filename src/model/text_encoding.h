// Text inside the program is UTF-8. These helpers decode what files bring in,
// count characters as the user sees them, and cut text to a limit without
// splitting a character.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

// Bytes of the well-formed UTF-8 sequence at s[i], or 0 when none starts
// there (a stray continuation byte, an overlong form, a surrogate, a value
// beyond U+10FFFF or a sequence cut short).
std::size_t Utf8SequenceLength(std::string_view s, std::size_t i);
bool IsValidUtf8(std::string_view s);

// Appends the UTF-8 form of a code point (U+FFFD for one that has none).
void AppendUtf8(std::string& out, char32_t c);

// Windows-1252 text (what scanner PCs write) as UTF-8. The five bytes the
// code page leaves unassigned become the control characters of the same
// value, so every byte stays a character.
std::string Windows1252ToUtf8(std::string_view bytes);

// A text file's bytes as UTF-8: as they are when they are valid UTF-8, else
// read as Windows-1252. `bCut` says the bytes are the first part of a longer
// file: a character cut off at their end is dropped rather than taken as a
// sign of another encoding. A leading byte order mark is dropped.
std::string DecodeTextFile(std::string_view bytes, bool bCut);

// A file or folder name (the file system's bytes) as text to show: UTF-8
// sequences as they are, every byte that is not part of one as U+FFFD, as
// the file-system encoding of the Qt layer decodes it.
std::string FileNameForDisplay(std::string_view rawName);

// Characters of a text; a byte that is not part of a UTF-8 sequence counts
// as one, as it is shown.
std::size_t Utf8Length(std::string_view s);

// Bytes of the longest start of `s` with at most maxChars characters and
// maxBytes bytes that ends at a character boundary.
std::size_t Utf8PrefixBytes(std::string_view s, std::size_t maxChars, std::size_t maxBytes = SIZE_MAX);
inline std::string_view Utf8Prefix(std::string_view s, std::size_t maxChars,
                                   std::size_t maxBytes = SIZE_MAX) {
    return s.substr(0, Utf8PrefixBytes(s, maxChars, maxBytes));
}
