// The radiograph window's width: two pixels per column where there is room
// left of the dialog, narrowed to that room for a wide radiograph.
#include <gtest/gtest.h>

#include "test_support.h"
#include "tone/grey_map.h"
#include "tone/window_map.h"

namespace {

TEST(RadiographWindowWidth, TwoPixelsPerColumnOrTheRoomLeftOfTheDialog) {
    struct Case {
        int32_t columns, dialogLeft;
        int32_t w, x;
    };
    const Case cases[] = {
        {200, 1000, 400, 1000 - 400 - 25},  // room enough: 2 x columns
        {1500, 1000, 975, 0},               // 3,000 wide: the room left of the dialog
        {1500, 60, 100, 60 - 100 - 25},     // hardly any room: the narrowest window
        {30, 60, 60, 60 - 60 - 25},         // a narrow radiograph keeps its 2 x columns
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.columns * 10000 + c.dialogLeft);
        auto m = NewClearedModel();
        RadiographImage& r = *m->pCurRadiograph;
        ASSERT_TRUE(AllocateRadiographImage(r, c.columns, 40));
        r.nMaxValue = 1000;
        for (std::size_t i = 0; i < r.pSamples.size(); ++i) r.pSamples[i] = uint16_t(i % 1000);
        ASSERT_TRUE(ApplyRadiographGreyMap(*m, r));
        RadiographWindowLayout l;
        ASSERT_TRUE(LayoutRadiographWindow(*m, 510, c.dialogLeft, l));
        EXPECT_EQ(l.w, c.w);
        EXPECT_EQ(l.x, c.x);
        EXPECT_EQ(l.h, 500);
        // Regions map through the frame: its right edge is the window's last column.
        EXPECT_EQ(r.rcRadiographFrame.right, c.w - 1);
    }
}

}  // namespace
