// Dialog-unit sizes of the dialog templates, converted with the metrics of
// the font the dialogs are drawn in.
#pragma once

#include <QFont>
#include <QSize>

// The face standing in for "MS Sans Serif" (and "Arial") on this platform.
inline constexpr const char* kDialogFace = "Liberation Sans";

QFont DialogFont(int points);
// Pixels of a template size in dialog units for a dialog in `font`.
QSize DialogUnitsToPixels(const QFont& font, int dluWidth, int dluHeight);
