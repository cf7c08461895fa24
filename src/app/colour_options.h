// The colour and options dialog (template 219) as plain logic: the colour
// list, the three colour bars, the fifteen swatches, the preview and the
// three data options. The Qt dialog only shows what these functions decide.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "app/scroll_codes.h"
#include "model/model.h"

class Ui;
class DeviceContext;

inline constexpr int IDD_COLOURS = 219;
inline constexpr int IDC_COLOUR_LIST = 1002;
inline constexpr int IDC_COLOUR_PREVIEW = 1178;
inline constexpr int IDC_RED_BAR = 1181;   // green 1182, blue 1183
inline constexpr int IDC_RED_EDIT = 1184;  // green 1185, blue 1186
inline constexpr int IDC_FIRST_SWATCH = 1187;
inline constexpr int IDC_LAST_SWATCH = 1201;
inline constexpr int IDC_COLOUR_CANCEL = 1036;
inline constexpr int IDC_CORRECT_CAMERA_SIGNAL = 1497;
inline constexpr int IDC_CORRECT_COUNT_TIME = 1502;
inline constexpr int IDC_SHOW_WARNINGS = 1503;

inline constexpr int kNamedColourSlots = 7;
inline constexpr int kSwatchCount = 15;
inline constexpr int kColourBarMax = 255;

inline constexpr const char* kResetColoursQuestion = "Reset to original colours ?";
inline constexpr const char* kResetColoursCaption = " ";

// The fifteen swatch colours in control order 1187..1201.
const std::array<uint32_t, kSwatchCount>& SwatchColours();

// The texts of the colour list: the seven named colours, then one entry per
// data plot ("<element name> Data").
std::vector<std::string> ColourListEntries(const Model& m);

// The colour field a list entry edits, or nullptr for an entry that does not exist.
uint32_t* SlotColourField(Model& m, int slot);
// GetSlotColour / SetSlotColour on the selected entry nColourSlot.
uint32_t GetSlotColour(Model& m);
void SetSlotColour(Model& m, uint32_t colour);

// A colour component after a scroll code on its bar; the bar has 255 at the
// top, so "up" raises the component. thumb is the bar position of the thumb codes.
int ScrollColourComponent(int value, int code, int thumb);
// The bar position that shows a component.
inline int ColourBarPosition(int component) { return kColourBarMax - component; }

// The three data options of the dialog's check boxes.
struct DataOptions {
    bool bCorrectCameraSignal = false;
    bool bCorrectCountTime = false;
    bool bShowWarnings = false;
};

// Opening: entry 0 selected, the colour being edited is its colour, the whole
// defaults record is kept for Cancel. Returns the options to tick.
DataOptions OpenColourDialog(Model& m);

// Sets nRgb from a colour (what the preview does beside painting).
void SetEditComponents(Model& m, uint32_t colour);

// A scroll on bar k (0 red, 1 green, 2 blue): the component changes and
// becomes part of crEditColour; the entry itself is not yet changed.
void ScrollColourBar(Model& m, int k, int code, int thumb);

// What every command of the dialog does first: the colour being edited goes
// into the selected entry.
void StoreEditColour(Model& m);
// The list selection changed to slot (negative: no selection).
void SelectColourSlot(Model& m, int slot);
// A swatch was chosen; its colour becomes the colour being edited.
void ChooseSwatch(Model& m, int index);

// OK: the options are stored and the settings files written into folder
// ("" = the working folder).
void AcceptColourDialog(Model& m, const DataOptions& options, const std::string& folder = "");
// Cancel: asks whether to put the colours back; Yes restores the whole
// defaults record as it was when the dialog opened. Returns the answer.
int CancelColourDialog(Model& m, Ui& ui);

// Paints the preview box rc: the background colour over the edited colour,
// with a sample of the selected entry drawn in the edited colour, and sets
// nRgb from it.
void PaintColourPreview(Model& m, DeviceContext& dc, const Rect& rc, uint32_t colour);
