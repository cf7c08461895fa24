// Dialog-unit sizes of the dialog templates, converted with the metrics of
// the font the dialogs are drawn in.
#pragma once

#include <QFont>
#include <QSize>
#include <QString>

#include "platform/device_context.h"

// Dialogs are drawn in the face that stands in for "MS Sans Serif".
inline constexpr const char* kDialogFace = kStandInFace;

QFont DialogFont(int points);
// Pixels of a template size in dialog units for a dialog in `font`.
QSize DialogUnitsToPixels(const QFont& font, int dluWidth, int dluHeight);

// The width a window needs for its whole caption in the title bar: the
// text in the bold face title bars use, with room for the window's icon,
// the close button and the bar's margins.
int CaptionWidth(const QString& caption);
