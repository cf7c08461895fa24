/*
 * Checks the colour dialog's logic without a window: the entry list, the scroll bars, the
 * swatches, the store and reset paths, and the preview painting. The dialog works on an edit
 * colour, crEditColour, which reaches the settings record only through StoreEditColour. The tests
 * therefore call that function before the command that follows, as the dialog does. Messages and
 * drawing go to recording fakes, and files go to a temporary folder.
 */
#include "app/colour_options.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/document.h"
#include "model/settings.h"
#include "platform/fake/fake_ui.h"
#include "platform/fake/recording_dc.h"
#include "test_support.h"

namespace {

struct ColourDialogTest : ::testing::Test {
    void SetUp() override {
        m = NewClearedModel();
        SetFirstRunDefaults(m->defaults);
    }
    std::unique_ptr<Model> m;
    FakeUi ui;
};

TEST_F(ColourDialogTest, ListHasSevenEntriesWithoutAnImageAndOnePerPlotAfterALoad) {
    const std::vector<std::string> seven{
        "Background",       "Axis",          "Text", "Shaded H/L Region", "Highlighted Region",
        "Horizontal Lines", "Vertical Lines"};
    EXPECT_EQ(ColourListEntries(*m), seven);
    // Without a plot there is no eighth entry, so slot 7 has no colour field to point at.
    EXPECT_EQ(SlotColourField(*m, 7), nullptr);

    // The after-load step makes one plot: "Radiograph Data" with the option set, else " Data".
    m->defaults.bDisplayRadiographData = 1;
    UpdateAfterLoad(*m, ui, true);
    auto entries = ColourListEntries(*m);
    // An assertion that stops the test, because entry 7 is read next.
    ASSERT_EQ(entries.size(), 8u);
    EXPECT_EQ(entries[7], "Radiograph Data");
    EXPECT_EQ(SlotColourField(*m, 7), &m->defaults.crPlot[0]);
    m->defaults.bDisplayRadiographData = 0;
    UpdateAfterLoad(*m, ui, true);
    // The entry is the element's name followed by " Data". The blank element's name is itself one
    // space, hence two spaces here and one below, where there is no name at all.
    EXPECT_EQ(ColourListEntries(*m)[7], "  Data");

    // A plot element out of the name table gives no name rather than a read past it.
    m->defaults.nPlotElement[0] = 500;
    EXPECT_EQ(ColourListEntries(*m)[7], " Data");
}

// The bars run upside down: position 0 is value 255, so the up codes raise the value. A page is 16
// and a line is 1, both held to 0 to 255: 250 and a page up stops at 255. A thumb at 200 gives 255
// - 200 = 55, and an unhandled code leaves the value alone.
TEST(ColourBars, ScrollCodesMoveTheComponentWithinItsRange) {
    struct Case {
        int value, code, thumb, expected;
    } cases[] = {
        {250, SB_PAGEUP, 0, 255},
        {10, SB_PAGEDOWN, 0, 0},
        {100, SB_PAGEUP, 0, 116},
        {100, SB_PAGEDOWN, 0, 84},
        {255, SB_LINEUP, 0, 255},
        {0, SB_LINEDOWN, 0, 0},
        {7, SB_LINEUP, 0, 8},
        {7, SB_LINEDOWN, 0, 6},
        {7, SB_THUMBTRACK, 0, 255},
        {7, SB_THUMBPOSITION, 200, 55},
        {7, SB_TOP, 0, 255},
        {7, SB_BOTTOM, 0, 0},
        {7, 8 /* SB_ENDSCROLL */, 0, 7},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ScrollColourComponent(c.value, c.code, c.thumb), c.expected)
            << "value " << c.value << " code " << c.code;
    EXPECT_EQ(ColourBarPosition(255), 0);
    EXPECT_EQ(ColourBarPosition(0), 255);
}

TEST_F(ColourDialogTest, MovingTheRedBarThenOkStoresTheColourAndWritesTheFiles) {
    TempDir dir;
    m->defaults.crBackground = MakeColour(250, 20, 30);
    OpenColourDialog(*m);
    EXPECT_EQ(m->nRgb, (std::array<int32_t, 3>{250, 20, 30}));
    ScrollColourBar(*m, 0, SB_PAGEUP, 0);
    EXPECT_EQ(m->crEditColour, MakeColour(255, 20, 30));
    EXPECT_EQ(m->defaults.crBackground, MakeColour(250, 20, 30)) << "the entry changes with the next command";

    StoreEditColour(*m);  // the OK command
    // The three flags are the camera signal, count time and warnings options in that order; the
    // mixed values would show two of them swapped.
    AcceptColourDialog(*m, {true, false, true}, dir.path());
    EXPECT_EQ(m->defaults.crBackground, MakeColour(255, 20, 30));
    EXPECT_EQ(m->defaults.bCorrectCameraSignal, 1);
    EXPECT_EQ(m->defaults.bCorrectCountTime, 0);
    EXPECT_EQ(m->defaults.bShowWarnings, 1);

    // Encoded from the record as the accept left it, so the file must match the model in memory
    // byte for byte.
    std::vector<uint8_t> expected(kDefaultsSize);
    EncodeDefaults(m->defaults, expected.data());
    EXPECT_EQ(ReadBytes(dir.file(kDefaultsFile)), expected);
    EXPECT_EQ(ReadBytes(dir.file(kElementsFile)).size(), std::size_t(kElementTableSize));
    EXPECT_EQ(ReadBytes(dir.file(kMiscDataFile)).size(), std::size_t(kMiscDataSize));
    const std::vector<uint8_t> written = ReadBytes(dir.file(kDefaultsFile));
    EXPECT_EQ(ChecksumBytes(written.data()), m->defaults.nChecksum);
}

TEST_F(ColourDialogTest, SwatchThenAnotherEntryStoresTheSwatchIntoTheFirst) {
    OpenColourDialog(*m);
    const uint32_t axis = m->defaults.crAxis;
    StoreEditColour(*m);
    ChooseSwatch(*m, 9);  // yellow
    EXPECT_EQ(m->crEditColour, MakeColour(255, 255, 0));
    // The store has to come before the selection: selecting loads the new entry's colour into
    // crEditColour, and the yellow would be lost.
    StoreEditColour(*m);  // the list's selection change is a command too
    SelectColourSlot(*m, 1);
    EXPECT_EQ(m->defaults.crBackground, MakeColour(255, 255, 0));
    EXPECT_EQ(m->crEditColour, axis);
    EXPECT_EQ(m->nRgb[0], ColourRed(axis));
}

TEST_F(ColourDialogTest, ResetToOriginalColoursYesRestoresEveryEntryNoKeepsThem) {
    const DefaultsRecord before = m->defaults;
    for (int answer : {IDYES, IDNO, IDCANCEL}) {
        // Each answer starts from the same record, since the passes before it changed two entries.
        m->defaults = before;
        OpenColourDialog(*m);
        ChooseSwatch(*m, 6);
        StoreEditColour(*m);
        SelectColourSlot(*m, 5);
        ChooseSwatch(*m, 8);
        StoreEditColour(*m);
        ui.answers = {answer};
        ui.messages.clear();
        EXPECT_EQ(CancelColourDialog(*m, ui), answer);
        ASSERT_EQ(ui.messages.size(), 1u);
        EXPECT_EQ(ui.messages[0].text, "Reset to original colours ?");
        EXPECT_EQ(ui.messages[0].caption, " ");
        EXPECT_EQ(ui.messages[0].uType & MB_BUTTONMASK, MB_YESNOCANCEL);
        // Only Yes restores. No and Cancel both leave the red and the blue stored, and differ only
        // in the value returned to the caller.
        if (answer == IDYES) {
            EXPECT_EQ(m->defaults.crBackground, before.crBackground);
            EXPECT_EQ(m->defaults.crHorizontalLines, before.crHorizontalLines);
        } else {
            EXPECT_EQ(m->defaults.crBackground, MakeColour(255, 0, 0));
            EXPECT_EQ(m->defaults.crHorizontalLines, MakeColour(0, 0, 255));
        }
    }
}

TEST_F(ColourDialogTest, PreviewPaintsBothHalvesAndTheSampleOfTheEntry) {
    RecordingDC dc;
    const Rect rc{0, 0, 100, 80};
    const uint32_t c = MakeColour(1, 2, 3);

    m->nColourSlot = 0;
    PaintColourPreview(*m, dc, rc, c);
    ASSERT_EQ(dc.rectangles.size(), 2u);
    EXPECT_EQ(dc.rectangles[0].bottom, 40);
    EXPECT_EQ(dc.rectangles[1].top, 40);
    ASSERT_EQ(dc.lines.size(), 1u);  // a vertical line at the middle from y0 up to y1
    EXPECT_EQ(dc.lines[0].x0, 50);
    EXPECT_EQ(dc.lines[0].y0, 30);
    EXPECT_EQ(dc.lines[0].y1, 10);
    EXPECT_EQ(m->nRgb, (std::array<int32_t, 3>{1, 2, 3}));

    // A fresh recorder for each slot, so the counts cover one painting only.
    RecordingDC text;
    m->nColourSlot = 4;
    PaintColourPreview(*m, text, rc, c);
    ASSERT_EQ(text.texts.size(), 1u);
    EXPECT_EQ(text.texts[0].text, "Text");
    EXPECT_EQ(text.texts[0].colour, c);

    RecordingDC axis;
    m->nColourSlot = 1;
    PaintColourPreview(*m, axis, rc, c);
    ASSERT_FALSE(axis.pixels.empty());
    EXPECT_EQ(axis.pixels.front().y, 30);
    int peak = 30;
    // Smaller y is higher on the screen, so the minimum is the peak. The curve climbs 5 pixels per
    // column for 25 steps, from 30 to -95, which is above the rectangle; the recorder keeps such
    // points.
    for (const auto& p : axis.pixels) peak = std::min(peak, p.y);
    EXPECT_EQ(peak, 30 - 5 * 25);  // 26 columns from x1 = 25 to xm = 50
}

}  // namespace
