// A curve of many points to a page row is drawn with fewer lines than it has
// segments; on an image it must cover exactly the pixels its segments cover.
#include <gtest/gtest.h>

#include <QImage>
#include <cmath>
#include <limits>

#include "../render_fixture.h"
#include "platform/qt/qt_device_context.h"
#include "render/page.h"
#include "render/plots.h"

namespace {

QImage Blank() {
    QImage img(1000, 700, QImage::Format_RGB32);
    img.setDotsPerMeterX(3780);
    img.setDotsPerMeterY(3780);
    img.fill(Qt::white);
    return img;
}

TEST(PlotCurvePixels, ARowOfPointsCoversWhatItsSegmentsCover) {
    const struct {
        const char* name;
        int points;
        int gapFrom, gapTo;  // points without a value
    } cases[] = {
        {"many points a row", 5000, -1, -1},
        {"a gap", 5000, 1200, 1300},
        {"fewer points than rows", 300, 100, 104},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = MakeRenderModel();
        DisplayState& d = m->display;
        CoreSection& cs = *m->pCurSection;
        cs.nPoints = c.points;
        d.nLastIncrement = c.points;
        d.nElementCount = 3;
        SetText(d.szElementName[2], "Fe");
        m->defaults.nPlotElement[0] = 3;
        m->defaults.crPlot[0] = MakeColour(0, 0, 255);
        for (int k = 0; k < c.points; ++k) {
            cs.fPointDepth[std::size_t(k)] = 1000.0f * float(k) / float(c.points);
            cs.ElementValue(0, k) = 0;
            const bool missing = k >= c.gapFrom && k < c.gapTo;
            cs.ElementValue(2, k) = missing ? std::numeric_limits<float>::quiet_NaN()
                                            : float(50 + 40 * std::sin(k * 0.05) + (k * 7919 % 13));
        }
        QImage page = Blank();
        {
            QtDeviceContext dc(page);
            DrawWholePage(*m, dc);
        }
        // The same curve segment by segment, onto a blank image.
        QImage segments = Blank();
        {
            QtDeviceContext dc(segments);
            dc.SelectPen({PS_SOLID, 0, m->defaults.crPlot[0]});
            const double q = double(d.nAreaHeight) / d.fDisplaySpan;
            int px = -1, py = 0;
            for (int k = 0; k < c.points; ++k) {
                const int16_t o = PlotOffset(*m, 0, k);
                if (o == kNoPlotPoint) {
                    px = -1;
                    continue;
                }
                const int x = d.nPlotLeft + o,
                          y = RoundToInt(cs.fPointDepth[std::size_t(k)] * q) + d.nAreaTop;
                DrawPlotPoint(*m, dc, x, y, px, py, 0);
                px = x;
                py = y;
            }
        }
        const QRgb blue = qRgb(0, 0, 255);
        int compared = 0;
        // Right of the column's axis and depth ticks, below the value scale's ticks, inside the core area.
        for (int y = d.nAreaTop + 8; y < d.nAreaTop + d.nAreaHeight; ++y)
            for (int x = d.nPlotLeft + 12; x < d.nPlotLeft + d.nPlotWidth; ++x) {
                const bool drawn = (page.pixel(x, y) & 0xFFFFFFu) == (blue & 0xFFFFFFu);
                const bool wanted = (segments.pixel(x, y) & 0xFFFFFFu) == (blue & 0xFFFFFFu);
                if (wanted) ++compared;
                ASSERT_EQ(drawn, wanted) << "at " << x << ", " << y;
            }
        EXPECT_GT(compared, 500);
    }
}

}  // namespace
