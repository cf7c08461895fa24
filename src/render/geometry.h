// Page geometry: how the page is divided into margins, image columns and the
// plot area, and how depths, page units and plot positions become pixels.
#pragma once

#include <functional>
#include <vector>

#include "model/model.h"
#include "platform/device_context.h"

// Layout numbers of the page, all in device pixels of the target:
// right margin and the gap between image columns, an eighth of an inch;
inline constexpr int32_t kRightMarginPerInch = 8;
inline constexpr int32_t kImageGapPerInch = 8;
// the plot area starts 3/16 inch right of the last image column;
inline constexpr int32_t kPlotIndentNum = 3, kPlotIndentDen = 16;
// the core area starts 4 pixels below the two header text lines;
inline constexpr int32_t kAreaTopPadding = 4;
// room kept under the plots for the smoothing label, beside its text height;
inline constexpr int32_t kSmoothLabelPadding = 3;
// image columns are at least 1/40 of the page wide, photo columns at most 1/8;
inline constexpr int32_t kMinColumnPerPage = 40, kMaxPhotoColumnPerPage = 8;
// plot points fill 24/25 of their column, leaving room before the next one;
inline constexpr int32_t kPlotFillNum = 24, kPlotFillDen = 25;
// depth ticks are 1/32 inch, major ones half as long again.
inline constexpr int32_t kMinorTickPerInch = 32;

// One sheet of a page printed at a true depth scale over several sheets.
// The caller sets the expanded interval to the sheet's depths; the sheet
// gives the core-area height of that interval at the scale, keeps the image
// column widths of the one-sheet page and its plot ranges (taken over the
// points nRangeFirst .. nRangeLast - 1 of a section, or on a core page over
// the points within the page's interval fRangeTop .. fRangeBottom when
// bRangeExpanded, all of them otherwise), ticks the depth axis as that page
// does (bAllMajorTicks as it had them), and draws the information box,
// titles and text fields only when bPageItems is set. nAreaHeight 0: no
// sheet, the page as the display state gives it.
struct SheetSlice {
    int32_t nAreaHeight = 0;
    int32_t nOpticalWidth = 0;
    int32_t nRadiographWidth = 0;
    int32_t nRangeFirst = 0;
    int32_t nRangeLast = 0;
    bool bRangeExpanded = false;
    float fRangeTop = 0;
    float fRangeBottom = 0;
    bool bAllMajorTicks = false;
    bool bPageItems = true;
    bool Active() const { return nAreaHeight > 0; }
};

// The window a page is drawn for: its client rectangle and vertical scroll
// position; closeReadout (when set) closes the position readout popup.
struct PageWindow {
    Rect rcClient;
    int32_t nScrollPos = 0;
    SheetSlice sheet;
    std::function<void()> closeReadout;
    // When set, called between the drawing steps so a print job can be
    // cancelled; false stops the drawing (the role of a print abort procedure).
    std::function<bool()> abortProc;
};

struct PlotSectionPoints;

// What a render keeps while it runs: the two page fonts, the scroll origin
// and the corners of the core area.
struct PageRender {
    FontSpec titleFont;  // hTitleFont
    FontSpec labelFont;  // hLabelFont
    int32_t nOriginY = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0;
    SheetSlice sheet;  // the window's
    // The sections' points the plots show (PlottedSections) and the page row
    // of each of them in order, the same for every plot column, the rows as
    // the model keeps them; null until the plots are drawn.
    const std::vector<PlotSectionPoints>* plotParts = nullptr;
    const std::vector<int32_t>* plotRows = nullptr;
};

// The two page fonts of a device (11-point bold and 8-point "MS Sans Serif").
FontSpec MakeTitleFont(const DeviceContext& dc);
FontSpec MakeLabelFont(const DeviceContext& dc);

// Reference metrics, margins, page rectangle, lengths, span, core area and
// scroll origin (which it sets on dc when zoomed). Returns false when the
// displayed span is 0 (the page then shows only its background).
bool ComputePageGeometry(Model& m, DeviceContext& dc, const PageWindow& window, PageRender& r);

// The steps of ComputePageGeometry, for the renderer that paints the
// background between them: reference metrics and margins; the page
// rectangle; total length and displayed span (false when the span is 0);
// the core area.
void ComputeMargins(Model& m, DeviceContext& dc, const FontSpec& titleFont);
void TakePageRect(Model& m, const PageWindow& window);
bool ComputeSpan(Model& m);
void ComputeCoreArea(Model& m, PageRender& r);

// The scroll origin of the page on this target: 0 unzoomed, the window's
// scroll position on screen, scaled to the page when printing.
int32_t PageScrollOrigin(const Model& m, const PageWindow& window);

// Column widths of the image columns (aspect ratio over the core-area height).
int32_t OpticalColumnWidth(const Model& m);
int32_t RadiographColumnWidth(const Model& m);
// Sets nPlotLeft, nAreaRight (the plot area width) and nPlotWidth from the
// running column position X and the core area's right edge x1.
void ComputePlotColumns(Model& m, int32_t X, int32_t x1, int dpiX);

// Depth d (mm from the top of the displayed span) to page y.
int32_t DepthToPageY(const Model& m, double d);

// Page units (titles and text fields) to page pixels and back.
int32_t UnitsToPageX(const Model& m, int32_t u);
int32_t PageXToUnits(const Model& m, int32_t x);
int32_t UnitsToPageY(const Model& m, int32_t u);
int32_t PageYToUnits(const Model& m, int32_t y);

// Plot-position units of section s to plot-area x: vertical lines (integer
// division) and region edges (floating point).
int32_t VLinePositionToX(const Model& m, int32_t pos, int section);
int32_t RegionEdgeToX(const Model& m, float pos, int section);
