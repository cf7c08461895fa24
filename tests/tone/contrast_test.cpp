/*
 * Checks the histogram, the draggable limits and the commands of the radiograph and optical
 * contrast dialogs without a real window. Each fixture joins a model holding a small computed
 * image to a fake dialog, which holds the edit texts, and a fake view, which records ranges,
 * titles and repaints. Drawing the histogram stores the scale and the marker positions in the
 * model's display state and the drags read them from there, so a drag needs a drawing before it.
 * The limits end up in a region of the radiograph or directly in the photograph.
 */
#include "tone/contrast.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <vector>

#include "../interact/tool_fakes.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"
#include "tone/contrast_controls.h"
#include "tone/grey_map.h"

namespace {

// The dialog's view, knowing the radios and trackbars of its table and the
// two up-down controls every contrast dialog adds beside its limit edits.
class FakeContrastView : public ContrastView {
public:
    // The span does not own the control table, which must outlive the view.
    explicit FakeContrastView(std::span<const CtrlDef> controls) : controls_(controls) {}
    void SetTitle(std::string_view t) override { title = std::string(t); }
    void CheckRadio(int id) override {
        const CtrlDef* c = FindControl(controls_, id);
        if (!c || c->kind != CtrlKind::Radio) ADD_FAILURE() << "CheckRadio(" << id << "): no such radio";
        radio = id;
    }
    void SetRange(int id, int lo, int hi, int pos) override {
        const CtrlDef* c = FindControl(controls_, id);
        const bool bTrackbar = c && (c->kind == CtrlKind::Slider || c->kind == CtrlKind::VSlider);
        if (!bTrackbar && id != IDC_LOWER_SPIN && id != IDC_UPPER_SPIN)
            ADD_FAILURE() << "SetRange(" << id << "): no such up-down control or trackbar";
        // Only the last range set for an id is kept, so a test sees the control as the latest
        // update left it. An unknown id is recorded too, after its failure is reported.
        ranges[id] = {lo, hi, pos};
    }
    void RepaintImageWindow() override { ++windowPaints; }
    void RepaintHistogram() override { ++histogramPaints; }
    void EndRegionDrag() override { ++regionDragEnds; }

    struct Range {
        int lo, hi, pos;
    };
    std::string title;
    int radio = 0;
    std::map<int, Range> ranges;
    int windowPaints = 0, histogramPaints = 0, regionDragEnds = 0;

private:
    std::span<const CtrlDef> controls_;
};

// A radiograph of w x h samples filled by f(x, y), with entry 0 as the reader leaves it.
struct RadiographFixture {
    std::unique_ptr<Model> m = NewClearedModel();
    // r refers into *m, so m has to be declared, and thereby built, before it.
    RadiographImage& r = *m->pCurRadiograph;
    FakeToolDialog dlg{kRadiographContrastControls};
    FakeContrastView view{kRadiographContrastControls};
    RadiographContrast c;

    template <class F>
    RadiographFixture(int w, int h, F f, int32_t maxValue) {
        m->misc.nRowsPerDataPoint = 1;
        EXPECT_TRUE(AllocateRadiographImage(r, w, h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) r.pSamples[std::size_t(y) * w + x] = uint16_t(f(x, y));
        r.nMaxValue = maxValue;
        // Region 0 runs to the last column and row, but the histogram counts neither of these two
        // edges: a 4 x 4 image yields 3 x 3 = 9 samples.
        r.rgRegion[0] = {0, 0, w - 1, h - 1, 0, maxValue};
        EXPECT_TRUE(ApplyRadiographGreyMap(*m, r));
        r.fRadWindowRowScale = 1.0f;
        // The frame is nearly two pixels wide for each column, so that sample columns and shown
        // positions differ: with w = 20, column 5 is shown at 5 * 39 / 20 = 9.
        r.rcRadiographFrame = {0, 0, 2 * w - 1, h - 1};
        c.frame.w = 300;
        c.frame.h = 100;
    }
};

TEST(ContrastHistogram, RangeAndBinsFollowTheUpperLimit) {
    struct Case {
        int32_t upper, maxValue, range, binWidth, bins;
    };
    // The range is one and a half times the upper limit. Where that exceeds the largest sample,
    // the largest sample is taken, even if it is only 5; otherwise the range is at least 32, as
    // for 10, whose 15 does not exceed 15. The bin widths match range / 1024 rounded down and at
    // least 1: 60000 / 1024 is 58.6, so 58. The largest int32_t checks that the multiplication by
    // one and a half does not overflow.
    const Case cases[] = {
        {10, 15, 32, 1, 32},              // raised to 32 values
        {40000, 65535, 60000, 58, 1034},  // 1,034 bins of 58, the last 28 values not shown
        {40000, 50000, 50000, 48, 1041},  // held at the largest sample
        {-7, 65535, 32, 1, 32},           // typed limits below 0
        {2147483647, 65535, 65535, 63, 1040},
        {10, 5, 5, 1, 5},  // a radiograph whose samples stay below 32
    };
    for (const Case& k : cases) {
        RadiographFixture f(
            4, 4, [](int x, int) { return x; }, k.maxValue);
        f.r.rgRegion[0].nUpper = k.upper;
        DrawContrastHistogram(*f.m, f.c, f.dlg, f.view);
        EXPECT_EQ(f.c.frame.nRange, k.range) << k.upper;
        EXPECT_EQ(f.m->nHistBinWidth, k.binWidth) << k.upper;
        EXPECT_EQ(f.c.frame.nBins, k.bins) << k.upper;
        // The bins share the frame's width less one pixel, 300 - 1 = 299.
        EXPECT_FLOAT_EQ(f.m->display.fHistXScale, float(299.0 / k.bins));
    }
}

TEST(ContrastHistogram, DrawsSquareRootDotsMarkersAndCounts) {
    // 8 x 9 image, entry 0 counts 7 x 8 = 56 samples: values 0..6 by column, 8 of each.
    RadiographFixture f(
        8, 9, [](int x, int) { return x; }, 7);
    f.r.rgRegion[0].nLower = 2;
    f.r.rgRegion[0].nUpper = 20;  // range 30 -> held at nMaxValue 7: 7 bins of 1
    f.c.frame.w = 71;
    f.c.frame.h = 100;
    DrawContrastHistogram(*f.m, f.c, f.dlg, f.view);
    // A reference, so the checks below read what the drawing stored.
    const DisplayState& d = f.m->display;
    EXPECT_FLOAT_EQ(d.fHistXScale, 10.0f);                          // (71 - 1) / 7
    EXPECT_FLOAT_EQ(d.fHistYScale, float(75.0 / 3));                // sqrt(8) rounds to 3
    const int y = 99 - RoundToInt(std::sqrt(8.0) * d.fHistYScale);  // 99 - 71 = 28
    // Each value has the same count of 8, so all seven dots lie at one height, 10 pixels apart. A
    // dot covers more than one pixel, which the check one to the right and one up shows; x = 5
    // falls between two dots and stays black.
    for (int i = 0; i < 7; ++i) {
        EXPECT_EQ(f.c.frame.image.At(10 * i, y), kHistogramDot) << i;
        EXPECT_EQ(f.c.frame.image.At(10 * i + 1, y - 1), kHistogramDot) << i;
    }
    EXPECT_EQ(f.c.frame.image.At(5, y), kHistogramBlack);
    // Lower marker at value 2: x = 20, from y - 3 up 20 pixels, white; the count 8 in 1518.
    EXPECT_EQ(d.nHistMarkX[0], 20);
    EXPECT_EQ(d.nHistMarkY[0], y - 3);
    for (int i = 0; i < 20; ++i) EXPECT_EQ(f.c.frame.image.At(20, y - 3 - i), kHistogramWhite) << i;
    EXPECT_EQ(Int(f.dlg, IDC_LOWER_COUNT), 8);
    // Upper marker at value 20, beyond every counter: count 0, bottom of the frame, x = 200 outside.
    EXPECT_EQ(d.nHistMarkX[1], 200);
    EXPECT_EQ(d.nHistMarkY[1], 99 - 3);
    EXPECT_EQ(Int(f.dlg, IDC_UPPER_COUNT), 0);
    EXPECT_EQ(f.view.histogramPaints, 1);
}

TEST(ContrastHistogram, TypedLimitsOutsideTheCountersAreCountedAsEmpty) {
    RadiographFixture f(
        4, 4, [](int, int) { return 65535; }, 65535);
    // The limits run over both ends of int32_t and both sides of the last counter, 65535. Only
    // that one finds samples, the 3 x 3 inside region 0. The smallest value is written as a
    // difference because 2147483648 does not fit an int.
    for (int32_t lower : {-2147483647 - 1, -100, 65535, 65536, 2147483647}) {
        f.r.rgRegion[0].nLower = lower;
        f.r.rgRegion[0].nUpper = 2147483647;
        DrawContrastHistogram(*f.m, f.c, f.dlg, f.view);
        EXPECT_EQ(Int(f.dlg, IDC_LOWER_COUNT), lower == 65535 ? 9 : 0) << lower;
    }
    // A region whose rectangle lies partly outside the samples counts only its inside.
    f.r.rgRegion[3] = {-10, 2, 100, 100, 0, 10};
    // The histogram follows the selected region, so from here on the limits of region 3 count, not
    // those of region 0.
    f.r.nSelRegion = 3;
    f.r.rgRegion[3].nLower = 65535;
    DrawContrastHistogram(*f.m, f.c, f.dlg, f.view);
    // The rectangle reaches past the image, so the last column and row are counted this time: 4
    // columns by 2 rows make 8, where region 0 left them out.
    EXPECT_EQ(Int(f.dlg, IDC_LOWER_COUNT), 8);  // columns 0..3 of rows 2..3
}

// A drag over a 100-value histogram of 1 per bin, frame 201 wide: 2 pixels per bin.
struct DragFixture : RadiographFixture {
    DragFixture()
        : RadiographFixture(
              11, 11, [](int x, int y) { return y * 10 + x; }, 100) {
        c.frame.w = 201;
        c.frame.h = 100;
        r.rgRegion[0].nLower = 10;
        r.rgRegion[0].nUpper = 66;  // range 99 -> 99 bins of 1
        // Draws once so that the scale and both marker positions are in place before a test drags.
        // The limits must be set before this, since the range comes from the upper one.
        DrawContrastHistogram(*m, c, dlg, view);
    }
};

TEST(ContrastDrag, MovesTheNearerMarkerAndKeepsTwoValuesApart) {
    struct Case {
        const char* name;
        int px;
        int32_t lower, upper;
    };
    // fHistXScale = 200 / 99; lower marker at x 20, upper at 133.
    const Case cases[] = {
        {"near the lower marker", 30, 15 + 1, 66},
        {"near the upper marker", 120, 10, 59 + 1},
        {"halfway: the lower one", 76, 38 + 1, 66},
    };
    for (const Case& k : cases) {
        // A new fixture for each case, since a drag changes the limits and the markers that the
        // next case would start from.
        DragFixture f;
        EXPECT_EQ(f.m->display.nHistMarkX[0], 20);
        EXPECT_EQ(f.m->display.nHistMarkX[1], 133);
        DragHistogramLimit(*f.m, f.c, f.dlg, f.view, k.px, 50, MouseMsg::Press, true);
        EXPECT_EQ(f.r.rgRegion[0].nLower, k.lower) << k.name;
        EXPECT_EQ(f.r.rgRegion[0].nUpper, k.upper) << k.name;
        EXPECT_EQ(Int(f.dlg, IDC_LOWER_VALUE), k.lower) << k.name;
        EXPECT_EQ(Int(f.dlg, IDC_UPPER_VALUE), k.upper) << k.name;
        EXPECT_EQ(f.view.windowPaints, 1) << k.name;
    }
    // Walking the upper marker down onto the lower one: once they are closer
    // than 2 values the lower limit is pulled to upper - 2.
    DragFixture f;
    DragHistogramLimit(*f.m, f.c, f.dlg, f.view, 30, 50, MouseMsg::Press, true);  // lower := 16
    // Each drag leaves the marker at the pointer's pixel, and the nearer marker is chosen anew at
    // each move. The steps are therefore small enough to stay nearer the upper marker than the
    // lower one at 30: 44 is 12 from the upper marker at 56 and 14 from the lower. The last, 35,
    // gives 17 + 1 = 18.
    for (int px : {120, 80, 56, 44, 38, 35})
        DragHistogramLimit(*f.m, f.c, f.dlg, f.view, px, 50, MouseMsg::Move, true);
    EXPECT_EQ(f.r.rgRegion[0].nUpper, 18);
    EXPECT_EQ(f.r.rgRegion[0].nLower, 16);  // 2 apart: kept
    // Pixel 33 is 2 from the upper marker at 35 and 3 from the lower at 30. It gives 16 + 1 = 17,
    // only 1 above the lower limit of 16, which is pulled down to 15.
    DragHistogramLimit(*f.m, f.c, f.dlg, f.view, 33, 50, MouseMsg::Move, true);
    EXPECT_EQ(f.r.rgRegion[0].nUpper, 17);
    EXPECT_EQ(f.r.rgRegion[0].nLower, 15);
    EXPECT_EQ(Int(f.dlg, IDC_LOWER_VALUE), 15);
}

TEST(ContrastDrag, PressAtHundredWithHalfPixelBinsSetsTheBinAfterTwoHundred) {
    RadiographFixture f(
        8, 8, [](int x, int) { return x * 1000; }, 65535);
    f.c.frame.w = 513;
    f.r.rgRegion[0].nLower = 0;
    f.r.rgRegion[0].nUpper = 21845;  // range 32,767: 1,092 bins of 30... set the scale directly below
    DrawContrastHistogram(*f.m, f.c, f.dlg, f.view);
    f.m->display.fHistXScale = 0.5f;
    // Pixel 100 is 10 from the lower marker and 300 from the upper one, so the press takes the
    // lower.
    f.m->display.nHistMarkX = {90, 400};
    const int32_t b = f.m->nHistBinWidth;
    DragHistogramLimit(*f.m, f.c, f.dlg, f.view, 100, 50, MouseMsg::Press, true);
    // 100 / 0.5 is bin 200, plus one, times the values in a bin. The width is read from the model
    // because the drawing worked it out.
    EXPECT_EQ(f.r.rgRegion[0].nLower, (200 + 1) * b);
}

TEST(ContrastDrag, IgnoredOutsideTheFrameWithoutButtonOrDuringARegionDrag) {
    DragFixture f;
    const auto before = f.r.rgRegion[0];
    // The edge itself does not count as inside, and with a frame of 201 x 100, x = 201 and y = 100
    // are the first positions past it.
    DragHistogramLimit(*f.m, f.c, f.dlg, f.view, 0, 50, MouseMsg::Press, true);    // on the edge
    DragHistogramLimit(*f.m, f.c, f.dlg, f.view, 201, 50, MouseMsg::Press, true);  // right of it
    DragHistogramLimit(*f.m, f.c, f.dlg, f.view, 30, 100, MouseMsg::Press, true);  // below it
    DragHistogramLimit(*f.m, f.c, f.dlg, f.view, 30, 50, MouseMsg::Move, false);   // no button
    EXPECT_EQ(f.r.rgRegion[0].nLower, before.nLower);
    EXPECT_EQ(f.r.rgRegion[0].nUpper, before.nUpper);
    // The same press at 30 would otherwise set the lower limit to 16. While a region is being
    // dragged, the mouse handler ends that drag and leaves the limits alone.
    f.m->display.bContrastRegionDrag = 1;
    RadiographContrastMouse(*f.m, f.c, f.dlg, f.view, 30, 50, MouseMsg::Press, true);
    EXPECT_EQ(f.view.regionDragEnds, 1);
    EXPECT_EQ(f.r.rgRegion[0].nLower, before.nLower);
}

TEST(ContrastDrag, TheReleaseRedrawsTheHistogramAndTheMarkerMovesWithoutTrace) {
    DragFixture f;
    const int paints = f.view.histogramPaints;
    // Taken before the move, which overwrites both. A marker runs 20 pixels up from its stored y,
    // so y - 5 lies on it, clear of the histogram dots below.
    const int oldX = f.m->display.nHistMarkX[0], oldY = f.m->display.nHistMarkY[0];
    // A move with the button down drags without an earlier press; 40 is 20 from the lower marker
    // and 93 from the upper.
    DragHistogramLimit(*f.m, f.c, f.dlg, f.view, 40, 50, MouseMsg::Move, true);
    EXPECT_EQ(f.c.frame.image.At(oldX, oldY - 5), kHistogramBlack);  // erased
    EXPECT_EQ(f.c.frame.image.At(40, f.m->display.nHistMarkY[0] - 5), kHistogramWhite);
    DragHistogramLimit(*f.m, f.c, f.dlg, f.view, 40, 50, MouseMsg::Release, false);
    // The release moves the marker as well, although its button flag is false.
    EXPECT_EQ(f.view.histogramPaints, paints + 3);  // two marker moves and the redraw
}

TEST(ContrastDialog, CancelAfterSeveralAppliesRestoresEveryLimitAndRegion) {
    RadiographFixture f(
        20, 30, [](int x, int y) { return x + y * 20; }, 599);
    f.r.rgRegion[2] = {1, 1, 5, 5, 3, 40};
    // A copy, not a reference, taken before the dialog opens: it is what Cancel has to bring back.
    const auto original = f.r.rgRegion;
    OpenRadiographContrast(*f.m, f.c, f.dlg, f.view);
    EXPECT_EQ(f.m->display.bRadContrastOpen, 1);
    EXPECT_EQ(f.view.title, "Region 0, X: 0 0, Y: 0 0");
    EXPECT_EQ(f.view.radio, IDC_REGION_REMAINDER);

    f.dlg.texts[IDC_LOWER_VALUE] = "17";
    f.dlg.texts[IDC_UPPER_VALUE] = " -40x";
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_APPLY_VALUES);
    // Trailing text after the number is ignored, and an upper limit below the lower one is
    // accepted as typed.
    EXPECT_EQ(f.r.rgRegion[0].nLower, 17);
    EXPECT_EQ(f.r.rgRegion[0].nUpper, -40);
    // The radio ids follow the region numbers: 1386 selects region 2 and 1391, used further down,
    // region 7.
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, 1386);  // region 2
    EXPECT_EQ(f.view.radio, 1386);
    EXPECT_EQ(f.view.title, "Region 2, X: 1 9, Y: 1 5");  // columns * 39 / 20
    f.dlg.texts[IDC_LOWER_VALUE] = "no number";
    f.dlg.texts[IDC_UPPER_VALUE] = "90";
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_APPLY_VALUES);
    // Text without a number leaves the limit as it was, while the other edit is still applied.
    EXPECT_EQ(f.r.rgRegion[2].nLower, 3);
    EXPECT_EQ(f.r.rgRegion[2].nUpper, 90);
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_AUTO);
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_CLEAR);
    // Clearing empties the rectangle of the selected region, so that Cancel has a rectangle to
    // restore as well as limits.
    EXPECT_EQ(f.r.rgRegion[2].nRight, 0);

    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDCANCEL);
    EXPECT_EQ(f.dlg.closes, 1);
    // Goes through all regions, because limits were applied in region 0 and in region 2, and only
    // one of them was selected at the time of the Cancel.
    for (int k = 0; k < kMaxContrastRegions; ++k) {
        const ContrastRegion &a = f.r.rgRegion[k], &b = original[k];
        EXPECT_TRUE(a.nLeft == b.nLeft && a.nTop == b.nTop && a.nRight == b.nRight &&
                    a.nBottom == b.nBottom && a.nLower == b.nLower && a.nUpper == b.nUpper)
            << k;
    }
    EXPECT_EQ(f.r.nSelRegion, 0);
    // The temporary FakeUi lives until the end of the full expression, which is long enough for
    // the call.
    CloseRadiographContrast(*f.m, *std::make_unique<FakeUi>());
    EXPECT_EQ(f.m->display.bRadContrastOpen, 0);
    EXPECT_EQ(f.m->display.bRecalcPlots, 1);
}

TEST(ContrastDialog, LimitsStayAutomaticUntilTypedOrDragged) {
    RadiographFixture f(
        20, 30, [](int x, int y) { return x + y * 20; }, 599);
    OpenRadiographContrast(*f.m, f.c, f.dlg, f.view);
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_AUTO);
    EXPECT_EQ(f.r.bAutoLimits[0], 1);
    // Applying the limits as shown keeps them automatic; a typed one does not.
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_APPLY_VALUES);
    // The edits still hold the limits that Auto put there, so applying them changes nothing and
    // the limits stay automatic.
    EXPECT_EQ(f.r.bAutoLimits[0], 1);
    f.dlg.texts[IDC_UPPER_VALUE] = "321";
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_APPLY_VALUES);
    EXPECT_EQ(f.r.bAutoLimits[0], 0);
    // A dragged marker types the limit too; Cancel brings the state back.
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_AUTO);
    DrawContrastHistogram(*f.m, f.c, f.dlg, f.view);
    RadiographContrastMouse(*f.m, f.c, f.dlg, f.view, 50, 50, MouseMsg::Press, true);
    EXPECT_EQ(f.r.bAutoLimits[0], 0);
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_AUTO);
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDCANCEL);
    // Auto had set the flag to 1 just before, so the 0 can only come from the state saved when the
    // dialog opened.
    EXPECT_EQ(f.r.bAutoLimits[0], 0);  // as the dialog found it: the fixture's typed limits
}

TEST(ContrastDialog, ButtonsAndSpins) {
    RadiographFixture f(
        20, 30, [](int x, int y) { return x + y * 20; }, 599);
    OpenRadiographContrast(*f.m, f.c, f.dlg, f.view);
    // The spin controls get 0..32767 and the limits.
    EXPECT_EQ(f.view.ranges[IDC_LOWER_SPIN].lo, 0);
    EXPECT_EQ(f.view.ranges[IDC_LOWER_SPIN].hi, kContrastSpinMax);
    // The position is the upper limit of region 0, the largest sample, 29 * 20 + 19 = 599.
    EXPECT_EQ(f.view.ranges[IDC_UPPER_SPIN].pos, 599);
    // Clear with the remainder selected does nothing.
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_CLEAR);
    // Region 0 keeps its right edge, w - 1 = 19.
    EXPECT_EQ(f.r.rgRegion[0].nRight, 19);
    // Region radios wait for the window's layout.
    f.r.fRadWindowRowScale = 0;
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, 1391);
    // With a row scale of 0 the radio is ignored and the selection stays at region 0; the same
    // command takes effect once the scale is 1.
    EXPECT_EQ(f.r.nSelRegion, 0);
    f.r.fRadWindowRowScale = 1;
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, 1391);
    EXPECT_EQ(f.r.nSelRegion, 7);
    EXPECT_EQ(f.r.rcRadiographMark.right, 0);  // unused region: no mark
    // A spin step applies the edits at once.
    f.dlg.texts[IDC_UPPER_VALUE] = "321";
    const int paints = f.view.windowPaints;
    RadiographContrastSpin(*f.m, f.c, f.dlg, f.view);
    // The edit goes to the region selected last, which is 7 by now, and not to the remainder.
    EXPECT_EQ(f.r.rgRegion[7].nUpper, 321);
    EXPECT_GT(f.view.windowPaints, paints);
    // Applying also brings the spin control's position into line with the typed limit.
    EXPECT_EQ(f.view.ranges[IDC_UPPER_SPIN].pos, 321);
    // OK reads the edits and closes with the changes marked.
    f.dlg.texts[IDC_LOWER_VALUE] = "5";
    RadiographContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_CONTRAST_OK);
    EXPECT_EQ(f.r.rgRegion[7].nLower, 5);
    EXPECT_EQ(f.m->display.bChangesMade, 1);
    EXPECT_EQ(f.dlg.closes, 1);
}

TEST(DialogInt, ReadsAsPercentD) {
    struct Case {
        const char* text;
        std::optional<int32_t> value;
    };
    // Leading blanks and a sign are accepted and reading stops at the first character that is no
    // digit. Without any digit there is no value, which keeps "no number" apart from 0, and
    // numbers too large are held at the ends of int32_t. The last text has 16 characters: cut to
    // 15 it ends in the 1, so the result is 1 and not 12.
    const Case cases[] = {{"42", 42},
                          {"  -7abc", -7},
                          {"+3", 3},
                          {"", std::nullopt},
                          {"x1", std::nullopt},
                          {"-", std::nullopt},
                          {"99999999999", 2147483647},
                          {"-99999999999", -2147483647 - 1},
                          {"0000000000000012", 1}};  // only 15 characters read
    for (const Case& k : cases) EXPECT_EQ(ParseDialogInt(k.text), k.value) << k.text;
}

// ---- Optical ----

struct OpticalFixture {
    std::unique_ptr<Model> m = NewClearedModel();
    // As in the radiograph fixture, o refers into *m and so must follow it.
    OpticalImage& o = *m->pCurOptical;
    FakeToolDialog dlg{kOpticalContrastControls};
    FakeContrastView view{kOpticalContrastControls};
    OpticalContrast c;

    // Blue values: 10 pixels of 50, 30 of 200, and 1 of 255 (w = 41, h = 1).
    OpticalFixture() {
        o.nWidth = 41;
        o.nHeight = 1;
        // 41 pixels take 123 bytes, padded to 124. The zeroed green and red bytes do not enter the
        // histogram: it is scaled to the 30 blue values of 200, not to 41 zeros.
        EXPECT_TRUE(o.pPixels.allocateZeroed(std::size_t(DibStride(41))));
        for (int x = 0; x < 41; ++x)
            o.pPixels[3 * std::size_t(x)] = uint8_t(x < 10 ? 50 : x < 40 ? 200 : 255);
        o.nLower = 0;
        o.nUpper = 256;
        // 257 pixels give (257 - 1) / 256 = 1 pixel for each value, so positions and limits are
        // the same numbers in the tests below.
        c.frame.w = 257;
        c.frame.h = 100;
    }
};

TEST(OpticalHistogram, LinearScaleMarkersAndPeak) {
    OpticalFixture f;
    f.o.nLower = 50;
    f.o.nUpper = 201;
    DrawOpticalHistogram(*f.m, f.c, f.view);
    const DisplayState& d = f.m->display;
    EXPECT_FLOAT_EQ(d.fHistXScale, 1.0f);
    EXPECT_FLOAT_EQ(d.fHistYScale, 2.5f);                           // 100 * 0.75 / 30
    EXPECT_EQ(f.c.frame.image.At(200, 99 - 75), kHistogramDot);     // count 30
    EXPECT_EQ(f.c.frame.image.At(50, 99 - 25 - 1), kHistogramDot);  // count 10
    EXPECT_EQ(f.c.frame.image.At(100, 99), kHistogramDot);          // empty value on the bottom row
    EXPECT_EQ(d.nHistMarkX[0], 50);
    EXPECT_EQ(d.nHistMarkY[0], 99 - 25 - 3);
    EXPECT_EQ(d.nHistMarkX[1], 201);
    // The upper limit is exclusive, so 201 takes its height from the 30 pixels of value 200.
    EXPECT_EQ(d.nHistMarkY[1], 99 - 75 - 3);  // the count of nUpper - 1
    EXPECT_EQ(f.o.nPeakX, 200);
    // The upper limit 256 and the lower 0 read no counter past the 257.
    f.o.nLower = -5;
    // The upper marker now looks for the count of -1, and the lower limit of -5 has no counter
    // either. Both count as empty and their markers start at the bottom, 99 - 3 = 96.
    f.o.nUpper = 0;
    DrawOpticalHistogram(*f.m, f.c, f.view);
    EXPECT_EQ(d.nHistMarkY[0], 96);
    EXPECT_EQ(d.nHistMarkY[1], 96);
}

TEST(OpticalDrag, WithinTwentyFivePixelsTheNearerMarkerElseBySideOfThePeak) {
    struct Case {
        const char* name;
        int px;
        int32_t lower, upper;
    };
    // Markers at 40 and 230, the peak at 200.
    const Case cases[] = {
        {"near the lower marker", 60, 60, 230},   {"near the upper marker", 210, 40, 210},
        {"far, left of the peak", 140, 140, 230}, {"far, on the peak", 200, 200, 230},
        {"far, right of the peak", 201, 40, 201},
    };
    for (const Case& k : cases) {
        OpticalFixture f;
        f.o.nLower = 40;
        f.o.nUpper = 230;
        // The drawing also stores the peak, which the far cases depend on.
        DrawOpticalHistogram(*f.m, f.c, f.view);
        DragOpticalLimit(*f.m, f.c, f.dlg, f.view, k.px, 50, MouseMsg::Press, true);
        EXPECT_EQ(f.o.nLower, k.lower) << k.name;
        EXPECT_EQ(f.o.nUpper, k.upper) << k.name;
        EXPECT_EQ(Int(f.dlg, IDC_LOWER_VALUE), k.lower) << k.name;
    }
    // A tie picks the lower marker; no minimum distance is kept.
    OpticalFixture f;
    f.o.nLower = 100;
    f.o.nUpper = 120;
    DrawOpticalHistogram(*f.m, f.c, f.view);
    // 110 is 10 from both markers.
    DragOpticalLimit(*f.m, f.c, f.dlg, f.view, 110, 50, MouseMsg::Press, true);
    EXPECT_EQ(f.o.nLower, 110);
    // Now the markers stand at 110 and 120, so 119 is nearer the upper one. Repeating the move
    // below finds that marker under the pointer and changes nothing.
    DragOpticalLimit(*f.m, f.c, f.dlg, f.view, 119, 50, MouseMsg::Move, true);
    EXPECT_EQ(f.o.nUpper, 119);
    DragOpticalLimit(*f.m, f.c, f.dlg, f.view, 119, 50, MouseMsg::Move, true);
    EXPECT_EQ(f.o.nUpper, 119);
}

TEST(OpticalDialog, SlidersSpinsAndApply) {
    OpticalFixture f;
    f.o.nRed = 64;
    OpenOpticalContrast(*f.m, f.dlg, f.view);
    // The sliders run the other way round: the position is 256 less the emphasis, so 64 stands at
    // 192 and no emphasis at 256.
    EXPECT_EQ(f.view.ranges[IDC_RED_SLIDER].pos, 192);
    EXPECT_EQ(f.view.ranges[IDC_GREEN_SLIDER].pos, 256);
    EXPECT_EQ(f.view.ranges[IDC_LOWER_SPIN].hi, 256);
    EXPECT_EQ(Int(f.dlg, IDC_UPPER_VALUE), 256);
    OpticalEmphasisSlider(*f.m, f.c, f.view, IDC_GREEN_SLIDER, 0);  // top position
    EXPECT_EQ(f.o.nGreen, 256);
    OpticalEmphasisSlider(*f.m, f.c, f.view, IDC_BLUE_SLIDER, 200);
    EXPECT_EQ(f.o.nBlue, 56);
    // While the window is being sized, slider and spin messages must not reach the image. Without
    // this check the two calls below would set blue to 256 - 256 = 0 and the lower limit to 30.
    f.m->display.bSizing = 1;
    OpticalEmphasisSlider(*f.m, f.c, f.view, IDC_BLUE_SLIDER, 256);
    f.dlg.texts[IDC_LOWER_VALUE] = "30";
    OpticalContrastSpin(*f.m, f.c, f.dlg, f.view);
    EXPECT_EQ(f.o.nBlue, 56);
    EXPECT_EQ(f.o.nLower, 0);
    f.m->display.bSizing = 0;
    // The text typed during the sizing is still in the edit, so the same call now applies it.
    OpticalContrastSpin(*f.m, f.c, f.dlg, f.view);
    EXPECT_EQ(f.o.nLower, 30);
    EXPECT_EQ(f.view.ranges[IDC_LOWER_SPIN].pos, 30);
    OpticalContrastCommand(*f.m, f.c, f.dlg, f.view, IDC_CONTRAST_OK);
    EXPECT_EQ(f.dlg.closes, 1);
    EXPECT_EQ(f.m->display.bChangesMade, 1);
}

}  // namespace
