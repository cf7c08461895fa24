/*
 * Gives each label with an "&" in its text the next non-text control that has an id as its buddy,
 * so the label's shortcut key moves the focus there.
 */
#include "shell/dialog_labels.h"

#include <QLabel>
#include <cstring>

#include "platform/qt/qt_text.h"

void SetLabelBuddies(ToolDialogBase& dialog, std::span<const CtrlDef> controls) {
    const QList<QLabel*> labels = dialog.findChildren<QLabel*>();
    for (std::size_t i = 0; i < controls.size(); ++i) {
        const CtrlDef& c = controls[i];
        if (c.kind != CtrlKind::Text || !std::strchr(c.text, '&')) continue;
        QWidget* buddy = nullptr;
        for (std::size_t j = i + 1; j < controls.size() && !buddy; ++j)
            if (controls[j].kind != CtrlKind::Text && controls[j].id != 0)
                buddy = dialog.Ctrl(controls[j].id);
        if (!buddy) continue;
        // Widgets are matched by text. Skipping labels that already have a buddy lets two labels
        // with equal text each get their own control.
        for (QLabel* l : labels)
            if (!l->buddy() && l->text() == ToQString(c.text)) {
                l->setBuddy(buddy);
                break;
            }
    }
}
