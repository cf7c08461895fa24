/*
 * Checks how bytes from files, folder names and user text become UTF-8, and how that text is cut
 * to size. The first four tests run tables of byte strings through the free functions that decode,
 * validate, display and shorten text. The last two go through the model: SetText fills fixed-size
 * fields, and SetLastFolder, EncodeDefaults and DecodeDefaults carry a long folder name to bytes
 * and back. The tests share no state.
 */
#include "model/text_encoding.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "model/model.h"
#include "model/settings.h"

namespace {

TEST(TextEncoding, TextFilesAreUtf8WhenValidElseWindows1252) {
    const struct {
        const char* what;
        std::string bytes;
        // True when the bytes are only the front of a longer file. An unfinished sequence at the
        // end then does not count against UTF-8: E2 80 after "ab" is dropped, while in a whole
        // file it makes the text Windows-1252. An earlier fault, such as C5 before "sa", still
        // decides for Windows-1252, and the last byte E4 stays as ä.
        bool bCut;
        std::string text;
    } cases[] = {
        {"ASCII", "Core 12", false, "Core 12"},
        {"UTF-8", "M\xC3\xBCller \xE2\x80\xB0 \xE4\xB8\xAD \xF0\x9D\x9B\xBF", false,
         "M\xC3\xBCller \xE2\x80\xB0 \xE4\xB8\xAD \xF0\x9D\x9B\xBF"},
        {"UTF-8 with a byte order mark",
         "\xEF\xBB\xBF"
         "\xC3\x85sa",
         false, "\xC3\x85sa"},
        {"Windows-1252 letters", "\xC5sa M\xFCller", false, "\xC3\x85sa M\xC3\xBCller"},
        {"Windows-1252 0x80-0x9F", "\x80\x89\x9F", false, "\xE2\x82\xAC\xE2\x80\xB0\xC5\xB8"},
        {"an unassigned Windows-1252 byte stays a character",
         "a\x81"
         "b",
         false,
         "a\xC2\x81"
         "b"},
        {"UTF-8 with one stray byte is read as Windows-1252", "\xC3\xBC\xFF", false,
         "\xC3\x83\xC2\xBC\xC3\xBF"},
        {"an overlong form is no UTF-8", "\xC0\xAF", false, "\xC3\x80\xC2\xAF"},
        {"a surrogate is no UTF-8", "\xED\xA0\x80", false, "\xC3\xAD\xC2\xA0\xE2\x82\xAC"},
        {"beyond U+10FFFF is no UTF-8", "\xF4\x90\x80\x80", false,
         "\xC3\xB4\xC2\x90\xE2\x82\xAC\xE2\x82\xAC"},
        {"a character cut by the read limit is dropped", "ab\xE2\x80", true, "ab"},
        {"the same bytes as a whole file are Windows-1252", "ab\xE2\x80", false, "ab\xC3\xA2\xE2\x82\xAC"},
        {"a cut read of Windows-1252 text", "\xC5sa\xE4", true, "\xC3\x85sa\xC3\xA4"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(DecodeTextFile(c.bytes, c.bCut), c.text);
        EXPECT_TRUE(IsValidUtf8(c.text));
    }
    EXPECT_EQ(Windows1252ToUtf8(std::string("\xC5") + "sa"), "\xC3\x85sa");
}

TEST(TextEncoding, ValidityOfSequences) {
    const struct {
        // E0 80 AF carries the bits of 2F, a plain slash, in three bytes; a check that only
        // counted continuation bytes would accept it.
        std::string bytes;
        bool valid;
    } cases[] = {
        {"", true},
        {"\xC3\xA4", true},
        {"\xE2\x80\xB0", true},
        {"\xF0\x9F\x98\x80", true},
        {"\xF4\x8F\xBF\xBF", true},  // U+10FFFF
        {"\xC3", false},             // cut short
        {"\xA4", false},             // a continuation byte alone
        {"\xE0\x80\xAF", false},     // overlong
        {"\xF5\x80\x80\x80", false},
        {"\xFF", false},
    };
    for (const auto& c : cases) EXPECT_EQ(IsValidUtf8(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(TextEncoding, FileNamesShowEveryStrayByteAsAReplacementCharacter) {
    const struct {
        // Unlike DecodeTextFile, there is no fallback to Windows-1252: C5 before "sa" becomes
        // U+FFFD, not Å. The unfinished E2 82 gives two marks, one for each byte.
        std::string raw, shown;
    } cases[] = {
        {"S\xC3\xA4ule-3", "S\xC3\xA4ule-3"},
        {"bad\xFFname", "bad\xEF\xBF\xBDname"},
        {"a\xE2\x82"
         "b",
         "a\xEF\xBF\xBD\xEF\xBF\xBD"
         "b"},
        {"\xC5sa", "\xEF\xBF\xBDsa"},
    };
    for (const auto& c : cases) EXPECT_EQ(FileNameForDisplay(c.raw), c.shown) << c.raw;
}

TEST(TextEncoding, CutsCountCharactersAndNeverSplitOne) {
    const struct {
        std::string text;
        // Whichever limit is met first ends the text, and SIZE_MAX leaves the bytes unlimited.
        // With 7 bytes for two four-byte characters, one is kept and three bytes stay unused.
        std::size_t maxChars, maxBytes;
        std::string kept;
    } cases[] = {
        {"K\xC3\xA4rn", 2, SIZE_MAX, "K\xC3\xA4"},
        {"K\xC3\xA4rn", 10, 2, "K"},  // the byte limit falls inside "ä"
        {"K\xC3\xA4rn", 10, 3, "K\xC3\xA4"},
        {"\xE4\xB8\xAD\xE6\x96\x87\xE5\xAD\x97", 2, SIZE_MAX, "\xE4\xB8\xAD\xE6\x96\x87"},
        {"\xF0\x9D\x9B\xBF\xF0\x9D\x9B\xBF", 1, SIZE_MAX, "\xF0\x9D\x9B\xBF"},
        {"\xF0\x9D\x9B\xBF\xF0\x9D\x9B\xBF", 5, 7, "\xF0\x9D\x9B\xBF"},
        {"a\xFF\xFE"
         "b",
         3, SIZE_MAX, "a\xFF\xFE"},  // a stray byte counts as one
        {"abc", 0, SIZE_MAX, ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Utf8Prefix(c.text, c.maxChars, c.maxBytes), c.kept) << c.text << " " << c.maxChars;
    }
    EXPECT_EQ(Utf8Length("K\xC3\xA4rn \xE2\x80\xB0 \xF0\x9D\x9B\xBF"), 8u);
    EXPECT_EQ(Utf8Length("a\xFF"
                         "b"),
              3u);
}

TEST(TextEncoding, TextFieldsHoldTheirCharactersWhole) {
    auto section = std::make_unique<CoreSection>();
    CoreSection& s = *section;
    std::string umlauts;
    for (int i = 0; i < 70; ++i) umlauts += "\xC3\xA4";
    SetText(s.szCoreNo, umlauts);
    EXPECT_EQ(Utf8Length(s.szCoreNo), kLongTextChars);
    EXPECT_EQ(TextLength(s.szCoreNo), 2 * kLongTextChars);

    std::string astral;
    for (int i = 0; i < 40; ++i) astral += "\xF0\x9D\x9B\xBF";
    SetText(s.szUser, astral);
    EXPECT_EQ(Utf8Length(s.szUser), kShortTextChars);
    EXPECT_TRUE(IsValidUtf8(std::string(s.szUser, TextLength(s.szUser))));

    // A buffer of bytes (no character field) is cut at its bytes, whole characters only.
    char name[kElementNameLen];
    SetText(name, std::string("abcdefghijklmn") + "\xC3\xA4");  // "ä" would end at byte 16
    EXPECT_STREQ(name, "abcdefghijklmn");
}

// defaults.def keeps its 256-byte folder field: a long folder name is cut
// there at a character boundary and the bytes after the field stay.
TEST(TextEncoding, TheSettingsFolderFieldKeepsItsLayout) {
    auto m = std::make_unique<Model>();
    std::string folder = "/data/";
    while (folder.size() < 300) folder += "S\xC3\xA4ule-";
    SetLastFolder(*m, folder);
    std::vector<uint8_t> file(kDefaultsSize, 0xAB);
    // The record's image and the output buffer hold the same filler, so file[256] must read 0xAB
    // whether the encoder copies the image or leaves that byte alone.
    m->defaults.image.fill(0xAB);
    EncodeDefaults(m->defaults, file.data());
    // Takes the whole field, then stops at the first zero byte. Without a terminator inside the
    // 256 bytes, stored would be 256 long and fail the 255 limit.
    const std::string field(reinterpret_cast<const char*>(file.data()), 256);
    const std::string stored(field.c_str());
    EXPECT_LE(stored.size(), 255u);
    // The cut can cost at most one byte, the first half of an ä, so a shorter result means text
    // was lost needlessly.
    EXPECT_GE(stored.size(), 254u);
    EXPECT_TRUE(IsValidUtf8(stored));
    EXPECT_EQ(stored, folder.substr(0, stored.size()));
    EXPECT_EQ(file[256], 0xAB) << "the byte after the field is not touched";

    DefaultsRecord back;
    DecodeDefaults(file.data(), back);
    EXPECT_EQ(std::string(back.szLastFolder), stored);
}

}  // namespace
