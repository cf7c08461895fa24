// The depth scale: ticks and labels of the depth axis, and the tick rows
// along the left edge of every plot column.
#pragma once

#include "model/model.h"
#include "platform/device_context.h"
#include "render/geometry.h"

// x is the axis line's x, y0 the top of the core area, height its height.
// bLabels: ticks to the right with labels and the axis title (main axis),
// else ticks to the left only (plot column).
void DrawDepthScale(Model& m, DeviceContext& dc, const PageRender& r, int32_t x, int32_t y0, int32_t height,
                    bool bLabels);
