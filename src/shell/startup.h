// Program entry: the first-run settings files, start-up, the event loop and
// the exit code.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "model/model.h"

class MainWindow;
class Ui;

// The exit code of a normal end of the program, and of a start-up that stopped.
inline constexpr int kQuitExitCode = 0;
inline constexpr int kStartFailedExitCode = 1;
// The exit code of a command line that cannot be understood.
inline constexpr int kUsageExitCode = 2;

// When defaults.def does not exist in `folder`, writes the three files
// with first-run values. Returns true when it wrote them.
bool CreateFirstRunFiles(Model& m, const std::string& folder = "");

// Reads the settings, allocates and clears the model and creates the main
// window with its image windows. Returns null when start-up must stop (the
// user has been told through `ui`). `prompter` is handed to the window.
std::unique_ptr<MainWindow> InitApplication(Model& m, Ui& ui, Ui* prompter = nullptr);

// Start-up, the event loop and shutdown inside a running QApplication.
// `started` runs once the window is shown, before the event loop.
// A non-empty `sectionFolder` is opened as "Open Section Folder" opens one.
int RunStartedProgram(Ui& startUi, Ui* prompter, const std::string& sectionFolder,
                      const std::function<void(MainWindow&)>& started);

// Opens a section folder in the window as "Open Section Folder" does (and
// puts it on the recent list) and repaints.
void LoadFolderIntoWindow(MainWindow& w, const std::string& folder);

// The whole program. Returns the exit code.
int RunProgram(int argc, char** argv);
