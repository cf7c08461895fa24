/*
 * Writes small document.txt files into a temporary folder, has ReadCoreDetails parse them into the
 * model and compares the stored fields. DetailsRead ties the steps together: it clears the one
 * shared model, points its last folder at the temporary one and offers Write and Read. The cases
 * cover lines of keys and TAB-separated values, the row window derived for the optical photograph,
 * size limits, text encodings and the defaults for a missing file. Model values that a test
 * presets must be set after DetailsRead is built, since building it clears the model.
 */
#include "input/core_details.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

Model& FreshModel() {
    static std::unique_ptr<Model> shared = [] {
        auto m = std::make_unique<Model>();
        EXPECT_TRUE(AllocateModel(*m));
        return m;
    }();
    FreeImages(*shared);
    ClearModel(*shared);
    return *shared;
}

// Two of these alive together share one model, so building the second wipes what the first has
// read; finish the checks on the first before creating another. m is declared before s because s
// is initialised from it.
struct DetailsRead {
    Model& m = FreshModel();
    CoreSection& s = *m.pCurSection;
    FakeUi ui;
    TempDir dir;

    DetailsRead() { SetText(m.defaults.szLastFolder, dir.path()); }
    void Write(const std::string& text) {
        // Copying by iterators keeps embedded zero bytes, at which a C string would end.
        WriteBytes(dir.file("document.txt"), std::vector<uint8_t>(text.begin(), text.end()));
    }
    int Read(const std::string& text) {
        Write(text);
        return ReadCoreDetails(m, ui);
    }
};

// Turns a char field into a string, so that EXPECT_EQ compares characters and not addresses.
std::string S(const char* text) { return text; }

TEST(CoreDetails, KeyLines) {
    struct Case {
        const char* name;
        std::string text;  // "\t" is the TAB
        std::function<void(const Model&, const CoreSection&)> check;
    } cases[] = {
        {"run line after a Station heading", "Station\tCore\tSection\tUser\nST1\tC12\t3\tAB\n",
         [](const Model& m, const CoreSection& s) {
             // The run line is split from its right end: user, section title, core number, and
             // what remains is the station. The core number also becomes the main title.
             EXPECT_EQ(S(s.szUser), "AB");
             EXPECT_EQ(S(s.szSectionTitle), "3");
             EXPECT_EQ(S(s.szCoreNo), "C12");
             EXPECT_EQ(S(s.szStation), "ST1");
             EXPECT_EQ(S(m.display.szMainTitle), "C12");
         }},
        {"run line ending in a TAB moves every value one field", "Station\nST1\tC12\t3\tAB\t\n",
         [](const Model&, const CoreSection& s) {
             // The TAB at the end makes the last field empty, so AB lands in the section title and
             // 3 in the core number. The rest, including its own TAB, is the station.
             EXPECT_EQ(S(s.szUser), "");
             EXPECT_EQ(S(s.szSectionTitle), "AB");
             EXPECT_EQ(S(s.szCoreNo), "3");
             EXPECT_EQ(S(s.szStation), "ST1\tC12");
         }},
        {"Base path heading; a short run line stops where its TABs end", "Base path\r\nC7\tuser\r\n",
         [](const Model&, const CoreSection& s) {
             EXPECT_EQ(S(s.szUser), "user");
             EXPECT_EQ(S(s.szSectionTitle), "");
             EXPECT_EQ(S(s.szCoreNo), "");
             EXPECT_EQ(S(s.szStation), "");
         }},
        {"the run line is consumed even when it holds a key", "Station\nVoltage\t1\tkV\t\n",
         [](const Model&, const CoreSection& s) {
             // The line after a heading is taken as data without looking for keys. Split from the
             // right it gives an empty user, kV as the section title and 1 as the core number.
             EXPECT_EQ(s.nVoltage, 0);
             EXPECT_EQ(S(s.szCoreNo), "1");
         }},
        {"a heading on the last line ends the reading", "Tube\tW\t\nYear",
         [](const Model&, const CoreSection& s) {
             EXPECT_EQ(S(s.szTube), "W");
             EXPECT_EQ(s.nYear, 0);
         }},
        {"date after the Year heading", "Year\n2009 10 15\n",
         [](const Model&, const CoreSection& s) {
             EXPECT_EQ(s.nYear, 2009);
             EXPECT_EQ(s.nMonth, 10);
             EXPECT_EQ(s.nDay, 15);
         }},
        {"date with TABs; a part that does not parse is kept", "Year\n2011\t7\tx\n",
         [](const Model&, const CoreSection& s) {
             EXPECT_EQ(s.nYear, 2011);
             EXPECT_EQ(s.nMonth, 7);
             EXPECT_EQ(s.nDay, 0);
         }},
        {"X-ray conditions", "Voltage\t30\tkV\t\nCurrent\t20\tmA\t\n",
         [](const Model&, const CoreSection& s) {
             EXPECT_EQ(S(s.szXrayConditions), "30 kV 20 mA");
             EXPECT_EQ(s.nVoltage, 30);
             EXPECT_EQ(s.nCurrent, 20);
         }},
        {"Voltage without its last TAB stores nothing", "Voltage\t30\tkV\n",
         [](const Model&, const CoreSection& s) {
             // The unit must be closed by a TAB; without it neither the text nor the number is
             // stored.
             EXPECT_EQ(S(s.szXrayConditions), "");
             EXPECT_EQ(s.nVoltage, 0);
         }},
        {"a line with two keys counts as the earlier", "Current and Voltage\t45\tkV\t\n",
         [](const Model&, const CoreSection& s) {
             // Earlier means the order in which the keys are tried, not their place in the line:
             // Current stands first, yet Voltage takes the 45.
             EXPECT_EQ(s.nVoltage, 45);
             EXPECT_EQ(s.nCurrent, 0);
         }},
        {"keys are case-sensitive", "voltage\t30\tkV\t\nCAMERA\t5\tcps\t\n",
         [](const Model&, const CoreSection& s) {
             EXPECT_EQ(s.nVoltage, 0);
             EXPECT_EQ(S(s.szCameraSignal), "");
         }},
        {"exposure", "Exposure\t500\tms\t\n",
         [](const Model&, const CoreSection& s) {
             EXPECT_EQ(s.nExposure, 500);
             EXPECT_EQ(S(s.szExposureUnit), "ms");
         }},
        {"step size before the camera line is ignored",
         "Step size\t100\tmicrons\t\ncamera signal\t1500\tcps\t\nStep size\t200\tmicrons\t\n"
         "Step size\t300\tmicrons\t\n",
         [](const Model&, const CoreSection& s) {
             // A step size counts once a camera line has been read and while the field is still
             // empty: 100 comes too soon, 200 is taken, 300 finds the field filled.
             EXPECT_EQ(S(s.szCameraSignal), "1500 cps");
             EXPECT_EQ(S(s.szStepSize), "200 microns");
         }},
        {"a camera value of 0 accepts no step size", "camera\t0\tcps\t\nStep size\t200\tmicrons\t\n",
         [](const Model&, const CoreSection& s) { EXPECT_EQ(S(s.szStepSize), ""); }},
        {"step size after Optical Start is the optical step",
         "camera\t9\tcps\t\nOptical Start\t10\t660\nStep size\t0.05\tmm\t\n",
         [](const Model& m, const CoreSection& s) {
             EXPECT_EQ(S(s.szStepSize), "");
             EXPECT_FLOAT_EQ(m.misc.fOpticalStepSize, 0.05f);
         }},
        {"a filled step size lets the line go on to later keys",
         "camera\t9\tcps\t\nStep size\t200\tmicrons\t\nStep size Tube\tW\t\n",
         [](const Model&, const CoreSection& s) {
             // With the field filled, Step size no longer claims the line, so the search goes on
             // and finds Tube in it.
             EXPECT_EQ(S(s.szStepSize), "200 microns");
             EXPECT_EQ(S(s.szTube), "W");
         }},
        {"XRF count time and conditions", "XRF exposure\t10\ts\t\nXRF volt\t30\tx\t0.5\n",
         [](const Model&, const CoreSection& s) {
             EXPECT_EQ(S(s.szCountTime), "10 s");
             EXPECT_EQ(S(s.szXrfConditions), "30 kV 0.5 mA");
         }},
        {"tube needs both TABs", "Tube\tMo\t\n",
         [](const Model&, const CoreSection& s) { EXPECT_EQ(S(s.szTube), "Mo"); }},
        {"tube without its second TAB", "Tube\tMo\n",
         [](const Model&, const CoreSection& s) { EXPECT_EQ(S(s.szTube), ""); }},
        {"start coordinates", "Start coordinate\t14.5\t1010.25\n",
         [](const Model& m, const CoreSection&) {
             EXPECT_FLOAT_EQ(m.misc.fXrfStartCoord, 14.5f);
             EXPECT_FLOAT_EQ(m.misc.fXrfEndCoord, 1010.25f);
         }},
        {"with one TAB only the end is set", "Start coordinate\t33\n",
         [](const Model& m, const CoreSection&) {
             // The start is read between the first two TABs, the end after the last one. A single
             // TAB is followed by the end alone.
             EXPECT_FLOAT_EQ(m.misc.fXrfStartCoord, 0.0f);
             EXPECT_FLOAT_EQ(m.misc.fXrfEndCoord, 33.0f);
         }},
        {"optical coordinates; more fields take the second and the last", "Optical Start\t2\t5\t1022\n",
         [](const Model& m, const CoreSection&) {
             EXPECT_FLOAT_EQ(m.misc.fOpticalStartCoord, 2.0f);
             EXPECT_FLOAT_EQ(m.misc.fOpticalEndCoord, 1022.0f);
         }},
        {"an Optical Start coordinate line is a Start coordinate line", "Optical Start coordinate\t2\t9\n",
         [](const Model& m, const CoreSection&) {
             EXPECT_FLOAT_EQ(m.misc.fXrfEndCoord, 9.0f);
             EXPECT_FLOAT_EQ(m.misc.fOpticalEndCoord, 0.0f);
         }},
        {"numbers that do not parse or overflow keep the earlier value",
         "Voltage\tabc\tkV\t\nStart coordinate\t1e50\tnan-ish\nCurrent\t99999999999\tmA\t\n",
         [](const Model& m, const CoreSection& s) {
             // The conditions text takes the characters as they stand, even abc. The number is
             // parsed separately: abc leaves 0, while 99999999999 ends at the largest 32-bit int.
             // 1e50 does not fit a float, so the start coordinate stays 0.
             EXPECT_EQ(s.nVoltage, 0);
             EXPECT_EQ(S(s.szXrayConditions), "abc kV 99999999999 mA");
             EXPECT_EQ(s.nCurrent, 2147483647);
             EXPECT_FLOAT_EQ(m.misc.fXrfStartCoord, 0.0f);
             EXPECT_FLOAT_EQ(m.misc.fXrfEndCoord, 0.0f);
         }},
        {"a step size beyond the scanner's range is not taken; a later one is",
         "camera\t9\tcps\t\nStep size\t125000000000\tmicrons\t\nStep size\t-5\tmicrons\t\n"
         "Step size\t100001\tmicrons\t\nStep size\t100000\tmicrons\t\n",
         [](const Model&, const CoreSection& s) { EXPECT_EQ(S(s.szStepSize), "100000 microns"); }},
        {"the smallest step is taken", "camera\t9\tcps\t\nStep size\t1\tmicrons\t\n",
         [](const Model&, const CoreSection& s) { EXPECT_EQ(S(s.szStepSize), "1 microns"); }},
        {"coordinates beyond the scanner's track are not stored",
         "Start coordinate\t1e11\t2147483520\nOptical Start\t-100001\t100000\n",
         [](const Model& m, const CoreSection&) {
             // The two values of a line are judged separately: -100001 is refused, while 100000,
             // on the limit, is stored as the end.
             EXPECT_FLOAT_EQ(m.misc.fXrfStartCoord, 0.0f);
             EXPECT_FLOAT_EQ(m.misc.fXrfEndCoord, 0.0f);
             EXPECT_FLOAT_EQ(m.misc.fOpticalStartCoord, 0.0f);
             EXPECT_FLOAT_EQ(m.misc.fOpticalEndCoord, 100000.0f);
         }},
        {"CR, LF and runs of them all end lines", "Tube\tA\t\r\r\n\n\rExposure\t7\tms\t\rYear\r\r2001 2 3",
         [](const Model&, const CoreSection& s) {
             // Empty lines are skipped, so the date still counts as the line after Year although
             // two CRs stand between them.
             EXPECT_EQ(S(s.szTube), "A");
             EXPECT_EQ(s.nExposure, 7);
             EXPECT_EQ(s.nYear, 2001);
             EXPECT_EQ(s.nDay, 3);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Built inside the loop to clear the model, so that no field of an earlier case can
        // satisfy this one.
        DetailsRead d;
        EXPECT_EQ(d.Read(c.text), 1);
        EXPECT_TRUE(d.ui.messages.empty());
        c.check(d.m, d.s);
    }
}

TEST(CoreDetails, ReadingAgainKeepsOneExposureUnitAndClearsTheStepSize) {
    DetailsRead d;
    d.Write("camera\t5\tcps\t\nExposure\t500\tms\t\nStep size\t200\tmicrons\t\n");
    ASSERT_EQ(ReadCoreDetails(d.m, d.ui), 1);
    EXPECT_EQ(S(d.s.szStepSize), "200 microns");
    d.m.misc.fOpticalEndCoord = 99;
    // The model is not cleared between the two reads, so the reader itself has to reset the step
    // size and the optical end. The exposure unit must be replaced, since appending to it would
    // give msms.
    d.Write("camera\t5\tcps\t\nExposure\t500\tms\t\n");
    ASSERT_EQ(ReadCoreDetails(d.m, d.ui), 1);
    EXPECT_EQ(S(d.s.szExposureUnit), "ms");
    EXPECT_EQ(S(d.s.szStepSize), "");
    EXPECT_EQ(d.m.misc.fOpticalEndCoord, 0.0f);
}

// The optical coordinates span the photograph's height, which gives rows per mm; data start and
// total length then select the rows. In the first case 520 rows / (660 - 10) mm is 0.8 rows per
// mm, the first row is (60 - 10) * 0.8 = 40 and the last is 40 + 500 * 0.8 = 440.
TEST(CoreDetails, OpticalRowWindow) {
    struct Case {
        const char* name;
        const char* line;
        float dataStart, totalLength;
        int height, firstRowBefore;
        int firstRow, lastRow;
    } cases[] = {
        {"the worked example", "Optical Start\t10.0\t660.0", 60, 500, 520, 0, 40, 440},
        {"data start before the photograph keeps the first row", "Optical Start\t10\t660", 5, 500, 520, 7, 7,
         407},
        {"the last row is held inside the image", "Optical Start\t10\t660", 60, 900, 520, 0, 40, 519},
        {"a data start beyond the photograph stays inside it", "Optical Start\t10\t660", 5000, 10, 520, 0,
         519, 519},
        {"span zero leaves the rows", "Optical Start\t10\t10", 60, 500, 520, 3, 3, 99},
        {"negative span leaves the rows", "Optical Start\t100\t10", 60, 500, 520, 3, 3, 99},
        {"no section length leaves the rows", "Optical Start\t10\t660", 60, 0, 520, 3, 3, 99},
        {"no end coordinate leaves the rows", "Optical Start\t10\t0", 60, 500, 520, 3, 3, 99},
        {"no photograph leaves the rows", "Optical Start\t10\t660", 60, 500, 0, 3, 3, 99},
        {"a huge coordinate leaves the rows", "Optical Start\t-3e38\t3e38", 60, 3e38f, 520, 3, 3, 99},
    };
    // A data start of 5 lies before the photograph's 10, so the first row 7 is kept and the last
    // is 7 + 400 = 407. A length of 900 would end at 40 + 720 = 760 and is held at 519, the last
    // of 520 rows.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DetailsRead d;
        OpticalImage& o = *d.m.pCurOptical;
        // These values must be in place before Read, because the window is worked out while the
        // document is read. The last row of 99 is a marker: rows that are left alone still show
        // it.
        o.nHeight = c.height;
        o.nFirstRow = c.firstRowBefore;
        o.nLastRow = 99;
        d.s.fDataStart = c.dataStart;
        d.m.display.fTotalLength = c.totalLength;
        ASSERT_EQ(d.Read(std::string(c.line) + "\n"), 1);
        EXPECT_EQ(o.nFirstRow, c.firstRow);
        EXPECT_EQ(o.nLastRow, c.lastRow);
    }
}

TEST(CoreDetails, OnlyTheFirst8192BytesAreRead) {
    // The newline, Tube, W and two TABs take 8 bytes, so after 8184 spaces the closing TAB is the
    // last byte read. The Exposure line lies wholly beyond the limit.
    std::string text(8184, ' ');
    text += "\nTube\tW\t";  // ends at byte 8192 with its second TAB
    ASSERT_EQ(text.size(), 8192u);
    text += "\nExposure\t500\tms\t\n";
    DetailsRead d;
    ASSERT_EQ(d.Read(text), 1);
    EXPECT_EQ(S(d.s.szTube), "W");
    EXPECT_EQ(d.s.nExposure, 0);
}

TEST(CoreDetails, AMissingFileWarnsAndSetsTheDefaults) {
    DetailsRead d;
    SetText(d.s.szCoreNo, "C1");
    SetText(d.s.szSectionTitle, "old");
    // The default section title is this index plus one, so 2 gives 3 and replaces the old title.
    // The core number is kept, but not copied to the main title as a successful read would do.
    d.m.display.nCurSection = 2;
    EXPECT_EQ(ReadCoreDetails(d.m, d.ui), 0);
    ASSERT_EQ(d.ui.messages.size(), 1u);
    EXPECT_EQ(d.ui.messages[0].text,
              "Warning - the file 'document.txt' containing the Core details was not found");
    EXPECT_EQ(d.ui.messages[0].uType, MB_ICONINFORMATION | MB_OK);
    EXPECT_EQ(d.ui.messages[0].caption, kSystemCaption);
    EXPECT_EQ(d.s.nYear, 2000);
    EXPECT_EQ(d.s.nMonth, 1);
    EXPECT_EQ(d.s.nDay, 1);
    EXPECT_EQ(S(d.s.szSectionTitle), "3");
    EXPECT_EQ(S(d.s.szCoreNo), "C1");
    EXPECT_EQ(S(d.m.display.szMainTitle), "");
    EXPECT_EQ(d.ui.invalidations, 1);

    // A folder named document.txt cannot be read either.
    DetailsRead e;
    // Building e has cleared the model it shares with d, so the section index is 0 again and the
    // title becomes 1. On Linux a directory can be opened for reading and fails at the read
    // itself, so a check of the open alone would miss it.
    ASSERT_EQ(mkdir(e.dir.file("document.txt").c_str(), 0700), 0);
    EXPECT_EQ(ReadCoreDetails(e.m, e.ui), 0);
    EXPECT_EQ(S(e.s.szSectionTitle), "1");
}

TEST(CoreDetails, LongLinesAndFieldsAreCutAtTheirCapacity) {
    DetailsRead d;
    const std::string user(100, 'u');
    // The run line is cut to 255 characters: its last field is what is left
    // of the user, cut to the field's capacity.
    std::string longLine = "ST\tCORE\t3\t" + user + std::string(3000, 'x') + "\tEND";
    // In the Voltage and Tube lines the part that matters lies beyond the cut: the key after 3000
    // y, the closing TAB after 300 t. The camera text would be 82 characters, the 1, a space and
    // 80 c.
    std::string text = "Station\n" + longLine + "\n" + std::string(3000, 'y') + "Voltage\t1\tkV\t\n" +
                       "Tube\t" + std::string(300, 't') + "\t\n" + "camera\t1\t" + std::string(80, 'c') +
                       "\t\n";
    ASSERT_EQ(d.Read(text), 1);
    // The first three fields use 10 characters, which leaves 245 for the user. The TAB and END
    // behind it are lost; had they survived, the fields would have shifted by one.
    EXPECT_EQ(S(d.s.szUser), std::string(31, 'u'));
    EXPECT_EQ(S(d.s.szSectionTitle), "3");
    EXPECT_EQ(S(d.s.szCoreNo), "CORE");
    EXPECT_EQ(S(d.s.szStation), "ST");
    EXPECT_EQ(d.s.nVoltage, 0);
    EXPECT_EQ(S(d.s.szTube), "");  // its second TAB lies beyond the line's capacity
    EXPECT_EQ(TextLength(d.s.szCameraSignal), kLongTextChars);

    DetailsRead e;
    ASSERT_EQ(e.Read("Station\nST\t" + std::string(200, 'K') + "\t3\t" + user + "\n"), 1);
    EXPECT_EQ(TextLength(e.s.szUser), kShortTextChars);
    EXPECT_EQ(S(e.s.szCoreNo), std::string(63, 'K'));
    EXPECT_EQ(S(e.m.display.szMainTitle), std::string(31, 'K'));
    EXPECT_EQ(e.m.display.rcMainTitle.left, 0);
    EXPECT_EQ(e.m.display.nMainTitleFontSize, 11);
}

// A document is UTF-8 when its bytes are, else the Windows-1252 of a scanner
// PC; either way the fields hold UTF-8.
TEST(CoreDetails, TheDocumentIsReadAsUtf8OrWindows1252) {
    const struct {
        const char* what;
        std::string core, user, tube;  // the document's bytes
        std::string coreText, userText, tubeText;
    } cases[] = {
        {"UTF-8", "K\xC3\xA4rn-\xE2\x80\xB0", "\xC3\x85sa", "\xE4\xB8\xAD", "K\xC3\xA4rn-\xE2\x80\xB0",
         "\xC3\x85sa", "\xE4\xB8\xAD"},
        {"Windows-1252", "K\xE4rn-\x89", "\xC5sa", "M\xFCller", "K\xC3\xA4rn-\xE2\x80\xB0", "\xC3\x85sa",
         "M\xC3\xBCller"},
        // One byte that is no UTF-8 makes the whole file Windows-1252.
        {"UTF-8 with a stray byte", "K\xC3\xA4rn", "\xC3\x85sa\xFF", "W", "K\xC3\x83\xC2\xA4rn",
         "\xC3\x83\xE2\x80\xA6sa\xC3\xBF", "W"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        DetailsRead d;
        // The encoding is decided once for the whole file. In the third case the FF in the user
        // name also forces the core number, valid UTF-8 by itself, through the conversion, so its
        // bytes C3 A4 become C3 83 C2 A4.
        ASSERT_EQ(d.Read("Station\nST\t" + c.core + "\t3\t" + c.user + "\nTube\t" + c.tube + "\t\n"), 1);
        EXPECT_EQ(S(d.s.szCoreNo), c.coreText);
        EXPECT_EQ(S(d.s.szUser), c.userText);
        EXPECT_EQ(S(d.s.szTube), c.tubeText);
        EXPECT_EQ(S(d.m.display.szMainTitle), c.coreText);
    }
}

// The 8192-byte read limit may fall inside a character: the text is still
// UTF-8, and a field cut at its capacity keeps whole characters.
TEST(CoreDetails, Utf8CutByTheReadLimitOrAFieldStaysUtf8) {
    // 70 characters of two bytes exceed the core number's 63, and counting bytes instead of
    // characters would keep too few. The run line is 153 bytes long, so the cut at 255 plays no
    // part.
    std::string umlauts;
    for (int i = 0; i < 70; ++i) umlauts += "\xC3\xA4";
    std::string text = "Station\nST\t" + umlauts + "\t3\tM\xC3\xBCller\n";
    // One byte is left before the limit, so the last character is read without its second byte.
    // Taking that incomplete end for invalid UTF-8 would convert the whole document as
    // Windows-1252 and garble the user name.
    text += std::string(8191 - text.size(), ' ');
    text += "\xC3\xA4 and more";  // "ä" spans bytes 8191 and 8192
    DetailsRead d;
    ASSERT_EQ(d.Read(text), 1);
    EXPECT_EQ(S(d.s.szUser), "M\xC3\xBCller");
    EXPECT_EQ(Utf8Length(d.s.szCoreNo), kLongTextChars);
    EXPECT_EQ(S(d.s.szCoreNo), umlauts.substr(0, 2 * kLongTextChars));
    EXPECT_EQ(Utf8Length(d.m.display.szMainTitle), kShortTextChars);
}

TEST(CoreDetails, BinaryBytesDoNotStopTheReading) {
    DetailsRead d;
    std::string text = "\x01\xff\xfe";
    // Appended as a string of its own, because appending a literal would stop at the zero byte.
    text += std::string(1, '\0');
    // The literal is split after the second escape because a hex escape takes in the hex digits
    // that follow, and the E of Exposure is one.
    text +=
        "Tube\tW\t\n\x80\x81"
        "Exposure\t5\tms\t";
    text += std::string(1, '\0');
    text += "Year\n\xff";
    ASSERT_EQ(d.Read(text), 1);
    EXPECT_EQ(S(d.s.szTube), "W");
    EXPECT_EQ(d.s.nExposure, 5);
    EXPECT_EQ(d.s.nYear, 0);
}

TEST(CoreDetails, EmptyFile) {
    DetailsRead d;
    SetText(d.s.szCoreNo, "C5");
    // An empty file counts as read: there is no warning, and the main title is taken from the core
    // number already in the model.
    EXPECT_EQ(d.Read(""), 1);
    EXPECT_TRUE(d.ui.messages.empty());
    EXPECT_EQ(S(d.m.display.szMainTitle), "C5");
}

TEST(CoreDetails, TheSampleSectionsDocument) {
    sample::Options o;
    o.writeOptical = o.writeRadiograph = o.writeRaw = false;
    DetailsRead d;
    // d must exist before this call, since it provides the folder. The document is then read by
    // calling ReadCoreDetails directly, because d.Read would write over it.
    ASSERT_TRUE(sample::WriteSection(d.dir.path(), o));
    const sample::Geometry g = sample::MakeGeometry(o);
    ASSERT_EQ(ReadCoreDetails(d.m, d.ui), 1);
    const CoreSection& s = d.s;
    EXPECT_EQ(S(s.szStation), o.station);
    EXPECT_EQ(S(s.szCoreNo), o.coreNo);
    EXPECT_EQ(S(s.szSectionTitle), o.section);
    EXPECT_EQ(S(s.szUser), o.user);
    EXPECT_EQ(s.nYear, o.year);
    EXPECT_EQ(s.nMonth, o.month);
    EXPECT_EQ(s.nDay, o.day);
    EXPECT_EQ(S(s.szTube), "Mo");
    EXPECT_EQ(S(s.szXrayConditions), "30 kV 20 mA");
    EXPECT_EQ(s.nExposure, 500);
    EXPECT_EQ(S(s.szExposureUnit), "ms");
    EXPECT_EQ(S(s.szCameraSignal), "41250 cps");
    EXPECT_EQ(S(s.szStepSize), std::to_string(o.stepMicrons) + " microns");
    EXPECT_EQ(S(s.szCountTime), "10 s");
    EXPECT_EQ(S(s.szXrfConditions), "30 kV 45 mA");
    EXPECT_FLOAT_EQ(d.m.misc.fXrfStartCoord, float(g.xrfStart));
    EXPECT_FLOAT_EQ(d.m.misc.fXrfEndCoord, float(g.xrfEnd));
    EXPECT_FLOAT_EQ(d.m.misc.fOpticalStartCoord, float(g.opticalStart));
    EXPECT_FLOAT_EQ(d.m.misc.fOpticalEndCoord, float(g.opticalEnd));
    EXPECT_EQ(S(d.m.display.szMainTitle), o.coreNo);
}

}  // namespace
