/*
 * Reads section folders into the slots of one model and keeps each section's settings in its
 * session file. FindCoreSections orders the folders, ReadSectionIntoSlot reads one as the current
 * section, and JoinSectionColumns fits its table columns into the list the page shares. The slots
 * share one display state, one misc block and one defaults record, so a read beside other sections
 * saves these first and puts them back. FinishCoreLoad has to follow a change of slots, lengths or
 * corrections, because it derives the totals and the axis again. Session text is made from the
 * current section, so code that covers several sections switches between them and then restores
 * the selection.
 */
#include "app/core_loader.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <utility>

#include "app/data_plots.h"
#include "app/session.h"
#include "app/session_store.h"
#include "app/table_files.h"
#include "input/core_details.h"
#include "model/text_encoding.h"
#include "platform/command_ids.h"
#include "platform/device_context.h"
#include "platform/printing.h"
#include "platform/ui.h"
#include "render/core_layout.h"

namespace fs = std::filesystem;

namespace {

// A section text read as a whole number, for ordering "2" before "10".
bool SectionNumber(const std::string& s, long long& out) {
    if (s.empty()) return false;
    const auto r = std::from_chars(s.data(), s.data() + s.size(), out);
    // The whole text must be digits of one number: "2a" stops early and a value too large sets an
    // error, and both are then compared as text.
    return r.ec == std::errc() && r.ptr == s.data() + s.size();
}

// Sections with a section text come before those without. Numbers that are equal but spelled
// differently, such as "02" and "2", fall through to the start depth, where a known start precedes
// an unknown one, and finally to the folder name.
bool SectionBefore(const CoreFolderEntry& a, const CoreFolderEntry& b) {
    if (a.section.empty() != b.section.empty()) return !a.section.empty();
    if (a.section != b.section) {
        long long na = 0, nb = 0;
        if (SectionNumber(a.section, na) && SectionNumber(b.section, nb)) {
            if (na != nb) return na < nb;
        } else {
            return a.section < b.section;
        }
    }
    if (a.bStart != b.bStart) return a.bStart;
    if (a.bStart && a.fStart != b.fStart) return a.fStart < b.fStart;
    return a.name < b.name;
}

// A folder with tables or core details but no image does not count as a section.
bool HoldsSectionImage(const std::string& folder) {
    const SectionFolderFiles f = FindSectionFiles(folder);
    return !f.radiographTif.empty() || !f.raw.empty() || !f.optical.empty();
}

// Whether a slot holds a section that was read.
bool SlotRead(const Model& m, int s) {
    const CoreSection& cs = m.pSectionStore[s];
    // Points or either image are enough, so a section with only a photograph counts as read.
    return cs.nPoints > 0 || cs.optical.nHeight > 0 || cs.radiograph[0].nHeight > 0;
}

// Per-slot data lives in three places: the section store, the length and the folder. A new
// per-slot field has to be reset here and moved in SwapSlots.
void ReleaseSection(Model& m, int s) {
    CoreSection& cs = m.Section(s);
    ReleaseOpticalImage(cs.optical);
    for (RadiographImage& r : cs.radiograph) ReleaseRadiographImages(r);
    ClearSection(cs);
    m.display.fSectionLength[std::size_t(s)] = 0;
    m.sSectionFolder[std::size_t(s)].clear();
}

// Only the contents move; the current section index stays with the slot number, so callers must
// select again if they want to follow a section.
void SwapSlots(Model& m, int a, int b) {
    std::swap(m.pSectionStore[a], m.pSectionStore[b]);
    std::swap(m.display.fSectionLength[std::size_t(a)], m.display.fSectionLength[std::size_t(b)]);
    std::swap(m.sSectionFolder[std::size_t(a)], m.sSectionFolder[std::size_t(b)]);
}

std::string Shown(const std::string& path) { return FileNameForDisplay(path); }

std::string SectionName(const Model& m, int s) {
    const CoreSection& cs = m.pSectionStore[s];
    const std::string title(cs.szSectionTitle, TextLength(cs.szSectionTitle));
    // An untitled section is named by its slot counted from one, so slot 2 becomes "Section 3".
    return "Section " + (title.empty() ? std::to_string(s + 1) : title);
}

// A column of a section's tables: its name, and the file it came from.
struct SectionColumn {
    std::string name, source;
};

std::vector<SectionColumn> ReadColumns(const Model& m) {
    std::vector<SectionColumn> out;
    // A count below the first data column is raised to it, which gives an empty list rather than a
    // bad range.
    const int count = std::clamp(m.display.nElementCount, kFirstDataColumn, kMaxElements);
    for (int e = kFirstDataColumn; e < count; ++e) {
        const char* name = m.display.szElementName[e];
        // The length is bounded because a name that fills its array may have no terminator.
        out.push_back(
            {std::string(name, strnlen(name, kElementNameBytes)), m.display.sElementSource[std::size_t(e)]});
    }
    return out;
}

// Only the points in use are marked, so the section's point count must be set before this is
// called.
void MarkMissing(CoreSection& cs, int e) {
    const int n = std::clamp(cs.nPoints, 0, kMaxPoints);
    for (int k = 0; k < n; ++k) cs.ElementValue(e, k) = std::numeric_limits<float>::quiet_NaN();
}

// Section s read its table columns `own` into its columns 2, 3, ...; they
// take the page's columns of the same name (the first not yet taken), and a
// name the page lacks joins the end of its list. A page column the section
// lacks is missing in it, and a column that joined is missing in the other
// sections. Returns the columns that found no room; `grew` tells whether
// the page's list grew.
int JoinSectionColumns(Model& m, int s, const std::vector<SectionColumn>& own, bool& grew) {
    DisplayState& d = m.display;
    CoreSection& cs = m.Section(s);
    const int n = std::clamp(cs.nPoints, 0, kMaxPoints);
    // The values are copied out first because a source column can also be the target of another,
    // and MarkMissing below wipes the columns. They lie column after column: with 500 points,
    // point 3 of the second column is at index 503.
    std::vector<float> values(own.size() * std::size_t(n));
    for (std::size_t c = 0; c < own.size(); ++c)
        for (int k = 0; k < n; ++k)
            values[c * std::size_t(n) + std::size_t(k)] = cs.ElementValue(kFirstDataColumn + int(c), k);
    const int before = std::clamp(d.nElementCount, kFirstDataColumn, kMaxElements);
    int count = before, leftOut = 0;
    std::vector<int> target(own.size(), -1);
    // Taken columns are skipped, so two columns of the same name in one section get two page
    // columns instead of overwriting each other.
    std::vector<bool> taken(std::size_t(kMaxElements), false);
    // With data columns starting at 2, a page holding Fe and Ca and a section holding Ca, Fe and
    // Ti give the targets 3, 2 and 4, and the count goes from 4 to 5.
    for (std::size_t c = 0; c < own.size(); ++c) {
        for (int e = kFirstDataColumn; e < count && target[c] < 0; ++e) {
            const char* name = d.szElementName[e];
            if (!taken[std::size_t(e)] &&
                own[c].name == std::string_view(name, strnlen(name, kElementNameBytes)))
                target[c] = e;
        }
        if (target[c] < 0 && count < kMaxElements) {
            target[c] = count++;
            SetText(d.szElementName[target[c]], own[c].name);
            d.sElementSource[std::size_t(target[c])] = own[c].source;
        }
        // A target still at -1 means no page column matched and the list is full; its values are
        // dropped and it is only counted.
        if (target[c] < 0)
            ++leftOut;
        else
            taken[std::size_t(target[c])] = true;
    }
    // Everything is marked missing before the values go in, so page columns this section does not
    // supply stay NaN instead of showing values left from the read.
    for (int e = kFirstDataColumn; e < count; ++e) MarkMissing(cs, e);
    for (std::size_t c = 0; c < own.size(); ++c)
        for (int k = 0; k < n && target[c] >= 0; ++k)
            cs.ElementValue(target[c], k) = values[c * std::size_t(n) + std::size_t(k)];
    // Only columns from the old count upwards are new to the other sections; their existing
    // columns are not touched.
    for (int t = 0; t < std::clamp(d.nSections, 0, kMaxSections); ++t)
        for (int e = before; e < count && t != s; ++e) MarkMissing(m.Section(t), e);
    d.nElementCount = count;
    grew = count > before;
    return leftOut;
}

// The plot choices of the page, which a section read beside others keeps.
struct PlotChoices {
    // The types come from the record itself, so they follow a change there. A further plot choice
    // has to be added to both Take and Give, or a section read beside others can replace the
    // page's.
    decltype(DefaultsRecord::nPlotElement) element;
    decltype(DefaultsRecord::nPlotDivisor) divisor;
    decltype(DefaultsRecord::bPlotRatio) ratio;
    decltype(DefaultsRecord::nPlotMode) mode;
    decltype(DefaultsRecord::nPlotNorm) norm;
    void Take(const DefaultsRecord& d) {
        element = d.nPlotElement;
        divisor = d.nPlotDivisor;
        ratio = d.bPlotRatio;
        mode = d.nPlotMode;
        norm = d.nPlotNorm;
    }
    void Give(DefaultsRecord& d) const {
        d.nPlotElement = element;
        d.nPlotDivisor = divisor;
        d.bPlotRatio = ratio;
        d.nPlotMode = mode;
        d.nPlotNorm = norm;
    }
};

}  // namespace

namespace {

// Calls visit(folder, name) for each folder one level down in `core` (hidden
// ones and links left out) that holds a section image, in the order the
// folder lists them, until visit returns false.
template <typename Visit>
void VisitSectionFolders(const std::string& core, Visit visit) {
    // Errors are collected in codes instead of thrown: a folder that cannot be listed yields no
    // sections, and an error midway ends the walk with what was visited so far.
    std::error_code ec;
    for (fs::directory_iterator it(core, ec), end; !ec && it != end; it.increment(ec)) {
        // A separate code for the entry keeps one unreadable entry from ending the whole walk; it
        // is merely skipped.
        std::error_code fec;
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || it->is_symlink(fec) || !it->is_directory(fec)) continue;
        const std::string folder = it->path().string();
        if (HoldsSectionImage(folder) && !visit(folder, name)) return;
    }
}

// Stops at the first hit and reads no core details, so it costs less than building the list with
// FindCoreSections.
bool HoldsSectionFolder(const std::string& core) {
    bool any = false;
    VisitSectionFolders(core, [&](const std::string&, const std::string&) {
        any = true;
        return false;  // one is enough
    });
    return any;
}

}  // namespace

std::vector<CoreFolderEntry> FindCoreSections(const std::string& core) {
    std::vector<CoreFolderEntry> out;
    VisitSectionFolders(AbsoluteFolder(core), [&](const std::string& folder, const std::string& name) {
        // Only the details needed for ordering are read here; the sections themselves are loaded
        // later.
        const CoreDetailsKeys keys = PeekCoreDetails(folder);
        out.push_back({folder, name, keys.section, keys.bStart, keys.fStart});
        return true;
    });
    // The directory gives its entries in no defined order, so slots would vary without the sort.
    std::sort(out.begin(), out.end(), SectionBefore);
    return out;
}

bool IsCoreFolder(const std::string& folder) {
    std::error_code ec;
    // A folder that holds an image itself is a section, even if folders below it hold images too.
    if (!fs::is_directory(folder, ec) || HoldsSectionImage(folder)) return false;
    return HoldsSectionFolder(AbsoluteFolder(folder));
}

bool ReadSectionIntoSlot(Model& m, Ui& ui, DeviceContext& dc, const std::string& folder, int s,
                         const SessionUse& use, const std::string& dataHome, SectionFolderRead& read,
                         std::vector<std::string>& sessionMessages, bool* sessionUnreadable) {
    if (s < 0 || s >= kMaxSections) return false;
    const int before = std::clamp(m.display.nSections, 0, kMaxSections);
    bool others = false;
    // This has to be found out before the slot is released. The slot itself does not count, so
    // reading again into the only section is treated like a first read and may set the page's
    // settings.
    for (int t = 0; t < before; ++t) others = others || (t != s && SlotRead(m, t));
    // The page-wide settings of the sections read before stay the page's.
    const DisplayState kept = m.display;
    const MiscDataBlock keptMisc = m.misc;
    PlotChoices keptPlots;
    keptPlots.Take(m.defaults);

    // The former section is dropped before the new folder is tried, so a failed read leaves the
    // slot empty.
    ReleaseSection(m, s);
    // The count grows to take in the slot: slot 3 on a page of two sections gives four.
    m.display.nSections = std::max(before, s + 1);
    SetCurrentSection(m, s);
    // Beside other sections the section's tables go into its first columns;
    // they join the page's columns by name once it is read.
    if (others) m.display.nElementCount = std::min(m.display.nElementCount, kFirstDataColumn);
    read = ReadSectionFiles(m, ui, dc, folder);
    // The column names are taken now because restoring the kept display state below overwrites
    // them.
    const std::vector<SectionColumn> own = others ? ReadColumns(m) : std::vector<SectionColumn>{};
    if (read.bLoaded) {
        std::vector<std::string> lines;
        const SectionSession applied = ApplySectionSession(m, read.folder, dataHome, use, lines);
        // The flag is set but not cleared here, so a caller can pass the same one for several
        // sections. It may be null.
        if (sessionUnreadable && applied.state == SectionSession::State::Unreadable)
            *sessionUnreadable = true;
        sessionMessages.insert(sessionMessages.end(), lines.begin(), lines.end());
        m.sSectionFolder[std::size_t(s)] = read.folder;
    }
    // A good read with no other section present skips this, so the first section read gives the
    // page its settings. Beside others, or after a failure, the earlier settings return.
    if (others || !read.bLoaded) {
        // The length and the section count sit in the display state that is about to be replaced,
        // so they are carried across by hand.
        const float length = m.display.fSectionLength[std::size_t(s)];
        const int sections = m.display.nSections;
        m.display = kept;
        // The scanner coordinates of the last read stay for the settings file.
        const MiscDataBlock readMisc = m.misc;
        m.misc = keptMisc;
        m.misc.fXrfStartCoord = readMisc.fXrfStartCoord;
        m.misc.fXrfEndCoord = readMisc.fXrfEndCoord;
        m.misc.fOpticalStartCoord = readMisc.fOpticalStartCoord;
        m.misc.fOpticalEndCoord = readMisc.fOpticalEndCoord;
        m.misc.fOpticalStepSize = readMisc.fOpticalStepSize;
        m.display.nSections = sections;
        m.display.fSectionLength[std::size_t(s)] = read.bLoaded ? length : 0;
        keptPlots.Give(m.defaults);
    }
    // The join must come after the restore, since it matches names against the page's list and not
    // the section's own.
    if (others && read.bLoaded) {
        bool grew = false;
        const int leftOut = JoinSectionColumns(m, s, own, grew);
        if (leftOut > 0) read.notes.push_back(ColumnsLeftOutMessage(leftOut));
        // New columns: the plots take the core's columns afresh.
        if (grew) AssignDefaultPlots(m);
        m.display.bRecalcPlots = 1;
    }
    if (!read.bLoaded) {
        ReleaseSection(m, s);
        m.display.nSections = before;
        // With no sections before, the upper bound becomes 0 rather than -1.
        SetCurrentSection(m, std::clamp(kept.nCurSection, 0, std::max(before - 1, 0)));
        return false;
    }
    // The restored display state names the section that was current before the read, so the new
    // one is selected again.
    SetCurrentSection(m, s);
    return true;
}

void FinishCoreLoad(Model& m, int current) {
    DisplayState& d = m.display;
    const int n = std::clamp(d.nSections, 1, kMaxSections);
    // This comes first because the lines below work on pCurSection.
    SetCurrentSection(m, std::clamp(current, 0, n - 1));
    // The after-load step (after the information dialog too) takes the
    // section's start from the last core details: they are the current
    // section's from now on.
    if (SlotRead(m, d.nCurSection)) {
        m.misc.fXrfStartCoord = m.pCurSection->fDataStart;
        // The end is derived from the length: a start of 1000 and a length of 800 give 1800.
        m.misc.fXrfEndCoord = m.pCurSection->fDataStart + d.fSectionLength[std::size_t(d.nCurSection)];
    }
    // The page's depth axis is the core's: an interval expanded within one
    // section no longer names the same depths.
    if (IsCoreView(m)) d.bExpanded = 0;
    // The total is a plain sum of lengths, so gaps and overlaps between sections do not change it;
    // the displayed span is taken from AxisLength instead.
    float total = 0;
    for (int s = 0; s < n; ++s) total += d.fSectionLength[std::size_t(s)];
    d.fTotalLength = total;
    d.fDisplaySpan = AxisLength(m);
    d.nFirstIncrement = 0;
    // The increments cover the whole current section again, so an earlier narrower range is lost
    // on each call.
    d.nLastIncrement = m.pCurSection->nPoints;
    d.bRecalcPlots = 1;
}

int LoadCoreFolder(Model& m, Ui& ui, DeviceContext& dc, const std::string& core, const SessionUse& use,
                   const std::string& dataHome, CoreRead& read) {
    NewDocument(m);
    read = CoreRead{};
    read.folder = AbsoluteFolder(core);
    const std::vector<CoreFolderEntry> entries = FindCoreSections(read.folder);
    int slot = 0;
    for (const CoreFolderEntry& e : entries) {
        // Only good reads use up slots, so folders are left out once kMaxSections sections have
        // really been read.
        if (slot >= kMaxSections) {
            read.leftOut.push_back(e.folder);
            continue;
        }
        SectionFolderRead r;
        // After a failure the slot number stays, and the next folder is read into the same slot.
        // If the first folder fails and the second reads, the second becomes slot 0.
        if (ReadSectionIntoSlot(m, ui, dc, e.folder, slot, use, dataHome, r, read.sessionMessages,
                                &read.bAnySessionUnreadable))
            ++slot;
        // The result is kept for failed folders too, so their problems can be reported.
        read.sections.push_back(std::move(r));
    }
    read.nRead = slot;
    // The page keeps one section even when nothing was read, while nRead still tells 0.
    m.display.nSections = std::max(slot, 1);
    FinishCoreLoad(m, 0);
    ui.InvalidatePage();
    return slot;
}

std::string LeftOutMessage(const std::vector<std::string>& leftOut) {
    if (leftOut.empty()) return {};
    std::string text = "A core holds at most " + std::to_string(kMaxSections) +
                       " sections; these section folders were left out:";
    for (const std::string& f : leftOut) text += "\n" + Shown(f);
    return text;
}

std::string OverlapMessage(const Model& m) {
    std::string text;
    for (const SectionJoin& j : SectionJoins(m)) {
        // Negative joins are overlaps: -2.5 is reported as 2.5 mm. Written this way, the test also
        // passes over NaN.
        if (!(j.mm < 0)) continue;
        char mm[32];
        std::snprintf(mm, sizeof mm, "%.1f", -j.mm);
        text += "\n" + SectionName(m, j.lower) + " overlaps " + SectionName(m, j.upper) + " by " + mm + " mm";
    }
    if (text.empty()) return {};
    return "Sections overlap in depth; each is drawn over the one before it:" + text;
}

namespace {

void TellCoreRead(Model& m, Ui& ui, const CoreRead& r) {
    std::string text;
    if (r.nRead == 0) {
        text = "No section could be read from the folder '" + Shown(r.folder) + "'";
    } else {
        // Files marked Refused are left out of the text, as they are in RunSectionCommand.
        for (const SectionFolderRead& s : r.sections)
            for (const FolderFileProblem& p : s.problems)
                if (p.kind != FolderFileProblem::Kind::Refused)
                    text += (text.empty() ? "" : "\n") + Shown(s.folder) + "/" + p.name + ": " + p.reason;
        for (const std::string& line : r.sessionMessages) text += (text.empty() ? "" : "\n") + line;
        const std::string left = LeftOutMessage(r.leftOut);
        if (!left.empty()) text += (text.empty() ? "" : "\n\n") + left;
        const std::string overlap = OverlapMessage(m);
        if (!overlap.empty()) text += (text.empty() ? "" : "\n\n") + overlap;
    }
    if (!text.empty())
        ui.MessageBox(text, kCoreCaption, MB_OK | (r.nRead == 0 ? MB_ICONEXCLAMATION : MB_ICONINFORMATION));
}

bool ChooseFolder(Model& m, Ui& ui, const char* title, int helpContext, std::string& folder) {
    OpenFileRequest request;
    request.title = title;
    const fs::path last(m.defaults.szLastFolder);
    // The dialog opens one level above the last folder, where its neighbours are listed: after
    // /cores/A/1 it starts in /cores/A.
    request.initialFolder = last.has_parent_path() ? last.parent_path().string() : last.string();
    m.nHelpContext = helpContext;
    return ui.GetFolderName(request, folder);
}

}  // namespace

int OpenCoreFolder(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc, const std::string& folder) {
    std::error_code ec;
    // The folder is checked before the document is replaced, so a wrong choice leaves the present
    // page as it is.
    if (!fs::is_directory(folder, ec) || !HoldsSectionFolder(AbsoluteFolder(folder))) {
        ui.MessageBox("'" + Shown(folder) + "' holds no section folders", kCoreCaption,
                      MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    // This form can return false, and then nothing has been loaded. LoadCoreFolder clears the
    // model itself.
    if (!NewDocument(m, ui, printers)) return 0;
    CoreRead r;
    LoadCoreFolder(m, ui, dc, folder, SessionUse{}, SessionDataHome(), r);
    TellCoreRead(m, ui, r);
    ShowSectionMenus(m, ui);
    ui.InvalidatePage();
    return r.nRead > 0 ? 1 : 0;
}

int RunReadCompleteCore(Model& m, Ui& ui, PrinterList& printers, DeviceContext& dc) {
    std::string folder;
    if (!ChooseFolder(m, ui, kCoreCaption, IDM_READ_COMPLETE_CORE, folder)) return 0;
    return OpenCoreFolder(m, ui, printers, dc, folder);
}

int RunSectionCommand(Model& m, Ui& ui, DeviceContext& dc, int command) {
    DisplayState& d = m.display;
    const int n = std::clamp(d.nSections, 1, kMaxSections);
    // Sections fill the slots from 0, so an empty slot 0 is taken as an empty page, and Add and
    // Insert then read into it like a plain read.
    const bool any = SlotRead(m, 0);
    int slot = 0;
    const char* title = "Read Core Section";
    if (command == IDM_ADD_SECTION) {
        title = "Add Core Section";
        slot = any ? n : 0;
    } else if (command == IDM_INSERT_SECTION) {
        title = "Insert Core Section";
        slot = any ? std::clamp(d.nCurSection, 0, n - 1) : 0;
    } else if (command == IDM_READ_SECTION) {
        slot = std::clamp(d.nCurSection, 0, n - 1);
    } else {
        return 0;
    }
    // Reading replaces the current section and needs no new slot, so the limit applies to Add and
    // Insert alone.
    if (command != IDM_READ_SECTION && any && n >= kMaxSections) {
        ui.MessageBox("A core holds at most " + std::to_string(kMaxSections) + " sections", title,
                      MB_OK | MB_ICONEXCLAMATION);
        return 0;
    }
    std::string folder;
    // Cancelling returns before any slot has moved, so there is nothing to undo.
    if (!ChooseFolder(m, ui, title, command, folder)) return 0;

    const bool insert = command == IDM_INSERT_SECTION && any;
    const bool add = command == IDM_ADD_SECTION && any;
    if (insert || add) {
        // The new slot at the end, moved before the current one for Insert.
        d.nSections = n + 1;
        // Swapping from the end downwards opens the gap: with three sections and slot 1, slots 3
        // and 2 are swapped, then 2 and 1. The old sections 1 and 2 end up in slots 2 and 3.
        for (int t = n; insert && t > slot; --t) SwapSlots(m, t, t - 1);
    }
    SectionFolderRead r;
    std::vector<std::string> lines;
    const bool ok = ReadSectionIntoSlot(m, ui, dc, folder, slot, SessionUse{}, SessionDataHome(), r, lines);
    if (!ok && (insert || add)) {
        // A failed insert runs the swaps the other way, which moves the emptied slot back to the
        // end before the count drops. The section that was current is then at its old index again.
        for (int t = slot; insert && t < n; ++t) SwapSlots(m, t, t + 1);
        d.nSections = n;
    }
    std::string text;
    if (!ok) text = "No radiograph or optical image could be read from the folder '" + Shown(r.folder) + "'";
    for (const FolderFileProblem& p : r.problems)
        if (ok && p.kind != FolderFileProblem::Kind::Refused)
            text += (text.empty() ? "" : "\n") + p.name + ": " + p.reason;
    for (const std::string& line : lines) text += (text.empty() ? "" : "\n") + line;
    if (ok) {
        FinishCoreLoad(m, slot);
        const std::string overlap = OverlapMessage(m);
        if (!overlap.empty()) text += (text.empty() ? "" : "\n\n") + overlap;
    } else {
        // Needed after a failure too: a failed read command has emptied its slot, so the total
        // length and the axis have changed.
        FinishCoreLoad(m, std::clamp(d.nCurSection, 0, d.nSections - 1));
    }
    if (!text.empty()) ui.MessageBox(text, title, MB_OK | (ok ? MB_ICONINFORMATION : MB_ICONEXCLAMATION));
    ShowSectionMenus(m, ui);
    ui.InvalidatePage();
    return ok ? 1 : 0;
}

bool SelectSection(Model& m, Ui& ui, int s) {
    if (s < 0 || s >= std::clamp(m.display.nSections, 0, kMaxSections)) return false;
    // Selecting goes through the full after-load step, so the increments, the scanner coordinates
    // and the plots are renewed for the chosen section.
    FinishCoreLoad(m, s);
    ShowSectionMenus(m, ui);
    ui.InvalidatePage();
    return true;
}

namespace {

// Whether a key is one of the page-wide settings a core page keeps in its
// first section's session: not a section's own, and not the expanded
// interval, which on a core page counts on the core's axis.
bool IsCorePageKey(const std::string& key) {
    return !IsSectionOwnKey(key) && key != "expandTop" && key != "expandBottom" && key != "expanded";
}

// The model's session keys that `take` accepts, over the file's text (or
// the program's keys alone when the section has no readable session yet).
template <typename Take>
std::string MergedSession(const Model& m, const std::string& fileText, Take take) {
    // Parsing is told not to throw; bad text gives a value that is not an object. For the model's
    // own text that yields an empty result, which WriteCoreSession treats as a failure.
    nlohmann::ordered_json own = nlohmann::ordered_json::parse(SessionText(m), nullptr, false);
    nlohmann::ordered_json out = nlohmann::ordered_json::parse(fileText, nullptr, false);
    if (!own.is_object()) return {};
    // Text that is empty or not an object counts as having no earlier keys.
    if (!out.is_object()) out = nlohmann::ordered_json::object();
    // The format keys lead, as the session writer puts them.
    auto it = own.begin();
    // The first two keys are copied whatever `take` says. Assigning to a key already present keeps
    // its place, so unchanged values give unchanged text, which the comparisons in
    // WriteCoreSession rely on.
    for (int k = 0; it != own.end() && k < 2; ++it, ++k) out[it.key()] = it.value();
    for (; it != own.end(); ++it)
        if (take(it.key())) out[it.key()] = it.value();
    // Bytes that are not valid UTF-8 are replaced, as the default handler would throw.
    return out.dump(1, '\t', false, nlohmann::ordered_json::error_handler_t::replace) + "\n";
}

std::string SessionFileText(const std::string& folder, const std::string& dataHome) {
    const SessionFileRead file = ReadSessionFile(SessionLocationFor(folder, dataHome).path);
    return file.kind == SessionFileRead::Kind::Read ? file.text : std::string();
}

// Writes the model's keys that `take` accepts over the session file of
// `folder` unless they are those `lastText` holds already; the file is read
// only when there is something to write.
template <typename Take>
bool WriteCoreSession(const Model& m, const std::string& folder, const std::string& dataHome, Take take,
                      std::string& lastText) {
    // If merging over the last text changes nothing, there is nothing to save and the disk is not
    // touched.
    if (!lastText.empty() && MergedSession(m, lastText, take) == lastText) return true;
    // Merging over the file as it is now keeps the keys `take` refuses, such as the page-wide ones
    // when only a section's own are written.
    const std::string text = MergedSession(m, SessionFileText(folder, dataHome), take);
    if (text.empty()) return false;
    if (text == lastText) return true;
    SessionStore store;
    OpenSessionStore(store, folder, SessionLocationFor(folder, dataHome));
    if (!WriteSessionText(store, text)) return false;
    // Updated only after a good write, so a failed one is tried again on the next call.
    lastText = text;
    return true;
}

}  // namespace

namespace {

// The keys the current section's session takes: its own, and for the first
// section the page-wide settings too.
auto CoreSectionKeys(const Model& m) {
    const bool first = m.display.nCurSection == 0;
    // The lambda holds a copy of the flag, not the model, so it keeps its choice even if the
    // current section changes later.
    return [first](const std::string& key) { return IsSectionOwnKey(key) || (first && IsCorePageKey(key)); };
}

}  // namespace

std::string CoreSectionSessionText(const Model& m, const std::string& dataHome) {
    const std::string& folder = m.sSectionFolder[std::size_t(m.display.nCurSection)];
    if (folder.empty()) return {};
    return MergedSession(m, SessionFileText(folder, dataHome), CoreSectionKeys(m));
}

std::string CorePageSessionText(const Model& m, const std::string& dataHome) {
    const std::string& folder = m.sSectionFolder[0];
    if (folder.empty()) return {};
    // The values come from the model with whichever section is current; that is sound because only
    // page-wide keys are taken from it.
    return MergedSession(m, SessionFileText(folder, dataHome), IsCorePageKey);
}

bool StoreCorePageWork(const Model& m, const std::string& dataHome, std::string& lastText) {
    // With the first section current its own work carries them.
    if (m.display.nCurSection == 0) return true;
    if (m.sSectionFolder[0].empty()) return false;
    return WriteCoreSession(m, m.sSectionFolder[0], dataHome, IsCorePageKey, lastText);
}

namespace {

// Keeps the current section (and its current radiograph) while the state
// of the core's sections is taken or set one section after the other.
class CurrentKept {
public:
    explicit CurrentKept(Model& m)
        : m_(m), section_(m.display.nCurSection), radiograph_(m.display.nCurRadiograph) {}
    ~CurrentKept() {
        // The section is selected first and the radiograph set afterwards, so the kept radiograph
        // replaces whatever that call chose. The index is put back unchanged, while the pointer
        // uses a clamped one to stay inside the array.
        SetCurrentSection(m_, section_);
        const int r = std::clamp(radiograph_, 0, kMaxRadiographs - 1);
        m_.display.nCurRadiograph = radiograph_;
        m_.pCurRadiograph = m_.pRadiograph[r];
    }
    // A copy would restore the selection a second time, at the end of its own scope.
    CurrentKept(const CurrentKept&) = delete;
    CurrentKept& operator=(const CurrentKept&) = delete;

private:
    Model& m_;
    int section_, radiograph_;
};

}  // namespace

std::string CoreStateText(Model& m) {
    nlohmann::ordered_json state = nlohmann::ordered_json::object();
    nlohmann::ordered_json sections = nlohmann::ordered_json::array();
    {
        // The inner block ends before the page part is taken, so that part is made with the
        // original section current again.
        const CurrentKept kept(m);
        for (int s = 0; s < SectionsInUse(m); ++s) {
            SetCurrentSection(m, s);
            // Each section is stored as a JSON text inside a string, so it can be passed unchanged
            // to ApplySessionText.
            sections.push_back(
                MergedSession(m, "", [](const std::string& key) { return IsSectionOwnKey(key); }));
        }
    }
    state["sections"] = std::move(sections);
    state["page"] = MergedSession(m, "", IsCorePageKey);
    return state.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

bool ApplyCoreStateText(Model& m, std::string_view text) {
    const nlohmann::json state = nlohmann::json::parse(text.begin(), text.end(), nullptr, false);
    // The shape is checked before anything is applied, so text that fails here leaves the model
    // untouched.
    if (!state.is_object() || !state.contains("sections") || !state["sections"].is_array() ||
        !state.contains("page") || !state["page"].is_string())
        return false;
    const nlohmann::json& sections = state["sections"];
    bool moved = false;
    {
        const CurrentKept kept(m);
        // Extra entries are ignored: a state of five sections on a core of three applies the first
        // three.
        const int n = int(std::min<std::size_t>(sections.size(), std::size_t(SectionsInUse(m))));
        for (int s = 0; s < n; ++s) {
            if (!sections[std::size_t(s)].is_string()) continue;
            SetCurrentSection(m, s);
            const float correction = m.pCurSection->fDepthCorrection;
            ApplySessionText(m, sections[std::size_t(s)].get<std::string>());
            moved = moved || m.pCurSection->fDepthCorrection != correction;
        }
    }
    // The page part is applied after the guard has put the original section back, since session
    // text acts on the current one.
    ApplySessionText(m, state["page"].get<std::string>());
    // A correction undone or redone moves the section on the core's axis.
    if (moved) FinishCoreLoad(m, m.display.nCurSection);
    m.display.bRecalcPlots = 1;
    return true;
}

std::string CoreStateChangeName(std::string_view before, std::string_view after) {
    const nlohmann::json a = nlohmann::json::parse(before.begin(), before.end(), nullptr, false);
    const nlohmann::json b = nlohmann::json::parse(after.begin(), after.end(), nullptr, false);
    auto part = [](const nlohmann::json& j, const char* key, std::size_t i, bool listed) -> std::string {
        // Indexing a constant JSON object by a missing key is undefined, so the key is looked for
        // first. Missing or wrongly typed parts become empty text.
        if (!j.is_object() || !j.contains(key)) return {};
        const nlohmann::json& v = j[key];
        if (listed) return v.is_array() && i < v.size() && v[i].is_string() ? v[i].get<std::string>() : "";
        return v.is_string() ? v.get<std::string>() : "";
    };
    // The page is compared first, then the sections in slot order, and the first name that is not
    // empty is returned.
    std::string name = SessionChangeName(part(a, "page", 0, false), part(b, "page", 0, false));
    for (std::size_t i = 0; name.empty() && i < std::size_t(kMaxSections); ++i)
        name = SessionChangeName(part(a, "sections", i, true), part(b, "sections", i, true));
    return name;
}

bool StoreCoreSectionWork(Model& m, const std::string& dataHome, std::string& lastText) {
    const std::string& folder = m.sSectionFolder[std::size_t(m.display.nCurSection)];
    if (folder.empty()) return false;
    // For the first section this also writes the page-wide settings, which is why
    // StoreCorePageWork does nothing while that section is current.
    return WriteCoreSession(m, folder, dataHome, CoreSectionKeys(m), lastText);
}

bool SetSectionCorrection(Model& m, Ui& ui, float mm, const std::string& dataHome) {
    // NaN would pass through std::clamp unchanged, so it is refused here.
    if (!std::isfinite(mm)) return false;
    const float value = std::clamp(mm, -kMaxCorrectionMm, kMaxCorrectionMm);
    m.pCurSection->fDepthCorrection = value;
    FinishCoreLoad(m, m.display.nCurSection);
    ui.InvalidatePage();
    std::string last;  // the correction is a change: written whatever the file holds
    // The result tells only whether the file was written; the correction is already in effect on
    // the page either way.
    return StoreCoreSectionWork(m, dataHome, last);
}

std::vector<std::string> SectionListEntries(const Model& m) {
    std::vector<std::string> out;
    // One entry per section in use, so that a row is the section's index.
    for (int s = 0; s < std::clamp(m.display.nSections, 0, kMaxSections); ++s) {
        char depth[48];
        std::snprintf(depth, sizeof depth, " - from %.1f mm - ", SectionStartDepth(m, s));
        const std::string& folder = m.sSectionFolder[std::size_t(s)];
        // Only the last part of the path is shown; a section without a folder ends after the dash.
        out.push_back(SectionName(m, s) + depth +
                      (folder.empty() ? std::string() : Shown(fs::path(folder).filename().string())));
    }
    return out;
}

std::string CorrectionText(const Model& m) {
    char text[32];
    // Shown to one decimal, so a correction of 1.26 reads 1.3, and reading that text back gives
    // 1.3.
    std::snprintf(text, sizeof text, "%.1f", double(m.pCurSection->fDepthCorrection));
    return text;
}

bool ReadCorrectionText(const std::string& text, float& mm) {
    std::size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t')) ++i;
    // std::from_chars accepts neither leading blanks nor a plus sign, so both are stepped over.
    if (i < text.size() && text[i] == '+') ++i;
    float v = 0;
    const auto r = std::from_chars(text.data() + i, text.data() + text.size(), v);
    // Text after the number is ignored, so "12.5 mm" gives 12.5. On failure mm keeps its former
    // value.
    if (r.ec != std::errc() || !std::isfinite(v)) return false;
    mm = std::clamp(v, -kMaxCorrectionMm, kMaxCorrectionMm);
    return true;
}

void ShowSectionMenus(const Model& m, Ui& ui) {
    const int n = std::clamp(m.display.nSections, 0, kMaxSections);
    const bool any = SlotRead(m, 0);
    // Choosing a section and correcting its depth make sense only with more than one, so a single
    // section does not count as a core here.
    const bool core = any && n > 1;
    ui.EnableMenuItem(IDM_READ_COMPLETE_CORE, true);
    ui.EnableMenuItem(IDM_READ_SECTION, any);
    ui.EnableMenuItem(IDM_ADD_SECTION, any && n < kMaxSections);
    ui.EnableMenuItem(IDM_INSERT_SECTION, any && n < kMaxSections);
    ui.EnableMenuItem(IDM_SELECT, core);
    ui.EnableMenuItem(IDM_SECTION_CORRECTION, core);
    // The two live in the Element Data popup, which a core opens. A table
    // read from the menu would give one section columns the others lack.
    if (core) {
        ui.EnableMenuPosition(MENU_POS_ELEMENT_DATA, true);
        EnableTableItems(ui, false);
    }
}
