/*
 * Draws one page, on screen or on a printer, in an order where later steps paint over earlier
 * ones: background, regions and lines, image columns, header band, depth scale, plots, titles,
 * frames. DrawPage computes the geometry and then moves a running x from left to right; each image
 * column advances it and the plots take the rest. Images pass through BlitImage, which on screen
 * also records source and target in the display state, the form BlitSourcePixel needs to map a
 * page point back to an image pixel. A core page places all sections on one axis, other pages show
 * the current section. A print job's abort callback is asked between steps and between image
 * bands.
 */
#include "render/page.h"

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdio>

#include "render/core_layout.h"
#include "render/depth_scale.h"
#include "render/plots.h"
#include "render/regions.h"
#include "render/text_boxes.h"

namespace {

// Rows of a printed image handed to the device at a time: a print job can
// stop between two bands, and no band takes long to embed.
constexpr int64_t kPrintBandPixels = int64_t(1) << 20;

// One image blit: from the packed bitmap when printing (full resolution for
// the printer, in bands of rows with goOn asked between them), else from the
// display bitmap.
void BlitImage(Model& m, DeviceContext& dc, const DisplayBitmap& bitmap, const HeapArray<uint8_t>& dib,
               int32_t imageW, int32_t imageH, const Rect& dst, int32_t sx, int32_t sy, int32_t sw,
               int32_t sh, uint32_t rop, ImageBlit* record = nullptr,
               const std::function<bool()>& goOn = {}) {
    const int32_t w = dst.right - dst.left, h = dst.bottom - dst.top;
    // Printing leaves the record alone, so the screen's readout still matches what the screen
    // shows. The display bitmap must exist, since recorded source pixels are looked up in an image
    // that was drawn.
    if (record && !m.display.bPrinting && !bitmap.empty()) *record = ImageBlit{dst, sx, sy, sw, sh};
    if (m.display.bPrinting && !dib.empty()) {
        const DibView view{DibBits(dib), imageW, imageH};
        // Empty or mirrored sizes cannot be divided into bands, so they go to the device in one
        // call.
        if (sw <= 0 || sh <= 0 || h <= 0) {
            dc.StretchDIBits(dst.left, dst.top, w, h, view, sx, sy, sw, sh, rop);
            return;
        }
        // An image 3000 pixels wide gets 1048576 / 3000 = 349 rows per band. The lower limit of 1
        // keeps the loop moving for very wide images.
        const int32_t bandRows = int32_t(std::clamp<int64_t>(kPrintBandPixels / sw, 1, sh));
        for (int32_t done = 0; done < sh; done += bandRows) {
            const int32_t rows = std::min(bandRows, sh - done);
            // Both edges are computed from the running row count, so one band's bottom is the next
            // one's top, without gap or overlap. For 1000 rows on 333 page rows, bands of 349 end
            // at 116, 232 and 333.
            const int32_t top = dst.top + int32_t(int64_t(done) * h / sh);
            const int32_t bottom = dst.top + int32_t(int64_t(done + rows) * h / sh);
            // When the image is shrunk strongly a band may cover no page row at all.
            if (bottom > top)
                dc.StretchDIBits(dst.left, top, w, bottom - top, view, sx, sy + done, sw, rows, rop);
            // Returning ends just this image; the caller learns of the cancellation by asking the
            // callback itself. After the last band the question is left to the caller.
            if (goOn && done + rows < sh && !goOn()) return;
        }
    } else if (!bitmap.empty()) {
        dc.StretchBlt(dst.left, dst.top, w, h, bitmap, sx, sy, sw, sh, rop);
    }
}

void DrawDataRegionMark(Model& m, DeviceContext& dc, const Rect& mark, int32_t width) {
    const RadiographImage& rad = *m.pCurRadiograph;
    // The image width is the divisor below.
    if (rad.nWidth <= 0) return;
    const DisplayState& d = m.display;
    // Scales image columns to page pixels: a region 250 .. 750 of an image 1000 wide, shown 200
    // wide, is framed from 50 to 150. The right side of mark is not used, since width gives the
    // scale.
    Rect rc{mark.left + int32_t(int64_t(d.nDataRegionLeft) * width / rad.nWidth), mark.top,
            mark.left + int32_t(int64_t(d.nDataRegionRight) * width / rad.nWidth), mark.bottom};
    dc.DrawFocusRect(rc);
}

}  // namespace

// Works on the uncut target rectangle, whose right and bottom edges are exclusive. On false sx and
// sy keep their old values.
bool BlitSourcePixel(const ImageBlit& b, Point p, int32_t& sx, int32_t& sy) {
    const Rect& r = b.rcPage;
    const int64_t w = int64_t(r.right) - r.left, h = int64_t(r.bottom) - r.top;
    if (w <= 0 || h <= 0 || b.nSrcW <= 0 || b.nSrcH <= 0) return false;
    if (p.x < r.left || p.x >= r.right || p.y < r.top || p.y >= r.bottom) return false;
    // Takes the centre of the page pixel, with everything doubled to stay in integers. Offset 1 in
    // a target 4 wide over 8 source columns gives 3 * 8 / 8 = 3. The centre of the last pixel
    // still falls below nSrcW, so the result stays inside the source.
    sx = int32_t(b.nSrcX + (2 * (int64_t(p.x) - r.left) + 1) * b.nSrcW / (2 * w));
    sy = int32_t(b.nSrcY + (2 * (int64_t(p.y) - r.top) + 1) * b.nSrcH / (2 * h));
    return true;
}

// rn is a number of rows, not an end row.
void RadiographSourceRows(const Model& m, const RadiographImage& rad, int32_t& r0, int32_t& rn) {
    const DisplayState& d = m.display;
    const int32_t n = m.pCurSection->nPoints;
    r0 = 0;
    rn = rad.nHeight;
    if (d.bExpanded && n > 0) {
        // With 1000 points and 2000 image rows, increments 100 to 300 select 400 rows from row 200
        // on.
        r0 = int32_t(int64_t(d.nFirstIncrement) * rad.nHeight / n);
        rn = int32_t(int64_t(d.nLastIncrement - d.nFirstIncrement) * rad.nHeight / n);
    }
}

void DrawOpticalImage(Model& m, DeviceContext& dc, int s, int32_t x, int32_t y, int32_t w, int32_t h,
                      const std::function<bool()>& goOn) {
    DisplayState& d = m.display;
    OpticalImage& o = m.Section(s).optical;
    const float ls = d.fSectionLength[std::size_t(s)];
    o.rcOpticalArea = {x, y, x + w, y + h};
    // The length is stored in the model, so later renders and the core page use the same value.
    if (o.nOpticalLength == 0) o.nOpticalLength = RoundToInt(ls);
    const int64_t len = o.nOpticalLength;
    const int64_t rows = int64_t(o.nLastRow) - o.nFirstRow;
    const int64_t top = o.nOpticalTop;
    const int64_t expandTop = d.bExpanded ? RoundToInt(d.fExpandTop) : 0;
    const int64_t lsRounded = RoundToInt(ls);
    // The lengths and the span are divisors below. The column's area is already recorded here,
    // while rcOpticalDrawn keeps the previous render's value.
    if (len <= 0 || lsRounded <= 0 || d.fDisplaySpan == 0) return;
    const double curLength = d.fSectionLength[std::size_t(d.nCurSection)];

    // An interval starting 200 mm into an image of 1000 mm and 2000 rows starts 400 rows after
    // nFirstRow. The value falls below 0 when the image begins far enough below the interval's
    // top, hence the clamp.
    int64_t r0 = (expandTop - top) * rows / len + o.nFirstRow;
    if (r0 < 0) r0 = 0;
    const int64_t visible = top > 0 ? len - 2 * top : len - top;
    // Expanded, the source takes the displayed share: a span of 500 in a section of 1000 halves
    // the length, while the target height below stays the same. That is what magnifies the image.
    const int64_t srcLength =
        d.bExpanded ? RoundToInt(d.fDisplaySpan * double(visible) / curLength) : visible;
    const int64_t rn = srcLength * rows / len;
    int64_t down = top - expandTop;
    // An image that begins above the interval is cut at its source rows instead of being moved up.
    if (down < 0) down = 0;
    // The next step divides by the section length and not by the span, so the distance is
    // stretched first. With a section of 1000 and a span of 500, 50 mm become 100, which is 80 of
    // 800 pixels, the same as 50 / 500.
    if (d.bExpanded) down = RoundToInt(curLength * double(down) / d.fDisplaySpan);
    const int32_t yd = int32_t(y + down * h / lsRounded);
    const int32_t hd = int32_t(visible * h / lsRounded);

    // Just the current section's blit is recorded, since there is one record for each kind of
    // column.
    BlitImage(m, dc, o.hBitmap, o.hDib, o.nWidth, o.nHeight, Rect{x, yd, x + w, yd + hd}, o.nFirstCol,
              int32_t(r0), o.nLastCol, int32_t(rn), SRCCOPY, s == d.nCurSection ? &d.drawn.optical : nullptr,
              goOn);
    o.rcOpticalDrawn = {x, yd, x + w, yd + hd};
}

void DrawOverlayColumn(Model& m, DeviceContext& dc, int s, int32_t x, int32_t y, int32_t w, int32_t h,
                       const std::function<bool()>& goOn) {
    DisplayState& d = m.display;
    // DrawOpticalImage writes its record to drawn.optical, so the first column's record is kept
    // here and put back after the new one has moved to overlayOptical.
    const ImageBlit opticalColumn = d.drawn.optical;
    DrawOpticalImage(m, dc, s, x, y, w, h, goOn);
    if (!d.bPrinting) {
        d.drawn.overlayOptical = d.drawn.optical;
        d.drawn.optical = opticalColumn;
    }
    // Must come before the array access, because the index may be out of range when no radiograph
    // is chosen.
    if (d.nCurRadiograph < 0 || d.nCurRadiograph >= kMaxRadiographs) return;
    const RadiographImage& rad = m.Section(s).radiograph[std::size_t(d.nCurRadiograph)];
    const int32_t yr = y + d.nZoom * rad.nRadiographTop;
    const int32_t hr = int32_t(rad.fRadiographHeightFrac * h);
    int32_t r0, rn;
    RadiographSourceRows(m, rad, r0, rn);
    // On screen the radiograph is combined with the optical image already in the column, by OR
    // when both flags are set. In print it is copied over that image.
    const uint32_t rop = d.bPrinting ? SRCCOPY : d.bOverlayOr ? SRCPAINT : SRCAND;
    BlitImage(m, dc, rad.hBitmap, rad.hDib, rad.nWidth, rad.nHeight, Rect{x, yr, x + w, yr + hr}, 0, r0,
              rad.nWidth, rn, rop, &d.drawn.overlayRadiograph, goOn);
}

int DrawRadiographs(Model& m, DeviceContext& dc, int s, int32_t x, int32_t y, int32_t w, int32_t h,
                    const std::function<bool()>& goOn, Rect* pCurrentOnPage) {
    DisplayState& d = m.display;
    CoreSection& cs = m.Section(s);
    if (cs.nRadiographs < 1) return 0;
    int drawn = 0;
    for (int k = 0; k < cs.nRadiographs && k < kMaxRadiographs; ++k) {
        RadiographImage& rad = cs.radiograph[std::size_t(k)];
        // A skipped radiograph leaves x where it is, so the next one moves into its place. While
        // the contrast dialog is open the count is therefore 0.
        if (rad.hBitmap.empty() || d.bRadContrastOpen) continue;
        const int32_t yr = y + d.nZoom * rad.nRadiographTop;
        const int32_t hr = int32_t(rad.fRadiographHeightFrac * h);
        // While the data region tool is open the mark and the frame are the
        // radiograph window's, which that tool edits.
        if (!d.bDataRegionTool) {
            // The mark lies one pixel inside the exclusive right and bottom edges of the blit.
            rad.rcRadiographMark = {x, yr, x + w - 1, yr + hr - 1};
            rad.rcRadiographFrame = rad.rcRadiographMark;
        }
        // Reported apart from the mark, which does not follow the page while the data region tool
        // is open.
        if (pCurrentOnPage && k == d.nCurRadiograph) *pCurrentOnPage = Rect{x, yr, x + w - 1, yr + hr - 1};
        int32_t r0, rn;
        RadiographSourceRows(m, rad, r0, rn);
        BlitImage(m, dc, rad.hBitmap, rad.hDib, rad.nWidth, rad.nHeight, Rect{x, yr, x + w, yr + hr}, 0, r0,
                  rad.nWidth, rn, SRCCOPY, k == d.nCurRadiograph ? &d.drawn.radiograph : nullptr, goOn);
        x += w;
        ++drawn;
    }
    return drawn;
}

void DrawMovedRadiograph(Model& m, DeviceContext& dc, const PageWindow& window) {
    const DisplayState& d = m.display;
    const RadiographImage& rad = *m.pCurRadiograph;
    const Rect& mv = d.rcMovedRadiograph;
    // The width comes from the dragged rectangle, but the height is computed afresh from the core
    // area, so the bottom of rcMovedRadiograph has no effect.
    const int32_t width = mv.right - mv.left;
    int32_t height = int32_t(d.nAreaHeight * rad.fRadiographHeightFrac);
    // On a core page the radiograph spans its own section's length.
    if (IsCoreView(m) && d.fDisplaySpan != 0)
        height = int32_t(std::clamp(double(rad.fRadiographHeightFrac) * d.nAreaHeight *
                                        d.fSectionLength[std::size_t(d.nCurSection)] / d.fDisplaySpan,
                                    0.0, 1e9));
    int32_t r0, rn;
    RadiographSourceRows(m, rad, r0, rn);
    // Sets the scroll origin itself, so the image lands in page coordinates even when this is
    // called outside DrawPage.
    if (d.nZoom > 1) dc.SetWindowOrg(0, PageScrollOrigin(m, window));
    if (!rad.hBitmap.empty()) {
        dc.StretchBlt(mv.left, mv.top, width, height, rad.hBitmap, 0, r0, rad.nWidth, rn, SRCCOPY);
        if (!d.bPrinting)
            m.display.drawn.movedRadiograph =
                ImageBlit{Rect{mv.left, mv.top, mv.left + width, mv.top + height}, 0, r0, rad.nWidth, rn};
    }
    DrawDataRegionMark(m, dc, mv, width);
}

namespace {

// One section's image in a column of a core page: source rows r0 .. r0 + rn
// spread over page rows top .. top + height (real numbers), cut to the core
// area rows y0 .. y1 with the source rows cut in proportion.
void BlitCoreImage(Model& m, DeviceContext& dc, const DisplayBitmap& bitmap, const HeapArray<uint8_t>& dib,
                   int32_t imageW, int32_t imageH, int32_t x, int32_t w, double top, double height,
                   int32_t sx, int32_t sw, int32_t r0, int32_t rn, int32_t y0, int32_t y1, uint32_t rop,
                   ImageBlit* record, const std::function<bool()>& goOn, Rect* drawn = nullptr) {
    // Written as a negation so that a height that is not a number is rejected too.
    if (!(height > 0) || rn <= 0 || w <= 0) return;
    // The visible part in page rows; a section that lies wholly outside the core area ends at the
    // next test.
    const double a = std::max(top, double(y0)), b = std::min(top + height, double(y1));
    if (!(b > a)) return;
    // With 2000 rows on 1000 pixels there are 2 rows per pixel. An image starting at -100 in an
    // area starting at 50 then skips 300 rows, and those map back to page row -100 + 300 / 2 = 50.
    const double rowsPerPixel = double(rn) / height;
    // Rows cut at the top start above the area (the header band is painted
    // over them); at the bottom only whole rows that end inside it are taken,
    // so nothing reaches into the information box.
    int32_t sr0 = r0 + int32_t(std::floor((a - top) * rowsPerPixel));
    const bool cutBelow = b < top + height;
    // Without a cut the full row count is used directly, so rounding cannot lose the last row.
    int32_t sr1 = r0 + int32_t(cutBelow ? std::floor((b - top) * rowsPerPixel) : double(rn));
    // Floating-point rounding could give a row outside the image; the clamps keep the range within
    // r0 .. r0 + rn.
    sr0 = std::clamp(sr0, r0, r0 + rn - 1);
    sr1 = std::clamp(sr1, r0, r0 + rn);
    if (sr1 <= sr0) return;
    // The page rows of the source rows taken, so that the cut keeps the scale.
    const int32_t ya = RoundToInt(top + (sr0 - r0) / rowsPerPixel);
    const int32_t yb = RoundToInt(top + (sr1 - r0) / rowsPerPixel);
    // The clipped rectangle just decides whether anything would show. The blit takes the unclipped
    // ya .. yb, because clipping the target without its source rows would change the scale.
    const Rect dst{x, std::max(ya, y0), x + w, std::min(yb, y1)};
    if (dst.bottom <= dst.top) return;
    BlitImage(m, dc, bitmap, dib, imageW, imageH, Rect{x, ya, x + w, yb}, sx, sr0, sw, sr1 - sr0, rop, record,
              goOn);
    // Set after a blit, so an image scrolled out of the area leaves the previous rectangle
    // standing.
    if (drawn) *drawn = Rect{x, ya, x + w, yb};
}

// The mapping from millimetres on the core's axis to page rows, shared by the images of all
// sections so that they line up.
struct CoreAxis {
    double p = 0;    // pixels per mm
    double top = 0;  // mm of the axis at the top of the core area
    int32_t y0 = 0, y1 = 0;
    // At 0.8 pixels per mm, a section starting at 600 mm with 100 mm at the top of an area at y 36
    // starts at 436. The result may lie outside y0 .. y1; BlitCoreImage does the cutting.
    double SectionTop(const Model& m, int s) const { return y0 + (SectionAxisOffset(m, s) - top) * p; }
    double Pixels(double mm) const { return mm * p; }
};

CoreAxis AxisOf(const Model& m, int32_t y0, int32_t h) {
    const DisplayState& d = m.display;
    CoreAxis a;
    // A span of 0 gives a scale of 0, hence image heights of 0, which BlitCoreImage rejects.
    a.p = d.fDisplaySpan != 0 ? double(h) / d.fDisplaySpan : 0;
    a.top = d.bExpanded ? d.fExpandTop : 0.0;
    a.y0 = y0;
    a.y1 = y0 + h;
    return a;
}

void DrawCoreOptical(Model& m, DeviceContext& dc, const CoreAxis& a, int s, int32_t x, int32_t w,
                     const std::function<bool()>& goOn, ImageBlit* record) {
    DisplayState& d = m.display;
    OpticalImage& o = m.Section(s).optical;
    const float ls = d.fSectionLength[std::size_t(s)];
    if (o.nOpticalLength == 0) o.nOpticalLength = RoundToInt(ls);
    // The area is the whole column, not this section's part of it; the part drawn goes to
    // rcOpticalDrawn.
    o.rcOpticalArea = {x, a.y0, x + w, a.y1};
    if (o.hBitmap.empty() && o.hDib.empty()) return;
    const int32_t rows = o.nLastRow - o.nFirstRow;
    // nOpticalTop is a length in millimetres and goes through the axis scale, unlike a
    // radiograph's top.
    const double top = a.SectionTop(m, s) + a.Pixels(o.nOpticalTop);
    BlitCoreImage(m, dc, o.hBitmap, o.hDib, o.nWidth, o.nHeight, x, w, top, a.Pixels(o.nOpticalLength),
                  o.nFirstCol, o.nLastCol, o.nFirstRow, rows, a.y0, a.y1, SRCCOPY, record, goOn,
                  &o.rcOpticalDrawn);
}

void DrawCoreRadiograph(Model& m, DeviceContext& dc, const CoreAxis& a, int s, int32_t x, int32_t w,
                        uint32_t rop, const std::function<bool()>& goOn, ImageBlit* record, bool mark) {
    DisplayState& d = m.display;
    CoreSection& cs = m.Section(s);
    if (cs.nRadiographs < 1) return;
    // A core page has one radiograph column, so each section contributes its first radiograph.
    RadiographImage& rad = cs.radiograph[0];
    if (rad.hBitmap.empty() && rad.hDib.empty()) return;
    // nRadiographTop is in unzoomed pixels, so it is multiplied by the zoom and not by the axis
    // scale.
    const double top = a.SectionTop(m, s) + d.nZoom * rad.nRadiographTop;
    const double h = rad.fRadiographHeightFrac * a.Pixels(d.fSectionLength[std::size_t(s)]);
    // The overlay column passes false for mark, which keeps the mark on the radiograph's own
    // column. The mark is not cut to the core area.
    if (mark && !d.bDataRegionTool) {
        rad.rcRadiographMark = {x, RoundToInt(top), x + w - 1, RoundToInt(top + h) - 1};
        rad.rcRadiographFrame = rad.rcRadiographMark;
    }
    BlitCoreImage(m, dc, rad.hBitmap, rad.hDib, rad.nWidth, rad.nHeight, x, w, top, h, 0, rad.nWidth, 0,
                  rad.nHeight, a.y0, a.y1, rop, record, goOn);
}

// X comes back as the left edge of the radiograph column. The caller needs it there for the header
// box and moves past that column itself.
void DrawCoreColumns(Model& m, DeviceContext& dc, int32_t y0, int32_t h, int32_t& X, int32_t gap,
                     bool showOptical, bool showRadiograph, int32_t wO, int32_t wR,
                     const std::function<bool()>& goOn) {
    DisplayState& d = m.display;
    const CoreAxis a = AxisOf(m, y0, h);
    const int n = SectionsInUse(m);
    if (showOptical) {
        for (int s = 0; s < n; ++s)
            DrawCoreOptical(m, dc, a, s, X, wO, goOn, s == d.nCurSection ? &d.drawn.optical : nullptr);
        X += wO + gap;
        if (d.bOverlayOr || d.bOverlayAnd) {
            const uint32_t rop = d.bPrinting ? SRCCOPY : d.bOverlayOr ? SRCPAINT : SRCAND;
            // The optical image has to be down before the radiograph of the same section, because
            // the raster operation combines with what is on the page.
            for (int s = 0; s < n; ++s) {
                DrawCoreOptical(m, dc, a, s, X, wO, goOn,
                                s == d.nCurSection ? &d.drawn.overlayOptical : nullptr);
                DrawCoreRadiograph(m, dc, a, s, X, wO, rop, goOn,
                                   s == d.nCurSection ? &d.drawn.overlayRadiograph : nullptr, false);
            }
            X += wO + gap;
        }
    }
    if (showRadiograph) {
        for (int s = 0; s < n; ++s)
            DrawCoreRadiograph(m, dc, a, s, X, wR, SRCCOPY, goOn,
                               s == d.nCurSection ? &d.drawn.radiograph : nullptr, true);
    }
}

// Whether any section in use holds a displayed image of the kind.
bool AnySectionHas(const Model& m, bool optical) {
    // Looks at the same image slots the core columns draw, so a column is not reserved for images
    // it could not show.
    for (int s = 0; s < SectionsInUse(m); ++s) {
        const CoreSection& cs = m.pSectionStore[s];
        if (optical ? !cs.optical.hBitmap.empty() : !cs.radiograph[0].hBitmap.empty()) return true;
    }
    return false;
}

}  // namespace

namespace {

// Gives a print job the chance to stop between drawing steps.
bool GoOn(const PageWindow& window) { return !window.abortProc || window.abortProc(); }

}  // namespace

// Every return after a GoOn call leaves the page as far as it was drawn. The display state filled
// in on the way, such as margins, area height and plot columns, stays for code that runs after the
// render.
void DrawPage(Model& m, DeviceContext& dc, const PageWindow& window) {
    DisplayState& d = m.display;
    // While the window is being sized neither the page nor the records of the last render are
    // touched.
    if (d.bSizing) return;
    d.bDragMainTitle = d.bDragSectionTitle = d.bDragTextField = 0;
    // The popup is closed before painting, and the flag is cleared even when no callback is set.
    if (d.bReadoutShown) {
        if (window.closeReadout) window.closeReadout();
        d.bReadoutShown = 0;
    }

    // What this render draws is recorded afresh; a printed sheet keeps the screen's.
    if (!d.bPrinting) d.drawn = DrawnImages{};
    const bool core = IsCoreView(m);
    // A column needs both an image and its display option. A core page counts the images of every
    // section in use, since the current one may have none.
    const bool showOptical =
        (core ? AnySectionHas(m, true) : !m.pCurOptical->hBitmap.empty()) && m.misc.bShowOptical;
    const bool showRadiograph =
        (core ? AnySectionHas(m, false) : !m.pCurRadiograph->hBitmap.empty()) && m.misc.bShowRadiograph;

    PageRender r;
    r.sheet = window.sheet;
    const SheetSlice& sheet = r.sheet;
    r.titleFont = MakeTitleFont(dc);
    r.labelFont = MakeLabelFont(dc);
    ComputeMargins(m, dc, r.titleFont);

    const BrushSpec oldBrush = dc.SelectBrush({m.defaults.crBackground, false});
    TakePageRect(m, window);
    // Filled before this render sets the scroll origin; with the dc's origin still at 0 it covers
    // the visible rows rather than the top of the zoomed page.
    dc.FillRect(d.rcPage, m.defaults.crBackground);
    r.nOriginY = PageScrollOrigin(m, window);
    if (d.nZoom > 1) dc.SetWindowOrg(0, r.nOriginY);
    if (!ComputeSpan(m)) {
        // The background is all that a page without a span shows, so the brush goes back and
        // nothing else is drawn.
        dc.SelectBrush(oldBrush);
        return;
    }

    ComputeCoreArea(m, r);
    const int s = d.nCurSection;
    CoreSection& cs = m.Section(s);
    // Shifts depths so that the interval's top becomes 0: an interval from 200 mm gives -200.
    const int32_t off = d.bExpanded ? -RoundToInt(d.fExpandTop) : 0;
    // The default is stored in the display state, so it also holds for later renders.
    if (d.nTickSpacing == 0) d.nTickSpacing = 50;
    const int dpiX = dc.GetDeviceCaps(LOGPIXELSX);

    // Every section's regions and lines, each at its place on the axis.
    const int first = core ? 0 : s, end = core ? SectionsInUse(m) : s + 1;
    for (int t = first; t < end; ++t) {
        CoreSection& ts = m.Section(t);
        // A start label typed far away still gives an offset within 32 bits.
        const int32_t toff = int32_t(std::clamp<int64_t>(int64_t(off) + RoundToInt(SectionAxisOffset(m, t)),
                                                         INT32_MIN / 2, INT32_MAX / 2));
        // A bottom edge above 0 marks a region slot in use. The regions are drawn first so that
        // images and plots lie on top of them.
        for (int i = 0; i < kMaxHRegions; ++i)
            if (ts.fHRegionBottom[std::size_t(i)] > 0) DrawRegion(m, dc, i, toff, ts, true, t);
        DrawHorizontalLines(m, dc, ts, toff, sheet.Active());
    }
    if (!GoOn(window)) return;

    const int32_t gap = dpiX / kImageGapPerInch;
    // The first column starts one gap right of the axis, an eighth of an inch.
    int32_t X = r.x0 + gap;
    Rect boxA, boxB;
    int32_t wO = 0;
    int n = 0;
    if (core && (showOptical || showRadiograph)) {
        // A sheet brings the column widths of the one-sheet page, because widths computed from its
        // own height and interval would differ from sheet to sheet.
        wO = showOptical ? (sheet.Active() ? sheet.nOpticalWidth : OpticalColumnWidth(m)) : 0;
        // While the radiograph contrast dialog is open the column is left out.
        const bool radiographs = showRadiograph && !d.bRadContrastOpen;
        const int32_t wR =
            radiographs ? (sheet.Active() ? sheet.nRadiographWidth : RadiographColumnWidth(m)) : 0;
        // Taken before DrawCoreColumns moves X past a possible overlay column, so the width label
        // stays centred over the optical column.
        const int32_t opticalEnd = X + (showOptical ? wO + gap : 0);
        DrawCoreColumns(m, dc, r.y0, d.nAreaHeight, X, gap, showOptical, radiographs, wO, wR,
                        window.abortProc);
        if (showOptical) boxA = {r.x0, r.y0 - d.nTextHeight, opticalEnd, r.y0};
        if (radiographs) {
            n = 1;
            boxB = {X, r.y0 - d.nTextHeight, X + wR + gap, r.y0};
            // The mark was set by the core columns just drawn, so this has to follow them.
            if (d.nCurRadiograph >= 0 && m.pCurSection->nRadiographs > 0 &&
                !m.pCurRadiograph->hBitmap.empty())
                DrawDataRegionMark(m, dc, m.pCurRadiograph->rcRadiographMark, wR);
            X += wR + gap;
        }
        if (!GoOn(window)) return;
    } else if (showOptical) {
        wO = sheet.Active() ? sheet.nOpticalWidth : OpticalColumnWidth(m);
        DrawOpticalImage(m, dc, s, X, r.y0, wO, d.nAreaHeight, window.abortProc);
        X += wO + gap;
        if (!GoOn(window)) return;
        // Set before the overlay column advances X, for the same centring as on a core page.
        boxA = {r.x0, r.y0 - d.nTextHeight, X, r.y0};
        if ((d.bOverlayOr || d.bOverlayAnd) && !m.pCurRadiograph->hBitmap.empty()) {
            DrawOverlayColumn(m, dc, s, X, r.y0, wO, d.nAreaHeight, window.abortProc);
            X += wO + gap;
            if (!GoOn(window)) return;
        }
    }
    if (!core && showRadiograph) {
        boxB.left = X;
        const int32_t wR = sheet.Active() ? sheet.nRadiographWidth : RadiographColumnWidth(m);
        Rect onPage;
        n = DrawRadiographs(m, dc, s, X, r.y0, wR, d.nAreaHeight, window.abortProc, &onPage);
        if (n > 0) {
            DrawDataRegionMark(m, dc, onPage, wR);
            // Radiographs stand side by side without gaps, with one gap after the last: 2 columns
            // of 100 and a gap of 12 advance X by 212.
            X += n * wR + gap;
        }
        boxB = {boxB.left, r.y0 - d.nTextHeight, X, r.y0};
        if (!GoOn(window)) return;
    }

    // Covers whatever regions and images painted above the core area, so the header texts have to
    // come after it. The origin is now the scrolled one, so the band moves with the page.
    dc.FillRect(Rect{d.rcPage.left, d.rcPage.top, d.rcPage.right, r.y0 - 1}, m.defaults.crBackground);
    dc.SelectBrush(oldBrush);

    {
        const FontSpec oldFont = dc.SelectFont(r.labelFont);
        dc.SetTextColor(m.defaults.crText);
        dc.SetBkMode(TRANSPARENT);
        char text[64];
        if (showOptical) {
            std::snprintf(text, sizeof text, "%3.1f cm", double(cs.fOpticalWidthLabel));
            dc.DrawText(text, boxA, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        }
        if (n > 0) {
            // Counts 2 cm for each radiograph drawn, so three of them are labelled "6 cm".
            std::snprintf(text, sizeof text, "%i cm", 2 * n);
            dc.DrawText(text, boxB, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOCLIP);
        }
        dc.SelectFont(oldFont);
    }

    // The current section may have no points while others on a core page do; one section with
    // points is enough.
    bool plots = d.nPlots >= 1 && cs.nPoints >= 1;
    for (int t = 0; core && t < SectionsInUse(m); ++t)
        plots = plots || (d.nPlots >= 1 && m.Section(t).nPoints >= 1);
    if (plots) DrawDepthScale(m, dc, r, r.x0, r.y0, d.nAreaHeight, true);

    const PenSpec oldPen = dc.SelectPen({PS_SOLID, 1, m.defaults.crAxis});
    // Declared outside the plot block because r keeps a pointer to it, and r is still passed to
    // DrawInfoBlock afterwards.
    std::vector<PlotSectionPoints> plotParts;
    if (plots) {
        // Must come before the vertical regions and lines, whose x positions are taken from
        // nPlotLeft and nAreaRight.
        ComputePlotColumns(m, X, r.x1, dpiX);
        for (int i = 0; i < kMaxVRegions; ++i)
            if (cs.fVRegionRight[std::size_t(i)] > 0) DrawRegion(m, dc, i, off, cs, false, s);
        // The offsets scale with the column: a zoom, an overlay column or a
        // resize that changes its width needs them again.
        if (sheet.Active())
            PreparePlotDataOver(
                m, PlottedSectionsOver(m, sheet.nRangeFirst, sheet.nRangeLast, sheet.bRangeExpanded,
                                       sheet.fRangeTop, sheet.fRangeBottom));
        else if (d.bRecalcPlots || d.nPlotWidthPrepared != d.nPlotWidth)
            PreparePlotData(m);
        for (int t = first; t < end; ++t) DrawVerticalLines(m, dc, t);
        // Collected after the plot data is prepared, and once for all columns, which share the
        // same points and page rows.
        plotParts = PlottedSections(m);
        r.plotParts = &plotParts;
        r.plotRows = &KeptPlotPointRows(m, plotParts, r.y0, d.nAreaHeight);
        for (int j = 0; j < d.nPlots && j < kMaxPlots; ++j) {
            const int32_t xj = d.nPlotLeft + j * d.nPlotWidth;
            DrawDepthScale(m, dc, r, xj, r.y0, d.nAreaHeight, false);
            DrawPlot(m, dc, r, j, xj, r.y0, d.nAreaHeight);
            // The axis pen is selected again for each column line, whatever pen the plot has left
            // behind.
            dc.SelectPen({PS_SOLID, 1, m.defaults.crAxis});
            dc.MoveTo(xj, r.y0);
            dc.LineTo(xj, r.y0 + d.nAreaHeight);
            if (!GoOn(window)) return;
        }
    }
    // The left and top axis lines are drawn without plots too, so a page of images alone still has
    // its corner.
    dc.SelectPen({PS_SOLID, 1, m.defaults.crAxis});
    dc.MoveTo(r.x0, r.y0);
    dc.LineTo(r.x0, r.y0 + d.nAreaHeight);
    dc.MoveTo(r.x0, r.y0);
    dc.LineTo(r.x1, r.y0);
    dc.SelectPen(oldPen);

    DrawSectionBoundaries(m, dc, r.labelFont, r.x0, r.x1, r.y0, d.nAreaHeight);
    // A page's titles, text fields and information box belong to its first sheet.
    if (sheet.bPageItems) {
        if (m.misc.bShowCoreName && d.nMainTitleFontSize >= 1) DrawMainTitle(m, dc, 1);
        if (m.misc.bShowSectionName && cs.nSectionTitleFontSize > 0) DrawSectionTitle(m, dc, 1, s);
        for (int i = 0; i < kMaxTextFields; ++i)
            if (d.szTextField[i][0] != '\0') DrawTextField(m, dc, 1, i);
    }
    if (!GoOn(window)) return;
    if (d.nElementCount > 0 && sheet.bPageItems) DrawInfoBlock(m, dc, r);

    // A placement tool's frame is its image as this render placed it, after
    // a zoom or a resize too, except while the button holds the frame.
    if (!d.bPrinting && d.nToolGrab == 0) {
        if (d.bRadiographWidthTool && showRadiograph && n > 0)
            d.rcDrag = m.pCurRadiograph->rcRadiographFrame;
        else if (d.bOpticalPlaceTool && showOptical)
            d.rcDrag = m.pCurOptical->rcOpticalDrawn;
    }
    // A right edge below 1 means there is no frame to show. The frame is a screen aid and is left
    // out of prints.
    if (!d.bPrinting && d.rcDrag.right >= 1) dc.DrawFocusRect(d.rcDrag);
    // Comes last so that the radiograph being moved lies above everything else on the page.
    if (d.bRadiographMoved) DrawMovedRadiograph(m, dc, window);
}
