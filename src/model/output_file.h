// A file that is written whole or not at all. The bytes go into a hidden
// temporary file beside the target (".~PID-name", on the same file system),
// every write is checked, and only a complete file is flushed to the disk
// and renamed over the target; on any failure the temporary goes and an
// existing target stays as it was. Paths are raw bytes throughout, so a name
// that is not valid UTF-8 is opened, renamed and removed as given.
//
// The temporaries a process has open are listed where a signal handler can
// reach them (RemoveOutputTemporariesNow), and a later run removes those a
// vanished process left behind (RemoveStaleOutputTemporaries).
#pragma once

#include <sys/types.h>

#include <cstddef>
#include <string>

class OutputFile {
public:
    explicit OutputFile(std::string target);
    ~OutputFile();  // an uncommitted temporary is removed
    OutputFile(const OutputFile&) = delete;
    OutputFile& operator=(const OutputFile&) = delete;

    // Creates the temporary; false with the reason in Error().
    bool Open();
    // The temporary's descriptor, for a writer of its own (-1 when not open).
    int Fd() const { return fd_; }
    const std::string& Target() const { return target_; }
    const std::string& TempPath() const { return temp_; }

    // Writes all of `size` bytes; the first failure is kept.
    bool Write(const void* data, std::size_t size);
    // Records a failure of a writer working on Fd() (the first one is kept).
    void Fail(const std::string& reason);
    bool Failed() const { return !error_.empty(); }
    // Why the file could not be written; empty while nothing failed.
    const std::string& Error() const { return error_; }

    // Flushes the temporary to the disk and renames it over the target. False
    // (temporary removed, target untouched) when anything failed before or now.
    bool Commit();
    // Drops the temporary; the target stays as it was.
    void Discard();

private:
    void Forget();

    std::string target_;
    std::string temp_;
    int fd_ = -1;
    int slot_ = -1;
    std::string error_;
};

// The temporary a process `pid` writes for `target`.
std::string OutputTempPath(const std::string& target, pid_t pid);
// Removes the temporaries in `folder` whose process is gone; the count removed.
int RemoveStaleOutputTemporaries(const std::string& folder);
// Removes every temporary this process has open. Async-signal-safe: for a
// signal handler that ends the process.
void RemoveOutputTemporariesNow();
