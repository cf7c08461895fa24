#include "platform/qt/dialog_units.h"

#include <QApplication>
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

int CaptionWidth(const QString& caption) {
    if (caption.isEmpty()) return 0;
    QFont bold = QApplication::font();
    bold.setBold(true);
    const QFontMetrics fm(bold);
    // The icon and the buttons a bar's height each, with margins about them.
    // Room for minimise and maximise too: a window manager may draw them
    // whatever the dialog asks for (openbox does), and then cuts the caption.
    constexpr int kReserveHeights = 8;
    return fm.horizontalAdvance(caption) + kReserveHeights * fm.height();
}
