// Dialog-unit sizes of the dialog templates, converted with the metrics of
// the font the dialogs are drawn in.
#pragma once

#include <QFont>
#include <QSize>

#include "platform/device_context.h"

// Dialogs are drawn in the face that stands in for "MS Sans Serif".
inline constexpr const char* kDialogFace = kStandInFace;

QFont DialogFont(int points);
// Pixels of a template size in dialog units for a dialog in `font`.
QSize DialogUnitsToPixels(const QFont& font, int dluWidth, int dluHeight);
