// A print system for tests: printers by name, a print dialog that answers as
// told, and jobs that draw into a recording device context and can be told
// to fail at any step. Every step of every job is written to one log.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/fake/recording_dc.h"
#include "platform/printing.h"

class FakePrintSystem;

class FakePrinterJob : public PrinterJob {
public:
    FakePrinterJob(FakePrintSystem& system, std::string printer);
    ~FakePrinterJob() override;

    bool StartDoc(std::string_view docName) override;
    bool StartPage() override;
    DeviceContext& Dc() override { return dc; }
    bool EndPage() override;
    bool EndDoc() override;
    void AbortDoc() override;
    int LastError() const override { return lastError; }
    std::string LastErrorText() const override { return lastErrorText; }
    int ScaleDenominator() const override { return scaleDenominator; }

    RecordingDC dc;
    int scaleDenominator = 0;
    bool aborted = false;
    int lastError = 0;
    std::string lastErrorText;

private:
    bool Step(const std::string& name, bool fail);
    FakePrintSystem& system_;
};

class FakePrintSystem : public PrintSystem {
public:
    std::vector<std::string> PrinterNames() override { return names; }
    std::unique_ptr<PrinterJob> PrintDialog() override;
    std::unique_ptr<PrinterJob> OpenPrinter(const std::string& name) override;

    std::vector<std::string> names;
    // The printer the dialog chooses; "" cancels it.
    std::string dialogChoice = "Office";
    // The depth scale the dialog chooses (N of 1:N; 0 fits one sheet).
    int dialogScale = 0;
    // Steps that fail: "StartDoc", "StartPage", "EndPage", "EndDoc", "Open".
    std::vector<std::string> failing;
    int errorCode = 1804;
    std::string errorText;
    // The sheet of every job: resolution and printable size.
    int dpi = 600, width = 7016, height = 4960;

    // "dialog", "open <printer>", "StartDoc <name>", "StartPage", "EndPage",
    // "EndDoc", "AbortDoc", "close", with "failed" after a step that failed.
    std::vector<std::string> log;
    // The last job made, while it lives.
    FakePrinterJob* current = nullptr;
    // What the last finished page recorded.
    size_t lastPageBlits = 0, lastPageFills = 0;
    // The texts of each finished page, in the order of the pages.
    std::vector<std::vector<std::string>> pageTexts;
};
