// A curve of many points to a page row is drawn with fewer lines than it has
// segments; on an image it must cover exactly the pixels its segments cover,
// and a page drawn again must show what its model gives at that time.
#include <gtest/gtest.h>

#include <QImage>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "../render_fixture.h"
#include "app/view.h"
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

// Plot p's curve as the rule gives it, point by point: each point with a
// value is one pixel in dots mode; as a polyline it is joined to the point
// before it in its section by a line that leaves out its end, and a point
// that follows none (the first of a section or after a gap) is one pixel.
// Where a curve ends on a row it reached several points before, the row's
// points span one line whole: its last point is left out only when it
// alone lies at an end of a line longer than one pixel.
void DrawCurvePointByPoint(const Model& m, DeviceContext& dc, int p) {
    const DisplayState& d = m.display;
    const int32_t x = d.nPlotLeft + p * d.nPlotWidth, y0 = d.rcPage.top + d.nAreaTop;
    const double q = double(d.nAreaHeight) / d.fDisplaySpan;
    const double top = d.bExpanded ? d.fExpandTop : 0.0;
    const bool polyline = m.defaults.bDisplayRadiographData != 0;
    const uint32_t colour = m.defaults.crPlot[std::size_t(p)];
    bool joined = false;
    int32_t px = 0, py = 0;
    std::vector<int32_t> row;  // the x of the curve's points on the row of its latest point
    const auto end = [&] {
        if (polyline && row.size() >= 2) {
            const int32_t last = row.back();
            const auto [lo, hi] = std::minmax_element(row.begin(), row.end());
            const bool alone = std::count(row.begin(), row.end(), last) == 1;
            if (!(alone && *hi > *lo && (last == *lo || last == *hi))) dc.SetPixel(last, py, colour);
        }
        row.clear();
        joined = false;
    };
    for (const PlotSectionPoints& part : PlottedSections(m)) {
        const CoreSection& cs = m.pSectionStore[part.section];
        for (int k = part.first; k < part.last; ++k) {
            const int16_t o = PlotOffset(m, p, part.g0 + k);
            if (o == kNoPlotPoint) {
                end();
                continue;
            }
            const int32_t xk = x + o;
            const int32_t yk = RoundToInt((part.axisOffset + cs.fPointDepth[std::size_t(k)] - top) * q) + y0;
            if (joined && yk == py) {
                row.push_back(xk);
            } else {
                row.assign(1, xk);
            }
            if (polyline && joined) {
                dc.MoveTo(px, py);
                dc.LineTo(xk, yk);
            } else {
                dc.SetPixel(xk, yk, colour);
            }
            joined = true;
            px = xk;
            py = yk;
        }
        end();
    }
}

// Draws a page as the Qt context does, except that each plot's curve is
// drawn point by point from the model where the page hands over its strokes.
class PointByPointDc : public DeviceContext {
public:
    PointByPointDc(const Model& m, QImage& image) : m_(m), dc_(image) {}
    int curves = 0;

    int GetDeviceCaps(int index) const override { return dc_.GetDeviceCaps(index); }
    FontSpec SelectFont(const FontSpec& font) override { return dc_.SelectFont(font); }
    PenSpec SelectPen(const PenSpec& pen) override { return dc_.SelectPen(pen); }
    BrushSpec SelectBrush(const BrushSpec& brush) override { return dc_.SelectBrush(brush); }
    TextMetric GetTextMetrics() override { return dc_.GetTextMetrics(); }
    uint32_t SetTextColor(uint32_t colour) override { return dc_.SetTextColor(colour); }
    uint32_t SetBkColor(uint32_t colour) override { return dc_.SetBkColor(colour); }
    int SetBkMode(int mode) override { return dc_.SetBkMode(mode); }
    int DrawText(std::string_view text, Rect& rc, unsigned format) override {
        return dc_.DrawText(text, rc, format);
    }
    void FillRect(const Rect& rc, uint32_t colour) override { dc_.FillRect(rc, colour); }
    void Rectangle(int32_t l, int32_t t, int32_t r, int32_t b) override { dc_.Rectangle(l, t, r, b); }
    void MoveTo(int32_t x, int32_t y) override { dc_.MoveTo(x, y); }
    void LineTo(int32_t x, int32_t y) override { dc_.LineTo(x, y); }
    void SetPixel(int32_t x, int32_t y, uint32_t colour) override { dc_.SetPixel(x, y, colour); }
    void DrawStrokes(const PlotStroke*, std::size_t, uint32_t colour) override {
        for (int p = 0; p < m_.display.nPlots; ++p)
            if (m_.defaults.crPlot[std::size_t(p)] == colour) {
                DrawCurvePointByPoint(m_, dc_, p);
                ++curves;
                return;
            }
        ADD_FAILURE() << "strokes in a colour of no plot";
    }
    void StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const DisplayBitmap& src, int32_t sx,
                    int32_t sy, int32_t sw, int32_t sh, uint32_t rop) override {
        dc_.StretchBlt(x, y, w, h, src, sx, sy, sw, sh, rop);
    }
    void StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, const DibView& src, int32_t sx, int32_t sy,
                       int32_t sw, int32_t sh, uint32_t rop) override {
        dc_.StretchDIBits(x, y, w, h, src, sx, sy, sw, sh, rop);
    }
    void DrawFocusRect(const Rect& rc) override { dc_.DrawFocusRect(rc); }
    Point SetWindowOrg(int32_t ox, int32_t oy) override { return dc_.SetWindowOrg(ox, oy); }
    Rect GetClipBox() const override { return dc_.GetClipBox(); }

private:
    const Model& m_;
    QtDeviceContext dc_;
};

// Ten plots, each its own colour, over `sections` sections of `points`
// points (a core when more than one; one section shown of two otherwise):
// every plot has a band without values of its own, and one band of points
// is taken out of all of them.
std::unique_ptr<Model> TenPlots(int sections, int points, bool polyline) {
    auto m = MakeRenderModel();
    DisplayState& d = m->display;
    d.nPlots = kMaxPlots;
    d.nPlotColumnDivisor = kMaxPlots;
    d.nElementCount = 2 + kMaxPlots;
    d.nSections = sections;
    d.nLastIncrement = points;
    m->defaults.bDisplayRadiographData = polyline;
    for (int p = 0; p < kMaxPlots; ++p) {
        SetText(d.szElementName[p + 2], "E" + std::to_string(p + 2));
        m->defaults.nPlotElement[std::size_t(p)] = p + 3;
        m->defaults.crPlot[std::size_t(p)] = MakeColour(20 + 23 * p, 220 - 9 * p, 250);
    }
    const float length = sections > 1 ? 300.0f : 1000.0f;
    for (int s = 0; s < std::max(sections, 2); ++s) {
        CoreSection& cs = m->Section(s);
        cs.nPoints = points;
        cs.nSectionStartDepth = 320 * s;
        d.fSectionLength[std::size_t(s)] = length;
        for (int k = 0; k < points; ++k) {
            cs.fPointDepth[std::size_t(k)] = length * float(k) / float(points);
            cs.ElementValue(0, k) = k >= points / 2 && k < points / 2 + points / 40 ? -1.0f : 0.0f;
            for (int p = 0; p < kMaxPlots; ++p) {
                const int gap = points * (p + 1) / 12;
                const bool missing = s == p % 2 && k >= gap && k < gap + points / 50;
                cs.ElementValue(p + 2, k) =
                    missing ? std::numeric_limits<float>::quiet_NaN()
                            : float(100 + 50 * std::sin(k * 0.0013 * (p + 1) + s) + (k * 7919 + p) % 13);
            }
        }
    }
    return m;
}

std::string FirstDifference(const QImage& a, const QImage& b) {
    if (a.size() != b.size()) return "sizes differ";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (a.pixel(x, y) != b.pixel(x, y))
                return "at " + std::to_string(x) + ", " + std::to_string(y) + ": " +
                       std::to_string(a.pixel(x, y) & 0xFFFFFFu) + " against " +
                       std::to_string(b.pixel(x, y) & 0xFFFFFFu);
    return {};
}

// The ten-plot page, drawn again after each change the program makes
// between paints, equals the same page with every curve drawn point by
// point from the model of that moment.
TEST(PlotCurvePixels, TenPlotPagesShowTheirCurvesPointByPoint) {
    const struct {
        const char* name;
        int sections, points;
        bool polyline;
    } cases[] = {
        {"one section, polyline", 1, kMaxPoints, true},
        {"one section, dots", 1, kMaxPoints, false},
        {"a core of three sections, polyline", 3, 6000, true},
        {"a core of three sections, dots", 3, 6000, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        auto m = TenPlots(c.sections, c.points, c.polyline);
        Model& model = *m;
        PageWindow window;
        window.rcClient = Rect{0, 0, 1000, 700};
        const struct {
            const char* name;
            std::function<void()> change;
        } steps[] = {
            {"first paint", [&] { model.display.bRecalcPlots = 1; }},
            {"nothing changed", [] {}},
            {"points taken out",
             [&] {
                 for (int s = 0; s < c.sections; ++s)
                     for (int k = c.points / 5; k < c.points / 5 + 300; ++k)
                         model.Section(s).ElementValue(0, k) = -1;
                 model.display.bRecalcPlots = 1;
             }},
            {"the points placed higher up",
             [&] {
                 for (int s = 0; s < std::max(c.sections, 2); ++s)
                     for (int k = 0; k < c.points; ++k) model.Section(s).fPointDepth[std::size_t(k)] *= 0.9f;
                 model.display.bRecalcPlots = 1;
             }},
            {"a narrower window", [&] { window.rcClient.right = 760; }},
            {"zoomed and scrolled",
             [&] {
                 model.display.nZoom = 3;
                 window.nScrollPos = 500;
                 model.display.bRecalcPlots = 1;
             }},
            {"the other mode", [&] { model.defaults.bDisplayRadiographData = !c.polyline; }},
            {"unzoomed, an interval expanded",
             [&] {
                 model.display.nZoom = 1;
                 window.nScrollPos = 0;
                 ASSERT_EQ(ApplyExpandInterval(model, 180, 520), ExpandResult::Applied);
                 model.display.bRecalcPlots = 1;
             }},
            {"another section current",
             [&] {
                 SetCurrentSection(model, 1);
                 model.display.bRecalcPlots = 1;
             }},
        };
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            step.change();
            QImage page = Blank(), expected = Blank();
            {
                QtDeviceContext dc(page);
                DrawPage(model, dc, window);
            }
            PointByPointDc reference(model, expected);
            DrawPage(model, reference, window);
            EXPECT_EQ(reference.curves, kMaxPlots);
            EXPECT_EQ(FirstDifference(page, expected), "");
            // Every curve shows.
            int shown[kMaxPlots] = {};
            for (int y = 0; y < page.height(); ++y)
                for (int x = 0; x < page.width(); ++x)
                    for (int p = 0; p < kMaxPlots; ++p) {
                        const uint32_t cr = m->defaults.crPlot[std::size_t(p)];
                        shown[p] += page.pixel(x, y) == qRgb(ColourRed(cr), ColourGreen(cr), ColourBlue(cr));
                    }
            for (int p = 0; p < kMaxPlots; ++p) EXPECT_GT(shown[p], 200) << p;
        }
    }
}

}  // namespace
