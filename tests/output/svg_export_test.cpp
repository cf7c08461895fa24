// The SVG export: well-formed XML whose texts are <text> elements and whose
// images are embedded PNG, the page of the PNG export when rasterised.
#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QSvgRenderer>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "output/page_export.h"
#include "run_export.h"
#include "test_support.h"

namespace {

std::string WriteSample(const std::string& folder, const std::string& coreNo = "C12") {
    sample::Options o;
    o.lengthMm = 200;
    o.writeRaw = false;
    o.coreNo = coreNo;
    std::filesystem::create_directories(folder);
    EXPECT_TRUE(sample::WriteSection(folder, o));
    return folder;
}

std::string Text(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

std::vector<std::string> TextElements(const std::string& svg) {
    static const std::regex re("<text[^>]*>([^<]*)</text>");
    std::vector<std::string> texts;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
        texts.push_back((*it)[1].str());
    return texts;
}

bool Has(const std::vector<std::string>& texts, const std::string& t) {
    for (const std::string& s : texts)
        if (s == t) return true;
    return false;
}

bool HaveXmllint() { return std::system("command -v xmllint >/dev/null 2>&1") == 0; }

bool XmlIsWellFormed(const std::string& path) {
    return std::system(("xmllint --noout '" + path + "' 2>/dev/null").c_str()) == 0;
}

QImage Rasterise(const std::string& path, QSize size) {
    QSvgRenderer renderer(QString::fromStdString(path));
    QImage img(size, QImage::Format_RGB32);
    if (!renderer.isValid()) return {};
    img.fill(Qt::white);
    QPainter p(&img);
    renderer.render(&p, QRectF(0, 0, size.width(), size.height()));
    return img;
}

int Grey(QRgb c) { return (qRed(c) + qGreen(c) + qBlue(c)) / 3; }

struct Box {
    int x, y, w, h;
};

// The rectangles of the embedded images, in page pixels.
std::vector<Box> ImageBoxes(const std::string& svg) {
    static const std::regex re(R"re(<image x="(\d+)" y="(\d+)" width="(\d+)" height="(\d+)")re");
    std::vector<Box> boxes;
    for (auto it = std::sregex_iterator(svg.begin(), svg.end(), re); it != std::sregex_iterator(); ++it)
        boxes.push_back({std::stoi((*it)[1]), std::stoi((*it)[2]), std::stoi((*it)[3]), std::stoi((*it)[4])});
    return boxes;
}

TEST(SvgExport, IsWellFormedWithTextElementsEmbeddedPngsAndThePixelViewBox) {
    if (!HaveXmllint()) VORDA_SKIP_MISSING("xmllint (libxml2-utils) is not installed");
    TempDir dir, out;
    TempDir work;
    ScopedWorkingFolder cwd(work.path());
    const std::string folder = WriteSample(dir.file("sec"));
    struct Case {
        std::vector<std::string> options;
        const char* size;  // the width and height attributes: the pixels at the resolution
    } cases[] = {
        {{}, R"(width="264.583mm" height="185.208mm")"},
        {{"--dpi", "192"}, R"(width="132.292mm" height="92.6042mm")"},
        {{"--size", "800x600", "--dpi", "200"}, R"(width="101.6mm" height="76.2mm")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.size);
        const std::string path = out.file("page.svg");
        std::vector<std::string> args = {"--export", path};
        args.insert(args.end(), c.options.begin(), c.options.end());
        args.push_back(folder);
        ASSERT_EQ(RunExport(args), 0);
        const std::string svg = Text(path);
        EXPECT_NE(svg.find(c.size), std::string::npos) << svg.substr(0, 300);
        const bool small = !c.options.empty() && c.options[0] == "--size";
        EXPECT_NE(svg.find(small ? R"(viewBox="0 0 800 600")" : R"(viewBox="0 0 1000 700")"),
                  std::string::npos);
        const std::vector<std::string> texts = TextElements(svg);
        for (const char* t : {"Core: C12", "Section: 3", "(mm)", "Z", "25", "100", "200"})
            EXPECT_TRUE(Has(texts, t)) << t;
        // The photograph and the radiograph, losslessly.
        EXPECT_EQ(ImageBoxes(svg).size(), 2u);
        EXPECT_NE(svg.find("data:image/png;base64,"), std::string::npos);
        EXPECT_EQ(svg.find("image/jpeg"), std::string::npos);
        EXPECT_TRUE(XmlIsWellFormed(path));
    }
}

TEST(SvgExport, NamesWithMarkupAndControlCharactersStayWellFormed) {
    if (!HaveXmllint()) VORDA_SKIP_MISSING("xmllint (libxml2-utils) is not installed");
    TempDir dir, out;
    TempDir work;
    ScopedWorkingFolder cwd(work.path());
    const std::string folder = WriteSample(dir.file("sec"), "C<&>x\x1by\xef\xbf\xbfz");
    const std::string path = out.file("page.svg");
    ASSERT_EQ(RunExport({"--export", path, folder}), 0);
    EXPECT_TRUE(XmlIsWellFormed(path));
    const std::string svg = Text(path);
    // The information box ends the name at the control character; the title
    // holds it whole, with what XML does not allow replaced.
    EXPECT_TRUE(Has(TextElements(svg), "Core: C&lt;&amp;&gt;x"));
    EXPECT_NE(svg.find("<title>C&lt;&amp;&gt;x\xef\xbf\xbdy\xef\xbf\xbdz \xe2\x80\x93 3</title>"),
              std::string::npos);
}

// Rasterised, the SVG is the PNG of the same page. Inside each image column
// (the OR and AND overlays composed off-screen) the mean grey agrees within
// one level and at most 1 % of the pixels differ by more than 8 levels (the
// sampling to device pixels picks a neighbouring row or column here and
// there). Over the page at most 1 % of the pixels differ by more than 64
// levels: the edges of glyphs, which the two rasterisers hint and smooth
// differently, and the dotted frames, inverted on an image and black dots on
// a vector page.
TEST(SvgExport, RasterisedMatchesThePngExport) {
    TempDir dir, out;
    TempDir work;
    ScopedWorkingFolder cwd(work.path());
    const std::string folder = WriteSample(dir.file("sec"));
    struct Case {
        const char* what;
        std::vector<std::string> options;
        std::size_t images;
    } cases[] = {
        {"plain", {}, 2},
        {"OR overlay", {"--overlay", "or"}, 3},
        {"AND overlay", {"--overlay", "and"}, 3},
        {"zoomed and scrolled at 150 dpi", {"--zoom", "4", "--scroll", "700", "--dpi", "150"}, 2},
        {"expanded: a part of each image", {"--expand", "50:120"}, 2},
    };
    const QSize size(1000, 700);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string png = out.file("page.png"), svg = out.file("page.svg");
        for (const std::string& target : {png, svg}) {
            std::vector<std::string> args = {"--export", target};
            args.insert(args.end(), c.options.begin(), c.options.end());
            args.push_back(folder);
            ASSERT_EQ(RunExport(args), 0);
        }
        const QImage a = QImage(QString::fromStdString(png)).convertToFormat(QImage::Format_RGB32);
        const QImage b = Rasterise(svg, size);
        ASSERT_EQ(a.size(), size);
        ASSERT_EQ(b.size(), size);

        // Inside each embedded image (its frame left out): the same pixels.
        const std::vector<Box> boxes = ImageBoxes(Text(svg));
        ASSERT_GE(boxes.size(), c.images);
        for (const Box& box : boxes) {
            int64_t sa = 0, sb = 0, n = 0, off = 0;
            for (int y = box.y + 1; y < box.y + box.h - 1 && y < size.height(); ++y)
                for (int x = box.x + 1; x < box.x + box.w - 1 && x < size.width(); ++x, ++n) {
                    const int ga = Grey(a.pixel(x, y)), gb = Grey(b.pixel(x, y));
                    sa += ga;
                    sb += gb;
                    off += std::abs(ga - gb) > 8;
                }
            ASSERT_GT(n, 0);
            EXPECT_LE(std::abs(double(sa - sb)) / double(n), 1.0) << "image at x " << box.x;
            EXPECT_LE(off, n / 100) << "image at x " << box.x;
        }
        // The whole page.
        int differing = 0;
        for (int y = 0; y < size.height(); ++y)
            for (int x = 0; x < size.width(); ++x)
                differing += std::abs(Grey(a.pixel(x, y)) - Grey(b.pixel(x, y))) > 64;
        EXPECT_LE(differing, size.width() * size.height() / 100);
    }
}

TEST(SvgExport, AnUnwritableTargetFailsAndLeavesNothing) {
    TempDir dir;
    TempDir work;
    ScopedWorkingFolder cwd(work.path());
    const std::string folder = WriteSample(dir.file("sec"));
    EXPECT_EQ(RunExport({"--export", dir.file("no/such/folder/page.svg"), folder}), 1);
    EXPECT_FALSE(FileExists(dir.file("no")));
    EXPECT_EQ(RunExport({"--export", dir.file("sec/page.SVG"), folder}), 0);
    EXPECT_TRUE(FileExists(dir.file("sec/page.SVG")));
}

}  // namespace
