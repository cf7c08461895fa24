/*
 * Plays a printer for tests by writing each job step to the log of the FakePrintSystem that made
 * the job. The system holds the settings and results, and jobs keep a reference to it, so it must
 * outlive them. Steps that can fail go through Step, which decides the outcome from the system's
 * failing list and the job's aborted flag.
 */
#include "platform/fake/fake_printing.h"

#include <algorithm>

// dc is built from the parameter because system_ is declared after it and is not yet bound.
FakePrinterJob::FakePrinterJob(FakePrintSystem& system, std::string printer)
    : dc(system.dpi, system.width, system.height), system_(system) {
    system_.log.push_back("open " + printer);
    system_.current = this;
}

FakePrinterJob::~FakePrinterJob() {
    system_.log.push_back("close");
    // A later job may have taken over current, and closing an older one must not clear it.
    if (system_.current == this) system_.current = nullptr;
}

// Logs one entry, such as "EndPage failed", and returns true on success. A success leaves an
// earlier error in place.
bool FakePrinterJob::Step(const std::string& name, bool fail) {
    fail = fail || std::count(system_.failing.begin(), system_.failing.end(), name) > 0;
    system_.log.push_back(fail ? name + " failed" : name);
    if (fail) {
        lastError = system_.errorCode;
        lastErrorText = system_.errorText;
    }
    return !fail;
}

bool FakePrinterJob::StartDoc(std::string_view docName) {
    const bool ok = Step("StartDoc", false);
    // Step has just pushed the entry, so back() is this step's own line, failed or not.
    system_.log.back() += " " + std::string(docName);
    return ok;
}

bool FakePrinterJob::StartPage() {
    // Each page is recorded on its own.
    dc = RecordingDC(system_.dpi, system_.width, system_.height);
    return Step("StartPage", aborted);
}

bool FakePrinterJob::EndPage() {
    // Taken before Step, so a page whose EndPage fails is still recorded.
    system_.lastPageBlits = dc.blits.size();
    system_.lastPageFills = dc.fills.size();
    std::vector<std::string> texts;
    for (const RecordingDC::Text& t : dc.texts) texts.push_back(t.text);
    system_.pageTexts.push_back(std::move(texts));
    return Step("EndPage", aborted);
}

bool FakePrinterJob::EndDoc() { return Step("EndDoc", aborted); }

void FakePrinterJob::AbortDoc() {
    aborted = true;
    system_.log.push_back("AbortDoc");
}

std::unique_ptr<PrinterJob> FakePrintSystem::PrintDialog() {
    log.push_back("dialog");
    if (dialogChoice.empty()) return nullptr;
    auto job = std::make_unique<FakePrinterJob>(*this, dialogChoice);
    job->scaleDenominator = dialogScale;
    return job;
}

std::unique_ptr<PrinterJob> FakePrintSystem::OpenPrinter(const std::string& name) {
    // No job is made here, so no "close" follows in the log and current stays as it was.
    if (std::count(failing.begin(), failing.end(), "Open")) {
        log.push_back("open " + name + " failed");
        return nullptr;
    }
    return std::make_unique<FakePrinterJob>(*this, name);
}
