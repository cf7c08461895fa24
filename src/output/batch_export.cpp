/*
 * Turns a tree of section folders into page files, with an optional combined PDF, by running one
 * forked child process per page and one for the combined PDF. Arguments are parsed, the tree is
 * scanned and sorted, pages are named, and the list may be cut to one share; the parent then feeds
 * a queue of jobs and reads a short report from each over a pipe. The index into the final section
 * list ties a job, its target and its outcome together, so that list must not change once jobs
 * start. A share run leaves a list file behind, from which a later combine-only run rebuilds the
 * section list instead of scanning.
 */
#include "output/batch_export.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <algorithm>
#include <cerrno>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>

#include "app/core_loader.h"
#include "app/document.h"
#include "input/core_details.h"
#include "input/file_bytes.h"
#include "model/model.h"
#include "model/output_file.h"
#include "output/command_line.h"
#include "output/page_export.h"
#include "platform/qt/qt_output_file.h"
#include "platform/silent_ui.h"

namespace {

namespace fs = std::filesystem;

// Counted from the root at 0: a folder at depth 64 is still classified, but its subfolders are not
// entered and nothing is reported about them.
constexpr int kMaxFolderDepth = 64;
// Applies to the page name before its extension, a "-2" style suffix and the prefix of a temporary
// are added, which leaves room under the 255-byte name limit common to file systems.
constexpr std::size_t kMaxNameBytes = 200;
// What a job reports of its messages; more would only repeat itself.
constexpr std::size_t kMaxReportBytes = 4000;

// Expects a name already in lower case. The size test wants something before the extension:
// "a.raw" counts, a file called just ".raw" does not.
bool IsSectionImage(const std::string& lowerName) {
    return lowerName == "radiograph.tif" || lowerName == "optical.tif" ||
           (lowerName.size() > 4 && lowerName.compare(lowerName.size() - 4, 4, ".raw") == 0);
}

// Sorts one folder into the scan, then recurses. A folder with an image is a section and its
// subfolders are walked as well; a folder with neither an image nor a visible subfolder is
// skipped; one with only subfolders leaves no entry of its own. Only subfolders are compared with
// `exclude`, so a root that is itself the output folder is scanned normally.
void Walk(const fs::path& root, const fs::path& dir, int depth, const fs::path& exclude, FolderScan& scan) {
    std::string rel = dir.lexically_relative(root).generic_string();
    if (rel.empty()) rel = ".";
    std::error_code ec;
    std::vector<fs::path> subfolders;
    bool image = false;
    // Errors go into ec instead of being thrown. A failed open or increment ends the loop, so ec
    // has to be examined after it to tell an error from the normal end.
    fs::directory_iterator it(dir, ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        const fs::directory_entry& e = *it;
        const std::string name = e.path().filename().string();
        std::error_code fec;
        // Must come before the folder test, because is_directory follows links: without it a link
        // to a parent folder would send the walk round in circles until the depth limit.
        if (e.is_symlink(fec)) {
            // A link to an image counts, a link to a folder is not followed.
            if (e.is_regular_file(fec) && IsSectionImage(LowerAscii(name))) image = true;
            continue;
        }
        if (e.is_directory(fec)) {
            // Hidden folders are dropped here, so a folder whose only subfolder is hidden ends up
            // in the skipped list.
            if (!name.empty() && name[0] != '.') subfolders.push_back(e.path());
        } else if (e.is_regular_file(fec) && IsSectionImage(LowerAscii(name))) {
            image = true;
        }
    }
    // A folder that fails partway is reported as unreadable only: an image already seen does not
    // make it a section, and its subfolders are not visited.
    if (ec) {
        scan.unreadable.emplace_back(rel, "cannot read the folder: " + ec.message());
        return;
    }
    if (image)
        scan.sections.push_back(SectionFolder{dir.string(), rel, {}});
    else if (subfolders.empty())
        scan.skipped.push_back(rel);
    if (depth >= kMaxFolderDepth) return;
    // Directory order is unspecified. Sorting makes the list the same for the same tree, which the
    // "-2" page names and the cutting into shares by index both depend on.
    std::sort(subfolders.begin(), subfolders.end());
    for (const fs::path& sub : subfolders) {
        std::error_code eq;
        // equivalent compares the actual folder, not the spelling, so "out" and "./out" match. On
        // an error it gives false and the subfolder is walked like the others.
        if (!exclude.empty() && fs::equivalent(sub, exclude, eq)) {
            // The pages are not read back as sections, but a section folder
            // there (or below) is told, not dropped without a word.
            FolderScan inside;
            // Walked with no exclusion into a scan of its own. Only the sections found there are
            // passed on, as names for the summary; its skipped and unreadable entries are dropped.
            Walk(root, sub, depth + 1, fs::path(), inside);
            scan.outputFolder = sub.lexically_relative(root).generic_string();
            for (const SectionFolder& s : inside.sections) scan.inOutput.push_back(s.relative);
            continue;
        }
        Walk(root, sub, depth + 1, exclude, scan);
    }
}

// ----- the jobs -----

// Keeps every message a reader shows, one line each, its control
// characters escaped.
class CollectingUi : public SilentUi {
public:
    // Messages are joined with "; " so that a whole job fits one summary line. The caption goes in
    // front unless it is empty or the plain "Error"; the answer returned is the one SilentUi
    // gives.
    int MessageBox(std::string_view text, std::string_view caption, unsigned uType) override {
        std::string line = TerminalText(text);
        if (!caption.empty() && caption != "Error") line = TerminalText(caption) + ": " + line;
        if (!lines.empty()) lines += "; ";
        lines += line;
        return SilentUi::MessageBox(text, caption, uType);
    }
    // Sent to the parent as the text part of the job's report.
    std::string lines;
};

// Prints each message to standard error (settings problems of the start).
class StderrLineUi : public SilentUi {
public:
    // Used in the parent before any job runs, so it can print directly; the caption is left out.
    int MessageBox(std::string_view text, std::string_view caption, unsigned uType) override {
        std::fprintf(stderr, "vorda-plot: %s\n", TerminalText(text).c_str());
        return SilentUi::MessageBox(text, caption, uType);
    }
};

// The character values are the first byte of the report on the pipe. The parent accepts exactly
// these three letters when it reads the report, so a new status has to be added there too.
enum class JobStatus : char { Written = 'W', WrittenWithRefusal = 'P', Refused = 'R' };

// A job's report: its status, whether a session was applied ('S' or '-'),
// the messages, then after a NUL what the session adjusted.
void Report(int fd, JobStatus status, std::string text, const ExportSession& session = {}) {
    // With both texts cut to 4000 bytes, a report is at most 2 + 4000 + 1 + 4000 = 8003 bytes,
    // well within the usual 64 KB of a Linux pipe, so a job does not normally wait for the parent
    // to read.
    if (text.size() > kMaxReportBytes) text.resize(kMaxReportBytes);
    std::string adjusted;
    for (const std::string& line : session.adjusted) adjusted += (adjusted.empty() ? "" : "; ") + line;
    adjusted = TerminalText(adjusted);
    if (adjusted.size() > kMaxReportBytes) adjusted.resize(kMaxReportBytes);
    // TerminalText leaves no NUL in either text.
    text += '\0' + adjusted;
    // Both characters are inserted at the front, so the status, inserted second, ends up first. A
    // written page with a session, message "msg" and adjustment "adj" is sent as "WSmsg", a NUL,
    // then "adj".
    text.insert(text.begin(), session.applied ? 'S' : '-');
    text.insert(text.begin(), char(status));
    const char* p = text.data();
    std::size_t left = text.size();
    // write may take only part of the buffer or be interrupted by a signal, hence the loop. Any
    // other failure gives up quietly; if fewer than two bytes got through, the parent records that
    // the export stopped.
    while (left > 0) {
        const ssize_t n = ::write(fd, p, left);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return;
        p += n;
        left -= std::size_t(n);
    }
}

// The parts of the model that the settings and the start fix and a section
// read changes. The batch reads the settings once into a model, keeps these
// and lets the model go; every job brings a model of its own into the start
// state with them, and the combined PDF before each of its sections.
struct StartState {
    // These five are copies, so they outlive the model they were taken from and reach the children
    // through fork without being read from disk again.
    DefaultsRecord defaults;
    MiscDataBlock misc;
    ElementTable elements;
    DisplayState display;
    std::string title;
    explicit StartState(const Model& m)
        : defaults(m.defaults),
          misc(m.misc),
          elements(m.elements),
          display(m.display),
          title(m.szTitle, strnlen(m.szTitle, sizeof m.szTitle)) {}
    // The section read that follows clears the model first (New).
    void Restore(Model& m) const {
        // The title is kept as a string and copied back into the model's fixed-size array.
        SetText(m.szTitle, title);
        // In the combined job one model serves section after section; the images of the previous
        // one are released here before the next is read.
        FreeImages(m);
        m.defaults = defaults;
        m.misc = misc;
        m.elements = elements;
        m.display = display;
    }
};

// Builds the options that page jobs and the combined job share. The folder is stored as a core or
// as a section, depending on --cores; the combined job passes an empty folder and fills it in for
// each section.
ExportOptions PageOptions(const BatchOptions& b, const std::string& folder) {
    ExportOptions o;
    (b.cores ? o.coreFolder : o.folder) = folder;
    // The resolution follows the page format, not the combined PDF, which sets its own value
    // afterwards.
    o.dpi = b.bPdf ? 600 : 96;
    o.noSession = b.noSession;
    o.sessionPath = b.sessionPath;
    o.scaleDenominator = b.scaleDenominator;
    o.paper = b.paper;
    o.portrait = b.portrait;
    o.sessionTemplate = b.sessionTemplate;
    return o;
}

// One section's page, in a process of its own.
void PageJob(Model& m, const BatchOptions& b, const SectionFolder& s, int fd) {
    // Declared first and so destroyed last, after the page image and the other Qt objects of this
    // job.
    const std::unique_ptr<QGuiApplication> app = MakeExportApplication();
    CollectingUi ui;
    ExportOptions o = PageOptions(b, s.path);
    // The page goes to a temporary beside it and replaces it only when complete.
    o.outPath = (fs::path(b.outDir) / s.pageName).string();
    QImage page = MakeExportPage(o, b.bPdf);
    // Filled while the section is loaded, but passed on only with a written page. The two refusals
    // below report with an empty session, which shows as '-' and no adjustments.
    ExportSession session;
    const ExportLoad load = LoadExportSection(m, ui, o, page, &session);
    if (load == ExportLoad::Refused) return Report(fd, JobStatus::Refused, ui.lines);
    if (WriteExportFiles(m, ui, o, page) != 0) return Report(fd, JobStatus::Refused, ui.lines);
    // ReadWithRefusal means the page exists although some file was refused; the parent counts such
    // a section both as written and as refused.
    Report(fd, load == ExportLoad::ReadWithRefusal ? JobStatus::WrittenWithRefusal : JobStatus::Written,
           ui.lines, session);
}

// The Section key of a folder's document.txt, read by the core details
// reader itself; empty when the folder has none.
std::string SectionKey(Model& m, const StartState& start, const std::string& folder) {
    // The model still holds the section read before. It is reset and made a new document first, so
    // a folder without a key cannot inherit the previous one's.
    start.Restore(m);
    NewDocument(m);
    std::error_code ec;
    const fs::path abs = fs::absolute(folder, ec);
    // The reader takes its folder from the model, so the folder is set there as an absolute path
    // without "." or ".." parts; if that cannot be formed, the path is used as given.
    SetLastFolder(m, ec ? folder : abs.lexically_normal().string());
    SilentUi quiet;
    // Messages are swallowed here and a failed read merely gives an empty key, which sorts the
    // section to the end. The load that draws the page reads the folder again and decides about
    // refusal.
    if (!ReadCoreDetails(m, quiet)) return {};
    const CoreSection& s = *m.pCurSection;
    // The title is a fixed-size array that may be filled to its last byte without a NUL, so its
    // length is bounded by the array.
    return std::string(s.szSectionTitle, strnlen(s.szSectionTitle, sizeof s.szSectionTitle));
}

// All sections on the pages of one PDF, in the order of their keys.
void CombineJob(Model& m, const StartState& start, const BatchOptions& b,
                const std::vector<SectionFolder>& sections, int fd) {
    const std::unique_ptr<QGuiApplication> app = MakeExportApplication();
    // keyed runs parallel to sections, and order holds indexes into both. Sorting the indexes
    // leaves the section list itself in place.
    std::vector<KeyedSection> keyed;
    std::vector<std::size_t> order(sections.size());
    // Keys are read in a pass of their own over the sections, since the page order must be known
    // before the first one is drawn.
    for (std::size_t i = 0; i < sections.size(); ++i) {
        keyed.push_back(KeyedSection{SectionKey(m, start, sections[i].path), sections[i].relative});
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t x, std::size_t y) { return SectionOrderLess(keyed[x], keyed[y]); });

    CollectingUi ui;
    ExportOptions o = PageOptions(b, {});
    // PageOptions would give 96 here when the single pages are PNG.
    o.dpi = 600;  // as a PDF page of its own
    int pages = 0;
    PdfUpdate update;
    std::string firstTitle, lastTitle;
    QtOutputFile file(b.combinePath, QtOutputFile::Kind::Pdf);
    // Opened before any section is loaded, so a target that cannot be written ends the job before
    // the slow work.
    if (!file.Open()) {
        ui.MessageBox("could not write '" + b.combinePath + "': " + file.Error(), "", MB_OK);
        return Report(fd, JobStatus::Refused, ui.lines);
    }
    {
        // Writer and painter are confined to this block. Both are gone, the painter first, before
        // the file they write to is discarded or finished below.
        QPdfWriter writer(file.Device());
        std::error_code ec;
        // Canonical, so that a root given as "." still yields the folder's real name.
        const std::string rootName = fs::weakly_canonical(fs::absolute(b.root, ec), ec).filename().string();
        SetUpPdfWriter(writer, o, rootName);
        QPainter painter;
        if (!painter.begin(&writer)) file.Fail("the PDF could not be started");
        for (std::size_t i : order) {
            // A failed start or a failed sheet ends the loop. The failure is held in `file` and
            // comes out at the end, where its error text is reported.
            if (!painter.isActive() || file.Failed()) break;
            start.Restore(m);
            (b.cores ? o.coreFolder : o.folder) = sections[i].path;
            QImage page = MakeExportPage(o, true);
            // A refused section is told by its page job; it gets no page here.
            CollectingUi quiet;
            // Left before newPage and before the page count moves, so a refused section causes
            // neither a blank page nor a gap in the bookmark targets.
            if (LoadExportSection(m, quiet, o, page) == ExportLoad::Refused) continue;
            // The writer already stands on its first page when painting begins; a break is needed
            // only from the second drawn section on.
            if (pages > 0) writer.newPage();
            PdfSheets sheets;
            if (!DrawPdfSheets(m, painter, writer, o, sheets)) file.Fail(sheets.error);
            // A bookmark per section, and per sheet under it.
            const std::string title = PdfTitle(m);
            // `pages` is still the count before this section, which is the 0-based index of its
            // first sheet. If the first section took 4 sheets, its bookmark points to page 0 and
            // the next one to page 4.
            update.outline.push_back(SectionOutlineItem(title, sections[i].relative, pages, sheets));
            if (pages == 0) firstTitle = title;
            lastTitle = title;
            // Raised by the number of sheets and not by one, because with a scale a section can
            // spread over several.
            pages += sheets.pages;
        }
        if (painter.isActive() && !painter.end()) file.Fail("the PDF could not be finished");
    }
    // First and last in page order. One section, or equal titles at both ends, gives a single
    // title; otherwise the form is "A to B".
    update.subject = firstTitle == lastTitle ? firstTitle : firstTitle + " to " + lastTitle;
    file.SetPdfUpdate(std::move(update));
    // An empty PDF is thrown away instead of being put in place of an existing file. If a write
    // failure is the cause, the Finish below reports that instead.
    if (pages == 0 && !file.Failed()) {
        file.Discard();
        ui.MessageBox("no section could be read for '" + b.combinePath + "'", "", MB_OK);
        return Report(fd, JobStatus::Refused, ui.lines);
    }
    if (!file.Finish()) {
        ui.MessageBox("could not write '" + b.combinePath + "': " + file.Error(), "", MB_OK);
        return Report(fd, JobStatus::Refused, ui.lines);
    }
    // For the combined job the text of a success is just the page count; the parent prints it and
    // compares it with "1" to choose between "page" and "pages".
    Report(fd, JobStatus::Written, std::to_string(pages));
}

// The signal that asks the batch to stop (SIGINT, SIGTERM, SIGHUP); 0 while none did.
volatile sig_atomic_t g_stopSignal = 0;

// Only stores a number, which is about all a signal handler may do. The parent's job loop looks at
// it in its condition.
void NoteStop(int sig) { g_stopSignal = sig; }

// A job ends on these signals without leaving its temporary behind.
void EndJobOnSignal(int sig) {
    // The temporary goes first. Restoring the default action and raising the signal again then
    // ends the job as killed by that signal, which the parent can read from its wait status.
    RemoveOutputTemporariesNow();
    ::signal(sig, SIG_DFL);
    ::raise(sig);
}

// The one list used both for blocking the signals and for installing handlers. A signal with a
// handler but without the block could arrive outside the wait and be noticed late.
constexpr int kStopSignals[] = {SIGINT, SIGTERM, SIGHUP};

// Called with NoteStop in the parent and with EndJobOnSignal in each child, which replaces the
// handler inherited through fork.
void HandleStopSignals(void (*handler)(int)) {
    struct sigaction sa {};
    sa.sa_handler = handler;
    sigemptyset(&sa.sa_mask);
    sa.sa_flags = 0;  // no restart: the wait for the jobs sees the signal
    for (int sig : kStopSignals) ::sigaction(sig, &sa, nullptr);
}

// The targets a job writes: its page, or the combined PDF.
std::string JobTarget(const BatchOptions& b, const std::vector<SectionFolder>& sections, std::size_t item) {
    // An index equal to the number of sections stands for the combined PDF, the same convention as
    // in Job and in the queue.
    return item < sections.size() ? (fs::path(b.outDir) / sections[item].pageName).string() : b.combinePath;
}

// What the parent remembers of a running child, stored under its process id.
struct Job {
    std::size_t item = 0;  // index into the sections; sections.size() for the combined PDF
    // Read end of the job's pipe. The parent owns it and closes it once the report is read or the
    // job has been stopped.
    int fd = -1;
};

// Starts out as refused and unfinished, so a job whose pipe or fork failed counts as a refusal
// with no further step.
struct Outcome {
    JobStatus status = JobStatus::Refused;
    std::string text;
    bool session = false;   // the section's session (or the template) was applied
    std::string adjusted;   // what the session adjusted
    // Set even when the job crashed, since it has been waited for. It stays false for a job that
    // did not start or was cut off by a stop signal, which the summary and the share list rely on.
    bool finished = false;  // the job ran to its end
};

// Returns at the end of the pipe, which comes only when no process holds the write end any more;
// it therefore blocks until the job has closed its side. A read error ends it with the bytes
// received so far.
std::string ReadAll(int fd) {
    std::string text;
    char buf[4096];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) break;
        text.append(buf, std::size_t(n));
    }
    return text;
}

// Uses the steady clock, so setting the system time during a long run does not disturb the figure.
double Seconds(std::chrono::steady_clock::time_point since) {
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

// The progress line on a terminal, rewritten in place.
void ShowProgress(bool tty, std::size_t done, std::size_t total, const std::string& folder, double elapsed) {
    // Without a terminal nothing is printed, so logs stay free of control sequences.
    if (!tty) return;
    std::string shown = TerminalText(folder);
    if (shown.size() > 50) {
        // Keeps the last 47 bytes, which with "..." makes 50. A path of 80 bytes is cut from byte
        // 33, or slightly later when that byte lies inside a character.
        std::size_t from = shown.size() - 47;
        // Not inside a UTF-8 sequence.
        while (from < shown.size() && (static_cast<unsigned char>(shown[from]) & 0xC0) == 0x80) ++from;
        shown = "..." + shown.substr(from);
    }
    // Returns to the start of the line and erases it before writing. No newline follows, so the
    // line has to be erased once more before the summary.
    std::fprintf(stderr, "\r\033[K%zu/%zu  %.1f s  %s", done, total, elapsed, shown.c_str());
    std::fflush(stderr);
}

// The whole word must be a number in range: "8x", "", "0" and "-3" are refused. `out` changes only
// on success, so a default stays in place.
bool ParseJobs(const char* s, int& out) {
    int v = 0;
    const char* end = s + std::strlen(s);
    const auto r = std::from_chars(s, end, v);
    if (r.ec != std::errc() || r.ptr != end || v < 1 || v > kMaxBatchJobs) return false;
    out = v;
    return true;
}

// "K/N" with 1 <= K <= N <= kMaxShards, digits only.
bool ParseShard(const std::string& s, int& k, int& n) {
    const std::size_t slash = s.find('/');
    if (slash == std::string::npos) return false;
    auto whole = [](const char* from, const char* to, int& out) {
        // from_chars alone would take a minus sign, so digits are checked first. This also rejects
        // an empty side, as in "/3", and a second slash, as in "1/2/3", where the right side is
        // "2/3".
        if (from == to || !std::all_of(from, to, [](char c) { return c >= '0' && c <= '9'; })) return false;
        const auto r = std::from_chars(from, to, out);
        return r.ec == std::errc() && r.ptr == to;
    };
    int a = 0, b = 0;
    if (!whole(s.data(), s.data() + slash, a) || !whole(s.data() + slash + 1, s.data() + s.size(), b))
        return false;
    // N is tested before K is compared with it. k and n are written only after this check; "2/3"
    // gives 2 and 3, "3/2" is refused and leaves both as they were.
    if (b < 1 || b > kMaxShards || a < 1 || a > b) return false;
    k = a;
    n = b;
    return true;
}

// Removes what earlier runs left of these pages' temporaries. Other shares
// may be writing into the same folder from other machines, whose process
// ids mean nothing here: only the temporaries of this share's own pages go.
void RemoveStaleShareTemporaries(const std::string& outDir, const std::vector<SectionFolder>& mine,
                                 const std::string& list) {
    // The exact file names this share may write, its own list file included, since that goes
    // through a temporary as well.
    std::set<std::string> pages;
    for (const SectionFolder& s : mine) pages.insert(s.pageName);
    pages.insert(list);
    std::error_code ec;
    // Collected first and deleted after the loop, because whether a directory iterator sees
    // changes made during the walk is unspecified.
    std::vector<fs::path> stale;
    for (fs::directory_iterator it(outDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        // A temporary is named ".~", digits, "-", then the target's name. For
        // ".~4711-core1_sec3.png" the scan stops at index 6, the "-", and what follows it,
        // "core1_sec3.png", is looked up.
        if (name.size() < 4 || name.compare(0, 2, ".~") != 0) continue;
        std::size_t i = 2;
        while (i < name.size() && name[i] >= '0' && name[i] <= '9') ++i;
        if (i == 2 || i >= name.size() || name[i] != '-') continue;
        std::error_code fec;
        // Links are left alone even if their name fits; only real files are removed.
        if (pages.count(name.substr(i + 1)) && it->is_regular_file(fec) && !it->is_symlink(fec))
            stale.push_back(it->path());
    }
    for (const fs::path& p : stale) fs::remove(p, ec);
}

// Doubles as the format mark: ReadShareLists refuses a file that does not begin with exactly this
// text, so a change here makes existing lists unreadable.
constexpr const char kShareListHead[] = "vorda-plot share list\n";
// 64 << 20 is 67,108,864 bytes. A list is read into memory as a whole, and this bounds how much is
// allocated for it.
constexpr std::uintmax_t kMaxShareListBytes = 64u << 20;

// A share's list: a heading line, then NUL-ended fields: the root folder,
// and for each page written its name, its folder below the root and the
// section folder. Names are bytes as the file system gives them, so no
// field can hold a NUL but any other byte.
bool WriteShareList(const BatchOptions& b, const std::vector<SectionFolder>& sections,
                    const std::vector<Outcome>& outcomes, std::string& error) {
    // The result has one field for the root and three per page. A share without written pages
    // still gives a valid list holding only the root.
    std::string text = kShareListHead;
    auto field = [&](const std::string& f) { text.append(f).push_back('\0'); };
    std::error_code ec;
    // Canonical, so that shares started from different working folders or through a link record
    // the same root; the reader compares these texts byte by byte.
    field(fs::weakly_canonical(fs::absolute(b.root, ec), ec).string());
    for (std::size_t i = 0; i < sections.size(); ++i) {
        // outcomes runs parallel to sections. A refused page is left out, so combining does not
        // look for it; a page written despite a refusal is included.
        if (!outcomes[i].finished || outcomes[i].status == JobStatus::Refused) continue;
        field(sections[i].pageName);
        field(sections[i].relative);
        std::error_code e;
        // Absolute, because the combining run may be started from another working folder.
        field(fs::absolute(sections[i].path, e).lexically_normal().string());
    }
    const std::string target = (fs::path(b.outDir) / ShareListName(b.shard, b.shardCount)).string();
    OutputFile file(target);
    // The chain stops at the first step that fails, and the message then takes its reason from the
    // file object.
    if (file.Open() && file.Write(text.data(), text.size()) && file.Commit()) return true;
    error = "could not write '" + target + "': " + file.Error();
    return false;
}

// The sections of the pages the shares wrote into `pageDir`, from their
// lists, and the root they were found below. Every share of one split must
// have left its list; a section whose page is no longer there is named in
// `missing` (folder below the root and page name) and left out.
bool ReadShareLists(const std::string& pageDir, std::vector<SectionFolder>& sections, std::string& root,
                    std::vector<std::pair<std::string, std::string>>& missing, std::string& error) {
    std::error_code ec;
    if (!fs::is_directory(pageDir, ec)) {
        error = "no folder '" + pageDir + "'";
        return false;
    }
    // Ordered by share number. Shares are consecutive ranges of one sorted list, so reading them
    // in this order restores the order of the full run.
    std::map<int, fs::path> lists;
    std::set<int> splits;
    for (fs::directory_iterator it(pageDir, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        int k = 0, n = 0;
        const std::string prefix = ".vorda-plot-share-";
        // Other entries in the folder, such as the pages themselves, are passed over without
        // complaint.
        if (name.compare(0, prefix.size(), prefix) != 0) continue;
        const std::string rest = name.substr(prefix.size());
        const std::size_t of = rest.find("-of-");
        // Reuses ParseShard by rebuilding "K/N", then demands that the name is what ShareListName
        // would write. A name ending in "02-of-3" parses as 2 and 3 but is written "2-of-3", so it
        // is ignored.
        if (of == std::string::npos || !ParseShard(rest.substr(0, of) + "/" + rest.substr(of + 4), k, n) ||
            name != ShareListName(k, n))
            continue;
        lists[k] = it->path();
        splits.insert(n);
    }
    // An error during the loop looks like an early end, so it is checked before the lists are
    // judged; otherwise a half-read folder would be blamed on a share that has not run.
    if (ec) {
        error = "cannot read the folder '" + pageDir + "': " + ec.message();
        return false;
    }
    if (splits.empty()) {
        error =
            "no share list in '" + pageDir + "': write the pages with --export-all OUTDIR ROOT --shard K/N";
        return false;
    }
    // Pages of two different splits cannot be told to belong together, so the user has to decide.
    // The message names the smallest and the largest N found.
    if (splits.size() > 1) {
        error = "'" + pageDir + "' holds the lists of splits into " + std::to_string(*splits.begin()) +
                " and " + std::to_string(*splits.rbegin()) +
                " shares: remove the pages of the one not wanted";
        return false;
    }
    const int n = *splits.begin();
    // With lists 1 and 3 of a split into 3, this stops at share 2. A share removes its old list
    // when it starts and writes the new one at its end, so a list present stands for a completed
    // run.
    for (int k = 1; k <= n; ++k) {
        if (lists.count(k)) continue;
        error = "share " + std::to_string(k) + " of " + std::to_string(n) + " has left no list in '" +
                pageDir + "': it has not run, is still running or was interrupted";
        return false;
    }
    std::set<std::string> seen;
    root.clear();
    for (const auto& [k, path] : lists) {
        std::error_code se;
        const std::uintmax_t size = fs::file_size(path, se);
        const std::string bad = "the share list '" + path.string() + "' ";
        if (se || size > kMaxShareListBytes) {
            error = bad + (se ? "cannot be read: " + se.message() : std::string("is too large"));
            return false;
        }
        std::ifstream in(path, std::ios::binary);
        std::string text(std::size_t(size), '\0');
        // The read fails when fewer bytes arrive than file_size promised, so a list that shrank in
        // between is not taken for a full one.
        if (!in.read(text.data(), std::streamsize(size))) {
            error = bad + "cannot be read";
            return false;
        }
        const std::size_t head = std::strlen(kShareListHead);
        // Requiring a NUL as the last byte guarantees that each search in the field loop below
        // finds one, so its position can be used without a test.
        if (text.compare(0, head, kShareListHead) != 0 || (text.size() > head && text.back() != '\0')) {
            error = bad + "is damaged";
            return false;
        }
        std::vector<std::string> fields;
        for (std::size_t at = head; at < text.size();) {
            const std::size_t nul = text.find('\0', at);
            fields.push_back(text.substr(at, nul - at));
            at = nul + 1;
        }
        // One root plus three fields per page leaves a remainder of 1: two pages make 7 fields,
        // and 7 % 3 is 1. Any other remainder means a record is incomplete.
        if (fields.empty() || fields.size() % 3 != 1) {
            error = bad + "is damaged";
            return false;
        }
        // The first list sets the root; the others must repeat it exactly.
        if (root.empty()) root = fields[0];
        if (fields[0] != root) {
            error = "the shares in '" + pageDir + "' were written from two root folders, '" + root +
                    "' and '" + fields[0] + "'";
            return false;
        }
        for (std::size_t i = 1; i + 2 < fields.size(); i += 3) {
            const std::string& page = fields[i];
            // The name is joined to pageDir below. A slash or a dot name would point outside that
            // folder or at the folder itself, so it is treated as damage.
            if (page.empty() || page.find('/') != std::string::npos || page == "." || page == "..") {
                error = bad + "is damaged";
                return false;
            }
            // Keyed by the folder below the root, so a section listed twice is taken once, from
            // the lowest share number.
            if (!seen.insert(fields[i + 1]).second) continue;
            std::error_code pe;
            // Only the page's presence is tested. The combined PDF is drawn from the section
            // folder in the third field, not from the page file.
            if (fs::is_regular_file(fs::path(pageDir) / page, pe))
                sections.push_back(SectionFolder{fields[i + 2], fields[i + 1], page});
            else
                missing.emplace_back(fields[i + 1], page);
        }
    }
    return true;
}

}  // namespace

// Used for writing, for clearing old lists and temporaries, and for checking names when lists are
// read, so the pattern has to stay in step with the prefix and "-of-" that ReadShareLists looks
// for.
std::string ShareListName(int k, int n) {
    return ".vorda-plot-share-" + std::to_string(k) + "-of-" + std::to_string(n);
}

// Returns a half-open range. The end of one share is computed exactly like the start of the next,
// so ranges neither overlap nor leave gaps: 10 sections in 3 shares give [0,3), [3,6) and [6,10).
// A k or n out of range gives the whole list.
std::pair<std::size_t, std::size_t> ShareRange(std::size_t total, int k, int n) {
    if (n < 1 || k < 1 || k > n) return {0, total};
    // Multiplies before dividing, in a type of at least 64 bits, so the rounding spreads the
    // remainder and the product does not overflow for realistic counts.
    const auto at = [&](int j) { return std::size_t((unsigned long long)total * unsigned(j) / unsigned(n)); };
    return {at(k - 1), at(k)};
}

// The limit of 64 jobs, the share list's name and the exit statuses are written out as text here,
// so they must be kept in step with the code by hand.
std::string BatchHelpText() {
    return "\n"
           "Batch export: --export-all OUTDIR ROOT writes one page for every section\n"
           "folder below ROOT (a folder holding radiograph.tif, a *.raw file or\n"
           "optical.tif, in any case of letters), read as --export reads one, into OUTDIR\n"
           "(created when missing). A page is named after the folder's path below ROOT:\n"
           "core1/sec3 gives core1_sec3.png. Hidden folders and links to folders are not\n"
           "entered. The settings of the working folder are read once, nothing else is\n"
           "written.\n"
           "  --format png|pdf    the pages' format (default png)\n"
           "  --jobs N            sections exported at the same time, 1 to 64 (default 1);\n"
           "                      each is a process of its own, and the pages are the same\n"
           "                      whatever N\n"
           "  --combine FILE.pdf  also one PDF with a page per section, ordered by the\n"
           "                      Section key of document.txt (numbers by value first),\n"
           "                      then by folder, and a bookmark per section (and per\n"
           "                      sheet with --scale)\n"
           "  --shard K/N         write only the K-th of N shares of the sections (1 <= K\n"
           "                      <= N), each a run of the list sorted by folder: N runs,\n"
           "                      on one machine or many, write the pages of one run\n"
           "                      without it, each page once and under the same name\n"
           "  --cores             one page per core instead: each folder that holds\n"
           "                      section folders (and no images of its own) is a core,\n"
           "                      exported as --export --core exports it\n"
           "  --scale 1:N, --paper A4|A3|letter, --portrait  as for --export, for the\n"
           "                      PDF pages and the combined PDF (not for PNG pages)\n"
           "  --no-session, --session FILE  as for --export, for every section\n"
           "With --combine-only OUT.pdf PAGEDIR, the PDF that --combine would have made\n"
           "is made once every share of a --shard run into PAGEDIR has finished: each\n"
           "share leaves a list of its pages there (.vorda-plot-share-K-of-N), and the\n"
           "sections whose pages are in PAGEDIR are drawn again from their folders, in\n"
           "the order --combine gives them. Give it the shares' session options (and the\n"
           "sheet options the combined PDF is to have).\n"
           "On a terminal a progress line shows the sections done, the time and the\n"
           "folder; at the end a summary lists what was written, every refused folder\n"
           "with the reader's reason (a session that cannot be read counts as a refused\n"
           "file: the page is written without it), every section whose session had to\n"
           "be adjusted, and the folders skipped (no image and no subfolder; a section\n"
           "folder that is or lies in OUTDIR is not exported and is named). The last\n"
           "line counts the pages written and how many of them had a session, after\n"
           "\"share K of N: \" with --shard. Exit\n"
           "status: 0 when the page of every section folder was written (and the\n"
           "combined PDF, when asked for); 1 otherwise; 2 for wrong arguments and for\n"
           "a --session FILE that cannot be read or is no session.\n";
}

// Works in two steps: the loop reads words one at a time in any order, then the combinations are
// checked once everything is known. On false, `error` holds the message and `o` may be partly
// filled.
bool ParseBatchArguments(int argc, char** argv, BatchOptions& o, std::string& error) {
    bool haveOut = false, ended = false;
    std::string pageOption;   // the first option that writes pages
    std::string sheetOption;  // the first PDF sheet option
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        // After "--" further words are taken as the root folder even if they look like options; a
        // second "--" is then a folder name too.
        if (!ended && a == "--") {
            ended = true;
        } else if (ended || !IsOptionWord(a)) {
            if (!o.root.empty()) {
                error = "only one root folder can be exported";
                return false;
            }
            o.root = a;
        } else if (a == "--help" || a == "-h") {
            o.help = true;
        } else if (a == "--export-all") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            o.outDir = v;
            haveOut = true;
        } else if (a == "--combine-only") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            o.combineOnly = v;
            if (!EndsWithNoCase(o.combineOnly, ".pdf")) {
                error = "--combine-only wants a file ending in .pdf";
                return false;
            }
        } else if (a == "--cores") {
            o.cores = true;
        } else if (a == "--format") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            // Remembered only for the conflict message of --combine-only. --cores, the session
            // options and the sheet options are not recorded here, so they may accompany it.
            if (pageOption.empty()) pageOption = a;
            const std::string f = LowerAscii(v);
            if (f != "png" && f != "pdf") {
                error = "--format wants png or pdf";
                return false;
            }
            o.bPdf = f == "pdf";
        } else if (a == "--jobs") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            if (pageOption.empty()) pageOption = a;
            if (!ParseJobs(v, o.jobs)) {
                error = "--jobs wants a number from 1 to 64";
                return false;
            }
        } else if (a == "--shard") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            if (pageOption.empty()) pageOption = a;
            if (!ParseShard(v, o.shard, o.shardCount)) {
                error = "--shard wants K/N, whole numbers with 1 <= K <= N <= " + std::to_string(kMaxShards) +
                        " (such as 2/3)";
                return false;
            }
        } else if (ReadSessionOption(argc, argv, i, o.noSession, o.sessionPath, error)) {
            // True means the word was one of these options, not that it was valid, so the error
            // text decides. This relies on `error` being empty when parsing starts.
            if (!error.empty()) return false;
        } else if (ReadSheetOption(argc, argv, i, o.scaleDenominator, o.paper, o.portrait, error)) {
            if (!error.empty()) return false;
            if (sheetOption.empty()) sheetOption = a;
        } else if (a == "--combine") {
            const char* v = OptionValue(argc, argv, i, error);
            if (!v) return false;
            if (pageOption.empty()) pageOption = a;
            o.combinePath = v;
            if (!EndsWithNoCase(o.combinePath, ".pdf")) {
                error = "--combine wants a file ending in .pdf";
                return false;
            }
        } else {
            error = "unknown option " + a;
            return false;
        }
    }
    // Comes before the checks of combinations, so --help works without a folder. A word the loop
    // refuses still fails, even beside --help.
    if (o.help) return true;
    if (!o.combineOnly.empty()) {
        // The pages are there already: only their folder and the session
        // options of the combined PDF belong here.
        if (haveOut || !pageOption.empty()) {
            error = (haveOut ? std::string("--export-all") : pageOption) +
                    " does not go with --combine-only, which combines pages already written";
            return false;
        }
        if (!CheckSessionOptions(o.noSession, o.sessionPath, error)) return false;
        if (o.root.empty()) {
            error = "--combine-only needs the folder of the pages";
            return false;
        }
        return true;
    }
    // Checked before the output folder and the root, so the user learns of the conflict first and
    // is pointed to the way that works.
    if (o.shardCount > 0 && !o.combinePath.empty()) {
        error =
            "--combine makes one PDF of every section, --shard writes a share of them: combine the "
            "shares' pages afterwards with --combine-only";
        return false;
    }
    if (!CheckSessionOptions(o.noSession, o.sessionPath, error)) return false;
    // Sheet options have no effect on PNG pages; they are accepted with them only when a combined
    // PDF is made as well.
    if (!sheetOption.empty() && !o.bPdf && o.combinePath.empty()) {
        error = sheetOption + " is for PDF pages: give --format pdf or --combine FILE.pdf";
        return false;
    }
    if (!haveOut || o.outDir.empty()) {
        error = "--export-all needs the output folder";
        return false;
    }
    if (o.root.empty()) {
        error = "no root folder given";
        return false;
    }
    return true;
}

// A missing root is returned as an unreadable entry under ".", so callers can report it like any
// other folder that could not be read.
FolderScan FindSectionFolders(const std::string& root, const std::string& exclude) {
    FolderScan scan;
    std::error_code ec;
    if (!fs::is_directory(root, ec)) {
        scan.unreadable.emplace_back(".", "no such folder");
        return scan;
    }
    Walk(fs::path(root), fs::path(root), 0, exclude.empty() ? fs::path() : fs::path(exclude), scan);
    return scan;
}

std::vector<SectionFolder> CoresOf(const std::vector<SectionFolder>& sections, const std::string& root) {
    std::vector<SectionFolder> cores;
    std::set<std::string> seen;
    for (const SectionFolder& s : sections) {
        // The root has no parent below itself, so a section there belongs to no core.
        if (s.relative == ".") continue;
        // "core1/sec3" gives "core1"; "sec3" directly below the root gives an empty parent,
        // written as "." and mapped back to the root path.
        const fs::path parent = fs::path(s.relative).parent_path();
        const std::string relative = parent.empty() ? std::string(".") : parent.generic_string();
        // A core with five sections is met five times and taken once, at its first section, so the
        // cores follow the order of the sorted section list.
        if (!seen.insert(relative).second) continue;
        const std::string path = relative == "." ? root : (fs::path(root) / parent).string();
        // A section folder that holds sections below it is no core.
        if (!IsCoreFolder(path)) continue;
        cores.push_back(SectionFolder{path, relative, {}});
    }
    return cores;
}

// Builds a file name from a path by replacing slashes, spaces and other special characters:
// "core1/sec 3" becomes "core1_sec_3". Different folders can give the same result, as "a/b" and
// "a_b" do; NamePages resolves that.
std::string PageBaseName(const std::string& relative, const std::string& rootName) {
    std::string in = relative == "." || relative.empty() ? rootName : relative;
    std::string out;
    // Read as unsigned char because isalnum is undefined for negative values, and so that the
    // bytes of UTF-8 characters, 0x80 and above, are recognised and kept.
    for (unsigned char c : in) {
        const bool keep = std::isalnum(c) || c == '-' || c == '_' || c == '.' || c == '+' || c >= 0x80;
        out += keep ? char(c) : '_';
    }
    if (out.size() > kMaxNameBytes) {
        // out[n] is the first byte to be dropped. While it is a continuation byte the cut moves
        // back, so a character across the limit is dropped whole.
        std::size_t n = kMaxNameBytes;
        // Not inside a UTF-8 sequence.
        while (n > 0 && (static_cast<unsigned char>(out[n]) & 0xC0) == 0x80) --n;
        out.resize(n);
    }
    if (out.empty() || out == "." || out == "..") out = "section";
    // A leading dot would make the page a hidden file; ".x" becomes "_x".
    if (out[0] == '.') out[0] = '_';
    return out;
}

// On entry pageName holds the base name, on return the full file name, so this must run once per
// list. `taken` reserves names that something else will write in the same folder.
void NamePages(std::vector<SectionFolder>& sections, const std::string& ext,
               const std::vector<std::string>& taken) {
    std::set<std::string> used;
    for (const std::string& t : taken) used.insert(LowerAscii(t));
    for (SectionFolder& s : sections) {
        const std::string base = s.pageName.empty() ? std::string("section") : s.pageName;
        std::string name = base + ext;
        // Names are compared in lower case, so "A.png" and "a.png" do not overwrite each other
        // where case is ignored. Two sections with base "a_b" become "a_b.png" and "a_b-2.png";
        // the earlier in the list keeps the plain name.
        for (int n = 2; used.count(LowerAscii(name)); ++n) name = base + "-" + std::to_string(n) + ext;
        used.insert(LowerAscii(name));
        s.pageName = name;
    }
}

// Gives an order such as "9", "10", "A1", then sections without a key. Folders decide between
// equal keys, and also between keys of equal value such as "1" and "1.0".
bool SectionOrderLess(const KeyedSection& a, const KeyedSection& b) {
    // Spaces at both ends are ignored, and the whole rest must parse: " 12 " is a number, "12a" is
    // a text.
    auto number = [](const std::string& s, double& v) {
        const char* begin = s.data();
        const char* end = begin + s.size();
        while (begin < end && *begin == ' ') ++begin;
        while (end > begin && end[-1] == ' ') --end;
        if (begin == end) return false;
        const auto r = std::from_chars(begin, end, v);
        return r.ec == std::errc() && r.ptr == end;
    };
    // Sections without a key go last; numbers come before texts, so that the
    // order is one order whatever the mix.
    const int ra = a.key.empty() ? 2 : 1, rb = b.key.empty() ? 2 : 1;
    if (ra != rb) return ra < rb;
    if (ra == 1) {
        double x = 0, y = 0;
        const bool nx = number(a.key, x), ny = number(b.key, y);
        // Exactly one of the two is a number, and that one comes first.
        if (nx != ny) return nx;
        if (nx && x != y) return x < y;
        if (!nx && a.key != b.key) return a.key < b.key;
    }
    return a.relative < b.relative;
}

// Runs the whole batch and returns the exit status. In order: read arguments and template, collect
// sections by scan or from share lists, read the settings, run the jobs, then print the summary.
// Steps up to the settings may return early, as no child exists yet.
int RunBatchExport(int argc, char** argv) {
    BatchOptions b;
    std::string error;
    if (!ParseBatchArguments(argc, argv, b, error)) {
        std::fprintf(stderr, "vorda-plot: %s\n%sTry 'vorda-plot --help' for more.\n",
                     TerminalText(error).c_str(), UsageText().c_str());
        return 2;
    }
    if (b.help) {
        std::fputs(ExportHelpText().c_str(), stdout);
        return 0;
    }
    {
        // The template is read once, before any section; the jobs get its text.
        ExportOptions t;
        // Only the path is needed to read the template. Doing it this early means an unusable file
        // ends the run with status 2 before the output folder is created.
        t.sessionPath = b.sessionPath;
        if (!ReadSessionTemplate(t, error)) {
            std::fprintf(stderr, "vorda-plot: %s\n", TerminalText(error).c_str());
            return 2;
        }
        b.sessionTemplate = std::move(t.sessionTemplate);
    }
    const auto started = std::chrono::steady_clock::now();
    const bool combineOnly = !b.combineOnly.empty();
    FolderScan scan;
    std::size_t found = 0;
    std::vector<std::pair<std::string, std::string>> missingPages;  // combine-only: folder, page
    // Copied because in combine-only mode b.root is about to be replaced by the root recorded in
    // the lists, while messages still have to name the page folder.
    const std::string pageDir = b.root;
    if (combineOnly) {
        std::string root;
        if (!ReadShareLists(pageDir, scan.sections, root, missingPages, error)) {
            std::fprintf(stderr, "vorda-plot: %s\n", TerminalText(error).c_str());
            return 1;
        }
        found = scan.sections.size();
        // From here on b looks as it would in a full run with --combine, so the combined job needs
        // no special case and names the document after the original root.
        b.root = root;
        b.combinePath = b.combineOnly;
        const std::string dir = fs::path(b.combinePath).parent_path().string();
        // A bare file name has an empty parent path, which stands for the current folder.
        RemoveStaleOutputTemporaries(dir.empty() ? "." : dir);
    } else {
        std::error_code ec;
        if (!fs::is_directory(b.root, ec)) {
            if (fs::exists(b.root, ec))
                std::fprintf(stderr, "vorda-plot: '%s' is a file; give a folder of section folders\n",
                             TerminalText(b.root).c_str());
            else
                std::fprintf(stderr, "vorda-plot: no folder '%s'\n", TerminalText(b.root).c_str());
            return 1;
        }
        // Its error is not examined, since the test that follows settles whether a usable folder
        // is there, whoever made it. The folder must also exist before the scan, which recognises
        // it by comparing real folders.
        fs::create_directories(b.outDir, ec);
        if (!fs::is_directory(b.outDir, ec)) {
            std::fprintf(stderr, "vorda-plot: cannot make the output folder '%s'\n",
                         TerminalText(b.outDir).c_str());
            return 1;
        }

        scan = FindSectionFolders(b.root, b.outDir);
        // Replaces only the sections; the skipped, unreadable and output-folder entries of the
        // scan still reach the summary.
        if (b.cores) scan.sections = CoresOf(scan.sections, b.root);
        std::error_code rc;
        const std::string rootName = fs::weakly_canonical(fs::absolute(b.root, rc), rc).filename().string();
        for (SectionFolder& s : scan.sections) s.pageName = PageBaseName(s.relative, rootName);
        std::vector<std::string> taken;
        if (!b.combinePath.empty()) {
            std::error_code e1;
            const fs::path dir = fs::path(b.combinePath).parent_path();
            // Only when the combined PDF lands in the output folder is its name reserved, so a
            // section page cannot be given the same file.
            if (fs::equivalent(dir.empty() ? fs::path(".") : dir, b.outDir, e1) && !e1)
                taken.push_back(fs::path(b.combinePath).filename().string());
        }
        NamePages(scan.sections, b.bPdf ? ".pdf" : ".png", taken);
        // A share is cut from the named list, so a page has the name it has in a
        // run of all sections.
        found = scan.sections.size();
        if (b.shardCount > 0) {
            const auto [first, last] = ShareRange(found, b.shard, b.shardCount);
            // The tail is erased first so that `first` still fits. For share 2 of 3 with 10
            // sections, positions 6 to 9 go, then 0 to 2, leaving 3 to 5.
            scan.sections.erase(scan.sections.begin() + std::ptrdiff_t(last), scan.sections.end());
            scan.sections.erase(scan.sections.begin(), scan.sections.begin() + std::ptrdiff_t(first));
            RemoveStaleShareTemporaries(b.outDir, scan.sections, ShareListName(b.shard, b.shardCount));
            // An earlier run's list would claim this run complete before it is.
            std::error_code le;
            fs::remove(fs::path(b.outDir) / ShareListName(b.shard, b.shardCount), le);
        } else {
            // Temporaries that an earlier run's jobs left when they were killed.
            RemoveStaleOutputTemporaries(b.outDir);
        }
        if (!b.combinePath.empty()) {
            const std::string dir = fs::path(b.combinePath).parent_path().string();
            RemoveStaleOutputTemporaries(dir.empty() ? "." : dir);
        }
    }

    // The settings are read once, here; every job is forked before any Qt
    // object exists in this process.
    StderrLineUi startUi;
    std::unique_ptr<StartState> start;
    {
        // This model exists only inside the block. Its memory is released before the first fork,
        // so the children do not carry it along.
        auto m = std::make_unique<Model>();
        if (!PrepareExportModel(*m, startUi)) return 1;
        start = std::make_unique<StartState>(*m);
    }

    const std::size_t total = scan.sections.size();
    // One outcome per section under the same index; the combined PDF has its own, because its
    // index would be one past the end.
    std::vector<Outcome> outcomes(total);
    Outcome combined;
    // With no sections there is nothing to combine; in combine-only mode the summary then says so
    // and the run ends with 1.
    const bool combine = !b.combinePath.empty() && total > 0;
    const bool tty = ::isatty(STDERR_FILENO) == 1;
    long peakKb = 0;

    // The combined PDF is the longest job: it starts first.
    std::vector<std::size_t> queue;
    // The value `total` marks the combined PDF in the queue. In combine-only mode it is the only
    // entry.
    if (combine) queue.push_back(total);
    if (!combineOnly)
        for (std::size_t i = 0; i < total; ++i) queue.push_back(i);
    std::map<pid_t, Job> running;
    std::size_t next = 0, done = 0;
    std::string current;
    // Text still buffered at fork would be copied into each child and printed again when the child
    // flushes its streams.
    std::fflush(stdout);
    std::fflush(stderr);
    // A stop signal is taken only while waiting for the jobs (ppoll), so none
    // is missed between a check and the wait.
    g_stopSignal = 0;
    // The signals are blocked while the loop runs, and waitMask keeps the previous mask. ppoll
    // swaps that mask in only for the wait, in one step, so a signal that arrives in between is
    // still pending and ends the wait at once.
    sigset_t stopSet, waitMask;
    sigemptyset(&stopSet);
    for (int sig : kStopSignals) sigaddset(&stopSet, sig);
    ::sigprocmask(SIG_BLOCK, &stopSet, &waitMask);
    HandleStopSignals(NoteStop);
    while ((next < queue.size() || !running.empty()) && !g_stopSignal) {
        // Keeps up to --jobs children alive; a slot freed below is filled on the next round.
        while (next < queue.size() && running.size() < std::size_t(b.jobs)) {
            const std::size_t item = queue[next++];
            int fds[2];
            // On failure the outcome keeps its default, refused and not finished, and gets only a
            // reason; the loop goes on with the next item.
            if (::pipe2(fds, O_CLOEXEC) != 0) {
                (item == total ? combined : outcomes[item]).text = "cannot start a job";
                continue;
            }
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::close(fds[0]);
                // The child's own handlers are in place before the mask is restored. A stop signal
                // that arrived since the fork is still pending and then ends this job properly,
                // instead of only setting the inherited flag.
                HandleStopSignals(EndJobOnSignal);
                EndExportOnTerminate();
                ::sigprocmask(SIG_SETMASK, &waitMask, nullptr);
                // Each child fills a model of its own, so nothing one section changes can reach
                // another.
                auto m = std::make_unique<Model>();
                if (!AllocateModel(*m)) {
                    Report(fds[1], JobStatus::Refused, "Could not allocate memory");
                    ::_exit(0);
                }
                start->Restore(*m);
                if (item == total)
                    CombineJob(*m, *start, b, scan.sections, fds[1]);
                else
                    PageJob(*m, b, scan.sections[item], fds[1]);
                ::close(fds[1]);
                // _exit skips the exit handlers and static destructors inherited from the parent,
                // and with them the flushing of stdio, so that is done by hand.
                std::fflush(stdout);
                std::fflush(stderr);
                ::_exit(0);
            }
            ::close(fds[1]);
            // The parent has just closed its write end. Had it kept it, the pipe would not reach
            // its end when the job is over, and later children would inherit a copy too.
            if (pid < 0) {
                ::close(fds[0]);
                (item == total ? combined : outcomes[item]).text = "cannot start a job";
                continue;
            }
            running[pid] = Job{item, fds[0]};
            // The progress line names the job started last, not the one that finished last.
            current = item != total ? scan.sections[item].relative : b.combinePath;
            ShowProgress(tty, done, total, current, Seconds(started));
        }
        // Reached with nothing running only when the remaining starts failed; polling an empty set
        // without a timeout would wait for ever.
        if (running.empty()) break;
        // A job's pipe reads to its end when the job is over; on a terminal
        // the elapsed time moves on every second meanwhile.
        std::vector<pollfd> fds;
        for (const auto& [pid, job] : running) fds.push_back(pollfd{job.fd, POLLIN, 0});
        const timespec second{1, 0};
        // Without a terminal there is no timeout, as no clock has to be redrawn. A closed pipe is
        // reported through revents although only POLLIN was asked for, so a job that died silently
        // wakes the loop as well.
        const int ready = ::ppoll(fds.data(), nfds_t(fds.size()), tty ? &second : nullptr, &waitMask);
        // An interrupted wait goes back to the loop condition, which sees the flag if a stop
        // signal was the cause.
        if (ready < 0 && errno == EINTR) continue;
        if (ready < 0) break;
        if (ready <= 0) {
            ShowProgress(tty, done, total, current, Seconds(started));
            continue;
        }
        // Takes one ready job per round, the lowest process id first. Others that are ready stay
        // so, and the next ppoll returns at once for them.
        auto it = running.begin();
        while (it != running.end() && !std::any_of(fds.begin(), fds.end(), [&](const pollfd& p) {
                   return p.fd == it->second.fd && p.revents;
               }))
            ++it;
        if (it == running.end()) continue;
        const pid_t pid = it->first;
        const Job job = it->second;
        running.erase(it);
        // The pipe is read to its end before the child is waited for; waiting first could hang if
        // the child were still blocked in writing.
        const std::string text = ReadAll(job.fd);
        ::close(job.fd);
        int status = 0;
        struct rusage ru {};
        // wait4 is used instead of waitpid because it also returns the child's resource use, from
        // which the peak memory comes, in kilobytes on Linux.
        while (::wait4(pid, &status, 0, &ru) < 0 && errno == EINTR) {
        }
        peakKb = std::max(peakKb, long(ru.ru_maxrss));
        // A job killed outright could not remove its temporary.
        if (WIFSIGNALED(status)) ::unlink(OutputTempPath(JobTarget(b, scan.sections, job.item), pid).c_str());
        Outcome& out = job.item == total ? combined : outcomes[job.item];
        out.finished = true;
        // Undoes the layout Report wrote: status letter, session mark, messages, NUL, adjustments.
        // The NUL is searched from position 2; a report cut short before it still gives its
        // messages. Anything that does not fit counts as a job that stopped.
        if (text.size() >= 2 && (text[0] == 'W' || text[0] == 'P' || text[0] == 'R')) {
            out.status = JobStatus(text[0]);
            out.session = text[1] == 'S';
            const std::size_t nul = text.find('\0', 2);
            out.text = text.substr(2, nul == std::string::npos ? std::string::npos : nul - 2);
            if (nul != std::string::npos) out.adjusted = text.substr(nul + 1);
        } else {
            out.status = JobStatus::Refused;
            out.text = WIFSIGNALED(status)
                           ? "the export stopped (signal " + std::to_string(WTERMSIG(status)) + ")"
                           : "the export stopped";
        }
        // Progress counts sections out of `total`, so the combined PDF is left out and the display
        // ends at total/total.
        if (job.item != total) ++done;
        ShowProgress(tty, done, total, current, Seconds(started));
    }
    // Read once into a plain variable, so the summary and the exit status agree even if another
    // signal is noted later.
    const int stopSignal = g_stopSignal;
    if (stopSignal) {
        // The jobs still running stop too, each removing its temporary.
        for (const auto& [pid, job] : running) ::kill(pid, SIGTERM);
        // Signals go to the whole group first and the waits follow, so the jobs shut down side by
        // side. Their ids cannot have been reused, since none of them has been waited for yet.
        for (const auto& [pid, job] : running) {
            int status = 0;
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
            ::close(job.fd);
            ::unlink(OutputTempPath(JobTarget(b, scan.sections, job.item), pid).c_str());
        }
        running.clear();
    }
    ::sigprocmask(SIG_SETMASK, &waitMask, nullptr);
    // Erases the last progress line so that the summary starts on a clean one.
    if (tty) std::fputs("\r\033[K", stderr);

    // This mode has no page jobs, so it has a summary of its own and returns from here.
    if (combineOnly) {
        std::string lines;
        for (const auto& [rel, page] : missingPages)
            lines += "refused: " + TerminalText(rel) + ": its page " + TerminalText(page) + " is not in '" +
                     TerminalText(pageDir) + "'\n";
        if (stopSignal && !combined.finished)
            lines += "combined: " + TerminalText(b.combinePath) + ": not written (interrupted)\n";
        else if (!combine)
            lines += "combined: " + TerminalText(b.combinePath) + ": not written (no page in '" +
                     TerminalText(pageDir) + "')\n";
        else if (combined.status == JobStatus::Written)
            lines += "combined: " + TerminalText(b.combinePath) + ": " + TerminalText(combined.text) +
                     (combined.text == "1" ? " page\n" : " pages\n");
        else
            lines += "combined: " + TerminalText(b.combinePath) + ": " + TerminalText(combined.text) + "\n";
        std::printf("%s", lines.c_str());
        std::fflush(stdout);
        // The shell's convention for an end by signal: SIGINT is 2 and gives 130.
        if (stopSignal) return 128 + stopSignal;
        // A missing page makes the status 1 even when the PDF itself was written from the
        // remaining sections.
        return combine && combined.status == JobStatus::Written && missingPages.empty() ? 0 : 1;
    }

    std::size_t written = 0, refused = 0, withSession = 0;
    std::string lines;
    std::size_t notRun = 0;
    for (std::size_t i = 0; i < total; ++i) {
        const Outcome& o = outcomes[i];
        const std::string& rel = scan.sections[i].relative;
        // After a stop, sections that did not get their turn are counted apart and not called
        // refused. Without a stop, an unfinished one is a job that could not start and falls
        // through to the refusals.
        if (stopSignal && !o.finished) {
            ++notRun;
            continue;
        }
        if (o.status != JobStatus::Refused && o.session) ++withSession;
        if (!o.adjusted.empty()) lines += "adjusted: " + TerminalText(rel) + ": " + o.adjusted + "\n";
        if (o.status == JobStatus::Written) {
            ++written;
        } else if (o.status == JobStatus::WrittenWithRefusal) {
            // Counted on both sides: the page exists, but the refusal still turns the exit status
            // to 1.
            ++written;
            ++refused;
            lines += "refused: " + TerminalText(rel) + ": " + TerminalText(o.text) +
                     " (page written without it)\n";
        } else {
            ++refused;
            lines += "refused: " + TerminalText(rel) + ": " +
                     (o.text.empty() ? std::string("could not be read") : TerminalText(o.text)) + "\n";
        }
    }
    // Folders the scan could not read count as refusals, because sections in them may be missing
    // from the output.
    for (const auto& [rel, why] : scan.unreadable) {
        ++refused;
        lines += "refused: " + TerminalText(rel) + ": " + TerminalText(why) + "\n";
    }
    for (const std::string& rel : scan.skipped)
        lines += "skipped: " + TerminalText(rel) + ": no radiograph or optical image\n";
    for (const std::string& rel : scan.inOutput)
        lines += "skipped: " + TerminalText(rel) +
                 (rel == scan.outputFolder ? ": the output folder; its section is not exported\n"
                                           : ": inside the output folder; its section is not exported\n");
    if (combine && stopSignal && !combined.finished) {
        lines += "combined: " + TerminalText(b.combinePath) + ": not written (interrupted)\n";
    } else if (combine) {
        if (combined.status == JobStatus::Written)
            lines += "combined: " + TerminalText(b.combinePath) + ": " + TerminalText(combined.text) +
                     (combined.text == "1" ? " page\n" : " pages\n");
        else
            lines += "combined: " + TerminalText(b.combinePath) + ": " + TerminalText(combined.text) + "\n";
    }
    if (stopSignal)
        lines += "interrupted (" + std::string(strsignal(stopSignal)) + "): " + std::to_string(notRun) +
                 " section" + (notRun == 1 ? "" : "s") + " not exported\n";
    std::printf("%s", lines.c_str());
    if (b.shardCount > 0) std::printf("share %d of %d: ", b.shard, b.shardCount);
    // Adding 512 before dividing rounds the kilobytes to the nearest megabyte: 1600 KB gives 2112
    // / 1024 = 2. The combined job is part of this peak.
    std::printf(
        "%zu written (%zu with a session), %zu refused, %zu skipped in %.1f s (%d job%s, peak memory of a "
        "job "
        "%ld MB)\n",
        written, withSession, refused, scan.skipped.size() + scan.inOutput.size(), Seconds(started), b.jobs,
        b.jobs == 1 ? "" : "s", (peakKb + 512) / 1024);
    // `found` is the number before the share was cut, so an empty share of a tree that does have
    // sections does not print this.
    if (found == 0 && scan.unreadable.empty())
        std::fprintf(stderr, "vorda-plot: no section folder below '%s'\n", TerminalText(b.root).c_str());
    std::fflush(stdout);
    // Returns before the share list is written, so an interrupted share stays recognisable as
    // incomplete.
    if (stopSignal) return 128 + stopSignal;
    // The list tells --combine-only that this share is complete and what it wrote.
    if (b.shardCount > 0 && !WriteShareList(b, scan.sections, outcomes, error)) {
        std::fprintf(stderr, "vorda-plot: %s\n", TerminalText(error).c_str());
        return 1;
    }
    // A share may be empty when there are fewer sections than shares.
    const bool ok = found > 0 && refused == 0 && written == total && scan.inOutput.empty() &&
                    (!combine || combined.status == JobStatus::Written);
    // Skipped folders do not spoil the result, but a refusal or a section inside the output folder
    // does. An empty share passes: found is above 0, and written and total are both 0.
    return ok ? 0 : 1;
}
