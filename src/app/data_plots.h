// The data plots of a section: which column each plot slot shows.
#pragma once

struct Model;

// Gives the plot slots their default columns after a section's tables were
// read: the radiograph profile first when it is shown, then every data column
// in the order read, up to the ten slots.
void AssignDefaultPlots(Model& m);
