/*
 * Counts how often each value occurs in a picture, draws the counts as a histogram with two limit
 * markers, and turns drags, edits and buttons into new limits. Both dialogs count into the same
 * work buffer and keep their scales and marker points in DisplayState, so a drag relies on the
 * drawing that came before it. Limits go straight into the image record while a dialog is open;
 * the radiograph dialog can undo them from a backup taken on opening. The close functions then
 * remap the whole picture and invalidate the page.
 */
#include "tone/contrast.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "platform/ui.h"
#include "tone/colour_balance.h"
#include "tone/grey_map.h"

namespace {

// One counter for each value of a 16-bit sample, so a sample can index the table without a range
// check.
constexpr int kCounters = 65536;
// A byte never reaches 256, so the last counter stays 0; it gives an upper limit of 256 a place on
// the axis.
constexpr int kOpticalCounters = 257;  // byte values 0..256
constexpr int kMarkerLength = 20;
constexpr int kOpticalGrab = 25;  // pixels from a marker that still pick it

int32_t Clamp32(int64_t v) {
    return int32_t(
        std::clamp<int64_t>(v, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max()));
}

int32_t Round(double v) { return RoundToInt(v); }

// Also moves pCurRadiograph to the displayed index when that slot is filled; otherwise the
// previous pointer stays. The other dialog functions read pCurRadiograph directly and depend on
// this having run at opening.
RadiographImage* CurrentRadiograph(Model& m) {
    const int32_t k = m.display.nCurRadiograph;
    if (k >= 0 && k < kMaxRadiographs && m.pRadiograph[std::size_t(k)])
        m.pCurRadiograph = m.pRadiograph[std::size_t(k)];
    return m.pCurRadiograph;
}

int SelectedEntry(const RadiographImage& r) { return std::clamp(r.nSelRegion, 0, kMaxContrastRegions - 1); }

// The part of an entry's rectangle that lies inside the samples.
Rect CountedRect(const RadiographImage& r, const ContrastRegion& e) {
    Rect rc{std::max(e.nLeft, 0), std::max(e.nTop, 0), std::min(e.nRight, r.nWidth),
            std::min(e.nBottom, r.nHeight)};
    // A rectangle wholly outside the samples would come out inverted; it is collapsed to an empty
    // one, so the counting loops do not run.
    if (rc.right < rc.left) rc.right = rc.left;
    if (rc.bottom < rc.top) rc.bottom = rc.top;
    return rc;
}

bool SameRect(const Rect& a, const Rect& b) {
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

void ShowLimits(ToolDialog& dlg, int32_t lower, int32_t upper) {
    dlg.SetItemInt(IDC_LOWER_VALUE, lower);
    dlg.SetItemInt(IDC_UPPER_VALUE, upper);
}

// Reads edit `id` into v; a text without a number leaves v.
void ReadLimit(ToolDialog& dlg, int id, int32_t& v) {
    if (const auto n = ParseDialogInt(dlg.ItemText(id))) v = *n;
}

// Moves count only as part of a drag; a press or release acts whatever bButtonHeld says.
bool Acts(MouseMsg msg, bool bButtonHeld) { return msg != MouseMsg::Move || bButtonHeld; }

bool InsideFrame(const HistogramFrame& f, int32_t px, int32_t py) {
    return px > 0 && px < f.w && py > 0 && py < f.h;
}

int64_t OpticalCount(const uint32_t* counters, int64_t v) {
    return v >= 0 && v < kOpticalCounters ? counters[v] : 0;
}

void CountOptical(Model& m, OpticalContrast& c, uint32_t* counters) {
    const OpticalImage& o = *m.pCurOptical;
    // The pixel address is the key of the cache: a drag or a new limit redraws from the old
    // counts, and another pixel buffer forces a recount.
    if (c.bCountsValid && c.pCountedPixels == o.pPixels.data()) return;
    std::memset(counters, 0, kOpticalCounters * sizeof(uint32_t));
    const std::size_t stride = std::size_t(DibStride(o.nWidth));
    if (o.nWidth > 0 && o.nHeight > 0 && o.pPixels.size() >= stride * std::size_t(o.nHeight))
        for (int32_t y = 0; y < o.nHeight; ++y) {
            const uint8_t* row = o.pPixels.data() + stride * std::size_t(y);
            // The step of 3 visits the first byte of each pixel, which is blue, so the histogram
            // shows that channel alone.
            for (int32_t x = 0; x < 3 * o.nWidth; x += 3) ++counters[row[x]];
        }
    c.bCountsValid = true;
    c.pCountedPixels = o.pPixels.data();
}

// The fields of a radiograph that its contrast dialog's Cancel puts back,
// from the image to the backup or back: one list for both ways.
template <class From, class To>
void CopyRadiographSettings(const From& from, To& to) {
    // A setting that the dialog can change must be in this list, or Cancel will leave it changed.
    to.rgRegion = from.rgRegion;
    to.bAutoLimits = from.bAutoLimits;
    to.rcRadiographMark = from.rcRadiographMark;
    to.rcRadiographFrame = from.rcRadiographFrame;
    to.nSelRegion = from.nSelRegion;
    to.nRadiographTop = from.nRadiographTop;
    to.nMaxValue = from.nMaxValue;
    to.fRadWindowRowScale = from.fRadWindowRowScale;
    to.fRadiographHeightFrac = from.fRadiographHeightFrac;
}

}  // namespace

void HistogramImage::Clear(int32_t width, int32_t height) {
    w = std::max(width, 0);
    h = std::max(height, 0);
    pixels.assign(std::size_t(w) * std::size_t(h), kHistogramBlack);
}

void HistogramImage::Set(int32_t x, int32_t y, uint32_t colour) {
    // Callers rely on this check: markers and dots near an edge reach past the frame and are
    // simply cut off there.
    if (x >= 0 && x < w && y >= 0 && y < h) pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = colour;
}

uint32_t HistogramImage::At(int32_t x, int32_t y) const {
    if (x >= 0 && x < w && y >= 0 && y < h) return pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)];
    return kHistogramBlack;
}

RadiographSettings SaveRadiographSettings(const RadiographImage& r) {
    RadiographSettings s;
    CopyRadiographSettings(r, s);
    return s;
}

void RestoreRadiographSettings(RadiographImage& r, const RadiographSettings& s) {
    CopyRadiographSettings(s, r);
}

std::optional<int32_t> ParseDialogInt(std::string_view text) {
    text = text.substr(0, 15);
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || (text[i] >= '\t' && text[i] <= '\r'))) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
    // A sign must be followed directly by a digit, so "-" and "- 5" hold no number, while "-12abc"
    // gives -12.
    if (i >= text.size() || text[i] < '0' || text[i] > '9') return std::nullopt;
    int64_t v = 0;
    // Holding v at 2^32 keeps the next multiplication far from overflow and still lies beyond 32
    // bits, so "99999999999" ends as 2147483647.
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i)
        v = std::min<int64_t>(v * 10 + (text[i] - '0'), int64_t(1) << 32);
    return Clamp32(negative ? -v : v);
}

// The range is cut to the table at both ends: from 65530 with count 64 adds six counters, and from
// -3 with count 5 adds counters 0 and 1.
int64_t CounterSum(const uint32_t* counters, int64_t from, int64_t count) {
    const int64_t a = std::max<int64_t>(from, 0),
                  b = std::min<int64_t>(from + std::max<int64_t>(count, 0), kCounters);
    int64_t s = 0;
    for (int64_t v = a; v < b; ++v) s += counters[v];
    return s;
}

void MoveLimitMarker(HistogramImage& image, DisplayState& d, int32_t x, int32_t y, int which,
                     bool skipErase) {
    which = which ? 1 : 0;
    // A line drawn from (x, y) to (x, y - 20) covers y down to y - 19.
    if (!skipErase)
        for (int i = 0; i < kMarkerLength; ++i)
            image.Set(d.nHistMarkX[std::size_t(which)], d.nHistMarkY[std::size_t(which)] - i,
                      kHistogramBlack);
    d.nHistMarkX[std::size_t(which)] = x;
    d.nHistMarkY[std::size_t(which)] = y;
    for (int i = 0; i < kMarkerLength; ++i) image.Set(x, y - i, kHistogramWhite);
}

uint32_t* HistogramCounters(Model& m) {
    const std::size_t bytes = std::size_t(kCounters) * sizeof(uint32_t);
    // Allocates only when the buffer is too small, so counts from an earlier call survive and the
    // bCountsValid caches can work.
    if (m.pWorkBuffer256K.size() < bytes && !m.pWorkBuffer256K.allocateZeroed(bytes)) return nullptr;
    return reinterpret_cast<uint32_t*>(m.pWorkBuffer256K.data());
}

// ---- Radiograph contrast dialog ----

void DrawContrastHistogram(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view) {
    RadiographImage& r = *m.pCurRadiograph;
    DisplayState& d = m.display;
    uint32_t* count = HistogramCounters(m);
    if (!count) return;
    const ContrastRegion& e = r.rgRegion[std::size_t(SelectedEntry(r))];

    // 1. The counters of the entry's rectangle (kept while neither it nor the image changed).
    const Rect rc = CountedRect(r, e);
    // Moving a limit leaves the rectangle and the samples alone, so the costly pass over the image
    // is skipped then.
    if (!(c.bCountsValid && SameRect(rc, c.countedRect) && c.pCountedSamples == r.pSamples.data())) {
        std::memset(count, 0, std::size_t(kCounters) * sizeof(uint32_t));
        // With fewer samples than the stated size the counters stay 0 and an empty histogram is
        // drawn, instead of reading past the buffer.
        if (r.pSamples.size() >= std::size_t(r.nWidth) * std::size_t(std::max(r.nHeight, 0)))
            for (int32_t y = rc.top; y < rc.bottom; ++y) {
                const uint16_t* row = r.pSamples.data() + std::size_t(y) * std::size_t(r.nWidth);
                for (int32_t x = rc.left; x < rc.right; ++x) ++count[row[x]];
            }
        c.bCountsValid = true;
        c.countedRect = rc;
        c.pCountedSamples = r.pSamples.data();
    }

    // 2. The black frame.
    HistogramFrame& f = c.frame;
    f.image.Clear(f.w, f.h);
    const int32_t w = f.w, h = f.h;

    // 3. Range and bins.
    int64_t range = int64_t(e.nUpper) + e.nUpper / 2;
    if (range > r.nMaxValue)
        range = r.nMaxValue;
    else if (range < 32)
        range = 32;
    // Keeps the divisions below valid when nMaxValue is 0 or less.
    range = std::clamp<int64_t>(range, 1, kCounters);
    // Ranges below 2048 get one value per bin, so there can be up to 2047 bins.
    const int64_t bin = std::max<int64_t>(range / 1024, 1);
    const int64_t bins = std::max<int64_t>(range / bin, 1);
    // DragHistogramLimit turns pixels back into values with this width, so it must match the drawn
    // picture.
    m.nHistBinWidth = int32_t(bin);
    f.nRange = int32_t(range);
    f.nBins = int32_t(bins);

    // 4. Scales from the fullest bin.
    std::vector<int64_t> sums(static_cast<std::size_t>(bins));
    // Starting at 1 keeps the scale finite when nothing was counted.
    int64_t peak = 1;
    for (int64_t i = 0; i < bins; ++i) {
        sums[std::size_t(i)] = CounterSum(count, i * bin, bin);
        peak = std::max(peak, sums[std::size_t(i)]);
    }
    // Pixels per bin here; DrawOpticalHistogram stores the inverse kind of scale, values per
    // pixel, in the same field.
    d.fHistXScale = float(double(w - 1) / double(bins));
    // Heights follow the square root of the count so that small bins stay visible. With h 200 and
    // peak 10000 the scale is 150 / 100 = 1.5: the peak rises 150 pixels and a bin of 2500 rises
    // 75.
    d.fHistYScale = float(h * 0.75 / std::max(Round(std::sqrt(double(peak))), 1));

    // 5. One 2 x 2 dot per bin.
    for (int64_t i = 0; i < bins; ++i) {
        const int32_t x = Round(double(d.fHistXScale) * double(i));
        const int64_t s = sums[std::size_t(i)];
        const int32_t y = s ? (h - 1) - Round(std::sqrt(double(s)) * d.fHistYScale) : h - 2;
        f.image.Set(x, y, kHistogramDot);
        f.image.Set(x, y - 1, kHistogramDot);
        f.image.Set(x + 1, y - 1, kHistogramDot);
        f.image.Set(x + 1, y, kHistogramDot);
    }

    // 6. The markers and their counts.
    const int32_t limits[2] = {e.nLower, e.nUpper};
    for (int which = 0; which < 2; ++which) {
        const int64_t v = limits[which];
        // The sum starts at the limit itself, not at the edge of its bin, so it can differ from
        // the height of the nearest dot.
        const int64_t s = CounterSum(count, v, bin);
        const int32_t y = (h - 1) - Round(std::sqrt(double(s)) * d.fHistYScale);
        const int32_t x = Round(double(v / bin) * d.fHistXScale);
        MoveLimitMarker(f.image, d, x, y - 3, which, true);
        dlg.SetItemInt(which ? IDC_UPPER_COUNT : IDC_LOWER_COUNT, Clamp32(s));
    }
    view.RepaintHistogram();
}

void DragHistogramLimit(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view, int32_t px,
                        int32_t py, MouseMsg msg, bool bButtonHeld) {
    DisplayState& d = m.display;
    RadiographImage& r = *m.pCurRadiograph;
    // A scale of 0 means no usable histogram has been drawn, and the division below would fail.
    if (d.bContrastRegionDrag || !Acts(msg, bButtonHeld) || !InsideFrame(c.frame, px, py) ||
        !(d.fHistXScale > 0))
        return;
    const uint32_t* count = HistogramCounters(m);
    if (!count) return;
    const int64_t bin = std::max<int32_t>(m.nHistBinWidth, 1);
    const int64_t b = std::clamp<int64_t>(Round(px / double(d.fHistXScale)), 0, kCounters);
    const int64_t s = CounterSum(count, b * bin, bin);
    // The limit is set just past the bin under the pointer: with bin 4 and scale 0.5, px 100 is
    // bin 200, which counts 800..803 and gives 804.
    const int32_t value = Clamp32((b + 1) * bin);
    const int32_t y = c.frame.h - Round(std::sqrt(double(s)) * d.fHistYScale);

    // The nearer marker is taken; at equal distance it is the lower one.
    const int which = std::abs(px - d.nHistMarkX[0]) > std::abs(px - d.nHistMarkX[1]) ? 1 : 0;
    MoveLimitMarker(c.frame.image, d, px, y - 3, which, false);
    ContrastRegion& e = r.rgRegion[std::size_t(SelectedEntry(r))];
    (which ? e.nUpper : e.nLower) = value;
    // A limit set by hand ends automatic limits for this entry.
    r.bAutoLimits[std::size_t(SelectedEntry(r))] = 0;
    dlg.SetItemInt(which ? IDC_UPPER_COUNT : IDC_LOWER_COUNT, Clamp32(s));
    // At least 2 is kept between the limits, and the lower one gives way: dragging it to 804 with
    // upper 500 stores 498.
    if (int64_t(e.nUpper) - e.nLower < 2) e.nLower = Clamp32(int64_t(e.nUpper) - 2);
    ShowLimits(dlg, e.nLower, e.nUpper);
    view.RepaintHistogram();
    view.RepaintImageWindow();
    // The axis depends on the upper limit, so it is held still during the drag and rescaled only
    // on release; this also puts both markers at their stored limits.
    if (msg == MouseMsg::Release) DrawContrastHistogram(m, c, dlg, view);
}

std::string ContrastRegionTitle(const RadiographImage& r) {
    char title[96];
    const Rect& k = r.rcRadiographMark;
    std::snprintf(title, sizeof title, "Region %d, X: %d %d, Y: %d %d", r.nSelRegion, k.left, k.right, k.top,
                  k.bottom);
    return title;
}

// Brings the controls and the image window in line with the selected entry. It does not draw the
// histogram; callers that need it follow with DrawContrastHistogram.
void RefreshContrastDialog(Model& m, ToolDialog& dlg, ContrastView& view) {
    RadiographImage& r = *m.pCurRadiograph;
    const ContrastRegion& e = r.rgRegion[std::size_t(SelectedEntry(r))];
    ShowLimits(dlg, e.nLower, e.nUpper);
    view.SetRange(IDC_LOWER_SPIN, 0, kContrastSpinMax, e.nLower);
    view.SetRange(IDC_UPPER_SPIN, 0, kContrastSpinMax, e.nUpper);
    view.CheckRadio(IDC_REGION_REMAINDER + SelectedEntry(r));
    view.RepaintImageWindow();
    view.SetTitle(ContrastRegionTitle(r));
}

Rect RegionMark(const RadiographImage& r, int k) {
    k = std::clamp(k, 0, kMaxContrastRegions - 1);
    const ContrastRegion& e = r.rgRegion[std::size_t(k)];
    const int64_t f = r.rcRadiographFrame.right;
    // A right edge of 0 marks an unused entry, which is how Clear leaves it.
    if (e.nRight <= 0 || r.nWidth <= 0 || !(r.fRadWindowRowScale > 0)) return Rect{};
    // Columns scale by frame width over image width and rows by fRadWindowRowScale, in samples per
    // window pixel. Image width 2000 and frame right 500 take nLeft 400 to 100; row scale 4 takes
    // nTop 200 to 50.
    return Rect{Clamp32(e.nLeft * f / r.nWidth), Round(e.nTop / double(r.fRadWindowRowScale)),
                Clamp32(e.nRight * f / r.nWidth), Round(e.nBottom / double(r.fRadWindowRowScale))};
}

// k decides only the mark; the refresh and the histogram go by nSelRegion, so the caller must set
// that to k first.
void SelectContrastRegion(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view, int k) {
    RadiographImage& r = *m.pCurRadiograph;
    r.rcRadiographMark = RegionMark(r, k);
    RefreshContrastDialog(m, dlg, view);
    DrawContrastHistogram(m, c, dlg, view);
}

void OpenRadiographContrast(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view) {
    RadiographImage& r = *CurrentRadiograph(m);
    m.display.bRadContrastOpen = 1;
    r.nSelRegion = 0;
    // Taken after the selection is reset, so Cancel also returns to entry 0.
    c.backup = SaveRadiographSettings(r);
    // The work buffer may hold other counts by now, such as those of the optical dialog.
    c.bCountsValid = false;
    RefreshContrastDialog(m, dlg, view);
}

void RadiographContrastCommand(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view, int id) {
    RadiographImage& r = *m.pCurRadiograph;
    // Bound to the entry selected on arrival; the branches that change the selection must not use
    // it afterwards.
    ContrastRegion& e = r.rgRegion[std::size_t(SelectedEntry(r))];
    if (id > IDC_REGION_REMAINDER && id <= IDC_REGION_LAST) {
        if (!(r.fRadWindowRowScale > 0)) return;
        r.nSelRegion = id - IDC_REGION_REMAINDER;
        SelectContrastRegion(m, c, dlg, view, r.nSelRegion);
    } else if (id == IDC_REGION_REMAINDER) {
        r.nSelRegion = 0;
        SelectContrastRegion(m, c, dlg, view, 0);
    } else if (id == IDC_AUTO) {
        ComputeRegionLimits(m, r, SelectedEntry(r));
        c.bCountsValid = false;  // the limits counted in steps
        RefreshContrastDialog(m, dlg, view);
        DrawContrastHistogram(m, c, dlg, view);
    } else if (id == IDC_CLEAR) {
        // Entry 0 is the remainder and has no rectangle of its own to clear.
        if (r.nSelRegion == 0) return;
        e.nLeft = e.nTop = e.nRight = e.nBottom = 0;
        r.rcRadiographMark = Rect{};
        RefreshContrastDialog(m, dlg, view);
        DrawContrastHistogram(m, c, dlg, view);
    } else if (id == IDC_APPLY_VALUES || id == IDC_CONTRAST_OK) {
        // A copy, not a reference, since the edits are read into e itself and compared with it.
        const ContrastRegion was = e;
        ReadLimit(dlg, IDC_LOWER_VALUE, e.nLower);
        ReadLimit(dlg, IDC_UPPER_VALUE, e.nUpper);
        // Values applied as they were shown keep automatic limits automatic.
        if (e.nLower != was.nLower || e.nUpper != was.nUpper)
            r.bAutoLimits[std::size_t(SelectedEntry(r))] = 0;
        RefreshContrastDialog(m, dlg, view);
        if (id == IDC_APPLY_VALUES) {
            DrawContrastHistogram(m, c, dlg, view);
        } else {
            m.display.bChangesMade = 1;
            dlg.Close();
        }
    } else if (id == IDCANCEL) {
        // The refresh must follow the restore, so that controls and image window show the old
        // limits again.
        RestoreRadiographSettings(r, c.backup);
        RefreshContrastDialog(m, dlg, view);
        dlg.Close();
    }
}

void RadiographContrastSpin(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view) {
    RadiographContrastCommand(m, c, dlg, view, IDC_APPLY_VALUES);
}

void RadiographContrastMouse(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view, int32_t px,
                             int32_t py, MouseMsg msg, bool bButtonHeld) {
    // While a region is being dragged in the image window, a mouse message here only ends that
    // drag and moves no limit.
    if (m.display.bContrastRegionDrag) {
        view.EndRegionDrag();
        return;
    }
    DragHistogramLimit(m, c, dlg, view, px, py, msg, bButtonHeld);
}

void CloseRadiographContrast(Model& m, Ui& ui) {
    DisplayState& d = m.display;
    d.bRadContrastOpen = 0;
    d.bContrastRegionDrag = 0;
    d.bRecalcPlots = 1;
    // Mapped before the page is invalidated, so the repaint finds the new grey values.
    ApplyRadiographGreyMap(m, *m.pCurRadiograph);
    ui.InvalidatePage();
}

// ---- Optical contrast dialog ----

void DrawOpticalHistogram(Model& m, OpticalContrast& c, ContrastView& view) {
    OpticalImage& o = *m.pCurOptical;
    DisplayState& d = m.display;
    uint32_t* count = HistogramCounters(m);
    if (!count) return;
    CountOptical(m, c, count);

    HistogramFrame& f = c.frame;
    f.image.Clear(f.w, f.h);
    const int32_t w = f.w, h = f.h;
    // Leaves before the division by w.
    if (w <= 0) return;
    int64_t peak = 0;
    int32_t peakValue = 0;
    for (int v = 0; v < kOpticalCounters; ++v)
        if (count[v] > peak) {
            peak = count[v];
            peakValue = v;
        }
    // Values per pixel: with w 514 the scale is 0.5, so column 100 shows value 50 and a limit of
    // 128 stands at column 256.
    d.fHistXScale = float(257.0 / w);
    // Heights are linear in the count here, unlike the radiograph histogram.
    d.fHistYScale = float(h * 0.75 / double(std::max<int64_t>(peak, 1)));
    for (int32_t x = 0; x < w; ++x) {
        const int32_t v = Round(double(d.fHistXScale) * x);
        const int32_t y = (h - 1) - Round(double(OpticalCount(count, v)) * d.fHistYScale);
        f.image.Set(x, y, kHistogramDot);
        f.image.Set(x, y - 1, kHistogramDot);
    }
    const int32_t lowerX = Round(o.nLower / double(d.fHistXScale));
    const int32_t lowerY = (h - 1) - Round(double(OpticalCount(count, o.nLower)) * d.fHistYScale);
    const int32_t upperX = Round(o.nUpper / double(d.fHistXScale));
    // The upper marker takes its height from the value below the limit, so 256 uses the counter of
    // 255.
    const int32_t upperY =
        (h - 1) - Round(double(OpticalCount(count, int64_t(o.nUpper) - 1)) * d.fHistYScale);
    MoveLimitMarker(f.image, d, lowerX, lowerY - 3, 0, true);
    MoveLimitMarker(f.image, d, upperX, upperY - 3, 1, true);
    // Kept for DragOpticalLimit, which divides the frame at the peak.
    o.nPeakX = Round(peakValue / double(d.fHistXScale));
    view.RepaintHistogram();
}

void DragOpticalLimit(Model& m, OpticalContrast& c, ToolDialog& dlg, ContrastView& view, int32_t px,
                      int32_t py, MouseMsg msg, bool bButtonHeld) {
    OpticalImage& o = *m.pCurOptical;
    DisplayState& d = m.display;
    if (!Acts(msg, bButtonHeld) || !InsideFrame(c.frame, px, py) || !(d.fHistXScale > 0)) return;
    const uint32_t* count = HistogramCounters(m);
    if (!count) return;
    const int64_t d0 = std::abs(int64_t(px) - d.nHistMarkX[0]), d1 = std::abs(int64_t(px) - d.nHistMarkX[1]);
    int which;
    // Within 25 pixels of a marker the nearer one is taken; elsewhere the side of the peak
    // decides. With markers at 100 and 300 and the peak at 120, a press at 130 moves the upper
    // limit although the lower marker is closer.
    if (d0 <= kOpticalGrab || d1 <= kOpticalGrab)
        which = d1 < d0 ? 1 : 0;
    else
        which = px <= o.nPeakX ? 0 : 1;
    const int32_t v = Round(double(d.fHistXScale) * px);
    const int32_t y = c.frame.h - Round(double(OpticalCount(count, v)) * d.fHistYScale);
    MoveLimitMarker(c.frame.image, d, px, y - 3, which, false);
    (which ? o.nUpper : o.nLower) = v;
    ShowLimits(dlg, o.nLower, o.nUpper);
    view.RepaintHistogram();
    view.RepaintImageWindow();
    if (msg == MouseMsg::Release) DrawOpticalHistogram(m, c, view);
}

void OpenOpticalContrast(Model& m, ToolDialog& dlg, ContrastView& view) {
    const OpticalImage& o = *m.pCurOptical;
    ShowLimits(dlg, o.nLower, o.nUpper);
    view.SetRange(IDC_LOWER_SPIN, 0, kOpticalLimitMax, o.nLower);
    view.SetRange(IDC_UPPER_SPIN, 0, kOpticalLimitMax, o.nUpper);
    // The sliders run backwards: emphasis 56 is shown at position 200, and OpticalEmphasisSlider
    // converts it back the same way.
    view.SetRange(IDC_RED_SLIDER, 0, kEmphasisMax, kEmphasisMax - o.nRed);
    view.SetRange(IDC_GREEN_SLIDER, 0, kEmphasisMax, kEmphasisMax - o.nGreen);
    view.SetRange(IDC_BLUE_SLIDER, 0, kEmphasisMax, kEmphasisMax - o.nBlue);
    view.RepaintImageWindow();
}

void OpticalContrastCommand(Model& m, OpticalContrast& c, ToolDialog& dlg, ContrastView& view, int id) {
    OpticalImage& o = *m.pCurOptical;
    if (id == IDC_APPLY_VALUES) {
        ReadLimit(dlg, IDC_LOWER_VALUE, o.nLower);
        ReadLimit(dlg, IDC_UPPER_VALUE, o.nUpper);
        // Serves as the refresh as well, so the edits show the limits actually stored when a text
        // held no number.
        OpenOpticalContrast(m, dlg, view);
        DrawOpticalHistogram(m, c, view);
    } else if (id == IDC_CONTRAST_OK) {
        m.display.bChangesMade = 1;
        dlg.Close();
    }
}

void OpticalContrastSpin(Model& m, OpticalContrast& c, ToolDialog& dlg, ContrastView& view) {
    if (m.display.bSizing) return;
    OpticalContrastCommand(m, c, dlg, view, IDC_APPLY_VALUES);
}

void OpticalEmphasisSlider(Model& m, OpticalContrast& c, ContrastView& view, int id, int position) {
    if (m.display.bSizing) return;
    OpticalImage& o = *m.pCurOptical;
    const int32_t emphasis = kEmphasisMax - std::clamp(position, 0, kEmphasisMax);
    if (id == IDC_RED_SLIDER)
        o.nRed = emphasis;
    else if (id == IDC_GREEN_SLIDER)
        o.nGreen = emphasis;
    else if (id == IDC_BLUE_SLIDER)
        o.nBlue = emphasis;
    else
        return;
    view.RepaintImageWindow();
    DrawOpticalHistogram(m, c, view);
}

void CloseOpticalContrast(Model& m, Ui& ui) {
    m.display.rcDrag = Rect{};
    // The balance may raise the stored upper limit when both limits are equal.
    ApplyOpticalColourBalance(m, *m.pCurOptical);
    ui.InvalidatePage();
}
