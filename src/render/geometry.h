// Page geometry: how the page is divided into margins, image columns and the
// plot area, and how depths, page units and plot positions become pixels.
#pragma once

#include <functional>

#include "model/model.h"
#include "platform/device_context.h"

inline constexpr const char* kFaceMsSansSerif = "MS Sans Serif";
inline constexpr const char* kFaceArial = "Arial";

// The window a page is drawn for: its client rectangle and vertical scroll
// position; closeReadout (when set) closes the position readout popup.
struct PageWindow {
    Rect rcClient;
    int32_t nScrollPos = 0;
    std::function<void()> closeReadout;
    // When set, called between the drawing steps so a print job can be
    // cancelled; false stops the drawing (the role of a print abort procedure).
    std::function<bool()> abortProc;
};

// What a render keeps while it runs: the two page fonts, the scroll origin
// and the corners of the core area.
struct PageRender {
    FontSpec titleFont;  // hTitleFont
    FontSpec labelFont;  // hLabelFont
    int32_t nOriginY = 0;
    int32_t x0 = 0, y0 = 0, x1 = 0;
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
