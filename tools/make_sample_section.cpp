// Writes a synthetic core-section folder for demonstrations and tests.
#include <sys/stat.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "demo_settings.h"
#include "sample_section.h"

namespace {

// The defaults quoted here repeat the initial values in sample::Options, so a change to one needs
// the same change in the other.
const char kUsage[] =
    "usage: make_sample_section OUTDIR [options]\n"
    "       make_sample_section --demo-settings DIR\n"
    "Writes optical.tif, radiograph.tif, a raw radiograph and document.txt of a\n"
    "synthetic sediment core section into OUTDIR (created when missing).\n"
    "\n"
    "  --demo-settings DIR the demonstration's settings files in DIR (created\n"
    "                      when missing): the first-run values with Display\n"
    "                      Radiograph Data and the core and section names on;\n"
    "                      start the program in DIR\n"
    "  --seed N            content of the core (default 1); same seed, same files\n"
    "  --length MM         section length in mm (default 1000)\n"
    "  --width MM          width of the split core in the photograph (default 60)\n"
    "  --field MM          radiograph field across the core (default 20)\n"
    "  --optical-res PX    photograph pixels per mm (default 10)\n"
    "  --rad-res PX        radiograph samples per mm across the core (default 10)\n"
    "  --step MICRONS      scan step: radiograph rows and raw values (default 200)\n"
    "  --photo16           16-bit RGB photograph\n"
    "  --upright           photograph with the core axis along the file rows\n"
    "                      (the scanner writes it lying, axis along the width)\n"
    "  --plain-radiograph  radiograph samples without the 0x8000 offset\n"
    "  --raw-name NAME     name of the raw file (default radiograph.raw)\n"
    "  --raw-lf            LF line ends in the raw file (default CR LF)\n"
    "  --core TEXT         core number (default C12)\n"
    "  --section TEXT      section name (default 3)\n"
    "  --no-optical        leave out optical.tif\n"
    "  --no-radiograph     leave out radiograph.tif\n"
    "  --no-raw            leave out the raw file\n"
    "  --no-document       leave out document.txt\n"
    "  --xrf               also xrf.csv: element counts (Fe, Ca, Ti, K) against depth\n"
    "  --help              this text\n";

// Accepts s only when the whole of it is one number within lo..hi, both ends included; otherwise
// out keeps its old value.
bool ParseNumber(const char* s, double lo, double hi, double& out) {
    char* end = nullptr;
    // strtod sets errno on a range error but does not clear it on success, so an old value would
    // reject a good number.
    errno = 0;
    const double v = std::strtod(s, &end);
    // In order: out of range for a double (1e999), no number at all, trailing text (10mm), outside
    // the limits. The negated test also rejects NaN, for which both comparisons are false.
    if (errno || end == s || *end || !(v >= lo && v <= hi)) return false;
    out = v;
    return true;
}

}  // namespace

// Reads the whole command line before creating or writing anything, so a bad option leaves no
// files behind. Returns 2 for a usage error, 1 when a folder or file cannot be written and 0 on
// success. A repeated option overrides the earlier one.
int main(int argc, char** argv) {
    sample::Options o;
    std::string out, demo;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        // Both helpers consume the option's value by advancing i, so the loop does not take it for
        // another argument. They end the program themselves on a bad value, so the branches below
        // need no error handling.
        auto number = [&](double lo, double hi, double& dst) {
            if (!next || !ParseNumber(next, lo, hi, dst)) {
                std::fprintf(stderr, "make_sample_section: %s needs a number from %g to %g\n", a.c_str(), lo,
                             hi);
                std::exit(2);
            }
            ++i;
        };
        // Takes the next word as it stands, even one with a leading dash, so --core -5 gives the
        // core number -5.
        auto text = [&](std::string& dst) {
            if (!next) {
                std::fprintf(stderr, "make_sample_section: %s needs a value\n", a.c_str());
                std::exit(2);
            }
            dst = next;
            ++i;
        };
        double seed = 0;
        if (a == "--help" || a == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        } else if (a == "--seed") {
            // The limit is 2^53; up to there a double holds each whole number exactly, so the seed
            // survives the trip through ParseNumber. A fraction is dropped: 1.7 gives seed 1.
            number(0, 9007199254740992.0, seed);
            o.seed = uint64_t(seed);
        } else if (a == "--length") {
            number(5, 3000, o.lengthMm);
        } else if (a == "--width") {
            number(10, 200, o.widthMm);
        } else if (a == "--field") {
            // May exceed the core's width: MakeGeometry uses the smaller of the two, so a field of
            // 200 on a 60 mm core covers 60 mm.
            number(1, 200, o.radFieldMm);
        } else if (a == "--optical-res") {
            number(0.5, 50, o.opticalPxPerMm);
        } else if (a == "--rad-res") {
            number(0.5, 50, o.radPxPerMm);
        } else if (a == "--step") {
            double step = 0;
            number(10, 5000, step);
            // Fractions of a micron are cut off: 250.9 becomes 250.
            o.stepMicrons = int(step);
        } else if (a == "--photo16") {
            o.photo16 = true;
        } else if (a == "--upright") {
            o.upright = true;
        } else if (a == "--plain-radiograph") {
            o.offsetBinary = false;
        } else if (a == "--raw-name") {
            text(o.rawName);
        } else if (a == "--raw-lf") {
            o.rawCrLf = false;
        } else if (a == "--core") {
            text(o.coreNo);
        } else if (a == "--section") {
            text(o.section);
        } else if (a == "--no-optical") {
            o.writeOptical = false;
        } else if (a == "--no-radiograph") {
            o.writeRadiograph = false;
        } else if (a == "--no-raw") {
            o.writeRaw = false;
        } else if (a == "--no-document") {
            o.writeDocument = false;
        } else if (a == "--xrf") {
            o.writeXrf = true;
        } else if (a == "--demo-settings") {
            text(demo);
        } else if (!a.empty() && a[0] == '-') {
            // Must come after the known options and before the OUTDIR case, or a mistyped option
            // would be taken for the output folder.
            std::fprintf(stderr, "make_sample_section: unknown option %s\n%s", a.c_str(), kUsage);
            return 2;
        } else if (out.empty()) {
            out = a;
        } else {
            std::fprintf(stderr, "make_sample_section: only one OUTDIR\n");
            return 2;
        }
    }
    if (out.empty() && demo.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    // The settings and the section are independent: with both folders given the settings are
    // written first, and a failure there ends the run before the section is begun.
    if (!demo.empty()) {
        // An existing folder is reused. mkdir makes only the last part of the path, so its parent
        // must already exist.
        if (mkdir(demo.c_str(), 0777) != 0 && errno != EEXIST) {
            std::fprintf(stderr, "make_sample_section: cannot create %s: %s\n", demo.c_str(),
                         std::strerror(errno));
            return 1;
        }
        // WriteDemoSettings reads the files back, so this also fails when they were written but do
        // not load again.
        if (!sample::WriteDemoSettings(demo)) {
            std::fprintf(stderr, "make_sample_section: cannot write the settings into %s\n", demo.c_str());
            return 1;
        }
        if (out.empty()) return 0;
    }
    if (mkdir(out.c_str(), 0777) != 0 && errno != EEXIST) {
        std::fprintf(stderr, "make_sample_section: cannot create %s: %s\n", out.c_str(),
                     std::strerror(errno));
        return 1;
    }
    std::string error;
    // Stops at the first file that fails and names it in error; files written before it stay in
    // the folder.
    if (!sample::WriteSection(out, o, &error)) {
        std::fprintf(stderr, "make_sample_section: %s\n", error.c_str());
        return 1;
    }
    return 0;
}
