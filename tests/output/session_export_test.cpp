// The exports and the sections' sessions, as a user meets them: the built
// program run with no display, against pages drawn in this process through
// the export's own load and page-output path from a model set up by hand.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QImage>
#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "app/document.h"
#include "app/session.h"
#include "app/session_open.h"
#include "app/view.h"
#include "model/model.h"
#include "model/settings.h"
#include "output/page_export.h"
#include "platform/silent_ui.h"
#include "program_run.h"
#include "test_support.h"
#include "tone/colour_balance.h"
#include "tone/grey_map.h"

namespace {

namespace fs = std::filesystem;

void WriteText(const std::string& path, const std::string& text) {
    WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
}

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// Whether this process can take the user "nobody" for a child: root, for
// whom no folder is read-only.
bool CanBeNobody() { return ::geteuid() == 0; }
constexpr uid_t kNobody = 65534;

void BecomeNobody() {
    if (::setgroups(0, nullptr) != 0 || ::setgid(kNobody) != 0 || ::setuid(kNobody) != 0) ::_exit(122);
}

// The program in `cwd`, without a display, its user data folder cwd/data;
// as "nobody" when asked (cwd must then be open to everyone).
ProgramOutput RunProgram(const std::string& cwd, const std::vector<std::string>& args, bool nobody = false) {
    const std::string data = cwd + "/data";
    // "nobody" may not reach the build folder (a checkout in a private
    // folder): it runs a copy of the program in cwd.
    std::string program = VORDA_PLOT_BINARY;
    if (nobody) {
        program = cwd + "/vorda-plot";
        std::error_code ec;
        fs::copy_file(VORDA_PLOT_BINARY, program, fs::copy_options::overwrite_existing, ec);
        fs::permissions(program, fs::perms(0755), ec);
    }
    return RunWithoutDisplay(
        cwd, args,
        [&] {
            ::setenv("XDG_DATA_HOME", data.c_str(), 1);
            if (nobody) BecomeNobody();
        },
        program);
}

// Settings in the working folder that show the main and section titles (a
// first run shows neither).
void WriteTitleSettings(const std::string& work) {
    auto m = std::make_unique<Model>();
    SetFirstRunSettings(*m);
    m->misc.bShowCoreName = 1;
    m->misc.bShowSectionName = 1;
    m->defaults.nChecksum = DefaultsChecksum(m->defaults);
    ASSERT_EQ(WriteSettings(*m, work), 1);
}

void WriteSection(const std::string& folder, uint64_t seed) {
    fs::create_directories(folder);
    sample::Options o = sample::SmallOptions();
    o.seed = seed;
    ASSERT_TRUE(sample::WriteSection(folder, o));
}

// The names in a folder, with the size of each file.
std::vector<std::string> Listing(const std::string& folder) {
    std::vector<std::string> names;
    std::error_code ec;
    for (const fs::directory_entry& e : fs::directory_iterator(folder, ec)) {
        std::error_code sec;
        const bool file = e.is_regular_file(sec);
        names.push_back(e.path().filename().string() + (file ? " " + std::to_string(e.file_size(sec)) : ""));
    }
    std::sort(names.begin(), names.end());
    return names;
}

using Edit = std::function<void(Model&)>;

// What the export in `work` writes for `folder` without its session, after
// `edit` has set what a user would set in the window: the page, and the
// profile table when `csv` is given. The session of that state goes to
// `session` when given.
QImage DrawEdited(const std::string& work, const std::string& folder, const Edit& edit,
                  std::string* session = nullptr, std::string* csv = nullptr) {
    ScopedWorkingFolder cwd(work);
    auto m = std::make_unique<Model>();
    SilentUi ui;
    EXPECT_TRUE(PrepareExportModel(*m, ui));
    ExportOptions o;
    o.folder = folder;
    o.dpi = 96;
    o.noSession = true;
    o.outPath = work + "/drawn.png";
    if (csv) o.profileCsvPath = work + "/drawn.csv";
    QImage page = MakeExportPage(o, false);
    EXPECT_EQ(LoadExportSection(*m, ui, o, page), ExportLoad::Read) << folder;
    if (edit) edit(*m);
    if (session) *session = SessionText(*m);
    EXPECT_EQ(WriteExportFiles(*m, ui, o, page), 0);
    if (csv) *csv = Text(o.profileCsvPath);
    return QImage(QString::fromStdString(o.outPath));
}

QImage Png(const std::string& path) { return QImage(QString::fromStdString(path)); }

// The presentation of a page, as a template carries it: plot choices, Y
// scales, the grey limits of the whole radiograph, the optical limits and
// emphasis, the places of the titles.
struct Look {
    Rect mainTitle, sectionTitle;
    int32_t greyLower = 0, greyUpper = 0, greyAuto = 0;
    int32_t optical[5] = {};
    std::array<int32_t, kMaxPlots> manual{};
    std::array<double, 32> yMax{}, offset{};
    int32_t smoothPoints = 0, infoOnPlot = 0, overlayOr = 0, overlayAnd = 0;

    explicit Look(const Model& m)
        : mainTitle(m.display.rcMainTitle),
          sectionTitle(m.pCurSection->rcSectionTitle),
          greyLower(m.pCurRadiograph->rgRegion[0].nLower),
          greyUpper(m.pCurRadiograph->rgRegion[0].nUpper),
          greyAuto(m.pCurRadiograph->bAutoLimits[0]),
          manual(m.display.bPlotManualScale),
          yMax(m.display.dPlotYMax),
          offset(m.display.dPlotOffset),
          smoothPoints(m.display.bSmoothPoints),
          infoOnPlot(m.display.bInfoOnPlot),
          overlayOr(m.display.bOverlayOr),
          overlayAnd(m.display.bOverlayAnd) {
        const OpticalImage& o = *m.pCurOptical;
        const int32_t v[5] = {o.nLower, o.nUpper, o.nRed, o.nGreen, o.nBlue};
        std::copy(v, v + 5, optical);
    }
    // Sets it as the dialogs would, mapping both images again.
    void SetOn(Model& m) const {
        DisplayState& d = m.display;
        d.rcMainTitle.left = mainTitle.left;
        d.rcMainTitle.top = mainTitle.top;
        m.pCurSection->rcSectionTitle.left = sectionTitle.left;
        m.pCurSection->rcSectionTitle.top = sectionTitle.top;
        m.pCurRadiograph->rgRegion[0].nLower = greyLower;
        m.pCurRadiograph->rgRegion[0].nUpper = greyUpper;
        m.pCurRadiograph->bAutoLimits[0] = greyAuto;
        OpticalImage& o = *m.pCurOptical;
        o.nLower = optical[0], o.nUpper = optical[1], o.nRed = optical[2], o.nGreen = optical[3];
        o.nBlue = optical[4];
        d.bPlotManualScale = manual;
        d.dPlotYMax = yMax;
        d.dPlotOffset = offset;
        d.bSmoothPoints = smoothPoints;
        d.bInfoOnPlot = infoOnPlot;
        d.bOverlayOr = overlayOr;
        d.bOverlayAnd = overlayAnd;
        ApplyRadiographGreyMap(m, *m.pCurRadiograph);
        ApplyOpticalColourBalance(m, *m.pCurOptical);
        d.bRecalcPlots = 1;
    }
};

// What a user sets on the page's presentation: the main title moved, the
// smoothing label shown, the radiograph over the photograph, a narrower grey
// range, a warmer photograph.
void TunePresentation(Model& m) {
    DisplayState& d = m.display;
    d.rcMainTitle.left += 40;
    d.rcMainTitle.top += 6;
    d.bSmoothPoints = 1;
    d.bOverlayOr = 1;
    ContrastRegion& g = m.pCurRadiograph->rgRegion[0];
    g.nLower += (g.nUpper - g.nLower) / 3;
    m.pCurRadiograph->bAutoLimits[0] = 0;  // typed
    ApplyRadiographGreyMap(m, *m.pCurRadiograph);
    m.pCurOptical->nRed += 20;
    ApplyOpticalColourBalance(m, *m.pCurOptical);
    d.bRecalcPlots = 1;
}

// What belongs to one section: its title text, a highlighted interval, a
// text field beside the title, and the strip the profile is taken from.
void AnnotateSection(Model& m) {
    DisplayState& d = m.display;
    SetText(d.szMainTitle, "Tuned in the window");
    CoreSection& s = *m.pCurSection;
    s.fHRegionTop[0] = 20;
    s.fHRegionBottom[0] = 45;
    s.nHRegionPattern[0] = 2;
    SetText(d.szTextField[0], "shell layer");
    d.nTextFieldFontSize[0] = 12;
    d.rcTextField[0].left = d.rcMainTitle.left;
    d.rcTextField[0].top = d.rcMainTitle.top + 3 * d.nTextHeight;
    d.nDataRegionLeft = 2;
    d.nDataRegionRight = 7;
    d.bRecalcPlots = 1;
}

void TuneAll(Model& m) {
    TunePresentation(m);
    AnnotateSection(m);
}

// The section's session shapes the page, the profile table and the PDF
// exactly as the window's state it was written from; --no-session gives the
// page of the files alone; nothing is written but the outputs.
TEST(SessionExport, ThePageIsTheOneTheSessionWasWrittenFrom) {
    TempDir work;
    WriteTitleSettings(work.path());
    WriteSection(work.file("sec"), 1);
    std::string plainCsv, tunedCsv, session;
    const QImage plain = DrawEdited(work.path(), "sec", nullptr, nullptr, &plainCsv);
    const QImage tuned = DrawEdited(work.path(), "sec", TuneAll, &session, &tunedCsv);
    ASSERT_FALSE(plain.isNull());
    ASSERT_FALSE(tuned == plain);
    ASSERT_NE(tunedCsv, plainCsv);
    WriteText(work.file("sec/vorda-session.json"), session);
    const std::vector<std::string> before = Listing(work.file("sec"));

    const ProgramOutput with =
        RunProgram(work.path(), {"--export", "with.png", "--profile-csv", "with.csv", "sec"});
    EXPECT_EQ(with.status, 0) << with.err;
    EXPECT_EQ(with.err, "");
    EXPECT_TRUE(Png(work.file("with.png")) == tuned);
    EXPECT_EQ(Text(work.file("with.csv")), tunedCsv);
    // The window's own session step on the same load gives the same page.
    const QImage windowed = DrawEdited(work.path(), "sec", [&](Model& m) {
        SilentUi ui;
        SessionStore store;
        OpenSectionSession(m, ui, store, work.file("sec"), work.file("data"));
    });
    EXPECT_TRUE(Png(work.file("with.png")) == windowed);

    const ProgramOutput without = RunProgram(
        work.path(), {"--export", "without.png", "--profile-csv", "without.csv", "--no-session", "sec"});
    EXPECT_EQ(without.status, 0) << without.err;
    EXPECT_TRUE(Png(work.file("without.png")) == plain);
    EXPECT_EQ(Text(work.file("without.csv")), plainCsv);

    // The PDF shows the session too.
    const ProgramOutput pdf = RunProgram(work.path(), {"--export", "with.pdf", "sec"});
    const ProgramOutput plainPdf = RunProgram(work.path(), {"--export", "plain.pdf", "--no-session", "sec"});
    EXPECT_EQ(pdf.status, 0) << pdf.err;
    EXPECT_EQ(plainPdf.status, 0) << plainPdf.err;
    EXPECT_NE(ReadBytes(work.file("with.pdf")), ReadBytes(work.file("plain.pdf")));

    EXPECT_EQ(Listing(work.file("sec")), before);
    EXPECT_EQ(Text(work.file("sec/vorda-session.json")), session);
    EXPECT_FALSE(fs::exists(work.file("data")));
}

// Where a folder's session is kept, as the user who runs the export sees it.
SessionLocation LocationFor(const std::string& folder, const std::string& dataHome, bool nobody) {
    if (!nobody) return SessionLocationFor(folder, dataHome);
    int fds[2];
    if (::pipe(fds) != 0) return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        BecomeNobody();
        const SessionLocation l = SessionLocationFor(folder, dataHome);
        const std::string text = (l.inFolder ? "1" : "0") + l.path;
        (void)!::write(fds[1], text.data(), text.size());
        ::_exit(0);
    }
    ::close(fds[1]);
    std::string text;
    char buf[512];
    for (ssize_t n; (n = ::read(fds[0], buf, sizeof buf)) > 0;) text.append(buf, std::size_t(n));
    ::close(fds[0]);
    ::waitpid(pid, nullptr, 0);
    if (text.empty()) return {};
    return SessionLocation{text.substr(1), text[0] == '1'};
}

// A folder that cannot be written keeps its session under the user's data
// folder; the export finds it there.
TEST(SessionExport, ASessionKeptUnderTheDataFolderIsFound) {
    TempDir work;
    const bool nobody = CanBeNobody();
    ASSERT_EQ(::chmod(work.path().c_str(), 0777), 0);
    WriteSection(work.file("sec"), 2);
    std::string session;
    const QImage tuned = DrawEdited(work.path(), "sec", TuneAll, &session);
    ASSERT_EQ(::chmod(work.file("sec").c_str(), 0555), 0);
    const SessionLocation where = LocationFor(work.file("sec"), work.file("data"), nobody);
    ASSERT_FALSE(where.inFolder) << where.path;
    fs::create_directories(fs::path(where.path).parent_path());
    WriteText(where.path, session);
    ::chmod(where.path.c_str(), 0644);
    const ProgramOutput r = RunProgram(work.path(), {"--export", "page.png", "sec"}, nobody);
    ::chmod(work.file("sec").c_str(), 0755);
    EXPECT_EQ(r.status, 0) << r.err;
    EXPECT_TRUE(Png(work.file("page.png")) == tuned);
    EXPECT_EQ(Text(where.path), session);
}

// A session that cannot be read: the page is the page without it, one line
// names the file and the reason, the status is 1, and the file is left as
// it is; in the batch the section is listed as refused with its page.
TEST(SessionExport, ASessionThatCannotBeReadIsNamedAndLeftAlone) {
    const struct {
        const char* name;
        void (*make)(const std::string& path);
        const char* reason;
    } cases[] = {
        {"cut short",
         [](const std::string& p) { WriteText(p, "{\"formatVersion\": 1, \"mainTitle\": \"Tu"); },
         "the text is not JSON"},
        {"no object", [](const std::string& p) { WriteText(p, "[1, 2, 3]\n"); },
         "the text is no session (no JSON object)"},
        {"no version", [](const std::string& p) { WriteText(p, "{\"mainTitle\": \"x\"}"); },
         "the text is no session (no format version)"},
        {"a later format", [](const std::string& p) { WriteText(p, "{\"formatVersion\": 99}"); },
         "the session's format version 99 is not one this program reads"},
        {"a folder", [](const std::string& p) { fs::create_directories(p); }, "not a regular file"},
        {"a FIFO", [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0600), 0); },
         "not a regular file"},
    };
    TempDir work;
    WriteSection(work.file("root/sec"), 3);
    const QImage plain = DrawEdited(work.path(), "root/sec", nullptr);
    const std::string path = work.file("root/sec/vorda-session.json");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        fs::remove_all(path);
        c.make(path);
        const std::vector<std::string> before = Listing(work.file("root/sec"));
        const std::string bytes = fs::is_regular_file(path) ? Text(path) : "";
        fs::remove(work.file("page.png"));
        const ProgramOutput r = RunProgram(work.path(), {"--export", "page.png", "root/sec"});
        EXPECT_EQ(r.status, 1) << r.err;
        EXPECT_EQ(r.err, "vorda-plot: " + path + ": the session could not be read: " + c.reason +
                             "; the section was read without it\n");
        EXPECT_TRUE(Png(work.file("page.png")) == plain);
        EXPECT_EQ(Listing(work.file("root/sec")), before);
        if (fs::is_regular_file(path)) {
            EXPECT_EQ(Text(path), bytes);
        }
    }
    const ProgramOutput all = RunProgram(work.path(), {"--export-all", "pages", "root"});
    EXPECT_EQ(all.status, 1) << all.out << all.err;
    EXPECT_TRUE(Has(all.out, "refused: sec: " + path +
                                 ": the session could not be read: not a regular file; "
                                 "the section was read without it (page written without it)\n"))
        << all.out;
    EXPECT_TRUE(Has(all.out, "1 written (0 with a session), 1 refused, 0 skipped")) << all.out;
    EXPECT_TRUE(Png(work.file("pages/sec.png")) == plain);
}

// A session that had to be fitted to the images: one line names what was
// adjusted, the page is written with the rest of it, and the status is 0.
TEST(SessionExport, WhatASessionHadToAdjustIsNamed) {
    TempDir work;
    WriteSection(work.file("root/sec"), 4);
    WriteText(work.file("root/sec/vorda-session.json"),
              "{\"formatVersion\": 1, \"mainTitle\": \"Fitted\", \"dataRegion\": [2, 100000]}\n");
    const ProgramOutput one = RunProgram(work.path(), {"--export", "page.png", "root/sec"});
    EXPECT_EQ(one.status, 0) << one.err;
    const std::string line =
        work.file("root/sec/vorda-session.json") +
        ": the session was adjusted to the section: Data Region (dataRegion 2): 100000 set to ";
    EXPECT_TRUE(Has(one.err, "vorda-plot: " + line)) << one.err;
    EXPECT_EQ(std::count(one.err.begin(), one.err.end(), '\n'), 1) << one.err;
    EXPECT_TRUE(Png(work.file("page.png")) == DrawEdited(work.path(), "root/sec", [](Model& m) {
                    SetText(m.display.szMainTitle, "Fitted");
                    m.display.nDataRegionLeft = 2;
                    m.display.nDataRegionRight = m.pCurRadiograph->nWidth;
                    m.display.bRecalcPlots = 1;
                }));

    const ProgramOutput all = RunProgram(work.path(), {"--export-all", "pages", "root"});
    EXPECT_EQ(all.status, 0) << all.out << all.err;
    EXPECT_TRUE(Has(all.out, "adjusted: sec: " + line)) << all.out;
    EXPECT_TRUE(Has(all.out, "1 written (1 with a session), 0 refused")) << all.out;
}

// The view options of the command line win over what the session says:
// its expanded interval is shown unless --expand names another.
TEST(SessionExport, TheCommandLinesViewOptionsWinOverTheSession) {
    TempDir work;
    WriteSection(work.file("sec"), 6);
    WriteText(work.file("sec/vorda-session.json"),
              "{\"formatVersion\": 1, \"expanded\": 1, \"expandTop\": 10, \"expandBottom\": 60}\n");
    const QImage expanded = DrawEdited(work.path(), "sec", [](Model& m) {
        ASSERT_EQ(ApplyExpandInterval(m, 10, 60), ExpandResult::Applied);
        m.display.bRecalcPlots = 1;
    });
    ASSERT_FALSE(expanded == DrawEdited(work.path(), "sec", nullptr));
    const ProgramOutput session = RunProgram(work.path(), {"--export", "session.png", "sec"});
    const ProgramOutput both = RunProgram(work.path(), {"--export", "both.png", "--expand", "20:90", "sec"});
    const ProgramOutput option =
        RunProgram(work.path(), {"--export", "option.png", "--expand", "20:90", "--no-session", "sec"});
    for (const ProgramOutput* r : {&session, &both, &option}) EXPECT_EQ(r->status, 0) << r->err;
    EXPECT_TRUE(Png(work.file("session.png")) == expanded);
    EXPECT_TRUE(Png(work.file("both.png")) == Png(work.file("option.png")));
    EXPECT_FALSE(Png(work.file("both.png")) == expanded);
}

// One session as a template for a batch: every section gets its
// presentation, none its title, region, text field or data region, and a
// section's own session is not read; without the template each section
// shows its own, and the summary counts them.
TEST(SessionExport, ATemplateGivesEverySectionItsLookAndNothingOfItsOwn) {
    TempDir work;
    WriteTitleSettings(work.path());
    const std::vector<std::string> names = {"a", "b", "c"};
    for (std::size_t i = 0; i < names.size(); ++i) WriteSection(work.file("root/" + names[i]), 10 + i);
    std::string templ;
    std::unique_ptr<Look> look;
    const QImage tunedA = DrawEdited(
        work.path(), "root/a",
        [&](Model& m) {
            TuneAll(m);
            look = std::make_unique<Look>(m);
        },
        &templ);
    WriteText(work.file("template.json"), templ);
    ASSERT_TRUE(look);
    // b has a session of its own.
    std::string ownB;
    const QImage tunedB = DrawEdited(
        work.path(), "root/b", [](Model& m) { SetText(m.display.szMainTitle, "Own title of b"); }, &ownB);
    WriteText(work.file("root/b/vorda-session.json"), ownB);
    ASSERT_FALSE(tunedB == DrawEdited(work.path(), "root/b", nullptr));

    const ProgramOutput r = RunProgram(
        work.path(), {"--export-all", "pages", "--jobs", "3", "--session", "template.json", "root"});
    EXPECT_EQ(r.status, 0) << r.out << r.err;
    EXPECT_TRUE(Has(r.out, "3 written (3 with a session), 0 refused, 0 skipped")) << r.out;
    EXPECT_FALSE(Has(r.out, "adjusted:")) << r.out;  // the template fits every section as it is
    for (const std::string& n : names) {
        SCOPED_TRACE(n);
        const QImage looked = DrawEdited(work.path(), "root/" + n, [&](Model& m) { look->SetOn(m); });
        EXPECT_TRUE(Png(work.file("pages/" + n + ".png")) == looked);
        // The parts of a's own would show on the page.
        EXPECT_FALSE(looked == DrawEdited(work.path(), "root/" + n, [&](Model& m) {
                         look->SetOn(m);
                         AnnotateSection(m);
                     }));
    }

    const ProgramOutput own =
        RunProgram(work.path(), {"--export-all", "own", "--combine", "own.pdf", "root"});
    EXPECT_EQ(own.status, 0) << own.out << own.err;
    EXPECT_TRUE(Has(own.out, "3 written (1 with a session), 0 refused, 0 skipped")) << own.out;
    EXPECT_TRUE(Png(work.file("own/b.png")) == tunedB);
    EXPECT_TRUE(Png(work.file("own/a.png")) == DrawEdited(work.path(), "root/a", nullptr));
    // The combined PDF shows the sessions as the pages do.
    const ProgramOutput none =
        RunProgram(work.path(), {"--export-all", "none", "--combine", "none.pdf", "--no-session", "root"});
    EXPECT_EQ(none.status, 0) << none.out << none.err;
    EXPECT_TRUE(Has(none.out, "3 written (0 with a session)")) << none.out;
    EXPECT_TRUE(Png(work.file("none/b.png")) == DrawEdited(work.path(), "root/b", nullptr));
    EXPECT_NE(ReadBytes(work.file("own.pdf")), ReadBytes(work.file("none.pdf")));
    EXPECT_FALSE(tunedA == Png(work.file("pages/a.png")));
    EXPECT_FALSE(fs::exists(work.file("data")));
}

// A --session FILE that cannot be used stops the export before any section
// is read, as a wrong argument does; so do the option mistakes.
TEST(SessionExport, AnUnusableTemplateStopsBeforeAnySection) {
    TempDir work;
    WriteSection(work.file("root/sec"), 5);
    WriteText(work.file("bad.json"), "{\"formatVersion\": \"one\"}");
    const struct {
        std::vector<std::string> args;
        std::string err;
    } cases[] = {
        {{"--export", "p.png", "--session", "missing.json", "root/sec"},
         "vorda-plot: cannot read the session 'missing.json': No such file or directory\n"},
        {{"--export", "p.png", "--session", "root", "root/sec"},
         "vorda-plot: cannot read the session 'root': not a regular file\n"},
        {{"--export-all", "pages", "--session", "bad.json", "root"},
         "vorda-plot: the file 'bad.json' is no session: the text is no session (no format version)\n"},
        {{"--profile-csv", "p.csv", "--session", "bad.json", "root/sec"}, "is no session"},
        {{"--export", "p.png", "--no-session", "--session", "bad.json", "root/sec"},
         "--no-session and --session exclude each other"},
        {{"--export-all", "pages", "root", "--session", "bad.json", "--no-session"},
         "--no-session and --session exclude each other"},
        {{"--export", "p.png", "--sesion", "bad.json", "root/sec"}, "unknown option --sesion"},
        {{"--session", "bad.json", "root/sec"},
         "--session needs --export, --profile-csv, --data-csv or --export-all"},
    };
    for (const auto& c : cases) {
        std::string name;
        for (const std::string& a : c.args) name += a + " ";
        const ProgramOutput r = RunProgram(work.path(), c.args);
        EXPECT_EQ(r.status, 2) << name << r.err;
        if (c.err.back() == '\n') {
            EXPECT_EQ(r.err, c.err) << name;
        } else {
            EXPECT_TRUE(Has(r.err, c.err)) << name << r.err;
        }
        EXPECT_EQ(r.out, "") << name;
        EXPECT_FALSE(fs::exists(work.file("p.png")) || fs::exists(work.file("p.csv")) ||
                     fs::exists(work.file("pages")))
            << name;
    }
}

}  // namespace
