/*
 * Checks how the settings are stored in defaults.def, elements.def and miscdata.def, and how they
 * are read back. The layout tests work on byte buffers alone and fix the offset of fields, the
 * bytes carried through unchanged and the checksum. The file tests put a set of first-run files
 * into a temporary folder, damage or replace something, then call ReadSettings or WriteSettings
 * and look at the result, the model and the files left behind. Where file permissions matter the
 * call runs in a child process without root's rights, so only an exit code and the files
 * themselves come back to the test.
 */
#include "model/settings.h"

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <limits>
#include <memory>

#include "test_support.h"

namespace {

// True when no write left its hidden temporary (".~PID-name") in the folder.
bool NoTemporaries(const std::string& folder) {
    // With the start position 0, rfind can match only at the very beginning of the name, so this
    // is a plain prefix test.
    for (const auto& e : std::filesystem::directory_iterator(folder))
        if (e.path().filename().string().rfind(".~", 0) == 0) return false;
    return true;
}

// Builds the number byte by byte, lowest byte first, so the result does not depend on the byte
// order of the machine. The caller must keep off + 3 inside the buffer.
uint32_t Le32(const std::vector<uint8_t>& b, int off) {
    return uint32_t(b[off]) | (uint32_t(b[off + 1]) << 8) | (uint32_t(b[off + 2]) << 16) |
           (uint32_t(b[off + 3]) << 24);
}

// Writes the files of a first run (model not yet cleared) into a folder.
void WriteFirstRunFiles(const std::string& folder) {
    // The elements and misc blocks of a new Model are still zero here, so elements.def and
    // miscdata.def are written as zeros; only the defaults are filled in.
    auto m = std::make_unique<Model>();
    SetFirstRunDefaults(m->defaults);
    WriteSettings(*m, folder);
}

// The usual number of user nobody on Linux; it also serves as the group number.
constexpr uid_t kNobody = 65534;

// The superuser reads and writes any file whatever its mode, so file-mode
// cases run their action in a child process as user nobody when the tests
// run as root. Returns the child's exit code (-1 when it did not exit).
int RunAsUnprivileged(const std::function<int()>& action) {
    const pid_t pid = fork();
    if (pid < 0) return -1;
    if (pid == 0) {
        // The order matters: once setuid has given up root, the process may no longer change its
        // groups. Exit code 99 keeps a failed switch apart from the small codes the actions
        // return.
        if (geteuid() == 0 && (setgroups(0, nullptr) != 0 || setgid(kNobody) != 0 || setuid(kNobody) != 0))
            _exit(99);
        // _exit ends the child at once, without running the exit handlers or flushing the stdio
        // buffers it inherited from the test process. A failed expectation inside the action would
        // stay in the child, so the action has to report through its return value.
        _exit(action());
    }
    int status = 0;
    waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and gives -1, which none of the expected outcomes
    // equals.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Makes a file or folder belong to the user RunAsUnprivileged runs as.
void GiveToRunner(const std::string& path) {
    // Without root the files already belong to the user that runs the action, so there is nothing
    // to hand over.
    if (geteuid() == 0) {
        // lchown changes a symlink itself; chown would follow it and change the target instead.
        ASSERT_EQ(lchown(path.c_str(), kNobody, kNobody), 0) << path;
    }
}

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    stat(path.c_str(), &st);
    // The mask drops the file type and keeps the permission bits with setuid, setgid and sticky,
    // so the result compares directly with a value such as 0640.
    return st.st_mode & 07777;
}

// Settings whose defaults.def differs from the first-run one in nWindowX.
int WriteChangedSettings(const std::string& folder) {
    auto m = std::make_unique<Model>();
    SetFirstRunDefaults(m->defaults);
    // The first-run value is 5, so a stored 300 tells that the new file arrived and a stored 5
    // that the old one stayed.
    m->defaults.nWindowX = 300;
    WriteSettings(*m, folder);
    // Returns 0 whether or not the settings could be written; the caller judges that by the files.
    return 0;
}

// Decodes the file directly and not through ReadSettings, so it shows the stored number before any
// bounding and works for a file in another folder. A file that is not exactly kDefaultsSize long
// gives -1.
int32_t StoredWindowX(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    if (b.size() != std::size_t(kDefaultsSize)) return -1;
    DefaultsRecord d;
    DecodeDefaults(b.data(), d);
    return d.nWindowX;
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
    // Each array gets a hundred of its own, so a value found at the wrong offset shows which field
    // and which plot it came from. The modes are negative to prove that the sign survives.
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
    // Arrays are checked at their first and, for most, at their last element: nPlotElement starts
    // at 672 and its tenth entry lies at 672 + 9 * 4 = 708.
    const std::vector<std::pair<int, uint32_t>> words = {{576, 0x01020304},
                                                         {580, 0x05060708},
                                                         {584, 0x0a0b0c0d},
                                                         {588, 0x11},
                                                         {592, 0x12},
                                                         {596, 0x13},
                                                         {600, 0x14},
                                                         {604, 0x15},
                                                         {608, 0x16},
                                                         {612, 100},
                                                         {648, 109},
                                                         {652, 21},
                                                         {656, 22},
                                                         {660, 23},
                                                         {668, 24},
                                                         {672, 200},
                                                         {708, 209},
                                                         {712, 300},
                                                         {752, 400},
                                                         {788, 409},
                                                         {800, 31},
                                                         {804, 32},
                                                         {808, 33},
                                                         {812, 500},
                                                         {848, 509},
                                                         {860, uint32_t(-600)},
                                                         {896, uint32_t(-609)},
                                                         {900, 0x700},
                                                         {936, 0x709},
                                                         {940, 34},
                                                         {976, uint32_t(-41)},
                                                         {980, 42},
                                                         {984, 43},
                                                         {988, 44},
                                                         {1012, 0xCAFE}};
    for (auto [off, v] : words) EXPECT_EQ(Le32(b, off), v) << "offset " << off;
    // The margins are 16-bit fields packed two bytes apart, so they are put together from two
    // bytes; the cast to int16_t in the next check brings back the sign of -52.
    EXPECT_EQ(b[1000] | (b[1001] << 8), 51);
    EXPECT_EQ(int16_t(b[1002] | (b[1003] << 8)), -52);
    EXPECT_EQ(b[1004] | (b[1005] << 8), 53);
    EXPECT_EQ(b[1006] | (b[1007] << 8), 54);

    // Decoding and encoding again must give the same bytes, which also covers the array elements
    // in between that the table above does not list.
    DefaultsRecord back;
    DecodeDefaults(b.data(), back);
    std::vector<uint8_t> again(kDefaultsSize);
    EncodeDefaults(back, again.data());
    EXPECT_EQ(again, b);
}

// Bytes that belong to no named field must come out of a decode and encode as they went in, so
// that rewriting a file does not lose them.
TEST(DefaultsLayout, ReservedBytesAreCarriedThrough) {
    std::vector<uint8_t> b(kDefaultsSize, 0);
    // The | 1 keeps the marker from being zero: offset 256 has the low byte 0 and gets 1, offset
    // 400 gets 0x91. Offsets 664 to 667, for example, lie between the fields at 660 and 668.
    for (int off : {256, 400, 575, 664, 667, 792, 799}) b[off] = uint8_t(off & 0xFF) | 1;
    DefaultsRecord r;
    DecodeDefaults(b.data(), r);
    std::vector<uint8_t> out(kDefaultsSize);
    EncodeDefaults(r, out.data());
    EXPECT_EQ(out, b);
}

// Here image stands for the whole record, indexed by file offset, and the named fields are laid
// over it when encoding.
TEST(MiscDataLayout, NamedFieldsAndCarriedBytes) {
    MiscDataBlock blk;
    // Neither offset belongs to a named field: 20 comes after the four flags, which end at byte
    // 15, and 75455 is the last byte of the record.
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
    // The offset of this field is not checked above, so its return trip is what shows that both
    // directions agree on it.
    EXPECT_EQ(back.fOpticalEndCoord, 4.5f);
    EXPECT_EQ(back.nLinesPerColumn, 1);
}

// The checksum adds the low nibble of each byte ahead of the stored checksum, which starts at
// 1012: with 0xFF throughout that is 1012 * 15 = 15180.
TEST(DefaultsChecksum, LowNibbleSumRules) {
    std::vector<uint8_t> ff(kDefaultsSize, 0xFF);
    EXPECT_EQ(ChecksumBytes(ff.data()), 15180u);

    DefaultsRecord r;
    SetFirstRunDefaults(r);
    std::vector<uint8_t> b(kDefaultsSize);
    EncodeDefaults(r, b.data());
    const uint32_t sum = ChecksumBytes(b.data());
    // SetFirstRunDefaults must therefore fill in nChecksum as well, and match what the encoded
    // bytes add up to.
    EXPECT_EQ(sum, r.nChecksum);
    b[kChecksumOffset] ^= 0xFF;  // the stored checksum is not part of its own sum
    EXPECT_EQ(ChecksumBytes(b.data()), sum);
}

TEST(ReadSettings, FirstRunFilesReadBack) {
    TempDir dir;
    WriteFirstRunFiles(dir.path());
    EXPECT_EQ(ReadBytes(dir.file("defaults.def")).size(), 1016u);
    // 320 bytes are 20 entries of 16 bytes, the stride used below when elements.def is missing.
    EXPECT_EQ(ReadBytes(dir.file("elements.def")), std::vector<uint8_t>(320, 0));
    EXPECT_EQ(ReadBytes(dir.file("miscdata.def")), std::vector<uint8_t>(75456, 0));

    auto m = NewClearedModel();
    EXPECT_EQ(ReadSettings(*m, dir.path()), SettingsResult::kOk);
    EXPECT_EQ(m->defaults.nWindowWidth, 1000);
    EXPECT_EQ(m->defaults.crAxis, MakeColour(0, 0, 255));
    EXPECT_EQ(m->defaults.nMarginLeft, 7);
    EXPECT_EQ(m->misc.bShowCoreName, 0);  // a whole miscdata.def is taken as it is
}

// Damaged defaults.def: the right message, nothing written.
TEST(ReadSettings, DamagedOrMissingDefaultsRefused) {
    struct Case {
        const char* name;
        int truncateTo;  // -1: keep length
        int flipOffset;  // -1: no change
        uint8_t flipMask;
        bool remove;
        SettingsResult expected;
        const char* message;
    };
    // Offset 700 lies in nPlotElement[7] (672 + 7 * 4). Mask 0x01 changes the low nibble and with
    // it the sum, so the file is refused; mask 0x10 changes only the high nibble, leaves the sum
    // alone and is accepted.
    const Case cases[] = {
        {"short file", 1015, -1, 0, false, SettingsResult::kErrorReadingDefaults,
         "Error reading defaults file: - 'defaults.def'"},
        {"empty file", 0, -1, 0, false, SettingsResult::kErrorReadingDefaults,
         "Error reading defaults file: - 'defaults.def'"},
        {"low nibble changed", -1, 700, 0x01, false, SettingsResult::kErrorReadingDefaults,
         "Error reading defaults file: - 'defaults.def'"},
        {"high nibble changed", -1, 700, 0x10, false, SettingsResult::kOk, ""},
        {"missing", -1, -1, 0, true, SettingsResult::kCouldNotOpenDefaults,
         "Could not open defaults file: - 'defaults.def'"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFirstRunFiles(dir.path());
        std::vector<uint8_t> d = ReadBytes(dir.file("defaults.def"));
        // The damage is applied in the order cut, flip, write, remove. The removal has to come
        // last, because WriteBytes would create the file again.
        if (c.truncateTo >= 0) d.resize(c.truncateTo);
        if (c.flipOffset >= 0) d[c.flipOffset] ^= c.flipMask;
        WriteBytes(dir.file("defaults.def"), d);
        if (c.remove) std::remove(dir.file("defaults.def").c_str());

        auto m = NewClearedModel();
        const SettingsResult r = ReadSettings(*m, dir.path());
        EXPECT_EQ(r, c.expected);
        EXPECT_STREQ(SettingsMessage(r), c.message);
    }
}

// Only a file that is too short is an error. The 984 extra bytes with the value 0x77 count neither
// as data nor towards the checksum.
TEST(ReadSettings, LongerDefaultsFileAccepted) {
    TempDir dir;
    WriteFirstRunFiles(dir.path());
    std::vector<uint8_t> d = ReadBytes(dir.file("defaults.def"));
    d.resize(2000, 0x77);
    WriteBytes(dir.file("defaults.def"), d);
    auto m = NewClearedModel();
    EXPECT_EQ(ReadSettings(*m, dir.path()), SettingsResult::kOk);
}

// A size below 6 is replaced by that field's own default, not raised to 6: 5 becomes 11 for the
// element names and -3 becomes 8 for the depth values, while 6 itself is kept.
TEST(ReadSettings, FontSizesBelowSixAreReplaced) {
    TempDir dir;
    auto w = NewClearedModel();
    SetFirstRunDefaults(w->defaults);
    w->defaults.nFontElementNames = 5;
    w->defaults.nFontHorizontalScale = 6;
    w->defaults.nFontDepthValues = -3;
    WriteSettings(*w, dir.path());

    auto m = NewClearedModel();
    // This succeeds only if WriteSettings works out the checksum anew, since SetFirstRunDefaults
    // set it before the font sizes were changed.
    ASSERT_EQ(ReadSettings(*m, dir.path()), SettingsResult::kOk);
    EXPECT_EQ(m->defaults.nFontElementNames, 11);
    EXPECT_EQ(m->defaults.nFontHorizontalScale, 6);
    EXPECT_EQ(m->defaults.nFontDepthValues, 8);
}

TEST(ReadSettings, MissingOrShortOptionalFiles) {
    TempDir dir;
    WriteFirstRunFiles(dir.path());
    std::remove(dir.file("elements.def").c_str());
    // 100 bytes cover the four show flags at offsets 0 to 15 and the marker at 20, but end far
    // before nLinesPerColumn at 73528.
    std::vector<uint8_t> misc(100, 0);
    misc[20] = 9;
    WriteBytes(dir.file("miscdata.def"), misc);

    auto m = NewClearedModel();
    m->misc.nLinesPerColumn = 2;
    ASSERT_EQ(ReadSettings(*m, dir.path()), SettingsResult::kOk);
    // Without elements.def, the first byte of each of the 20 entries is set to 1 and the byte
    // after it stays 0.
    for (int i = 0; i < 20; ++i) {
        EXPECT_EQ(m->elements.elementEntry[i * 16], 1);
        EXPECT_EQ(m->elements.elementEntry[i * 16 + 1], 0);
    }
    // The short file holds zeros for these flags, yet they read 1: a file that is not complete
    // turns the four flags on after its bytes have been taken over.
    EXPECT_EQ(m->misc.bShowRadiograph, 1);
    EXPECT_EQ(m->misc.bShowOptical, 1);
    EXPECT_EQ(m->misc.bShowCoreName, 1);
    EXPECT_EQ(m->misc.bShowSectionName, 1);
    EXPECT_EQ(m->misc.image[20], 9);        // what the short file delivered
    EXPECT_EQ(m->misc.nLinesPerColumn, 2);  // beyond it: as it was

    // A missing miscdata.def is no error either and also leads to the flags being on.
    std::remove(dir.file("miscdata.def").c_str());
    auto m2 = NewClearedModel();
    ASSERT_EQ(ReadSettings(*m2, dir.path()), SettingsResult::kOk);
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
        // By default this signal kills a process that exceeds the limit. When it is ignored the
        // write fails with an error instead, which is the path under test.
        std::signal(SIGXFSZ, SIG_IGN);
        // With 500 bytes, defaults.def (1016) and miscdata.def (75456) break off part-way, while
        // elements.def (320) still fits. The limit is set in the child so that the test process
        // keeps its own.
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
    // A code of 0 shows that the child got past AllocateModel, which would give 2, and returned
    // from WriteSettings without crashing.
    ASSERT_EQ(WEXITSTATUS(status), 0);

    EXPECT_EQ(ReadBytes(dir.file("defaults.def")), before);
    EXPECT_EQ(ReadBytes(dir.file("miscdata.def")).size(), 75456u);
    EXPECT_TRUE(NoTemporaries(dir.path()));
    auto m = NewClearedModel();
    EXPECT_EQ(ReadSettings(*m, dir.path()), SettingsResult::kOk);
}

// Only a defaults.def that does not exist is a first run; one that exists but
// cannot be read stops the start with "Could not open" and stays as it is.
TEST(ReadSettings, UnreadableDefaultsIsNoFirstRunAndStaysAsItIs) {
    // setup turns a good defaults.def into the case's obstacle. It runs after the files have been
    // handed to the runner, so the owner and mode it sets are the ones in force.
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> setup;
        bool needsRoot;  // the file must belong to another user
        bool missing;
    };
    const Case cases[] = {
        {"mode 000", [](const TempDir& d) { chmod(d.file("defaults.def").c_str(), 0); }, false, false},
        {"another user's 0600 file",
         [](const TempDir& d) {
             ASSERT_EQ(chown(d.file("defaults.def").c_str(), 0, 0), 0);
             chmod(d.file("defaults.def").c_str(), 0600);
         },
         true, false},
        {"a symlink loop",
         [](const TempDir& d) {
             // The link points to itself, so opening it fails with too many levels of links and
             // not with a missing file; the name exists and must not count as a first run.
             std::remove(d.file("defaults.def").c_str());
             ASSERT_EQ(symlink("defaults.def", d.file("defaults.def").c_str()), 0);
         },
         false, false},
        {"a folder",
         [](const TempDir& d) {
             // Linux lets a folder be opened for reading and fails only when it is read, yet the
             // expected answer is still "Could not open" and not the reading error.
             std::remove(d.file("defaults.def").c_str());
             mkdir(d.file("defaults.def").c_str(), 0755);
         },
         false, false},
        {"missing", [](const TempDir& d) { std::remove(d.file("defaults.def").c_str()); }, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.needsRoot && geteuid() != 0) {
            std::printf("[ SKIPPED  ] %s: needs a file of another user, the tests do not run as root\n",
                        c.name);
            continue;
        }
        TempDir dir;
        WriteFirstRunFiles(dir.path());
        // The folder and the other two files are made accessible as well, so that defaults.def is
        // the only thing that can stop the read.
        GiveToRunner(dir.path());
        for (const char* f : {"defaults.def", "elements.def", "miscdata.def"}) GiveToRunner(dir.file(f));
        c.setup(dir);
        // Type and mode as they are, and the bytes when it is a file to read.
        const auto typeAndMode = [&] {
            // lstat describes the link itself; stat would fail on the loop and say nothing about
            // the file type.
            struct stat st {};
            lstat(dir.file("defaults.def").c_str(), &st);
            return st.st_mode;
        };
        const auto bytes = [&] {
            return S_ISREG(typeAndMode()) ? ReadBytes(dir.file("defaults.def")) : std::vector<uint8_t>{};
        };
        const std::vector<uint8_t> before = bytes();
        const mode_t modeBefore = typeAndMode();

        // 1: first run, 2: refused with "Could not open", 3: anything else.
        const int outcome = RunAsUnprivileged([&] {
            // The check for a missing file comes first and ends the action, so ReadSettings is
            // reached only when something by that name exists.
            if (DefaultsFileMissing(dir.path())) return 1;
            auto m = std::make_unique<Model>();
            return ReadSettings(*m, dir.path()) == SettingsResult::kCouldNotOpenDefaults ? 2 : 3;
        });
        EXPECT_EQ(outcome, c.missing ? 1 : 2);
        if (!c.missing) {
            EXPECT_EQ(bytes(), before);
            EXPECT_EQ(typeAndMode(), modeBefore);
        }
    }
}

// Writing the settings updates what the user's file is, never replaces it by
// something else: a link's target, the old mode, every hard link; a file or
// folder that cannot be written is left as it was.
TEST(WriteSettings, KeepsWhatTheTargetIs) {
    // setup shapes the target before the write, and check looks at it afterwards from the test
    // process, not from the child.
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> setup;
        std::function<void(const TempDir&)> check;
    };
    const auto stat_ = [](const std::string& p) {
        struct stat st {};
        lstat(p.c_str(), &st);
        return st;
    };
    const Case cases[] = {
        {"symlink to a file in another folder",
         [](const TempDir& d) {
             mkdir(d.file("real").c_str(), 0755);
             GiveToRunner(d.file("real"));
             // The file is moved away first to free the name for the link. The link's path is
             // relative, so it is resolved from the folder the link is in.
             ASSERT_EQ(rename(d.file("defaults.def").c_str(), d.file("real/defaults.def").c_str()), 0);
             ASSERT_EQ(symlink("real/defaults.def", d.file("defaults.def").c_str()), 0);
             GiveToRunner(d.file("defaults.def"));
         },
         [&](const TempDir& d) {
             EXPECT_TRUE(S_ISLNK(stat_(d.file("defaults.def")).st_mode));
             EXPECT_EQ(StoredWindowX(d.file("real/defaults.def")), 300);
             // A temporary could have been left beside the link or beside its target, so both
             // folders are searched.
             EXPECT_TRUE(NoTemporaries(d.path()));
             EXPECT_TRUE(NoTemporaries(d.file("real")));
         }},
        {"mode 0640 kept", [](const TempDir& d) { chmod(d.file("defaults.def").c_str(), 0640); },
         [](const TempDir& d) {
             EXPECT_EQ(StoredWindowX(d.file("defaults.def")), 300);
             EXPECT_EQ(ModeOf(d.file("defaults.def")), 0640u);
         }},
        {"hard link",
         [](const TempDir& d) {
             ASSERT_EQ(link(d.file("defaults.def").c_str(), d.file("backup.def").c_str()), 0);
         },
         [&](const TempDir& d) {
             EXPECT_EQ(StoredWindowX(d.file("defaults.def")), 300);
             EXPECT_EQ(StoredWindowX(d.file("backup.def")), 300);
             // The same inode and a link count of 2 show that the bytes were written into the
             // existing file. Renaming a new file over the name would have left backup.def behind
             // with the old 5.
             EXPECT_EQ(stat_(d.file("defaults.def")).st_ino, stat_(d.file("backup.def")).st_ino);
             EXPECT_EQ(stat_(d.file("defaults.def")).st_nlink, 2u);
         }},
        {"read-only file", [](const TempDir& d) { chmod(d.file("defaults.def").c_str(), 0444); },
         [](const TempDir& d) {
             // The folder is writable here, so a rename over the file would succeed in spite of
             // its mode; a read-only file must be respected all the same.
             EXPECT_EQ(StoredWindowX(d.file("defaults.def")), 5);
             EXPECT_EQ(ModeOf(d.file("defaults.def")), 0444u);
         }},
        {"unwritable folder", [](const TempDir& d) { chmod(d.path().c_str(), 0555); },
         [](const TempDir& d) {
             // The write permission comes back before the checks, because entries cannot be
             // removed from the folder without it.
             chmod(d.path().c_str(), 0755);
             EXPECT_EQ(StoredWindowX(d.file("defaults.def")), 5);
             EXPECT_TRUE(NoTemporaries(d.path()));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        WriteFirstRunFiles(dir.path());
        GiveToRunner(dir.path());
        for (const char* f : {"defaults.def", "elements.def", "miscdata.def"}) GiveToRunner(dir.file(f));
        c.setup(dir);
        // The 0 confirms that the child gave up root and ran to its end; whether anything was
        // written is for check to say.
        EXPECT_EQ(RunAsUnprivileged([&] { return WriteChangedSettings(dir.path()); }), 0);
        c.check(dir);
    }
}

// A flipped high nibble passes the checksum, so every field that becomes a
// size, an index or a count is brought into range when it is read.
TEST(ReadSettings, FieldsOutOfRangeAreBounded) {
    // Being constexpr, the two limits can be used by the lambdas below without a capture.
    constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
    constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
    struct Case {
        const char* name;
        std::function<void(DefaultsRecord&, MiscDataBlock&)> store;
        std::function<void(const DefaultsRecord&, const MiscDataBlock&)> check;
    };
    // The answer to a bad value depends on the field. Element numbers and divisors fall back to 0,
    // large font sizes and smoothing are cut to their upper bound, and a colour loses its high
    // byte. The cases named "kept" sit on or inside a limit and must come through unchanged.
    const Case cases[] = {
        {"element INT_MIN", [](DefaultsRecord& d, MiscDataBlock&) { d.nPlotElement[0] = kMin; },
         [](const DefaultsRecord& d, const MiscDataBlock&) { EXPECT_EQ(d.nPlotElement[0], 0); }},
        {"element past the table",
         [](DefaultsRecord& d, MiscDataBlock&) { d.nPlotElement[9] = kMaxElements + 1; },
         [](const DefaultsRecord& d, const MiscDataBlock&) { EXPECT_EQ(d.nPlotElement[9], 0); }},
        {"last element kept", [](DefaultsRecord& d, MiscDataBlock&) { d.nPlotElement[2] = kMaxElements; },
         [](const DefaultsRecord& d, const MiscDataBlock&) { EXPECT_EQ(d.nPlotElement[2], kMaxElements); }},
        {"divisor INT_MIN", [](DefaultsRecord& d, MiscDataBlock&) { d.nPlotDivisor[4] = kMin; },
         [](const DefaultsRecord& d, const MiscDataBlock&) { EXPECT_EQ(d.nPlotDivisor[4], 0); }},
        {"huge font sizes",
         [](DefaultsRecord& d, MiscDataBlock&) {
             // Too large is cut to 200, even at 201, but too small is replaced by the field's
             // default: INT_MIN gives 8, not 6.
             d.nFontElementNames = 0x60000000;
             d.nFontHorizontalScale = 201;
             d.nFontDepthValues = kMin;
         },
         [](const DefaultsRecord& d, const MiscDataBlock&) {
             EXPECT_EQ(d.nFontElementNames, 200);
             EXPECT_EQ(d.nFontHorizontalScale, 200);
             EXPECT_EQ(d.nFontDepthValues, 8);
         }},
        {"font 200 kept", [](DefaultsRecord& d, MiscDataBlock&) { d.nFontDepthValues = 200; },
         [](const DefaultsRecord& d, const MiscDataBlock&) { EXPECT_EQ(d.nFontDepthValues, 200); }},
        {"smoothing",
         [](DefaultsRecord& d, MiscDataBlock&) {
             d.nPlotSmooth[0] = -1;
             d.nPlotSmooth[1] = kMax;
             d.nPlotSmooth[2] = 7;
         },
         [](const DefaultsRecord& d, const MiscDataBlock&) {
             EXPECT_EQ(d.nPlotSmooth[0], 0);
             EXPECT_EQ(d.nPlotSmooth[1], kMaxPoints);
             EXPECT_EQ(d.nPlotSmooth[2], 7);
         }},
        {"margins",
         [](DefaultsRecord& d, MiscDataBlock&) {
             // These are the ends of the 16-bit range a margin is stored in; they are brought to 0
             // and 100. The right margin is not touched by the case and keeps its first-run 10.
             d.nMarginLeft = -32768;
             d.nMarginTop = 32767;
         },
         [](const DefaultsRecord& d, const MiscDataBlock&) {
             EXPECT_EQ(d.nMarginLeft, 0);
             EXPECT_EQ(d.nMarginTop, 100);
             EXPECT_EQ(d.nMarginRight, 10);
         }},
        {"window size 0",
         [](DefaultsRecord& d, MiscDataBlock&) {
             // One impossible size discards the whole window placement: the x of 40 is valid by
             // itself, but returns to 5 together with the default width and height.
             d.nWindowX = 40;
             d.nWindowWidth = 0;
         },
         [](const DefaultsRecord& d, const MiscDataBlock&) {
             EXPECT_EQ(d.nWindowX, 5);
             EXPECT_EQ(d.nWindowWidth, 1000);
             EXPECT_EQ(d.nWindowHeight, 700);
         }},
        {"window far off", [](DefaultsRecord& d, MiscDataBlock&) { d.nWindowY = kMin; },
         [](const DefaultsRecord& d, const MiscDataBlock&) { EXPECT_EQ(d.nWindowY, 5); }},
        {"window kept",
         [](DefaultsRecord& d, MiscDataBlock&) {
             // A slightly negative position is allowed, so the bounds must not simply cut at 0.
             d.nWindowX = -20;
             d.nWindowHeight = 300;
         },
         [](const DefaultsRecord& d, const MiscDataBlock&) {
             EXPECT_EQ(d.nWindowX, -20);
             EXPECT_EQ(d.nWindowHeight, 300);
         }},
        {"colour high byte", [](DefaultsRecord& d, MiscDataBlock&) { d.crPlot[3] = 0xFF123456u; },
         [](const DefaultsRecord& d, const MiscDataBlock&) { EXPECT_EQ(d.crPlot[3], 0x00123456u); }},
        {"raw strides and coordinates",
         [](DefaultsRecord&, MiscDataBlock& b) {
             // Strides of 0 or less return to 5 and 2, the values ClearModel also sets. NaN and
             // infinity become 0, while the finite 12.5 beside them is kept, so each coordinate is
             // judged separately.
             b.nRowsPerDataPoint = 0;
             b.nLinesPerColumn = kMin;
             b.fXrfStartCoord = std::numeric_limits<float>::quiet_NaN();
             b.fOpticalEndCoord = std::numeric_limits<float>::infinity();
             b.fOpticalStartCoord = 12.5f;
         },
         [](const DefaultsRecord&, const MiscDataBlock& b) {
             EXPECT_EQ(b.nRowsPerDataPoint, 5);
             EXPECT_EQ(b.nLinesPerColumn, 2);
             EXPECT_EQ(b.fXrfStartCoord, 0.0f);
             EXPECT_EQ(b.fOpticalEndCoord, 0.0f);
             EXPECT_EQ(b.fOpticalStartCoord, 12.5f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        auto w = std::make_unique<Model>();
        SetFirstRunDefaults(w->defaults);
        // A new Model has zeros here, which reading would replace. Starting from valid strides
        // leaves the case's own values as the ones out of range.
        w->misc.nRowsPerDataPoint = 1;
        w->misc.nLinesPerColumn = 1;
        c.store(w->defaults, w->misc);
        WriteSettings(*w, dir.path());
        auto m = std::make_unique<Model>();  // reading needs no section store
        // Values out of range are corrected without a message; the result is still kOk.
        ASSERT_EQ(ReadSettings(*m, dir.path()), SettingsResult::kOk);
        c.check(m->defaults, m->misc);
    }
}

// The case the checksum cannot see: one high nibble of nPlotElement[0]
// turned on in a good file makes it INT_MIN, and the file still passes.
TEST(ReadSettings, HighNibbleFlipPassesTheChecksumButIsBounded) {
    TempDir dir;
    WriteFirstRunFiles(dir.path());
    std::vector<uint8_t> b = ReadBytes(dir.file("defaults.def"));
    // nPlotElement[0] starts at 672 with its lowest byte, so 672 + 3 is the highest and 0x80 is
    // the sign bit. The low nibble of that byte is unchanged, and so is the sum.
    b[672 + 3] ^= 0x80;
    WriteBytes(dir.file("defaults.def"), b);
    auto m = NewClearedModel();
    ASSERT_EQ(ReadSettings(*m, dir.path()), SettingsResult::kOk);
    EXPECT_EQ(m->defaults.nPlotElement[0], 0);
}
