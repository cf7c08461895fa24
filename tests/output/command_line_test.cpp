// The command line as a user meets it: the built program run with no display
// (DISPLAY, WAYLAND_DISPLAY and QT_QPA_PLATFORM unset), its exit status, what
// it prints and which files it leaves.
#include "output/command_line.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "../input/tiff_builder.h"
#include "program_run.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Returns void because ASSERT_TRUE needs it. Without the photograph the radiograph is the folder's
// one image, so a test can make the section unreadable by damaging a single file.
void WriteSection(const std::string& folder, bool optical = true) {
    fs::create_directories(folder);
    sample::Options o = sample::SmallOptions();
    o.writeOptical = optical;
    ASSERT_TRUE(sample::WriteSection(folder, o));
}

// A radiograph of 8-bit samples: the reader takes them as 16-bit and runs
// out of file before its last row.
// A 16-bit radiograph whose strip holds half its samples.
void WriteShortRadiograph(const std::string& path) {
    // 40 by 30 samples of 16 bits take 2400 bytes and 1200 are given, so the data ends after 15 of
    // the 30 rows.
    WriteBytes(path, tiffbuild::Image(40, 30, 16, 1, std::vector<uint8_t>(40 * 30, 100)).bytes());
}

TEST(CommandLine, PicksTheModeFromTheArguments) {
    // The rows fix how options rank and read. Help wins over version, and version over a complete
    // export. A "--" ends the options, so --x behind it is a folder, and a lone "-" is a folder
    // too. An option with a value takes the next word whatever it looks like: in "--session
    // --export f" the word --export is the session file, which leaves no mode and gives the error
    // that --session needs --export.
    struct Case {
        std::vector<std::string> args;
        ProgramMode mode;
        std::string detail;  // the window's folder, or a part of the error
    } cases[] = {
        {{}, ProgramMode::Window, ""},
        {{"sec1"}, ProgramMode::Window, "sec1"},
        {{"--", "--x"}, ProgramMode::Window, "--x"},
        {{"-"}, ProgramMode::Window, "-"},
        {{"--version"}, ProgramMode::Version, ""},
        {{"--export", "p.png", "f", "--version"}, ProgramMode::Version, ""},
        {{"--version", "--help"}, ProgramMode::Help, ""},
        {{"-h"}, ProgramMode::Help, ""},
        {{"--export", "p.png", "f"}, ProgramMode::Export, ""},
        {{"--profile-csv", "p.csv", "f"}, ProgramMode::Export, ""},
        {{"--export", "--export-all", "f"}, ProgramMode::Export, ""},  // a value, whatever it looks like
        {{"--jobs", "2", "--export-all", "out", "root"}, ProgramMode::BatchExport, ""},
        {{"--bogus"}, ProgramMode::UsageError, "unknown option --bogus"},
        {{"sec1", "--", "--help"}, ProgramMode::UsageError, "only one section folder"},
        {{"--jobs", "4"}, ProgramMode::UsageError, "--jobs needs --export-all"},
        {{"--shard", "1/3", "root"}, ProgramMode::UsageError, "--shard needs --export-all"},
        {{"--combine-only", "c.pdf", "pages"}, ProgramMode::BatchExport, ""},
        {{"--size", "800x600", "f"}, ProgramMode::UsageError, "--size needs --export"},
        {{"--export"}, ProgramMode::UsageError, "--export needs a value"},
        {{"a", "b"}, ProgramMode::UsageError, "only one section folder"},
        {{"--", "--bogus"}, ProgramMode::Window, "--bogus"},
        {{"--session", "s.json", "--export", "p.png", "f"}, ProgramMode::Export, ""},
        {{"--no-session", "--profile-csv", "p.csv", "f"}, ProgramMode::Export, ""},
        {{"--export-all", "out", "root", "--no-session"}, ProgramMode::BatchExport, ""},
        {{"--session", "--export", "f"}, ProgramMode::UsageError, "--session needs --export"},  // its value
        {{"--no-session", "f"}, ProgramMode::UsageError, "--no-session needs --export"},
        {{"--export", "p.png", "f", "--session"}, ProgramMode::UsageError, "--session needs a value"},
        {{"--export", "p.png", "--sessions", "s", "f"}, ProgramMode::UsageError, "unknown option --sessions"},
        {{"--scale", "1:2", "f"}, ProgramMode::UsageError, "--scale needs --export or --export-all"},
        {{"--portrait", "f"}, ProgramMode::UsageError, "--portrait needs --export or --export-all"},
        {{"--export", "p.pdf", "f", "--paper"}, ProgramMode::UsageError, "--paper needs a value"},
        {{"--export", "p.pdf", "--portrait", "--scale", "1:5", "f"}, ProgramMode::Export, ""},
        {{"--combine-only", "c.pdf", "--paper", "a3", "pages"}, ProgramMode::BatchExport, ""},
    };
    for (Case& c : cases) {
        std::vector<std::string> args = c.args;
        args.insert(args.begin(), "vorda-plot");
        // The pointers refer to the strings in args, so the vector must not change between here
        // and the call.
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        const ProgramRequest r = ReadProgramRequest(int(argv.size()), argv.data());
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        // Compared as int, so that a failure prints the two modes as plain numbers.
        EXPECT_EQ(int(r.mode), int(c.mode)) << name;
        // The folder is checked for the window alone; for the exports the detail stays empty and
        // only the mode is compared.
        if (c.mode == ProgramMode::Window) {
            EXPECT_EQ(r.folder, c.detail) << name;
        }
        if (c.mode == ProgramMode::UsageError) {
            EXPECT_TRUE(Has(r.error, c.detail)) << name << ": " << r.error;
        }
    }
}

TEST(CommandLine, TerminalTextEscapesControlsAndBytesThatAreNoUtf8) {
    const struct {
        std::string in, out;
    } cases[] = {
        {"Säule-3 δ‰ 核", "Säule-3 δ‰ 核"},  // printable UTF-8 stays
        {"a\x1b]0;owned\x07z", "a\\x1b]0;owned\\x07z"},
        {"line\nbreak\r\ttab", "line\\nbreak\\r\\ttab"},
        {std::string("nul\0del\x7f", 8), "nul\\x00del\\x7f"},
        {"csi \xc2\x9b"
         "31m",
         "csi \\u009b31m"},  // a C1 control in UTF-8
        {"bad\xff"
         "name",
         "bad\\xffname"},
        {"cut \xc3", "cut \\xc3"},             // a sequence cut short
        {"over \xc0\xaf", "over \\xc0\\xaf"},  // an overlong '/'
        {"surrogate \xed\xa0\x80", "surrogate \\xed\\xa0\\x80"},
        {"Sec3\\radiograph.tif", "Sec3\\radiograph.tif"},  // a backslash is kept
    };
    for (const auto& c : cases) {
        EXPECT_EQ(TerminalText(c.in), c.out) << c.out;
        // Escaping twice must change nothing more, so text may pass through two places that escape
        // it. This holds because a backslash is kept as it is and not doubled.
        EXPECT_EQ(TerminalText(TerminalText(c.in)), c.out) << c.out;
    }
}

// The modes that need no window never need a display; the window without
// one says so instead of aborting in Qt.
TEST(CommandLine, ArgumentsWithoutADisplay) {
    TempDir work;
    // A folder whose name looks like an option can be reached only behind "--", so the rows that
    // export it also test that separator.
    WriteSection(work.file("--x"));
    // All rows run in the same work folder. A page expected by one row must not have been written
    // by an earlier one, or its check would pass without an export; hence the separate names
    // p.png, pages and pages3.
    const struct {
        std::vector<std::string> args;
        int status;
        std::string out;   // a part of standard output ("" when it must be empty)
        std::string err;   // a part of standard error ("" when it must be empty)
        std::string page;  // a file that must exist afterwards
    } cases[] = {
        {{"--version"}, 0, "vorda-plot 2.81\n", "", ""},
        {{"--help"}, 0, "Usage: vorda-plot", "", ""},
        {{"--bogus"}, 2, "", "unknown option --bogus\nUsage: vorda-plot", ""},
        {{"--jobs", "4"}, 2, "", "--jobs needs --export-all", ""},
        {{"--export", "p.png", "--jobs", "4", "--", "--x"}, 2, "", "unknown option --jobs", ""},
        {{"--export-all", "out", "--bogus", "root"}, 2, "", "unknown option --bogus", ""},
        {{"--shard", "2/3", "--", "--x"}, 2, "", "--shard needs --export-all\nUsage: vorda-plot", ""},
        {{"--export-all", "out", "--shard", "0/3", "--", "--x"}, 2, "", "--shard wants K/N", ""},
        {{"--export-all", "out", "--shard", "4/3", "--", "--x"}, 2, "", "--shard wants K/N", ""},
        {{"--export-all", "out", "--shard", "1/0", "--", "--x"}, 2, "", "--shard wants K/N", ""},
        {{"--export-all", "out", "--shard", "x/y", "--", "--x"}, 2, "", "--shard wants K/N", ""},
        {{"--export-all", "out", "--shard", "1/2", "--combine", "c.pdf", "--", "--x"},
         2,
         "",
         "combine the shares' pages afterwards with --combine-only",
         ""},
        {{"--export-all", "pages3", "--shard", "1/1", "--", "--x"},
         0,
         "share 1 of 1: 1 written",
         "",
         "pages3/--x.png"},
        {{"--export"}, 2, "", "--export needs a value", ""},
        {{"--export", "p.png", "--zoom"}, 2, "", "--zoom needs a value", ""},
        {{"--export", "p.png"}, 2, "", "no section folder given", ""},
        {{"one", "two"}, 2, "", "only one section folder", ""},
        {{"--export", "p.png", "--", "--x"}, 0, "", "", "p.png"},
        {{"--export-all", "pages", "--", "--x"}, 0, "1 written", "", "pages/--x.png"},
        {{"--", "--x"}, 1, "", "no display", ""},
        {{}, 1, "", "no display", ""},
    };
    // The rows with pages/--x.png export a root that is itself a section folder, so the page takes
    // the root's own name.
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        const ProgramOutput r = RunWithoutDisplay(work.path(), c.args);
        EXPECT_EQ(r.status, c.status) << name << "\n" << r.out << r.err;
        // An empty text is a check too: an error must leave standard output empty, and a
        // successful run must leave standard error empty, so that a script can rely on either
        // stream.
        if (c.out.empty()) {
            EXPECT_EQ(r.out, "") << name;
        } else if (c.args[0] == "--version") {
            // The version is compared whole, since nothing else may stand beside it; the other
            // rows look for a part.
            EXPECT_EQ(r.out, c.out);
        } else {
            EXPECT_TRUE(Has(r.out, c.out)) << name << ": " << r.out;
        }
        if (c.err.empty()) {
            EXPECT_EQ(r.err, "") << name;
        } else {
            EXPECT_TRUE(Has(r.err, c.err)) << name << ": " << r.err;
        }
        if (!c.page.empty()) {
            EXPECT_TRUE(FileExists(work.file(c.page))) << name;
        }
    }
    EXPECT_FALSE(FileExists(work.file("defaults.def")));  // no run started the window
}

// Each file a section folder's export did not read is named with its
// reason; a page is written from what could be read, and the exit status
// tells whether a file that is there was refused.
TEST(CommandLine, ExportNamesEveryFileItDidNotRead) {
    const bool root = ::geteuid() == 0;
    // spoil is a plain function pointer, which takes only lambdas without a capture. That is why
    // the radiograph row asks for the user id again instead of using root.
    const struct {
        const char* name;
        void (*spoil)(const std::string& folder);
        int status;
        std::vector<std::string> err;
        bool page;
    } cases[] = {
        {"radiograph cut short",
         [](const std::string& f) { WriteShortRadiograph(f + "/radiograph.tif"); },
         1,
         {"sec/radiograph.tif: Error reading Tiff file"},
         true},
        // Root opens a file of mode 000; a link whose target is gone fails for everyone.
        {"radiograph that cannot be opened",
         [](const std::string& f) {
             // For root a mode of 000 would not stop the open, so the file is replaced by a link
             // to nothing. The expected reason changes with it, from a refused permission to a
             // missing file.
             if (::geteuid() == 0) {
                 fs::remove(f + "/radiograph.tif");
                 fs::create_symlink(f + "/gone.tif", f + "/radiograph.tif");
             } else {
                 ::chmod((f + "/radiograph.tif").c_str(), 0);
             }
         },
         1,
         {root ? "sec/radiograph.tif: could not be opened: No such file or directory"
               : "sec/radiograph.tif: could not be opened: Permission denied"},
         true},
        {"dangling photograph link",
         [](const std::string& f) {
             // A link without its target is a file that is there but cannot be opened, so the
             // status is 1. The next row removes the file itself, which is reported as not found
             // and leaves the status at 0.
             fs::remove(f + "/optical.tif");
             fs::create_symlink(f + "/gone.tif", f + "/optical.tif");
         },
         1,
         {"sec/optical.tif: could not be opened: No such file or directory"},
         true},
        {"no photograph, no details",
         [](const std::string& f) {
             // Both files may be absent: the radiograph alone is enough for a page.
             fs::remove(f + "/optical.tif");
             fs::remove(f + "/document.txt");
         },
         0,
         {"sec/optical.tif (or optical.png, optical.jpg): not found", "sec/document.txt: not found"},
         true},
        {"a table that does not read",
         [](const std::string& f) {
             const std::string t = "depth,Fe\n0,1\n5\n";
             WriteBytes(f + "/xrf.csv", std::vector<uint8_t>(t.begin(), t.end()));
         },
         1,
         {"sec/xrf.csv: line 3: 1 field, the header has 2"},
         true},
        {"tables with more columns than a section holds",
         [](const std::string& f) {
             std::string t = "depth";
             // 80 data columns against the 73 a section holds leave 7 over, the number in the
             // message. The file itself was read, so the status stays 0.
             for (int c = 0; c < 80; ++c) t += ",e" + std::to_string(c);
             // A 0 and 80 commas make 81 fields, as many as the header has with its depth column,
             // so the row is not refused for its length; the 80 values are empty.
             t += "\n0" + std::string(80, ',') + "\n";
             WriteBytes(f + "/xrf.csv", std::vector<uint8_t>(t.begin(), t.end()));
         },
         0,
         {"sec: A section holds 73 data columns: 7 columns of the tables were left out"},
         true},
        {"no image at all",
         [](const std::string& f) {
             // With neither image there is nothing to draw, so no page is written, and a third
             // message follows the two about the files.
             fs::remove(f + "/optical.tif");
             fs::remove(f + "/radiograph.tif");
         },
         1,
         {"sec/radiograph.tif (or radiograph.png, or a *.raw file): not found",
          "sec/optical.tif (or optical.png, optical.jpg): not found",
          "No radiograph or optical image could be read from the folder 'sec'"},
         false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case gets a fresh folder, so neither the damage nor the page of an earlier case can
        // reach it.
        TempDir work;
        WriteSection(work.file("sec"));
        c.spoil(work.file("sec"));
        const ProgramOutput r = RunWithoutDisplay(work.path(), {"--export", "page.png", "sec"});
        EXPECT_EQ(r.status, c.status) << r.err;
        // The program's name in front and the newline behind make this a whole message. Messages
        // beyond the listed ones do not fail the case.
        for (const std::string& line : c.err) EXPECT_TRUE(Has(r.err, "vorda-plot: " + line + "\n")) << r.err;
        EXPECT_EQ(FileExists(work.file("page.png")), c.page);
        ::chmod(work.file("sec/radiograph.tif").c_str(), 0644);
    }
}

// What is given as the folder is not a section folder: told, nothing written.
TEST(CommandLine, ExportRefusesWhatIsNoSectionFolder) {
    TempDir work;
    WriteSection(work.file("core/sec1"));
    // Here the sections lie two levels below the folder given. The hint must be the same as for
    // core, where they lie one level below.
    WriteSection(work.file("cruise/core/sec1"));
    const struct {
        std::string folder, err;
    } cases[] = {
        {"core/sec1/radiograph.tif", "'core/sec1/radiograph.tif' is a file; give its section folder"},
        {"core", "'core' holds section folders: use --export-all, or --core for a whole core"},
        {"cruise", "'cruise' holds section folders: use --export-all, or --core for a whole core"},
        {"nothing", "no folder 'nothing'"},
    };
    for (const auto& c : cases) {
        const ProgramOutput r = RunWithoutDisplay(work.path(), {"--export", "page.png", c.folder});
        EXPECT_EQ(r.status, 1) << c.folder;
        // Compared whole: one line with the reason, and no list of files that were not found.
        EXPECT_EQ(r.err, "vorda-plot: " + c.err + "\n") << c.folder;
        EXPECT_FALSE(FileExists(work.file("page.png"))) << c.folder;
    }
}

// Names reach the terminal with their control characters escaped: in the
// export's messages, the batch summary and its messages.
TEST(CommandLine, ControlCharactersInNamesAreShownEscaped) {
    TempDir work;
    // The name carries a terminal sequence that would set the window title, and a newline that
    // would break a message in two. Both are legal in a POSIX file name.
    const std::string name = "sec\x1b]0;owned\x07\nline";
    const std::string shown = "sec\\x1b]0;owned\\x07\\nline";
    // The section has no photograph and its radiograph is cut short, so no image is left and the
    // export has to report it by name.
    WriteSection(work.file("root/" + name), false);
    WriteShortRadiograph(work.file("root/" + name + "/radiograph.tif"));
    // This name would clear the screen if it were printed raw. The folder is empty, so it takes
    // the path of the skipped folders, while the section takes that of the refused ones.
    fs::create_directories(work.file("root/empty\x1b[2J"));

    const ProgramOutput one = RunWithoutDisplay(work.path(), {"--export", "page.png", "root/" + name});
    EXPECT_EQ(one.status, 1);
    EXPECT_TRUE(Has(one.err, "vorda-plot: root/" + shown + "/radiograph.tif: Error reading Tiff file\n"))
        << one.err;
    const ProgramOutput all = RunWithoutDisplay(work.path(), {"--export-all", "pages", "root"});
    EXPECT_EQ(all.status, 1);
    EXPECT_TRUE(Has(all.out, "refused: " + shown + ": ")) << all.out;
    EXPECT_TRUE(Has(all.out, "skipped: empty\\x1b[2J: ")) << all.out;
    // Both streams of both runs are searched, so a raw control byte in a message not listed above
    // is found as well.
    for (const ProgramOutput* r : {&one, &all}) {
        EXPECT_EQ((r->out + r->err).find('\x1b'), std::string::npos) << r->out << r->err;
        EXPECT_EQ((r->out + r->err).find('\x07'), std::string::npos);
    }
    // One line per folder in the summary, and the count line last.
    EXPECT_EQ(std::count(all.out.begin(), all.out.end(), '\n'), 3) << all.out;
}

// An output folder that is (or holds) a section folder below the root is
// not entered, and the summary says so.
TEST(CommandLine, AnOutputFolderInsideTheRootIsNamed) {
    TempDir work;
    WriteSection(work.file("root/core/sec1"));
    WriteSection(work.file("root/core/sec2"));
    // sec2 is a section and the output folder at once. Exporting it would mean reading a folder
    // while pages are written into it, so it is left out and counted as skipped, and the status is
    // 1 because a section is missing from the result.
    const ProgramOutput r = RunWithoutDisplay(work.path(), {"--export-all", "root/core/sec2", "root"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "skipped: core/sec2: the output folder; its section is not exported\n")) << r.out;
    EXPECT_TRUE(Has(r.out, "1 written (0 with a session), 0 refused, 1 skipped")) << r.out;
    // The page of the other section lands in the folder that was left out.
    EXPECT_TRUE(FileExists(work.file("root/core/sec2/core_sec1.png")));
    // An output folder of its own below the root is passed over without a word.
    const ProgramOutput own = RunWithoutDisplay(work.path(), {"--export-all", "root/pages", "root"});
    // This time the output goes elsewhere, and nothing is left out: the status is 0.
    EXPECT_EQ(own.status, 0) << own.out << own.err;
    EXPECT_FALSE(Has(own.out, "skipped:")) << own.out;
}

// help2man builds the man page from --help: its synopsis holds one line for
// every mode, each with that mode's options.
TEST(CommandLine, TheManPageSynopsisHasALinePerMode) {
    if (std::system("help2man --version >/dev/null 2>&1") != 0)
        VORDA_SKIP_MISSING("help2man is not installed");
    TempDir work;
    const std::string cmd = "help2man -N --no-discard-stderr --version-string=2.81 -o '" +
                            work.file("page.1") + "' '" VORDA_PLOT_BINARY "' >/dev/null 2>&1";
    // The version is given as text, so the page depends on the --help output alone.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string page = Text(work.file("page.1"));
    // The synopsis lies between these two headings. Both must be found before their positions are
    // subtracted.
    const std::size_t from = page.find(".SH SYNOPSIS"), to = page.find(".SH DESCRIPTION");
    ASSERT_NE(from, std::string::npos) << page;
    ASSERT_NE(to, std::string::npos) << page;
    const std::string synopsis = page.substr(from, to - from);
    std::vector<std::string> lines;  // what follows each ".B vorda-plot"
    // Starting one character behind the last match keeps the search moving on; it ends when find
    // gives npos.
    for (std::size_t at = synopsis.find(".B vorda-plot\n"); at != std::string::npos;
         at = synopsis.find(".B vorda-plot\n", at + 1)) {
        // 14 is the length of the searched text, its newline included, so start is the first
        // character of the line below the program's name.
        const std::size_t start = at + 14;
        lines.push_back(synopsis.substr(start, synopsis.find('\n', start) - start));
    }
    // This has to stop the test: the loop at the end uses the line numbers to index the expected
    // list, which has six rows.
    ASSERT_EQ(lines.size(), 6u) << synopsis;
    // The rows follow the order of the usage lines: the window, one image, the CSV files, the
    // batch export, the combining of pages, then help and version.
    const std::vector<std::vector<std::string>> expected = {
        {"FOLDER"},
        {"--export OUT", "OUT.svg", "--size", "--dpi", "--zoom", "--scroll", "--expand", "--overlay",
         "--no-session", "--session FILE", "FOLDER"},
        {"--profile-csv OUT.csv", "--data-csv OUT.csv", "--no-session", "--session FILE", "FOLDER"},
        {"--export-all OUTDIR", "ROOT", "--format", "--jobs", "--combine", "--shard K/N", "--no-session",
         "--session FILE"},
        {"--combine-only OUT.pdf", "PAGEDIR", "--no-session", "--session FILE"},
        {"--help", "--version"},
    };
    // A part may stand anywhere in its line, and further options in the line do not fail the test.
    // A new mode, however, needs a new row here and a higher count above.
    for (std::size_t i = 0; i < lines.size(); ++i)
        for (const std::string& part : expected[i]) EXPECT_TRUE(Has(lines[i], part)) << lines[i];
    // The usage lines are not repeated as text of the description.
    EXPECT_FALSE(Has(page.substr(to), "or:")) << page.substr(to, 600);
}

}  // namespace
