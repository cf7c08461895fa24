/*
 * Converts text between the model's UTF-8 and Qt's UTF-16 by explicit length, and file names
 * through Qt's file-name encoding. LimitEditChars attaches a validator whose limit SetEditText
 * later reads back from the edit.
 */
#include "platform/qt/qt_text.h"

#include <QFile>
#include <QLineEdit>

#include "model/text_encoding.h"

QString ToQString(std::string_view utf8) { return QString::fromUtf8(utf8.data(), qsizetype(utf8.size())); }

std::string FromQString(const QString& text) {
    const QByteArray bytes = text.toUtf8();
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

QString FileNameToQString(std::string_view rawName) {
    return QFile::decodeName(QByteArray(rawName.data(), qsizetype(rawName.size())));
}

std::string FileNameFromQString(const QString& name) {
    const QByteArray bytes = QFile::encodeName(name);
    return std::string(bytes.constData(), std::size_t(bytes.size()));
}

// Counts a surrogate pair as one character, so a letter followed by an emoji is two although the
// string holds three units. Intermediate is never returned: an empty text is Acceptable as well.
QValidator::State CharLimitValidator::validate(QString& input, int& /*pos*/) const {
    int chars = 0;
    for (qsizetype i = 0; i < input.size(); ++i) {
        const QChar c = input.at(i);
        if (c.isNull()) return Invalid;
        if (c.isHighSurrogate() && i + 1 < input.size() && input.at(i + 1).isLowSurrogate())
            ++i;
        else if (c.isSurrogate())
            return Invalid;
        if (++chars > maxChars_) return Invalid;
    }
    return Acceptable;
}

void LimitEditChars(QLineEdit* edit, int maxChars) {
    if (!edit) return;
    edit->setValidator(new CharLimitValidator(maxChars, edit));
    // Qt's limit counts UTF-16 units: high enough never to cut a character.
    edit->setMaxLength(2 * maxChars);
}

void SetEditText(QLineEdit* edit, std::string_view utf8) {
    if (!edit) return;
    // setText does not refuse what a validator calls Invalid, so the text is cut beforehand.
    if (const auto* limit = qobject_cast<const CharLimitValidator*>(edit->validator()))
        utf8 = Utf8Prefix(utf8, std::size_t(limit->maxChars()));
    edit->setText(ToQString(utf8));
}
