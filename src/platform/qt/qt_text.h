// The one place where the program's text meets Qt's. Text in the model is
// UTF-8; file and folder names are the file system's bytes, kept raw for
// opening files and decoded only to be shown.
#pragma once

#include <QString>
#include <QValidator>
#include <string>
#include <string_view>

class QLineEdit;

// Model text (UTF-8) to Qt and back.
QString ToQString(std::string_view utf8);
inline QString ToQString(const char* utf8) { return utf8 ? ToQString(std::string_view(utf8)) : QString(); }
std::string FromQString(const QString& text);

// A file or folder name's bytes as Qt shows them, and a name from Qt (a file
// dialog) as the bytes that open the file: the file-system encoding.
QString FileNameToQString(std::string_view rawName);
std::string FileNameFromQString(const QString& name);

// Takes a text of at most maxChars characters as the user sees them (code
// points; Qt's own length limit counts UTF-16 units, two for some), and
// refuses what a stored text cannot hold: a NUL or a lone surrogate.
class CharLimitValidator : public QValidator {
    Q_OBJECT
public:
    CharLimitValidator(int maxChars, QObject* parent) : QValidator(parent), maxChars_(maxChars) {}
    State validate(QString& input, int& pos) const override;
    int maxChars() const { return maxChars_; }

private:
    int maxChars_;
};

// Limits an edit to maxChars characters with a CharLimitValidator.
void LimitEditChars(QLineEdit* edit, int maxChars);
// Shows model text in an edit, cut to the edit's character limit when it has one.
void SetEditText(QLineEdit* edit, std::string_view utf8);
