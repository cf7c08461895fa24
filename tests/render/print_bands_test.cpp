// A printed photograph goes to the device in bands of rows, so that a print
// job's abort procedure is asked while a large image is embedded.
#include <gtest/gtest.h>

#include "platform/fake/recording_dc.h"
#include "render_fixture.h"

namespace {

struct PrintBands : ::testing::Test {
    void SetUp() override {
        m = MakeRenderModel();
        // A photograph as the scanner gives it: 1200 pixels across, 3000 rows.
        AddOptical(*m, 1200, 3000, 0xFF336699u);
        OpticalImage& o = *m->pCurOptical;
        ASSERT_TRUE(AllocateDib(o.hDib, o.nWidth, o.nHeight));
        m->display.bPrinting = 1;
        m->display.fDisplaySpan = 1000;
    }
    std::vector<RecordingDC::Blit> DibBlits() const {
        std::vector<RecordingDC::Blit> b;
        for (const auto& blit : dc.blits)
            if (blit.fromDib) b.push_back(blit);
        return b;
    }
    std::unique_ptr<Model> m;
    RecordingDC dc{600, 7016, 4960};
};

TEST_F(PrintBands, ThePhotographsRowsGoInAdjoiningBandsAndStopWhenAsked) {
    int asked = 0;
    DrawOpticalImage(*m, dc, 0, 100, 200, 400, 3000, [&] { return ++asked > 0; });
    const std::vector<RecordingDC::Blit> bands = DibBlits();
    ASSERT_GE(bands.size(), 3u) << "3.6 million pixels are more than one band";
    EXPECT_EQ(asked, int(bands.size()) - 1) << "asked between two bands";
    int32_t row = 0, y = 200;
    for (const auto& b : bands) {
        EXPECT_EQ(b.src.left, 0);
        EXPECT_EQ(b.src.right, 1200) << "whole rows";
        EXPECT_EQ(b.src.top, row);
        EXPECT_EQ(b.dst.top, y);
        row += b.src.bottom;
        y = b.dst.bottom;
    }
    EXPECT_EQ(row, 3000);
    EXPECT_EQ(y, 200 + 3000);

    dc.blits.clear();
    asked = 0;
    DrawOpticalImage(*m, dc, 0, 100, 200, 400, 3000, [&] { return ++asked < 1; });
    EXPECT_EQ(DibBlits().size(), 1u) << "nothing more is drawn once the job stops";
}

}  // namespace
