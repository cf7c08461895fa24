// Files outside the hand-written reader's subset, read through libtiff: each
// layout that tiffcp writes from an uncompressed original gives the image the
// original gives; what neither reads is refused with the reader's message and
// a second line that names the file and says why.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

#include "input/tiff_reader.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"
#include "tiff_builder.h"

using namespace tiffbuild;

namespace {

bool HaveTiffcp() { return std::system("command -v tiffcp >/dev/null 2>&1") == 0; }

class TiffLibraryTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        model_ = std::make_unique<Model>();
        AllocateModel(*model_);
    }
    static void TearDownTestSuite() { model_.reset(); }
    void SetUp() override { Clear(); }
    void Clear() {
        FreeImages(*model_);
        ClearModel(*model_);
    }
    Model& m() { return *model_; }

    // The original, converted by tiffcp with `options`.
    std::string Convert(const std::string& original, const std::string& options, const std::string& name) {
        const std::string out = dir_.file(name);
        const std::string cmd = "tiffcp " + options + " '" + original + "' '" + out + "' 2>/dev/null";
        if (std::system(cmd.c_str()) != 0) return {};
        return out;
    }
    int Read(ImageKind kind, const std::string& path) {
        ui_ = FakeUi{};
        return ReadTiffPath(m(), ui_, kind, path);
    }
    // Reads the original, first converted by tiffcp when there are options,
    // as a radiograph that loads without a message and is w file samples by
    // l file rows.
    void ReadRadiograph(const std::string& original, const char* options, uint32_t w, uint32_t l) {
        const std::string path = *options ? Convert(original, options, "converted.tif") : original;
        ASSERT_FALSE(path.empty());
        Clear();
        ASSERT_EQ(Read(ImageKind::Radiograph, path), 1);
        ASSERT_TRUE(ui_.messages.empty()) << ui_.messages[0].text;
        ASSERT_EQ(m().pCurRadiograph->nWidth, int32_t(l));
        ASSERT_EQ(m().pCurRadiograph->nHeight, int32_t(w));
    }

    static std::unique_ptr<Model> model_;
    TempDir dir_;
    FakeUi ui_;
};
std::unique_ptr<Model> TiffLibraryTest::model_;

// A value of every sample that differs from its neighbours.
std::vector<uint8_t> Pattern(std::size_t bytes) {
    std::vector<uint8_t> b(bytes);
    uint32_t s = 0x2545F491u;
    for (std::size_t i = 0; i < bytes; ++i) {
        s = s * 1103515245u + 12345u;
        b[i] = uint8_t((i / 7) ^ (s >> 27));  // runs for PackBits, noise for the rest
    }
    return b;
}

std::vector<uint16_t> Samples(const RadiographImage& r) {
    return {r.pSamples.data(), r.pSamples.data() + r.pSamples.size()};
}
std::vector<uint8_t> Pixels(const OpticalImage& o) {
    return {o.pPixels.data(), o.pPixels.data() + o.pPixels.size()};
}

struct Layout {
    const char* options;
    bool lossy;
};
const Layout kLayouts[] = {
    {"-c lzw", false},
    {"-c zip", false},
    {"-c packbits", false},
    {"-B -c none", false},
    {"-8 -c none", false},
    {"-B -8 -c lzw", false},
    {"-c lzw:2", false},
    {"-c zip -r 3", false},
    {"-B -c packbits -r 1", false},
    {"-t -w 16 -l 16 -c none", false},
    {"-B -t -w 32 -l 16 -c lzw", false},
    {"-p separate -c none", false},
    {"-p separate -c zip -r 5", false},
    {"-8 -p separate -t -w 16 -l 16 -c packbits", false},
};

TEST_F(TiffLibraryTest, EveryLayoutGivesTheImageOfTheUncompressedOriginal) {
    if (!HaveTiffcp()) VORDA_SKIP_MISSING("tiffcp (libtiff-tools) not installed");
    struct Original {
        const char* name;
        ImageKind kind;
        Tiff tiff;
    };
    const Original originals[] = {
        {"16-bit radiograph", ImageKind::Radiograph, Image(37, 21, 16, 1, Pattern(2 * 37 * 21))},
        {"8-bit RGB photograph", ImageKind::Optical, Image(23, 40, 8, 3, Pattern(3 * 23 * 40))},
        {"16-bit RGB lying photograph", ImageKind::Optical, Image(41, 18, 16, 3, Pattern(6 * 41 * 18))},
        {"8-bit grey photograph", ImageKind::Optical, Image(18, 30, 8, 1, Pattern(18 * 30))},
    };
    for (const Original& o : originals) {
        const std::string original = dir_.file("original.tif");
        WriteBytes(original, o.tiff.bytes());
        // The uncompressed little-endian original: the hand-written reader
        // reads the RGB ones and the radiograph, libtiff the grey one.
        Clear();
        ASSERT_EQ(Read(o.kind, original), 1) << o.name;
        ASSERT_TRUE(ui_.messages.empty()) << ui_.messages[0].text;
        const auto samples = Samples(*m().pCurRadiograph);
        const auto pixels = Pixels(*m().pCurOptical);
        const int32_t w =
            o.kind == ImageKind::Radiograph ? m().pCurRadiograph->nWidth : m().pCurOptical->nWidth;
        for (const Layout& l : kLayouts) {
            SCOPED_TRACE(std::string(o.name) + ", tiffcp " + l.options);
            // tiffcp writes separate planes of 8-bit colour only.
            if (std::strstr(l.options, "-p separate") && !std::strstr(o.name, "8-bit RGB")) continue;
            const std::string path = Convert(original, l.options, "converted.tif");
            ASSERT_FALSE(path.empty());
            Clear();
            ASSERT_EQ(Read(o.kind, path), 1);
            ASSERT_TRUE(ui_.messages.empty()) << ui_.messages[0].text;
            if (o.kind == ImageKind::Radiograph) {
                EXPECT_EQ(m().pCurRadiograph->nWidth, w);
                EXPECT_EQ(Samples(*m().pCurRadiograph), samples);
                EXPECT_FALSE(m().pCurRadiograph->hBitmap.empty());
            } else {
                EXPECT_EQ(m().pCurOptical->nWidth, w);
                EXPECT_EQ(Pixels(*m().pCurOptical), pixels);
                EXPECT_FALSE(m().pCurOptical->hBitmap.empty());
            }
        }
    }
}

// A float radiograph is scaled from its range: the smallest value 0, the
// largest 65535, whatever the layout.
TEST_F(TiffLibraryTest, FloatRadiographIsScaledFromItsRange) {
    if (!HaveTiffcp()) VORDA_SKIP_MISSING("tiffcp (libtiff-tools) not installed");
    const uint32_t w = 5, l = 4;
    std::vector<float> v(w * l, 0.25f);
    v[0] = -2.0f;  // file row 0, sample 0: the smallest
    v[7] = 6.0f;   // row 1, sample 2: the largest
    v[13] = 2.0f;  // row 2, sample 3: halfway
    v[19] = std::nanf("");
    std::vector<uint8_t> bytes(v.size() * 4);
    std::memcpy(bytes.data(), v.data(), bytes.size());
    Tiff t = Image(w, l, 32, 1, bytes);
    t.entries.push_back({339, kShort, 1, 3, {}});  // SampleFormat: IEEE float
    const std::string original = dir_.file("float.tif");
    WriteBytes(original, t.bytes());
    for (const char* options : {"", "-c lzw", "-B -c zip"}) {
        SCOPED_TRACE(options);
        ASSERT_NO_FATAL_FAILURE(ReadRadiograph(original, options, w, l));
        const RadiographImage& r = *m().pCurRadiograph;
        auto at = [&](uint32_t row, uint32_t i) { return r.pSamples[(w - 1 - i) * l + row]; };
        EXPECT_EQ(at(0, 0), 0);
        EXPECT_EQ(at(1, 2), 65535);
        EXPECT_EQ(at(2, 3), 32768);  // (2 + 2) / 8 * 65535, rounded
        EXPECT_EQ(at(0, 1), 18432);  // (0.25 + 2) / 8 * 65535, rounded down
        EXPECT_EQ(at(3, 4), 0);      // not a number
        EXPECT_EQ(r.nMaxValue, 65535);
    }
}

// 8-bit grey samples are widened (times 257), whether the strips are decoded
// one after another or on several threads, and the record says so.
TEST_F(TiffLibraryTest, EightBitRadiographIsWidenedAndNoted) {
    if (!HaveTiffcp()) VORDA_SKIP_MISSING("tiffcp (libtiff-tools) not installed");
    const uint32_t w = 19, l = 23;
    const std::vector<uint8_t> samples = Pattern(w * l);
    const std::string original = dir_.file("grey8.tif");
    WriteBytes(original, Image(w, l, 8, 1, samples).bytes());
    for (const char* options : {"", "-c lzw", "-c lzw -r 2", "-B -c zip -r 3", "-c packbits -r 1"}) {
        SCOPED_TRACE(options);
        ASSERT_NO_FATAL_FAILURE(ReadRadiograph(original, options, w, l));
        const RadiographImage& r = *m().pCurRadiograph;
        EXPECT_EQ(r.bWidenedFrom8Bit, 1);
        for (uint32_t row = 0; row < l; ++row)
            for (uint32_t i = 0; i < w; ++i)
                ASSERT_EQ(r.pSamples[(w - 1 - i) * l + row], samples[row * w + i] * 257) << row << ", " << i;
    }
}

// JPEG is lossy: the photograph is near its original.
TEST_F(TiffLibraryTest, JpegCompressedPhotographIsNearItsOriginal) {
    if (!HaveTiffcp()) VORDA_SKIP_MISSING("tiffcp (libtiff-tools) not installed");
    // Smooth, so that JPEG keeps it close.
    std::vector<uint8_t> px;
    for (int r = 0; r < 48; ++r)
        for (int i = 0; i < 32; ++i)
            for (int c = 0; c < 3; ++c) px.push_back(uint8_t(20 + 2 * r + 2 * i + 20 * c));
    const std::string original = dir_.file("original.tif");
    WriteBytes(original, Image(32, 48, 8, 3, px).bytes());
    ASSERT_EQ(Read(ImageKind::Optical, original), 1);
    const auto pixels = Pixels(*m().pCurOptical);
    for (const char* options : {"-c jpeg:95", "-c jpeg:90 -B"}) {
        SCOPED_TRACE(options);
        const std::string path = Convert(original, options, "jpeg.tif");
        ASSERT_FALSE(path.empty());
        Clear();
        ASSERT_EQ(Read(ImageKind::Optical, path), 1);
        ASSERT_TRUE(ui_.messages.empty()) << ui_.messages[0].text;
        const auto got = Pixels(*m().pCurOptical);
        ASSERT_EQ(got.size(), pixels.size());
        int worst = 0;
        for (std::size_t k = 0; k < got.size(); ++k) worst = std::max(worst, std::abs(got[k] - pixels[k]));
        EXPECT_LE(worst, 12);
    }
}

// Slots the samples do not suit: the reader's message, then the file and
// the reason; a refusal of the hand-written reader's own stays one line.
TEST_F(TiffLibraryTest, WhatNeitherReadsGetsTwoLines) {
    if (!HaveTiffcp()) VORDA_SKIP_MISSING("tiffcp (libtiff-tools) not installed");
    const std::string grey = dir_.file("grey.tif");
    WriteBytes(grey, Image(32, 32, 16, 1, Pattern(2 * 32 * 32)).bytes());
    const std::string rgb = dir_.file("rgb.tif");
    WriteBytes(rgb, Image(32, 32, 8, 3, Pattern(3 * 32 * 32)).bytes());
    struct Case {
        std::string path;
        ImageKind kind;
        const char* first;
        const char* second;
    };
    const Case cases[] = {
        {Convert(rgb, "-t -w 16 -l 16", "tiled.tif"), ImageKind::Radiograph,
         "Expected 1 Sample per Pixel for Radiograph file", nullptr},
        {Convert(rgb, "-c lzw", "rgb-lzw.tif"), ImageKind::Radiograph,
         "Cannot read compressed files at present",
         "rgb-lzw.tif: LZW-compressed 8-bit RGB, 32 \u00d7 32 \u2014 a radiograph needs one grey sample of 8 "
         "or 16 bits, or a 32-bit float, per pixel"},
        {Convert(grey, "-B", "big.tif"), ImageKind::Radiograph, nullptr, nullptr},
        {Convert(rgb, "-B -t -w 16 -l 16", "big-rgb.tif"), ImageKind::Radiograph,
         "This file was not version 4.2",
         "big-rgb.tif: big-endian tiled uncompressed 8-bit RGB, 32 \u00d7 32 \u2014 a radiograph needs one "
         "grey "
         "sample of 8 or 16 bits, or a 32-bit float, per pixel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        ASSERT_FALSE(c.path.empty());
        Clear();
        if (!c.first) {
            EXPECT_EQ(Read(c.kind, c.path), 1);  // the control: big-endian grey is read
            continue;
        }
        EXPECT_EQ(Read(c.kind, c.path), 0);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_EQ(ui_.messages[0].text, c.second ? std::string(c.first) + "\n" + c.second : c.first);
        EXPECT_EQ(m().pCurSection->nRadiographs, 0);
        EXPECT_TRUE(m().pCurRadiograph->pSamples.empty());
        EXPECT_TRUE(m().pCurOptical->pPixels.empty());
    }
}

TEST_F(TiffLibraryTest, JpegFileNamedTifIsRefusedInTwoLines) {
    const std::vector<uint8_t> jpeg = {0xFF, 0xD8, 0xFF, 0xE0, 0, 16, 'J', 'F', 'I',
                                       'F',  0,    1,    1,    0, 0,  1,   0,   1};
    const std::string path = dir_.file("radiograph.tif");
    WriteBytes(path, jpeg);
    SetText(m().pCurSection->szFileName, "kept");
    EXPECT_EQ(Read(ImageKind::Radiograph, path), 0);
    ASSERT_EQ(ui_.messages.size(), 1u);
    EXPECT_EQ(ui_.messages[0].text,
              "This file was not version 4.2\nradiograph.tif: JPEG data in a file named .tif");
    EXPECT_EQ(ui_.messages[0].caption, kSystemCaption);
    EXPECT_STREQ(m().pCurSection->szFileName, "kept");
    // A PNG likewise.
    WriteBytes(path, {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13});
    EXPECT_EQ(Read(ImageKind::Optical, path), 0);
    EXPECT_EQ(ui_.messages.at(0).text,
              "This file was not version 4.2\nradiograph.tif: PNG data in a file named .tif");
}

// Sets the value of a SHORT or LONG entry of a little-endian file's first directory.
void Patch(std::vector<uint8_t>& b, uint16_t tag, uint32_t value) {
    const uint32_t ifd = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    const int n = b[ifd] | b[ifd + 1] << 8;
    for (int e = 0; e < n; ++e) {
        uint8_t* p = &b[ifd + 2 + 12 * e];
        if ((p[0] | p[1] << 8) != tag) continue;
        p[2] = 4;  // LONG
        p[3] = 0;
        Set32(b, ifd + 2 + 12 * e + 8, value);
    }
}

// A small Deflate strip claiming gigabytes is refused before its memory is
// asked for, and so is an image larger than a radiograph may be.
TEST_F(TiffLibraryTest, DecompressionBombIsRefusedAsOutOfMemory) {
    if (!HaveTiffcp()) VORDA_SKIP_MISSING("tiffcp (libtiff-tools) not installed");
    const std::string flat = dir_.file("flat.tif");
    WriteBytes(flat, Image(64, 64, 16, 1, std::vector<uint8_t>(2 * 64 * 64, 0)).bytes());
    const std::string zip = Convert(flat, "-c zip", "zip.tif");
    ASSERT_FALSE(zip.empty());
    std::vector<uint8_t> bomb = ReadBytes(zip);
    ASSERT_LT(bomb.size(), 2000u);
    Patch(bomb, 256, 65536);
    Patch(bomb, 257, 32768);
    Patch(bomb, 278, 32768);  // one strip of 4 GB
    const std::string path = dir_.file("radiograph.tif");
    WriteBytes(path, bomb);
    for (ImageKind kind : {ImageKind::Radiograph, ImageKind::Optical}) {
        Clear();
        EXPECT_EQ(Read(kind, path), 0);
        ASSERT_EQ(ui_.messages.size(), 1u);
        const std::string& text = ui_.messages[0].text;
        EXPECT_EQ(text.substr(0, text.find('\n')), "Could not allocate memory");
        EXPECT_EQ(ui_.messages[0].caption, kSystemCaption);
        EXPECT_EQ(text.find("\nradiograph.tif: Deflate-compressed 16-bit grey, 65536 \u00d7 32768 \u2014 "),
                  25u)
            << text;
        EXPECT_TRUE(m().pCurRadiograph->pSamples.empty());
        EXPECT_TRUE(m().pCurOptical->pPixels.empty());
    }
}

// A file cut short inside its compressed data is refused, not read in part.
TEST_F(TiffLibraryTest, CompressedFileCutShortIsRefused) {
    if (!HaveTiffcp()) VORDA_SKIP_MISSING("tiffcp (libtiff-tools) not installed");
    const std::string original = dir_.file("original.tif");
    WriteBytes(original, Image(40, 40, 16, 1, Pattern(2 * 40 * 40)).bytes());
    for (const char* options : {"-c lzw", "-c zip"}) {
        SCOPED_TRACE(options);
        const std::string path = Convert(original, options, "cut.tif");
        ASSERT_FALSE(path.empty());
        std::vector<uint8_t> b = ReadBytes(path);
        // tiffcp writes the directory last: cut into the image data before it.
        const uint32_t ifd =
            options[1] == 'B'
                ? uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7]
                : uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
        ASSERT_GT(ifd, 400u);
        b.erase(b.begin() + 300, b.begin() + ifd);
        std::vector<uint8_t> cut(b.begin(), b.begin() + 300);
        cut.resize(ifd, 0);  // the directory stays where it was; the data behind 300 is gone
        cut.insert(cut.end(), b.begin() + 300, b.end());
        WriteBytes(path, cut);
        Clear();
        EXPECT_EQ(Read(ImageKind::Radiograph, path), 0);
        ASSERT_EQ(ui_.messages.size(), 1u);
        EXPECT_NE(ui_.messages[0].text.find("\ncut.tif: "), std::string::npos) << ui_.messages[0].text;
        EXPECT_TRUE(m().pCurRadiograph->pSamples.empty());
    }
}

}  // namespace
