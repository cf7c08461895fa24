/*
 * Builds a file in a temporary beside its target and puts it in place with one rename. Open claims
 * a slot in a process-wide table and creates the temporary, Write and Fail keep the first error,
 * and Commit either renames or removes; Discard, which the destructor also runs, drops whatever is
 * uncommitted. The slot table lets RemoveOutputTemporariesNow unlink open temporaries without
 * touching an OutputFile, while RemoveStaleOutputTemporaries recognises leftovers by the process
 * number in their names.
 */
#include "model/output_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr std::size_t kMaxFileName = 255;

// The temporaries this process has open, for a signal handler: fixed slots of
// plain bytes, claimed and released with atomics, read without locks.
constexpr int kSlots = 16;
constexpr std::size_t kSlotBytes = 4096;
struct TempSlot {
    std::atomic<int> state{0};  // 0 free, 1 being filled, 2 holds a path
    char path[kSlotBytes];
};
TempSlot g_slots[kSlots];

// Returns -1 when the path and its terminator do not fit or no slot is free. Open carries on
// regardless: the file is written as usual, but RemoveOutputTemporariesNow does not know of it.
int ClaimSlot(const std::string& path) {
    if (path.size() >= kSlotBytes) return -1;
    for (int i = 0; i < kSlots; ++i) {
        int expected = 0;
        // The exchange from 0 to 1 gives the slot to one claimant. State 2 is stored only after
        // the copy, so whoever reads 2 finds a complete path.
        if (g_slots[i].state.compare_exchange_strong(expected, 1)) {
            std::memcpy(g_slots[i].path, path.c_str(), path.size() + 1);
            g_slots[i].state.store(2);
            return i;
        }
    }
    return -1;
}

void ReleaseSlot(int slot) {
    if (slot >= 0) g_slots[slot].state.store(0);
}

std::string Reason(int err) { return std::strerror(err); }

std::string FolderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The pid of a temporary's name ".~PID-...", 0 when it is none.
pid_t TempOwner(const char* name) {
    if (name[0] != '.' || name[1] != '~') return 0;
    long pid = 0;
    const char* p = name + 2;
    for (; *p >= '0' && *p <= '9'; ++p) {
        pid = pid * 10 + (*p - '0');
        // Stopping above 2^30 keeps a long run of digits from overflowing and the result within a
        // 32-bit pid_t.
        if (pid > 1L << 30) return 0;
    }
    // At least one digit and a dash are required: ".~12-a" gives 12, ".~-a" and ".~12a" give 0.
    return (p == name + 2 || *p != '-') ? 0 : pid_t(pid);
}

// Whether a process still runs: one that has ended but is not yet reaped
// (a killed batch's job that init has not waited for) writes no more.
bool ProcessRuns(pid_t pid) {
    // Signal 0 only tests for the process. A refusal for lack of permission still proves that it
    // exists, so only ESRCH counts as gone.
    if (::kill(pid, 0) != 0 && errno == ESRCH) return false;
    char path[32];
    std::snprintf(path, sizeof path, "/proc/%d/stat", int(pid));
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return true;  // no /proc: trust kill()
    char buf[512];
    const ssize_t n = ::read(fd, buf, sizeof buf - 1);
    ::close(fd);
    if (n <= 0) return true;
    buf[n] = '\0';
    // "pid (comm) S ...": the state follows the last ')'.
    const char* close = std::strrchr(buf, ')');
    return !(close && close[1] == ' ' && close[2] == 'Z');
}

}  // namespace

std::string OutputTempPath(const std::string& target, pid_t pid) {
    const std::size_t slash = target.rfind('/');
    const std::string folder = slash == std::string::npos ? "" : target.substr(0, slash + 1);
    std::string name =
        ".~" + std::to_string(pid) + "-" + target.substr(slash == std::string::npos ? 0 : slash + 1);
    // The cut falls at the end, so the ".~PID-" prefix that TempOwner needs survives.
    if (name.size() > kMaxFileName) name.resize(kMaxFileName);
    return folder + name;
}

OutputFile::OutputFile(std::string target) : target_(std::move(target)) {}

OutputFile::~OutputFile() { Discard(); }

bool OutputFile::Open() {
    if (fd_ >= 0) return true;
    if (target_.empty() || target_.back() == '/') {
        Fail(Reason(EISDIR));
        return false;
    }
    temp_ = OutputTempPath(target_, ::getpid());
    // Claimed before the file is created, so a signal arriving just after creation already finds
    // the path.
    slot_ = ClaimSlot(temp_);
    fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd_ < 0 && errno == EEXIST) {
        // Left by this process number before, whoever that was.
        ::unlink(temp_.c_str());
        fd_ = ::open(temp_.c_str(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    }
    if (fd_ < 0) {
        Fail(Reason(errno));
        Forget();
        return false;
    }
    return true;
}

bool OutputFile::Write(const void* data, std::size_t size) {
    if (fd_ < 0 || Failed()) return false;
    const char* p = static_cast<const char*>(data);
    while (size > 0) {
        const ssize_t n = ::write(fd_, p, size);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            Fail(Reason(n < 0 ? errno : ENOSPC));
            return false;
        }
        p += n;
        size -= std::size_t(n);
    }
    return true;
}

void OutputFile::Fail(const std::string& reason) {
    // Failed() tests for an empty string, so an empty reason must be replaced or the failure would
    // be lost.
    if (error_.empty()) error_ = reason.empty() ? std::string("write error") : reason;
}

bool OutputFile::Commit() {
    if (fd_ < 0) {
        if (!Failed()) Fail("the file was not opened");
        return false;
    }
    // The data must be on the disk before the rename; otherwise a crash could leave the target's
    // name on incomplete contents.
    if (!Failed() && ::fsync(fd_) != 0) Fail(Reason(errno));
    const int fd = fd_;
    // Cleared before closing, so a later Discard cannot close a descriptor number that has since
    // been reused.
    fd_ = -1;
    if (::close(fd) != 0) Fail(Reason(errno));
    if (!Failed() && ::rename(temp_.c_str(), target_.c_str()) != 0) Fail(Reason(errno));
    if (Failed()) {
        ::unlink(temp_.c_str());
        Forget();
        return false;
    }
    // The new name reaches the disk too.
    const int dir = ::open(FolderOf(target_).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir >= 0) {
        (void)::fsync(dir);
        ::close(dir);
    }
    // With the temporary's name cleared, the destructor's Discard has nothing left to unlink.
    Forget();
    return true;
}

void OutputFile::Discard() {
    if (fd_ >= 0) {
        ::close(fd_);
        fd_ = -1;
    }
    if (slot_ >= 0 || !temp_.empty()) {
        if (!temp_.empty()) ::unlink(temp_.c_str());
        Forget();
    }
}

void OutputFile::Forget() {
    ReleaseSlot(slot_);
    slot_ = -1;
    temp_.clear();
}

int RemoveStaleOutputTemporaries(const std::string& folder) {
    DIR* dir = ::opendir(folder.empty() ? "." : folder.c_str());
    if (!dir) return 0;
    // Names are collected first and unlinked after closedir, so the folder does not change while
    // it is being read.
    std::vector<std::string> stale;
    while (const dirent* e = ::readdir(dir)) {
        const pid_t pid = TempOwner(e->d_name);
        if (pid <= 0 || pid == ::getpid()) continue;
        if (ProcessRuns(pid)) continue;
        stale.emplace_back(e->d_name);
    }
    ::closedir(dir);
    int removed = 0;
    const std::string prefix = folder.empty() ? "" : folder.back() == '/' ? folder : folder + "/";
    for (const std::string& name : stale) {
        struct stat st {};
        const std::string path = prefix + name;
        // lstat does not follow links, so a link or folder that happens to bear such a name is
        // left alone.
        if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode) && ::unlink(path.c_str()) == 0) ++removed;
    }
    return removed;
}

void RemoveOutputTemporariesNow() {
    // A slot in state 1 is skipped because its path may be only partly copied.
    for (TempSlot& s : g_slots)
        if (s.state.load() == 2) ::unlink(s.path);
}
