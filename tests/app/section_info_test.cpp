/*
 * Exercises the core information dialog without a window: how its dates and numbers are parsed,
 * how the model becomes edit texts and check marks, and how edited values go back. Run() plays one
 * whole pass: open, edit a copy, finish, close, then the after-dialog step that works out the
 * label values again. FinishCoreInfo gets both the shown and the typed values, so a label that was
 * changed can be told from one left alone, and the overrides carry that difference to the last
 * step. A refused date ends the pass with nothing stored.
 */
#include "app/section_info.h"

#include <gtest/gtest.h>

#include <memory>

#include "app/document.h"
#include "app/section_info_controls.h"
#include "model/settings.h"
#include "platform/command_ids.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

// The accepted separators here are '/' and '-', not '.'. Text without three parts gets the format
// message; three parts that make no date get the invalid one. Short years are completed: 05
// becomes 2005, 99 becomes 1999 and 149 becomes 1900 + 149 = 2049, but 150 stands as the year 150.
// The last year accepted is 2050. In the final row the second slash is the 16th character, so it
// is cut off and only two parts remain.
TEST(ParseDate, TableOfDates) {
    struct Case {
        const char* text;
        // The expected parts are in the order of ParseDate's output array: day, month, year. For a
        // refused date they are placeholders that are not compared.
        int ok, day, month, year;
        const char* message;
    } cases[] = {
        {"29/02/04", 1, 29, 2, 2004, nullptr},
        {"29/02/00", 1, 29, 2, 2000, nullptr},
        {"29/02/2000", 1, 29, 2, 2000, nullptr},
        {"29/02/1900", 0, 0, 0, 0,
         kDateInvalidMessage},  // a century year is a leap year only every 400 years
        {"29/02/05", 0, 0, 0, 0, kDateInvalidMessage},
        {"28/02/1900", 1, 28, 2, 1900, nullptr},
        {"31/04/05", 0, 0, 0, 0, kDateInvalidMessage},
        {"12.03.05", 0, 0, 0, 0, kDateFormatMessage},
        {"12/03", 0, 0, 0, 0, kDateFormatMessage},
        {"1-2-3", 1, 1, 2, 2003, nullptr},
        {"01/13/05", 0, 0, 0, 0, kDateInvalidMessage},
        {"00/01/05", 0, 0, 0, 0, kDateInvalidMessage},
        {"1/1/2050", 1, 1, 1, 2050, nullptr},
        {"1/1/2051", 0, 0, 0, 0, kDateInvalidMessage},
        {"1/1/99", 1, 1, 1, 1999, nullptr},
        {"1/1/149", 1, 1, 1, 2049, nullptr},
        {"1/1/150", 1, 1, 1, 150, nullptr},
        {"a/b/c", 0, 0, 0, 0, kDateInvalidMessage},
        {"1/1/99999999999999999", 0, 0, 0, 0, kDateInvalidMessage},
        // Only the first 15 characters count.
        {"05/06/2007 and then more", 1, 5, 6, 2007, nullptr},
        {"05/06          /2007", 0, 0, 0, 0, kDateFormatMessage},
    };
    for (const Case& c : cases) {
        // A new UI for each row, so that the message count belongs to this date alone.
        FakeUi ui;
        int out[3] = {0, 0, 0};
        EXPECT_EQ(ParseDate(out, c.text, &ui), c.ok) << c.text;
        if (c.ok) {
            EXPECT_EQ(out[0], c.day) << c.text;
            EXPECT_EQ(out[1], c.month) << c.text;
            EXPECT_EQ(out[2], c.year) << c.text;
            EXPECT_TRUE(ui.messages.empty()) << c.text;
        } else {
            ASSERT_EQ(ui.messages.size(), 1u) << c.text;
            EXPECT_EQ(ui.messages[0].text, c.message) << c.text;
            // uType also carries the button flags, so the icon bits are masked out before the
            // comparison.
            EXPECT_EQ(ui.messages[0].uType & MB_ICONMASK, MB_ICONEXCLAMATION);
        }
    }
    int out[3];
    EXPECT_EQ(ParseDate(out, "31/04/05", nullptr), 0);  // no owner, no message, no crash
}

// The whole text has to be a number; only blanks around it are allowed, so "12abc" gives 0 and not
// 12. Overflow gives 0 as well. A caller cannot tell a typed 0 from bad text.
TEST(DlgItemInt, SignedWholeNumbersElseZero) {
    EXPECT_EQ(DlgItemInt("12"), 12);
    EXPECT_EQ(DlgItemInt(" -7 "), -7);
    EXPECT_EQ(DlgItemInt("12abc"), 0);
    EXPECT_EQ(DlgItemInt(""), 0);
    EXPECT_EQ(DlgItemInt("99999999999"), 0);
}

struct CoreInfoTest : ::testing::Test {
    void SetUp() override {
        m = NewClearedModel();
        SetFirstRunDefaults(m->defaults);
        // An optical image 100 wide and 1000 rows long, 1 mm per row, read from a
        // folder whose core details give an XRF start coordinate of 12.
        OpticalImage& o = *m->pCurOptical;
        // These sizes and the start coordinate lead to the label values the tests expect: optical
        // width 10.0, data start 12.0 and section start 12.
        o.nWidth = 100;
        o.nHeight = 1000;
        m->misc.fXrfStartCoord = 12.0f;
        m->misc.bShowOptical = 1;
        SetText(m->pCurSection->szExposureUnit, "ms");
        m->pCurSection->nExposure = 15;
        m->pCurSection->nDay = 3;
        m->pCurSection->nMonth = 4;
        m->pCurSection->nYear = 2005;
        // Has to follow the image and section fields above, since it computes the labels from
        // them.
        UpdateAfterLoad(*m, ui, false);
        // Zero means that no spacing is chosen yet, so that opening the dialog picks one from the
        // section length.
        m->display.nTickSpacing = 0;
    }

    // Opens, lets edit() change the contents, presses Finished and runs the after-dialog step.
    template <class F>
    bool Run(F edit) {
        // Keeps what the dialog showed. The typed values start as a copy, so only what edit()
        // touches differs from it.
        shown = OpenCoreInfo(*m);
        CoreInfoValues typed = shown;
        edit(typed);
        CoreInfoOverrides o;
        // When finishing is refused, neither the close nor the after-dialog step runs, and the
        // model can be checked as the refusal left it.
        if (!FinishCoreInfo(*m, ui, shown, typed, o)) return false;
        CloseCoreInfo(*m, ui);
        AfterCoreInfo(*m, ui, o);
        return true;
    }

    std::unique_ptr<Model> m;
    FakeUi ui;
    CoreInfoValues shown;
};

TEST_F(CoreInfoTest, OpeningShowsTheFieldsInTheirFormats) {
    m->pCurSection->fDataStart = 12.25f;
    CoreInfoValues v = OpenCoreInfo(*m);
    EXPECT_EQ(v.Edit(IDC_INFO_DATE), "03/04/2005");
    EXPECT_EQ(v.Edit(IDC_INFO_DWELL_TIME), "15 ms");
    EXPECT_EQ(v.Edit(IDC_INFO_OPTICAL_WIDTH), "10.0");
    // 12.25 is exact in binary and lies halfway between 12.2 and 12.3; rounding to the even digit
    // gives 12.2.
    EXPECT_EQ(v.Edit(IDC_INFO_DATA_START), "12.2");
    EXPECT_EQ(v.Edit(IDC_INFO_SECTION_START), "12");
    EXPECT_EQ(v.Edit(IDC_INFO_MARGIN_LEFT), "7");
    EXPECT_EQ(v.Edit(IDC_INFO_FONT_ELEMENT_NAMES), "9");
    EXPECT_FALSE(v.Checked(IDC_INFO_ALLOW_RADIOGRAPH_SIZING));
    EXPECT_TRUE(v.Checked(IDC_INFO_ON_PLOT));
    // The list sizes are fixed here, so adding or removing a field in either list has to be
    // matched in these counts.
    EXPECT_EQ(CoreInfoEdits().size(), 23u);
    EXPECT_EQ(CoreInfoChecks().size(), 9u);
}

TEST_F(CoreInfoTest, TickSpacingIsChosenAtOpenByLengthAndFinishedTurnsZeroInto100) {
    // The pairs sit on both sides of each limit: below 300 the spacing is 10, from 300 it is 25,
    // and from 600 it is 50.
    for (auto [length, tick] : {std::pair{299.0f, 10}, {300.0f, 25}, {599.0f, 25}, {600.0f, 50}}) {
        m->display.nTickSpacing = 0;
        m->display.fSectionLength[0] = length;
        EXPECT_EQ(OpenCoreInfo(*m).Edit(IDC_INFO_TICK_SPACING), std::to_string(tick)) << length;
    }
    // A spacing that is already set is shown as it stands, even one that the choice by length
    // would not give.
    m->display.nTickSpacing = 7;
    EXPECT_EQ(OpenCoreInfo(*m).Edit(IDC_INFO_TICK_SPACING), "7");

    // "abc" reads as 0, and a negative spacing is no more usable than zero, so all three texts end
    // as 100.
    for (const char* typed : {"0", "-5", "abc"}) {
        ASSERT_TRUE(Run([&](CoreInfoValues& v) { v.edits[IDC_INFO_TICK_SPACING] = typed; }));
        EXPECT_EQ(m->display.nTickSpacing, 100) << typed;
    }
}

TEST_F(CoreInfoTest, DwellTimeRoundTripAndAnUnparsableTextKeepsTheOldValue) {
    ASSERT_TRUE(Run([](CoreInfoValues& v) { v.edits[IDC_INFO_DWELL_TIME] = "20 ms"; }));
    EXPECT_EQ(m->pCurSection->nExposure, 20);
    EXPECT_EQ(OpenCoreInfo(*m).Edit(IDC_INFO_DWELL_TIME), "20 ms");

    // The number has to come first. With "ms 30" both the old number and the old unit survive.
    ASSERT_TRUE(Run([](CoreInfoValues& v) { v.edits[IDC_INFO_DWELL_TIME] = "ms 30"; }));
    EXPECT_EQ(m->pCurSection->nExposure, 20);
    EXPECT_EQ(OpenCoreInfo(*m).Edit(IDC_INFO_DWELL_TIME), "20 ms");

    // The text is split into number and unit and put together again with a single blank, so the
    // double one is gone on reopening.
    ASSERT_TRUE(Run([](CoreInfoValues& v) { v.edits[IDC_INFO_DWELL_TIME] = "40  us"; }));
    EXPECT_EQ(OpenCoreInfo(*m).Edit(IDC_INFO_DWELL_TIME), "40 us");
}

TEST_F(CoreInfoTest, AnInvalidDateStoresNothingAndAValidOneStoresEverything) {
    const DefaultsRecord before = m->defaults;
    // Builds the same edits around a given date, so the two passes below differ in the date alone.
    auto edit = [](const char* date) {
        return [date](CoreInfoValues& v) {
            v.edits[IDC_INFO_CORE_NO] = "Core 7";
            v.edits[IDC_INFO_USER] = "someone";
            v.edits[IDC_INFO_DATE] = date;
            v.edits[IDC_INFO_MARGIN_LEFT] = "12";
            v.checks[IDC_INFO_SHOW_OPTICAL] = false;
        };
    };
    EXPECT_FALSE(Run(edit("31/04/05")));
    ASSERT_EQ(ui.messages.size(), 1u);
    EXPECT_EQ(ui.messages[0].text, kDateInvalidMessage);
    // The date is judged before any field is stored. The checks cover the section, the defaults
    // and the misc settings, because the dialog writes to all three.
    EXPECT_STREQ(m->pCurSection->szCoreNo, "");
    EXPECT_STREQ(m->pCurSection->szUser, "");
    EXPECT_EQ(m->pCurSection->nDay, 3);
    EXPECT_EQ(m->defaults.nMarginLeft, before.nMarginLeft);
    EXPECT_EQ(m->misc.bShowOptical, 1);

    EXPECT_TRUE(Run(edit("30/04/05")));
    EXPECT_STREQ(m->pCurSection->szCoreNo, "Core 7");
    EXPECT_STREQ(m->pCurSection->szUser, "someone");
    EXPECT_EQ(m->pCurSection->nDay, 30);
    EXPECT_EQ(m->pCurSection->nYear, 2005);
    EXPECT_EQ(m->defaults.nMarginLeft, 12);
    EXPECT_EQ(m->misc.bShowOptical, 0);
    EXPECT_EQ(m->display.bRecalcPlots, 1);
}

// The stored texts remain zero-terminated after the cut: 40 and 60 characters become 31, and 80
// become 63.
TEST_F(CoreInfoTest, TextsAreCutToTheirLengths) {
    ASSERT_TRUE(Run([](CoreInfoValues& v) {
        v.edits[IDC_INFO_USER] = std::string(40, 'u');
        v.edits[IDC_INFO_CAMERA_SIGNAL] = std::string(60, 'c');
        v.edits[IDC_INFO_CORE_NO] = std::string(80, 'n');
    }));
    EXPECT_EQ(std::string(m->pCurSection->szUser), std::string(31, 'u'));
    EXPECT_EQ(std::string(m->pCurSection->szCameraSignal), std::string(31, 'c'));
    EXPECT_EQ(std::string(m->pCurSection->szCoreNo), std::string(63, 'n'));
}

// Margins are limited to the range of a signed 16-bit number and do not wrap: 70000 becomes 32767,
// where wrapping would give 70000 - 65536 = 4464. Font sizes have only their upper limit applied
// here.
TEST_F(CoreInfoTest, MarginsAndFontSizesAreStoredWithinTheirRanges) {
    ASSERT_TRUE(Run([](CoreInfoValues& v) {
        v.edits[IDC_INFO_MARGIN_TOP] = "3";
        v.edits[IDC_INFO_MARGIN_BOTTOM] = "70000";
        v.edits[IDC_INFO_MARGIN_LEFT] = "-70000";
        v.edits[IDC_INFO_MARGIN_RIGHT] = "4";
        v.edits[IDC_INFO_FONT_ELEMENT_NAMES] = "5";
        v.edits[IDC_INFO_FONT_HORIZONTAL_SCALE] = "100000";
        v.edits[IDC_INFO_FONT_DEPTH_VALUES] = "12";
    }));
    const DefaultsRecord& d = m->defaults;
    EXPECT_EQ(d.nMarginTop, 3);
    EXPECT_EQ(d.nMarginBottom, 32767);
    EXPECT_EQ(d.nMarginLeft, -32768);
    EXPECT_EQ(d.nMarginRight, 4);
    EXPECT_EQ(d.nFontElementNames, 5);  // below 6 is corrected only when the settings are next read
    EXPECT_EQ(d.nFontHorizontalScale, kMaxFontPoints);
    EXPECT_EQ(d.nFontDepthValues, 12);
}

TEST_F(CoreInfoTest, RadiographSizingBoxSetsImageSizeAndSectionTitleIsPlaced) {
    m->display.nPlotLeft = 300;
    m->display.nTextHeight = 14;
    ASSERT_TRUE(Run([](CoreInfoValues&) {}));
    EXPECT_FALSE(ui.ItemEnabled(IDM_RADIOGRAPH_SIZE));
    EXPECT_EQ(m->pCurSection->nSectionTitleFontSize, 8);
    // The title had no font size yet, so it gets size 8 and a place worked out from the layout:
    // left is 300 + 14 = 314, the plot's left edge plus the text height, and top is the text
    // height, 14.
    EXPECT_EQ(m->pCurSection->rcSectionTitle.left, 314);
    EXPECT_EQ(m->pCurSection->rcSectionTitle.top, 14);

    m->pCurSection->rcSectionTitle.left = 5;
    ASSERT_TRUE(Run([](CoreInfoValues& v) { v.checks[IDC_INFO_ALLOW_RADIOGRAPH_SIZING] = true; }));
    EXPECT_TRUE(ui.ItemEnabled(IDM_RADIOGRAPH_SIZE));
    EXPECT_EQ(m->pCurSection->rcSectionTitle.left, 5) << "a title with a font size stays where it is";
}

TEST_F(CoreInfoTest, ChangedLabelEditsSurviveTheAfterDialogStepUntouchedOnesAreRecomputed) {
    // Untouched: the after-load step computes them as it always has.
    m->pCurSection->fDataStart = 99.0f;
    // The 99s are set before the dialog opens, so they are shown and come back unedited. That
    // counts as untouched, and the recomputed values replace them.
    m->pCurSection->nSectionStartDepth = 99;
    m->pCurSection->fOpticalWidthLabel = 99.0f;
    ASSERT_TRUE(Run([](CoreInfoValues&) {}));
    EXPECT_FLOAT_EQ(m->pCurSection->fDataStart, 12.0f);
    EXPECT_EQ(m->pCurSection->nSectionStartDepth, 12);
    EXPECT_FLOAT_EQ(m->pCurSection->fOpticalWidthLabel, 10.0f);

    // Changed: the typed values stay.
    ASSERT_TRUE(Run([](CoreInfoValues& v) {
        v.edits[IDC_INFO_OPTICAL_WIDTH] = "7.5";
        v.edits[IDC_INFO_DATA_START] = "250.5";
        v.edits[IDC_INFO_SECTION_START] = "-40";
    }));
    // The after-dialog step would put 10.0, 12.0 and 12 here; the overrides make the typed values
    // win over it.
    EXPECT_FLOAT_EQ(m->pCurSection->fOpticalWidthLabel, 7.5f);
    EXPECT_FLOAT_EQ(m->pCurSection->fDataStart, 250.5f);
    EXPECT_EQ(m->pCurSection->nSectionStartDepth, -40);

    // Only one changed: the others follow the after-load step.
    ASSERT_TRUE(Run([](CoreInfoValues& v) { v.edits[IDC_INFO_SECTION_START] = "5"; }));
    // An override lasts for one pass. The 7.5 and 250.5 typed before are now shown, left alone and
    // therefore recomputed.
    EXPECT_EQ(m->pCurSection->nSectionStartDepth, 5);
    EXPECT_FLOAT_EQ(m->pCurSection->fDataStart, 12.0f);
    EXPECT_FLOAT_EQ(m->pCurSection->fOpticalWidthLabel, 10.0f);

    // A changed text that is no number keeps the field and is not taken over.
    ASSERT_TRUE(Run([](CoreInfoValues& v) { v.edits[IDC_INFO_OPTICAL_WIDTH] = "wide"; }));
    // The text differs from the shown one, but without a usable number it makes no override, so
    // the recomputed width stands. The same happens to "1e30" below.
    EXPECT_FLOAT_EQ(m->pCurSection->fOpticalWidthLabel, 10.0f);
    ASSERT_TRUE(Run([](CoreInfoValues& v) { v.edits[IDC_INFO_DATA_START] = "1e30"; }));
    EXPECT_FLOAT_EQ(m->pCurSection->fDataStart, 12.0f);
}

// The dialog's table is built from the edit and check box lists: each of
// them has its control, and the rows can be built.
TEST(CoreInfoControls, EveryEditAndBoxHasItsControl) {
    const std::span<const CtrlDef> controls = CoreInfoControls();
    EXPECT_TRUE(CheckControls(controls).ok());
    for (const InfoEditDef& e : CoreInfoEdits()) {
        const CtrlDef* c = FindControl(controls, e.id);
        // Has to be an ASSERT, since the next check reads through the pointer.
        ASSERT_NE(c, nullptr) << e.label;
        EXPECT_EQ(c->kind, CtrlKind::Edit) << e.label;
    }
    for (const InfoCheckDef& k : CoreInfoChecks()) {
        const CtrlDef* c = FindControl(controls, k.id);
        ASSERT_NE(c, nullptr) << k.label;
        EXPECT_EQ(c->kind, CtrlKind::Check) << k.label;
    }
    // The Finished button is in neither list, so the loops above do not cover it.
    EXPECT_NE(FindControl(controls, IDC_INFO_FINISHED), nullptr);
}

}  // namespace
