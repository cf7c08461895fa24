/*
 * Runs the TIFF reader against files built in memory, written to a temporary folder and read back
 * from disk, then compares the model and the calls the fake UI recorded with values worked out by
 * hand. One model serves the whole suite and is emptied before a test starts, so a loop that needs
 * a fresh model for its next case has to empty it again itself. File positions and image positions
 * differ: radiographs are turned a quarter turn, photographs only when they are wider than long,
 * and the expected coordinates below carry that turn.
 */
#include "input/tiff_reader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>

#include "input/file_bytes.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"
#include "tiff_builder.h"

using namespace tiffbuild;

namespace {

// The model is static, so it is allocated once and outlives the single tests, while the folder and
// the UI belong to the fixture object and are new for each test. Without the clearing in SetUp,
// images and counters of one test would still be there in the next.
class TiffReaderTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        model_ = std::make_unique<Model>();
        AllocateModel(*model_);
    }
    static void TearDownTestSuite() { model_.reset(); }
    // gtest calls this once per test, not once per table row. Loops that check for an untouched
    // model therefore call it by hand at the start of a case.
    void SetUp() override {
        FreeImages(*model_);
        ClearModel(*model_);
    }
    Model& m() { return *model_; }

    std::string Write(const std::vector<uint8_t>& bytes, const std::string& name = "image.tif") {
        const std::string path = dir_.file(name);
        WriteBytes(path, bytes);
        return path;
    }
    // The UI is replaced before the read, so messages, cursors and invalidations describe the
    // latest read alone, even when a test reads several times. The file goes to the same image.tif
    // each time and replaces the one before. The model is not cleared here, which lets a test look
    // at what a second read does to the result of the first.
    int Read(ImageKind kind, const std::vector<uint8_t>& bytes) {
        ui_ = FakeUi{};
        return ReadTiffPath(m(), ui_, kind, Write(bytes));
    }

    static std::unique_ptr<Model> model_;
    TempDir dir_;
    FakeUi ui_;
};
std::unique_ptr<Model> TiffReaderTest::model_;

std::vector<uint8_t> Bytes16(const std::vector<uint16_t>& v) { return Le16Array(v); }

// Each byte is widened to uint32_t before the shift; as a plain int, a top byte of 0x80 or more
// shifted by 24 would not fit. There is no bounds check, so b must hold at + 4 bytes. At offset 4
// of a TIFF header this gives the position of the directory.
uint32_t Le32At(const std::vector<uint8_t>& b, std::size_t at) {
    return uint32_t(b[at]) | uint32_t(b[at + 1]) << 8 | uint32_t(b[at + 2]) << 16 | uint32_t(b[at + 3]) << 24;
}

// The file with its strip moved so that only `have` bytes of it remain
// before the end of the file.
std::vector<uint8_t> StripAtEnd(Tiff t, uint32_t have) {
    // The tiff comes in by value, so the caller's copy keeps its offset. The strip then covers
    // whatever bytes happen to end the file, so this suits tests of length, not of pixel values.
    // An RGB image of 4 x 4 needs 48 bytes: 47 is one too few, 48 just enough. Tag 273 must be
    // present, since the result of Find is used unchecked.
    const std::size_t size = t.bytes().size();
    Find(t, 273)->value = uint32_t(size - have);
    return t.bytes();
}

// Coordinates are those of the turned image, not of the file, and rows follow each other without
// padding. Nothing checks the range, so tests assert width and height before they walk over the
// samples.
uint16_t Sample(const RadiographImage& r, int x, int y) {
    return r.pSamples[std::size_t(y) * std::size_t(r.nWidth) + std::size_t(x)];
}

// Blue, green, red of bitmap pixel (x, y) as one 0xRRGGBB number.
uint32_t Pixel(const OpticalImage& o, int x, int y) {
    // Rows of a 24-bit DIB are padded to a multiple of four bytes, so 5 pixels take 16 bytes and
    // not 15; hence the stride in place of 3 * nWidth. Row 0 is the top of the picture.
    const uint8_t* p = o.pPixels.data() + std::size_t(DibStride(o.nWidth)) * y + 3 * x;
    return (uint32_t(p[2]) << 16) | (uint32_t(p[1]) << 8) | p[0];
}

// An RGB pixel coding its file position: red = row, green = column, blue 7.
std::vector<uint8_t> PositionPixels(uint32_t width, uint32_t length, int bytesPerSample = 1) {
    // Row and column are cut to a byte, so row 300 is coded as 44. Tests with larger images must
    // cut their expected values the same way, and cannot tell rows apart that lie 256 apart.
    std::vector<uint8_t> px;
    for (uint32_t r = 0; r < length; ++r)
        for (uint32_t i = 0; i < width; ++i)
            for (uint8_t v : {uint8_t(r), uint8_t(i), uint8_t(7)}) {
                // The files are little-endian, so the low byte stands first. If it were taken for
                // the sample, the colours would come out as 0xAA instead of the position.
                if (bytesPerSample == 2) px.push_back(uint8_t(0xAA));  // low byte: ignored
                px.push_back(v);
            }
    return px;
}

// Each row of the table pairs a file with the one message it must give. Rows with two defects fix
// the order of the checks, and the loop at the end also requires that a refusal leaves the model
// as it was.
TEST_F(TiffReaderTest, RefusesWithTheMessageOfTheFirstFailingCheck) {
    struct Case {
        const char* name;
        ImageKind kind;
        std::vector<uint8_t> file;
        const char* message;
        const char* caption;
    };
    auto grey = [](uint32_t w, uint32_t l) { return Image(w, l, 16, 1, std::vector<uint8_t>(2 * w * l, 1)); };
    auto rgb = [](uint32_t w, uint32_t l) { return Image(w, l, 8, 3, std::vector<uint8_t>(3 * w * l, 1)); };
    // Replaces the entry if the tag exists and appends it otherwise, always on a copy. Calls can
    // be nested to put two changes into one file, as the planar 12-bit case does.
    auto with = [](Tiff t, uint16_t tag, uint16_t type, uint32_t count, uint32_t value,
                   std::vector<uint8_t> data = {}) {
        if (Entry* e = Find(t, tag)) {
            *e = {tag, type, count, value, std::move(data)};
        } else {
            t.entries.push_back({tag, type, count, value, std::move(data)});
        }
        return t;
    };
    auto without = [](Tiff t, uint16_t tag) {
        Remove(t, tag);
        return t;
    };
    Tiff bigEndian = grey(4, 4);
    bigEndian.order = "MM";
    Tiff big = grey(4, 4);
    big.version = 43;
    std::vector<uint8_t> noEntries = grey(4, 4).bytes();
    // The directory starts with a 16-bit entry count, so both of its bytes are cleared. With no
    // entries there is no compression tag either, and the expected refusal is the one about
    // compression.
    noEntries[Le32At(noEntries, 4)] = 0;
    noEntries[Le32At(noEntries, 4) + 1] = 0;
    std::vector<uint8_t> negativeEntries = noEntries;
    // Setting the high byte to 0x80 makes the count 0x8000, which is -32768 when taken as a signed
    // 16-bit number. The offset may be looked up in noEntries because both vectors have the same
    // layout.
    negativeEntries[Le32At(noEntries, 4) + 1] = 0x80;
    std::vector<uint8_t> ifdZero = grey(4, 4).bytes();
    Set32(ifdZero, 4, 0);
    std::vector<uint8_t> ifdPastEnd = grey(4, 4).bytes();
    // The offset itself still lies inside the file, but only one byte follows it and the entry
    // count needs two.
    Set32(ifdPastEnd, 4, uint32_t(ifdPastEnd.size() - 1));
    std::vector<uint8_t> entriesCut = grey(4, 4).bytes();
    // Keeps the two count bytes and three entries of 12 bytes, 38 bytes in all from the start of
    // the directory, while the count still announces more.
    entriesCut.resize(Le32At(entriesCut, 4) + 2 + 12 * 3);
    // 4 rows of 4 16-bit samples need 32 bytes; 31 are there.
    std::vector<uint8_t> sixteenBitShort = StripAtEnd(Image(4, 4, 16, 1, std::vector<uint8_t>(32, 1)), 31);
    // An 8-bit radiograph goes to libtiff, which needs the strip's 16 bytes.
    std::vector<uint8_t> eightBitShort = StripAtEnd(Image(4, 4, 8, 1, std::vector<uint8_t>(16, 1)), 15);

    const char* E = "";
    // The absurd sizes are chosen past 64 bits: 0xFFFFFFFF squared times 2 bytes is about 2^65,
    // and the optical one is about 3 * 2^63, so a byte count formed by plain multiplication would
    // wrap to a smaller number. In the thin case 9000 rows exceed the limit of 8192 and are
    // halved, which turns a width of 1 into 0 and leaves no image.
    const Case cases[] = {
        {"big-endian", ImageKind::Radiograph, bigEndian.bytes(), "This file was not version 4.2", "Error"},
        {"big-endian optical", ImageKind::Optical, bigEndian.bytes(), "This file was not version 4.2",
         "Error"},
        {"BigTIFF", ImageKind::Radiograph, big.bytes(), "This file was not version 4.2", "Error"},
        {"three bytes", ImageKind::Radiograph, {'I', 'I', 42}, "This file was not version 4.2", "Error"},
        {"no entries", ImageKind::Radiograph, noEntries, "Cannot read compressed files at present", E},
        {"negative entries", ImageKind::Optical, negativeEntries, "Cannot read compressed files at present",
         E},
        {"LZW", ImageKind::Radiograph, with(grey(4, 4), 259, kShort, 1, 5).bytes(),
         "Cannot read compressed files at present", E},
        {"grey with alpha as optical", ImageKind::Optical,
         with(Image(4, 4, 8, 2, std::vector<uint8_t>(32, 1)), 258, kShort, 2, 0, Le16Array({8, 8})).bytes(),
         "Expected 3 Samples per Pixel for image file", E},
        {"no SamplesPerPixel as optical", ImageKind::Optical, without(rgb(4, 4), 277).bytes(),
         "Expected 3 Samples per Pixel for image file", E},
        {"RGB as radiograph", ImageKind::Radiograph, rgb(4, 4).bytes(),
         "Expected 1 Sample per Pixel for Radiograph file", E},
        {"12-bit optical", ImageKind::Optical,
         with(rgb(4, 4), 258, kShort, 3, 0, Le16Array({12, 12, 12})).bytes(),
         "Expected 16 or 8 BitsPerSample for image file", E},
        {"no BitsPerSample optical", ImageKind::Optical, without(rgb(4, 4), 258).bytes(),
         "Expected 16 or 8 BitsPerSample for image file", E},
        {"tiled", ImageKind::Radiograph, with(grey(4, 4), 322, kShort, 1, 16).bytes(),
         "This TIFF file stores its image in tiles. Only files whose image is stored in strips can be read.",
         E},
        {"planar", ImageKind::Optical, with(rgb(4, 4), 284, kShort, 1, 2).bytes(),
         "This TIFF file stores each colour in a separate plane. Only files with interleaved colour samples "
         "can be read.",
         E},
        // The layout refusals come after every check of the reader's own.
        {"planar 12-bit optical", ImageKind::Optical,
         with(with(rgb(4, 4), 258, kShort, 3, 0, Le16Array({12, 12, 12})), 284, kShort, 1, 2).bytes(),
         "Expected 16 or 8 BitsPerSample for image file", E},
        {"tiled 4-bit optical", ImageKind::Optical,
         with(with(rgb(4, 4), 258, kShort, 3, 0, Le16Array({4, 4, 4})), 322, kShort, 1, 16).bytes(),
         "Expected 16 or 8 BitsPerSample for image file", E},
        {"bit-reversed optical without BitsPerSample", ImageKind::Optical,
         with(without(rgb(4, 4), 258), 266, kShort, 1, 2).bytes(),
         "Expected 16 or 8 BitsPerSample for image file", E},
        {"tiled RGB as radiograph", ImageKind::Radiograph, with(rgb(4, 4), 322, kShort, 1, 16).bytes(),
         "Expected 1 Sample per Pixel for Radiograph file", E},
        {"width 0", ImageKind::Radiograph, with(grey(4, 4), 256, kLong, 1, 0).bytes(),
         "Error reading Tiff file", E},
        {"length 0", ImageKind::Optical, with(rgb(4, 4), 257, kLong, 1, 0).bytes(), "Error reading Tiff file",
         E},
        {"no ImageWidth", ImageKind::Radiograph, without(grey(4, 4), 256).bytes(), "Error reading Tiff file",
         E},
        {"IFD offset 0", ImageKind::Radiograph, ifdZero, "Error reading Tiff file", E},
        {"IFD past the end", ImageKind::Radiograph, ifdPastEnd, "Error reading Tiff file", E},
        {"entries cut off", ImageKind::Optical, entriesCut, "Error reading Tiff file", E},
        {"no StripOffsets", ImageKind::Radiograph, without(grey(4, 4), 273).bytes(),
         "Error reading Tiff file", E},
        {"StripOffsets array past the end", ImageKind::Radiograph,
         with(grey(4, 4), 273, kLong, 2, 0xFFFFFF00u).bytes(), "Error reading Tiff file", E},
        {"strip past the end", ImageKind::Radiograph, with(grey(4, 4), 273, kLong, 1, 0xFFFFFFF0u).bytes(),
         "Error reading Tiff file", E},
        {"truncated strip", ImageKind::Radiograph, sixteenBitShort, "Error reading Tiff file", E},
        {"truncated 8-bit strip", ImageKind::Radiograph, eightBitShort, "Error reading Tiff file", E},
        {"optical strip one byte short", ImageKind::Optical, StripAtEnd(rgb(4, 4), 47),
         "Error reading Tiff file", E},
        // Rows are read while r < ImageLength rounded down to even: 5 rows need 4 x 12 bytes.
        {"odd last row missing is fine only when the rest is there", ImageKind::Optical,
         StripAtEnd(rgb(4, 5), 47), "Error reading Tiff file", E},
        {"absurd radiograph", ImageKind::Radiograph,
         with(with(grey(4, 4), 256, kLong, 1, 0xFFFFFFFFu), 257, kLong, 1, 0xFFFFFFFFu).bytes(),
         "Error reading Tiff file", E},
        {"absurd optical", ImageKind::Optical,
         with(with(rgb(4, 4), 256, kLong, 1, 0xFFFFFFFFu), 257, kLong, 1, 0x7FFFFFFFu).bytes(),
         "Error reading Tiff file", E},
        {"thin after halving", ImageKind::Optical,
         Image(1, 9000, 8, 3, std::vector<uint8_t>(27000, 1)).bytes(), "Error reading Tiff file", E},
    };
    // The title and the zoom get values a fresh model would not be expected to hold, so the checks
    // below notice if a refused file resets the display.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetUp();
        SetText(m().display.szMainTitle, "kept");
        m().display.nZoom = 4;
        EXPECT_EQ(Read(c.kind, c.file), 0);
        // ASSERT rather than EXPECT, because the next lines index the first message. A failure
        // here ends the whole test, so later rows of the table are not run.
        ASSERT_EQ(ui_.messages.size(), 1u);
        // A file libtiff also refuses keeps the first line and gains a
        // second one naming the file.
        const std::string& text = ui_.messages[0].text;
        // Without a newline find returns npos, and substr then gives the whole text, so this line
        // serves messages of one line and of two.
        EXPECT_EQ(text.substr(0, text.find('\n')), c.message);
        if (text.find('\n') != std::string::npos) {
            // The 11 characters are "image.tif" plus the colon and the blank; they depend on the
            // default file name in Write.
            EXPECT_EQ(text.substr(text.find('\n') + 1, 11), "image.tif: ");
        }
        EXPECT_EQ(ui_.messages[0].caption, c.caption);
        EXPECT_EQ(ui_.messages[0].uType, MB_OK);
        EXPECT_EQ(m().pCurSection->nRadiographs, 0);
        EXPECT_EQ(m().display.nCurRadiograph, 0);
        // The current slot must still be the first one: a refused radiograph neither counts nor
        // moves on to the next slot.
        EXPECT_EQ(m().pCurRadiograph, m().pRadiograph[0]);
        EXPECT_TRUE(m().pCurRadiograph->pSamples.empty());
        EXPECT_TRUE(m().pCurRadiograph->hDib.empty());
        EXPECT_TRUE(m().pCurRadiograph->hBitmap.empty());
        EXPECT_TRUE(m().pCurOptical->pPixels.empty());
        EXPECT_TRUE(m().pCurOptical->hDib.empty());
        EXPECT_TRUE(m().pCurOptical->hBitmap.empty());
        EXPECT_STREQ(m().display.szMainTitle, "kept");
        EXPECT_EQ(m().display.nZoom, 4);
        EXPECT_EQ(m().display.bRecalcPlots, 0);
        EXPECT_EQ(ui_.invalidations, 0);
    }
}

// The model is not cleared between the two reads. The second file has 16 of the 32 bytes its strip
// needs, so it is refused, and the photograph read before must keep its size and its bitmap.
TEST_F(TiffReaderTest, ARefusedRadiographLeavesThePhotographAlone) {
    ASSERT_EQ(Read(ImageKind::Optical, Image(2, 4, 8, 3, PositionPixels(2, 4)).bytes()), 1);
    EXPECT_EQ(Read(ImageKind::Radiograph, StripAtEnd(Image(4, 4, 16, 1, std::vector<uint8_t>(32, 1)), 16)),
              0);
    EXPECT_EQ(ui_.messages.at(0).text, "Error reading Tiff file");
    EXPECT_EQ(m().pCurOptical->nHeight, 4);
    EXPECT_FALSE(m().pCurOptical->hBitmap.empty());
}

// File row r becomes column r, and sample i lands in row 3 - i, a quarter turn counter-clockwise.
// So the first sample, 1000, is at the bottom left (0, 3), and the last, 1000 + 20 + 3 = 1023, at
// the top right (2, 0), which also makes 1023 the maximum.
TEST_F(TiffReaderTest, RadiographIsTurnedSoFileRowsBecomeColumns) {
    // 3 file rows (ImageLength) of 4 samples (ImageWidth): 3 wide, 4 high.
    std::vector<uint16_t> s;
    for (int r = 0; r < 3; ++r)
        for (int i = 0; i < 4; ++i) s.push_back(uint16_t(1000 + 10 * r + i));
    ASSERT_EQ(Read(ImageKind::Radiograph, Image(4, 3, 16, 1, Bytes16(s)).bytes()), 1);
    EXPECT_TRUE(ui_.messages.empty());
    const RadiographImage& r = *m().pCurRadiograph;
    ASSERT_EQ(r.nWidth, 3);
    ASSERT_EQ(r.nHeight, 4);
    for (int row = 0; row < 3; ++row)
        for (int i = 0; i < 4; ++i) EXPECT_EQ(Sample(r, row, 3 - i), 1000 + 10 * row + i) << row << "," << i;
    EXPECT_EQ(r.nMaxValue, 1023);
    EXPECT_EQ(m().pCurSection->nRadiographs, 1);
    EXPECT_EQ(m().misc.nRowsPerDataPoint, 1);
    EXPECT_EQ(m().misc.nLinesPerColumn, 1);
    // The right and bottom edges of the region are the last column and row inside it, 2 and 3 for
    // an image of 3 x 4, whereas nDataRegionRight is 3 for the same width.
    EXPECT_EQ(r.rgRegion[0].nRight, 2);
    EXPECT_EQ(r.rgRegion[0].nBottom, 3);
    EXPECT_EQ(m().display.nDataRegionRight, 3);
    EXPECT_EQ(r.fRadiographHeightFrac, 1.0f);
    EXPECT_EQ(r.hDib.size(), std::size_t(4 * 4 * 3 + 44));
    ASSERT_EQ(r.hBitmap.nWidth, 3);
    ASSERT_EQ(r.hBitmap.nHeight, 4);
    EXPECT_EQ(m().display.bRecalcPlots, 1);
    EXPECT_EQ(ui_.invalidations, 1);
    EXPECT_EQ(ui_.cursors.back(), CursorKind::Arrow);
}

// When every sample lies above 32768, that amount is taken off all of them: 33000 becomes 232 and
// 40000 becomes 7232. A single sample of exactly 32768 is enough to leave the image as stored, so
// the second and third case sit on either side of the limit.
TEST_F(TiffReaderTest, OffsetBinaryCorrection) {
    struct Case {
        uint16_t lo, hi;
        uint16_t storedLo;
        int32_t maxValue;
    };
    const Case cases[] = {{33000, 40000, 232, 7232},
                          {32768, 40000, 32768, 40000},
                          {32769, 65535, 1, 32767},
                          {0, 65535, 0, 65535}};
    // Sizes on and off the 8 x 8 tiles; the smallest sample in the first or
    // the last file row.
    const uint32_t sizes[][2] = {{8, 8}, {16, 24}, {5, 3}, {13, 9}};
    for (const Case& c : cases)
        for (const auto& size : sizes)
            for (bool last : {false, true}) {
                const uint32_t w = size[0], l = size[1];
                SCOPED_TRACE(testing::Message() << c.lo << " " << w << "x" << l << (last ? " last" : ""));
                // The rest of the image gets the midpoint, so the sample that decides the outcome
                // occurs just once. For the first case this is 36500, stored as 3732 after the
                // correction.
                std::vector<uint16_t> s(w * l, uint16_t((c.lo + c.hi) / 2));
                // Index 1 is the second sample of the first file row, w * l - 2 the last but one
                // of the last row. At 8 x 8 that is 62, row 7 and sample 6. Neither index meets w
                // * l / 2, where the largest value goes next.
                const std::size_t at = last ? w * l - 2 : 1;  // file row, sample
                s[at] = c.lo;
                s[w * l / 2] = c.hi;
                ASSERT_EQ(Read(ImageKind::Radiograph, Image(w, l, 16, 1, Bytes16(s)).bytes()), 1);
                const RadiographImage& r = *m().pCurRadiograph;
                const int row = int(at / w), i = int(at % w);
                EXPECT_EQ(Sample(r, row, int(w) - 1 - i), c.storedLo);
                // This is the very last sample of the file, which holds the midpoint. It shows
                // that the correction reaches the end of the image and not only the sample that
                // triggered it.
                EXPECT_EQ(Sample(r, int(l) - 1, 0),
                          uint16_t((c.lo + c.hi) / 2 - (c.storedLo != c.lo ? 32768 : 0)));
                EXPECT_EQ(r.nMaxValue, c.maxValue);
            }
}

// The factor 257 spreads a byte over the full 16 bits, since 255 * 257 = 65535. The smallest
// sample here becomes 128 * 257 = 32896, so the rule for offset-binary files would wrongly take
// 32768 off if it were applied to widened samples.
TEST_F(TiffReaderTest, EightBitRadiographIsWidenedTimes257) {
    // All samples of 128 or more: widened they lie above 32768, yet they are
    // no offset-binary samples and stay as widened.
    std::vector<uint8_t> px = {128, 129, 130, 200, 250, 255};
    ASSERT_EQ(Read(ImageKind::Radiograph, Image(3, 2, 8, 1, px).bytes()), 1);
    EXPECT_TRUE(ui_.messages.empty());
    const RadiographImage& r = *m().pCurRadiograph;
    ASSERT_EQ(r.nWidth, 2);
    ASSERT_EQ(r.nHeight, 3);
    EXPECT_EQ(Sample(r, 0, 2), 128 * 257);
    EXPECT_EQ(Sample(r, 0, 0), 130 * 257);
    EXPECT_EQ(Sample(r, 1, 0), 255 * 257);
    EXPECT_EQ(r.nMaxValue, 65535);
    EXPECT_EQ(m().pCurSection->nRadiographs, 1);
    EXPECT_FALSE(r.hBitmap.empty());
}

TEST_F(TiffReaderTest, GreyAndPalettePhotographsAreShownInColour) {
    // Grey: each sample on all three colours.
    ASSERT_EQ(Read(ImageKind::Optical, Image(2, 2, 8, 1, {10, 20, 30, 40}).bytes()), 1);
    EXPECT_EQ(Pixel(*m().pCurOptical, 0, 0), 0x0A0A0Au);
    EXPECT_EQ(Pixel(*m().pCurOptical, 1, 1), 0x282828u);
    // Palette: the colour map's high bytes.
    Tiff t = Image(2, 2, 8, 1, {0, 1, 2, 255});
    Find(t, 262)->value = 3;
    // A TIFF colour map holds all reds first, then all greens, then all blues, 256 values of 16
    // bits each. The green of index 2 is therefore at 256 + 2, and its 0x8000 shows as 0x80.
    std::vector<uint16_t> map(3 * 256, 0);
    map[1] = 0xFF00;          // index 1: red
    map[256 + 2] = 0x8000;    // index 2: half green
    map[512 + 255] = 0x4000;  // index 255: quarter blue
    t.entries.push_back({320, kShort, 3 * 256, 0, Le16Array(map)});
    // TIFF asks for directory entries in ascending order of their tags, and push_back has put tag
    // 320 at the end regardless of its neighbours.
    std::sort(t.entries.begin(), t.entries.end(),
              [](const Entry& a, const Entry& b) { return a.tag < b.tag; });
    ASSERT_EQ(Read(ImageKind::Optical, t.bytes()), 1);
    const OpticalImage& o = *m().pCurOptical;
    EXPECT_EQ(Pixel(o, 0, 0), 0u);
    EXPECT_EQ(Pixel(o, 1, 0), 0xFF0000u);
    EXPECT_EQ(Pixel(o, 0, 1), 0x008000u);
    EXPECT_EQ(Pixel(o, 1, 1), 0x000040u);
}

// The second and third offset point to places without pixel data, yet the last sample, 6, must
// arrive. All rows are thus read on from the first offset as one run, and files whose strips do
// not follow each other are not covered here.
TEST_F(TiffReaderTest, OnlyTheFirstStripOffsetIsUsed) {
    std::vector<uint16_t> s = {1, 2, 3, 4, 5, 6};
    Tiff t = Image(2, 3, 16, 1, Bytes16(s));
    *Find(t, 273) = {273, kLong, 3, 0, Le32Array({Tiff::kPixelOffset, 9999, 0})};
    ASSERT_EQ(Read(ImageKind::Radiograph, t.bytes()), 1);
    EXPECT_EQ(Sample(*m().pCurRadiograph, 2, 0), 6);
    // SHORT arrays give their first 16-bit item; the directory may name tags in any order.
    *Find(t, 273) = {273, kShort, 3, 0, Le16Array({uint16_t(Tiff::kPixelOffset), 1, 1})};
    // Breaks the ascending order of the tags, so the reader has to search the whole directory
    // instead of stopping at the first larger tag.
    std::swap(t.entries[0], t.entries[5]);
    ASSERT_EQ(Read(ImageKind::Radiograph, t.bytes()), 1);
    EXPECT_EQ(Sample(*m().pCurRadiograph, 2, 0), 6);
}

// Without the two tags the file counts as uncompressed with one sample per pixel, the TIFF
// defaults. The second read keeps them absent and adds the planar layout, which the refusal table
// rejects for three samples.
TEST_F(TiffReaderTest, AbsentCompressionAndSamplesPerPixelTakeTheDefaults) {
    Tiff t = Image(2, 2, 16, 1, Bytes16({1, 2, 3, 4}));
    Remove(t, 259);
    Remove(t, 277);
    EXPECT_EQ(Read(ImageKind::Radiograph, t.bytes()), 1);
    EXPECT_TRUE(ui_.messages.empty());
    // PlanarConfiguration 2 is the same layout when there is one sample.
    t.entries.push_back({284, kShort, 1, 2, {}});
    EXPECT_EQ(Read(ImageKind::Radiograph, t.bytes()), 1);
}

// The image keeps its full size of 5 x 7, but only 4 columns and 6 rows are filled; column 4 and
// row 6 stay black. Length is at least width, so nothing is turned.
TEST_F(TiffReaderTest, UprightPhotographKeepsRowsAndDropsTheOddLastRowAndColumn) {
    ASSERT_EQ(Read(ImageKind::Optical, Image(5, 7, 8, 3, PositionPixels(5, 7)).bytes()), 1);
    const OpticalImage& o = *m().pCurOptical;
    ASSERT_EQ(o.nWidth, 5);
    ASSERT_EQ(o.nHeight, 7);
    for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 5; ++x) {
            const uint32_t want = (x == 4 || y == 6) ? 0 : (uint32_t(y) << 16 | uint32_t(x) << 8 | 7);
            EXPECT_EQ(Pixel(o, x, y), want) << x << "," << y;
            // The display bitmap holds one 32-bit value per pixel with the top byte set and no row
            // padding, so its index uses the plain width and not the DIB stride.
            EXPECT_EQ(o.hBitmap.bits[std::size_t(y) * 5 + x], 0xFF000000u | want);
        }
    EXPECT_EQ(std::memcmp(DibBits(o.hDib), o.pPixels.data(), o.pPixels.size()), 0);
    EXPECT_EQ(o.nLastRow, 6);
    EXPECT_EQ(o.nLastCol, 4);
    EXPECT_EQ(o.nUpper, 256);
    EXPECT_EQ(o.nFirstRow, 0);
    EXPECT_EQ(m().display.bRecalcPlots, 1);
    EXPECT_EQ(ui_.invalidations, 1);
    // The unused odd last row need not be in the file.
    EXPECT_EQ(Read(ImageKind::Optical, StripAtEnd(Image(4, 5, 8, 3, PositionPixels(4, 5)), 48)), 1);
}

// The image is wider than long, so it is turned and comes out 1 wide and 4 high. It is black
// throughout, yet the read succeeds.
TEST_F(TiffReaderTest, AOneRowPhotographReadsNoPixels) {
    // Rows are read while r < 1 rounded down to even: none, so not even the strip offset matters.
    Tiff t = Image(4, 1, 8, 3, std::vector<uint8_t>(12, 9));
    // Points far past the end of the file; with rows to read, such an offset gets the file
    // refused.
    Find(t, 273)->value = 0xFFFFFF00u;
    ASSERT_EQ(Read(ImageKind::Optical, t.bytes()), 1);
    const OpticalImage& o = *m().pCurOptical;
    EXPECT_EQ(o.nWidth, 1);
    EXPECT_EQ(o.nHeight, 4);
    for (int y = 0; y < 4; ++y) {
        EXPECT_EQ(Pixel(o, 0, y), 0u);
        EXPECT_EQ(o.hBitmap.bits[std::size_t(y)], 0xFF000000u);
    }
}

// Column x is file row x, and row y is file column 5 - y. The top left pixel comes from row 0,
// column 5, and must be 0x000507. Both sizes are even, so no pixel is dropped.
TEST_F(TiffReaderTest, LyingPhotographIsTurnedCounterClockwise) {
    // 6 wide, 4 long: 4 wide, 6 high; the file's last column is the top row.
    ASSERT_EQ(Read(ImageKind::Optical, Image(6, 4, 8, 3, PositionPixels(6, 4)).bytes()), 1);
    const OpticalImage& o = *m().pCurOptical;
    ASSERT_EQ(o.nWidth, 4);
    ASSERT_EQ(o.nHeight, 6);
    for (int y = 0; y < 6; ++y)
        for (int x = 0; x < 4; ++x) EXPECT_EQ(Pixel(o, x, y), uint32_t(x) << 16 | uint32_t(5 - y) << 8 | 7);
}

TEST_F(TiffReaderTest, SixteenBitPhotographShowsTheHighByte) {
    ASSERT_EQ(Read(ImageKind::Optical, Image(2, 2, 16, 3, PositionPixels(2, 2, 2)).bytes()), 1);
    EXPECT_EQ(Pixel(*m().pCurOptical, 1, 1), 0x010107u);
    EXPECT_EQ(Pixel(*m().pCurOptical, 1, 0), 0x000107u);
}

TEST_F(TiffReaderTest, TallPhotographsAreHalvedUntilTheyFit) {
    struct Case {
        uint32_t width, length;
        int32_t nWidth, nHeight;
        uint32_t f;
    };
    // The size is halved until the longer side is at most 8192: 20000 becomes 10000 and then 5000,
    // so f is 4, and the other side shrinks with it, 12 / 4 = 3. With 16390 rows, f is 4 and the
    // height is 4097, so the last row index is 4096, while file row 16388 would map to 4097.
    const Case cases[] = {
        {12, 9000, 6, 4500, 2},   // one halving
        {12, 20000, 3, 5000, 4},  // f = 4
        {8, 16390, 2, 4097, 4},   // rows 16388 / 4 = 4097 would fall one past the bitmap
        {16390, 6, 1, 4097, 4},   // lying: the columns likewise
        {20000, 12, 3, 5000, 4},  // lying: 5000 high, 3 wide
        {10, 8192, 10, 8192, 1},  // exactly the limit: unchanged
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.length);
        // Red and green together hold the full row number here, because PositionPixels would
        // repeat itself after 256 rows. The column is still known only modulo 256.
        std::vector<uint8_t> px(std::size_t(c.width) * c.length * 3);
        for (uint32_t r = 0; r < c.length; ++r)
            for (uint32_t i = 0; i < c.width; ++i) {
                uint8_t* p = &px[(std::size_t(r) * c.width + i) * 3];
                p[0] = uint8_t(r / 256);
                p[1] = uint8_t(r);
                p[2] = uint8_t(i);
            }
        ASSERT_EQ(Read(ImageKind::Optical, Image(c.width, c.length, 8, 3, px).bytes()), 1);
        const OpticalImage& o = *m().pCurOptical;
        ASSERT_EQ(o.nWidth, c.nWidth);
        ASSERT_EQ(o.nHeight, c.nHeight);
        const bool lying = c.length < c.width;
        // Pixel (x, y) comes from file row r and column i.
        for (int y = 0; y < o.nHeight; y += 97)
            for (int x = 0; x < o.nWidth; ++x) {
                // Halving picks single pixels and does not average, so a kept pixel equals exactly
                // one file pixel. For 20000 x 12 the top row comes from column 4999 * 4 = 19996,
                // not from the last column, 19999.
                const uint32_t r = lying ? uint32_t(x) * c.f : uint32_t(y) * c.f;
                const uint32_t i = lying ? uint32_t(o.nHeight - 1 - y) * c.f : uint32_t(x) * c.f;
                if (r >= (c.length & ~1u) || i >= (c.width & ~1u)) continue;
                EXPECT_EQ(Pixel(o, x, y), (r / 256) << 16 | (r & 0xFF) << 8 | (i & 0xFF)) << x << "," << y;
            }
    }
}

// Photographs just over the halving limit, larger than the head the reader
// reads first: with the directory at the front the pixels pass through a
// band and the buffer the model keeps holds only the head, with it at the
// end the whole file is read; both give the same images.
TEST_F(TiffReaderTest, HalvedPhotographWithItsDirectoryFirstReadsOnlyItsKeptRows) {
    struct Case {
        uint32_t width, length;
        uint16_t bits;
    };
    const Case cases[] = {{8200, 6, 8}, {4, 8200, 8}, {2, 8200, 16}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.length << "x" << c.bits);
        const std::size_t rowBytes = std::size_t(c.width) * 3 * (c.bits / 8);
        std::vector<uint8_t> px(rowBytes * c.length);
        // A fixed seed gives the same noise in every run, and noise makes a shifted row or column
        // show up where a regular pattern might hide it. The top byte is used because the low bits
        // of such a generator repeat after short periods.
        uint32_t s = 0x9E3779B9u;
        for (uint8_t& b : px) {
            s = s * 1664525u + 1013904223u;
            b = uint8_t(s >> 24);
        }
        Tiff t = Image(c.width, c.length, c.bits, 3, px);
        ASSERT_EQ(Read(ImageKind::Optical, t.bytes()), 1);
        const OpticalImage& o = *m().pCurOptical;
        // The results are copied because o refers to the model's own image, which is freed and
        // filled again by the second read.
        const std::vector<uint8_t> pixels(o.pPixels.data(), o.pPixels.data() + o.pPixels.size());
        const std::vector<uint8_t> dib(DibBits(o.hDib), DibBits(o.hDib) + pixels.size());
        const std::vector<uint32_t> shown(o.hBitmap.bits.data(),
                                          o.hBitmap.bits.data() + o.hBitmap.bits.size());
        const int32_t nWidth = o.nWidth, nHeight = o.nHeight;

        EXPECT_GE(m().pReadBuffer.size(), t.bytes().size());

        // Drops the buffer of the first read, so that the size checked at the end of the loop
        // belongs to the second one.
        m().pReadBuffer.release();
        SetUp();
        t.directoryFirst = true;
        ASSERT_EQ(Read(ImageKind::Optical, t.bytes()), 1);
        EXPECT_TRUE(ui_.messages.empty());
        ASSERT_EQ(o.nWidth, nWidth);
        ASSERT_EQ(o.nHeight, nHeight);
        EXPECT_EQ(std::vector<uint8_t>(o.pPixels.data(), o.pPixels.data() + o.pPixels.size()), pixels);
        EXPECT_EQ(std::vector<uint8_t>(DibBits(o.hDib), DibBits(o.hDib) + pixels.size()), dib);
        EXPECT_EQ(std::vector<uint32_t>(o.hBitmap.bits.data(), o.hBitmap.bits.data() + o.hBitmap.bits.size()),
                  shown);
        EXPECT_LE(m().pReadBuffer.size(), FileBytes::kHeadBytes);
    }
}

// Images of more file rows than one read band holds (about 4 MB), the last
// band short and not a whole number of eight-row tiles: every pixel lands
// where one read of the whole file puts it. The radiograph's samples are all
// above 32768 but one in its last band, so the offset-binary guess the first
// row makes is undone at the end.
TEST_F(TiffReaderTest, ImagesOfManyReadBandsAreReadWhole) {
    {
        // Bands come in whole groups of eight rows: 4 MB hold 29 rows of 140000 bytes, rounded
        // down to 24. The 61 rows thus split into 24, 24 and 13.
        const uint32_t samples = 70000, rows = 61;  // 140 KB a row: bands of 24 rows
        std::vector<uint16_t> v(std::size_t(samples) * rows);
        for (uint32_t r = 0; r < rows; ++r)
            for (uint32_t i = 0; i < samples; ++i)
                v[std::size_t(r) * samples + i] = uint16_t(33000 + (r * 7 + i) % 9000);
        // One low sample in row 60, inside the third band, rules out offset-binary data after two
        // bands have already been handled. All samples must then equal the file's, and the maximum
        // stays 33000 + 8999 = 41999.
        v[std::size_t(60) * samples + 5] = 100;
        Tiff t = Image(samples, rows, 16, 1, Bytes16(v));
        t.directoryFirst = true;
        ASSERT_EQ(Read(ImageKind::Radiograph, t.bytes()), 1);
        const RadiographImage& r = *m().pCurRadiograph;
        ASSERT_EQ(r.nWidth, int32_t(rows));
        ASSERT_EQ(r.nHeight, int32_t(samples));
        EXPECT_EQ(r.nMaxValue, 33000 + 8999);
        // One flag stands for some 4.3 million comparisons and also stops the loops at the first
        // difference.
        bool same = true;
        for (uint32_t fr = 0; fr < rows && same; ++fr)
            for (uint32_t i = 0; i < samples && same; ++i)
                same = Sample(r, int(fr), int(samples - 1 - i)) == v[std::size_t(fr) * samples + i];
        EXPECT_TRUE(same);
        EXPECT_LE(m().pReadBuffer.size(), FileBytes::kHeadBytes);
    }
    struct Case {
        uint32_t width, length;
        int step;  // kept file rows and columns: 1 or halved
    };
    for (const Case c : {Case{1800, 1900, 1}, Case{8400, 702, 2}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.length);
        Tiff t = Image(c.width, c.length, 8, 3, PositionPixels(c.width, c.length));
        t.directoryFirst = true;
        ASSERT_EQ(Read(ImageKind::Optical, t.bytes()), 1);
        const OpticalImage& o = *m().pCurOptical;
        const bool lying = c.length < c.width;
        // Only an image at full size loses an odd last row or column. With step 2 the mask is ~0
        // and changes nothing, so 702 rows give 351 kept rows, an odd number.
        const int keptRows = int(c.length / c.step) & ~(c.step == 1 ? 1 : 0);
        const int keptCols = int(c.width / c.step) & ~(c.step == 1 ? 1 : 0);
        ASSERT_EQ(o.nHeight, lying ? keptCols : keptRows);
        bool same = true;
        for (int k = 0; k < keptRows && same; ++k)
            for (int j = 0; j < keptCols && same; ++j) {
                const uint32_t want =
                    uint32_t(uint8_t(k * c.step)) << 16 | uint32_t(uint8_t(j * c.step)) << 8 | 7u;
                same = (lying ? Pixel(o, k, o.nHeight - 1 - j) : Pixel(o, j, k)) == want;
                if (!same) ADD_FAILURE() << "kept row " << k << ", column " << j;
            }
        EXPECT_EQ(std::memcmp(DibBits(o.hDib), o.pPixels.data(), o.pPixels.size()), 0);
    }
}

// For a halved photograph the file must hold all its rows, even those that are skipped. This
// differs from the odd last row of an image at full size, which may be absent.
TEST_F(TiffReaderTest, HalvedPhotographCutShortInItsRowsIsRefused) {
    for (uint32_t width : {8200u, 4u}) {
        const uint32_t length = width == 4 ? 8200 : 6;
        Tiff t = Image(width, length, 8, 3, std::vector<uint8_t>(std::size_t(width) * length * 3, 0x40));
        t.directoryFirst = true;
        const std::vector<uint8_t> whole = t.bytes();
        // The first cut removes three whole rows and five bytes of the row before. In the image of
        // 8200 rows that is row 8196, again an even one and so kept; the second cut removes a
        // single byte from an odd row.
        const std::size_t rowBytes = std::size_t(width) * 3;
        // Inside kept row 2, and inside the last row, which is not kept.
        for (std::size_t cut : {whole.size() - 3 * rowBytes - 5, whole.size() - 1}) {
            SCOPED_TRACE(testing::Message() << width << " cut at " << cut);
            SetUp();
            EXPECT_EQ(Read(ImageKind::Optical, std::vector<uint8_t>(whole.begin(), whole.begin() + cut)), 0);
            ASSERT_EQ(ui_.messages.size(), 1u);
            EXPECT_EQ(ui_.messages[0].text, "Error reading Tiff file");
            EXPECT_TRUE(m().pCurOptical->pPixels.empty());
        }
    }
}

TEST_F(TiffReaderTest, FolderLabelAndLastFolder) {
    // With the backslash the second row makes 48 + 1 + 14 = 63 characters, which still fit; one
    // more and the label falls back to the folder alone, itself cut to 63. A radiograph replaces
    // an existing label, while a photograph keeps it.
    struct Case {
        std::string folder;
        std::string file;
        ImageKind kind;
        std::string before;  // szFileName before the read
        std::string label;
    };
    const std::string f48(48, 'a'), f49(49, 'b'), f70(70, 'c');
    const Case cases[] = {
        {"Sec3", "radiograph.tif", ImageKind::Radiograph, "", "Sec3\\radiograph.tif"},
        {f48, "radiograph.tif", ImageKind::Radiograph, "old", f48 + "\\radiograph.tif"},  // 62 characters
        {f49, "radiograph.tif", ImageKind::Radiograph, "", f49},                          // 63: folder alone
        {f70, "optical.tif", ImageKind::Optical, "", f70.substr(0, 63)},
        {"Sec4", "optical.tif", ImageKind::Optical, "kept", "kept"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        SetUp();
        std::filesystem::create_directories(dir_.file(c.folder));
        const std::string path = dir_.file(c.folder + "/" + c.file);
        WriteBytes(path, c.kind == ImageKind::Optical ? Image(2, 2, 8, 3, PositionPixels(2, 2)).bytes()
                                                      : Image(2, 2, 16, 1, Bytes16({1, 2, 3, 4})).bytes());
        SetText(m().pCurSection->szFileName, c.before);
        // Read is not used here, because it writes to a fixed name in the top folder and the label
        // depends on the folder.
        FakeUi ui;
        EXPECT_EQ(ReadTiffPath(m(), ui, c.kind, path), 1);
        EXPECT_EQ(std::string(m().pCurSection->szFileName), c.label);
        EXPECT_EQ(std::string(m().defaults.szLastFolder), dir_.file(c.folder));
    }
}

// The result is 1 although nothing was read, so a caller cannot take 1 as proof of a new image.
// The last folder is updated all the same, while the section's label and count stay.
TEST_F(TiffReaderTest, AFileThatCannotBeOpenedIsNotAnError) {
    SetText(m().pCurSection->szFileName, "before");
    FakeUi ui;
    EXPECT_EQ(ReadTiffPath(m(), ui, ImageKind::Radiograph, dir_.file("missing.tif")), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(std::string(m().defaults.szLastFolder), dir_.path());
    EXPECT_STREQ(m().pCurSection->szFileName, "before");
    EXPECT_EQ(m().pCurSection->nRadiographs, 0);
}

TEST_F(TiffReaderTest, DialogRequestAndCancel) {
    // The dialog is expected to open in this folder. No answer is queued for the first call, which
    // stands for a cancelled dialog: it returns 0 and shows no message.
    SetText(m().defaults.szLastFolder, dir_.path());
    FakeUi ui;
    EXPECT_EQ(ReadTiffFile(m(), ui, ImageKind::Radiograph), 0);
    ASSERT_EQ(ui.openFileRequests.size(), 1u);
    // The reference points into the list of recorded requests, which the second dialog extends, so
    // it is used only before that call.
    const OpenFileRequest& q = ui.openFileRequests[0];
    EXPECT_EQ(q.title, "Open TIFF file");
    ASSERT_EQ(q.filters.size(), 3u);
    // PNG and JPEG images are read too; the first filter shows them beside the TIFFs.
    EXPECT_EQ(q.filters[0], std::make_pair(std::string("Images (*.tif *.tiff *.png *.jpg *.jpeg)"),
                                           std::string("*.tif *.tiff *.png *.jpg *.jpeg")));
    EXPECT_EQ(q.filters[1], std::make_pair(std::string("TIFF files (*.tif)"), std::string("*.tif")));
    EXPECT_EQ(q.filters[2], std::make_pair(std::string("All files (*.*)"), std::string("*.*")));
    EXPECT_EQ(q.initialFolder, dir_.path());
    EXPECT_EQ(q.initialName, "radiograph.tif");
    EXPECT_TRUE(ui.messages.empty());

    const std::string path = Write(Image(2, 2, 8, 3, PositionPixels(2, 2)).bytes(), "optical.tif");
    ui.openFileAnswers.push_back(path);
    EXPECT_EQ(ReadTiffFile(m(), ui, ImageKind::Optical), 1);
    EXPECT_EQ(ui.openFileRequests.back().initialName, "optical.tif");
    EXPECT_EQ(m().pCurOptical->nWidth, 2);
    EXPECT_EQ(ui.cursors.front(), CursorKind::Wait);
    EXPECT_EQ(ui.cursors.back(), CursorKind::Arrow);
}

TEST_F(TiffReaderTest, ASecondPhotographReplacesTheFirst) {
    ASSERT_EQ(Read(ImageKind::Optical, Image(4, 8, 8, 3, PositionPixels(4, 8)).bytes()), 1);
    // A value set by hand between the reads; the second photograph must bring it back to 0 rather
    // than inherit the setting of the first.
    m().pCurOptical->nLower = 30;
    ASSERT_EQ(Read(ImageKind::Optical, Image(2, 2, 8, 3, PositionPixels(2, 2)).bytes()), 1);
    EXPECT_EQ(m().pCurOptical->nHeight, 2);
    EXPECT_EQ(m().pCurOptical->nLower, 0);
    EXPECT_EQ(m().pCurOptical->hBitmap.bits.size(), 4u);
}

}  // namespace
