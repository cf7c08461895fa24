// "Save Image" and "Copy to Clipboard" in the real main window: the section
// opened through the menu with a section title set in its dialog, each
// format written through the file and options dialogs (answered through
// the Ui and by clicks) and compared with what the command line export
// writes for the same folder, a write that cannot be made, the options the
// dialog refuses, and the clipboard's image and SVG.
#include "shell/save_image.h"

#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGuiApplication>
#include <QLineEdit>
#include <QMimeData>
#include <QMouseEvent>
#include <QRegularExpression>
#include <QTest>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "../output/program_run.h"
#include "../output/tiff_pixels.h"
#include "app/document.h"
#include "app/session.h"
#include "interact/qt/annotation_dialogs.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"
#include "shell/page_view.h"
#include "shell/resources.h"
#include "test_support.h"
#include "window_fixture.h"

namespace fs = std::filesystem;

namespace {

// Typed into the title dialog in SetUp and looked for again in the copied SVG. It holds no
// character that XML escapes, so the same text can be searched for there.
constexpr const char* kTitle = "Upper part";

// Copies every byte, zero bytes included, so binary PDF data keeps its length and can be searched
// like text.
std::string Text(const std::vector<uint8_t>& b) { return std::string(b.begin(), b.end()); }

// The verdict is xmllint's exit status. A missing xmllint also gives a nonzero status and so reads
// as malformed; callers check for the tool first. The path goes between single quotes, so it must
// not contain one.
bool WellFormedXml(const std::string& path) {
    return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

// The title must lie directly inside one text element: [^<]* cannot step over a nested tag.
// Escaping makes characters such as dots or brackets in the title match literally.
bool HasTextElement(const QString& svg, const QString& text) {
    return svg.contains(
        QRegularExpression("<text[^>]*>[^<]*" + QRegularExpression::escape(text) + "[^<]*</text>"));
}

// Each test starts with a section open, a title placed by mouse and the session file written. The
// window's output can then be compared with a command line run over the same folder.
struct SaveImageTest : MainWindowFixture {
    void SetUp() override {
        // The session goes into the section folder; nothing into the user's data folder.
        dataHome.emplace("XDG_DATA_HOME", data.path());
        options.lengthMm = 200;
        // An ASSERT in a helper only leaves that helper. The wrapper makes SetUp stop too, so
        // later steps don't run on a half-built model or window.
        ASSERT_NO_FATAL_FAILURE(WriteSection());
        ASSERT_NO_FATAL_FAILURE(MakeModel());
        // CliExport sets the same two flags in the settings it writes. Both pages must show the
        // same names or the image comparisons fail.
        m->misc.bShowCoreName = m->misc.bShowSectionName = 1;
        // The program's title, whose version the information box shows, as at start-up.
        SetText(m->szTitle, FromQString(LoadResourceString(IDS_TITLE)));
        ASSERT_NO_FATAL_FAILURE(ShowWindow(900, 650));
        w->SetPrinters(&printers);
        Settle();
        EXPECT_FALSE(w->qtUi().ActionOf(IDM_SAVE_IMAGE)->isEnabled());
        EXPECT_FALSE(w->qtUi().ActionOf(IDM_COPY_CLIPBOARD)->isEnabled());
        // The answer has to be queued before the command runs, because the command asks for the
        // folder while it executes.
        ui.folderAnswers = {dir.path()};
        Command(IDM_OPEN_SECTION_FOLDER);
        ASSERT_GT(m->pCurRadiograph->nHeight, 0);

        // A section title placed through its dialog: part of the session the export applies.
        Command(IDM_SECTION_TITLE);
        TitleDialog* title = Visible<TitleDialog>();
        ASSERT_NE(title, nullptr);
        QLineEdit* edit = title->Edit(IDC_ITEM_TEXT);
        edit->setFocus();
        edit->selectAll();
        QTest::keyClicks(edit, kTitle);
        // keyClicks neither presses Enter nor moves the focus away, so the edit would not report
        // the end of editing by itself.
        emit edit->editingFinished();
        const DisplayState& d = m->display;
        // Starts the drag 30 pixels to the right of the plot's right edge. Taking it from the
        // current layout keeps the point outside the plot whatever width the plot was given.
        const int x = d.nPlotLeft + d.nPlotWidth + 30;
        Send(QEvent::MouseButtonPress, x, 420, Qt::LeftButton);
        Send(QEvent::MouseMove, x + 3, 423, Qt::LeftButton);
        // In a release event Qt's set of held buttons no longer includes the one just let go,
        // hence NoButton here and LeftButton for the press and move.
        Send(QEvent::MouseButtonRelease, x + 3, 423, Qt::NoButton);
        QTest::mouseClick(title->Button(IDOK), Qt::LeftButton);
        Settle();
        // The command line export reads the title from this file in the section folder, so the
        // comparisons depend on it being there.
        ASSERT_TRUE(FileExists(dir.file(kSessionFileName)));
        ASSERT_TRUE(ui.messages.empty());
    }
    // The base class shuts down first, while the data folder override still holds; only then is
    // the override dropped.
    void TearDown() override {
        MainWindowFixture::TearDown();
        dataHome.reset();
    }

    // sendEvent delivers directly, so the page has handled the event when this returns. x and y
    // are in the page's own coordinates.
    void Send(QEvent::Type type, int x, int y, Qt::MouseButtons held) {
        const QPointF local(x, y);
        QMouseEvent e(type, local, w->page()->mapToGlobal(local), Qt::LeftButton, held, Qt::NoModifier);
        QApplication::sendEvent(w->page(), &e);
    }
    // Chooses Save Image with `path` answered in the file dialog: its options dialog.
    SaveImageDialog* OpenSave(const std::string& path) {
        // The path is queued first, as the command takes it while running. The result is null when
        // no options dialog came up, as for a file name of an unsupported format.
        ui.saveFileAnswers.push_back(path);
        Command(IDM_SAVE_IMAGE);
        return Visible<SaveImageDialog>();
    }
    void Press(SaveImageDialog* d, int id) {
        QTest::mouseClick(d->Button(id), Qt::LeftButton);
        Settle();
    }
    // Selecting everything first makes the typed text replace the old content instead of being
    // inserted into it.
    static void Type(QLineEdit* e, const QString& text) {
        e->setFocus();
        e->selectAll();
        QTest::keyClicks(e, text);
    }
    // The built program's export of the section folder, run in a folder of
    // its own holding the window's settings; its output file, or empty.
    std::string CliExport(const std::string& name, const std::vector<std::string>& more = {}) {
        // The work folder lives as long as one test, so the settings are written on the first
        // export and reused by later ones.
        if (!FileExists(work.file("defaults.def"))) {
            auto settings = std::make_unique<Model>();
            SetFirstRunSettings(*settings);
            settings->misc.bShowCoreName = settings->misc.bShowSectionName = 1;
            // The checksum is computed from the defaults, so it has to come after they are filled
            // in.
            settings->defaults.nChecksum = DefaultsChecksum(settings->defaults);
            EXPECT_EQ(WriteSettings(*settings, work.path()), 1);
        }
        // The export gets the page widget's size, not the window's, because that is what the
        // dialog offers. A page of 880 by 600 becomes "880x600".
        const QSize size = w->page()->size();
        std::vector<std::string> args = {"--export", name, "--size",
                                         std::to_string(size.width()) + "x" + std::to_string(size.height())};
        // Extra options go in before the folder, which stays the last argument.
        args.insert(args.end(), more.begin(), more.end());
        args.push_back(dir.path());
        const ProgramOutput r = RunWithoutDisplay(
            work.path(), args, [this] { ::setenv("XDG_DATA_HOME", data.path().c_str(), 1); });
        // EXPECT rather than ASSERT, since ASSERT cannot be used in a function that returns a
        // value. A failed run yields an empty string, which callers can test.
        EXPECT_EQ(r.status, 0) << r.err;
        return r.status == 0 ? work.file(name) : std::string();
    }

    // The dialogs write into out, while the command line's files and settings go to work. Keeping
    // them apart lets a test demand that out is empty.
    TempDir data, out, work;
    std::optional<ScopedEnv> dataHome;
    NoPrinters printers;
};

// Saves the page in four formats, then checks that the window and session are untouched and that
// the files agree with the command line and with each other.
TEST_F(SaveImageTest, EachFormatGoesThroughTheDialogsAsTheExportWritesIt) {
    const QImage before = Shown();
    const std::string sessionBefore = w->sessionStore().lastText;
    const QSize size = w->page()->size();
    const Rect layoutBefore = m->display.rcPage;
    const int plotLeftBefore = m->display.nPlotLeft;
    struct Case {
        const char* name;
        bool pdf;
    } cases[] = {{"page.png", false}, {"page.tif", false}, {"page.svg", false}, {"page.pdf", true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SaveImageDialog* d = OpenSave(out.file(c.name));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->Edit(IDC_SAVE_WIDTH)->text().toInt(), size.width());
        EXPECT_EQ(d->Edit(IDC_SAVE_HEIGHT)->text().toInt(), size.height());
        // The default resolution depends on the format: 600 for PDF, 96 for the others. The 96 is
        // left as it is for the TIFF, which is read back below.
        EXPECT_EQ(d->Edit(IDC_SAVE_DPI)->text(), c.pdf ? "600" : "96");
        EXPECT_EQ(d->Ctrl(IDC_SAVE_SHEET)->isEnabled(), c.pdf);
        if (c.pdf) Type(d->Edit(IDC_SAVE_DPI), "150");
        Press(d, IDOK);
        EXPECT_EQ(Visible<SaveImageDialog>(), nullptr);
        ASSERT_TRUE(FileExists(out.file(c.name)));
    }
    // The window laid its page out again by itself: the mouse tools work on the screen's layout.
    Settle();
    EXPECT_EQ(m->display.rcPage.right, layoutBefore.right);
    EXPECT_EQ(m->display.rcPage.bottom, layoutBefore.bottom);
    EXPECT_EQ(m->display.nPlotLeft, plotLeftBefore);
    const std::vector<OpenFileRequest>& asked = ui.saveFileRequests;
    ASSERT_EQ(asked.size(), 4u);
    ASSERT_EQ(asked[0].filters.size(), 4u);
    EXPECT_EQ(asked[0].filters[3].second, "*.tif *.tiff");
    for (const FakeUi::Message& message : ui.messages) ADD_FAILURE() << message.text;

    // The PNG is the command line's page of the folder with its session, not the page of its files alone.
    const QImage png(QString::fromStdString(out.file("page.png")));
    // An image that failed to load has size 0 by 0, so this also catches an unreadable PNG.
    ASSERT_EQ(png.size(), size);
    const std::string cli = CliExport("cli.png");
    ASSERT_FALSE(cli.empty());
    // QImage equality also compares the pixel format, so both sides are converted to the same one
    // first.
    EXPECT_TRUE(png.convertToFormat(QImage::Format_RGB32) ==
                QImage(QString::fromStdString(cli)).convertToFormat(QImage::Format_RGB32));

    // The counter-check: without the session the title is missing and the page must differ.
    // Otherwise the equality above would not show that the session was applied.
    const std::string plain = CliExport("plain.png", {"--no-session"});
    EXPECT_FALSE(png.convertToFormat(QImage::Format_RGB32) ==
                 QImage(QString::fromStdString(plain)).convertToFormat(QImage::Format_RGB32));

    float dpi = 0;
    const QImage tiff = ReadRgbTiff(out.file("page.tif"), dpi);
    ASSERT_FALSE(tiff.isNull());
    EXPECT_TRUE(tiff == png.convertToFormat(QImage::Format_RGB32));
    EXPECT_EQ(dpi, 96.0f);

    const std::string pdf = Text(ReadBytes(out.file("page.pdf")));
    EXPECT_EQ(pdf.substr(0, 5), "%PDF-");
    EXPECT_NE(pdf.find("trailer"), std::string::npos);
    // Trailing line ends are skipped. If the file is 100 bytes long and ends in one newline, the
    // last F is at 98, and five characters from 94 give the marker.
    EXPECT_EQ(pdf.substr(pdf.find_last_not_of("\r\n") - 4, 5), "%%EOF");
    EXPECT_NE(pdf.find("/Count 1"), std::string::npos);

    // The window shows its page as before and the session took no step.
    EXPECT_EQ(Shown(), before);
    EXPECT_EQ(w->sessionStore().lastText, sessionBefore);

    // Stands last so that a machine without xmllint still runs all the checks above.
    if (std::system("xmllint --version >/dev/null 2>&1") != 0) VORDA_SKIP_MISSING("xmllint");
    EXPECT_TRUE(WellFormedXml(out.file("page.svg")));
}

TEST_F(SaveImageTest, AFileThatCannotBeWrittenIsToldAndLeftOut) {
    const QImage before = Shown();
    for (const char* name : {"page.png", "page.tif", "page.svg", "page.pdf"}) {
        SCOPED_TRACE(name);
        // Cleared each round, so the single message expected below belongs to this format.
        ui.messages.clear();
        // The parent folder does not exist, so opening the file fails with the system's "No such
        // file or directory", which the message must pass on along with the path.
        const std::string path = out.file("no-such-folder/") + name;
        SaveImageDialog* d = OpenSave(path);
        ASSERT_NE(d, nullptr);
        Press(d, IDOK);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_NE(ui.messages[0].text.find(path), std::string::npos) << ui.messages[0].text;
        EXPECT_NE(ui.messages[0].text.find("No such file or directory"), std::string::npos);
        EXPECT_FALSE(FileExists(path));
    }
    // Neither a partial file nor the missing folder may have been created.
    EXPECT_TRUE(fs::is_empty(out.path()));

    // A name of no known format is refused before any dialog.
    ui.messages.clear();
    EXPECT_EQ(OpenSave(out.file("page.jpg")), nullptr);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("page.jpg"), std::string::npos);
    EXPECT_TRUE(fs::is_empty(out.path()));
    EXPECT_EQ(Shown(), before);
}

TEST_F(SaveImageTest, TheOptionsDialogRefusesWhatTheExportCannotTakeAndFillsThePdfSheet) {
    // Many values sit at a limit: 1201 dpi is refused while 1200 is taken. Others have the wrong
    // form, such as "8x0", or a left side other than 1, such as "2:5". Spaces around "1:25" are
    // accepted.
    const struct {
        int control;
        const char* text;
        const char* said;  // part of the message; null: taken
    } cases[] = {
        {IDC_SAVE_WIDTH, "99", "width and height"},
        {IDC_SAVE_HEIGHT, "20001", "width and height"},
        {IDC_SAVE_WIDTH, "8x0", "width and height"},
        {IDC_SAVE_DPI, "49", "resolution"},
        {IDC_SAVE_DPI, "1201", "resolution"},
        {IDC_SAVE_SCALE, "1:0", "scale"},
        {IDC_SAVE_SCALE, "2:5", "scale"},
        {IDC_SAVE_SCALE, "1:1001", "scale"},
        {IDC_SAVE_SCALE, "1:", "scale"},
        {IDC_SAVE_SCALE, " 1:25 ", nullptr},
        {IDC_SAVE_SCALE, "Fit to sheet", nullptr},
        {IDC_SAVE_DPI, "1200", nullptr},
    };
    // A PDF name is needed, because the sheet controls are enabled only for that format.
    const std::string path = out.file("sheet.pdf");
    SaveImageDialog* d = OpenSave(path);
    ASSERT_NE(d, nullptr);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        d = Visible<SaveImageDialog>();
        ASSERT_NE(d, nullptr);
        ui.messages.clear();
        // The scale is an editable combo box, so its text is typed into the line edit inside it.
        QLineEdit* edit =
            c.control == IDC_SAVE_SCALE ? d->Combo(IDC_SAVE_SCALE)->lineEdit() : d->Edit(c.control);
        const QString was = edit->text();
        Type(edit, c.text);
        ExportOptions o;
        // TypedOptions reports the refusal itself, so the message is counted before Save is
        // pressed, which checks the options again.
        EXPECT_EQ(d->TypedOptions(o), c.said == nullptr);
        if (c.said) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_NE(ui.messages[0].text.find(c.said), std::string::npos) << ui.messages[0].text;
            // Save keeps the dialog open with what was typed, and writes nothing.
            Press(d, IDOK);
            EXPECT_EQ(Visible<SaveImageDialog>(), d);
            EXPECT_EQ(edit->text(), c.text);
            EXPECT_FALSE(FileExists(path));
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
        // Restores the accepted value so that the next case has just one wrong field. A width left
        // at 99 would raise the same message as the height case and hide which one was refused.
        Type(edit, was);
    }

    // The sheet's choices reach the export's options.
    d->Combo(IDC_SAVE_SCALE)->setCurrentText("1:5");
    // findText gives -1 for a missing entry, which would clear the selection, and the paper check
    // below would then fail.
    d->Combo(IDC_SAVE_PAPER)->setCurrentIndex(d->Combo(IDC_SAVE_PAPER)->findText("A3"));
    QTest::mouseClick(d->Button(IDC_SAVE_PORTRAIT), Qt::LeftButton);
    ExportOptions o;
    ASSERT_TRUE(d->TypedOptions(o));
    EXPECT_EQ(o.scaleDenominator, 5);
    EXPECT_EQ(o.paper, ExportOptions::Paper::A3);
    EXPECT_TRUE(o.portrait);
    // The same options object is filled a second time, so the call must overwrite A3 and portrait,
    // not just set them once.
    d->Combo(IDC_SAVE_PAPER)->setCurrentIndex(d->Combo(IDC_SAVE_PAPER)->findText("Letter"));
    QTest::mouseClick(d->Button(IDC_SAVE_LANDSCAPE), Qt::LeftButton);
    ASSERT_TRUE(d->TypedOptions(o));
    EXPECT_EQ(o.paper, ExportOptions::Paper::Letter);
    EXPECT_FALSE(o.portrait);

    // The options are valid at this point, so the missing file shows that Cancel alone prevents
    // the write.
    Press(d, IDCANCEL);
    EXPECT_EQ(Visible<SaveImageDialog>(), nullptr);
    EXPECT_FALSE(FileExists(path));
}

TEST_F(SaveImageTest, CopyPutsThePageImageAndItsSvgOnTheClipboardAndNewGreysBoth) {
    // Emptied first, so whatever is found afterwards was put there by the command.
    QGuiApplication::clipboard()->clear();
    const QImage shown = Shown();
    ASSERT_TRUE(w->qtUi().ActionOf(IDM_COPY_CLIPBOARD)->isEnabled());
    Command(IDM_COPY_CLIPBOARD);
    // The clipboard owns this object; the pointer is good only until the contents change.
    const QMimeData* data = QGuiApplication::clipboard()->mimeData();
    ASSERT_NE(data, nullptr);
    ASSERT_TRUE(data->hasImage());
    const QImage image = qvariant_cast<QImage>(data->imageData());
    EXPECT_EQ(image.size(), w->page()->size());
    EXPECT_TRUE(image.convertToFormat(QImage::Format_RGB32) == shown);
    ASSERT_TRUE(data->hasFormat("image/svg+xml"));
    const QByteArray svg = data->data("image/svg+xml");
    EXPECT_TRUE(HasTextElement(QString::fromUtf8(svg), kTitle));
    // The SVG the command line writes for the same page.
    const std::string cli = CliExport("cli.svg");
    ASSERT_FALSE(cli.empty());
    // Compared byte for byte, so the clipboard and the command line must produce identical SVG
    // text, not just a similar picture.
    EXPECT_TRUE(svg == QByteArray::fromStdString(Text(ReadBytes(cli))));
    for (const FakeUi::Message& message : ui.messages) ADD_FAILURE() << message.text;
    EXPECT_EQ(Shown(), shown);

    EXPECT_EQ(w->qtUi().ActionOf(IDM_SAVE_IMAGE)->shortcut(), QKeySequence("Ctrl+E"));
    // Starting anew leaves no section open, which brings both commands back to the disabled state
    // seen at the start of SetUp.
    Command(IDM_NEW);
    EXPECT_FALSE(w->qtUi().ActionOf(IDM_SAVE_IMAGE)->isEnabled());
    EXPECT_FALSE(w->qtUi().ActionOf(IDM_COPY_CLIPBOARD)->isEnabled());
}

// Denominator 0 stands for fitting to the sheet. In the refused rows the 0 is just a filler and is
// not compared.
TEST(ScaleText, FitToSheetOrOneToN) {
    const struct {
        const char* text;
        bool ok;
        int denominator;
    } cases[] = {{"Fit to sheet", true, 0}, {"1:1", true, 1},   {" 1:10 ", true, 10}, {"1:1000", true, 1000},
                 {"1:1001", false, 0},      {"1:0", false, 0},  {"1:-5", false, 0},   {"2:5", false, 0},
                 {"1/5", false, 0},         {"1:5x", false, 0}, {"", false, 0},       {"fit", false, 0}};
    for (const auto& c : cases) {
        // No row expects -7, so a parser that returns true without setting the number is caught.
        int n = -7;
        EXPECT_EQ(ParseScaleText(c.text, n), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(n, c.denominator) << c.text;
        }
    }
}

}  // namespace
