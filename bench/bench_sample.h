// The sample section for the rendering benchmarks, read as the menu reads it.
#pragma once

#include <QImage>
#include <QTemporaryDir>
#include <memory>

#include "../tools/sample_section.h"
#include "app/document.h"
#include "bench_support.h"
#include "model/settings.h"
#include "platform/qt/qt_device_context.h"
#include "platform/silent_ui.h"

// The sample section (1000 mm, default resolutions, no raw file) written
// into a folder that lasts the run and read with the first-run settings,
// both images and the core name shown; the read lays the page out on `page`.
// `plotRadiograph` plots the radiograph's profile.
inline std::unique_ptr<Model> ReadSample(QImage page, bool plotRadiograph) {
    static QTemporaryDir dir;
    sample::Options o;
    o.writeRaw = false;
    sample::WriteSection(dir.path().toStdString(), o);
    auto m = NewModel();
    SetFirstRunDefaults(m->defaults);
    if (plotRadiograph) m->defaults.bDisplayRadiographData = 1;
    m->misc.bShowRadiograph = m->misc.bShowOptical = m->misc.bShowCoreName = 1;
    SilentUi ui;
    QtDeviceContext dc(page);
    LoadSectionFolder(*m, ui, dc, dir.path().toStdString());
    return m;
}
