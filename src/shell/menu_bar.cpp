#include "shell/menu_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>

#include "app/view.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"

namespace {

QAction* MakeCommand(QAction* a, int id, bool grayed, bool checked, const std::function<void(int)>& onCommand,
                     const std::function<void(int)>& onHighlight) {
    a->setData(id);
    a->setEnabled(!grayed);
    // Check marks are drawn by the program, not toggled by a click.
    a->setCheckable(checked);
    a->setChecked(checked);
    QObject::connect(a, &QAction::triggered, a, [a, id, onCommand] {
        if (a->isCheckable()) a->setChecked(!a->isChecked());
        onCommand(id);
    });
    QObject::connect(a, &QAction::hovered, a, [id, onHighlight] { onHighlight(id); });
    return a;
}

}  // namespace

MenuActions BuildMenuBar(QMenuBar* bar, std::function<void(int)> onCommand,
                         std::function<void(int)> onHighlight) {
    MenuActions out;
    // The zoom items show one mark among them; none while the expand dialog
    // holds the page at 100 %.
    auto* zoomGroup = new QActionGroup(bar);
    zoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    for (const TopMenuDef& top : MainMenu()) {
        QAction* entry = nullptr;
        if (top.IsPopup()) {
            QMenu* menu = bar->addMenu(ToQString(top.text));
            for (const MenuItemDef& item : top.items) {
                if (item.IsSeparator()) {
                    menu->addSeparator();
                    continue;
                }
                QAction* a = menu->addAction(ToQString(item.text));
                out.byId[item.id] =
                    MakeCommand(a, item.id, item.grayed, item.checked, onCommand, onHighlight);
                if (item.shortcut) a->setShortcut(QKeySequence(ToQString(item.shortcut)));
                if (item.text[0] == '\0') a->setVisible(false);
                if (ZoomFactorOf(item.id) > 0 && item.id != IDM_EXPAND_REGION) {
                    a->setCheckable(true);
                    a->setChecked(item.checked);
                    zoomGroup->addAction(a);
                }
            }
            entry = menu->menuAction();
            entry->setEnabled(!top.grayed);
        } else {
            entry = bar->addAction(ToQString(top.text));
            out.byId[top.commandId] =
                MakeCommand(entry, top.commandId, top.grayed, false, onCommand, onHighlight);
        }
        out.byPosition.push_back(entry);
    }
    return out;
}
