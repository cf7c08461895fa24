#include "output/command_line.h"

#include <cctype>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

// The options that take a value, by the mode they belong to; the first of
// each list names its mode.
constexpr const char* kExportValueOptions[] = {"--export",  "--profile-csv", "--data-csv", "--size",
                                               "--dpi",     "--zoom",        "--scroll",   "--expand",
                                               "--overlay", "--core"};
constexpr const char* kBatchValueOptions[] = {"--export-all", "--format", "--jobs",
                                              "--combine",    "--shard",  "--combine-only"};
// The session options belong to both exports; only --session takes a value.
constexpr const char* kSessionOptions[] = {"--session", "--no-session"};
// So do the PDF sheet options; --portrait takes no value.
constexpr const char* kSheetOptions[] = {"--scale", "--paper", "--portrait"};

// The comparison is exact and minds letter case. The list is taken by reference as an array, so
// one function serves lists of different lengths.
bool OneOf(const std::string& a, const auto& list) {
    for (const char* o : list)
        if (a == o) return true;
    return false;
}

ProgramRequest Usage(std::string error) {
    ProgramRequest r;
    r.mode = ProgramMode::UsageError;
    r.error = std::move(error);
    return r;
}

// The length of the UTF-8 sequence at s[i] and its code point; 0 when the
// bytes there are no well-formed sequence (overlong, surrogate, cut short).
std::size_t Utf8Sequence(std::string_view s, std::size_t i, char32_t& cp) {
    const unsigned char b = static_cast<unsigned char>(s[i]);
    std::size_t n;
    // The smallest code point that needs a sequence of this length; a smaller result means an
    // overlong form.
    char32_t min;
    if (b < 0x80) {
        cp = b;
        return 1;
    } else if (b >= 0xC2 && b <= 0xDF) {
        n = 2, cp = b & 0x1F, min = 0x80;
    } else if (b >= 0xE0 && b <= 0xEF) {
        n = 3, cp = b & 0x0F, min = 0x800;
    } else if (b >= 0xF0 && b <= 0xF4) {
        n = 4, cp = b & 0x07, min = 0x10000;
    } else {
        // Bytes 80 to BF only continue a sequence, C0 and C1 could only start overlong forms, and
        // F5 to FF would lead past 10FFFF.
        return 0;
    }
    // Checked before the loop reads ahead, since a string_view has no terminating zero to stop at.
    if (i + n > s.size()) return 0;
    for (std::size_t k = 1; k < n; ++k) {
        const unsigned char c = static_cast<unsigned char>(s[i + k]);
        if ((c & 0xC0) != 0x80) return 0;
        // Each continuation byte adds six bits: C2 9B starts with 02 and becomes (02 << 6) | 1B =
        // 9B.
        cp = (cp << 6) | (c & 0x3F);
    }
    // E0 80 80 decodes to 0, below the minimum of 800, and F4 90 80 80 to 110000, so both are
    // refused although their bytes have the right shape.
    if (cp < min || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return 0;
    return n;
}

}  // namespace

// A negative number such as "-5" counts as an option word too, so it gets through only as the
// value an option takes. An empty argument is a name.
bool IsOptionWord(const std::string& a) { return a.size() > 1 && a[0] == '-' && a != "--"; }

ProgramRequest ReadProgramRequest(int argc, char** argv) {
    bool help = false, version = false, exportMode = false, batchMode = false, ended = false;
    std::string exportOption, batchOption;  // the first option of each mode's own
    std::string sessionOption;              // the first session option
    std::string sheetOption;                // the first PDF sheet option
    std::vector<std::string> names;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (ended || !IsOptionWord(a)) {
            if (a == "--" && !ended)
                ended = true;
            else
                names.push_back(a);
            continue;
        }
        if (a == "--help" || a == "-h") {
            help = true;
            continue;
        }
        if (a == "--version") {
            version = true;
            continue;
        }
        if (a == "--cores") {  // a flag of the batch export
            if (batchOption.empty()) batchOption = a;
            continue;
        }
        if (OneOf(a, kSessionOptions)) {
            if (sessionOption.empty()) sessionOption = a;
            if (a == "--no-session") continue;
            if (i + 1 >= argc) return Usage(a + " needs a value");
            ++i;
            continue;
        }
        if (OneOf(a, kSheetOptions)) {
            if (sheetOption.empty()) sheetOption = a;
            if (a == "--portrait") continue;
            if (i + 1 >= argc) return Usage(a + " needs a value");
            ++i;
            continue;
        }
        const bool exportOpt = OneOf(a, kExportValueOptions), batchOpt = OneOf(a, kBatchValueOptions);
        if (!exportOpt && !batchOpt) return Usage("unknown option " + a);
        if (i + 1 >= argc) return Usage(a + " needs a value");
        ++i;  // the value, whatever it looks like
        if (a == "--export" || a == "--profile-csv" || a == "--data-csv")
            exportMode = true;
        else if (a == "--export-all" || a == "--combine-only")
            batchMode = true;
        else if (exportOpt && exportOption.empty())
            exportOption = a;
        else if (batchOpt && batchOption.empty())
            batchOption = a;
    }
    ProgramRequest r;
    if (help) {
        r.mode = ProgramMode::Help;
    } else if (version) {
        r.mode = ProgramMode::Version;
    } else if (batchMode) {
        r.mode = ProgramMode::BatchExport;  // its own parser says what does not belong
    } else if (exportMode) {
        r.mode = ProgramMode::Export;
    } else if (!exportOption.empty()) {
        return Usage(exportOption + " needs --export");
    } else if (!batchOption.empty()) {
        return Usage(batchOption + " needs --export-all");
    } else if (!sheetOption.empty()) {
        return Usage(sheetOption + " needs --export or --export-all");
    } else if (!sessionOption.empty()) {
        return Usage(sessionOption + " needs --export, --profile-csv, --data-csv or --export-all");
    } else if (names.size() > 1) {
        return Usage("only one section folder can be opened");
    } else if (!names.empty()) {
        r.folder = names.front();
    }
    return r;
}

std::string UsageText() {
    return "Usage: vorda-plot [--] [FOLDER]\n"
           "  or:  vorda-plot --export OUT.png|OUT.pdf|OUT.svg|OUT.tif [--size WxH] [--dpi N] [--zoom N] "
           "[--scroll N] [--expand TOP:BOTTOM] [--overlay or|and] [--scale 1:N] [--paper A4|A3|letter] "
           "[--portrait] [--no-session|--session FILE] [--profile-csv OUT.csv] [--data-csv OUT.csv] [--] "
           "FOLDER|--core COREFOLDER\n"
           "  or:  vorda-plot --profile-csv OUT.csv|--data-csv OUT.csv [--export "
           "OUT.png|OUT.pdf|OUT.svg|OUT.tif] "
           "[view options] [--no-session|--session FILE] [--] FOLDER\n"
           "  or:  vorda-plot --export-all OUTDIR ROOT [--format png|pdf] [--jobs N] [--combine FILE.pdf] "
           "[--shard K/N] [--cores] [PDF sheet options] [--no-session|--session FILE]\n"
           "  or:  vorda-plot --combine-only OUT.pdf PAGEDIR [PDF sheet options] [--no-session|--session "
           "FILE]\n"
           "  or:  vorda-plot --help|--version\n";
}

// The next argument is taken even when it looks like an option. On failure i stays where it was.
const char* OptionValue(int argc, char** argv, int& i, std::string& error) {
    if (i + 1 >= argc) {
        error = std::string(argv[i]) + " needs a value";
        return nullptr;
    }
    return argv[++i];
}

// The caller has to pass an empty error and test it after a true result, because true only says
// that the option was one of these two.
bool ReadSessionOption(int argc, char** argv, int& i, bool& noSession, std::string& sessionPath,
                       std::string& error) {
    const std::string a = argv[i];
    if (a == "--no-session") {
        noSession = true;
        return true;
    }
    if (a != "--session") return false;
    const char* v = OptionValue(argc, argv, i, error);
    // Still true: the option was recognised, and OptionValue has set the error.
    if (!v) return true;
    sessionPath = v;
    if (sessionPath.empty()) error = "--session wants a session file";
    return true;
}

bool EndsWithNoCase(const std::string& s, const char* suffix) {
    const std::size_t n = std::strlen(suffix);
    if (s.size() < n) return false;
    // The cast matters because tolower is undefined for negative values, which bytes above 7F can
    // be as plain char.
    for (std::size_t i = 0; i < n; ++i)
        if (std::tolower(static_cast<unsigned char>(s[s.size() - n + i])) != suffix[i]) return false;
    return true;
}

std::string TerminalText(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    char buf[8];
    for (std::size_t i = 0; i < text.size();) {
        char32_t cp = 0;
        const std::size_t n = Utf8Sequence(text, i, cp);
        // Escaping one byte and trying again at the next finds the following character: E2 82
        // before "A" gives \xe2, \x82 and then the plain "A".
        if (n == 0) {
            std::snprintf(buf, sizeof buf, "\\x%02x", static_cast<unsigned char>(text[i]));
            out += buf;
            ++i;
            continue;
        }
        if (cp == '\n') {
            out += "\\n";
        } else if (cp == '\r') {
            out += "\\r";
        } else if (cp == '\t') {
            out += "\\t";
        } else if (cp < 0x20 || cp == 0x7F) {
            std::snprintf(buf, sizeof buf, "\\x%02x", unsigned(cp));
            out += buf;
        } else if (cp >= 0x80 && cp <= 0x9F) {
            std::snprintf(buf, sizeof buf, "\\u%04x", unsigned(cp));
            out += buf;
        } else {
            out.append(text.substr(i, n));
        }
        i += n;
    }
    return out;
}
