// The logic of the two contrast dialogs: the histograms with their limit
// markers, the mouse drags of the limits, the region selection and the
// buttons of the radiograph contrast dialog, and the sliders of the optical
// one. The dialogs' widgets only forward their events here.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "model/model.h"
#include "platform/tool_ports.h"

class Ui;

// Templates.
inline constexpr int IDD_RADIOGRAPH_CONTRAST = 202;
inline constexpr int IDD_OPTICAL_CONTRAST = 203;
// Controls of both dialogs.
inline constexpr int IDC_HISTOGRAM_FRAME = 1459;
inline constexpr int IDC_LOWER_VALUE = 1030;
inline constexpr int IDC_UPPER_VALUE = 1031;
inline constexpr int IDC_LOWER_SPIN = 1461;
inline constexpr int IDC_UPPER_SPIN = 1462;
inline constexpr int IDC_APPLY_VALUES = 1203;
inline constexpr int IDC_CONTRAST_OK = 1026;
// Radiograph contrast dialog.
inline constexpr int IDC_REGION_REMAINDER = 1384;  // 1385..1391: regions 1..7
inline constexpr int IDC_REGION_LAST = 1391;
inline constexpr int IDC_AUTO = 1445;
inline constexpr int IDC_CLEAR = 1519;
inline constexpr int IDC_LOWER_COUNT = 1518;
inline constexpr int IDC_UPPER_COUNT = 1515;
// Optical contrast dialog: the emphasis trackbars.
inline constexpr int IDC_RED_SLIDER = 1184;
inline constexpr int IDC_GREEN_SLIDER = 1185;
inline constexpr int IDC_BLUE_SLIDER = 1186;

inline constexpr int kContrastSpinMax = 32767;
inline constexpr int kOpticalLimitMax = 256;
inline constexpr int kEmphasisMax = 256;

// The picture of a histogram frame, black with the bin dots and the two
// white limit markers (0xFFRRGGBB pixels, row-major, w x h).
struct HistogramImage {
    int32_t w = 0, h = 0;
    std::vector<uint32_t> pixels;
    void Clear(int32_t width, int32_t height);
    void Set(int32_t x, int32_t y, uint32_t colour);  // ignored outside the frame
    uint32_t At(int32_t x, int32_t y) const;          // black outside the frame
};
inline constexpr uint32_t kHistogramBlack = 0xFF000000u;
inline constexpr uint32_t kHistogramWhite = 0xFFFFFFFFu;
inline constexpr uint32_t kHistogramDot = 0xFF007FFFu;  // RGB(0, 127, 255)

// The frame, its size given by the widget that shows it, and what was last
// drawn into it.
struct HistogramFrame {
    int32_t w = 0, h = 0;
    HistogramImage image;
    // The range and bins last drawn by DrawContrastHistogram.
    int32_t nRange = 0, nBins = 0;
};

// What the contrast logic asks of its dialog and image window besides the
// edits of ToolDialog.
class ContrastView {
public:
    virtual ~ContrastView() = default;
    virtual void SetTitle(std::string_view title) = 0;
    virtual void CheckRadio(int id) = 0;
    // The range (lo may exceed hi: a reversed control) and the position of an
    // up-down control or a trackbar.
    virtual void SetRange(int id, int lo, int hi, int pos) = 0;
    // The image window remaps what it shows at its size and repaints.
    virtual void RepaintImageWindow() = 0;
    // The histogram frame shows its image anew.
    virtual void RepaintHistogram() = 0;
    // A region rectangle drag in the radiograph window ends as if the button
    // had been released there.
    virtual void EndRegionDrag() {}
};

// A dialog's mouse message.
enum class MouseMsg { Move, Press, Release };

// The settings of a radiograph record (everything but its images) kept when
// the contrast dialog opens; Cancel puts them back.
struct RadiographSettings {
    std::array<ContrastRegion, kMaxContrastRegions> rgRegion{};
    std::array<int32_t, kMaxContrastRegions> bAutoLimits{};
    Rect rcRadiographMark, rcRadiographFrame;
    int32_t nSelRegion = 0, nRadiographTop = 0, nMaxValue = 0;
    float fRadWindowRowScale = 0, fRadiographHeightFrac = 0;
};
RadiographSettings SaveRadiographSettings(const RadiographImage& r);
void RestoreRadiographSettings(RadiographImage& r, const RadiographSettings& s);

// The first integer of an edit's text as "%d" reads it (leading blanks, a
// sign, digits; at most the first 15 characters), held within 32 bits;
// nothing when the text holds no number.
std::optional<int32_t> ParseDialogInt(std::string_view text);

// Sum of the counters of values [from, from + count) that lie in 0..65535.
int64_t CounterSum(const uint32_t* counters, int64_t from, int64_t count);

// Marker `which` (0 lower, 1 upper): unless skipErase, the black line from
// its stored point 20 pixels up; then the stored point becomes (x, y) and the
// white line from (x, y) 20 pixels up is drawn.
void MoveLimitMarker(HistogramImage& image, DisplayState& d, int32_t x, int32_t y, int which, bool skipErase);

// ---- Radiograph contrast dialog ----

struct RadiographContrast {
    HistogramFrame frame;
    RadiographSettings backup;
    // The counters hold the samples of countedRect of this image; Auto (which
    // counts in steps) and a changed rectangle make them count again.
    bool bCountsValid = false;
    Rect countedRect;
    const uint16_t* pCountedSamples = nullptr;
};

// The histogram counters in the model's work buffer (65,536 of them), or
// null when it cannot be had.
uint32_t* HistogramCounters(Model& m);

// Counts the selected entry's rectangle and draws the histogram, its markers
// and the two counts.
void DrawContrastHistogram(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view);
// A mouse message over the histogram frame at (px, py) of the frame.
void DragHistogramLimit(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view, int32_t px,
                        int32_t py, MouseMsg msg, bool bButtonHeld);
// Region entry k's rectangle in radiograph-window pixels (all 0 when unused).
Rect RegionMark(const RadiographImage& r, int k);
void SelectContrastRegion(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view, int k);
void RefreshContrastDialog(Model& m, ToolDialog& dlg, ContrastView& view);
// The caption "Region %d, X: %d %d, Y: %d %d".
std::string ContrastRegionTitle(const RadiographImage& r);

void OpenRadiographContrast(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view);
// A button or radio of the dialog (Cancel is IDCANCEL); OK and Cancel end
// by closing the dialog.
void RadiographContrastCommand(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view, int id);
// One step of the Lower or Upper up-down control (the edit already shows it).
void RadiographContrastSpin(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view);
// Mouse messages of the dialog itself.
void RadiographContrastMouse(Model& m, RadiographContrast& c, ToolDialog& dlg, ContrastView& view, int32_t px,
                             int32_t py, MouseMsg msg, bool bButtonHeld);
// The close step: the page shows the radiograph again with the new mapping
// (the whole radiograph is remapped once here).
void CloseRadiographContrast(Model& m, Ui& ui);

// ---- Optical contrast dialog ----

struct OpticalContrast {
    HistogramFrame frame;
    // The counters hold the blue bytes of these pixels.
    bool bCountsValid = false;
    const uint8_t* pCountedPixels = nullptr;
};

void DrawOpticalHistogram(Model& m, OpticalContrast& c, ContrastView& view);
void DragOpticalLimit(Model& m, OpticalContrast& c, ToolDialog& dlg, ContrastView& view, int32_t px,
                      int32_t py, MouseMsg msg, bool bButtonHeld);
// Fields, spin controls and sliders from the image's settings; the window is painted.
void OpenOpticalContrast(Model& m, ToolDialog& dlg, ContrastView& view);
// Apply Values (1203), OK (1026).
void OpticalContrastCommand(Model& m, OpticalContrast& c, ToolDialog& dlg, ContrastView& view, int id);
// One step of an up-down control; ignored while bSizing.
void OpticalContrastSpin(Model& m, OpticalContrast& c, ToolDialog& dlg, ContrastView& view);
// An emphasis trackbar (1184 red, 1185 green, 1186 blue) moved to `position`.
void OpticalEmphasisSlider(Model& m, OpticalContrast& c, ContrastView& view, int id, int position);
// The close step: the balance is applied to the whole photograph once for the page.
void CloseOpticalContrast(Model& m, Ui& ui);
