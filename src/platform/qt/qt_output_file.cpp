/*
 * Passes the bytes of Qt's writers through a buffered QIODevice into an OutputFile, and edits a
 * finished PDF through its file descriptor before it is committed. Open comes before a writer uses
 * the device, and the writer must be done with it before Finish, which flushes the buffer,
 * rewrites the creation date, appends the update and commits, in that order. The steps share the
 * OutputFile's failed state: once it is set, the PDF edits are skipped.
 */
#include "platform/qt/qt_output_file.h"

#include <unistd.h>

#include <QHashSeed>
#include <QPdfWriter>
#include <cstdlib>
#include <ctime>

namespace {

// The head of a PDF that Qt's writer puts its document information into.
constexpr std::size_t kPdfHeadBytes = 8192;

}  // namespace

// Writes through to the OutputFile in large pieces; a failed write fails
// every later one.
class QtOutputFile::WriteThrough : public QIODevice {
public:
    explicit WriteThrough(OutputFile& file) : file_(file) {}
    // Bytes can only be appended to the buffer, so a writer has to deliver them in file order.
    bool isSequential() const override { return true; }
    bool Flush() {
        const bool ok = buffer_.empty() || file_.Write(buffer_.data(), buffer_.size());
        buffer_.clear();
        return ok && !file_.Failed();
    }

protected:
    qint64 readData(char*, qint64) override { return -1; }
    qint64 writeData(const char* data, qint64 len) override {
        if (file_.Failed() || len < 0) return -1;
        buffer_.append(data, std::size_t(len));
        // A piece is not split: with 65000 bytes held and 1000 more arriving, all 66000 go out in
        // one Write.
        if (buffer_.size() >= kChunk && !Flush()) return -1;
        return len;
    }

private:
    static constexpr std::size_t kChunk = std::size_t(1) << 16;
    OutputFile& file_;
    std::string buffer_;
};

// device_ refers to file_, which is declared first and so is built before it and destroyed after
// it.
QtOutputFile::QtOutputFile(std::string target, Kind kind)
    : file_(std::move(target)), kind_(kind), device_(std::make_unique<WriteThrough>(file_)) {}

QtOutputFile::~QtOutputFile() { Discard(); }

QIODevice* QtOutputFile::Device() { return device_.get(); }

bool QtOutputFile::Open() {
    if (!file_.Open()) return false;
    device_->open(QIODevice::WriteOnly);
    return true;
}

bool QtOutputFile::Finish() {
    if (device_->isOpen()) {
        // Closing the device does not empty buffer_, so the last piece, shorter than a chunk, has
        // to go out here, before the PDF steps use the descriptor.
        device_->Flush();
        device_->close();
    } else if (!file_.Failed()) {
        file_.Fail("the file was not opened");
    }
    if (!file_.Failed() && kind_ == Kind::Pdf && !FixPdfCreationDate(file_.Fd()))
        file_.Fail("could not rewrite the PDF's creation date");
    std::string error;
    if (!file_.Failed() && kind_ == Kind::Pdf && !AppendPdfUpdate(file_.Fd(), update_, error))
        file_.Fail("could not add the PDF's outline: " + error);
    return file_.Commit();
}

void QtOutputFile::Discard() {
    if (device_->isOpen()) device_->close();
    file_.Discard();
}

std::string PdfCreationDate() {
    const char* epoch = std::getenv("SOURCE_DATE_EPOCH");
    if (!epoch || !*epoch) return {};
    long long seconds = 0;
    for (const char* p = epoch; *p; ++p) {
        if (*p < '0' || *p > '9') return {};
        seconds = seconds * 10 + (*p - '0');
        // Tested after each digit, so a long digit string is refused well before the number could
        // overflow.
        if (seconds > 253402300799LL) return {};  // past the year 9999
    }
    const std::time_t t = std::time_t(seconds);
    std::tm tm{};
    if (!gmtime_r(&t, &tm)) return {};
    char text[32];
    // An epoch of 86400 gives "D:19700102000000Z", 17 characters.
    if (std::strftime(text, sizeof text, "D:%Y%m%d%H%M%SZ", &tm) == 0) return {};
    return text;
}

bool FixPdfCreationDate(int fd) {
    std::string head(kPdfHeadBytes, '\0');
    const ssize_t n = ::pread(fd, head.data(), head.size(), 0);
    if (n <= 0) return false;
    head.resize(std::size_t(n));
    static constexpr std::string_view kKey = "/CreationDate (";
    const std::size_t at = head.find(kKey);
    if (at == std::string::npos) return true;  // nothing to replace
    const std::size_t close = head.find(')', at + kKey.size());
    if (close == std::string::npos) return false;
    const std::size_t oldLength = close - (at + kKey.size());
    const std::string date = PdfCreationDate();
    std::string entry;
    // A PDF finds its objects by byte offset, so the entry must keep its length. The 17-character
    // date goes in only where 17 characters stood; otherwise the entry is blanked from its slash
    // through the closing parenthesis, 15 + 17 + 1 = 33 bytes for a date of that length.
    if (!date.empty() && date.size() == oldLength)
        entry = std::string(kKey) + date + ")";
    else
        entry.assign(close + 1 - at, ' ');  // no date: blanks keep every offset
    return ::pwrite(fd, entry.data(), entry.size(), off_t(at)) == ssize_t(entry.size());
}

void SetPdfDocumentInfo(QPdfWriter& writer, const std::string& title, const std::string& creator) {
    writer.setTitle(QString::fromStdString(title));
    writer.setCreator(QString::fromStdString(creator));
}

void UseDeterministicHashing() { QHashSeed::setDeterministicGlobalSeed(); }
