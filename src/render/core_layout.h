// A whole core on one depth axis: where each section of the store sits on
// the page's axis when more than one section is in use, and the dividing
// lines and titles at the boundaries.
#pragma once

#include <vector>

#include "model/model.h"
#include "platform/device_context.h"

// More than one section is in use: the page shows them stacked.
bool IsCoreView(const Model& m);
// The number of sections in use, within the store.
int SectionsInUse(const Model& m);
// Displayed depth (mm) of section s's start: its start label plus its correction.
double SectionStartDepth(const Model& m, int s);
// Displayed depth (mm) of the top and the bottom of the core: the smallest
// section start and the largest section end.
double CoreTopDepth(const Model& m);
double CoreBottomDepth(const Model& m);
// Millimetres from the top of the page's depth axis to section s's start:
// 0 for a single section.
double SectionAxisOffset(const Model& m, int s);
// The displayed depth at the top of the page's depth axis (before an
// expansion): the core's top, or the current section's start.
int32_t AxisStartDepth(const Model& m);
// The start depth (mm) the current section's depths are shown from: its
// start label, and on a core page its correction too.
double ToolStartDepth(const Model& m);
// Length (mm) of the page's depth axis: the core from top to bottom, or the
// current section's length.
float AxisLength(const Model& m);

// A section's span on the page's axis and where two neighbours in depth
// order meet: a gap or an overlap of `mm` millimetres between section
// `upper` and section `lower`.
struct SectionJoin {
    int upper = 0, lower = 0;
    double mm = 0;  // > 0: gap, < 0: overlap
};
// The joins between the sections in use taken in order of their start.
std::vector<SectionJoin> SectionJoins(const Model& m);

// Dividing lines at each section's start (bSectionDividers) and each
// section's title beside it (bSectionTitlesAll), across the core area.
void DrawSectionBoundaries(Model& m, DeviceContext& dc, const FontSpec& labelFont, int32_t x0, int32_t x1,
                           int32_t y0, int32_t h);
