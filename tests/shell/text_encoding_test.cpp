// Text through every path of the real main window: document.txt in UTF-8 or
// Windows-1252 to the information box and the information dialog and back,
// folder names to the information box and the recent-folder menu, and text
// typed into the title and text field dialogs onto the page and into a PDF.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>
#include <filesystem>
#include <string>

#include "../../tools/sample_section.h"
#include "app/section_info.h"
#include "interact/qt/annotation_dialogs.h"
#include "output/page_output.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"
#include "render/text_boxes.h"
#include "shell/info_dialog.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "test_support.h"
#include "type_text.h"
#include "window_fixture.h"

namespace {

std::string Utf8(const QString& s) { return FromQString(s); }

struct TextEncodingTest : MainWindowFixture {
    void SetUp() override {
        options = sample::SmallOptions();
        // A fatal assertion in a helper returns only from that helper; the wrapper makes SetUp
        // stop too, so nothing below runs without a model or a window.
        ASSERT_NO_FATAL_FAILURE(MakeModel());
        ASSERT_NO_FATAL_FAILURE(ShowWindow(1000, 700));
        w->SetPrinters(&printers);
        w->recentFolders().file = dir.file("recent.txt");
    }

    // Writes a section into folder (file-system bytes) and opens it with File > Open.
    void OpenSection(const std::string& folder) {
        std::filesystem::create_directories(folder);
        std::string error;
        ASSERT_TRUE(sample::WriteSection(folder, options, &error)) << error;
        // The answer is queued before the command, because the command is what asks for a folder;
        // an empty queue afterwards shows that it was taken.
        ui.folderAnswers = {folder};
        Command(IDM_OPEN_SECTION_FOLDER);
        QTRY_VERIFY(ui.folderAnswers.empty());
        QTRY_VERIFY(m->pCurRadiograph->nHeight > 0);
        Settle();
    }

    template <class D>
    bool Gone() {
        for (D* d : w->findChildren<D*>())
            if (d->isVisible() && !d->IsClosing()) return false;
        return true;
    }
    static void Retype(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        TypeText(e, text);
    }
    void Click(int x, int y) {
        const QPointF p(x, y);
        for (QEvent::Type t : {QEvent::MouseButtonPress, QEvent::MouseButtonRelease}) {
            QMouseEvent e(t, p, w->page()->mapToGlobal(p), Qt::LeftButton,
                          t == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton, Qt::NoModifier);
            QApplication::sendEvent(w->page(), &e);
        }
        Settle();
    }

    // A member and not a local of SetUp, since the window is given its address and goes on running
    // in the test body.
    NoPrinters printers;
};

// document.txt's user and core name, read in either encoding, are shown in
// the information box and the dialog and survive Finished with no edit.
TEST_F(TextEncodingTest, DocumentTextSurvivesTheInformationDialogInEveryEncoding) {
    const struct {
        const char* what;
        // A \x escape takes in every hex digit that follows, so a letter from a to f straight
        // after one needs a split literal.
        std::string user, core;  // the document's bytes
        QString userShown, coreShown;
    } cases[] = {
        {"utf8", "\xC3\x85sa M\xC3\xBCller", "K\xC3\xA4rn-\xCE\xB4\xE2\x80\xB0",
         QStringLiteral(u"Åsa Müller"), QStringLiteral(u"Kärn-δ‰")},
        {"windows1252", "\xC5sa M\xFCller", "K\xE4rn-\x89", QStringLiteral(u"Åsa Müller"),
         QStringLiteral(u"Kärn-‰")},
        {"stray-byte", "M\xC3\xBCller\xFF", "C12", QStringLiteral(u"MÃ¼llerÿ"), QStringLiteral(u"C12")},
    };
    // The byte FF never occurs in UTF-8, so one of them makes the whole text Windows-1252: in
    // stray-byte, C3 BC is expected as the two characters Ã¼ and not as ü. The windows1252 core
    // name has no δ because that code page lacks it.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        options.user = c.user;
        options.coreNo = c.core;
        ASSERT_NO_FATAL_FAILURE(OpenSection(dir.file(c.what)));
        const CoreSection& s = *m->pCurSection;
        EXPECT_EQ(std::string(s.szUser), Utf8(c.userShown));
        EXPECT_EQ(std::string(m->display.szMainTitle), Utf8(c.coreShown));

        // The second pass starts from what the first one stored. Text encoded once too often on
        // the way through the dialog would show here as a changed name.
        for (int pass = 0; pass < 2; ++pass) {
            auto* d = Open<InfoDialog>(IDM_EDIT_INFO);
            ASSERT_NE(d, nullptr);
            EXPECT_EQ(d->Edit(IDC_INFO_USER)->text(), c.userShown);
            EXPECT_EQ(d->Edit(IDC_INFO_CORE_NO)->text(), c.coreShown);
            QTest::mouseClick(d->Button(IDC_INFO_FINISHED), Qt::LeftButton);
            QTRY_VERIFY(Gone<InfoDialog>());
            Settle();
            EXPECT_EQ(std::string(s.szUser), Utf8(c.userShown)) << "pass " << pass;
            EXPECT_EQ(std::string(s.szCoreNo), Utf8(c.coreShown)) << "pass " << pass;
        }
        const auto cells = InfoBlockCells(*m);
        EXPECT_EQ(cells[0][0], "Core: " + Utf8(c.coreShown));
        EXPECT_EQ(cells[0][2], "User: " + Utf8(c.userShown));
    }
}

// A folder name is shown decoded in the information box, the dialog and the
// recent-folder menu, and opened again by its own bytes.
TEST_F(TextEncodingTest, FolderNamesAreShownDecodedAndOpenedByTheirBytes) {
    const struct {
        std::string name;  // file-system bytes
        QString shown;
    } cases[] = {
        {"S\xC3\xA4ule-3", QStringLiteral(u"Säule-3")},
        {"bad\xFFname", QStringLiteral(u"bad\uFFFDname")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string folder = dir.file(c.name);
        ASSERT_NO_FATAL_FAILURE(OpenSection(folder));
        // The label is the folder's own name without its parents, then a backslash and the image's
        // file name.
        const QString label = c.shown + "\\radiograph.tif";
        EXPECT_EQ(std::string(m->pCurSection->szFileName), Utf8(label));
        EXPECT_EQ(InfoBlockCells(*m)[1][2], "Filename: " + Utf8(label));

        auto* d = Open<InfoDialog>(IDM_EDIT_INFO);
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Edit(IDC_INFO_FILENAME)->text(), label);
        d->close();
        QTRY_VERIFY(Gone<InfoDialog>());

        QAction* recent = w->qtUi().ActionOf(IDM_RECENT_FOLDER_FIRST);
        ASSERT_NE(recent, nullptr);
        // The ampersand makes 1 the entry's shortcut key. In the second case the new folder has to
        // be first, ahead of the one opened before it.
        EXPECT_EQ(recent->text(), "&1 " + ToQString(dir.path()) + "/" + c.shown);
        ui.messages.clear();
        // Emptying the model sets up the wait below: a height above zero can then come only from
        // the folder opened through the menu.
        FreeImages(*m);
        ClearModel(*m);
        recent->trigger();
        QTRY_VERIFY(m->pCurRadiograph->nHeight > 0);
        // The streamed part is evaluated only when the check fails, so front() is never called on
        // an empty list.
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.front().text;
        EXPECT_EQ(std::string(m->pCurSection->szFileName), Utf8(label));
    }
}

// Text typed into the title and text field dialogs keeps every character in
// the model, in the dialog opened again, and on the page written as a PDF; a
// character beyond the 31 is refused at the edit.
TEST_F(TextEncodingTest, TypedTextKeepsEveryCharacterOnThePageAndInThePdf) {
    ASSERT_NO_FATAL_FAILURE(OpenSection(dir.file("sec")));
    m->misc.bShowCoreName = 1;  // the main title is drawn
    const QString typed = QStringLiteral(u"Müller Kärn δ‰ 中文");
    const QString title = QStringLiteral(u"Kärn Åsa ‰");

    TextFieldDialog* text = Open<TextFieldDialog>(IDM_TEXT);
    ASSERT_NE(text, nullptr);
    Retype(text->Edit(IDC_ITEM_TEXT), typed);
    Click(300, 200);  // places the field
    QTest::mouseClick(text->Button(IDOK), Qt::LeftButton);
    QTRY_VERIFY(Gone<TextFieldDialog>());
    EXPECT_EQ(std::string(m->display.szTextField[0]), Utf8(typed));

    TitleDialog* main = Open<TitleDialog>(IDM_MAIN_TITLE);
    ASSERT_NE(main, nullptr);
    // 31 of the 40 characters stay. Each ä is two bytes in UTF-8, so the kept text is 62 bytes
    // long: the limit counts characters, not bytes.
    Retype(main->Edit(IDC_ITEM_TEXT), QString(40, QChar(u'ä')));
    EXPECT_EQ(main->Edit(IDC_ITEM_TEXT)->text(), QString(31, QChar(u'ä')));
    Retype(main->Edit(IDC_ITEM_TEXT), title);
    QTest::mouseClick(main->Button(IDOK), Qt::LeftButton);
    QTRY_VERIFY(Gone<TitleDialog>());
    EXPECT_EQ(std::string(m->display.szMainTitle), Utf8(title));

    text = Open<TextFieldDialog>(IDM_TEXT);
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->Edit(IDC_ITEM_TEXT)->text(), typed);
    // U+1D6FF takes two UTF-16 units and four UTF-8 bytes. 31 of them are 62 units and 124 bytes,
    // so this text fits only if the edit counts whole characters and the model's field has room
    // for all the bytes.
    const QString astral = QString::fromUcs4(U"\U0001D6FF").repeated(31);
    // Selects the second text field, so the typing goes to szTextField[1] and the first field has
    // to stay as it was.
    QTest::mouseClick(text->Button(IDC_ITEM_FIRST + 1), Qt::LeftButton);
    Retype(text->Edit(IDC_ITEM_TEXT), astral);
    QTest::mouseClick(text->Button(IDOK), Qt::LeftButton);
    QTRY_VERIFY(Gone<TextFieldDialog>());
    EXPECT_EQ(std::string(m->display.szTextField[1]), Utf8(astral)) << "31 characters of 4 bytes fit";
    EXPECT_EQ(std::string(m->display.szTextField[0]), Utf8(typed));

    const QString tool = QStandardPaths::findExecutable("pdftotext");
    // The checks on the model and the dialogs have run by now; only the PDF part needs the tool.
    if (tool.isEmpty()) VORDA_SKIP_MISSING("pdftotext is not installed");
    QTemporaryDir out;
    const QString file = out.filePath("page.pdf");
    {
        // The writer lives in its own block so that the PDF is complete and closed before
        // pdftotext reads it.
        QPdfWriter writer(file);
        writer.setPageOrientation(QPageLayout::Landscape);
        writer.setResolution(300);
        QPainter painter(&writer);
        PageOutputFrame frame;
        frame.bSheet = true;
        frame.nScreenAreaHeight = m->display.nScreenAreaHeight;
        ASSERT_TRUE(DrawPageOutput(*m, painter, writer, frame));
        painter.end();
    }
    QProcess p;
    // The dash sends the extracted text to standard output, where it is read back as UTF-8.
    p.start(tool, {file, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString pdf = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(pdf.contains(QStringLiteral(u"Müller Kärn δ‰"))) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(title)) << pdf.toStdString();
    EXPECT_TRUE(pdf.contains(QStringLiteral(u"User: mlindqvist"))) << pdf.toStdString();
}

}  // namespace
