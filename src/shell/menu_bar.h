// Builds the main window's menu bar from the menu table of the resources.
#pragma once

#include <functional>
#include <unordered_map>
#include <vector>

class QAction;
class QMenuBar;

struct MenuActions {
    std::unordered_map<int, QAction*> byId;  // every command, popup items and top-level commands
    std::vector<QAction*> byPosition;        // the eleven top-level entries
};

// Fills `bar` with every entry, greyed and checked as at start. `onCommand`
// receives the id of a chosen command; `onHighlight` the id of a highlighted one.
MenuActions BuildMenuBar(QMenuBar* bar, std::function<void(int)> onCommand,
                         std::function<void(int)> onHighlight);
