// The Data Plots dialog's controls; its logic is in app/data_plots.h.
#pragma once

#include "platform/command_ids.h"
#include "platform/dialog_controls.h"

inline constexpr const char* kDataPlotsDialogTitle = "Data Plots";

inline constexpr CtrlDef kDataPlotsControls[] = {
    {CtrlKind::Text, 0, "Plot", 0, 0},
    {CtrlKind::Combo, IDC_PLOT_SLOT, "", 0, 1, 1, 3},
    {CtrlKind::Text, 0, "Column", 1, 0},
    {CtrlKind::Combo, IDC_PLOT_COLUMN, "", 1, 1, 1, 3},
    {CtrlKind::Text, 0, "Divided by", 2, 0},
    {CtrlKind::Combo, IDC_PLOT_DIVISOR, "", 2, 1, 1, 3},
    {CtrlKind::Text, 0, "Mode", 3, 0},
    {CtrlKind::Combo, IDC_PLOT_MODE, "", 3, 1, 1, 3},
    {CtrlKind::Text, 0, "Smoothing (points)", 4, 0},
    {CtrlKind::Spin, IDC_PLOT_SMOOTH, "", 4, 1, 1, 3},
    {CtrlKind::Text, 0, "Colour (red, green, blue)", 5, 0},
    {CtrlKind::Spin, IDC_PLOT_RED, "", 5, 1},
    {CtrlKind::Spin, IDC_PLOT_GREEN, "", 5, 2},
    {CtrlKind::Spin, IDC_PLOT_BLUE, "", 5, 3},
    {CtrlKind::DefaultButton, IDC_PLOT_FINISHED, "Finished", 6, 3},
};
static_assert(CheckControls(kDataPlotsControls).ok());

// The entries of the mode list, in the order of their codes 0, -1.
inline constexpr const char* kPlotModeNames[] = {"Linear", "Natural log ratio"};
