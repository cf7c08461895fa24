// The folder commands and the readout's image lines in the real main
// window: Ctrl+O with the folder dialog answered through the Ui, the recent
// list in the File menu, File > Export Profile and the readout over the
// image columns, checked against the page's pixels and the model's samples.
#include <gtest/gtest.h>

#include <QAction>
#include <QApplication>
#include <QLabel>
#include <QMouseEvent>
#include <QTest>
#include <filesystem>
#include <memory>
#include <string>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "interact/qt/y_scale_dialog.h"
#include "model/settings.h"
#include "output/page_export.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "platform/printing.h"
#include "render/page.h"
#include "shell/help.h"
#include "shell/main_window.h"
#include "shell/page_view.h"
#include "test_support.h"
#include "window_fixture.h"

namespace {

std::string FileText(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

struct SectionFolderWindowTest : MainWindowFixture {
    void SetUp() override {
        options.lengthMm = 300;
        std::filesystem::create_directories(dir.file("sec1"));
        std::filesystem::create_directories(dir.file("sec2"));
        ASSERT_TRUE(sample::WriteSection(dir.file("sec1"), options));
        ASSERT_NO_FATAL_FAILURE(MakeModel());
        ASSERT_NO_FATAL_FAILURE(ShowWindow(1000, 700));
        w->SetPrinters(&printers);
        w->recentFolders().file = dir.file("recent.txt");
    }
    void OpenWithCtrlO(const std::string& folder) {
        ui.folderAnswers = {folder};
        w->activateWindow();
        QTest::keyClick(w.get(), Qt::Key_O, Qt::ControlModifier);
        QTRY_VERIFY(ui.folderAnswers.empty());
        const DrawnImages& drawn = m->display.drawn;
        QTRY_VERIFY(w->page()->HasPainted() &&
                    (drawn.radiograph.rcPage.right > 0 || drawn.optical.rcPage.right > 0));
    }
    void SendMouse(QEvent::Type type, QPoint p, Qt::MouseButtons held) {
        QMouseEvent e(type, QPointF(p), w->page()->mapToGlobal(QPointF(p)), Qt::LeftButton, held,
                      Qt::NoModifier);
        QApplication::sendEvent(w->page(), &e);
    }
    QRgb PagePixel(QPoint p) { return w->page()->PageImage().pixel(p); }

    NoPrinters printers;
};

TEST_F(SectionFolderWindowTest, CtrlOReadsTheFolderAndListsItAsRecent) {
    QAction* open = w->qtUi().ActionOf(IDM_OPEN_SECTION_FOLDER);
    ASSERT_NE(open, nullptr);
    EXPECT_EQ(open->shortcut(), QKeySequence("Ctrl+O"));
    EXPECT_FALSE(w->qtUi().ActionOf(IDM_EXPORT_PROFILE)->isEnabled());
    EXPECT_FALSE(w->qtUi().ActionOf(IDM_RECENT_FOLDER_FIRST)->isVisible());

    OpenWithCtrlO(dir.file("sec1"));
    EXPECT_EQ(m->pCurRadiograph->nHeight, sample::MakeGeometry(options).radAlong);
    EXPECT_GT(m->pCurOptical->nHeight, 0);
    EXPECT_TRUE(ui.messages.empty());  // every file was there
    EXPECT_TRUE(w->qtUi().ActionAtPosition(MENU_POS_RADIOGRAPH)->isEnabled());
    EXPECT_TRUE(w->qtUi().ActionAtPosition(MENU_POS_OPTICAL)->isEnabled());
    EXPECT_TRUE(w->qtUi().ActionOf(IDM_EXPORT_PROFILE)->isEnabled());

    // A second folder heads the list; the first moves down.
    options.writeRadiograph = options.writeRaw = false;
    ASSERT_TRUE(sample::WriteSection(dir.file("sec2"), options));
    OpenWithCtrlO(dir.file("sec2"));
    // No radiograph: New greyed the profile command and the summary names the file.
    QTRY_VERIFY(!w->qtUi().ActionOf(IDM_EXPORT_PROFILE)->isEnabled());
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_NE(ui.messages[0].text.find("radiograph.tif (or radiograph.png, or a *.raw file): not found"),
              std::string::npos);
    QAction* first = w->qtUi().ActionOf(IDM_RECENT_FOLDER_FIRST);
    QAction* second = w->qtUi().ActionOf(IDM_RECENT_FOLDER_FIRST + 1);
    EXPECT_TRUE(first->isVisible());
    EXPECT_EQ(first->text().toStdString(), "&1 " + dir.file("sec2"));
    EXPECT_EQ(second->text().toStdString(), "&2 " + dir.file("sec1"));
    EXPECT_FALSE(w->qtUi().ActionOf(IDM_RECENT_FOLDER_FIRST + 2)->isVisible());
    EXPECT_EQ(FileText(dir.file("recent.txt")), dir.file("sec2") + "\n" + dir.file("sec1") + "\n");

    // Choosing the second entry opens that section again and moves it up.
    second->trigger();
    QTRY_COMPARE(m->pCurRadiograph->nHeight, sample::MakeGeometry(options).radAlong);
    EXPECT_EQ(first->text().toStdString(), "&1 " + dir.file("sec1"));
}

TEST_F(SectionFolderWindowTest, ExportProfileWritesTheCommandLineTable) {
    OpenWithCtrlO(dir.file("sec1"));
    ui.saveFileAnswers = {dir.file("menu.csv")};
    w->qtUi().ActionOf(IDM_EXPORT_PROFILE)->trigger();
    QTRY_VERIFY(FileExists(dir.file("menu.csv")));
    ASSERT_EQ(ui.saveFileRequests.size(), 1u);
    EXPECT_EQ(ui.saveFileRequests[0].initialName, "sec1-profile.csv");
    EXPECT_EQ(ui.saveFileRequests[0].filters.front().second, "*.csv");
    ASSERT_TRUE(WriteProfileCsv(*m, ui, dir.file("command.csv")));
    const std::string text = FileText(dir.file("menu.csv"));
    EXPECT_EQ(text, FileText(dir.file("command.csv")));
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), m->pCurSection->nPoints);

    // A cancelled dialog writes nothing.
    w->qtUi().ActionOf(IDM_EXPORT_PROFILE)->trigger();
    EXPECT_EQ(ui.saveFileRequests.size(), 2u);
}

// A table in the folder is read with Ctrl+O; the table commands, greyed
// until a section is shown, then read one more through the file dialog.
TEST_F(SectionFolderWindowTest, TablesAreReadWithTheFolderAndByTheMenu) {
    // Add External Data sits in the Element Data menu, which is greyed as a whole.
    for (int id : {IDM_READ_ELEMENT_DATA, IDM_READ_BARTINGTON, IDM_READ_SURFACE_DATA})
        EXPECT_FALSE(w->qtUi().ActionOf(id)->isEnabled()) << id;
    EXPECT_FALSE(w->qtUi().ActionAtPosition(MENU_POS_ELEMENT_DATA)->isEnabled());
    const std::string table = "depth (cm),Fe,Ti\n0,10,1\n30,40,2\n";
    WriteBytes(dir.file("sec1/xrf.csv"), std::vector<uint8_t>(table.begin(), table.end()));
    OpenWithCtrlO(dir.file("sec1"));
    ASSERT_EQ(m->display.nElementCount, 4);
    EXPECT_STREQ(m->display.szElementName[3], "Ti");
    for (int id : {IDM_READ_ELEMENT_DATA, IDM_ADD_EXTERNAL_DATA, IDM_READ_BARTINGTON, IDM_READ_SURFACE_DATA})
        EXPECT_TRUE(w->qtUi().ActionOf(id)->isEnabled()) << id;
    EXPECT_TRUE(w->qtUi().ActionAtPosition(MENU_POS_ELEMENT_DATA)->isEnabled());

    const std::string more = "Position\tsusceptibility\n0\t5\n300\t6\n";
    WriteBytes(dir.file("sus.txt"), std::vector<uint8_t>(more.begin(), more.end()));
    ui.openFileAnswers = {dir.file("sus.txt")};
    w->qtUi().ActionOf(IDM_READ_BARTINGTON)->trigger();
    QTRY_COMPARE(m->display.nElementCount, 5);
    EXPECT_STREQ(m->display.szElementName[4], "susceptibility");
    ASSERT_EQ(ui.openFileRequests.size(), 1u);
    EXPECT_EQ(ui.openFileRequests[0].title, "Read Bartington data");
}

// The readout opened on the photograph and slid over the overlay column and
// the radiograph with the button held: the three lines come first, then the
// pixel under the pointer of each image drawn there.
TEST_F(SectionFolderWindowTest, TheReadoutShowsTheImagesUnderThePointer) {
    OpenWithCtrlO(dir.file("sec1"));
    w->OnCommand(IDM_OVERLAY_OR);
    QTRY_VERIFY(m->display.drawn.overlayRadiograph.rcPage.right > 0);
    const DrawnImages& drawn = m->display.drawn;
    const RadiographImage& rad = *m->pCurRadiograph;
    const OpticalImage& o = *m->pCurOptical;

    const Rect& oc = drawn.optical.rcPage;
    const QPoint start((oc.left + oc.right) / 2, (oc.top + oc.bottom) / 3);
    SendMouse(QEvent::MouseButtonPress, start, Qt::LeftButton);
    ASSERT_NE(w->readout(), nullptr);
    QTRY_VERIFY(w->readout()->isVisible());
    EXPECT_TRUE(w->readout()->ImageLine("radiograph").isEmpty());
    EXPECT_TRUE(w->readout()->ImageLine("optical").startsWith("Photograph RGB "));

    const Rect& rc = drawn.radiograph.rcPage;
    const Rect& ov = drawn.overlayOptical.rcPage;
    int checked = 0;
    for (int i = 1; i <= 12; ++i) {
        // Points spread over the radiograph column, down its length.
        const QPoint p(rc.left + (rc.right - rc.left) * (i % 4 + 1) / 5,
                       rc.top + (rc.bottom - rc.top) * i / 13);
        SendMouse(QEvent::MouseMove, p, Qt::LeftButton);
        const ReadoutText expected = ComputeReadout(*m, Point{p.x(), p.y()});
        EXPECT_EQ(w->readout()->Line(IDC_READOUT_POSITION).toStdString(), expected.position);
        EXPECT_EQ(w->readout()->Line(IDC_READOUT_FILE).toStdString(), expected.file);
        int32_t sx = -1, sy = -1;
        ASSERT_TRUE(BlitSourcePixel(drawn.radiograph, Point{p.x(), p.y()}, sx, sy));
        const std::size_t k = std::size_t(sy) * std::size_t(rad.nWidth) + std::size_t(sx);
        // The grey is the page's own pixel there; the sample the one it was mapped from.
        const int grey = qRed(PagePixel(p));
        EXPECT_EQ(qGreen(PagePixel(p)), grey);
        EXPECT_EQ(w->readout()->ImageLine("radiograph").toStdString(),
                  "Radiograph grey " + std::to_string(grey) + ", sample " + std::to_string(rad.pSamples[k]))
            << p.x() << "," << p.y();
        EXPECT_EQ(int(rad.hBitmap.bits[k] & 0xFF), grey);
        EXPECT_TRUE(w->readout()->ImageLine("optical").isEmpty());
        ++checked;
    }
    EXPECT_EQ(checked, 12);

    // Over the overlay column both images are under the pointer.
    const QPoint q((ov.left + ov.right) / 2, (ov.top + ov.bottom) / 2);
    SendMouse(QEvent::MouseMove, q, Qt::LeftButton);
    EXPECT_TRUE(w->readout()->ImageLine("radiograph").startsWith("Radiograph grey "));
    int32_t sx = -1, sy = -1;
    ASSERT_TRUE(BlitSourcePixel(drawn.overlayOptical, Point{q.x(), q.y()}, sx, sy));
    const std::size_t i = std::size_t(sy) * std::size_t(DibStride(o.nWidth)) + std::size_t(sx) * 3;
    EXPECT_EQ(w->readout()->ImageLine("optical").toStdString(),
              "Photograph RGB " + std::to_string(o.pPixels[i + 2]) + " " + std::to_string(o.pPixels[i + 1]) +
                  " " + std::to_string(o.pPixels[i]));

    SendMouse(QEvent::MouseButtonRelease, q, Qt::NoButton);
    EXPECT_EQ(w->readout(), nullptr);
}

// F1 in the folder and save dialogs (their commands set the help context)
// and on the recent entries opens the manual's section on them.
TEST(SectionFolderHelpTest, TheNewCommandsHaveTheirManualSections) {
    // The source tree's manual, found as beside a program in the source folder.
    const QString manual = FindManualFolderFrom(QString::fromStdString(SourceDir()), QString());
    ASSERT_FALSE(manual.isEmpty());
    const struct {
        int id;
        const char* anchor;
    } cases[] = {{IDM_OPEN_SECTION_FOLDER, "open"},
                 {IDM_EXPORT_PROFILE, "profile"},
                 {IDM_RECENT_FOLDER_FIRST, "recent"},
                 {IDM_RECENT_FOLDER_FIRST + kRecentFolderItems - 1, "recent"}};
    const std::vector<uint8_t> page = ReadBytes((manual + "/folders.html").toStdString());
    const std::string html(page.begin(), page.end());
    for (const auto& c : cases) {
        const QUrl url = HelpUrlForContext(manual, c.id);
        EXPECT_EQ(url.fileName().toStdString(), "folders.html") << c.id;
        EXPECT_EQ(url.fragment().toStdString(), c.anchor) << c.id;
        EXPECT_NE(html.find(std::string("id=\"") + c.anchor + "\""), std::string::npos) << c.anchor;
    }
    const std::vector<uint8_t> index = ReadBytes((manual + "/index.html").toStdString());
    EXPECT_NE(std::string(index.begin(), index.end()).find("href=\"folders.html\""), std::string::npos);
}

}  // namespace
