#include "model/output_file.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::string> Names(const std::string& folder) {
    std::vector<std::string> names;
    for (const auto& e : fs::directory_iterator(folder)) names.push_back(e.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

std::vector<uint8_t> Bytes(const std::string& s) { return {s.begin(), s.end()}; }

// A process number that no process has: a child that has ended and been reaped.
pid_t DeadPid() {
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

TEST(OutputFile, ReplacesTheTargetOnlyWhenCompleteUnderItsOwnBytes) {
    TempDir dir;
    // A name that is not valid UTF-8 is written, renamed and removed as given.
    for (const std::string name : {"page.png",
                                   "bad\xff"
                                   "name.pdf"}) {
        SCOPED_TRACE(name);
        const std::string target = dir.file(name);
        WriteBytes(target, Bytes("good"));
        {
            OutputFile f(target);
            ASSERT_TRUE(f.Open());
            EXPECT_EQ(fs::path(f.TempPath()).parent_path(), fs::path(dir.path()));
            ASSERT_TRUE(f.Write("new bytes", 9));
            EXPECT_EQ(ReadBytes(target), Bytes("good")) << "the target stays until the commit";
            ASSERT_TRUE(f.Commit()) << f.Error();
        }
        EXPECT_EQ(ReadBytes(target), Bytes("new bytes"));

        {
            OutputFile failed(target);
            ASSERT_TRUE(failed.Open());
            ASSERT_TRUE(failed.Write("half", 4));
            failed.Fail("No space left on device");  // as a writer on its descriptor reports it
            EXPECT_FALSE(failed.Commit());
            EXPECT_EQ(failed.Error(), "No space left on device");
            OutputFile dropped(target);
            ASSERT_TRUE(dropped.Open());
            ASSERT_TRUE(dropped.Write("half", 4));
        }  // never committed
        EXPECT_EQ(ReadBytes(target), Bytes("new bytes")) << "a failed write keeps the good file";
        EXPECT_EQ(Names(dir.path()).size(), name == "page.png" ? 1u : 2u) << "no temporary is left";
    }
    OutputFile nowhere(dir.file("no/such/folder/page.png"));
    EXPECT_FALSE(nowhere.Open());
    EXPECT_EQ(nowhere.Error(), "No such file or directory");
    EXPECT_FALSE(nowhere.Commit());
}

TEST(OutputFile, RemovesTheTemporariesOfVanishedProcessesAndOnASignal) {
    TempDir dir;
    const std::string dead = ".~" + std::to_string(DeadPid()) + "-core_sec1.png";
    const std::string mine = ".~" + std::to_string(::getpid()) + "-core_sec2.png";
    const std::string live = ".~1-core_sec3.png";  // init lives as long as the machine
    // A job that has ended but is not yet reaped (its batch was killed and
    // init has not waited for it) writes no more: its temporary is stale too.
    const pid_t zombie = ::fork();
    if (zombie == 0) ::_exit(0);
    ASSERT_GT(zombie, 0);
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, zombie, &info, WEXITED | WNOWAIT), 0);  // ended, left unreaped
    const std::string unreaped = ".~" + std::to_string(zombie) + "-core_sec4.png";
    for (const std::string& n :
         {dead, mine, live, unreaped, std::string(".~x-other"), std::string("page.png")})
        WriteBytes(dir.file(n), Bytes("x"));
    EXPECT_EQ(RemoveStaleOutputTemporaries(dir.path()), 2);
    ::waitpid(zombie, nullptr, 0);
    std::vector<std::string> kept = {mine, live, ".~x-other", "page.png"};
    std::sort(kept.begin(), kept.end());
    EXPECT_EQ(Names(dir.path()), kept);

    // What a signal handler does before the process ends.
    OutputFile f(dir.file("open.pdf"));
    ASSERT_TRUE(f.Open());
    ASSERT_TRUE(FileExists(f.TempPath()));
    RemoveOutputTemporariesNow();
    EXPECT_FALSE(FileExists(f.TempPath()));
    EXPECT_FALSE(FileExists(dir.file("open.pdf")));
}

}  // namespace
