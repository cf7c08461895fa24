// The colour dialog's controls; its logic is in app/colour_options.h.
#pragma once

#include <array>

#include "app/colour_options.h"
#include "platform/dialog_controls.h"
#include "platform/ui.h"

// Builds the colour dialog's control table at compile time: 17 hand-placed controls followed by a
// computed grid of swatch buttons. The array is sized from both counts, and MakeColourControls
// writes the swatches from index 17 on, so the fixed count must match the number of entries listed
// by hand. The finished table is checked during compilation.
inline constexpr int kColourFixedControls = 17;

// Green and blue take the red ids plus 1 and 2, the same 0 to 2 order that ScrollColourBar uses
// for its components.
constexpr std::array<CtrlDef, kColourFixedControls + kSwatchCount> MakeColourControls() {
    std::array<CtrlDef, kColourFixedControls + kSwatchCount> c = {{
        {CtrlKind::List, IDC_COLOUR_LIST, "", 0, 0, 10, 1},
        {CtrlKind::Text, IDC_COLOUR_PREVIEW, "", 0, 1, 4, 1},
        {CtrlKind::Text, 0, "&Red", 0, 2, 1, 1, 0, CtrlAlign::HCenter},
        {CtrlKind::VSlider, IDC_RED_BAR, "", 1, 2, 3, 1, 0, CtrlAlign::HCenter},
        {CtrlKind::Text, 0, "&Green", 0, 3, 1, 1, 0, CtrlAlign::HCenter},
        {CtrlKind::VSlider, IDC_RED_BAR + 1, "", 1, 3, 3, 1, 0, CtrlAlign::HCenter},
        {CtrlKind::Text, 0, "&Blue", 0, 4, 1, 1, 0, CtrlAlign::HCenter},
        {CtrlKind::VSlider, IDC_RED_BAR + 2, "", 1, 4, 3, 1, 0, CtrlAlign::HCenter},
        {CtrlKind::Edit, IDC_RED_EDIT, "", 4, 2},
        {CtrlKind::Edit, IDC_RED_EDIT + 1, "", 4, 3},
        {CtrlKind::Edit, IDC_RED_EDIT + 2, "", 4, 4},
        {CtrlKind::Text, 0, "Data Correction Options", 4, 1},
        {CtrlKind::Check, IDC_CORRECT_CAMERA_SIGNAL, "Correct for &Camera Signal Level", 5, 1},
        {CtrlKind::Check, IDC_CORRECT_COUNT_TIME, "Correct for Count &Time", 6, 1},
        {CtrlKind::Check, IDC_SHOW_WARNINGS, "Display Warning Messages", 7, 1},
        {CtrlKind::DefaultButton, IDOK, "&OK", 10, 1},
        {CtrlKind::Button, IDC_COLOUR_CANCEL, "&Cancel", 10, 2, 1, 3},
    }};
    // Five rows of three swatches under the bars.
    for (int i = 0; i < kSwatchCount; ++i)
        c[std::size_t(kColourFixedControls + i)] = {CtrlKind::Button, IDC_FIRST_SWATCH + i, "", 5 + i / 3,
                                                    2 + i % 3};
    // Swatch 0 lands at row 5, column 2, and swatch 14 at row 9, column 4 with id 1201, which is
    // IDC_LAST_SWATCH.
    return c;
}

inline constexpr std::array<CtrlDef, kColourFixedControls + kSwatchCount> kColourControls =
    MakeColourControls();
// A table that CheckControls rejects stops the build.
static_assert(CheckControls(kColourControls).ok());
