// The core information box at the bottom of the page, the main title, the
// section titles and the free text fields.
#pragma once

#include <array>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/device_context.h"
#include "render/geometry.h"

// The information box (when bInfoOnPlot is set), with the render's label font.
void DrawInfoBlock(Model& m, DeviceContext& dc, const PageRender& r);

// bDraw = 1 draws the item and stores the far corner of its box in page
// units; bDraw = 0 fills its box with the background colour.
void DrawMainTitle(Model& m, DeviceContext& dc, int bDraw);
void DrawSectionTitle(Model& m, DeviceContext& dc, int bDraw, int s);
void DrawTextField(Model& m, DeviceContext& dc, int bDraw, int i);

// The note in the last cell of the box's second row: a radiograph read from
// 8-bit samples says so; empty otherwise.
std::string RadiographNote(const Model& m);

// The cell texts of the information box, row by row (three or four rows).
std::vector<std::array<std::string, 4>> InfoBlockCells(const Model& m);
// " - Vorda-PLOT " and the version at the last "V" of the window title, or "".
std::string VersionSuffix(const char* szTitle);
// The program's version as the title string carries it after its last "V"
// (at most four characters, as the information box shows it); empty when none.
std::string TitleVersion(const char* szTitle);
// The XRF step in microns as the box shows it (hundredths of a mm, halves up, times 10).
int32_t RoundedXrfStepMicrons(float fXrfStepSize);
