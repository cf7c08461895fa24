// The Y scale dialog of one data plot (template 224) and the position
// readout popup (template 225) that shows depth, file and value under the
// pointer while the button is held.
#pragma once

#include <string>

#include "model/model.h"
#include "platform/tool_ports.h"

class Ui;

inline constexpr const char* kYScaleDialogTitle = "Set Y Max and Offset";
inline constexpr std::size_t kScaleEditChars = 31;

// "Set Scale for " and the plot's element, with "/" and the divisor for a ratio plot.
std::string YScaleCaption(const Model& m, int plot);
// Fills the two edits for plot nScalePlot; the Auto box starts clear.
void OpenYScaleDialog(Model& m, ToolDialog& dlg);
// "Apply" (and the first step of "Finished"): takes Auto and the two values
// for plot nScalePlot; an offset not below the maximum moves the maximum to
// offset + 1. Texts that are no numbers leave the values as they are.
void ApplyYScale(Model& m, Ui& ui, ToolDialog& dlg);
// "Finished": applies and closes.
void FinishYScale(Model& m, Ui& ui, ToolDialog& dlg);

// The three lines of the readout for a page point.
struct ReadoutText {
    std::string position;  // edit 1476
    std::string file;      // edit 1477, empty below the last data point
    std::string value;     // edit 1478, empty without a plot column under the pointer
    // Below the three: the images under the pointer, empty where none is.
    std::string radiograph;  // "Radiograph grey G, sample S": G as displayed (0-255), S the 16-bit sample
    std::string optical;     // "Photograph RGB R G B": the photograph's own pixel
};
ReadoutText ComputeReadout(const Model& m, Point pagePoint);
// The two image lines alone, from the images the last screen render drew
// (DisplayState::drawn): the radiograph column, the overlay column and the
// dragged radiograph, and the optical and overlay columns.
void ComputeImageReadout(const Model& m, Point pagePoint, ReadoutText& out);
// "%8.2e" with the exponent written without leading zeros.
std::string FormatShortExponent(double v);
