/*
 * Tests the batch export at two levels: functions called directly, for argument parsing, share
 * ranges, page names, section order and the folder scan, and the built program started through a
 * shell. Many of the program tests share a fixture tree of five sections, one with a cut
 * radiograph, and an empty folder. RunProgram returns the exit status and both output streams; the
 * tests then compare pages as bytes, or read PDFs with outside tools and skip where these are
 * missing. Keys, folder names and counts in the expectations come from the fixture's SetUp, so
 * they must change with it. A run that exports the damaged section ends with status 1 even though
 * its page is written.
 */
#include "output/batch_export.h"

#include <gtest/gtest.h>
#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <regex>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "pdf_tools.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;
using pdf_tools::Capture;
using pdf_tools::Quote;

// A status of -1 stands for a shell that did not exit normally.
struct ProgramRun {
    int status = -1;
    std::string out, err;
};

std::string Text(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

// Runs the built program in `cwd`, as a user would: the batch export forks
// its jobs from a process that has no Qt objects yet.
ProgramRun RunProgram(const std::string& cwd, const std::vector<std::string>& args) {
    // The shell changes the folder, so the test process keeps its own. Quoting lets names with
    // blanks or quotes pass as one word. Both streams go to dot files in cwd, which the next run
    // there overwrites.
    std::string cmd = "cd " + Quote(cwd) + " && " + Quote(VORDA_PLOT_BINARY);
    for (const std::string& a : args) cmd += " " + Quote(a);
    cmd += " >" + Quote(cwd + "/.stdout") + " 2>" + Quote(cwd + "/.stderr");
    ProgramRun r;
    const int st = std::system(cmd.c_str());
    // std::system gives a wait status, not an exit code, so the code has to be taken out of it
    // before a test can compare it with 0, 1 or 2.
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = Text(cwd + "/.stdout");
    r.err = Text(cwd + "/.stderr");
    return r;
}

// Returns void because ASSERT_TRUE needs it; a failure leaves this helper only, and the calling
// test goes on. The length of 100 mm decides how many sheets the scaled PDF test expects. With no
// raw file written, the radiograph is the TIFF that the fixture cuts short.
void WriteSection(const std::string& folder, const std::string& section, uint64_t seed) {
    fs::create_directories(folder);
    sample::Options o;
    o.seed = seed;
    o.lengthMm = 100;
    o.writeRaw = false;
    o.section = section;
    ASSERT_TRUE(sample::WriteSection(folder, o));
}

TEST(BatchExport, ParsesItsArgumentsStrictly) {
    // Rows stand on both sides of a limit: 64 jobs pass and 65 fail, share 3/3 passes and 4/3
    // fails. Numbers must be digits alone, so 4x, +1/3 and a trailing blank are refused. The sheet
    // options need a PDF to act on, from --format pdf, --combine or --combine-only.
    struct Case {
        std::vector<std::string> args;
        bool ok;
    } cases[] = {
        {{"--export-all", "out", "root"}, true},
        {{"--export-all", "out", "root", "--format", "pdf", "--jobs", "64", "--combine", "c.PDF"}, true},
        {{"--jobs", "4", "root", "--export-all", "out"}, true},
        {{"--export-all", "out"}, false},
        {{"--export-all", "out", "root", "other"}, false},
        {{"--export-all", "out", "root", "--jobs", "0"}, false},
        {{"--export-all", "out", "root", "--jobs", "65"}, false},
        {{"--export-all", "out", "root", "--jobs", "4x"}, false},
        {{"--export-all", "out", "root", "--jobs"}, false},
        {{"--export-all", "out", "root", "--format", "jpg"}, false},
        {{"--export-all", "out", "root", "--combine", "core.png"}, false},
        {{"--export-all", "out", "root", "--zoom", "2"}, false},
        {{"--export-all", "out", "root", "--no-session"}, true},
        {{"--export-all", "out", "--session", "t.json", "root"}, true},
        {{"--export-all", "out", "root", "--no-session", "--session", "t.json"}, false},
        {{"--export-all", "out", "root", "--session"}, false},
        {{"--export-all", "out", "root", "--shard", "1/3"}, true},
        {{"--export-all", "out", "root", "--shard", "3/3", "--jobs", "2"}, true},
        {{"--export-all", "out", "root", "--shard", "1/1"}, true},
        {{"--export-all", "out", "root", "--shard", "0/3"}, false},
        {{"--export-all", "out", "root", "--shard", "4/3"}, false},
        {{"--export-all", "out", "root", "--shard", "1/0"}, false},
        {{"--export-all", "out", "root", "--shard", "x/y"}, false},
        {{"--export-all", "out", "root", "--shard", "+1/3"}, false},
        {{"--export-all", "out", "root", "--shard", "1/3 "}, false},
        {{"--export-all", "out", "root", "--shard", "3"}, false},
        {{"--export-all", "out", "root", "--shard", "1/100001"}, false},
        {{"--export-all", "out", "root", "--shard", "99999999999/3"}, false},
        {{"--export-all", "out", "root", "--shard"}, false},
        {{"--export-all", "out", "root", "--shard", "1/2", "--combine", "c.pdf"}, false},
        {{"--combine-only", "c.pdf", "pages"}, true},
        {{"--combine-only", "c.pdf", "--no-session", "--", "--pages"}, true},
        {{"--combine-only", "c.png", "pages"}, false},
        {{"--combine-only", "c.pdf"}, false},
        {{"--combine-only", "c.pdf", "pages", "--jobs", "2"}, false},
        {{"--combine-only", "c.pdf", "pages", "--shard", "1/2"}, false},
        {{"--combine-only", "c.pdf", "pages", "--export-all", "out"}, false},
        {{"--combine-only", "c.pdf", "pages", "--combine", "d.pdf"}, false},
        {{"--export-all", "out", "root", "--format", "pdf", "--scale", "1:2"}, true},
        {{"--export-all", "out", "root", "--combine", "c.pdf", "--paper", "A3", "--portrait"}, true},
        {{"--export-all", "out", "root", "--scale", "1:2"}, false},  // PNG pages only
        {{"--export-all", "out", "root", "--format", "pdf", "--scale", "1:0"}, false},
        {{"--export-all", "out", "root", "--format", "pdf", "--paper", "A5"}, false},
        {{"--combine-only", "c.pdf", "pages", "--scale", "1:5", "--paper", "letter"}, true},
    };
    for (Case& c : cases) {
        std::vector<std::string> args = c.args;
        // The parser gets its arguments as main would, program name first. The name goes in before
        // the pointers are taken, because inserting moves the strings and would leave earlier
        // pointers dangling.
        args.insert(args.begin(), "vorda-plot");
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        BatchOptions o;
        std::string error;
        EXPECT_EQ(ParseBatchArguments(int(argv.size()), argv.data(), o, error), c.ok) << c.args.back();
        // A refusal must carry a message, and a success must leave the error empty.
        EXPECT_EQ(error.empty(), c.ok) << c.args.back();
    }
}

// The N shares of any list, taken together, are the list: in order, each
// section once, and no share more than one section longer than another.
TEST(BatchExport, SharesCoverTheSectionsOnce) {
    // Totals smaller than n are included, so shares without a section are covered too.
    for (std::size_t total = 0; total <= 12; ++total) {
        for (int n = 1; n <= 7; ++n) {
            // The shortest starts at its largest possible value and the longest at its smallest,
            // so the first share sets both. With a total of 0 both stay 0.
            std::size_t next = 0, shortest = total, longest = 0;
            for (int k = 1; k <= n; ++k) {
                const auto [first, last] = ShareRange(total, k, n);
                // Starting where the share before ended rules out gaps and overlaps at once.
                EXPECT_EQ(first, next) << k << "/" << n << " of " << total;
                // This stops the test because the lengths below are unsigned: a range with last
                // before first would wrap round to a huge number.
                ASSERT_LE(first, last);
                shortest = std::min(shortest, last - first);
                longest = std::max(longest, last - first);
                next = last;
            }
            EXPECT_EQ(next, total) << n << " shares of " << total;
            EXPECT_LE(longest - shortest, 1u) << n << " shares of " << total;
        }
    }
    // The range is half open and counts from 0. Five sections in three shares split as 1, 2 and 2,
    // so share 2 holds the sections 1 and 2.
    EXPECT_EQ(ShareRange(5, 2, 3), (std::pair<std::size_t, std::size_t>{1, 3}));
}

TEST(BatchExport, NamesPagesSafelyAndUniquely) {
    // A slash, blank, colon or backslash becomes an underscore, and so does a leading dot, which
    // would otherwise make the page a hidden file: in ../up the first dot and the slash change and
    // the second dot stays. The folder "." is the root itself and takes the root's name.
    struct Case {
        const char* relative;
        const char* base;
    } cases[] = {
        {"core1/sec3", "core1_sec3"}, {".", "rootname"},       {"../up", "_._up"},
        {".hidden", "_hidden"},       {"a b:c\\d", "a_b_c_d"}, {"kärn/1", "kärn_1"},
    };
    for (const Case& c : cases) EXPECT_EQ(PageBaseName(c.relative, "rootname"), c.base) << c.relative;
    // The root's own name can be empty; a fixed word then keeps the page from having no name.
    EXPECT_EQ(PageBaseName(".", ""), "section");
    // File systems commonly hold a name to 255 bytes. The cap leaves room for a number such as -2
    // and the extension.
    EXPECT_LE(PageBaseName(std::string(300, 'x'), "r").size(), 200u);

    std::vector<SectionFolder> s = {
        {"", "a/b_c", "a_b_c"}, {"", "a_b/c", "a_b_c"}, {"", "A_B_C", "A_B_C"}, {"", "core", "core"}};
    // The names in the last argument count as taken, so core goes straight to core-2.png. Case is
    // ignored in the comparison: A_B_C meets a_b_c.png, then a_b_c-2.png, and ends at -3. Where a
    // file system ignores case, the pages would otherwise overwrite one another.
    NamePages(s, ".png", {"core.png"});
    EXPECT_EQ(s[0].pageName, "a_b_c.png");
    EXPECT_EQ(s[1].pageName, "a_b_c-2.png");
    EXPECT_EQ(s[2].pageName, "A_B_C-3.png");
    EXPECT_EQ(s[3].pageName, "core-2.png");
}

TEST(BatchExport, OrdersSectionsByKeyThenFolder) {
    std::vector<KeyedSection> s = {{"10", "a"}, {"2", "b"}, {"", "c"},    {"1a", "d"}, {"2", "a"},
                                   {"B", "e"},  {"", "a"},  {" 3 ", "f"}, {"A", "g"}};
    // Keys that are numbers come first, by value: 2, 3, 10, where a comparison as text would put
    // 10 in front. The blanks around 3 do not matter. 1a is no number and follows with the other
    // texts, and empty keys come last. Equal keys fall back to the folder, so 2/a precedes 2/b
    // although it was given later.
    std::sort(s.begin(), s.end(), SectionOrderLess);
    std::vector<std::string> order;
    for (const KeyedSection& k : s) order.push_back(k.key + "/" + k.relative);
    const std::vector<std::string> expected = {"2/a", "2/b", " 3 /f", "10/a", "1a/d",
                                               "A/g", "B/e", "/a",    "/c"};
    EXPECT_EQ(order, expected);
}

TEST(BatchExport, FindsSectionFoldersBelowTheRoot) {
    TempDir root;
    WriteSection(root.file("core1/sec1"), "1", 1);
    fs::create_directories(root.file("core1/sec2"));
    // The images written by hand here are two or three bytes long, so a folder counts as a section
    // by its file names, not by what can be read from them. Upper case, as in SCAN.RAW and
    // Optical.TIF, must not hide a file.
    WriteBytes(root.file("core1/sec2/SCAN.RAW"), {'1', '\t', '\n'});
    fs::create_directories(root.file("core1/sec3"));
    WriteBytes(root.file("core1/sec3/Optical.TIF"), {'I', 'I'});
    fs::create_directories(root.file("empty"));
    fs::create_directories(root.file("notes"));
    WriteBytes(root.file("notes/document.txt"), {'x'});
    // A folder with a leading dot is not entered, and it is not reported as skipped either.
    fs::create_directories(root.file(".hidden/sec"));
    WriteBytes(root.file(".hidden/sec/radiograph.tif"), {'I', 'I'});
    fs::create_directories(root.file("out"));
    // The link leads back to core1. Following it would list the same three sections twice, and a
    // link to a folder above itself could be followed without end.
    fs::create_symlink(root.file("core1"), root.file("link"));

    const FolderScan scan = FindSectionFolders(root.path(), root.file("out"));
    std::vector<std::string> found;
    for (const SectionFolder& s : scan.sections) found.push_back(s.relative);
    EXPECT_EQ(found, (std::vector<std::string>{"core1/sec1", "core1/sec2", "core1/sec3"}));
    // A folder that merely leads to sections, such as core1, is not named as skipped. Neither is
    // the output folder, which the second argument keeps out of the scan. A document without an
    // image does not make a section of notes.
    EXPECT_EQ(scan.skipped, (std::vector<std::string>{"empty", "notes"}));
    EXPECT_TRUE(scan.unreadable.empty());
}

// googletest builds a new fixture for each test, so a test may remove folders or pages without
// touching the others.
class BatchTree : public testing::Test {
protected:
    void SetUp() override {
        // Section keys against folder names: the combined order differs from both.
        WriteSection(root.file("core1/sec1"), "3", 1);
        // By folder name core1/sec10 comes before core1/sec2, but by key sec2 is first. The keys
        // 1, 2, 3, 4 and 10 belong to core1/sec2, core1/sec10, core1/sec1, core3/damaged and
        // core2.
        WriteSection(root.file("core1/sec2"), "1", 2);
        WriteSection(root.file("core1/sec10"), "2", 3);
        WriteSection(root.file("core2"), "10", 4);
        WriteSection(root.file("core3/damaged"), "4", 5);
        std::vector<uint8_t> tif = ReadBytes(root.file("core3/damaged/radiograph.tif"));
        // 64 bytes keep the start of the TIFF but not its image, so the radiograph fails while the
        // photograph beside it stays readable. The summary therefore counts this folder both as
        // written and as refused.
        tif.resize(64);
        WriteBytes(root.file("core3/damaged/radiograph.tif"), tif);
        fs::create_directories(root.file("core3/empty"));
    }
    // Pages and captured streams get folders of their own, so they do not turn up in the tree that
    // is scanned.
    TempDir root, out, work;
};

TEST_F(BatchTree, WritesEveryPageReportsTheRestAndIsTheSameWithFourJobs) {
    const ProgramRun one = RunProgram(work.path(), {"--export-all", out.file("one"), root.path()});
    // One refused file is enough for status 1, although all five pages exist.
    EXPECT_EQ(one.status, 1) << one.out << one.err;
    // The damaged radiograph is left out of its page, which shows the photograph.
    EXPECT_NE(one.out.find("5 written (0 with a session), 1 refused, 1 skipped"), std::string::npos)
        << one.out;
    EXPECT_NE(one.out.find("refused: core3/damaged: "), std::string::npos) << one.out;
    EXPECT_NE(one.out.find("radiograph.tif: Error reading Tiff file (page written without it)\n"),
              std::string::npos)
        << one.out;
    EXPECT_NE(one.out.find("skipped: core3/empty"), std::string::npos) << one.out;
    EXPECT_EQ(one.err.find('\r'), std::string::npos);  // no progress line off a terminal
    EXPECT_FALSE(FileExists(work.file("defaults.def")));

    const ProgramRun four =
        RunProgram(work.path(), {"--jobs", "4", "--export-all", out.file("four"), root.path()});
    EXPECT_EQ(four.status, 1);
    EXPECT_NE(four.out.find("5 written (0 with a session), 1 refused, 1 skipped"), std::string::npos)
        << four.out;

    std::vector<std::string> pages;
    for (const auto& e : fs::directory_iterator(out.file("one")))
        pages.push_back(e.path().filename().string());
    // directory_iterator promises no order. Once sorted, core1_sec1.png precedes core1_sec10.png
    // because the dot comes before the digit 0.
    std::sort(pages.begin(), pages.end());
    EXPECT_EQ(pages, (std::vector<std::string>{"core1_sec1.png", "core1_sec10.png", "core1_sec2.png",
                                               "core2.png", "core3_damaged.png"}));
    for (const std::string& p : pages) {
        const std::vector<uint8_t> a = ReadBytes(out.file("one/" + p));
        // The jobs may finish in a different order, yet the bytes have to match. The size check
        // keeps two empty files from passing as equal.
        ASSERT_GT(a.size(), 1000u) << p;
        EXPECT_TRUE(a == ReadBytes(out.file("four/" + p))) << p;
    }
    // A page is the page --export gives for its folder.
    const ProgramRun single =
        RunProgram(work.path(), {"--export", out.file("single.png"), root.file("core1/sec10")});
    EXPECT_EQ(single.status, 0) << single.err;
    EXPECT_TRUE(ReadBytes(out.file("single.png")) == ReadBytes(out.file("one/core1_sec10.png")));
    // Different sections give different pages.
    EXPECT_FALSE(ReadBytes(out.file("one/core1_sec1.png")) == ReadBytes(out.file("one/core1_sec2.png")));

    // Without the damaged section every folder is written.
    fs::remove_all(root.file("core3/damaged"));
    // The empty folder is still there and still counted as skipped; skipping alone does not raise
    // the exit status.
    const ProgramRun clean =
        RunProgram(work.path(), {"--export-all", out.file("clean"), root.path(), "--jobs", "3"});
    EXPECT_EQ(clean.status, 0) << clean.out << clean.err;
    EXPECT_NE(clean.out.find("4 written (0 with a session), 0 refused, 1 skipped"), std::string::npos)
        << clean.out;
}

bool HavePoppler() {
    return std::system("pdfinfo -v >/dev/null 2>&1") == 0 && std::system("pdftotext -v >/dev/null 2>&1") == 0;
}

// The Section value each page of a PDF shows in its information box, in page order.
std::vector<std::string> SectionsOf(const std::string& pdf) {
    const std::string info = Capture("pdfinfo " + Quote(pdf));
    const std::size_t at = info.find("Pages:");
    if (at == std::string::npos) return {"(no pages)"};
    // stoi passes over the padding after the colon and stops at the end of the line.
    const int pages = std::stoi(info.substr(at + 6));
    std::vector<std::string> sections;
    for (int p = 1; p <= pages; ++p) {
        // Giving one page as both first and last limits the text to that page, and the final dash
        // sends it to standard output.
        const std::string text = Capture("pdftotext -f " + std::to_string(p) + " -l " + std::to_string(p) +
                                         " " + Quote(pdf) + " -");
        const std::size_t s = text.find("Section: ");
        // The value runs from behind the nine characters of the label to the next blank or
        // newline. If the text ends first, find_first_of gives npos and substr simply takes the
        // rest.
        sections.push_back(
            s == std::string::npos ? "(none)" : text.substr(s + 9, text.find_first_of(" \n", s + 9) - s - 9));
    }
    return sections;
}

// With --cores every folder directly above section folders is one core,
// whose page is the page --export --core writes.
TEST_F(BatchTree, CoresGiveOnePagePerCore) {
    const ProgramRun r = RunProgram(work.path(), {"--export-all", out.file("cores"), root.path(), "--cores"});
    EXPECT_EQ(r.status, 1) << r.out << r.err;  // core3's damaged radiograph
    std::vector<std::string> pages;
    for (const auto& e : fs::directory_iterator(out.file("cores"))) pages.push_back(e.path().filename());
    std::sort(pages.begin(), pages.end());
    // core2 is itself a section folder, so the folder directly above it is the root, and that page
    // carries the root's name. The name of the temporary folder is not known beforehand, which is
    // why the expected list is sorted as well.
    const std::string rootPage = fs::path(root.path()).filename().string() + ".png";
    std::vector<std::string> expected{"core1.png", "core3.png", rootPage};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(pages, expected) << r.out;

    const ProgramRun one =
        RunProgram(work.path(), {"--export", out.file("core1.png"), "--core", root.file("core1")});
    EXPECT_EQ(one.status, 0) << one.err;
    EXPECT_EQ(ReadBytes(out.file("core1.png")), ReadBytes(out.file("cores/core1.png")));
    // Without --export-all the option is a usage error, not an export with default settings.
    EXPECT_EQ(RunProgram(work.path(), {"--cores", root.path()}).status, 2);
}

TEST_F(BatchTree, CombinesThePagesInSectionOrder) {
    if (!HavePoppler()) VORDA_SKIP_MISSING("pdfinfo and pdftotext (poppler-utils) are not installed");
    const std::string combined = out.file("core.pdf");
    const ProgramRun r = RunProgram(work.path(), {"--export-all", out.file("pages"), root.path(), "--format",
                                                  "pdf", "--jobs", "4", "--combine", combined});
    EXPECT_EQ(r.status, 1) << r.out << r.err;  // the damaged section
    EXPECT_NE(r.out.find("combined: " + combined + ": 5 pages"), std::string::npos) << r.out;
    EXPECT_NE(Capture("pdfinfo " + Quote(combined)).find("Pages:           5"), std::string::npos);
    // Combining leaves the single pages where they are.
    EXPECT_TRUE(FileExists(out.file("pages/core2.pdf")));
    // Each page names its section in the information box.
    EXPECT_EQ(SectionsOf(combined), (std::vector<std::string>{"1", "2", "3", "4", "10"}));

    // A bookmark per section on its page, and the sections as the subject.
    if (!pdf_tools::HaveQpdf()) VORDA_SKIP_MISSING("qpdf is not installed");
    EXPECT_TRUE(pdf_tools::QpdfChecks(combined));
    std::vector<std::string> titles;
    const std::vector<pdf_tools::OutlineEntry> outline = pdf_tools::Outline(combined);
    for (std::size_t k = 0; k < outline.size(); ++k) {
        titles.push_back(outline[k].title);
        // With one sheet a section, entry k, counted from 0, has to point at page k + 1.
        EXPECT_EQ(outline[k].page, int(k) + 1);
        EXPECT_TRUE(outline[k].kids.empty()) << "one sheet each";
    }
    EXPECT_EQ(titles, (std::vector<std::string>{"C12 \u2013 1", "C12 \u2013 2", "C12 \u2013 3",
                                                "C12 \u2013 4", "C12 \u2013 10"}));
    // The expression allows for the padding after the label. The range names the first and last
    // section in key order; by folder it would begin with section 3.
    EXPECT_TRUE(std::regex_search(Capture("pdfinfo " + Quote(combined)),
                                  std::regex("Subject: +C12 \u2013 1 to C12 \u2013 10\n")));

    // The sheet options reach the combined PDF: portrait letter sheets at
    // 1:1 hold a 100 mm section on one sheet; the damaged section, whose
    // photograph alone gives it 240 mm, takes two, bookmarked under it.
    const std::string scaled = out.file("scaled.pdf");
    // No --format is given, so the single pages are PNG and the sheet options act on the combined
    // PDF.
    const ProgramRun s =
        RunProgram(work.path(), {"--export-all", out.file("png"), root.path(), "--combine", scaled, "--scale",
                                 "1:1", "--paper", "letter", "--portrait"});
    EXPECT_EQ(s.status, 1) << s.out << s.err;  // the damaged section
    const std::string info = Capture("pdfinfo " + Quote(scaled));
    EXPECT_NE(info.find("Pages:           6"), std::string::npos) << info;
    EXPECT_NE(info.find("612 x 792 pts (letter)"), std::string::npos) << info;
    const std::vector<pdf_tools::OutlineEntry> sheets = pdf_tools::Outline(scaled);
    ASSERT_EQ(sheets.size(), 5u);
    std::vector<int> firstPages, kids;
    for (const pdf_tools::OutlineEntry& e : sheets) {
        firstPages.push_back(e.page);
        kids.push_back(int(e.kids.size()));
    }
    // Sections 1, 2 and 3 fill the pages 1 to 3 and section 4 takes 4 and 5, so section 10 starts
    // on page 6.
    EXPECT_EQ(firstPages, (std::vector<int>{1, 2, 3, 4, 6}));
    // A section on a single sheet gets no entries below its own; the damaged one, fourth by key,
    // gets one for each of its two sheets.
    EXPECT_EQ(kids, (std::vector<int>{0, 0, 0, 2, 0}));
    EXPECT_EQ(sheets[3].kids[1].title, "Depth 245\u2013254 mm, sheet 2 of 2");
    EXPECT_EQ(sheets[3].kids[1].page, 5);
    EXPECT_NE(Capture("pdftotext -f 1 -l 1 " + Quote(scaled) + " -").find(", sheet 1 of 1"),
              std::string::npos);
}

// The shares' pages combined afterwards make the PDF --combine makes in one
// run; until every share has finished there is nothing to combine.
TEST_F(BatchTree, CombinesTheSharesPagesAfterwards) {
    if (!HavePoppler()) VORDA_SKIP_MISSING("pdfinfo and pdftotext (poppler-utils) are not installed");
    const ProgramRun one = RunProgram(work.path(), {"--export-all", out.file("one"), root.path(), "--format",
                                                    "pdf", "--combine", out.file("one.pdf")});
    EXPECT_EQ(one.status, 1) << one.out << one.err;  // the damaged section
    const std::vector<std::string> order = SectionsOf(out.file("one.pdf"));
    ASSERT_EQ(order, (std::vector<std::string>{"1", "2", "3", "4", "10"}));

    const std::string pages = out.file("pages"), combined = out.file("shares.pdf");
    // Share 2 runs before share 1: the shares may finish in any order. Share 3, which holds the
    // damaged section, is left out for now.
    for (const char* share : {"2/3", "1/3"})
        RunProgram(work.path(), {"--export-all", pages, root.path(), "--format", "pdf", "--shard", share});
    const ProgramRun early = RunProgram(work.path(), {"--combine-only", combined, pages});
    EXPECT_EQ(early.status, 1);
    EXPECT_NE(early.err.find("share 3 of 3 has left no list in '" + pages + "'"), std::string::npos)
        << early.err;
    // A refused run must not leave a PDF that looks complete.
    EXPECT_FALSE(FileExists(combined));

    RunProgram(work.path(), {"--export-all", pages, root.path(), "--format", "pdf", "--shard", "3/3"});
    // This run starts in another working folder than the shares did. Its status is 0 although
    // share 3 refused a radiograph: combining needs the finished pages, and all five are there.
    const ProgramRun r = RunProgram(out.path(), {"--combine-only", combined, pages});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(r.out, "combined: " + combined + ": 5 pages\n");
    EXPECT_EQ(SectionsOf(combined), order);
    EXPECT_TRUE(ReadBytes(combined) ==
                ReadBytes(out.file("one.pdf")));  // the same drawing of the same sections

    // A page taken away is not combined, and named.
    fs::remove(out.file("pages/core1_sec10.pdf"));
    const ProgramRun less = RunProgram(work.path(), {"--combine-only", out.file("less.pdf"), pages});
    EXPECT_EQ(less.status, 1);
    EXPECT_NE(less.out.find("refused: core1/sec10: its page core1_sec10.pdf is not in '" + pages + "'\n"),
              std::string::npos)
        << less.out;
    EXPECT_EQ(SectionsOf(out.file("less.pdf")), (std::vector<std::string>{"1", "3", "4", "10"}));

    // A list of another split beside them is not taken for one of these.
    RunProgram(work.path(), {"--export-all", pages, root.path(), "--format", "pdf", "--shard", "1/2"});
    const ProgramRun mixed = RunProgram(work.path(), {"--combine-only", out.file("mixed.pdf"), pages});
    EXPECT_EQ(mixed.status, 1);
    EXPECT_NE(mixed.err.find("holds the lists of splits into 2 and 3 shares"), std::string::npos)
        << mixed.err;
}

std::vector<std::string> FileNames(const std::string& folder) {
    std::vector<std::string> names;
    // directory_iterator leaves out "." and ".." but no other dot files, so a temporary left
    // behind shows up when the names are compared.
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

// Three shares written into one folder, as three machines would, give the
// pages of one run of all five sections: the same names, the same bytes,
// no page twice and no temporary left. The shares, by folder: core1/sec1;
// core1/sec10, core1/sec2; core2, core3/damaged.
TEST_F(BatchTree, ThreeSharesWriteThePagesOfOneRun) {
    const ProgramRun all = RunProgram(work.path(), {"--export-all", out.file("all"), root.path()});
    EXPECT_EQ(all.status, 1) << all.out << all.err;  // the damaged radiograph
    const std::vector<std::string> expected = FileNames(out.file("all"));
    ASSERT_EQ(expected.size(), 5u);

    // What a killed run left: a share removes its own pages' temporaries
    // only, since another machine may be writing the others right now.
    fs::create_directories(out.file("shares"));
    // core1_sec2 belongs to share 2 and core2 to share 3. After two shares the first leftover must
    // be gone and the second still there; the third share removes that one, as the comparison of
    // file names at the end confirms.
    const std::string mine = out.file("shares/.~4190000-core1_sec2.png"),
                      theirs = out.file("shares/.~4190000-core2.png");
    WriteBytes(mine, {'x'});
    WriteBytes(theirs, {'x'});
    std::size_t written = 0;
    for (int k = 1; k <= 3; ++k) {
        if (k == 3) {
            EXPECT_FALSE(fs::exists(mine));
            EXPECT_TRUE(fs::exists(theirs));
        }
        const std::string share = std::to_string(k) + "/3";
        const ProgramRun r = RunProgram(
            work.path(), {"--export-all", out.file("shares"), root.path(), "--jobs", "2", "--shard", share});
        const std::string said = "share " + std::to_string(k) + " of 3: ";
        const std::size_t at = r.out.find(said);
        ASSERT_NE(at, std::string::npos) << r.out;
        // stoul reads the count behind the prefix and stops at the blank after it.
        const std::size_t n = std::stoul(r.out.substr(at + said.size()));
        EXPECT_TRUE(n == 1 || n == 2) << r.out;  // five sections in three shares
        written += n;
        // The share with the damaged section says so; the others are clean.
        const bool damaged = r.out.find("refused: core3/damaged") != std::string::npos;
        EXPECT_EQ(r.status, damaged ? 1 : 0) << r.out << r.err;
    }
    EXPECT_EQ(written, 5u);
    // Beside the pages, each share's list of them for --combine-only.
    std::vector<std::string> withLists = expected;
    for (int k = 1; k <= 3; ++k) withLists.push_back(ShareListName(k, 3));
    std::sort(withLists.begin(), withLists.end());
    EXPECT_EQ(FileNames(out.file("shares")), withLists);
    for (const std::string& p : expected)
        EXPECT_TRUE(ReadBytes(out.file("all/" + p)) == ReadBytes(out.file("shares/" + p))) << p;

    // More shares than sections: a share may hold none, which is no error.
    const ProgramRun empty =
        RunProgram(work.path(), {"--export-all", out.file("empty"), root.path(), "--shard", "1/9"});
    EXPECT_EQ(empty.status, 0) << empty.out << empty.err;
    EXPECT_NE(empty.out.find("share 1 of 9: 0 written"), std::string::npos) << empty.out;
    EXPECT_EQ(empty.err, "");
}

TEST(BatchExport, ShowsProgressOnATerminal) {
    if (std::system("script -V >/dev/null 2>&1") != 0)
        VORDA_SKIP_MISSING("script (util-linux) is not installed");
    TempDir root, work;
    WriteSection(root.file("core/sec1"), "1", 1);
    WriteSection(root.file("core/sec2"), "2", 2);
    // script gives the program a terminal and keeps what it wrote there.
    const std::string cmd = "cd " + Quote(work.path()) + " && script -qec " +
                            Quote(Quote(VORDA_PLOT_BINARY) + " --export-all out " + Quote(root.path())) +
                            " typescript >/dev/null 2>&1";
    // The program's command is quoted twice, once for the shell that std::system starts and once
    // for the shell that script starts. With -e script ends with the program's own exit status, so
    // this line also checks that the export succeeded.
    ASSERT_EQ(std::system(cmd.c_str()), 0);
    const std::string shown = Text(work.file("typescript"));
    // The carriage return goes back to the start of the line and the escape sequence erases to its
    // end, so each state replaces the one before it.
    EXPECT_NE(shown.find("\r\033[K1/2  "), std::string::npos) << shown;
    EXPECT_NE(shown.find("core/sec2"), std::string::npos) << shown;
    EXPECT_NE(shown.find("2/2  "), std::string::npos) << shown;
    // The line is cleared before the summary.
    EXPECT_NE(shown.find("\r\033[K2 written (0 with a session), 0 refused, 0 skipped"), std::string::npos)
        << shown;
}

TEST(BatchExport, UsageErrorsAndMissingRoots) {
    TempDir work;
    const ProgramRun bad =
        RunProgram(work.path(), {"--export-all", work.file("out"), work.path(), "--bogus"});
    // Status 2 marks a wrong command line; status 1, used below, marks a run that could not do its
    // work.
    EXPECT_EQ(bad.status, 2);
    EXPECT_NE(bad.err.find("unknown option --bogus"), std::string::npos);
    EXPECT_NE(bad.err.find("--export-all OUTDIR ROOT"), std::string::npos);
    const ProgramRun missing =
        RunProgram(work.path(), {"--export-all", work.file("out"), work.file("nothing")});
    EXPECT_EQ(missing.status, 1);
    EXPECT_NE(missing.err.find("no folder '" + work.file("nothing") + "'"), std::string::npos) << missing.err;
    // A wrong root is found before the output folder is created, so a mistyped path leaves nothing
    // behind.
    EXPECT_FALSE(fs::exists(work.file("out")));
    // A file where the root belongs is named as a file.
    WriteBytes(work.file("radiograph.tif"), {'I', 'I'});
    const ProgramRun file =
        RunProgram(work.path(), {"--export-all", work.file("out"), work.file("radiograph.tif")});
    EXPECT_EQ(file.status, 1);
    EXPECT_NE(
        file.err.find("'" + work.file("radiograph.tif") + "' is a file; give a folder of section folders"),
        std::string::npos)
        << file.err;
    EXPECT_FALSE(fs::exists(work.file("out")));
    fs::create_directories(work.file("emptyroot"));
    const ProgramRun none =
        RunProgram(work.path(), {"--export-all", work.file("out2"), work.file("emptyroot")});
    // Finding nothing in the whole root is an error, unlike a share that holds no section, which
    // ends with 0.
    EXPECT_EQ(none.status, 1);
    EXPECT_NE(none.err.find("no section folder"), std::string::npos) << none.err;
}

}  // namespace
