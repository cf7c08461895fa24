// The page renderer: composes the whole page into a device context, on
// screen and when printing.
#pragma once

#include <functional>

#include "model/model.h"
#include "platform/device_context.h"
#include "render/geometry.h"

// Draws the page for the window (client rectangle and scroll position on
// screen; rcPage as set by printing when bPrinting is set).
void DrawPage(Model& m, DeviceContext& dc, const PageWindow& window);

// Section s's optical image in the column (x, y, w, h); records
// rcOpticalArea and rcOpticalDrawn.
// goOn (a print job's abort procedure) is asked between the bands of a
// printed image; false stops the drawing.
void DrawOpticalImage(Model& m, DeviceContext& dc, int s, int32_t x, int32_t y, int32_t w, int32_t h,
                      const std::function<bool()>& goOn = {});
// The optical image with the current radiograph combined into it (OR or AND
// on screen, the opaque radiograph when printing).
void DrawOverlayColumn(Model& m, DeviceContext& dc, int s, int32_t x, int32_t y, int32_t w, int32_t h,
                       const std::function<bool()>& goOn = {});
// The radiographs of section s side by side, each w wide; returns how many were drawn.
// goOn, when given, is asked between bands of a printed image; pCurrentOnPage,
// when given, receives the current radiograph's rectangle on the page (right
// and bottom its last column and row).
int DrawRadiographs(Model& m, DeviceContext& dc, int s, int32_t x, int32_t y, int32_t w, int32_t h,
                    const std::function<bool()>& goOn = {}, Rect* pCurrentOnPage = nullptr);
// The current radiograph at rcMovedRadiograph, with its data region mark.
void DrawMovedRadiograph(Model& m, DeviceContext& dc, const PageWindow& window);

// The source rows of a radiograph that the displayed span shows: all of
// them, or the expanded window of the data points.
void RadiographSourceRows(const Model& m, const RadiographImage& rad, int32_t& r0, int32_t& rn);

// The display-bitmap pixel (sx, sy) that a recorded blit shows at a page
// point, by the nearest-pixel rule of the page's stretched copies (the pixel
// whose span holds the centre of the page pixel). False outside the blit.
bool BlitSourcePixel(const ImageBlit& b, Point p, int32_t& sx, int32_t& sy);
