/*
 * Prints by painting into a PDF file and handing the finished file to CUPS, or leaving it at the
 * path the user chose. A job runs StartDoc, then StartPage, drawing on Dc() and EndPage for each
 * page, then EndDoc; Dc() may be used only after StartDoc has succeeded. EndDoc takes down
 * context, painter and writer before it commits the file, and queues it last. A cancel sets a flag
 * that later page calls and EndDoc report as an error. The dialog and the lookup by name both end
 * in the same job type.
 */
#include "platform/qt/qt_printing.h"

#include <cups/cups.h>

#include <QComboBox>
#include <QFile>
#include <QFormLayout>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QTemporaryDir>

#include "platform/qt/qt_device_context.h"
#include "platform/qt/qt_output_file.h"

namespace {

// Error codes of the job's own failures (CUPS failures carry CUPS's codes).
constexpr int kErrorCancelled = 1223;
constexpr int kErrorWriteFailed = 29;

// Each member is declared after what it depends on: spool_, file_, writer_, painter_, dc_.
// Destruction runs the other way, so the context goes before its painter, the writer before its
// device, and the spool folder last of these.
class QtPrinterJob : public PrinterJob {
public:
    QtPrinterJob(const QString& printer, const QString& outputFile, int scale)
        : printer_(printer), outputFile_(outputFile), scale_(scale) {}
    // A job dropped before EndDoc counts as cancelled, so its PDF is neither committed nor queued.
    ~QtPrinterJob() override { AbortDoc(); }

    bool StartDoc(std::string_view docName) override {
        title_ = QString::fromUtf8(docName.data(), qsizetype(docName.size()));
        QString path = outputFile_;
        // Without a path of the user's the PDF goes into the job's own temporary folder, which
        // QTemporaryDir removes with the job; the job therefore has to live until EndDoc returns.
        if (path.isEmpty()) {
            if (!spool_.isValid()) return Fail(kErrorWriteFailed, "No folder for the print file");
            path = spool_.filePath(QStringLiteral("page.pdf"));
        }
        path_ = path;
        file_ =
            std::make_unique<QtOutputFile>(QFile::encodeName(path).toStdString(), QtOutputFile::Kind::Pdf);
        if (!file_->Open())
            return Fail(kErrorWriteFailed,
                        "Could not write the print file " + path.toStdString() + ": " + file_->Error());
        writer_ = std::make_unique<QPdfWriter>(file_->Device());
        SetPdfDocumentInfo(*writer_, title_.toStdString(), "Vorda Plot");
        writer_->setResolution(kPrintDpi);
        // A printer Qt does not know has no valid default size, and the page is then A4. With no
        // margins the drawing covers the whole sheet: landscape A4 at 600 dpi is roughly 7016 by
        // 4960 pixels.
        QPageSize size = QPrinterInfo::printerInfo(printer_).defaultPageSize();
        if (!size.isValid()) size = QPageSize(QPageSize::A4);
        writer_->setPageLayout(QPageLayout(size, QPageLayout::Landscape, QMarginsF(0, 0, 0, 0)));
        if (!painter_.begin(writer_.get())) {
            // The writer goes first, because Discard closes the device it writes to.
            writer_.reset();
            file_->Discard();
            return Fail(kErrorWriteFailed, "Could not write the print file " + path.toStdString());
        }
        dc_ = std::make_unique<QtDeviceContext>(painter_, *writer_);
        return true;
    }

    bool StartPage() override {
        if (aborted_) return Fail(kErrorCancelled, "The print job was cancelled");
        // The document starts on its first page; every later one is new.
        if (pages_++ > 0 && !writer_->newPage()) return Fail(kErrorWriteFailed, "Could not start a new page");
        return true;
    }

    DeviceContext& Dc() override { return *dc_; }

    // A page needs no closing step: the next newPage or the painter's end finishes it. Only a
    // cancel is reported here.
    bool EndPage() override { return aborted_ ? Fail(kErrorCancelled, "The print job was cancelled") : true; }

    bool EndDoc() override {
        if (aborted_) return Fail(kErrorCancelled, "The print job was cancelled");
        // Read before the context goes. A page that lacks an image for want of memory fails the
        // whole file instead of being printed with a gap.
        const bool drawn = !dc_->OutOfMemory();
        dc_.reset();
        // Ending the painter makes the writer put out the closing parts of the PDF, so it must
        // come before Finish flushes and commits.
        if (!painter_.end()) file_->Fail("the PDF could not be finished");
        if (!drawn) file_->Fail("Could not allocate memory");
        writer_.reset();
        // From here on AbortDoc, and with it the destructor, does nothing: the outcome is settled
        // below.
        ended_ = true;
        if (!file_->Finish())
            return Fail(kErrorWriteFailed, "Could not write the print file: " + file_->Error());
        if (!outputFile_.isEmpty()) return true;
        // Named copies keep the bytes alive while CUPS reads them through constData().
        const QByteArray name = printer_.toUtf8(), file = QFile::encodeName(path_), title = title_.toUtf8();
        const int job = cupsPrintFile(name.constData(), file.constData(), title.constData(), 0, nullptr);
        // CUPS answers with the number of the new job, or 0 when it accepted none; its last error
        // then becomes the job's error. A null text is replaced because a std::string cannot be
        // built from one.
        if (job <= 0) {
            const char* why = cupsLastErrorString();
            return Fail(int(cupsLastError()), why ? why : "");
        }
        return true;
    }

    // The first call ends the painting, drops the temporary and leaves aborted_ set for the page
    // calls and EndDoc to report. A later call, or one after EndDoc, returns at once.
    void AbortDoc() override {
        if (ended_) return;
        aborted_ = true;
        // The device context and writer stay until the job goes: the page
        // being drawn may still hold the context when Cancel is pressed.
        if (painter_.isActive()) painter_.end();
        if (file_) file_->Discard();
        ended_ = true;
    }

    int LastError() const override { return error_; }
    std::string LastErrorText() const override { return errorText_; }
    int ScaleDenominator() const override { return scale_; }

private:
    // Returns false so that a failing step can record its reason and leave in one statement; a
    // later failure replaces an earlier one.
    bool Fail(int code, const std::string& text) {
        error_ = code;
        errorText_ = text;
        return false;
    }

    QString printer_;
    QString outputFile_;
    int scale_ = 0;
    int pages_ = 0;
    QString title_;
    QString path_;
    QTemporaryDir spool_;
    std::unique_ptr<QtOutputFile> file_;
    std::unique_ptr<QPdfWriter> writer_;
    QPainter painter_;
    std::unique_ptr<QtDeviceContext> dc_;
    bool aborted_ = false;
    bool ended_ = false;
    int error_ = 0;
    std::string errorText_;
};

}  // namespace

std::vector<std::string> QtPrinterList::PrinterNames() {
    std::vector<std::string> names;
    for (const QString& n : QPrinterInfo::availablePrinterNames()) names.push_back(n.toStdString());
    return names;
}

std::vector<std::string> QtPrintSystem::PrinterNames() { return QtPrinterList().PrinterNames(); }

// The QPrinter here only carries the dialog's choices and is not painted on. The job gets the
// printer's name, the PDF path if there is one, and the scale.
std::unique_ptr<PrinterJob> QtPrintSystem::PrintDialog() {
    QPrinter printer(QPrinter::HighResolution);
    printer.setCopyCount(1);
    printer.setPageOrientation(QPageLayout::Landscape);
    QPrintDialog dialog(&printer, nullptr);
    dialog.setOption(QAbstractPrintDialog::PrintPageRange, false);
    dialog.setOption(QAbstractPrintDialog::PrintSelection, false);
    dialog.setOption(QAbstractPrintDialog::PrintCurrentPage, false);
    dialog.setOption(QAbstractPrintDialog::PrintCollateCopies, false);
    // The depth scale: a tab of the dialog's options, which owns it.
    auto* tab = new QWidget;
    tab->setWindowTitle(QStringLiteral("Depth Scale"));
    auto* form = new QFormLayout(tab);
    auto* scales = new QComboBox(tab);
    scales->setObjectName(QStringLiteral("depthScale"));
    for (int n : kPrintScaleChoices) {
        scales->addItem(n == 0 ? QStringLiteral("Fit the page on one sheet") : QStringLiteral("1:%1").arg(n),
                        n);
        // A scale that matches no entry leaves the box on its first item.
        if (n == lastScale_) scales->setCurrentIndex(scales->count() - 1);
    }
    form->addRow(QStringLiteral("Depth scale:"), scales);
    dialog.setOptionTabs({tab});
    if (dialog.exec() != QDialog::Accepted) return nullptr;
    // The number comes from the item's data, not its label: an entry for 200 reads "1:200" and
    // gives 200.
    lastScale_ = scales->currentData().toInt();
    const QString file = printer.outputFormat() == QPrinter::PdfFormat ? printer.outputFileName() : QString();
    // With neither a file nor a queue there is nowhere to print, and the caller gets null just as
    // after a cancel.
    if (file.isEmpty() && printer.printerName().isEmpty()) return nullptr;
    return MakeQtPrinterJob(printer.printerName(), file, lastScale_);
}

std::unique_ptr<PrinterJob> QtPrintSystem::OpenPrinter(const std::string& name) {
    const QString printer = QString::fromStdString(name);
    // An unknown name gives null instead of a job that would fail only at its end. The job's scale
    // stays at the default 0, one sheet.
    if (QPrinterInfo::printerInfo(printer).isNull()) return nullptr;
    return MakeQtPrinterJob(printer, QString());
}

std::unique_ptr<PrinterJob> MakeQtPrinterJob(const QString& printer, const QString& outputFile, int scale) {
    return std::make_unique<QtPrinterJob>(printer, outputFile, scale);
}
