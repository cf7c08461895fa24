// The Qt side of a whole-or-nothing output file: a device over the temporary
// of an OutputFile, for Qt's writers (QPdfWriter, QImageWriter), which do not
// report their own write errors (and a QFile forgets its write error at the
// next seek). The device keeps the first failure; Finish flushes it and
// commits the file only when nothing failed.
#pragma once

#include <QIODevice>
#include <memory>
#include <string>
#include <utility>

#include "model/output_file.h"
#include "model/pdf_update.h"

class QPdfWriter;

class QtOutputFile {
public:
    enum class Kind { Plain, Pdf };
    explicit QtOutputFile(std::string target, Kind kind = Kind::Plain);
    ~QtOutputFile();
    QtOutputFile(const QtOutputFile&) = delete;
    QtOutputFile& operator=(const QtOutputFile&) = delete;

    // Creates the temporary and opens the device on it; false: Error() says why.
    bool Open();
    QIODevice* Device();
    // Records a failure of the writer (a painter that did not end, no memory).
    void Fail(const std::string& reason) { file_.Fail(reason); }
    bool Failed() const { return file_.Failed(); }
    // Flushes the device, checks it, and commits the file (a PDF loses its
    // wall-clock creation date first). False: the temporary is gone, an
    // existing target is untouched, and Error() says why.
    bool Finish();
    void Discard();
    // What a PDF gets appended as an incremental update when it is finished:
    // its subject and outline (Qt's writer has no way to write them).
    void SetPdfUpdate(PdfUpdate update) { update_ = std::move(update); }

    const std::string& Target() const { return file_.Target(); }
    const std::string& Error() const { return file_.Error(); }

private:
    class WriteThrough;
    OutputFile file_;
    Kind kind_;
    PdfUpdate update_;
    std::unique_ptr<WriteThrough> device_;
};

// The creation date a PDF carries: SOURCE_DATE_EPOCH when it is set (as
// "D:YYYYMMDDHHMMSSZ"), else none. Exposed for the tests.
std::string PdfCreationDate();
// Replaces the creation date entry of the PDF on `fd` in place, keeping every
// byte offset: by PdfCreationDate(), or by blanks when it is empty.
bool FixPdfCreationDate(int fd);

// A PDF writer's document fields: title and creator.
void SetPdfDocumentInfo(QPdfWriter& writer, const std::string& title, const std::string& creator);
// Makes Qt's hashing the same in every run, so that the PDF writer lays its
// objects out in one order (call before the application object exists).
void UseDeterministicHashing();
