// Where the program's text meets Qt's: model text both ways, file names as
// the file system decodes them, and edits that count characters.
#include "platform/qt/qt_text.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QLineEdit>
#include <string>

#include "model/text_encoding.h"
#include "type_text.h"

namespace {

// The cases cover UTF-8 sequences of two, three and four bytes. The last character lies above
// U+FFFF and takes two UTF-16 units in a QString, so it is built from its code point.
TEST(QtText, ModelTextReachesQtWholeAndComesBackTheSame) {
    const struct {
        std::string utf8;
        QString shown;
    } cases[] = {
        {"M\xC3\xBCller", QStringLiteral(u"Müller")},
        {"K\xC3\xA4rn", QStringLiteral(u"Kärn")},
        {"\xCE\xB4 \xE2\x80\xB0", QStringLiteral(u"δ ‰")},
        {"\xE4\xB8\xAD\xE6\x96\x87", QStringLiteral(u"中文")},
        {"\xF0\x9D\x9B\xBF", QString::fromUcs4(U"\U0001D6FF")},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(ToQString(c.utf8), c.shown) << c.utf8;
        EXPECT_EQ(FromQString(c.shown), c.utf8);
    }
}

// The core decodes names for display the way the Qt layer does, so the
// information box and a Qt widget show the same name.
TEST(QtText, FileNamesDecodeAsTheCoreShowsThem) {
    // Three names are not valid UTF-8: a byte FF, a three-byte sequence cut off after two bytes,
    // and a lead byte C5 followed by a plain letter. The literal with the cut sequence is split
    // because the b would otherwise be read as part of the hex escape.
    for (const std::string& raw : {std::string("S\xC3\xA4ule-3"), std::string("bad\xFFname"),
                                   std::string("a\xE2\x82"
                                               "b"),
                                   std::string("\xC5sa"), std::string("plain")}) {
        EXPECT_EQ(FileNameToQString(raw), ToQString(FileNameForDisplay(raw))) << raw;
    }
    EXPECT_EQ(FileNameToQString("S\xC3\xA4ule-3"), QStringLiteral(u"Säule-3"));
    EXPECT_EQ(FileNameFromQString(QStringLiteral(u"Säule-3")), "S\xC3\xA4ule-3");
    EXPECT_EQ(FileNameFromQString(QStringLiteral(u"Säule-3")),
              QFile::encodeName(QStringLiteral(u"Säule-3")).toStdString());
}

TEST(QtText, TheValidatorCountsCharactersNotUtf16Units) {
    const QString astral = QString::fromUcs4(U"\U0001D6FF");
    const struct {
        const char* what;
        QString text;
        QValidator::State state;
    } cases[] = {
        {"31 letters", QString(31, QChar(u'ä')), QValidator::Acceptable},
        {"32 letters", QString(32, QChar(u'ä')), QValidator::Invalid},
        {"31 characters of two UTF-16 units", astral.repeated(31), QValidator::Acceptable},
        {"32 characters of two UTF-16 units", astral.repeated(32), QValidator::Invalid},
        {"a lone surrogate", QString(QChar(0xD835)) + "a", QValidator::Invalid},
        {"a NUL", QString("a") + QChar(0) + "b", QValidator::Invalid},
        {"empty", QString(), QValidator::Acceptable},
    };
    // With a limit of 31, the 31 astral characters make 62 UTF-16 units and still pass, so a count
    // of units would fail this case.
    CharLimitValidator v(31, nullptr);
    for (const auto& c : cases) {
        // validate takes the text and the position by reference and may change them, so each case
        // passes its own copies.
        QString text = c.text;
        int pos = 0;
        EXPECT_EQ(v.validate(text, pos), c.state) << c.what;
    }
}

TEST(QtText, ALimitedEditTakesItsCharactersAndRefusesMore) {
    QLineEdit edit;
    LimitEditChars(&edit, 31);
    edit.show();
    const QString astral = QString::fromUcs4(U"\U0001D6FF");
    // Fills the edit exactly to its limit. The character typed next is a single UTF-16 unit and
    // must still be refused, leaving the text as it was.
    TypeText(&edit, astral.repeated(31));
    EXPECT_EQ(edit.text(), astral.repeated(31));
    TypeText(&edit, QStringLiteral(u"δ"));
    EXPECT_EQ(edit.text(), astral.repeated(31)) << "the 32nd character is refused";

    // Model text longer than the limit is shown cut at a character.
    std::string long_text;
    // Forty characters of three bytes each make 120 bytes. A cut after 31 bytes would fall inside
    // the eleventh character, whereas the edit must show 31 whole ones.
    for (int i = 0; i < 40; ++i) long_text += "\xE2\x80\xB0";
    SetEditText(&edit, long_text);
    EXPECT_EQ(edit.text(), QString(31, QChar(u'‰')));
    EXPECT_TRUE(edit.hasAcceptableInput());
}

}  // namespace
