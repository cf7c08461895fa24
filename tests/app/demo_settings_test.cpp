// The demonstration's settings folder: the program's first-run settings with
// the radiograph's profile plotted and the core and section names shown, and
// nothing else changed; the program's own first run stays as it was.
#include "../../tools/demo_settings.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/document.h"
#include "model/settings.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

TEST(DemoSettings, AreTheFirstRunSettingsWithTheProfileAndTheNamesShown) {
    TempDir demo, first;
    ASSERT_TRUE(sample::WriteDemoSettings(demo.path()));
    auto shown = std::make_unique<Model>();
    FakeUi ui;
    ASSERT_EQ(ReadStartSettings(*shown, ui, demo.path()), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(shown->defaults.bDisplayRadiographData, 1);
    EXPECT_EQ(shown->misc.bShowCoreName, 1);
    EXPECT_EQ(shown->misc.bShowSectionName, 1);

    // The program's first-run settings keep all three off.
    auto plain = std::make_unique<Model>();
    SetFirstRunSettings(*plain);
    WriteSettings(*plain, first.path());
    ASSERT_EQ(ReadStartSettings(*plain, ui, first.path()), 1);
    EXPECT_EQ(plain->defaults.bDisplayRadiographData, 0);
    EXPECT_EQ(plain->misc.bShowCoreName, 0);
    EXPECT_EQ(plain->misc.bShowSectionName, 0);

    // Every other byte of the three files is the first run's.
    auto changed = std::make_unique<Model>();
    SetFirstRunSettings(*changed);
    changed->defaults.bDisplayRadiographData = 1;
    changed->misc.bShowCoreName = changed->misc.bShowSectionName = 1;
    TempDir expected;
    WriteSettings(*changed, expected.path());
    for (const char* file : {"defaults.def", "elements.def", "miscdata.def"})
        EXPECT_EQ(ReadBytes(demo.file(file)), ReadBytes(expected.file(file))) << file;
}
