#include "platform/qt/dialog_units.h"

#include <QFontMetrics>

QFont DialogFont(int points) {
    QFont f(kDialogFace);
    f.setPointSize(points);
    return f;
}

QSize DialogUnitsToPixels(const QFont& font, int dluWidth, int dluHeight) {
    const QFontMetrics fm(font);
    // A horizontal dialog unit is a quarter of the average character width
    // over the alphabet, a vertical one an eighth of the character height.
    const int baseX =
        (fm.horizontalAdvance("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz") / 26 + 1) / 2;
    const int baseY = fm.height();
    return QSize(dluWidth * baseX / 4, dluHeight * baseY / 8);
}
