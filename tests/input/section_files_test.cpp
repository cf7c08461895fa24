// How the readers meet the files of a section folder on this system: only
// regular files are read, names match regardless of case, long folders work,
// and a raw text cannot ask for more memory than its file can describe.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "input/core_details.h"
#include "input/raw_reader.h"
#include "input/tiff_reader.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"
#include "tiff_builder.h"

namespace {

constexpr char kMissing[] = "Warning - the file 'document.txt' containing the Core details was not found";
constexpr char kDetails[] = "Station\nST1\tC12\t3\tAB\ncamera\t9\tcps\t\nStep size\t200\tmicrons\t\n";

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

std::vector<uint8_t> GreyTiff() { return tiffbuild::Image(4, 4, 16, 1, std::vector<uint8_t>(32, 1)).bytes(); }

struct Reader {
    std::unique_ptr<Model> m = NewClearedModel();
    FakeUi ui;
};

// A FIFO with no writer, a folder and a link to the FIFO: opening any of
// them as a file would block or fail; each reads as a file that cannot be
// opened.
TEST(SectionFiles, OnlyRegularFilesAreOpened) {
    TempDir dir;
    ASSERT_EQ(::mkfifo(dir.file("fifo").c_str(), 0600), 0);
    std::filesystem::create_directory(dir.file("folder"));
    std::filesystem::create_symlink(dir.file("fifo"), dir.file("link"));
    for (const char* name : {"fifo", "folder", "link"}) {
        SCOPED_TRACE(name);
        const std::string path = dir.file(name);
        for (ImageKind kind : {ImageKind::Radiograph, ImageKind::Optical}) {
            Reader r;
            EXPECT_NE(ReadTiffPath(*r.m, r.ui, kind, path), 0);
            EXPECT_TRUE(r.ui.messages.empty());
            EXPECT_EQ(r.m->pCurRadiograph->nHeight, 0);
            EXPECT_EQ(r.m->pCurOptical->nHeight, 0);
        }
        Reader raw;
        EXPECT_EQ(ReadRawPath(*raw.m, raw.ui, false, path), 1);
        EXPECT_TRUE(raw.ui.messages.empty());
        EXPECT_EQ(raw.m->pCurRadiograph->nHeight, 0);
    }
    // document.txt that is not a regular file counts as missing.
    TempDir section;
    ASSERT_EQ(::mkfifo(section.file("document.txt").c_str(), 0600), 0);
    Reader details;
    SetLastFolder(*details.m, section.path());
    EXPECT_EQ(ReadCoreDetails(*details.m, details.ui), 0);
    ASSERT_EQ(details.ui.messages.size(), 1u);
    EXPECT_EQ(details.ui.messages[0].text, kMissing);
}

TEST(SectionFiles, DocumentTxtIsFoundRegardlessOfCase) {
    for (const char* name : {"document.txt", "DOCUMENT.TXT", "Document.Txt"}) {
        SCOPED_TRACE(name);
        TempDir dir;
        WriteBytes(dir.file(name), Bytes(kDetails));
        WriteBytes(dir.file("RADIOGRAPH.TIF"), GreyTiff());
        Reader r;
        ASSERT_NE(ReadTiffPath(*r.m, r.ui, ImageKind::Radiograph, dir.file("RADIOGRAPH.TIF")), 0);
        EXPECT_EQ(ReadCoreDetails(*r.m, r.ui), 1);
        EXPECT_TRUE(r.ui.messages.empty());
        EXPECT_STREQ(r.m->pCurSection->szCoreNo, "C12");
    }
}

// A section folder whose path is longer than defaults.def stores: the core
// details are looked up through the full folder of the image just read.
TEST(SectionFiles, LongFolderFindsItsDocument) {
    TempDir dir;
    std::string folder = dir.path();
    while (folder.size() <= 300) folder += "/section-folder-with-a-long-name";
    std::filesystem::create_directories(folder);
    WriteBytes(folder + "/document.txt", Bytes(kDetails));
    WriteBytes(folder + "/radiograph.tif", GreyTiff());
    WriteBytes(folder + "/scan.raw", Bytes("1\t2\t\n3\t4\t\n"));

    Reader tiff;
    ASSERT_NE(ReadTiffPath(*tiff.m, tiff.ui, ImageKind::Radiograph, folder + "/radiograph.tif"), 0);
    EXPECT_EQ(TextLength(tiff.m->defaults.szLastFolder), 255u);  // the stored copy is cut
    EXPECT_EQ(ReadCoreDetails(*tiff.m, tiff.ui), 1);
    EXPECT_TRUE(tiff.ui.messages.empty());
    EXPECT_STREQ(tiff.m->pCurSection->szCoreNo, "C12");

    Reader raw;
    raw.ui.openFileAnswers = {folder + "/scan.raw"};
    ASSERT_EQ(ReadRawRadiograph(*raw.m, raw.ui, false), 1);
    EXPECT_EQ(ReadCoreDetails(*raw.m, raw.ui), 1);
    EXPECT_TRUE(raw.ui.messages.empty());

    // Once the stored folder names another place, that place is used.
    SetText(raw.m->defaults.szLastFolder, dir.path());
    EXPECT_EQ(ReadCoreDetails(*raw.m, raw.ui), 0);
}

// A first line of many TABs followed by empty lines describes a huge image
// of zeros in a few kilobytes; it is refused before anything is allocated.
TEST(SectionFiles, RawImageIsBoundedByItsFile) {
    struct Case {
        const char* name;
        int tabs, emptyLines;
        bool maxRes;
    };
    const Case cases[] = {
        {"6552 TABs, HighRes", 6552, 16000, false},  // was 1.5 GB from 23 KB
        {"3276 TABs, MaxRes", 3276, 20000, true},
        {"32760 TABs, lowest resolution", 32760, 100000, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string text =
            std::string(std::size_t(c.tabs), '\t') + "\n" + std::string(std::size_t(c.emptyLines), '\n');
        WriteBytes(dir.file("tiny.raw"), Bytes(text));
        Reader r;
        EXPECT_EQ(ReadRawPath(*r.m, r.ui, c.maxRes, dir.file("tiny.raw")), 0);
        ASSERT_FALSE(r.ui.messages.empty());
        EXPECT_EQ(r.ui.messages.back().text, "Could not allocate memory");
        EXPECT_EQ(r.ui.messages.back().uType, MB_OKCANCEL);
        EXPECT_EQ(r.m->pCurSection->nRadiographs, 0);
        EXPECT_TRUE(r.m->pCurRadiograph->pSamples.empty());
        EXPECT_TRUE(r.m->pCurRadiograph->hDib.empty());
    }
    // The same first line over lines that hold their values reads.
    TempDir dir;
    std::string line(6552, '\t');
    line += "\n";
    std::string text;
    for (int i = 0; i < 4; ++i) text += line;
    WriteBytes(dir.file("full.raw"), Bytes(text));
    Reader r;
    EXPECT_EQ(ReadRawPath(*r.m, r.ui, false, dir.file("full.raw")), 1);
    EXPECT_TRUE(r.ui.messages.empty());
    EXPECT_EQ(r.m->pCurRadiograph->nHeight, 6552 * 5);
    EXPECT_EQ(r.m->pCurRadiograph->nWidth, 2);
}

}  // namespace
