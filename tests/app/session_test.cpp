/*
 * Checks how the state a user sets in a model becomes JSON session text and comes back, how a
 * template takes over only part of it, how a change gets its name, and where a session file is
 * placed. LoadedModel gives the state after a load, AnnotateFully changes it, SessionText writes
 * it, and ApplySessionText or ApplySessionTemplate reads it onto another model. The result of a
 * read tells whether the text was accepted, which values were adjusted and which keys are carried
 * for the next write. Keys missing from a text leave the model as it was, so LoadedModel's values
 * are the baseline of many checks.
 */
#include "app/session.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>

#include "interact/annotation.h"
#include "render/plots.h"
#include "test_support.h"
#include "tone/contrast.h"
#include "tone/grey_map.h"

namespace {

using nlohmann::json;

constexpr int kRadWidth = 400, kRadHeight = 3000, kPoints = 1000;

// A cleared model holding a section of kPoints mm with a radiograph of
// kRadWidth x kRadHeight whose entry 0 and data region cover it, as its
// reader leaves them
// (no samples: only automatic limits would look at them).
std::unique_ptr<Model> LoadedModel() {
    auto m = NewClearedModel();
    m->pCurSection->nPoints = kPoints;
    m->display.fSectionLength[0] = float(kPoints);
    m->display.fDisplaySpan = float(kPoints);
    m->display.nLastIncrement = kPoints;
    m->pCurRadiograph->nWidth = kRadWidth;
    m->pCurRadiograph->nHeight = kRadHeight;
    // The corners of a contrast region are the last column and row it covers, so 400 columns end
    // at 399. The data region's right edge below is the width itself, 400.
    m->pCurRadiograph->rgRegion[0] = ContrastRegion{0, 0, kRadWidth - 1, kRadHeight - 1, 0, 0};
    m->display.nDataRegionRight = kRadWidth;
    m->pCurOptical->nWidth = 200;
    m->pCurOptical->nHeight = 2000;
    m->pCurOptical->nUpper = 256;
    // EveryFieldSurvivesAWriteAndARead expects the program version 2.81, the number at the end of
    // this title; change the two together.
    SetText(m->szTitle, "Vorda-PLOT-Lite - Vorda Image Presentation Software - V2.81");
    return m;
}

// Every field a user sets, each to a value no load gives.
void AnnotateFully(Model& m) {
    // Array elements get values that depend on their index, so an element written to the wrong
    // place shows up in the comparison. The fractions used are exact in binary, which allows
    // comparing without a tolerance. All values must also lie within the limits of a read, since
    // the round trip expects no adjustment.
    DisplayState& d = m.display;
    CoreSection& s = *m.pCurSection;
    RadiographImage& r = *m.pCurRadiograph;
    OpticalImage& o = *m.pCurOptical;
    SetText(d.szMainTitle, "Kern \xC3\x98-7 \xC2\xB5m");  // "Kern Ø-7 µm"
    d.nMainTitleFontSize = 18;
    d.rcMainTitle = Rect{120, 45, 300, 70};
    SetText(s.szSectionTitle, "Abschnitt 3 \xE2\x80\x93 Ton");
    s.nSectionTitleFontSize = 12;
    // Only left and top are set for titles and text fields, and only these two are compared later.
    s.rcSectionTitle = Rect{140, 80, 0, 0};
    for (int i = 0; i < kMaxTextFields; ++i) {
        SetText(d.szTextField[i], "Feld " + std::to_string(i + 1));
        d.nTextFieldFontSize[i] = 8 + i;
        d.rcTextField[i] = Rect{200 + i, 300 + 7 * i, 0, 0};
    }
    for (int i = 0; i < kMaxHRegions; ++i) {
        s.fHRegionTop[i] = 10.5f + 50 * i;
        s.fHRegionBottom[i] = 30.25f + 50 * i;
        s.nHRegionPattern[i] = i;
    }
    for (int i = 0; i < kMaxVRegions; ++i) {
        s.fVRegionLeft[i] = 3.5f + 100 * i;
        s.fVRegionRight[i] = 60.75f + 100 * i;
        // The patterns run backwards from 7 here and forwards from 0 in the horizontal regions, so
        // mixing up the two arrays would be noticed.
        s.nVRegionPattern[i] = 7 - i;
    }
    for (int i = 0; i < kMaxHLines; ++i) {
        s.fHLineDepth[i] = 15.5f + 90 * i;
        s.nHLineFormat[i] = i % 5;
        s.nHLineWidth[i] = 1 + i;
    }
    for (int i = 0; i < kMaxVLines; ++i) {
        s.nVLinePos[i] = 12 + 80 * i;
        // The formats go 4, 3, 2, 1, 0 and repeat, the reverse of the horizontal lines' 0 to 4.
        s.nVLineFormat[i] = 4 - i % 5;
        s.nVLineWidth[i] = 2 + i;
    }
    r.rgRegion[0] = ContrastRegion{0, 0, kRadWidth - 1, kRadHeight - 1, 812, 30500};
    // Region 1 becomes left 10, top 100, right 50, bottom 190 with limits 901 and 20003. Entry 0
    // is set apart above because it covers the whole radiograph.
    for (int i = 1; i < kMaxContrastRegions; ++i)
        r.rgRegion[i] = ContrastRegion{10 * i, 100 * i, 10 * i + 40, 100 * i + 90, 900 + i, 20000 + 3 * i};
    // Even entries are automatic and odd ones typed, so both kinds take part in the round trip.
    for (int i = 0; i < kMaxContrastRegions; ++i) r.bAutoLimits[i] = (i + 1) % 2;
    o.nLower = 12;
    o.nUpper = 230;
    o.nRed = 200;
    o.nGreen = 180;
    o.nBlue = 160;
    o.nOpticalTop = -20;
    o.nOpticalLength = 980;
    r.nRadiographTop = 14;
    r.fRadiographHeightFrac = 0.8125f;
    d.nRadiographWidth = 77;
    d.bRadiographMoved = 1;
    d.rcMovedRadiograph = Rect{400, 60, 470, 900};
    d.nDataRegionLeft = 120;
    d.nDataRegionRight = 260;
    for (int p = 0; p < kMaxPlots; ++p) {
        d.bPlotManualScale[p] = p % 2;
        // The maximum stays above the offset of the same plot. A read raises a maximum that lies
        // below its offset and reports it, which would break the round trip.
        d.dPlotYMax[p] = 1234.5 + p;
        d.dPlotOffset[p] = -2.25 - p;
    }
    d.bSmoothPoints = 1;
    d.bInfoOnPlot = 0;
    d.bSectionDividers = 0;
    d.bSectionTitlesAll = 0;
    d.nTickSpacing = 40;
    // Only one overlay is switched on, because a read drops one of two and reports that.
    d.bOverlayAnd = 1;
    // The expanded interval is held in several fields that must agree: from 100 to 400, hence a
    // span of 300 and increments 100 to 400. An interval as short as 10 to 20 would be switched
    // off by a read.
    d.bExpanded = 1;
    d.fExpandTop = 100;
    d.fExpandBottom = 400;
    d.fDisplaySpan = 300;
    d.nFirstIncrement = 100;
    d.nLastIncrement = 400;
}

// Takes the array by reference so that its size N is known, and looks for the end of the text
// within N characters only. A field filled to its last byte without a terminator is thus still
// read within bounds.
template <std::size_t N>
std::string Str(const char (&s)[N]) {
    return std::string(s, strnlen(s, N));
}

// Compares the fields AnnotateFully sets and leaves out the rest of the models, such as image
// sizes. A mismatch does not stop it, so one run lists each field that differs. Texts go through
// Str, which ignores bytes left over after the terminator.
void ExpectSameUserState(const Model& a, const Model& b) {
    const DisplayState &da = a.display, &db = b.display;
    const CoreSection &sa = *a.pCurSection, &sb = *b.pCurSection;
    const RadiographImage &ra = *a.pCurRadiograph, &rb = *b.pCurRadiograph;
    const OpticalImage &oa = *a.pCurOptical, &ob = *b.pCurOptical;
    EXPECT_EQ(Str(da.szMainTitle), Str(db.szMainTitle));
    EXPECT_EQ(da.nMainTitleFontSize, db.nMainTitleFontSize);
    EXPECT_EQ(da.rcMainTitle.left, db.rcMainTitle.left);
    EXPECT_EQ(da.rcMainTitle.top, db.rcMainTitle.top);
    EXPECT_EQ(Str(sa.szSectionTitle), Str(sb.szSectionTitle));
    EXPECT_EQ(sa.nSectionTitleFontSize, sb.nSectionTitleFontSize);
    EXPECT_EQ(sa.rcSectionTitle.left, sb.rcSectionTitle.left);
    EXPECT_EQ(sa.rcSectionTitle.top, sb.rcSectionTitle.top);
    for (int i = 0; i < kMaxTextFields; ++i) {
        EXPECT_EQ(Str(da.szTextField[i]), Str(db.szTextField[i])) << i;
        EXPECT_EQ(da.rcTextField[i].left, db.rcTextField[i].left) << i;
        EXPECT_EQ(da.rcTextField[i].top, db.rcTextField[i].top) << i;
    }
    EXPECT_EQ(da.nTextFieldFontSize, db.nTextFieldFontSize);
    EXPECT_EQ(sa.fHRegionTop, sb.fHRegionTop);
    EXPECT_EQ(sa.fHRegionBottom, sb.fHRegionBottom);
    EXPECT_EQ(sa.nHRegionPattern, sb.nHRegionPattern);
    EXPECT_EQ(sa.fVRegionLeft, sb.fVRegionLeft);
    EXPECT_EQ(sa.fVRegionRight, sb.fVRegionRight);
    EXPECT_EQ(sa.nVRegionPattern, sb.nVRegionPattern);
    EXPECT_EQ(sa.fHLineDepth, sb.fHLineDepth);
    EXPECT_EQ(sa.nHLineFormat, sb.nHLineFormat);
    EXPECT_EQ(sa.nHLineWidth, sb.nHLineWidth);
    EXPECT_EQ(sa.nVLinePos, sb.nVLinePos);
    EXPECT_EQ(sa.nVLineFormat, sb.nVLineFormat);
    EXPECT_EQ(sa.nVLineWidth, sb.nVLineWidth);
    // Comparing member by member names the edge or limit that differs, and the streamed index
    // tells the region.
    for (int i = 0; i < kMaxContrastRegions; ++i) {
        const ContrastRegion &x = ra.rgRegion[i], &y = rb.rgRegion[i];
        EXPECT_EQ(x.nLeft, y.nLeft) << i;
        EXPECT_EQ(x.nTop, y.nTop) << i;
        EXPECT_EQ(x.nRight, y.nRight) << i;
        EXPECT_EQ(x.nBottom, y.nBottom) << i;
        EXPECT_EQ(x.nLower, y.nLower) << i;
        EXPECT_EQ(x.nUpper, y.nUpper) << i;
    }
    EXPECT_EQ(ra.bAutoLimits, rb.bAutoLimits);
    EXPECT_EQ(oa.nLower, ob.nLower);
    EXPECT_EQ(oa.nUpper, ob.nUpper);
    EXPECT_EQ(oa.nRed, ob.nRed);
    EXPECT_EQ(oa.nGreen, ob.nGreen);
    EXPECT_EQ(oa.nBlue, ob.nBlue);
    EXPECT_EQ(oa.nOpticalTop, ob.nOpticalTop);
    EXPECT_EQ(oa.nOpticalLength, ob.nOpticalLength);
    EXPECT_EQ(ra.nRadiographTop, rb.nRadiographTop);
    EXPECT_EQ(ra.fRadiographHeightFrac, rb.fRadiographHeightFrac);
    EXPECT_EQ(da.nRadiographWidth, db.nRadiographWidth);
    EXPECT_EQ(da.bRadiographMoved, db.bRadiographMoved);
    EXPECT_EQ(da.rcMovedRadiograph.left, db.rcMovedRadiograph.left);
    EXPECT_EQ(da.rcMovedRadiograph.top, db.rcMovedRadiograph.top);
    EXPECT_EQ(da.rcMovedRadiograph.right, db.rcMovedRadiograph.right);
    EXPECT_EQ(da.rcMovedRadiograph.bottom, db.rcMovedRadiograph.bottom);
    EXPECT_EQ(da.nDataRegionLeft, db.nDataRegionLeft);
    EXPECT_EQ(da.nDataRegionRight, db.nDataRegionRight);
    EXPECT_EQ(da.bPlotManualScale, db.bPlotManualScale);
    for (int p = 0; p < kMaxPlots; ++p) {
        // The comparison is exact on purpose: a number has to come back from the JSON text without
        // any loss.
        EXPECT_EQ(da.dPlotYMax[p], db.dPlotYMax[p]) << p;
        EXPECT_EQ(da.dPlotOffset[p], db.dPlotOffset[p]) << p;
    }
    EXPECT_EQ(da.bSmoothPoints, db.bSmoothPoints);
    EXPECT_EQ(da.bInfoOnPlot, db.bInfoOnPlot);
    EXPECT_EQ(da.bSectionDividers, db.bSectionDividers);
    EXPECT_EQ(da.bSectionTitlesAll, db.bSectionTitlesAll);
    EXPECT_EQ(da.nTickSpacing, db.nTickSpacing);
    EXPECT_EQ(da.bOverlayOr, db.bOverlayOr);
    EXPECT_EQ(da.bOverlayAnd, db.bOverlayAnd);
    EXPECT_EQ(da.bExpanded, db.bExpanded);
    EXPECT_EQ(da.fExpandTop, db.fExpandTop);
    EXPECT_EQ(da.fExpandBottom, db.fExpandBottom);
    EXPECT_EQ(da.fDisplaySpan, db.fDisplaySpan);
    EXPECT_EQ(da.nFirstIncrement, db.nFirstIncrement);
    EXPECT_EQ(da.nLastIncrement, db.nLastIncrement);
}

std::string Joined(const std::vector<std::string>& lines) {
    std::string s;
    for (const std::string& l : lines) s += l + "\n";
    return s;
}

// A session of one format version with the given keys.
std::string SessionWith(const json& fields) {
    // The version is set after the fields are copied, so it replaces one given among them.
    json j = fields;
    j["formatVersion"] = kSessionFormatVersion;
    return j.dump();
}

TEST(SessionTest, EveryFieldSurvivesAWriteAndARead) {
    auto a = LoadedModel();
    AnnotateFully(*a);
    const std::string text = SessionText(*a);
    const json j = json::parse(text);
    EXPECT_EQ(j["formatVersion"], kSessionFormatVersion);
    EXPECT_EQ(j["programVersion"], "2.81");

    auto b = LoadedModel();
    const SessionRead r = ApplySessionText(*b, text);
    ASSERT_TRUE(r.ok) << r.error;
    // An empty list shows that no value was bounded on the way in; a bounded one could otherwise
    // go unnoticed until the comparison below.
    EXPECT_TRUE(r.adjusted.empty()) << Joined(r.adjusted);
    // Nothing is carried because each key in the text is one the program reads itself.
    EXPECT_TRUE(r.carriedJson.empty());
    ExpectSameUserState(*a, *b);
    // And the read model writes the same text again.
    EXPECT_EQ(SessionText(*b), text);
}

TEST(SessionTest, ASessionWrittenAfterAReadReadsBackToItself) {
    // Keys the file lacks keep the load's values (automatic Y scales of 0,
    // no expanded interval); written out and read again they stay as they are.
    auto m = LoadedModel();
    // Only the title is given, so the other values in the text written next are those of
    // LoadedModel.
    ASSERT_TRUE(ApplySessionText(*m, SessionWith({{"mainTitle", "T"}})).ok);
    const std::string written = SessionText(*m);
    const SessionRead again = ApplySessionText(*m, written);
    ASSERT_TRUE(again.ok) << again.error;
    EXPECT_TRUE(again.adjusted.empty()) << Joined(again.adjusted);
    EXPECT_EQ(SessionText(*m), written);
}

// A radiograph dragged aside comes back with its session, though applying
// the session recomputes the plots (which otherwise forgets it); the next
// recompute forgets it as before.
TEST(SessionTest, AMovedRadiographSurvivesTheRecomputeItsSessionAsksFor) {
    auto a = LoadedModel();
    a->display.bRadiographMoved = 1;
    const std::string text = SessionText(*a);
    auto b = LoadedModel();
    ASSERT_TRUE(ApplySessionText(*b, text).ok);
    // Applying a session only asks for the recompute; PreparePlotData does it. The first run must
    // spare the moved radiograph, and a run requested later must not.
    ASSERT_EQ(b->display.bRecalcPlots, 1);
    PreparePlotData(*b);
    EXPECT_EQ(b->display.bRadiographMoved, 1);
    b->display.bRecalcPlots = 1;
    PreparePlotData(*b);
    EXPECT_EQ(b->display.bRadiographMoved, 0);
}

TEST(SessionTest, UnknownKeysAreCarriedThroughAWrite) {
    auto m = LoadedModel();
    // nlohmann turns a brace list into an object when each element is a pair that starts with a
    // string. So layerColours is an object with the keys clay and sand, not an array of arrays.
    const json future = {{"layerColours", {{"clay", "#A0522D"}, {"sand", "#F4A460"}}}, {"zNote", "from 3.0"}};
    json in = future;
    in["mainTitle"] = "T";
    const SessionRead r = ApplySessionText(*m, SessionWith(in));
    ASSERT_TRUE(r.ok) << r.error;
    // The title and the format version were in the text too, but they are known keys and so must
    // not be among the carried ones.
    EXPECT_EQ(json::parse(r.carriedJson), future);

    const json out = json::parse(SessionText(*m, r.carriedJson));
    EXPECT_EQ(out["layerColours"], future["layerColours"]);
    EXPECT_EQ(out["zNote"], "from 3.0");
    EXPECT_EQ(out["mainTitle"], "T");
    // A carried key of the program's own is not let over the model's value.
    const json again = json::parse(SessionText(*m, R"({"mainTitle":"old","formatVersion":9})"));
    EXPECT_EQ(again["mainTitle"], "T");
    EXPECT_EQ(again["formatVersion"], kSessionFormatVersion);
}

// A state without a photograph says nothing of one: the photograph's fields
// of the file are carried, written again as they were, and applied once a
// photograph is in the model; a file without them leaves a photograph as read.
TEST(SessionTest, AnImagesOwnFieldsWaitForTheImage) {
    auto tuned = LoadedModel();
    AnnotateFully(*tuned);
    const std::string text = SessionText(*tuned);

    auto m = LoadedModel();
    // A size of zero is how the model says that it has no photograph.
    m->pCurOptical->nWidth = m->pCurOptical->nHeight = 0;
    const SessionRead r = ApplySessionText(*m, text);
    ASSERT_TRUE(r.ok) << r.error;
    EXPECT_TRUE(r.adjusted.empty()) << Joined(r.adjusted);
    // The text holds 230 and 200 for these two fields. The model still shows 256 and 0, so the
    // values were held back and not applied.
    EXPECT_EQ(m->pCurOptical->nUpper, 256);
    EXPECT_EQ(m->pCurOptical->nRed, 0);
    const json carried = json::parse(r.carriedJson);
    EXPECT_EQ(carried["opticalEmphasis"], json::array({200, 180, 160}));
    // Passing the carried JSON is what keeps the photograph's tuning in the file; the model alone
    // has nothing to write for it.
    const std::string without = SessionText(*m, r.carriedJson);
    EXPECT_EQ(json::parse(without)["opticalLength"], 980);

    // The photograph read: the state written without it gives it the user's tuning.
    m->pCurOptical->nWidth = 200;
    m->pCurOptical->nHeight = 2000;
    ASSERT_TRUE(ApplySessionText(*m, without).ok);
    ExpectSameUserState(*tuned, *m);
    // The photograph is present now, so its keys come from the model, and together with the
    // carried ones they give the first text again, character for character.
    EXPECT_EQ(SessionText(*m, r.carriedJson), text);

    // Written without a photograph and without a file's tuning: no photograph keys.
    auto plain = LoadedModel();
    // A height of zero is enough for the photograph to count as absent, though the width is still
    // 200.
    plain->pCurOptical->nHeight = 0;
    const json none = json::parse(SessionText(*plain));
    for (const char* key : {"opticalLower", "opticalUpper", "opticalEmphasis", "opticalTop", "opticalLength"})
        EXPECT_FALSE(none.contains(key)) << key;
    auto read = LoadedModel();
    // The text lacks the photograph's keys, so this 7 has to outlast the read; a default filled in
    // for a missing key would overwrite it.
    read->pCurOptical->nLower = 7;
    ASSERT_TRUE(ApplySessionText(*read, none.dump()).ok);
    EXPECT_EQ(read->pCurOptical->nLower, 7);
    EXPECT_EQ(read->pCurOptical->nUpper, 256);

    // So with the radiograph's: a photograph read alone is no narrower radiograph.
    auto photographOnly = LoadedModel();
    // Bounding the grey regions to a width of 0 would wreck them and report adjustments. With no
    // radiograph they are carried instead, and the empty list below confirms it.
    photographOnly->pCurRadiograph->nWidth = photographOnly->pCurRadiograph->nHeight = 0;
    const SessionRead alone = ApplySessionText(*photographOnly, text);
    ASSERT_TRUE(alone.ok) << alone.error;
    EXPECT_TRUE(alone.adjusted.empty()) << Joined(alone.adjusted);
    const json kept = json::parse(SessionText(*photographOnly, alone.carriedJson));
    const json full = json::parse(text);
    for (const char* key : {"greyRegionRight", "greyLower", "greyAuto", "dataRegion", "radiographTop"})
        EXPECT_EQ(kept[key], full[key]) << key;
    // Each image is treated on its own: the photograph is there, so its fields are applied while
    // the radiograph's wait.
    EXPECT_EQ(photographOnly->pCurOptical->nRed, 200);
}

TEST(SessionTest, AutomaticGreyLimitsAreThoseOfTheImageReadOnto) {
    // A radiograph scanned again: 20 columns of 60 rows, each row one grey.
    auto m = LoadedModel();
    RadiographImage& r = *m->pCurRadiograph;
    ASSERT_TRUE(AllocateRadiographImage(r, 20, 60));
    // Row y holds the grey 1000 + 100 * y throughout, from 1000 in the first row to 6900 in the
    // last. The greys inside a region therefore follow from its top and bottom.
    for (int y = 0; y < 60; ++y)
        for (int x = 0; x < 20; ++x) r.pSamples[std::size_t(y * 20 + x)] = uint16_t(1000 + 100 * y);
    r.nMaxValue = 1000 + 100 * 59;
    m->misc.nRowsPerDataPoint = 1;
    // The limits 1111 and 5555 are neither greys of a row nor values in the session below, so
    // finding them again proves that entry 0 was left alone.
    r.rgRegion[0] = ContrastRegion{0, 0, 19, 59, 1111, 5555};
    r.bAutoLimits[0] = 1;  // as the read computed them

    // Each key holds one array over the regions, so a region is read down the columns: region 1
    // has left 2, top 10, right 10, bottom 30 and automatic limits. Region 2 has the same edges
    // with typed limits, and region 3 is automatic but has no area.
    const json session = {{"greyRegionLeft", {0, 2, 2, 2}},    {"greyRegionTop", {0, 10, 10, 0}},
                          {"greyRegionRight", {0, 10, 10, 0}}, {"greyRegionBottom", {0, 30, 30, 0}},
                          {"greyAuto", {1, 1, 0, 1}},          {"greyLower", {7, 7, 7, 7}},
                          {"greyUpper", {9, 9, 9, 9}}};
    const SessionRead read = ApplySessionText(*m, SessionWith(session));
    ASSERT_TRUE(read.ok) << read.error;
    // Entry 0 keeps the limits of its load, region 1 is counted again, the
    // typed region 2 and the unused region 3 keep the file's.
    EXPECT_EQ(r.rgRegion[0].nLower, 1111);
    EXPECT_EQ(r.rgRegion[0].nUpper, 5555);
    // Rows 10 to 30 hold the greys 2000 to 4000. Limits counted from them stay in that range, with
    // one row's step of 100 allowed at the lower end, while the file's 7 and 9 lie far outside.
    EXPECT_GE(r.rgRegion[1].nLower, 1900);
    EXPECT_LE(r.rgRegion[1].nUpper, 4000);
    EXPECT_LT(r.rgRegion[1].nLower, r.rgRegion[1].nUpper);
    EXPECT_EQ(r.rgRegion[2].nLower, 7);
    EXPECT_EQ(r.rgRegion[2].nUpper, 9);
    EXPECT_EQ(r.rgRegion[3].nUpper, 9);

    // A template whose entry 0 is automatic leaves a section its own
    // automatic limits; typed ones it brings.
    EXPECT_TRUE(ApplySessionTemplate(*m, SessionWith({{"greyAuto", {1}}, {"greyUpper", {9}}})).ok);
    EXPECT_EQ(r.rgRegion[0].nUpper, 5555);
    // With typed limits the template's 9 replaces 5555, and the entry itself becomes typed, so
    // bAutoLimits turns to 0.
    EXPECT_TRUE(ApplySessionTemplate(*m, SessionWith({{"greyAuto", {0}}, {"greyUpper", {9}}})).ok);
    EXPECT_EQ(r.rgRegion[0].nUpper, 9);
    EXPECT_EQ(r.bAutoLimits[0], 0);
}

TEST(SessionTest, AbsurdValuesAreBoundedAndNamed) {
    // One unusable value, what the model must hold after the read, and a piece of text to find
    // among the reported lines. Elements are numbered from 1 in these lines, so the entry at index
    // 1 of hRegionBottom is reported as "hRegionBottom 2".
    struct Case {
        const char* what;
        json fields;
        std::function<void(const Model&)> check;
        const char* adjustedKey;  // in the adjusted line
    };
    // Each of these characters takes two bytes, 80 in all for 40 characters. The limit counts
    // characters, so the check uses Utf8Length, and a cut must not fall between the two bytes.
    const std::string longTitle = [] {
        std::string s;
        for (int i = 0; i < 40; ++i) s += "\xC3\xA9";  // é
        return s;
    }();
    // A million entries meet an array of kMaxTextFields: the first ones fill it to its last slot
    // and the rest must be ignored without writing past the end.
    json manyFields = json::array();
    for (int i = 0; i < 1000000; ++i) manyFields.push_back("x");
    const Case cases[] = {
        {"a region 1e30 deep",
         {{"hRegionBottom", {5, 1e30}}},
         [](const Model& m) {
             // The good value beside the absurd one is kept; bounding works on single elements and
             // not on the whole array.
             EXPECT_EQ(m.pCurSection->fHRegionBottom[0], 5.0f);
             EXPECT_EQ(m.pCurSection->fHRegionBottom[1], float(kMaxTypedDepth));
         },
         "hRegionBottom 2"},
        {"a font of -5",
         {{"textFieldFontSize", {-5}}},
         [](const Model& m) { EXPECT_EQ(m.display.nTextFieldFontSize[0], 0); },
         "textFieldFontSize 1"},
        {"a font of 1e6",
         {{"mainTitleFontSize", 1e6}},
         [](const Model& m) { EXPECT_EQ(m.display.nMainTitleFontSize, kMaxFontSize); },
         "mainTitleFontSize"},
        {"both overlays",
         {{"overlayOr", 1}, {"overlayAnd", 1}},
         [](const Model& m) {
             // The overlays exclude each other, and when a text asks for both, the first stays and
             // the second is cleared.
             EXPECT_EQ(m.display.bOverlayOr, 1);
             EXPECT_EQ(m.display.bOverlayAnd, 0);
         },
         "Overlay"},
        {"a tick spacing of -3",
         {{"tickSpacing", -3}},
         [](const Model& m) { EXPECT_EQ(m.display.nTickSpacing, 0); },
         "tickSpacing"},
        {"a line width of 10^9",
         {{"hLineWidth", {1000000000}}},
         [](const Model& m) { EXPECT_EQ(m.pCurSection->nHLineWidth[0], kMaxLineWidth); },
         "hLineWidth 1"},
        {"10^6 text fields",
         {{"textField", manyFields}},
         [](const Model& m) { EXPECT_STREQ(m.display.szTextField[kMaxTextFields - 1], "x"); },
         "textField"},
        {"a region past a radiograph re-scanned narrower",
         {{"greyRegionRight", {0, 5000}}},
         [](const Model& m) { EXPECT_EQ(m.pCurRadiograph->rgRegion[1].nRight, kRadWidth); },
         "greyRegionRight 2"},
        {"a title longer than its dialog keeps",
         {{"mainTitle", longTitle}},
         [](const Model& m) { EXPECT_EQ(Utf8Length(m.display.szMainTitle), kTitleChars); },
         "mainTitle"},
        {"an optical limit beyond the slider",
         {{"opticalUpper", 99999}, {"opticalEmphasis", {-1, 300, 10}}},
         [](const Model& m) {
             EXPECT_EQ(m.pCurOptical->nUpper, kOpticalLimitMax);
             // The three emphasis values are bounded one by one: -1 becomes 0, 300 becomes
             // kEmphasisMax and 10 stays.
             EXPECT_EQ(m.pCurOptical->nRed, 0);
             EXPECT_EQ(m.pCurOptical->nGreen, kEmphasisMax);
             EXPECT_EQ(m.pCurOptical->nBlue, 10);
         },
         "opticalEmphasis 2"},
        {"a width of 1e300",
         {{"radiographWidth", 1e300}},
         [](const Model& m) { EXPECT_LE(m.display.nRadiographWidth, 1000000); },
         "radiographWidth"},
        {"a limit beyond 32 bits",
         {{"greyUpper", {1e12}}},
         [](const Model& m) { EXPECT_EQ(m.pCurRadiograph->rgRegion[0].nUpper, INT32_MAX); },
         "greyUpper 1"},
        {"an offset above the maximum",
         {{"plotManualScale", {1}}, {"plotYMax", {5}}, {"plotOffset", {10}}},
         [](const Model& m) { EXPECT_EQ(m.display.dPlotYMax[0], 11.0); },
         "Y Scale 1"},
        {"an inverted data region",
         {{"dataRegion", {300, 100}}},
         [](const Model& m) { EXPECT_EQ(m.display.nDataRegionRight, 301); },
         "Data Region"},
        {"an expanded interval too small to show",
         {{"expanded", 1}, {"expandTop", 10}, {"expandBottom", 20}},
         [](const Model& m) {
             // Refusing the interval must also put the display back to the full section of 1000,
             // or the span and the last increment would no longer fit the cleared flag.
             EXPECT_EQ(m.display.bExpanded, 0);
             EXPECT_EQ(m.display.nLastIncrement, kPoints);
             EXPECT_EQ(m.display.fDisplaySpan, float(kPoints));
         },
         "Expand"},
        {"a text where a place belongs",
         {{"mainTitlePlace", "left"}},
         [](const Model& m) { EXPECT_EQ(m.display.rcMainTitle.left, 0); },
         "mainTitlePlace"},
        {"a number where a text belongs",
         {{"sectionTitle", 7}},
         [](const Model& m) { EXPECT_STREQ(m.pCurSection->szSectionTitle, ""); },
         "sectionTitle"},
    };
    // Values that depend on each other are repaired together: an offset of 10 lifts a maximum of 5
    // to 11, and a data region from 300 to 100 gets its right edge at 301.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        auto m = LoadedModel();
        const SessionRead r = ApplySessionText(*m, SessionWith(c.fields));
        // A value out of range or of the wrong type is no reason to refuse the session; the read
        // succeeds and reports the value.
        ASSERT_TRUE(r.ok) << r.error;
        c.check(*m);
        ASSERT_FALSE(r.adjusted.empty());
        EXPECT_NE(Joined(r.adjusted).find(c.adjustedKey), std::string::npos) << Joined(r.adjusted);
    }
}

TEST(SessionTest, TextThatIsNoUtf8IsRefusedForItsFieldAlone) {
    auto m = LoadedModel();
    SetText(m->display.szMainTitle, "kept");
    // The byte D8 begins a two-byte sequence but is followed by a plain "-", and FF never occurs
    // in UTF-8. In the text field an escaped quote stands before the bad byte, so the string does
    // not end there.
    const SessionRead r = ApplySessionText(
        *m,
        "{\"formatVersion\": 1, \"mainTitle\": \"Kern \xD8-7\", \"textField\": [\"\xC3\xA9\\\"\xFF\"],"
        " \"sectionTitle\": \"Ton \xC3\xA9\", \"hLineWidth\": [4]}");
    ASSERT_TRUE(r.ok) << r.error;
    // A refused text leaves the field as it was: the title keeps its earlier value and the text
    // field stays empty, while the fields after them are still applied.
    EXPECT_STREQ(m->display.szMainTitle, "kept");
    EXPECT_STREQ(m->display.szTextField[0], "");
    EXPECT_STREQ(m->pCurSection->szSectionTitle, "Ton \xC3\xA9");
    EXPECT_EQ(m->pCurSection->nHLineWidth[0], 4);
    const std::string lines = Joined(r.adjusted);
    EXPECT_NE(lines.find("(mainTitle): not UTF-8"), std::string::npos) << lines;
    EXPECT_NE(lines.find("(textField 1): not UTF-8"), std::string::npos) << lines;
}

TEST(SessionTest, ATextThatIsNoSessionChangesNothing) {
    // Unlike a bad value, each of these makes the whole text unusable: it breaks off, is no
    // object, or has a version that is missing, not a number, or other than 1. The stray FF stands
    // outside any string here, so there is no single field to blame, and 1e400 is too large for a
    // double.
    const char* const texts[] = {
        "",
        "{\"formatVersion\": 1, \"mainTitle\": ",
        "[1, 2, 3]",
        "\"formatVersion\"",
        "{\"mainTitle\": \"no version\"}",
        "{\"formatVersion\": \"1\"}",
        "{\"formatVersion\": 0}",
        "{\"formatVersion\": 2, \"mainTitle\": \"newer\"}",
        "{\"formatVersion\": 1, \"mainTitle\": \"T\"}\xFF",
        "{\"formatVersion\": 1, \"mainTitle\": \"lone \\ud800 surrogate\"}",
        "{\"formatVersion\": 1, \"radiographWidth\": 1e400}",
    };
    std::vector<std::string> all(std::begin(texts), std::end(texts));
    // The 10000 nested arrays sit under an unknown key, yet the text must be refused with an
    // error, without the depth exhausting the stack.
    all.push_back("{\"formatVersion\": 1, \"deep\": " + std::string(10000, '[') + std::string(10000, ']') +
                  "}");
    for (const std::string& text : all) {
        // The cut keeps the trace readable, since the nested text is over 20000 characters long.
        SCOPED_TRACE(text.substr(0, 80));
        auto m = LoadedModel();
        AnnotateFully(*m);
        // Comparing complete texts from a fully annotated model would reveal even one field
        // applied before the error was found.
        const std::string before = SessionText(*m);
        const SessionRead r = ApplySessionText(*m, text);
        EXPECT_FALSE(r.ok);
        EXPECT_FALSE(r.error.empty());
        EXPECT_EQ(SessionText(*m), before);
    }
}

TEST(SessionTest, ATemplateAppliesOnlyThePresentation) {
    auto source = LoadedModel();
    AnnotateFully(*source);
    const std::string text = SessionText(*source);

    auto m = LoadedModel();
    const RadiographImage& r = *m->pCurRadiograph;
    // These numbers occur nowhere in region 1 of the template's source, so finding them unchanged
    // shows that the template passed over this region.
    m->pCurRadiograph->rgRegion[1] = ContrastRegion{1, 2, 3, 4, 5, 6};
    const SessionRead read = ApplySessionTemplate(*m, text);
    ASSERT_TRUE(read.ok) << read.error;

    // Taken: plot choices, Y scales, grey limits of entry 0, optical limits
    // and emphasis, title places.
    EXPECT_EQ(m->display.bOverlayAnd, 1);
    EXPECT_EQ(m->display.bInfoOnPlot, 0);
    EXPECT_EQ(m->display.bPlotManualScale, source->display.bPlotManualScale);
    EXPECT_EQ(m->display.dPlotYMax[3], source->display.dPlotYMax[3]);
    EXPECT_EQ(r.rgRegion[0].nLower, 812);
    EXPECT_EQ(r.rgRegion[0].nUpper, 30500);
    EXPECT_EQ(m->pCurOptical->nUpper, 230);
    EXPECT_EQ(m->pCurOptical->nBlue, 160);
    // Only the place of the title is taken over; its words belong to the section and stay empty
    // below.
    EXPECT_EQ(m->display.rcMainTitle.left, 120);
    EXPECT_EQ(m->pCurSection->rcSectionTitle.top, 80);
    // Left: what belongs to one section.
    EXPECT_STREQ(m->display.szMainTitle, "");
    EXPECT_STREQ(m->display.szTextField[0], "");
    EXPECT_STREQ(m->pCurSection->szSectionTitle, "");
    EXPECT_EQ(m->pCurSection->fHRegionBottom[0], 0.0f);
    EXPECT_EQ(m->pCurSection->nVLinePos[0], 0);
    EXPECT_EQ(r.rgRegion[1].nRight, 3);
    EXPECT_EQ(r.rgRegion[1].nLower, 5);
    EXPECT_EQ(r.rgRegion[0].nRight, kRadWidth - 1);
    // The source's data region ends at 260, so the full width here shows that it was not taken
    // over.
    EXPECT_EQ(m->display.nDataRegionRight, kRadWidth);
    EXPECT_EQ(m->display.bExpanded, 0);
    EXPECT_EQ(m->pCurOptical->nOpticalLength, 0);
}

TEST(SessionTest, AChangeIsNamedByTheFirstFieldThatDiffers) {
    // A name to expect and the edit that should lead to it. The edit works on a model, and the
    // names are then found from the two session texts alone.
    struct Case {
        const char* expected;
        std::function<void(Model&)> change;
    };
    const Case cases[] = {
        {"", [](Model&) {}},
        {"Move Main Title", [](Model& m) { m.display.rcMainTitle.left += 5; }},
        {"Radiograph Contrast", [](Model& m) { m.pCurRadiograph->rgRegion[3].nUpper = 100; }},
        {"Radiograph Contrast Region", [](Model& m) { m.pCurRadiograph->rgRegion[2].nTop = 7; }},
        {"Y Scale", [](Model& m) { m.display.bPlotManualScale[0] ^= 1; }},
        {"Text Field",
         [](Model& m) {
             // Two fields change at once, and the line is edited before the text field. The name
             // must still be that of the text field, so the order of comparison decides and not
             // the order of editing.
             m.pCurSection->fHLineDepth[2] = 1;
             SetText(m.display.szTextField[4], "new");
         }},
    };
    auto m = LoadedModel();
    AnnotateFully(*m);
    const std::string before = SessionText(*m);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        // Each case starts from a new annotated model, so edits do not add up and the text differs
        // from the first one only by this case's change.
        auto changed = LoadedModel();
        AnnotateFully(*changed);
        c.change(*changed);
        EXPECT_EQ(SessionChangeName(before, SessionText(*changed)), c.expected);
    }
}

TEST(SessionTest, TheSessionIsKeptInAWritableFolder) {
    TempDir dir;
    // The section's own folder accepts files, so the data folder given as the second argument
    // plays no part.
    const SessionLocation at = SessionLocationFor(dir.path(), "/data");
    EXPECT_TRUE(at.inFolder);
    EXPECT_EQ(at.path, dir.file(kSessionFileName));
}

TEST(SessionTest, AFolderThatCannotBeWrittenKeepsItsSessionUnderTheDataFolder) {
    TempDir dir;
    // A file given as the folder cannot take a file, also for root; two names
    // that a plain '/' to '_' mapping would make one stay two.
    ASSERT_EQ(::mkdir(dir.file("a").c_str(), 0755), 0);
    WriteBytes(dir.file("a/b"), {1});
    // The percent sign here is a real character of the name. If only slashes were escaped, a/b and
    // a%2Fb would both turn into a%2Fb and two sections would share one session, so the percent
    // sign has to be escaped as well.
    WriteBytes(dir.file("a%2Fb"), {1});
    WriteBytes(dir.file("a_b"), {1});
    const std::string home = dir.file("share");
    // This call alone passes the data folder with a slash at its end; the prefix checked below
    // allows no doubled slash.
    const SessionLocation ab = SessionLocationFor(dir.file("a/b"), home + "/");
    const SessionLocation escaped = SessionLocationFor(dir.file("a%2Fb"), home);
    const SessionLocation underscore = SessionLocationFor(dir.file("a_b"), home);
    for (const SessionLocation* at : {&ab, &escaped, &underscore}) {
        EXPECT_FALSE(at->inFolder);
        EXPECT_EQ(at->path.rfind(home + "/vorda-plot/sessions/", 0), 0u) << at->path;
        // The part "/vorda-plot/sessions/" has 21 characters, so the search begins at the file
        // name. Finding no further slash means that the whole folder path was folded into one
        // name.
        EXPECT_EQ(at->path.find('/', home.size() + 21), std::string::npos) << at->path;
    }
    EXPECT_NE(ab.path, escaped.path);
    EXPECT_NE(ab.path, underscore.path);
    EXPECT_NE(escaped.path, underscore.path);
    EXPECT_NE(ab.path.find("%2Fa%2Fb.json"), std::string::npos) << ab.path;

    // A very long path still gives a name a file system takes, and its own.
    std::string deep = dir.path();
    // Each folder adds 40 characters and a slash, which takes three bytes when written as %2F. Six
    // of them come to 6 * 43 = 258 bytes, already over the 255 checked below, so the name has to
    // be shortened.
    for (int i = 0; i < 6; ++i) {
        deep += "/" + std::string(40, char('k' + i));
        ASSERT_EQ(::mkdir(deep.c_str(), 0755), 0);
    }
    WriteBytes(deep + "/x", {1});
    WriteBytes(deep + "/y", {1});
    const SessionLocation x = SessionLocationFor(deep + "/x", home),
                          y = SessionLocationFor(deep + "/y", home);
    const std::string name = x.path.substr(x.path.rfind('/') + 1);
    EXPECT_LE(name.size(), 255u);
    // The two paths differ in their last character only, so cutting off the end of the name would
    // make them collide.
    EXPECT_NE(x.path, y.path);

    // A folder without write permission (root writes into it regardless).
    if (::geteuid() != 0) {
        const std::string ro = dir.file("archive");
        ASSERT_EQ(::mkdir(ro.c_str(), 0555), 0);
        EXPECT_FALSE(SessionLocationFor(ro, home).inFolder);
        ::chmod(ro.c_str(), 0755);
    }
}

}  // namespace
