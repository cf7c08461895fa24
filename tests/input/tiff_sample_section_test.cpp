// The sample generator's section folders read without a message, and the
// automatic radiograph limits and the photograph come out as a user would
// expect. With VORDA_PREVIEW_DIR set, the display bitmaps are also written
// there as PPM images to look at.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <memory>

#include "../../tools/sample_section.h"
#include "input/tiff_reader.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"
#include "tone/colour_balance.h"

namespace {

void WritePreview(const DisplayBitmap& b, const std::string& name) {
    const char* dir = std::getenv("VORDA_PREVIEW_DIR");
    if (!dir || b.empty()) return;
    std::ofstream out(std::string(dir) + "/" + name + ".ppm", std::ios::binary);
    out << "P6\n" << b.nWidth << " " << b.nHeight << "\n255\n";
    for (std::size_t i = 0; i < b.bits.size(); ++i) {
        const uint32_t p = b.bits[i];
        const char rgb[3] = {char(p >> 16), char(p >> 8), char(p)};
        out.write(rgb, 3);
    }
}

struct Variant {
    const char* name;
    bool photo16, upright, offsetBinary;
};

class SampleSectionTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        model_ = std::make_unique<Model>();
        AllocateModel(*model_);
    }
    static void TearDownTestSuite() { model_.reset(); }
    static std::unique_ptr<Model> model_;
};
std::unique_ptr<Model> SampleSectionTest::model_;

TEST_F(SampleSectionTest, FoldersReadWithoutAMessageAndLookRight) {
    const Variant variants[] = {
        {"lying8", false, false, true},
        {"lying16", true, false, true},
        {"upright8", false, true, false},
    };
    std::vector<uint16_t> firstSamples;
    for (const Variant& v : variants) {
        SCOPED_TRACE(v.name);
        TempDir dir;
        sample::Options o;
        o.seed = 7;
        o.lengthMm = 500;
        o.photo16 = v.photo16;
        o.upright = v.upright;
        o.offsetBinary = v.offsetBinary;
        o.writeRaw = false;
        std::string error;
        ASSERT_TRUE(sample::WriteSection(dir.path(), o, &error)) << error;
        const sample::Geometry g = sample::MakeGeometry(o);

        Model& m = *model_;
        FreeImages(m);
        ClearModel(m);
        FakeUi ui;
        ASSERT_EQ(ReadTiffPath(m, ui, ImageKind::Radiograph, dir.file("radiograph.tif")), 1);
        ASSERT_EQ(ReadTiffPath(m, ui, ImageKind::Optical, dir.file("optical.tif")), 1);
        EXPECT_TRUE(ui.messages.empty()) << ui.messages.at(0).text;

        const RadiographImage& r = *m.pCurRadiograph;
        EXPECT_EQ(r.nHeight, g.radAlong);
        EXPECT_EQ(r.nWidth, g.radAcross);
        // The offset-binary file reads to the same samples as the plain one.
        EXPECT_LT(r.nMaxValue, 32768);
        std::vector<uint16_t> samples(r.pSamples.data(), r.pSamples.data() + r.pSamples.size());
        if (firstSamples.empty())
            firstSamples = samples;
        else
            EXPECT_EQ(samples, firstSamples);

        // About 2 % of the samples lie below the lower limit and 2 % of the
        // rest above the upper one, so the map spans the core's range.
        const ContrastRegion& e = r.rgRegion[0];
        ASSERT_LT(e.nLower, e.nUpper);
        std::size_t below = 0, above = 0, n = 0;
        for (int y = 0; y < r.nHeight - 1; ++y)
            for (int x = 0; x < r.nWidth - 1; ++x, ++n) {
                const uint16_t s = r.pSamples[std::size_t(y) * r.nWidth + x];
                below += s <= e.nLower;
                above += s >= e.nUpper;
            }
        EXPECT_NEAR(double(below) / double(n), 0.02, 0.01);
        EXPECT_NEAR(double(above) / double(n), 0.02, 0.01);
        // The grey image uses the whole scale: black and white both appear, the
        // bulk lies in between.
        std::size_t black = 0, white = 0;
        for (std::size_t i = 0; i < r.hBitmap.bits.size(); ++i) {
            black += (r.hBitmap.bits[i] & 0xFF) == 0;
            white += (r.hBitmap.bits[i] & 0xFF) == 255;
        }
        EXPECT_GT(black, 0u);
        EXPECT_GT(white, 0u);
        EXPECT_LT(black + white, r.hBitmap.bits.size() / 10);

        OpticalImage& op = *m.pCurOptical;
        EXPECT_EQ(op.nHeight, g.opticalAlong);
        EXPECT_EQ(op.nWidth, g.opticalAcross);
        // The balance as read shows the photograph unchanged.
        ASSERT_TRUE(ApplyOpticalColourBalance(m, op));
        EXPECT_EQ(std::memcmp(DibBits(op.hDib), op.pPixels.data(), op.pPixels.size()), 0);

        WritePreview(r.hBitmap, std::string("radiograph-") + v.name);
        WritePreview(op.hBitmap, std::string("optical-") + v.name);
    }
}

}  // namespace
