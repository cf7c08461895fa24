// The main window's command table: one handler per menu command id. Ids
// without an entry do nothing.
#pragma once

#include <span>

class MainWindow;

using CommandHandler = void (*)(MainWindow& w, int id);

struct CommandEntry {
    int id;
    CommandHandler run;
};

std::span<const CommandEntry> CommandTable();
// Runs the handler of a command id, if it has one.
void RunCommand(MainWindow& w, int id);
