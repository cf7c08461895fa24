// The real save-file dialog of QtUi: a name typed without an extension gets
// the one of the filter chosen in the dialog, not always the first filter's.
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QFileDialog>
#include <QLineEdit>
#include <QTest>
#include <QTimer>
#include <string>

#include "platform/qt/qt_ui.h"
#include "test_support.h"

namespace {

TEST(SaveFileDialog, TheChosenFilterGivesATypedNameItsExtension) {
    const struct {
        int filter;  // the entry chosen with the arrow keys, counted from the first
        const char* typed;
        const char* chosen;
    } cases[] = {
        {0, "page", "page.png"}, {2, "page", "page.svg"},     {3, "page", "page.tif"},
        {4, "page", "page"},     {1, "page.svg", "page.svg"},
    };
    // With filter 2, "page" becomes "page.svg". Filter 4 has the pattern "*", which offers no
    // extension, so "page" stays as typed. In the last case the PDF filter is chosen, but the
    // typed ".svg" is kept.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        TempDir dir;
        OpenFileRequest request;
        request.title = "Save Image";
        request.filters = {{"PNG image (*.png)", "*.png"},
                           {"PDF document (*.pdf)", "*.pdf"},
                           {"SVG drawing (*.svg)", "*.svg"},
                           {"TIFF image (*.tif *.tiff)", "*.tif *.tiff"},
                           {"All files (*)", "*"}};
        request.initialFolder = dir.path();
        bool answered = false;
        QTimer poll;
        // GetSaveFileName blocks until the dialog closes, so the keys have to come from a timer
        // that fires inside the dialog's own event loop; it is started before that call.
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<QFileDialog*>(QApplication::activeModalWidget());
            // Ticks before the dialog is up do nothing, and once one tick has begun answering,
            // later ones must not type again.
            if (!dialog || answered) return;
            answered = true;
            auto* types = dialog->findChild<QComboBox*>("fileTypeCombo");
            auto* name = dialog->findChild<QLineEdit*>("fileNameEdit");
            if (!types || !name) {
                ADD_FAILURE() << "no file type or name control in the dialog";
                // Closing the dialog lets the blocked call return, so the test fails instead of
                // hanging.
                dialog->reject();
                return;
            }
            types->setFocus();
            // Each Down key moves one entry on, so the count is right only if the dialog opens on
            // the first filter.
            for (int i = 0; i < c.filter; ++i) QTest::keyClick(types, Qt::Key_Down);
            name->setFocus();
            // Selecting everything makes the typed name replace any text already in the field.
            name->selectAll();
            QTest::keyClicks(name, c.typed);
            QTest::keyClick(name, Qt::Key_Return);
        });
        poll.start(10);
        QtUi ui;
        std::string path;
        EXPECT_TRUE(ui.GetSaveFileName(request, path));
        poll.stop();
        EXPECT_TRUE(answered);
        EXPECT_EQ(path, dir.file(c.chosen));
    }
}

}  // namespace
