// Entry of the widget tests: a QApplication on the offscreen platform, and a
// message handler that fails the running test on a dialog control fault.
#include <gtest/gtest.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "dialog_faults.h"

namespace {

QtMessageHandler previousHandler = nullptr;
int* expectedFaults = nullptr;

void FailOnDialogFaults(QtMsgType type, const QMessageLogContext& context, const QString& message) {
    if (context.category && std::strcmp(context.category, "vorda.dialog.controls") == 0) {
        if (expectedFaults)
            ++*expectedFaults;
        else
            ADD_FAILURE() << message.toStdString();
    }
    if (previousHandler)
        previousHandler(type, context, message);
    else
        std::fprintf(stderr, "%s\n", qPrintable(qFormatLogMessage(type, context, message)));
}

}  // namespace

ExpectDialogFaults::ExpectDialogFaults() { expectedFaults = new int(0); }
ExpectDialogFaults::~ExpectDialogFaults() {
    delete expectedFaults;
    expectedFaults = nullptr;
}
int ExpectDialogFaults::count() const { return *expectedFaults; }

int main(int argc, char** argv) {
    if (!std::getenv("QT_QPA_PLATFORM")) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    previousHandler = qInstallMessageHandler(FailOnDialogFaults);
    ::testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
