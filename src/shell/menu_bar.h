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

// The keys that step the zoom one factor up or down (the zoom commands of
// the Zoom menu, shown there beside the item they would choose).
inline constexpr const char* kZoomInKeys = "Ctrl++";
inline constexpr const char* kZoomOutKeys = "Ctrl+-";

// Fills `bar` with every entry, greyed and checked as at start, and gives
// the bar's window the zoom step keys. `onCommand` receives the id of a
// chosen command; `onHighlight` the id of a highlighted one. Keys do
// nothing while their command or its popup is greyed.
MenuActions BuildMenuBar(QMenuBar* bar, std::function<void(int)> onCommand,
                         std::function<void(int)> onHighlight);
