// Running the built program as a user would from a terminal with no display:
// its exit status and what it printed, kept in files beside the run.
#pragma once

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "test_support.h"

struct ProgramOutput {
    int status = -1;  // the exit status; -1 when the program ended on a signal
    std::string out, err;
};

inline std::string Text(const std::string& path) {
    const std::vector<uint8_t> b = ReadBytes(path);
    return std::string(b.begin(), b.end());
}

// Runs the program in `cwd` with no display and no platform chosen. `inChild`
// runs in the child just before the program starts (more environment, another
// user); `program` is the built program or a copy of it.
inline ProgramOutput RunWithoutDisplay(const std::string& cwd, const std::vector<std::string>& args,
                                       const std::function<void()>& inChild = {},
                                       const std::string& program = VORDA_PLOT_BINARY) {
    const std::string outFile = cwd + "/.stdout", errFile = cwd + "/.stderr";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::unsetenv("DISPLAY");
        ::unsetenv("WAYLAND_DISPLAY");
        ::unsetenv("QT_QPA_PLATFORM");
        const int out = ::open(outFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = ::open(errFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (out < 0 || err < 0 || ::chdir(cwd.c_str()) != 0) ::_exit(120);
        ::dup2(out, 1);
        ::dup2(err, 2);
        if (inChild) inChild();
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        ::execv(program.c_str(), argv.data());
        ::_exit(121);
    }
    ProgramOutput r;
    int st = 0;
    if (pid < 0 || ::waitpid(pid, &st, 0) != pid) return r;
    r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
    r.out = Text(outFile);
    r.err = Text(errFile);
    return r;
}
