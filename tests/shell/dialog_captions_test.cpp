// Every dialog of the program shows its whole caption in its title bar and
// only a close button there: no minimise or maximise, no untitled window
// that the window manager names after the program.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFontMetrics>
#include <QTest>
#include <string>

#include "output/print_progress.h"
#include "platform/command_ids.h"
#include "platform/qt/tool_dialog.h"
#include "shell/main_window.h"
#include "test_support.h"
#include "window_fixture.h"

namespace {

struct DialogCaptionsTest : MainWindowFixture {
    void SetUp() override {
        options.lengthMm = 200;
        options.writeRaw = false;
        ASSERT_NO_FATAL_FAILURE(WriteSection());
        ASSERT_NO_FATAL_FAILURE(MakeModel());
        ASSERT_NO_FATAL_FAILURE(ShowWindow(1000, 700));
        w->SetPrinters(&printers);
        ui.openFileAnswers = {dir.file("radiograph.tif"), dir.file("optical.tif")};
        Command(IDM_READ_RADIOGRAPH);
        Command(IDM_READ_OPTICAL);
        ASSERT_GT(m->pCurRadiograph->nHeight, 0);
        ASSERT_GT(m->pCurOptical->nHeight, 0);
    }

    // What a title bar needs at the least: the caption in bold, and room
    // for the icon and three buttons (a window manager may draw minimise and
    // maximise whatever the dialog asks for) and the bar's margins.
    static int LeastWidthFor(const QString& caption) {
        QFont bold = QApplication::font();
        bold.setBold(true);
        const QFontMetrics fm(bold);
        return fm.horizontalAdvance(caption) + 6 * fm.height();
    }

    NoPrinters printers;
};

TEST_F(DialogCaptionsTest, EveryDialogShowsItsWholeCaptionAndOnlyACloseButton) {
    struct Case {
        const char* what;
        int id;  // the command, or the dialog's own id where a page action opens it
        std::function<ToolDialogBase*()> open;
    };
    auto byCommand = [this](int id) {
        return [this, id]() -> ToolDialogBase* {
            w->OnCommand(id);
            Settle();
            return FindOpenDialog(w.get(), id);
        };
    };
    const Case cases[] = {
        {"expand", IDM_EXPAND_REGION, byCommand(IDM_EXPAND_REGION)},
        {"optical contrast", IDM_OPTICAL_CONTRAST, byCommand(IDM_OPTICAL_CONTRAST)},
        {"optical size", IDM_OPTICAL_SIZE, byCommand(IDM_OPTICAL_SIZE)},
        {"radiograph contrast", IDM_RADIOGRAPH_CONTRAST, byCommand(IDM_RADIOGRAPH_CONTRAST)},
        {"radiograph size", IDM_RADIOGRAPH_SIZE, byCommand(IDM_RADIOGRAPH_SIZE)},
        {"data region", IDM_DATA_REGION, byCommand(IDM_DATA_REGION)},
        {"horizontal region", IDM_HREGION, byCommand(IDM_HREGION)},
        {"vertical region", IDM_VREGION, byCommand(IDM_VREGION)},
        {"horizontal line", IDM_HLINE, byCommand(IDM_HLINE)},
        {"vertical line", IDM_VLINE, byCommand(IDM_VLINE)},
        {"main title", IDM_MAIN_TITLE, byCommand(IDM_MAIN_TITLE)},
        {"section title", IDM_SECTION_TITLE, byCommand(IDM_SECTION_TITLE)},
        {"text field", IDM_TEXT, byCommand(IDM_TEXT)},
        {"information", IDM_EDIT_INFO, byCommand(IDM_EDIT_INFO)},
        {"colours", IDM_COLOUR_SETUP, byCommand(IDM_COLOUR_SETUP)},
        {"about", IDM_ABOUT, byCommand(IDM_ABOUT)},
        {"y scale", IDD_Y_SCALE,
         [this]() -> ToolDialogBase* {
             w->OpenYScaleDialog();
             Settle();
             return FindOpenDialog(w.get(), IDD_Y_SCALE);
         }},
        {"print progress", IDM_PRINT_PDF,
         [this]() -> ToolDialogBase* {
             auto* d = new PrintProgressDialog(*w, IDM_PRINT_PDF, nullptr);
             d->ShowFirst();
             Settle();
             return d;
         }},
    };
    for (const Case& c : cases) {
        ToolDialogBase* d = c.open();
        ASSERT_NE(d, nullptr) << c.what;
        ASSERT_TRUE(QTest::qWaitForWindowExposed(d)) << c.what;
        const QString caption = d->windowTitle();
        EXPECT_FALSE(caption.trimmed().isEmpty()) << c.what;
        EXPECT_GE(d->width(), LeastWidthFor(caption)) << c.what << ": \"" << caption.toStdString() << "\"";
        const Qt::WindowFlags f = d->windowFlags();
        EXPECT_EQ(d->windowType(), Qt::Dialog) << c.what;
        EXPECT_FALSE(f & Qt::WindowMinimizeButtonHint) << c.what;
        EXPECT_FALSE(f & Qt::WindowMaximizeButtonHint) << c.what;
        EXPECT_TRUE(f & Qt::WindowCloseButtonHint) << c.what;
        d->close();
        Settle();
    }
}

// A caption set while the dialog is open widens it as well.
TEST_F(DialogCaptionsTest, ALongerCaptionSetLaterWidensTheDialog) {
    w->OnCommand(IDM_EXPAND_REGION);
    Settle();
    ToolDialogBase* d = FindOpenDialog(w.get(), IDM_EXPAND_REGION);
    ASSERT_NE(d, nullptr);
    const QString longer = d->windowTitle() + " and a caption much longer than the dialog was made for";
    d->setWindowTitle(longer);
    EXPECT_GE(d->width(), LeastWidthFor(longer));
    d->close();
    Settle();
}

}  // namespace
