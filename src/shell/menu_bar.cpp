/*
 * Turns the menu table into Qt actions and routes clicks, highlights and keys to two callbacks by
 * command id. BuildMenuBar walks the table once, passes each command through MakeCommand and
 * gathers the zoom items in one action group. AddZoomStepKeys then gives the window extra key
 * actions that trigger a neighbour of the checked zoom item. The marks in that group are shared
 * state: the step keys read the current zoom from them, so code that changes the zoom has to move
 * the mark too.
 */
#include "shell/menu_bar.h"

#include <QAction>
#include <QActionGroup>
#include <QKeySequence>
#include <QMenu>
#include <QMenuBar>
#include <QWidget>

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
    // Qt flips a checkable action before it emits triggered, and the handler flips it back, so the
    // receiver of the command decides the mark. In the zoom group the old mark is gone by then:
    // with A marked, a click on B marks B, the group clears A, the handler clears B, and onCommand
    // runs with neither marked.
    QObject::connect(a, &QAction::triggered, a, [a, id, onCommand] {
        if (a->isCheckable()) a->setChecked(!a->isChecked());
        onCommand(id);
    });
    QObject::connect(a, &QAction::hovered, a, [id, onHighlight] { onHighlight(id); });
    return a;
}

// The zoom item one step up (+1) or down (-1) from the checked one (100 %
// while none is: the expand dialog holds the page there), or null.
QAction* ZoomStep(QActionGroup* group, int direction) {
    // Relies on the group keeping its actions in the order they were added. With the second of
    // four items checked, at is 1, so +1 gives items[2] and -1 gives items[0]; from the first item
    // -1 leads to index -1 and so to null.
    const QList<QAction*> items = group->actions();
    const qsizetype at = group->checkedAction() ? items.indexOf(group->checkedAction()) : 0;
    const qsizetype to = at + direction;
    return to >= 0 && to < items.size() ? items[to] : nullptr;
}

void AddZoomStepKeys(QMenuBar* bar, QActionGroup* zoomGroup, QMenu* popup) {
    QWidget* window = bar->parentWidget();
    if (!window || zoomGroup->actions().isEmpty()) return;
    for (const int direction : {1, -1}) {
        auto* keys = new QAction(window);
        // These actions sit on the window, outside the menu. Ctrl+= is there for keyboards where
        // plus is the shifted equals key.
        keys->setShortcuts(direction > 0
                               ? QList<QKeySequence>{QKeySequence(kZoomInKeys), QKeySequence("Ctrl+=")}
                               : QList<QKeySequence>{QKeySequence(kZoomOutKeys)});
        keys->setShortcutContext(Qt::WindowShortcut);
        window->addAction(keys);
        // The target is looked up at each press, since the mark moves, and its trigger runs the
        // same handler as a click. Greying a popup does not grey the items inside it, so the
        // popup's own entry is tested as well.
        QObject::connect(keys, &QAction::triggered, keys, [zoomGroup, popup, direction] {
            QAction* target = ZoomStep(zoomGroup, direction);
            if (target && target->isEnabled() && (!popup || popup->menuAction()->isEnabled()))
                target->trigger();
        });
    }
    // The popup shows the step keys beside the items they would choose.
    if (!popup) return;
    QObject::connect(popup, &QMenu::aboutToShow, popup, [zoomGroup] {
        QAction* in = ZoomStep(zoomGroup, 1);
        QAction* out = ZoomStep(zoomGroup, -1);
        for (QAction* a : zoomGroup->actions()) {
            const MenuItemDef* item = FindMenuItem(a->data().toInt());
            if (!item) continue;
            // Starting from the table's text at each opening drops the key label an item got last
            // time. The part after the tab is only shown in the shortcut column; it registers no
            // second shortcut, which Qt would treat as ambiguous.
            QString text = QString::fromUtf8(item->text);
            // An item with keys of its own shows those.
            if (a->shortcut().isEmpty() && a == in)
                text += '\t' + QKeySequence(kZoomInKeys).toString(QKeySequence::NativeText);
            if (a->shortcut().isEmpty() && a == out)
                text += '\t' + QKeySequence(kZoomOutKeys).toString(QKeySequence::NativeText);
            a->setText(text);
        }
    });
}

}  // namespace

MenuActions BuildMenuBar(QMenuBar* bar, std::function<void(int)> onCommand,
                         std::function<void(int)> onHighlight) {
    MenuActions out;
    // The zoom items show one mark among them; none while the expand dialog
    // holds the page at 100 %.
    auto* zoomGroup = new QActionGroup(bar);
    zoomGroup->setExclusionPolicy(QActionGroup::ExclusionPolicy::ExclusiveOptional);
    QMenu* zoomMenu = nullptr;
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
                // The expand command stays out of the group, so it never takes the zoom mark and
                // the step keys cannot land on it.
                if (ZoomFactorOf(item.id) > 0 && item.id != IDM_EXPAND_REGION) {
                    // MakeCommand makes only items that start checked checkable, but any zoom item
                    // may have to carry the mark later.
                    a->setCheckable(true);
                    a->setChecked(item.checked);
                    zoomGroup->addAction(a);
                    zoomMenu = menu;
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
    // Has to follow the loop: with an empty group no step keys are made.
    AddZoomStepKeys(bar, zoomGroup, zoomMenu);
    // Redo answers both keys desktops use for it.
    if (auto redo = out.byId.find(IDM_REDO); redo != out.byId.end())
        redo->second->setShortcuts({QKeySequence("Ctrl+Shift+Z"), QKeySequence("Ctrl+Y")});
    return out;
}
