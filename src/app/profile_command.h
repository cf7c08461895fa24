// File > Export Profile... and File > Save CSV data file: the data table of
// the current section written as CSV to a file the user names.
#pragma once

#include <string>

#include "model/model.h"

class Ui;

inline constexpr const char* kExportProfileCaption = "Export Profile";
inline constexpr const char* kSaveCsvCaption = "Save CSV data file";

// The save dialog (in the section's folder, "<folder>-profile.csv"), then
// the same CSV text as the command line's --profile-csv, written whole or not
// at all. Does nothing without a radiograph. Returns 1 when the file was
// written; a file that could not be written has been reported.
int RunExportProfile(Model& m, Ui& ui);

// The same for every data point of the section ("<folder>-data.csv", the
// command line's --data-csv); does nothing without data points.
int RunSaveDataCsv(Model& m, Ui& ui);
