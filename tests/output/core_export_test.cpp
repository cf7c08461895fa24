#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "app/core_loader.h"
#include "app/document.h"
#include "app/view.h"
#include "model/settings.h"
#include "output/page_export.h"
#include "output/page_output.h"
#include "platform/qt/qt_device_context.h"
#include "platform/silent_ui.h"
#include "render/core_layout.h"
#include "run_export.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// A core of three small sections in folders whose names are in no order:
// sections 1 and 2 have a gap of 34 mm between them, section 3 overlaps
// section 2 by 26 mm. The settings plot the radiograph profile.
class CoreExport : public testing::Test {
protected:
    void SetUp() override {
        const struct {
            const char* folder;
            const char* section;
            double top;
        } sections[] = {{"x-last", "3", 252}, {"a-first", "1", 12}, {"m-middle", "2", 162}};
        for (const auto& s : sections) {
            fs::create_directories(core.file(s.folder));
            sample::Options o = sample::SmallOptions();
            o.section = s.section;
            o.coreTopMm = s.top;
            ASSERT_TRUE(sample::WriteSection(core.file(s.folder), o));
        }
        auto m = std::make_unique<Model>();
        SetFirstRunSettings(*m);
        m->defaults.bDisplayRadiographData = 1;
        m->defaults.nChecksum = DefaultsChecksum(m->defaults);
        ASSERT_EQ(WriteSettings(*m, work.path()), 1);
    }
    // The core as the export reads it, drawn on a page of the export's size.
    std::unique_ptr<Model> Drawn(QImage& page, double expandTop = 0, double expandBottom = 0) {
        auto m = std::make_unique<Model>();
        SilentUi ui;
        EXPECT_TRUE(PrepareExportModel(*m, ui));
        page = QImage(1000, 700, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QtDeviceContext dc(page);
            CoreRead read;
            EXPECT_EQ(LoadCoreFolder(*m, ui, dc, core.path(), SessionUse{}, SessionDataHome(), read), 3);
        }
        if (expandBottom > expandTop) {
            EXPECT_EQ(ApplyExpandInterval(*m, expandTop, expandBottom), ExpandResult::Applied);
        }
        m->display.bRecalcPlots = 1;
        QPainter painter(&page);
        PageOutputFrame frame;
        frame.rcPage = Rect{0, 0, 1000, 700};
        EXPECT_TRUE(DrawPageOutput(*m, painter, page, frame));
        return m;
    }
    TempDir core, work, out;
};

// The page shows each section's radiograph where the depth axis puts its
// start, nothing in the gap, and the export writes that page.
TEST_F(CoreExport, EachSectionSitsAtItsDepthOnTheCorePage) {
    ScopedWorkingFolder cwd(work.path());
    QImage page;
    const std::unique_ptr<Model> m = Drawn(page);
    const DisplayState& d = m->display;
    const uint32_t background = page.pixel(d.rcPage.right - 2, d.rcPage.top + d.nAreaTop + 10) & 0xFFFFFF;
    const int32_t y0 = d.rcPage.top + d.nAreaTop;
    const double p = d.nAreaHeight / double(d.fDisplaySpan);
    ASSERT_GT(d.nAreaHeight, 100);
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        const Rect& r = m->Section(s).radiograph[0].rcRadiographMark;
        EXPECT_NEAR(r.top, y0 + SectionAxisOffset(*m, s) * p, 1.0);
        EXPECT_NEAR(r.bottom + 1 - r.top, d.fSectionLength[std::size_t(s)] * p, 1.5);
        const int x = (r.left + r.right) / 2;
        int drawn = 0;
        for (int y = r.top + 1; y < r.bottom; ++y) drawn += (page.pixel(x, y) & 0xFFFFFF) != background;
        EXPECT_GT(drawn, (r.bottom - r.top) * 9 / 10);
    }
    // The gap between sections 1 and 2 shows the background in the image column.
    const Rect& first = m->Section(0).radiograph[0].rcRadiographMark;
    const Rect& second = m->Section(1).radiograph[0].rcRadiographMark;
    ASSERT_GT(second.top - first.bottom, 10);
    for (int y = first.bottom + 2; y < second.top - 1; ++y)
        EXPECT_EQ(page.pixel((first.left + first.right) / 2, y) & 0xFFFFFF, background) << y;
    // The depth scale starts at the first section's start.
    EXPECT_EQ(AxisStartDepth(*m), 14);

    const std::string png = out.file("core.png");
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunExport({"--export", png, "--core", core.path()}), 0);
    const std::string err = testing::internal::GetCapturedStderr();
    EXPECT_NE(err.find("Section 3 overlaps Section 2 by 26.0 mm"), std::string::npos) << err;
    const QImage written(QString::fromStdString(png));
    ASSERT_FALSE(written.isNull());
    EXPECT_EQ(written.convertToFormat(QImage::Format_RGB32), page);
}

// An interval expanded across a gap: the images are cut at the core area,
// none reaches below it into the band above the information box.
TEST_F(CoreExport, AnExpandedCoreKeepsTheImagesInsideTheArea) {
    ScopedWorkingFolder cwd(work.path());
    QImage page;
    const std::unique_ptr<Model> m = Drawn(page, 100, 200);
    const DisplayState& d = m->display;
    const uint32_t background = page.pixel(d.rcPage.right - 2, d.rcPage.top + d.nAreaTop + 10) & 0xFFFFFF;
    const int32_t bottom = d.rcPage.top + d.nAreaTop + d.nAreaHeight;
    const Rect& second = m->Section(1).radiograph[0].rcRadiographMark;
    EXPECT_GT(second.bottom, bottom);  // section 2 runs on below the interval
    const int x = (second.left + second.right) / 2;
    EXPECT_NE(page.pixel(x, bottom - 20) & 0xFFFFFF, background);
    for (int y = bottom; y < bottom + 4; ++y) EXPECT_EQ(page.pixel(x, y) & 0xFFFFFF, background) << y;
}

// One row per point over the whole core: the point runs on, each section's
// rows start at its own start depth and step as its points do.
TEST_F(CoreExport, ProfileCsvRunsOverTheCore) {
    ScopedWorkingFolder cwd(work.path());
    const std::string csv = out.file("core.csv");
    ASSERT_EQ(RunExport({"--profile-csv", csv, "--core", core.path()}), 0);
    const std::vector<uint8_t> bytes = ReadBytes(csv);
    std::stringstream in(std::string(bytes.begin(), bytes.end()));
    std::string line;
    ASSERT_TRUE(std::getline(in, line));
    std::vector<std::pair<int, double>> rows;
    while (std::getline(in, line)) {
        const std::size_t c1 = line.find(','), c2 = line.find(',', c1 + 1);
        rows.push_back(
            {std::atoi(line.substr(0, c1).c_str()), std::atof(line.substr(c1 + 1, c2 - c1 - 1).c_str())});
    }
    ASSERT_EQ(rows.size(), 3u * 116u);
    const double starts[] = {14, 164, 254};  // the sections' data starts
    for (std::size_t i = 0; i < rows.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(rows[i].first, int(i));
        const int s = int(i / 116), k = int(i % 116);
        EXPECT_NEAR(rows[i].second, starts[s] + k, 1e-3);
    }

    // Both a folder and --core is a usage error; a core folder with no sections is refused.
    EXPECT_EQ(RunExport({"--export", out.file("x.png"), "--core", core.path(), core.file("a-first")}), 2);
    TempDir empty;
    testing::internal::CaptureStderr();
    EXPECT_EQ(RunExport({"--export", out.file("y.png"), "--core", empty.path()}), 1);
    testing::internal::GetCapturedStderr();
    EXPECT_FALSE(FileExists(out.file("y.png")));
}

}  // namespace
