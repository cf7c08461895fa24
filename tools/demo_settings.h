// The settings of the demonstration: the program's first-run values with
// the radiograph's profile plotted and the core and section names shown on
// the page, written as the three settings files into a folder the program
// is then started in. Header-only, beside the sample section generator.
#pragma once

#include <memory>
#include <new>
#include <string>

#include "app/document.h"
#include "model/model.h"
#include "model/settings.h"

namespace sample {

inline void SetDemoSettings(Model& m) {
    SetFirstRunSettings(m);
    m.defaults.bDisplayRadiographData = 1;
    m.misc.bShowCoreName = 1;
    m.misc.bShowSectionName = 1;
}

// Writes defaults.def, elements.def and miscdata.def into `folder`; true
// when they read back whole.
inline bool WriteDemoSettings(const std::string& folder) {
    std::unique_ptr<Model> m(new (std::nothrow) Model), back(new (std::nothrow) Model);
    if (!m || !back) return false;
    SetDemoSettings(*m);
    WriteSettings(*m, folder);
    return ReadSettings(*back, folder) == SettingsResult::kOk && back->defaults.bDisplayRadiographData == 1;
}

}  // namespace sample
