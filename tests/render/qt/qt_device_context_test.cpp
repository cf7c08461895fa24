/*
 * Draws through QtDeviceContext onto images, a recorded picture and PDF pages, then checks what
 * arrived there. Most tests follow one path: Page makes a white image, a context in an inner block
 * selects a pen or font and draws, and once that block has closed Rgb reads single pixels back.
 * Pen, font, window origin and current position belong to the context, so each test sets what it
 * needs and LineTo carries on from where the last call stopped. A context is built from an image
 * alone, or from a painter and the device it paints on, which lets a test prepare the painter
 * first. The PDF tests have the finished file read by command-line tools.
 */
#include "platform/qt/qt_device_context.h"

#include <gtest/gtest.h>

#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QPicture>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdlib>
#include <vector>

#include "test_support.h"

namespace {

// QImage stores its resolution in whole dots per metre, so the value is rounded to the nearest.
// 600 dpi is 23622.05 and is stored as 23622, which converts back to 599.999 dpi; a context that
// cut off the fraction when reporting LOGPIXELSX would give 599.
QImage Page(int w, int h, int dpi = 96) {
    QImage img(w, h, QImage::Format_RGB32);
    img.setDotsPerMeterX(int(dpi / 0.0254 + 0.5));
    img.setDotsPerMeterY(int(dpi / 0.0254 + 0.5));
    img.fill(QColor(255, 255, 255));
    return img;
}

// pixel() returns 0xAARRGGBB. Masking off the alpha byte lets the tests compare with plain
// 0xRRGGBB values.
uint32_t Rgb(const QImage& img, int x, int y) { return img.pixel(x, y) & 0xFFFFFFu; }

TEST(QtDeviceContext, ReportsTheImageResolution) {
    QImage img = Page(640, 480, 600);
    QtDeviceContext dc(img);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSX), 600);
    EXPECT_EQ(dc.GetDeviceCaps(LOGPIXELSY), 600);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 640);
    EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 480);
    // The window's page image reports the screen's width.
    dc.SetScreenWidth(1920);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 1920);
    EXPECT_EQ(dc.GetDeviceCaps(VERTRES), 480);
    // A width of 0 takes the override away again, and the image's own 640 comes back. The height
    // is not affected by the override.
    dc.SetScreenWidth(0);
    EXPECT_EQ(dc.GetDeviceCaps(HORZRES), 640);
}

TEST(QtDeviceContext, LinesLeaveOutTheirEndPoint) {
    QImage img = Page(40, 40);
    {
        QtDeviceContext dc(img);
        dc.SelectPen({PS_SOLID, 1, MakeColour(255, 0, 0)});
        dc.MoveTo(10, 5);
        dc.LineTo(20, 5);
        dc.MoveTo(3, 10);
        dc.LineTo(3, 30);
    }
    EXPECT_EQ(Rgb(img, 10, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(img, 19, 5), 0xFF0000u);
    EXPECT_EQ(Rgb(img, 20, 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, 9, 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, 3, 29), 0xFF0000u);
    EXPECT_EQ(Rgb(img, 3, 30), 0xFFFFFFu);
    // The pixel beside the vertical line stays white, so a pen of width 1 covers one column and
    // does not spread into the next.
    EXPECT_EQ(Rgb(img, 4, 15), 0xFFFFFFu);
}

// Every line holds its start pixel and leaves out its end pixel, in every
// direction: exactly the pixels start, start + step, ..., end - step.
TEST(QtDeviceContext, LinesHoldTheStartAndLeaveOutTheEndInEveryDirection) {
    const struct {
        int x0, y0, x1, y1;
    } cases[] = {
        {10, 20, 30, 20},  // right
        {30, 20, 10, 20},  // left
        {20, 10, 20, 30},  // down
        {20, 30, 20, 10},  // up
        {10, 10, 30, 30},  // down right
        {30, 30, 10, 10},  // up left
        {10, 30, 30, 10},  // up right
        {30, 10, 10, 30},  // down left
        {20, 20, 21, 20},  // one pixel
    };
    for (const int style : {PS_SOLID, PS_DOT}) {
        for (const auto& c : cases) {
            // Styled pens are checked on horizontal and vertical lines alone; the slanted cases
            // run with the solid pen.
            if (style != PS_SOLID && c.x0 != c.x1 && c.y0 != c.y1) continue;
            SCOPED_TRACE(testing::Message()
                         << style << ": " << c.x0 << "," << c.y0 << " -> " << c.x1 << "," << c.y1);
            QImage img = Page(40, 40);
            {
                QtDeviceContext dc(img);
                dc.SelectPen({style, 1, 0});
                dc.MoveTo(c.x0, c.y0);
                dc.LineTo(c.x1, c.y1);
            }
            // Each case is horizontal, vertical or at 45 degrees, so n steps of (sx, sy) lead
            // exactly from start to end. For 30,30 to 10,10, n is 20 and both steps are -1: the
            // last pixel drawn is k = 19 at 11,11, and 10,10 stays white.
            const int n = std::max(std::abs(c.x1 - c.x0), std::abs(c.y1 - c.y0));
            const int sx = (c.x1 > c.x0) - (c.x1 < c.x0), sy = (c.y1 > c.y0) - (c.y1 < c.y0);
            int set = 0;
            for (int y = 0; y < 40; ++y)
                for (int x = 0; x < 40; ++x)
                    if (Rgb(img, x, y) == 0) ++set;
            EXPECT_EQ(Rgb(img, c.x0, c.y0), 0u);
            // This also tells something for the dotted pen: at k = 20 the pattern would be on (20
            // % 6 = 2), so a white pixel there comes from leaving out the end and not from a gap.
            EXPECT_EQ(Rgb(img, c.x1, c.y1), 0xFFFFFFu);
            if (style == PS_SOLID) {
                EXPECT_EQ(set, n);
                for (int k = 0; k < n; ++k) EXPECT_EQ(Rgb(img, c.x0 + k * sx, c.y0 + k * sy), 0u) << k;
            } else {
                // Dots of 3 on, 3 off from the start pixel.
                for (int k = 0; k < n; ++k)
                    EXPECT_EQ(Rgb(img, c.x0 + k * sx, c.y0 + k * sy), (k % 6) < 3 ? 0u : 0xFFFFFFu) << k;
            }
        }
    }
}

// Strokes drawn at once come out as they do one MoveTo / LineTo / SetPixel
// at a time: every pixel, and the current position they leave, on a plain
// image, with the origin moved, on other 32-bit formats and where the
// painter or the pen leaves the image to the painter.
TEST(QtDeviceContext, StrokesAtOnceDrawWhatTheyDrawOneByOne) {
    // The last field chooses between a line in the pen's colour and a single pixel in pixelColour.
    // The list mixes both directions, shallow and steep slopes, lines that enter and leave the 100
    // x 100 image, a line of no length, and pixels on the corner and outside.
    const std::vector<PlotStroke> strokes = {
        {5, 5, 60, 5, false},      {60, 9, 5, 9, false},    {7, 3, 7, 70, false},
        {3, 70, 3, 3, false},      {10, 10, 90, 13, false}, {90, 20, 8, 17, false},
        {20, 5, 23, 90, false},    {40, 90, 37, 8, false},  {-20, 50, 130, 52, false},
        {50, -10, 52, 130, false}, {30, 30, 30, 30, false}, {44, 44, 44, 44, true},
        {70, 12, 70, 12, true},    {-3, 40, -3, 40, true},  {99, 99, 99, 99, true},
        {61, 61, 62, 60, false},   {80, 80, 81, 80, false}};
    const struct {
        const char* name;
        QImage::Format format;
        int originX, originY;
        bool clip;
        PenSpec pen;
    } setups[] = {
        {"plain", QImage::Format_RGB32, 0, 0, false, {PS_SOLID, 0, MakeColour(200, 30, 40)}},
        {"origin moved", QImage::Format_RGB32, 5, 17, false, {PS_SOLID, 1, MakeColour(200, 30, 40)}},
        {"premultiplied",
         QImage::Format_ARGB32_Premultiplied,
         -4,
         0,
         false,
         {PS_SOLID, 0, MakeColour(0, 90, 200)}},
        {"clipped painter", QImage::Format_RGB32, 0, 3, true, {PS_SOLID, 0, MakeColour(200, 30, 40)}},
        {"dotted pen", QImage::Format_RGB32, 0, 0, false, {PS_DOT, 1, MakeColour(200, 30, 40)}},
        {"wide pen", QImage::Format_RGB32, 0, 0, false, {PS_SOLID, 3, MakeColour(200, 30, 40)}},
    };
    const uint32_t pixelColour = MakeColour(20, 180, 60);
    for (const auto& c : setups) {
        SCOPED_TRACE(c.name);
        QImage images[2];
        // Pass 0 fills the reference image stroke by stroke, pass 1 the image drawn in one call.
        // Everything else in the loop body is the same for both, so a difference can come from
        // DrawStrokes alone.
        for (int once = 0; once < 2; ++once) {
            QImage& img = images[once];
            img = QImage(100, 100, c.format);
            img.fill(QColor(255, 255, 255));
            // Declared before the context, so it is destroyed after it: the context draws through
            // this painter and must not outlive it. Both are gone at the end of the pass, before
            // the images are compared.
            QPainter painter(&img);
            // The clip covers the whole image and so hides no pixel. It is there to put the
            // painter into the clipping state, which must not change the result.
            if (c.clip) painter.setClipRect(QRect(0, 0, 100, 100));
            QtDeviceContext dc(painter, img);
            dc.SetWindowOrg(c.originX, c.originY);
            // The pen is selected before a text, which leaves the painter's pen dirty.
            dc.SelectPen(c.pen);
            Rect rc{0, 0, 30, 12};
            dc.DrawText("Fe", rc, DT_LEFT | DT_TOP | DT_SINGLELINE);
            // The qualified name calls the base class's DrawStrokes without virtual dispatch. An
            // unqualified call in the else branch would compare the override with itself.
            if (once)
                dc.DrawStrokes(strokes.data(), strokes.size(), pixelColour);
            else
                dc.DeviceContext::DrawStrokes(strokes.data(), strokes.size(), pixelColour);
            dc.LineTo(70, 95);  // from where the last line ended
        }
        EXPECT_EQ(images[0], images[1]);
        // Two blank images would also be equal, so the counts make sure that something was drawn.
        // Only one single-pixel stroke is asked for, because the window origin decides how many of
        // them fall inside the image.
        int pen = 0, pixels = 0;
        // qRgb sets alpha to 255 and pixel() returns alpha too, so in the premultiplied setup a
        // pixel is counted only if the pen wrote it fully opaque.
        const QRgb penRgb =
            qRgb(ColourRed(c.pen.colour), ColourGreen(c.pen.colour), ColourBlue(c.pen.colour));
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) {
                pen += images[1].pixel(x, y) == penRgb;
                pixels += images[1].pixel(x, y) == qRgb(20, 180, 60);
            }
        EXPECT_GT(pen, 200);
        EXPECT_GE(pixels, 1);
    }
}

// A shallow line and a polyline through it: each pixel of the joins drawn once.
// Straight and slanted one-pixel lines are written into an unclipped image
// directly; the painter (here made to clip) draws the same pixels, also with
// the window origin moved and past the image's edges.
TEST(QtDeviceContext, LinesWrittenDirectlyMatchThePainters) {
    const struct {
        int x0, y0, x1, y1;
    } lines[] = {{5, 5, 60, 5},   {60, 9, 5, 9},   {7, 3, 7, 70},   {3, 70, 3, 3},      {10, 10, 90, 13},
                 {90, 20, 8, 17}, {20, 5, 23, 90}, {40, 90, 37, 8}, {-20, 50, 130, 52}, {50, -10, 52, 130}};
    for (int origin : {0, 17}) {
        SCOPED_TRACE(origin);
        QImage direct = Page(100, 100), painted = Page(100, 100);
        {
            QtDeviceContext dc(direct);
            dc.SetWindowOrg(0, origin);
            dc.SelectPen({PS_SOLID, 0, MakeColour(200, 30, 40)});
            for (const auto& l : lines) {
                dc.MoveTo(l.x0, l.y0);
                dc.LineTo(l.x1, l.y1);
            }
        }
        {
            QPainter painter(&painted);
            // Clipping to the image's own rectangle removes nothing from the picture but keeps the
            // lines with the painter. Without it both halves of the test would take the direct way
            // and the comparison would prove nothing.
            painter.setClipRect(painted.rect());
            QtDeviceContext dc(painter, painted);
            dc.SetWindowOrg(0, origin);
            dc.SelectPen({PS_SOLID, 0, MakeColour(200, 30, 40)});
            for (const auto& l : lines) {
                dc.MoveTo(l.x0, l.y0);
                dc.LineTo(l.x1, l.y1);
            }
        }
        EXPECT_EQ(direct, painted);
        // Guards against two equal but empty images. At origin 0 the ten lines have about 770
        // pixels inside the image, crossings counted twice; moving the origin pushes parts of them
        // over the edge, hence the lower limit of 400.
        int red = 0;
        for (int y = 0; y < 100; ++y)
            for (int x = 0; x < 100; ++x) red += direct.pixel(x, y) == qRgb(200, 30, 40);
        EXPECT_GT(red, 400);
    }
}

TEST(QtDeviceContext, PolylineJoinsAreDrawnOnce) {
    QImage img = Page(40, 40);
    // On black, any pixel that is not exactly black counts as set, so smoothed edges would raise
    // the count just as extra pixels would.
    img.fill(QColor(0, 0, 0));
    {
        QtDeviceContext dc(img);
        dc.SelectPen({PS_SOLID, 1, MakeColour(255, 255, 255)});
        dc.MoveTo(5, 5);
        dc.LineTo(25, 12);
        dc.LineTo(8, 30);
        dc.LineTo(5, 5);
    }
    int set = 0;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 40; ++x)
            if (Rgb(img, x, y) != 0) ++set;
    // A line has as many pixels as its longer axis has steps: max(20, 7) = 20, max(17, 18) = 18
    // and max(3, 25) = 25. Each side leaves out its end, which the next side draws as its start,
    // and the last end 5,5 was set by the first side. The closed triangle therefore has 63 pixels
    // with no corner missing.
    EXPECT_EQ(set, 20 + 18 + 25);
    EXPECT_EQ(Rgb(img, 5, 5), 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, 25, 12), 0xFFFFFFu);
    EXPECT_EQ(Rgb(img, 8, 30), 0xFFFFFFu);
}

TEST(QtDeviceContext, StyledPensKeepGapsAtOnePixel) {
    // Lengths in pixels of the first mark and the first gap of each style. The line starts at x =
    // 0, so x is also the position in the pattern: PS_DASH is black from 0 to 17 and white from 18
    // to 23. What follows the first gap is not checked.
    const struct {
        int style;
        int on, off;
    } cases[] = {{PS_DASH, 18, 6}, {PS_DOT, 3, 3}, {PS_DASHDOT, 9, 6}, {PS_DASHDOTDOT, 9, 3}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.style);
        QImage img = Page(100, 3);
        {
            QtDeviceContext dc(img);
            dc.SelectPen({c.style, 1, 0});
            dc.MoveTo(0, 1);
            dc.LineTo(100, 1);
        }
        for (int x = 0; x < c.on; ++x) EXPECT_EQ(Rgb(img, x, 1), 0u) << x;
        for (int x = c.on; x < c.on + c.off; ++x) EXPECT_EQ(Rgb(img, x, 1), 0xFFFFFFu) << x;
        EXPECT_EQ(Rgb(img, 5, 0), 0xFFFFFFu);
    }
}

TEST(QtDeviceContext, StretchBltCombinesBitwiseWithOrAndAnd) {
    DisplayBitmap bmp;
    bmp.nWidth = 2;
    bmp.nHeight = 2;
    bmp.bits.allocate(4);
    // All four pixels are alike, so the result does not depend on how the 2 x 2 bitmap is
    // stretched to 8 x 8. The top byte is alpha and takes no part in the expected values.
    for (int i = 0; i < 4; ++i) bmp.bits[std::size_t(i)] = 0xFF0F3CF0u;
    for (const uint32_t rop : {SRCCOPY, SRCPAINT, SRCAND}) {
        QImage img = Page(20, 20);
        img.fill(QColor(0x30, 0x55, 0x81));
        {
            QtDeviceContext dc(img);
            dc.StretchBlt(4, 4, 8, 8, bmp, 0, 0, 2, 2, rop);
        }
        // Worked per channel, OR gives 0x3F7DF1 and AND gives 0x001480. The copy covers 4 to 11 on
        // both axes, so 12,12 and 3,4 must keep the background.
        const uint32_t expected = rop == SRCCOPY    ? 0x0F3CF0u
                                  : rop == SRCPAINT ? (0x305581u | 0x0F3CF0u)
                                                    : (0x305581u & 0x0F3CF0u);
        EXPECT_EQ(Rgb(img, 4, 4), expected);
        EXPECT_EQ(Rgb(img, 11, 11), expected);
        EXPECT_EQ(Rgb(img, 12, 12), 0x305581u);
        EXPECT_EQ(Rgb(img, 3, 4), 0x305581u);
    }
}

TEST(QtDeviceContext, StretchDIBitsReadsTheBlueGreenRedRows) {
    HeapArray<uint8_t> dib;
    ASSERT_TRUE(AllocateDib(dib, 3, 2));
    uint8_t* bits = DibBits(dib);
    bits[0] = 0x11;  // B of pixel (0, 0)
    bits[1] = 0x22;
    bits[2] = 0x33;
    // Rows are DibStride apart, and pixel 2 starts 6 bytes into its row.
    bits[DibStride(3) + 6] = 0xFF;  // B of pixel (2, 1)
    QImage img = Page(30, 20);
    {
        QtDeviceContext dc(img);
        dc.StretchDIBits(0, 0, 30, 20, DibView{DibBits(dib), 3, 2}, 0, 0, 3, 2, SRCCOPY);
    }
    // Each source pixel becomes a 10 x 10 block: 5,5 shows pixel (0, 0), 25,15 shows pixel (2, 1)
    // and 15,15 shows (1, 1), whose bytes the test leaves as AllocateDib made them. Bytes 11 22 33
    // must read as 0x332211, and the first row in memory must be the top one.
    EXPECT_EQ(Rgb(img, 5, 5), 0x332211u);
    EXPECT_EQ(Rgb(img, 25, 15), 0x0000FFu);
    EXPECT_EQ(Rgb(img, 15, 15), 0u);
}

TEST(QtDeviceContext, FocusRectangleIsXorDottedAndUndoneByASecondDraw) {
    QImage img = Page(30, 30);
    img.fill(QColor(10, 200, 30));
    const QImage before = img.copy();
    {
        QtDeviceContext dc(img);
        dc.DrawFocusRect(Rect{5, 5, 20, 15});
    }
    // XOR with white inverts a dot, here from 0x0AC81E to 0xF537E1. Every other pixel of the frame
    // is left alone, as are the inside and the right edge x = 20, which lies outside the
    // rectangle. Because XOR is its own inverse, the second draw must restore the image exactly.
    EXPECT_EQ(Rgb(img, 5, 5), (0x0AC81Eu ^ 0xFFFFFFu));
    EXPECT_EQ(Rgb(img, 6, 5), 0x0AC81Eu);
    EXPECT_EQ(Rgb(img, 5, 7), (0x0AC81Eu ^ 0xFFFFFFu));
    EXPECT_EQ(Rgb(img, 10, 10), 0x0AC81Eu);
    EXPECT_EQ(Rgb(img, 20, 5), 0x0AC81Eu);
    {
        QtDeviceContext dc(img);
        dc.DrawFocusRect(Rect{5, 5, 20, 15});
    }
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            ASSERT_EQ(Rgb(img, x, y), before.pixel(x, y) & 0xFFFFFFu) << x << "," << y;
}

TEST(QtDeviceContext, ArialAndMsSansSerifShareOneFaceAndScaleWithResolution) {
    QImage a = Page(10, 10, 96), b = Page(10, 10, 600);
    QtDeviceContext dc96(a), dc600(b);
    dc96.SelectFont(MakePointFont("Arial", 11, FW_BOLD, 96));
    const TextMetric arial = dc96.GetTextMetrics();
    dc96.SelectFont(MakePointFont("MS Sans Serif", 11, FW_BOLD, 96));
    const TextMetric sans = dc96.GetTextMetrics();
    EXPECT_EQ(arial.tmHeight, sans.tmHeight);
    EXPECT_EQ(arial.tmMaxCharWidth, sans.tmMaxCharWidth);
    EXPECT_EQ(arial.tmAveCharWidth, sans.tmAveCharWidth);
    // 11 points at 96 dpi are 14.67 pixels. The limits leave room for the ascent and descent of
    // whichever face the system supplies.
    EXPECT_GT(sans.tmHeight, 14);
    EXPECT_LT(sans.tmHeight, 22);
    dc600.SelectFont(MakePointFont("MS Sans Serif", 11, FW_BOLD, 600));
    const TextMetric big = dc600.GetTextMetrics();
    // 600 / 96 is 6.25. The tolerance is for heights rounded to whole pixels, which weighs most at
    // the small size.
    EXPECT_NEAR(double(big.tmHeight) / sans.tmHeight, 6.25, 0.5);
    // A context in which no font was selected must still report a usable height.
    EXPECT_EQ(QtDeviceContext(a).GetTextMetrics().tmHeight > 0, true);
}

TEST(QtDeviceContext, TextAlignsInItsRectangleAndMeasures) {
    QImage img = Page(200, 40);
    // Starts empty at 10,5. DT_CALCRECT moves only the right and bottom edges, so the text's width
    // is right - 10 and its height bottom - 5.
    Rect measured{10, 5, 10, 5};
    {
        QtDeviceContext dc(img);
        dc.SelectFont(MakePointFont("Arial", 10, FW_BOLD, 96));
        dc.SetTextColor(0);
        dc.SetBkMode(TRANSPARENT);
        dc.DrawText("MMMM", measured, DT_CALCRECT);
        Rect rc{0, 0, 150, 40};
        dc.DrawText("MMMM", rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
    }
    const int width = measured.right - 10;
    EXPECT_GT(width, 20);
    EXPECT_GT(measured.bottom - 5, 8);
    // The start values are out of range on purpose: if no dark pixel is found, maxX stays -1 and
    // the check against 146 fails. Pale pixels on the glyph edges are not counted, which is one
    // reason for the tolerances below.
    int minX = 1000, maxX = -1, minY = 1000, maxY = -1;
    for (int y = 0; y < 40; ++y)
        for (int x = 0; x < 200; ++x)
            if (qGray(img.pixel(x, y)) < 128) {
                minX = std::min(minX, x);
                maxX = std::max(maxX, x);
                minY = std::min(minY, y);
                maxY = std::max(maxY, y);
            }
    EXPECT_LT(maxX, 150);
    EXPECT_GE(maxX, 146);
    EXPECT_NEAR(minX, 150 - width, 3);
    EXPECT_NEAR((minY + maxY) / 2.0, 20, 3);
}

// Page text is UTF-8: what the device draws and measures is the text's
// characters, as Qt draws the same string.
TEST(QtDeviceContext, TextIsDrawnAndMeasuredAsUtf8) {
    // Taking each byte for a character would show up in the width as well as in the picture: the
    // first name has 7 bytes but 6 characters.
    const struct {
        const char* utf8;
        QString text;
    } cases[] = {
        {"M\xC3\xBCller", QStringLiteral(u"Müller")},
        {"K\xC3\xA4rn", QStringLiteral(u"Kärn")},
        {"\xC3\x85sa \xCE\xB4 \xE2\x80\xB0", QStringLiteral(u"Åsa δ ‰")},
        {"\xE4\xB8\xAD\xE6\x96\x87", QStringLiteral(u"中文")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.utf8);
        QImage drawn = Page(200, 40), expected = Page(200, 40);
        QFont font;
        int ascent = 0, advance = 0;
        Rect measured{10, 5, 10, 5};
        {
            QPainter painter(&drawn);
            QtDeviceContext dc(painter, drawn);
            dc.SelectFont(MakePointFont("Arial", 10, FW_BOLD, 96));
            dc.SetTextColor(0);
            dc.SetBkMode(TRANSPARENT);
            dc.DrawText(c.utf8, measured, DT_CALCRECT);
            Rect rc{10, 5, 200, 40};
            dc.DrawText(c.utf8, rc, DT_NOCLIP);
            // The reference text is drawn with the very font the context set on its painter, so
            // the comparison does not depend on which face the system picks for Arial.
            font = painter.font();
            ascent = painter.fontMetrics().ascent();
            advance = painter.fontMetrics().horizontalAdvance(c.text);
        }
        {
            QPainter painter(&expected);
            painter.setFont(font);
            painter.setPen(QColor(0, 0, 0));
            // DrawText takes the top of the text, while drawText with a point takes the baseline;
            // adding the ascent brings both to the same place.
            painter.drawText(QPoint(10, 5 + ascent), c.text);
        }
        EXPECT_EQ(measured.right - measured.left, advance);
        EXPECT_TRUE(drawn == expected);
    }
}

// The text of a PDF page is the characters drawn, for a reader to find.
TEST(QtDeviceContext, PdfTextKeepsItsCharacters) {
    const QString tool = QStandardPaths::findExecutable("pdftotext");
    if (tool.isEmpty()) VORDA_SKIP_MISSING("pdftotext is not installed");
    QTemporaryDir dir;
    const QString file = dir.filePath("text.pdf");
    {
        QPdfWriter writer(file);
        writer.setResolution(300);
        QPainter painter(&writer);
        QtDeviceContext dc(painter, writer);
        dc.SelectFont(MakePointFont("Arial", 12, FW_BOLD, 300));
        Rect rc{100, 100, 2000, 300};
        dc.DrawText("User: M\xC3\xBCller K\xC3\xA4rn \xC3\x85sa \xCE\xB4 \xE2\x80\xB0", rc,
                    DT_SINGLELINE | DT_NOCLIP);
        // Ending the painter finishes the PDF, so the file is complete before the tool opens it.
        painter.end();
    }
    QProcess p;
    // The "-" sends the extracted text to standard output instead of a file.
    p.start(tool, {file, "-"});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QString text = QString::fromUtf8(p.readAllStandardOutput());
    EXPECT_TRUE(text.contains(QStringLiteral(u"User: Müller Kärn Åsa δ ‰"))) << text.toStdString();
}

TEST(QtDeviceContext, OrOnADeviceWithoutRasterOpsIsComposedOffScreen) {
    DisplayBitmap photo, rad;
    photo.nWidth = rad.nWidth = 1;
    photo.nHeight = rad.nHeight = 1;
    photo.bits.allocate(1);
    rad.bits.allocate(1);
    photo.bits[0] = 0xFF204060u;
    rad.bits[0] = 0xFF0A0A0Au;
    // A QPicture records drawing commands and has no pixels to read back, so the OR cannot be left
    // to the device. Playing the recording onto an image shows what was recorded.
    QPicture picture;
    {
        QPainter p(&picture);
        QtDeviceContext dc(p, picture);
        dc.StretchBlt(0, 0, 10, 10, photo, 0, 0, 1, 1, SRCCOPY);
        dc.StretchBlt(0, 0, 10, 5, rad, 0, 0, 1, 1, SRCPAINT);
        p.end();
    }
    QImage img = Page(10, 10);
    {
        QPainter p(&img);
        picture.play(&p);
    }
    // The second bitmap covers rows 0 to 4 only: at row 2 the result is 0x204060 | 0x0A0A0A =
    // 0x2A4A6A, and at row 7 the first bitmap is unchanged.
    EXPECT_EQ(Rgb(img, 3, 2), (0x204060u | 0x0A0A0Au));
    EXPECT_EQ(Rgb(img, 3, 7), 0x204060u);
}

// Images on a PDF page are embedded losslessly (checked with pdfimages
// -list, whose "enc" column names the encoding).
TEST(QtDeviceContext, PdfPagesEmbedImagesLosslessly) {
    HeapArray<uint8_t> dib;
    ASSERT_TRUE(AllocateDib(dib, 64, 64));
    uint8_t* bits = DibBits(dib);
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 3 * 64; ++x) bits[y * DibStride(64) + x] = uint8_t((x * 37 + y * 91) ^ (x * y));
    QTemporaryDir dir;
    const QString file = dir.filePath("page.pdf");
    {
        QPdfWriter writer(file);
        writer.setResolution(300);
        QPainter painter(&writer);
        QtDeviceContext dc(painter, writer);
        // The context itself must turn this hint on, since the test never does. The check stands
        // before the search for pdfimages and so runs where the tool is not installed.
        EXPECT_TRUE(painter.testRenderHint(QPainter::LosslessImageRendering));
        dc.StretchDIBits(0, 0, 640, 640, DibView{DibBits(dib), 64, 64}, 0, 0, 64, 64, SRCCOPY);
        painter.end();
    }
    const QString tool = QStandardPaths::findExecutable("pdfimages");
    if (tool.isEmpty()) VORDA_SKIP_MISSING("pdfimages is not installed");
    QProcess p;
    p.start(tool, {"-list", file});
    ASSERT_TRUE(p.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(p.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_GE(lines.size(), 3) << lines.join('\n').toStdString();  // header, rule, one image
    const QStringList header = lines[0].simplified().split(' ');
    // The column is found by its heading, not by a fixed position. simplified() reduces the
    // padding to single spaces, so that headings and values split alike.
    const qsizetype enc = header.indexOf("enc");
    ASSERT_GE(enc, 0);
    for (qsizetype i = 2; i < lines.size(); ++i) {
        const QStringList cols = lines[i].simplified().split(' ');
        ASSERT_GT(cols.size(), enc);
        EXPECT_NE(cols[enc], "jpeg") << lines[i].toStdString();
        EXPECT_NE(cols[enc], "jpx") << lines[i].toStdString();
    }
}

// A PDF page embeds an image at no more pixels than the page gives it on
// each axis, sampled by the nearest-pixel rule of a stretched copy (the
// centre of each device pixel), in the packed or the display layout alike;
// an image smaller than its place is embedded as it is.
TEST(QtDeviceContext, PdfPagesEmbedImagesAtNoMoreThanTheirDevicePixels) {
    const QString tool = QStandardPaths::findExecutable("pdfimages");
    if (tool.isEmpty()) VORDA_SKIP_MISSING("pdfimages is not installed");
    HeapArray<uint8_t> dib;
    ASSERT_TRUE(AllocateDib(dib, 64, 64));
    auto dibPixel = [&](int x, int y) {  // 0xRRGGBB of the packed bitmap
        const uint8_t* p = DibBits(dib) + y * DibStride(64) + 3 * x;
        return uint32_t(p[2]) << 16 | uint32_t(p[1]) << 8 | p[0];
    };
    // Blue carries x and green carries y, each times 4 and at most 252, so no two pixels are the
    // same and a sample taken one pixel off is noticed.
    for (int y = 0; y < 64; ++y)
        for (int x = 0; x < 64; ++x) {
            uint8_t* p = DibBits(dib) + y * DibStride(64) + 3 * x;
            p[0] = uint8_t(x * 4);
            p[1] = uint8_t(y * 4);
            p[2] = uint8_t((x * 7) ^ (y * 13));
        }
    DisplayBitmap shown;
    shown.nWidth = 64;
    shown.nHeight = 8;
    ASSERT_TRUE(shown.bits.allocate(64 * 8));
    // The product wraps round in unsigned arithmetic, and the shift leaves 24 bits, so the
    // scattered colours never touch the alpha byte.
    for (int i = 0; i < 64 * 8; ++i)
        shown.bits[std::size_t(i)] = 0xFF000000u | uint32_t(i * 2654435761u >> 8);
    DisplayBitmap small;
    small.nWidth = small.nHeight = 8;
    ASSERT_TRUE(small.bits.allocate(64));
    std::fill(small.bits.data(), small.bits.data() + 64, 0xFF336699u);

    QTemporaryDir dir;
    const QString file = dir.filePath("page.pdf");
    {
        QPdfWriter writer(file);
        writer.setResolution(300);
        QPainter painter(&writer);
        QtDeviceContext dc(painter, writer);
        // The smaller of source and place counts on each axis separately: 64 x 64 on 16 x 32
        // becomes 16 x 32, 64 x 8 on 32 x 80 becomes 32 x 8, and 8 x 8 on 80 x 80 stays 8 x 8.
        dc.StretchDIBits(100, 100, 16, 32, DibView{DibBits(dib), 64, 64}, 0, 0, 64, 64, SRCCOPY);
        dc.StretchBlt(300, 100, 32, 80, shown, 0, 0, 64, 8, SRCCOPY);
        dc.StretchBlt(500, 100, 80, 80, small, 0, 0, 8, 8, SRCCOPY);
        painter.end();
    }
    QProcess list;
    list.start(tool, {"-list", file});
    ASSERT_TRUE(list.waitForFinished(30000));
    const QStringList lines = QString::fromUtf8(list.readAllStandardOutput()).split('\n', Qt::SkipEmptyParts);
    ASSERT_EQ(lines.size(), 5) << lines.join('\n').toStdString();  // header, rule, three images
    const QStringList header = lines[0].simplified().split(' ');
    const qsizetype width = header.indexOf("width"), height = header.indexOf("height");
    ASSERT_GE(width, 0);
    ASSERT_GE(height, 0);
    const QString sizes[] = {"16x32", "32x8", "8x8"};
    for (int i = 0; i < 3; ++i) {
        const QStringList cols = lines[2 + i].simplified().split(' ');
        EXPECT_EQ(cols[width] + "x" + cols[height], sizes[i]) << lines[2 + i].toStdString();
    }

    QProcess extract;
    extract.start(tool, {"-png", "-f", "1", "-l", "1", file, dir.filePath("im")});
    ASSERT_TRUE(extract.waitForFinished(30000));
    const QImage first(dir.filePath("im-000.png"));
    const QImage second(dir.filePath("im-001.png"));
    ASSERT_EQ(first.size(), QSize(16, 32));
    ASSERT_EQ(second.size(), QSize(32, 8));
    // Source column = floor((x + 0.5) * 64 / 16) = 4x + 2, and source row = floor((y + 0.5) * 64 /
    // 32) = 2y + 1. The last pixel 15,31 thus comes from 62,63.
    for (int y = 0; y < 32; ++y)
        for (int x = 0; x < 16; ++x)
            ASSERT_EQ(Rgb(first, x, y), dibPixel(4 * x + 2, 2 * y + 1)) << x << "," << y;
    // Only the width was reduced here: column x is taken from 2x + 1, and the rows match one to
    // one.
    for (int y = 0; y < 8; ++y)
        for (int x = 0; x < 32; ++x)
            ASSERT_EQ(Rgb(second, x, y), shown.bits[std::size_t(y * 64 + 2 * x + 1)] & 0xFFFFFFu)
                << x << "," << y;
}

}  // namespace
