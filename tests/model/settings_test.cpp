#include "model/settings.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <memory>

#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

uint32_t Le32(const std::vector<uint8_t>& b, int off) {
    return uint32_t(b[off]) | (uint32_t(b[off + 1]) << 8) | (uint32_t(b[off + 2]) << 16) |
           (uint32_t(b[off + 3]) << 24);
}

// Writes the files of a first run (model not yet cleared) into a folder.
void WriteFirstRunFiles(const std::string& folder) {
    auto m = std::make_unique<Model>();
    SetFirstRunDefaults(m->defaults);
    WriteSettings(*m, folder);
}

}  // namespace

// Each named field is encoded at its offset: distinct values per field, read
// back from the byte image.
TEST(DefaultsLayout, EveryFieldAtItsOffset) {
    DefaultsRecord r;
    SetText(r.szLastFolder, "C:/cores/A1");
    r.crBackground = 0x01020304;
    r.crAxis = 0x05060708;
    r.crText = 0x0a0b0c0d;
    r.crSpare1 = 0x11;
    r.crSpare2 = 0x12;
    r.crShadedRegion = 0x13;
    r.crHighlightRegion = 0x14;
    r.crHorizontalLines = 0x15;
    r.crVerticalLines = 0x16;
    for (int i = 0; i < kMaxPlots; ++i) {
        r.bPlotRatio[i] = 100 + i;
        r.nPlotElement[i] = 200 + i;
        r.nPlotDivisor[i] = 300 + i;
        r.nPlotSmooth[i] = 400 + i;
        r.nPlotNorm[i] = 500 + i;
        r.nPlotMode[i] = -600 - i;
        r.crPlot[i] = 0x700 + i;
    }
    r.bDisplayRadiographData = 21;
    r.bCorrectCameraSignal = 22;
    r.bCorrectCountTime = 23;
    r.bShowWarnings = 24;
    r.nFontElementNames = 31;
    r.nFontHorizontalScale = 32;
    r.nFontDepthValues = 33;
    r.bCountsPerSecond = 34;
    r.nWindowX = -41;
    r.nWindowY = 42;
    r.nWindowWidth = 43;
    r.nWindowHeight = 44;
    r.nMarginLeft = 51;
    r.nMarginRight = -52;
    r.nMarginTop = 53;
    r.nMarginBottom = 54;
    r.nChecksum = 0xCAFE;

    std::vector<uint8_t> b(kDefaultsSize);
    EncodeDefaults(r, b.data());
    EXPECT_EQ(std::string(reinterpret_cast<char*>(b.data())), "C:/cores/A1");
    const std::vector<std::pair<int, uint32_t>> words = {
        {576, 0x01020304}, {580, 0x05060708}, {584, 0x0a0b0c0d}, {588, 0x11}, {592, 0x12},
        {596, 0x13},       {600, 0x14},       {604, 0x15},       {608, 0x16}, {612, 100},
        {648, 109},        {652, 21},         {656, 22},         {660, 23},   {668, 24},
        {672, 200},        {708, 209},        {712, 300},        {752, 400},  {788, 409},
        {800, 31},         {804, 32},         {808, 33},         {812, 500},  {848, 509},
        {860, uint32_t(-600)}, {896, uint32_t(-609)}, {900, 0x700}, {936, 0x709}, {940, 34},
        {976, uint32_t(-41)}, {980, 42},      {984, 43},         {988, 44},   {1012, 0xCAFE}};
    for (auto [off, v] : words) EXPECT_EQ(Le32(b, off), v) << "offset " << off;
    EXPECT_EQ(b[1000] | (b[1001] << 8), 51);
    EXPECT_EQ(int16_t(b[1002] | (b[1003] << 8)), -52);
    EXPECT_EQ(b[1004] | (b[1005] << 8), 53);
    EXPECT_EQ(b[1006] | (b[1007] << 8), 54);

    DefaultsRecord back;
    DecodeDefaults(b.data(), back);
    std::vector<uint8_t> again(kDefaultsSize);
    EncodeDefaults(back, again.data());
    EXPECT_EQ(again, b);
}

TEST(DefaultsLayout, ReservedBytesAreCarriedThrough) {
    std::vector<uint8_t> b(kDefaultsSize, 0);
    for (int off : {256, 400, 575, 664, 667, 792, 799}) b[off] = uint8_t(off & 0xFF) | 1;
    DefaultsRecord r;
    DecodeDefaults(b.data(), r);
    std::vector<uint8_t> out(kDefaultsSize);
    EncodeDefaults(r, out.data());
    EXPECT_EQ(out, b);
}

TEST(MiscDataLayout, NamedFieldsAndCarriedBytes) {
    MiscDataBlock blk;
    blk.image[20] = 0x5A;
    blk.image[75455] = 0xA5;
    blk.bShowRadiograph = 1;
    blk.bShowOptical = 2;
    blk.bShowCoreName = 3;
    blk.bShowSectionName = 4;
    blk.fXrfStartCoord = 1.5f;
    blk.fXrfEndCoord = 2.5f;
    blk.fOpticalStartCoord = 3.5f;
    blk.fOpticalEndCoord = 4.5f;
    blk.fOpticalStepSize = 0.25f;
    blk.nRowsPerDataPoint = 10;
    blk.nLinesPerColumn = 1;
    std::vector<uint8_t> b(kMiscDataSize);
    EncodeMiscData(blk, b.data());
    EXPECT_EQ(Le32(b, 0), 1u);
    EXPECT_EQ(Le32(b, 12), 4u);
    EXPECT_EQ(Le32(b, 73180), 0x3FC00000u);  // 1.5f
    EXPECT_EQ(Le32(b, 73196), 0x3E800000u);  // 0.25f
    EXPECT_EQ(Le32(b, 73524), 10u);
    EXPECT_EQ(Le32(b, 73528), 1u);
    EXPECT_EQ(b[20], 0x5A);
    EXPECT_EQ(b[75455], 0xA5);
    MiscDataBlock back;
    DecodeMiscData(b.data(), back);
    EXPECT_EQ(back.fOpticalEndCoord, 4.5f);
    EXPECT_EQ(back.nLinesPerColumn, 1);
}

TEST(DefaultsChecksum, LowNibbleSumRules) {
    std::vector<uint8_t> ff(kDefaultsSize, 0xFF);
    EXPECT_EQ(ChecksumBytes(ff.data()), 15180u);

    DefaultsRecord r;
    SetFirstRunDefaults(r);
    std::vector<uint8_t> b(kDefaultsSize);
    EncodeDefaults(r, b.data());
    const uint32_t sum = ChecksumBytes(b.data());
    EXPECT_EQ(sum, r.nChecksum);
    b[kChecksumOffset] ^= 0xFF;  // the stored checksum is not part of its own sum
    EXPECT_EQ(ChecksumBytes(b.data()), sum);
}

TEST(ReadSettings, FirstRunFilesReadBack) {
    TempDir dir;
    WriteFirstRunFiles(dir.path());
    EXPECT_EQ(ReadBytes(dir.file("defaults.def")).size(), 1016u);
    EXPECT_EQ(ReadBytes(dir.file("elements.def")), std::vector<uint8_t>(320, 0));
    EXPECT_EQ(ReadBytes(dir.file("miscdata.def")), std::vector<uint8_t>(75456, 0));

    auto m = NewClearedModel();
    FakeUi ui;
    EXPECT_EQ(ReadSettings(*m, ui, dir.path()), 1);
    EXPECT_TRUE(ui.messages.empty());
    EXPECT_EQ(m->defaults.nWindowWidth, 1000);
    EXPECT_EQ(m->defaults.crAxis, MakeColour(0, 0, 255));
    EXPECT_EQ(m->defaults.nMarginLeft, 7);
    EXPECT_EQ(m->misc.bShowCoreName, 0);  // a whole miscdata.def is taken as it is
}

// Damaged defaults.def: the right message, nothing written.
TEST(ReadSettings, DamagedOrMissingDefaultsRefused) {
    struct Case {
        const char* name;
        int truncateTo;     // -1: keep length
        int flipOffset;     // -1: no change
        uint8_t flipMask;
        bool remove;
        int expected;
        const char* message;
    };
    const Case cases[] = {
        {"short file", 1015, -1, 0, false, 0, "Error reading defaults file: - 'defaults.def'"},
        {"empty file", 0, -1, 0, false, 0, "Error reading defaults file: - 'defaults.def'"},
        {"low nibble changed", -1, 700, 0x01, false, 0, "Error reading defaults file: - 'defaults.def'"},
        {"high nibble changed", -1, 700, 0x10, false, 1, nullptr},
        {"missing", -1, -1, 0, true, 0, "Could not open defaults file: - 'defaults.def'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFirstRunFiles(dir.path());
        std::vector<uint8_t> d = ReadBytes(dir.file("defaults.def"));
        if (c.truncateTo >= 0) d.resize(c.truncateTo);
        if (c.flipOffset >= 0) d[c.flipOffset] ^= c.flipMask;
        WriteBytes(dir.file("defaults.def"), d);
        if (c.remove) std::remove(dir.file("defaults.def").c_str());

        auto m = NewClearedModel();
        FakeUi ui;
        EXPECT_EQ(ReadSettings(*m, ui, dir.path()), c.expected);
        if (c.message) {
            ASSERT_EQ(ui.messages.size(), 1u);
            EXPECT_EQ(ui.messages[0].text, c.message);
            EXPECT_EQ(ui.messages[0].uType & MB_ICONMASK, MB_ICONHAND);
            EXPECT_FALSE(ui.messages[0].caption.empty());
        } else {
            EXPECT_TRUE(ui.messages.empty());
        }
    }
}

TEST(ReadSettings, LongerDefaultsFileAccepted) {
    TempDir dir;
    WriteFirstRunFiles(dir.path());
    std::vector<uint8_t> d = ReadBytes(dir.file("defaults.def"));
    d.resize(2000, 0x77);
    WriteBytes(dir.file("defaults.def"), d);
    auto m = NewClearedModel();
    FakeUi ui;
    EXPECT_EQ(ReadSettings(*m, ui, dir.path()), 1);
}

TEST(ReadSettings, FontSizesBelowSixAreReplaced) {
    TempDir dir;
    auto w = NewClearedModel();
    SetFirstRunDefaults(w->defaults);
    w->defaults.nFontElementNames = 5;
    w->defaults.nFontHorizontalScale = 6;
    w->defaults.nFontDepthValues = -3;
    WriteSettings(*w, dir.path());

    auto m = NewClearedModel();
    FakeUi ui;
    ASSERT_EQ(ReadSettings(*m, ui, dir.path()), 1);
    EXPECT_EQ(m->defaults.nFontElementNames, 11);
    EXPECT_EQ(m->defaults.nFontHorizontalScale, 6);
    EXPECT_EQ(m->defaults.nFontDepthValues, 8);
}

TEST(ReadSettings, MissingOrShortOptionalFiles) {
    TempDir dir;
    WriteFirstRunFiles(dir.path());
    std::remove(dir.file("elements.def").c_str());
    std::vector<uint8_t> misc(100, 0);
    misc[20] = 9;
    WriteBytes(dir.file("miscdata.def"), misc);

    auto m = NewClearedModel();
    m->misc.nLinesPerColumn = 2;
    FakeUi ui;
    ASSERT_EQ(ReadSettings(*m, ui, dir.path()), 1);
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(m->elements.elementEntry[i * 16], 1);
        EXPECT_EQ(m->elements.elementEntry[i * 16 + 1], 0);
    }
    EXPECT_EQ(m->misc.bShowRadiograph, 1);
    EXPECT_EQ(m->misc.bShowOptical, 1);
    EXPECT_EQ(m->misc.bShowCoreName, 1);
    EXPECT_EQ(m->misc.bShowSectionName, 1);
    EXPECT_EQ(m->misc.image[20], 9);           // what the short file delivered
    EXPECT_EQ(m->misc.nLinesPerColumn, 2);    // beyond it: as it was

    std::remove(dir.file("miscdata.def").c_str());
    auto m2 = NewClearedModel();
    ASSERT_EQ(ReadSettings(*m2, ui, dir.path()), 1);
    EXPECT_EQ(m2->misc.bShowSectionName, 1);
}

// A write that fails part-way (the file size limit stands in for a full disk
// or a crash) leaves the previous defaults.def whole.
TEST(WriteSettings, FailedWriteLeavesOldFileWhole) {
    TempDir dir;
    WriteFirstRunFiles(dir.path());
    const std::vector<uint8_t> before = ReadBytes(dir.file("defaults.def"));

    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        std::signal(SIGXFSZ, SIG_IGN);
        rlimit lim{500, 500};
        setrlimit(RLIMIT_FSIZE, &lim);
        Model m;
        if (!AllocateModel(m)) _exit(2);
        ClearModel(m);
        SetFirstRunDefaults(m.defaults);
        m.defaults.nWindowX = 300;
        WriteSettings(m, dir.path());
        _exit(0);
    }
    int status = 0;
    waitpid(pid, &status, 0);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(ReadBytes(dir.file("defaults.def")), before);
    EXPECT_EQ(ReadBytes(dir.file("miscdata.def")).size(), 75456u);
    EXPECT_FALSE(FileExists(dir.file("defaults.def.tmp")));
    auto m = NewClearedModel();
    FakeUi ui;
    EXPECT_EQ(ReadSettings(*m, ui, dir.path()), 1);
}
