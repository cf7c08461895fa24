#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <regex>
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
#include "pdf_tools.h"
#include "platform/qt/qt_device_context.h"
#include "platform/silent_ui.h"
#include "render/core_layout.h"
#include "run_export.h"
#include "test_support.h"
#include "tiff_pixels.h"

namespace {

namespace fs = std::filesystem;

// The lines of a written text file.
std::vector<std::string> Lines(const std::string& path) {
    const std::vector<uint8_t> bytes = ReadBytes(path);
    std::stringstream in(std::string(bytes.begin(), bytes.end()));
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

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
    std::unique_ptr<Model> Drawn(QImage& page, double expandTop = 0, double expandBottom = 0,
                                 const std::string& folder = {}) {
        auto m = std::make_unique<Model>();
        SilentUi ui;
        EXPECT_TRUE(PrepareExportModel(*m, ui));
        page = QImage(1000, 700, QImage::Format_RGB32);
        page.fill(Qt::white);
        {
            QtDeviceContext dc(page);
            CoreRead read;
            EXPECT_EQ(LoadCoreFolder(*m, ui, dc, folder.empty() ? core.path() : folder, SessionUse{},
                                     SessionDataHome(), read),
                      3);
        }
        if (expandBottom > expandTop) {
            EXPECT_EQ(ApplyExpandInterval(*m, expandTop, expandBottom), ExpandResult::Applied);
        }
        Redraw(*m, page);
        return m;
    }
    static void Redraw(Model& m, QImage& page) {
        page.fill(Qt::white);
        m.display.bRecalcPlots = 1;
        QPainter painter(&page);
        PageOutputFrame frame;
        frame.rcPage = Rect{0, 0, 1000, 700};
        EXPECT_TRUE(DrawPageOutput(m, painter, page, frame));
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

// A small section whose photograph is one colour and whose radiograph holds
// one count throughout but for bands of its first and last eight rows, which
// hold the same extremes in every section so that each section's automatic
// grey limits are the same.
void WriteSolidSection(const std::string& folder, const std::string& section, double top, QRgb colour,
                       uint16_t counts) {
    fs::create_directories(folder);
    sample::Options o = sample::SmallOptions();
    o.section = section;
    o.coreTopMm = top;
    ASSERT_TRUE(sample::WriteSection(folder, o));
    const sample::Geometry g = sample::MakeGeometry(o);
    std::vector<uint8_t> rgb(std::size_t(g.opticalAlong) * std::size_t(g.opticalAcross) * 3);
    for (std::size_t i = 0; i < rgb.size(); i += 3)
        rgb[i] = uint8_t(qRed(colour)), rgb[i + 1] = uint8_t(qGreen(colour)),
        rgb[i + 2] = uint8_t(qBlue(colour));
    const std::vector<uint8_t> optical =
        sample::MakeTiff(g.opticalAlong, g.opticalAcross, 8, 3, rgb, o.opticalPxPerMm);
    ASSERT_TRUE(sample::WriteFile(folder + "/optical.tif", optical.data(), optical.size()));
    std::vector<uint16_t> flat(std::size_t(g.radAlong) * std::size_t(g.radAcross), counts);
    for (std::size_t i = 0; i < 8 * std::size_t(g.radAcross); ++i)
        flat[i] = 1000, flat[flat.size() - 1 - i] = 31000;
    const std::vector<uint8_t> radiograph = sample::MakeRadiographTiff(flat, o, g);
    ASSERT_TRUE(sample::WriteFile(folder + "/radiograph.tif", radiograph.data(), radiograph.size()));
}

// Red, green and blue sections, listed out of their depth order, with a gap
// of 44 mm after the first and the last two meeting: the photograph and the
// radiograph columns show them top to bottom in depth order, the gap shows
// the background, a dividing line marks each later section's start, and the
// depth scale runs from the first start to the last end.
TEST_F(CoreExport, SolidSectionsStackInDepthOrder) {
    const struct {
        const char* folder;
        const char* section;
        double top;
        QRgb colour;
        uint16_t counts;
    } sections[] = {{"a-top", "1", 12, qRgb(255, 0, 0), 6000},
                    {"c-middle", "2", 172, qRgb(0, 255, 0), 14000},
                    {"b-bottom", "3", 288, qRgb(0, 0, 255), 24000}};
    TempDir solid;
    for (const auto& s : sections)
        ASSERT_NO_FATAL_FAILURE(
            WriteSolidSection(solid.file(s.folder), s.section, s.top, s.colour, s.counts));
    {
        // Axis and dividers in a colour none of the sections has.
        auto settings = std::make_unique<Model>();
        SetFirstRunSettings(*settings);
        settings->defaults.bDisplayRadiographData = 1;
        settings->defaults.crAxis = MakeColour(255, 0, 255);
        settings->defaults.nChecksum = DefaultsChecksum(settings->defaults);
        ASSERT_EQ(WriteSettings(*settings, work.path()), 1);
    }
    ScopedWorkingFolder cwd(work.path());
    QImage page;
    const std::unique_ptr<Model> m = Drawn(page, 0, 0, solid.path());
    DisplayState& d = m->display;
    ASSERT_EQ(d.bSectionDividers, 1);
    EXPECT_EQ(AxisStartDepth(*m), 14);
    EXPECT_NEAR(CoreBottomDepth(*m), 406, 1e-3);
    EXPECT_NEAR(d.fDisplaySpan, 406 - 14, 1e-3);
    const uint32_t background = page.pixel(d.rcPage.right - 2, d.rcPage.top + d.nAreaTop + 10) & 0xFFFFFF;
    const int32_t y0 = d.rcPage.top + d.nAreaTop;
    const double p = d.nAreaHeight / double(d.fDisplaySpan);
    auto rowOf = [&](int s, double frac) {
        return int(y0 + (SectionAxisOffset(*m, s) + frac * d.fSectionLength[std::size_t(s)]) * p);
    };
    const Rect& photo = m->Section(0).optical.rcOpticalDrawn;
    const Rect& rad = m->Section(0).radiograph[0].rcRadiographMark;
    const int xPhoto = (photo.left + photo.right) / 2, xRad = (rad.left + rad.right) / 2;
    ASSERT_GT(photo.right - photo.left, 4);
    ASSERT_GT(rad.right - rad.left, 4);
    int lastGrey = -1;
    for (int s = 0; s < 3; ++s) {
        SCOPED_TRACE(s);
        for (double frac : {0.1, 0.5, 0.9}) {
            const int y = rowOf(s, frac);
            EXPECT_EQ(page.pixel(xPhoto, y) & 0xFFFFFF, sections[s].colour & 0xFFFFFF) << y;
            const QRgb g = page.pixel(xRad, y);
            EXPECT_TRUE(qRed(g) == qGreen(g) && qGreen(g) == qBlue(g)) << std::hex << g;
            if (frac == 0.5) {
                // More counts through each lower section: its grey is lighter.
                EXPECT_GT(qRed(g), lastGrey) << y;
                lastGrey = qRed(g);
            }
        }
    }
    const int gapTop = rowOf(0, 1.0) + 2, gapBottom = rowOf(1, 0.0) - 1;
    ASSERT_GT(gapBottom - gapTop, 10);
    for (int y = gapTop; y < gapBottom; ++y) {
        EXPECT_EQ(page.pixel(xPhoto, y) & 0xFFFFFF, background) << y;
        EXPECT_EQ(page.pixel(xRad, y) & 0xFFFFFF, background) << y;
    }

    // The dividing lines at the starts of sections 2 and 3 go with the box.
    auto lineDots = [&](int s) {
        const int y = int(std::lround(y0 + SectionAxisOffset(*m, s) * p));
        int n = 0;
        for (int x = 0; x < page.width(); ++x) n += (page.pixel(x, y) & 0xFFFFFF) == 0xFF00FF;
        return n;
    };
    const int with[2] = {lineDots(1), lineDots(2)};
    d.bSectionDividers = 0;
    Redraw(*m, page);
    for (int s = 1; s < 3; ++s) EXPECT_GT(with[s - 1] - lineDots(s), (rad.right - rad.left)) << s;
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
    const std::vector<std::string> lines = Lines(csv);
    ASSERT_FALSE(lines.empty());
    std::vector<std::pair<int, double>> rows;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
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

// Fe in every section, Ca in the first and the last (the last has its
// columns the other way round), Ti in the middle one alone: the values tell
// the section and the depth within it.
double TableValue(const std::string& column, int section, double depth) {
    if (column == "Fe") return 100 + 40 * section + 0.2 * depth;
    if (column == "Ca") return 300 - depth - 10 * section;
    return 50 + depth;
}

// Each section's table joins the core's columns by name. The page draws a
// curve over every section that has its column, on one value range over the
// core, and leaves a gap over a section without it; --data-csv gives one
// row per point over the core, each with the columns of all sections.
TEST_F(CoreExport, EachSectionsTableJoinsTheCoresColumnsByName) {
    const struct {
        const char* folder;
        int section;
        std::vector<std::string> columns;
    } tables[] = {{"a-first", 0, {"Fe", "Ca"}}, {"m-middle", 1, {"Fe", "Ti"}}, {"x-last", 2, {"Ca", "Fe"}}};
    for (const auto& t : tables) {
        std::ofstream f(core.file(t.folder) + "/xrf.csv");
        f << "depth (mm)";
        for (const std::string& c : t.columns) f << ',' << c;
        f << '\n';
        for (int r = 0; r <= 116; ++r) {
            f << r;
            for (const std::string& c : t.columns) f << ',' << TableValue(c, t.section, r);
            f << '\n';
        }
    }
    {
        auto m = std::make_unique<Model>();
        SetFirstRunSettings(*m);
        m->defaults.bDisplayRadiographData = 1;
        m->defaults.bCountsPerSecond = 0;
        for (int p = 0; p < kMaxPlots; ++p)
            m->defaults.crPlot[std::size_t(p)] = MakeColour(20 + 40 * p, 200, 30);
        m->defaults.nChecksum = DefaultsChecksum(m->defaults);
        ASSERT_EQ(WriteSettings(*m, work.path()), 1);
    }
    ScopedWorkingFolder cwd(work.path());
    QImage page;
    const std::unique_ptr<Model> m = Drawn(page);
    const DisplayState& d = m->display;
    ASSERT_EQ(d.nElementCount, 5);
    const char* names[] = {"Fe", "Ca", "Ti"};
    for (int c = 0; c < 3; ++c) EXPECT_STREQ(d.szElementName[2 + c], names[c]);
    // The profile first, then the core's three columns.
    ASSERT_EQ(d.nPlots, 4);
    for (int p = 0; p < 4; ++p) EXPECT_EQ(m->defaults.nPlotElement[std::size_t(p)], p + 2);

    // Per plot and section: the plot's pixels in the rows that section alone
    // covers (not where a neighbour overlaps it), and their mean place across
    // the column.
    const int32_t y0 = d.rcPage.top + d.nAreaTop;
    const double px = d.nAreaHeight / double(d.fDisplaySpan);
    auto span = [&](int s, int& top, int& bottom) {
        top = int(std::ceil(y0 + SectionAxisOffset(*m, s) * px)) + 2;
        bottom = int(y0 + (SectionAxisOffset(*m, s) + d.fSectionLength[std::size_t(s)]) * px) - 2;
    };
    auto curve = [&](int p, int s, int& rows, double& meanX) {
        const QRgb colour = ToQColor(m->defaults.crPlot[std::size_t(p)]).rgb() & 0xFFFFFF;
        const int left = d.nPlotLeft + p * d.nPlotWidth;
        int top = 0, bottom = 0, n = 0;
        double sum = 0;
        rows = 0;
        span(s, top, bottom);
        for (int y = top; y < bottom; ++y) {
            bool shared = false;
            for (int t = 0, a = 0, b = 0; t < 3; ++t) {
                span(t, a, b);
                shared = shared || (t != s && y >= a - 4 && y < b + 4);
            }
            if (shared) continue;
            ++rows;
            for (int x = left; x < left + d.nPlotWidth; ++x)
                if ((page.pixel(x, y) & 0xFFFFFF) == colour) ++n, sum += x - left;
        }
        meanX = n > 0 ? sum / n / d.nPlotWidth : -1;
        return n;
    };
    const bool has[3][3] = {{true, true, false}, {true, false, true}, {true, true, false}};
    for (int c = 0; c < 3; ++c)
        for (int s = 0; s < 3; ++s) {
            SCOPED_TRACE(std::string(names[c]) + " in section " + std::to_string(s + 1));
            int rows = 0;
            double meanX = 0;
            const int drawn = curve(c + 1, s, rows, meanX);
            ASSERT_GT(rows, 20);
            // A curve down the section passes (nearly) every row of it.
            if (has[s][c])
                EXPECT_GE(drawn, rows * 9 / 10);
            else
                EXPECT_EQ(drawn, 0);
            // Fe rises from section to section over one range: low in the first, high in the last.
            if (c == 0 && s == 0) {
                EXPECT_LT(meanX, 0.3);
            }
            if (c == 0 && s == 2) {
                EXPECT_GT(meanX, 0.7);
            }
        }

    const std::string csv = out.file("data.csv");
    ASSERT_EQ(RunExport({"--data-csv", csv, "--core", core.path()}), 0);
    const std::vector<std::string> lines = Lines(csv);
    ASSERT_FALSE(lines.empty());
    EXPECT_EQ(lines[0].rfind("point,depth (mm),", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("Fe from xrf.csv,Ca from xrf.csv,Ti from xrf.csv"), std::string::npos)
        << lines[0];
    const double starts[] = {14, 164, 254};
    int rows = 0;
    for (std::size_t i = 1; i < lines.size(); ++i) {
        const std::string& line = lines[i];
        SCOPED_TRACE(line);
        std::vector<std::string> cells;
        std::stringstream cellsIn(line);
        for (std::string cell; std::getline(cellsIn, cell, ',');) cells.push_back(cell);
        ASSERT_GE(cells.size(), 6u);
        const int s = rows / 116, k = rows % 116;
        ASSERT_LT(s, 3);
        EXPECT_EQ(std::atoi(cells[0].c_str()), rows);
        EXPECT_NEAR(std::atof(cells[1].c_str()), starts[s] + k, 1e-3);
        for (int c = 0; c < 3; ++c) {
            const std::string& cell = cells[std::size_t(3 + c)];
            if (has[s][c])
                EXPECT_NEAR(std::atof(cell.c_str()), TableValue(names[c], s, k), 1e-3) << names[c];
            else
                EXPECT_EQ(cell, "") << names[c];
        }
        ++rows;
    }
    EXPECT_EQ(rows, 3 * 116);
}

// The core page in the other formats: the SVG names every section and the
// core, the TIFF holds the PNG's pixels, and a PDF at 1:1 goes on over as
// many sheets as the core needs, their depths joining from the core's top
// to its bottom.
TEST_F(CoreExport, EveryFormatWritesTheWholeCore) {
    ScopedWorkingFolder cwd(work.path());
    const std::string png = out.file("core.png");
    ASSERT_EQ(RunExport({"--export", png, "--core", core.path()}), 0);
    const QImage pngImage = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(pngImage.isNull());
    const struct {
        const char* file;
        std::vector<std::string> options;
        std::function<void(const std::string&)> check;
    } cases[] = {
        {"core.svg",
         {},
         [](const std::string& path) {
             const std::vector<uint8_t> bytes = ReadBytes(path);
             const std::string svg(bytes.begin(), bytes.end());
             for (const char* text : {"Section: 1", "Section: 2", "Section: 3", "Core: C12 - 3 sections"})
                 EXPECT_NE(svg.find(text), std::string::npos) << text;
         }},
        {"core.tif",
         {},
         [&](const std::string& path) {
             float dpi = 0;
             const QImage tif = ReadRgbTiff(path, dpi);
             ASSERT_FALSE(tif.isNull());
             EXPECT_EQ(tif, pngImage);
         }},
        {"core.pdf",
         {"--scale", "1:1"},
         [](const std::string& path) {
             if (!pdf_tools::HaveQpdf()) VORDA_SKIP_MISSING("qpdf is not installed");
             EXPECT_TRUE(pdf_tools::QpdfChecks(path));
             const std::vector<pdf_tools::OutlineEntry> outline = pdf_tools::Outline(path);
             ASSERT_EQ(outline.size(), 1u);
             EXPECT_EQ(outline[0].title, "C12 \u2013 3 sections");
             const std::size_t sheets = outline[0].kids.size();
             ASSERT_GE(sheets, 2u);
             static const std::regex title("Depth ([0-9]+)\u2013([0-9]+) mm, sheet ([0-9]+) of ([0-9]+)");
             int top = 0, bottom = 0;
             for (std::size_t k = 0; k < sheets; ++k) {
                 std::smatch m;
                 const std::string& t = outline[0].kids[k].title;
                 ASSERT_TRUE(std::regex_match(t, m, title)) << t;
                 EXPECT_EQ(outline[0].kids[k].page, int(k) + 1);
                 if (k == 0)
                     top = std::stoi(m[1]);
                 else
                     EXPECT_EQ(std::stoi(m[1]), bottom) << "sheets join";
                 bottom = std::stoi(m[2]);
             }
             // The core from the first section's start to the last one's end (254 + 116 mm).
             EXPECT_EQ(top, 14);
             EXPECT_EQ(bottom, 370);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = out.file(c.file);
        std::vector<std::string> args = {"--export", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.insert(args.end(), {"--core", core.path()});
        testing::internal::CaptureStderr();
        EXPECT_EQ(RunExport(args), 0);
        testing::internal::GetCapturedStderr();
        c.check(path);
    }
}

}  // namespace
