// Reading the command line: which mode it asks for, the options of the
// exports, and text made safe for a terminal.
#pragma once

#include <string>
#include <string_view>

// What the command line asks for. It is read before any Qt object exists,
// so no mode but the window needs a display.
enum class ProgramMode { Window, Export, BatchExport, Help, Version, UsageError };

struct ProgramRequest {
    ProgramMode mode = ProgramMode::Window;
    std::string folder;  // Window: the section folder to open; empty for none
    std::string error;   // UsageError: what is wrong with the arguments
};

// Sorts the arguments after the program name into a mode. --help and
// --version win over the rest; an unknown option, an option without its
// value, an export option without its mode or two folders for the window
// are a UsageError. "--" ends the options: every later argument is a name.
ProgramRequest ReadProgramRequest(int argc, char** argv);

// One line per mode, as --help and a usage error begin: "Usage: ..." and
// "  or:  ..." (help2man builds the man page's synopsis from them).
std::string UsageText();

// Whether an argument is an option word ("-x", "--x"); "-" alone and "--"
// are not.
bool IsOptionWord(const std::string& a);

// The value that follows the option at argv[i], with i stepped onto it; null,
// with `error` naming the option, when the option is the last argument.
const char* OptionValue(int argc, char** argv, int& i, std::string& error);

// The session options the exports share: --no-session and --session FILE.
// Returns false when argv[i] is neither; otherwise true, with i stepped past
// a value and `error` set when the option is not usable.
bool ReadSessionOption(int argc, char** argv, int& i, bool& noSession, std::string& sessionPath,
                       std::string& error);

// Whether `s` ends in `suffix` (given in lower case), in any case of letters.
bool EndsWithNoCase(const std::string& s, const char* suffix);

// Text as it may be shown on a terminal: control characters (C0, DEL and the
// C1 range) are written as escapes (\n, \r, \t, \x1b, \u009b) and bytes that
// are not UTF-8 as \xNN; printable UTF-8 stays as it is. A backslash is
// kept, so the text of an escaped text is that text again.
std::string TerminalText(std::string_view text);
