// Files the coverage-guided fuzzers found, read again on every run the way
// their fuzz target reads them: the read, the after-load step and a page.
// Each row names the file, the outcome it must have and what it showed.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <functional>
#include <string>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "input/core_details.h"
#include "input/raw_reader.h"
#include "input/tiff_reader.h"
#include "model/settings.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/recording_dc.h"
#include "render/page.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return TestDataDir() + "/fuzz/" + name; }

// Draws the page as the window does and returns the number of texts drawn.
std::size_t DrawAndCountTexts(Model& m) {
    RecordingDC dc;
    PageWindow window;
    window.rcClient = Rect{0, 0, 1000, 700};
    DrawPage(m, dc, window);
    return dc.texts.size();
}

struct SmallSection {
    SmallSection() {
        std::string error;
        EXPECT_TRUE(sample::WriteSection(dir.path(), sample::SmallOptions(), &error)) << error;
    }
    TempDir dir;
};

struct DocumentCase {
    const char* file;
    const char* showed;
    std::function<void(const Model&)> check;
};

TEST(FuzzRegression, DocumentFilesReadWithBoundedNumbers) {
    const DocumentCase cases[] = {
        {"document/huge-step-size.txt",
         "a step of 125,000,000,000 microns made the depth scale loop once per mm of a huge span",
         [](const Model& m) {
             // The step is refused, so a data point is the 1 mm default.
             EXPECT_LE(m.display.fSectionLength[0], float(m.pCurSection->nPoints) * 1.0f + 1.0f);
         }},
        {"document/huge-start-coordinates.txt",
         "start coordinates of 1e11 and 2^31 - 1 overflowed the int depth sums",
         [](const Model& m) {
             EXPECT_LE(std::fabs(m.misc.fXrfStartCoord), kMaxScannerCoordMm);
             EXPECT_LE(std::fabs(m.misc.fXrfEndCoord), kMaxScannerCoordMm);
             EXPECT_LE(std::fabs(m.pCurSection->fDataStart), kMaxScannerCoordMm);
         }},
    };
    for (const DocumentCase& c : cases) {
        SCOPED_TRACE(std::string(c.file) + ": " + c.showed);
        SmallSection section;
        fs::copy_file(Fixture(c.file), section.dir.file("document.txt"),
                      fs::copy_options::overwrite_existing);
        auto m = NewClearedModel();
        FakeUi ui;
        ASSERT_TRUE(ReadTiffPath(*m, ui, ImageKind::Radiograph, section.dir.file("radiograph.tif")));
        ASSERT_TRUE(ReadTiffPath(*m, ui, ImageKind::Optical, section.dir.file("optical.tif")));
        EXPECT_EQ(ReadCoreDetails(*m, ui), 1);
        UpdateAfterLoad(*m, ui, false);
        c.check(*m);
        // A page of a 120 mm section has a few dozen labels, not one per mm of a huge span.
        EXPECT_LT(DrawAndCountTexts(*m), 400u);
    }
}

TEST(FuzzRegression, PngChunkClaimingMoreThanTheFileIsRefusedBeforeAllocating) {
    // 78 bytes: a tEXt chunk whose length says 1.1 GB; libpng asked for all of it.
    auto m = NewClearedModel();
    FakeUi ui;
    EXPECT_EQ(ReadTiffPath(*m, ui, ImageKind::Optical, Fixture("photo/text-chunk-claims-1gb.png")), 0);
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text,
              "Error reading image file\ntext-chunk-claims-1gb.png: its data is damaged or cut short");
    EXPECT_TRUE(m->pCurOptical->pPixels.empty());
}

TEST(FuzzRegression, RawFileClaimingAHugeImageIsRefusedBeforeAllocating) {
    // 23 KB: a first line of 6,552 TABs, then empty lines; it took 1.5 GB.
    for (const bool bMaxRes : {false, true}) {
        SCOPED_TRACE(bMaxRes ? "MaxRes" : "HighRes");
        auto m = NewClearedModel();
        FakeUi ui;
        EXPECT_EQ(ReadRawPath(*m, ui, bMaxRes, Fixture("raw/tab-amplification.raw")), 0);
        // MaxRes first says it tries a lower resolution; the last word is the refusal.
        ASSERT_FALSE(ui.messages.empty());
        EXPECT_EQ(ui.messages.back().text, "Could not allocate memory");
        EXPECT_TRUE(m->pCurRadiograph->pSamples.empty());
    }
}

TEST(FuzzRegression, OutOfRangeSettingsFieldsAreBoundedWhenRead) {
    // A checksum-valid defaults.def with plot element and divisor INT_MIN and
    // font sizes of +-0x60000000: n - 1 and MulDiv overflowed.
    TempDir dir;
    auto m = NewClearedModel();
    SetFirstRunSettings(*m);
    WriteSettings(*m, dir.path());
    fs::copy_file(Fixture("settings/out-of-range-fields.def"), dir.file(kDefaultsFile),
                  fs::copy_options::overwrite_existing);
    ASSERT_EQ(ReadSettings(*m, dir.path()), SettingsResult::kOk);
    const DefaultsRecord& d = m->defaults;
    for (std::size_t i = 0; i < d.nPlotElement.size(); ++i) {
        EXPECT_GE(d.nPlotElement[i], 0);
        EXPECT_LE(d.nPlotElement[i], 75);
        EXPECT_GE(d.nPlotDivisor[i], 0);
        EXPECT_LE(d.nPlotDivisor[i], 75);
    }
    for (const int32_t size : {d.nFontElementNames, d.nFontHorizontalScale, d.nFontDepthValues}) {
        EXPECT_GE(size, 6);
        EXPECT_LE(size, 200);
    }
    // And the page of a section drawn with them.
    SmallSection section;
    FakeUi ui;
    RecordingDC dc;
    ASSERT_TRUE(LoadSectionFolder(*m, ui, dc, section.dir.path()));
    EXPECT_GT(DrawAndCountTexts(*m), 0u);
}

}  // namespace
