// Every output file of the program is whole or absent: on a full file system,
// under an address-space limit, when a batch is interrupted, and for names
// that are not valid UTF-8. The cases run the built program as a user would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/inotify.h>
#include <sys/mount.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "platform/device_context.h"
#include "platform/qt/qt_printing.h"
#include "test_support.h"

namespace {

namespace fs = std::filesystem;

// What Finish learns about one run. A child that sent no stdout to the logs folder leaves `out`
// empty, as in the address-space test, so a check on `out` needs a run made by Start.
struct ProgramRun {
    int status = -1;  // exit status; 128 + n for signal n; -1 when it had to be stopped
    std::string out, err;
};

// A missing file reads as empty text. Finish relies on this for a stream that was not redirected,
// and a page that was not written then fails its comparison instead of the read.
std::string Text(const std::string& path) {
    const std::vector<uint8_t> b = FileExists(path) ? ReadBytes(path) : std::vector<uint8_t>{};
    return std::string(b.begin(), b.end());
}

// Starts the program in its own process group with `env` added; out and err go to files in `logs`.
pid_t Start(const std::string& logs, const std::vector<std::string>& args,
            const std::vector<std::string>& env = {}) {
    // The child leads a process group of its own, which lets Finish kill it together with whatever
    // it started, and lets a test send Ctrl-C to the group without hitting the test itself.
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::setpgid(0, 0);
        // Both logs are truncated at each start, so one folder serves several runs in turn,
        // provided Finish has read the files before the next Start.
        const int out = ::open((logs + "/stdout").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        const int err = ::open((logs + "/stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::dup2(out, 1);
        ::dup2(err, 2);
        // putenv keeps the pointer and makes no copy. That holds here because `env` lives on in
        // the child's memory until execv passes the environment to the new program.
        for (const std::string& e : env) ::putenv(const_cast<char*>(e.c_str()));
        std::vector<char*> argv{const_cast<char*>(VORDA_PLOT_BINARY)};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        // execv reads up to this null pointer. It returns only on failure, and _exit(127) then
        // ends the child without running the parent's test cleanup, so a program that could not be
        // started shows as status 127.
        argv.push_back(nullptr);
        ::execv(VORDA_PLOT_BINARY, argv.data());
        ::_exit(127);
    }
    // Only the parent gets here. The child has to be handed to Finish, which waits for it and so
    // leaves no zombie.
    return pid;
}

// Milliseconds left until `until`, for poll().
int MsLeft(std::chrono::steady_clock::time_point until) {
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
    // A deadline already past gives 0, which makes poll return at once; a negative timeout would
    // make it wait without end.
    return int(std::max<long long>(0, left.count()));
}

// Waits for the program; one that runs past `limit` is killed and reported as -1 (a hang).
// The wait is on the process's descriptor, which becomes readable when it ends.
ProgramRun Finish(pid_t pid, const std::string& logs,
                  std::chrono::seconds limit = std::chrono::seconds(120)) {
    ProgramRun r;
    // A fixed deadline, not a duration: when a signal interrupts poll, the next try gets just the
    // time that remains.
    const auto until = std::chrono::steady_clock::now() + limit;
    const int fd = int(::syscall(SYS_pidfd_open, pid, 0));
    bool ended = fd < 0;  // no descriptor: the blocking wait below
    if (fd >= 0) {
        pollfd p{fd, POLLIN, 0};
        int n;
        while ((n = ::poll(&p, 1, MsLeft(until))) < 0 && errno == EINTR) {
        }
        // 1 means the process ended, 0 that the time ran out. A poll error other than EINTR also
        // counts as not ended and leads to the kill.
        ended = n > 0;
        ::close(fd);
    }
    int status = 0;
    // The negative pid reaches the whole process group, so helpers of a hung program go with it.
    // The wait after SIGKILL collects the child before its logs are read.
    if (!ended) {
        ::kill(-pid, SIGKILL);
        ::waitpid(pid, &status, 0);
        // The real wait status is dropped here. It would give 128 + 9 = 137, which could not be
        // told from a program killed by somebody else.
        r.status = -1;
        r.out = Text(logs + "/stdout");
        r.err = Text(logs + "/stderr");
        return r;
    }
    ::waitpid(pid, &status, 0);
    // SIGTERM, number 15, gives 143. A program that catches the signal and exits with 143 itself
    // gives the same number, so the tests accept either way of ending.
    r.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    r.out = Text(logs + "/stdout");
    r.err = Text(logs + "/stderr");
    return r;
}

// Start and Finish in one step, with the default limit of 120 seconds. A test that must act while
// the program runs calls the two apart.
ProgramRun RunProgram(const std::string& logs, const std::vector<std::string>& args,
                      const std::vector<std::string>& env = {}) {
    return Finish(Start(logs, args, env), logs);
}

// The hidden temporaries (".~PID-name") in a folder.
std::vector<std::string> Temporaries(const std::string& folder) {
    std::vector<std::string> t;
    // With an error code a folder that does not exist gives an empty list instead of an exception,
    // so it counts as holding no temporaries.
    std::error_code ec;
    for (const auto& e : fs::directory_iterator(folder, ec))
        if (e.path().filename().string().rfind(".~", 0) == 0) t.push_back(e.path().filename().string());
    return t;
}

// The default section 3 is the number at the end of the title that the PDF test expects. A failed
// ASSERT leaves only this function: the test is marked as failed, but its caller goes on.
void WriteSample(const std::string& folder, double lengthMm, const std::string& section = "3") {
    sample::Options o;
    o.lengthMm = lengthMm;
    o.writeRaw = false;
    o.section = section;
    fs::create_directories(folder);
    ASSERT_TRUE(sample::WriteSection(folder, o));
}

// Stands for the output of an earlier run. A test puts it at the target first and compares the
// bytes afterwards; unchanged bytes show that the failed run did not replace or shorten the file.
const std::vector<uint8_t> kGood = {'g', 'o', 'o', 'd', ' ', 'f', 'i', 'l', 'e'};

// A small tmpfs, mounted for the test and filled up to `free` bytes.
class FullDisk : public ::testing::Test {
protected:
    void SetUp() override {
        if (::geteuid() != 0) VORDA_SKIP_MISSING("root, to mount a small tmpfs as a full file system");
        disk = dir.file("disk");
        fs::create_directories(disk);
        if (::mount("tmpfs", disk.c_str(), "tmpfs", 0, "size=4m") != 0)
            VORDA_SKIP_MISSING("a tmpfs mount (" << std::strerror(errno) << ")");
        mounted = true;
        // The section lies beside the mount, not on it, so the full file system is met by the
        // output and not by the input.
        WriteSample(dir.file("sec"), 200);
    }
    void TearDown() override {
        // MNT_DETACH takes the mount out of the tree even while a file on it is still open, and it
        // happens before `dir` is destroyed.
        if (mounted) ::umount2(disk.c_str(), MNT_DETACH);
    }
    // Fills the file system but for about `free` bytes.
    void Fill(std::size_t free) {
        const int fd = ::open((disk + "/filler").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ASSERT_GE(fd, 0);
        std::vector<char> block(4096, 'f');
        // Counts whole blocks until a write fails or comes up short, then cuts the filler back by
        // `free`. For 8192 that gives back two blocks of 4096, and a partial last block is dropped
        // as well. When `free` exceeds what was written, the filler is cut to nothing, not to a
        // negative length.
        std::size_t written = 0;
        while (::write(fd, block.data(), block.size()) == ssize_t(block.size())) written += block.size();
        ASSERT_EQ(::ftruncate(fd, off_t(written > free ? written - free : 0)), 0);
        ::close(fd);
    }
    TempDir dir;
    std::string disk;
    // gtest calls TearDown after a skipped SetUp too, so this tells it whether there is a mount to
    // undo.
    bool mounted = false;
};

TEST_F(FullDisk, EveryOutputFailsWithStatusOneAndKeepsTheGoodFile) {
    struct Case {
        const char* what;
        std::vector<std::string> args;  // "@" stands for the disk, "#" for the section folder
        std::string target;             // below the disk
    } cases[] = {
        {"PNG", {"--export", "@/page.png", "#"}, "page.png"},
        {"PDF", {"--export", "@/page.pdf", "#"}, "page.pdf"},
        {"SVG", {"--export", "@/page.svg", "#"}, "page.svg"},
        {"TIFF", {"--export", "@/page.tif", "#"}, "page.tif"},
        {"profile CSV", {"--profile-csv", "@/profile.csv", "#"}, "profile.csv"},
        {"batch page", {"--export-all", "@/pages", "ROOT", "--format", "pdf"}, "pages/sec.pdf"},
        {"combined PDF", {"--export-all", "OUT", "ROOT", "--combine", "@/core.pdf"}, "core.pdf"},
    };
    fs::create_directories(dir.file("root"));
    // A batch takes a root folder with sections below it, so the section moves to root/sec; the
    // single exports use the same folder. The batch page is named after that folder, which gives
    // pages/sec.pdf.
    fs::rename(dir.file("sec"), dir.file("root/sec"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The filler of the case before goes first, or there might be no room for the new good
        // file. On the first round there is none, which remove_all accepts.
        fs::remove_all(disk + "/filler");
        const std::string target = disk + "/" + c.target;
        fs::create_directories(fs::path(target).parent_path());
        WriteBytes(target, kGood);
        // Filling comes after the good file is written. The 8192 bytes left let an output begin
        // but not finish.
        Fill(8192);
        std::vector<std::string> args;
        // "@" is replaced as a prefix, so "@/page.png" becomes the disk's path plus "/page.png";
        // the other marks must be the whole argument. OUT lies off the full disk, so in the
        // combined case the single pages have room and the combined PDF is what fails.
        for (std::string a : c.args) {
            if (a[0] == '@') a = disk + a.substr(1);
            if (a == "#") a = dir.file("root/sec");
            if (a == "ROOT") a = dir.file("root");
            if (a == "OUT") a = dir.file("out");
            args.push_back(a);
        }
        const ProgramRun r = RunProgram(dir.path(), args);
        EXPECT_EQ(r.status, 1) << r.out << r.err;
        const std::string said = r.out + r.err;
        EXPECT_NE(said.find(target), std::string::npos) << said;
        EXPECT_NE(said.find("No space left on device"), std::string::npos) << said;
        EXPECT_EQ(ReadBytes(target), kGood) << "the good file stays";
        EXPECT_TRUE(Temporaries(fs::path(target).parent_path().string()).empty());
    }
}

TEST_F(FullDisk, PrintingsOwnPdfFailsAndKeepsTheGoodFile) {
    const std::string target = disk + "/printed.pdf";
    WriteBytes(target, kGood);
    Fill(8192);
    std::unique_ptr<PrinterJob> job = MakeQtPrinterJob(QString(), QString::fromStdString(target));
    ASSERT_TRUE(job->StartDoc("Vorda Plot"));
    ASSERT_TRUE(job->StartPage());
    // More than the file system holds, as a large photograph would be.
    const int w = 600, h = 400;
    std::vector<uint8_t> noise(std::size_t(DibStride(w)) * h);
    uint32_t x = 12345;
    // Noise hardly compresses, so the image stays far larger than the free space inside a PDF too.
    // The top byte of the state is taken because the low bits of such a generator repeat after
    // short periods. The fixed seed gives the same image in each run.
    for (uint8_t& b : noise) b = uint8_t((x = x * 1103515245u + 12345u) >> 24);
    job->Dc().StretchDIBits(0, 0, w, h, DibView{noise.data(), w, h}, 0, 0, w, h, SRCCOPY);
    EXPECT_TRUE(job->EndPage());
    // The page itself is accepted and the failure comes out when the document ends, so a caller
    // has to check EndDoc and not just the pages.
    EXPECT_FALSE(job->EndDoc());
    EXPECT_NE(job->LastErrorText().find("No space left on device"), std::string::npos)
        << job->LastErrorText();
    EXPECT_EQ(ReadBytes(target), kGood);
    EXPECT_TRUE(Temporaries(disk).empty());
}

// A sanitizer's shadow memory cannot be reserved under an address-space
// limit, so the sanitizer build leaves this test out.
#if !defined(__SANITIZE_ADDRESS__)
TEST(OutputFiles, APdfOrSvgExportUnderAnAddressSpaceLimitNeverHangs) {
    TempDir dir;
    // Large enough that the images would go through Qt's threaded conversions.
    WriteSample(dir.file("sec"), 1000);
    // `ulimit -v` counts in KiB, so 450000 is about 439 MiB. Rows with `written` false must end
    // with status 1 and a message about memory. 200000 is too little for the PDF yet must do for
    // the SVG.
    struct Case {
        long limitKb;
        bool written;
        std::string ext = ".pdf";
    } cases[] = {{450000, true},          {600000, true},         {1000000, true},
                 {200000, false},         {150000, false},  // too little even for the section store
                 {200000, true, ".svg"},                    // embedded images sampled to the page's pixels
                 {1000000, true, ".svg"}, {150000, false, ".svg"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.limitKb) + c.ext);
        // Limit and extension together differ in each row, as in page200000.pdf and
        // page200000.svg, so the output of one row cannot be taken for that of another.
        const std::string out = dir.file("page" + std::to_string(c.limitKb) + c.ext);
        // The shell lowers its own limit, and exec then puts the program in its place under the
        // same pid, so Finish sees the program's own status. The paths arrive as $0, $1 and $2 and
        // need no quoting.
        const std::string cmd =
            "ulimit -v " + std::to_string(c.limitKb) + "; exec \"$0\" --export \"$1\" \"$2\"";
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            // The file must be called stderr and lie in `dir`, as that is where Finish looks.
            // Stdout is left as the test's own.
            const int err = ::open(dir.file("stderr").c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            ::dup2(err, 2);
            ::execl("/bin/sh", "sh", "-c", cmd.c_str(), VORDA_PLOT_BINARY, out.c_str(),
                    dir.file("sec").c_str(), static_cast<char*>(nullptr));
            ::_exit(127);
        }
        const ProgramRun r = Finish(pid, dir.path(), std::chrono::seconds(60));
        // A hang ends the test here, so the rows after it do not wait a minute each.
        ASSERT_NE(r.status, -1) << "the export hung: " << r.err;
        if (c.written) {
            EXPECT_EQ(r.status, 0) << r.err;
            EXPECT_EQ(Text(out).substr(0, 5), c.ext == ".pdf" ? "%PDF-" : "<?xml");
        } else {
            EXPECT_EQ(r.status, 1) << r.err;
            EXPECT_NE(r.err.find("Could not allocate memory"), std::string::npos) << r.err;
            EXPECT_FALSE(FileExists(out));
        }
        EXPECT_TRUE(Temporaries(dir.path()).empty());
    }
}
#endif

TEST(OutputFiles, AnInterruptedBatchRemovesItsTemporariesAndSummarises) {
    TempDir root, work;
    // Two jobs share eight sections, so a signal sent at the first temporary should find work
    // still waiting.
    for (int i = 1; i <= 8; ++i)
        WriteSample(root.file("core/sec" + std::to_string(i)), 300, std::to_string(i));
    struct Case {
        const char* what;
        int sig;
        bool group;  // Ctrl-C reaches the whole foreground group
        bool share;  // a share of the sections, which leaves no list of its pages when stopped
    } cases[] = {
        {"Ctrl-C", SIGINT, true, false}, {"SIGTERM", SIGTERM, false, false}, {"share", SIGTERM, false, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string out = work.file(std::string("out-") + c.what);
        const std::string combined = work.file(std::string("all-") + c.what + ".pdf");
        fs::create_directories(out);
        // The list an earlier, finished run of the share left.
        const std::string list = out + "/.vorda-plot-share-1-of-1";
        // Planted beforehand so that its absence at the end proves a removal; without it, a run
        // that just wrote no list would pass as well.
        if (c.share) WriteBytes(list, kGood);
        std::vector<std::string> args = {"--export-all", out, root.path(), "--format", "pdf", "--jobs", "2"};
        // The two loops add an option with its value, or neither: the share gets --shard and the
        // other cases get --combine.
        for (const char* a : {"--combine", combined.c_str()})
            if (!c.share) args.push_back(a);
        for (const char* a : {"--shard", "1/1"})
            if (c.share) args.push_back(a);
        // Once a page is being written: each file made in the output folder
        // wakes the wait, which then looks for a temporary.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ASSERT_GE(watch, 0);
        // The watch has to be in place before the program starts, or a file made in between would
        // wake nothing.
        ASSERT_GE(::inotify_add_watch(watch, out.c_str(), IN_CREATE | IN_MOVED_TO), 0);
        const pid_t pid = Start(work.path(), args);
        const auto until = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        // Looking comes before waiting, and a file made between the two has already queued its
        // event, so it is not missed. The events themselves are not used; reading them empties the
        // queue so that the next poll sleeps. A timeout leaves the loop, and the ASSERT after it
        // reports the failure.
        while (Temporaries(out).empty()) {
            pollfd p{watch, POLLIN, 0};
            if (::poll(&p, 1, MsLeft(until)) <= 0) break;
            char events[4096];
            if (::read(watch, events, sizeof events) < 0) break;
        }
        ::close(watch);
        ASSERT_FALSE(Temporaries(out).empty()) << "no page was started";
        ::kill(c.group ? -pid : pid, c.sig);
        const ProgramRun r = Finish(pid, work.path());
        EXPECT_EQ(r.status, 128 + c.sig) << r.out << r.err;
        EXPECT_NE(r.out.find("interrupted"), std::string::npos) << r.out;
        // How many pages were written or refused depends on the moment of the signal, so those
        // numbers are matched by form and only the 0 skipped is fixed.
        EXPECT_TRUE(std::regex_search(
            r.out, std::regex("[0-9]+ written \\([0-9]+ with a session\\), [0-9]+ refused, 0 skipped")))
            << r.out;
        EXPECT_TRUE(Temporaries(out).empty());
        EXPECT_TRUE(Temporaries(work.path()).empty());
        EXPECT_FALSE(FileExists(combined)) << "the combined PDF was not finished";
        EXPECT_FALSE(FileExists(list)) << "a stopped share is no finished one";
    }
}

TEST(OutputFiles, ABatchRemovesTheTemporariesOfKilledJobs) {
    TempDir root, out, work;
    WriteSample(root.file("sec"), 100);
    // A child that has ended and been waited for leaves a process id that belongs to nobody.
    // Without the wait it would stay a zombie, whose id still counts as existing.
    const pid_t dead = ::fork();
    if (dead == 0) ::_exit(0);
    ::waitpid(dead, nullptr, 0);
    const std::string stale = ".~" + std::to_string(dead) + "-sec.png";
    // The test's own process lives through the whole batch, so a temporary that carries its id
    // must be left alone.
    const std::string live = ".~" + std::to_string(::getpid()) + "-other.png";
    WriteBytes(out.file(stale), kGood);
    WriteBytes(out.file(live), kGood);
    const ProgramRun r = RunProgram(work.path(), {"--export-all", out.path(), root.path()});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_EQ(Temporaries(out.path()), std::vector<std::string>{live}) << "only the gone process's file goes";
    EXPECT_TRUE(FileExists(out.file("sec.png")));
}

TEST(OutputFiles, TwoPdfExportsAreTheSameBytesWithTitleAndCreator) {
    if (std::system("pdfinfo -v >/dev/null 2>&1") != 0)
        VORDA_SKIP_MISSING("pdfinfo (poppler-utils) is not installed");
    TempDir dir;
    WriteSample(dir.file("sec"), 200);
    const std::string a = dir.file("a.pdf"), b = dir.file("b.pdf"), dated = dir.file("dated.pdf");
    ASSERT_EQ(RunProgram(dir.path(), {"--export", a, dir.file("sec")}).status, 0);
    // Another second, another process: nothing of either may show. The
    // second export starts once the wall clock's second has moved on.
    const std::time_t firstDone = std::time(nullptr);
    QTRY_VERIFY_WITH_TIMEOUT(std::time(nullptr) != firstDone, 5000);
    ASSERT_EQ(RunProgram(dir.path(), {"--export", b, dir.file("sec")}).status, 0);
    EXPECT_TRUE(ReadBytes(a) == ReadBytes(b)) << "two exports of one section differ";
    // Start passes the test's environment on, so this holds only while SOURCE_DATE_EPOCH is not
    // set there.
    EXPECT_EQ(Text(a).find("/CreationDate"), std::string::npos);

    ASSERT_EQ(
        RunProgram(dir.path(), {"--export", dated, dir.file("sec")}, {"SOURCE_DATE_EPOCH=1700000000"}).status,
        0);
    // The epoch seconds come back as UTC, marked by the Z, so the expected text does not depend on
    // the machine's time zone.
    EXPECT_NE(Text(dated).find("/CreationDate (D:20231114221320Z)"), std::string::npos);

    std::FILE* p = ::popen(("pdfinfo '" + a + "'").c_str(), "r");
    ASSERT_NE(p, nullptr);
    std::string info;
    char buf[256];
    while (std::fgets(buf, sizeof buf, p)) info += buf;
    ::pclose(p);
    // pdfinfo pads its labels with spaces, which " +" takes up. The version in Creator is matched
    // by form, so a new version number does not break the test.
    EXPECT_TRUE(std::regex_search(info, std::regex("Title: +C12 \u2013 3\n"))) << info;
    EXPECT_TRUE(std::regex_search(info, std::regex("Creator: +Vorda Plot [0-9]+\\.[0-9]+\n"))) << info;
}

TEST(OutputFiles, NamesThatAreNotUtf8AreWrittenAsGiven) {
    TempDir root, out, work;
    // The bytes 0xff and 0xfe occur in no valid UTF-8. A name that went through a text conversion
    // on the way would come out changed and not be found under the bytes given.
    const std::string folder = root.file(
        "bad\xff"
        "name");
    WriteSample(folder, 100);
    // The first row gives such a byte in the output name; in the second it comes from the
    // section's folder, after which the batch names its page.
    struct Case {
        const char* what;
        std::vector<std::string> args;
        std::string written;
    } cases[] = {
        {"--export", {"--export", out.file("page\xfe.png"), folder}, out.file("page\xfe.png")},
        {"--export-all",
         {"--export-all", out.file("all"), root.path()},
         out.file("all/bad\xff"
                  "name.png")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ProgramRun r = RunProgram(work.path(), c.args);
        EXPECT_EQ(r.status, 0) << r.out << r.err;
        EXPECT_TRUE(FileExists(c.written));
        EXPECT_TRUE(Temporaries(fs::path(c.written).parent_path().string()).empty());
    }
    // Nothing but the two outputs appeared.
    EXPECT_EQ(std::distance(fs::directory_iterator(out.path()), fs::directory_iterator()), 2);
}

}  // namespace
