// The batch export: one page per section folder below a root folder, written
// by worker processes, with an optional multi-page PDF of all sections in
// the order of their Section keys.
#pragma once

#include <string>
#include <utility>
#include <vector>

#include "output/page_export.h"

// The options of a batch export, as parsed from the command line.
struct BatchOptions {
    std::string outDir;
    std::string root;
    bool bPdf = false;
    int jobs = 1;
    std::string combinePath;      // empty: no combined PDF
    bool noSession = false;       // --no-session
    std::string sessionPath;      // --session FILE: the template for every section
    std::string sessionTemplate;  // its text, read before any job starts
    std::string combineOnly;      // --combine-only OUT.pdf: combines the shares' pages in `root`
    int shard = 0;                // --shard K/N: this run writes the K-th share (from 1) ...
    int shardCount = 0;           // ... of N; 0: every section
    bool cores = false;           // --cores: a page per core (a folder of section folders)
    // The PDF sheet options of the PDF pages and the combined PDF.
    int scaleDenominator = 0;
    ExportOptions::Paper paper = ExportOptions::Paper::A4;
    bool portrait = false;
    bool help = false;
};

inline constexpr int kMaxBatchJobs = 64;
inline constexpr int kMaxShards = 100000;

// The sections [first, last) of the K-th (from 1) of N shares of `total`
// sections: consecutive runs whose sizes differ by one at most.
std::pair<std::size_t, std::size_t> ShareRange(std::size_t total, int k, int n);

// The list a share leaves beside its pages: ".vorda-plot-share-K-of-N".
std::string ShareListName(int k, int n);

// Parses the arguments after the program name; false with a message in error.
bool ParseBatchArguments(int argc, char** argv, BatchOptions& options, std::string& error);
// The part of --help that describes the batch export.
std::string BatchHelpText();
// Runs the batch export; returns the process exit code (0 only when every
// section folder was written, 2 for wrong arguments). Must run before any Qt
// application object exists: every job is a process of its own.
int RunBatchExport(int argc, char** argv);

// A folder found below the root.
struct SectionFolder {
    std::string path;      // as found below the root
    std::string relative;  // below the root, '/'-separated; "." for the root itself
    std::string pageName;  // file name of its page in the output folder, with extension
};

struct FolderScan {
    std::vector<SectionFolder> sections;  // ordered by relative path
    std::vector<std::string> skipped;     // folders with no subfolder and no image (relative)
    std::vector<std::pair<std::string, std::string>> unreadable;  // relative folder, reason
    std::vector<std::string> inOutput;  // section folders that are or lie in `exclude` (relative)
    std::string outputFolder;           // `exclude` (relative) when the walk met it
};

// Walks the root (not into hidden folders, links to folders or `exclude`):
// a folder holding radiograph.tif, a *.raw file or optical.tif, in any case
// of letters, is a section folder. Section folders that `exclude` is or
// holds are listed in inOutput instead.
FolderScan FindSectionFolders(const std::string& root, const std::string& exclude = "");

// The cores among the section folders found: each folder directly above a
// section folder that holds no section image of its own, once, in the order
// of the walk (relative paths); a section folder that is the root has none.
std::vector<SectionFolder> CoresOf(const std::vector<SectionFolder>& sections, const std::string& root);

// A safe file name for a folder below the root: separators become '_', as do
// characters that are not letters, digits, '-', '_', '.' or '+', and a leading
// dot; never empty, at most 200 bytes.
std::string PageBaseName(const std::string& relative, const std::string& rootName);
// Names the pages "<base><ext>", with "-2", "-3", ... for names that would
// clash (letter case ignored) with each other or with one of `taken`.
void NamePages(std::vector<SectionFolder>& sections, const std::string& ext,
               const std::vector<std::string>& taken = {});

// The order of the combined PDF: by Section key (numbers by value, before any
// key that is no number; those by text; sections without a key last), then by
// folder.
struct KeyedSection {
    std::string key;
    std::string relative;
};
bool SectionOrderLess(const KeyedSection& a, const KeyedSection& b);
