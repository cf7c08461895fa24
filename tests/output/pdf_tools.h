// Reading written PDFs back with qpdf and poppler, for the export tests.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <nlohmann/json.hpp>
#include <string>
#include <vector>

namespace pdf_tools {

inline std::string Quote(const std::string& s) {
    std::string q = "'";
    for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
    return q + "'";
}

// Standard output of a shell command.
inline std::string Capture(const std::string& cmd) {
    std::FILE* p = ::popen(cmd.c_str(), "r");
    if (!p) return {};
    std::string text;
    char buf[512];
    while (std::fgets(buf, sizeof buf, p)) text += buf;
    ::pclose(p);
    return text;
}

inline bool HaveQpdf() { return std::system("qpdf --version >/dev/null 2>&1") == 0; }

// qpdf's check of the file's structure, its update sections included.
inline bool QpdfChecks(const std::string& pdf) {
    return std::system(("qpdf --check " + Quote(pdf) + " >/dev/null 2>&1").c_str()) == 0;
}

struct OutlineEntry {
    std::string title;
    int page = 0;  // from 1
    std::vector<OutlineEntry> kids;
};

inline std::vector<OutlineEntry> Entries(const nlohmann::json& list) {
    std::vector<OutlineEntry> out;
    if (!list.is_array()) return out;
    for (const nlohmann::json& e : list) {
        OutlineEntry entry;
        entry.title = e.value("title", std::string());
        entry.page = e.value("destpageposfrom1", 0);
        entry.kids = Entries(e.value("kids", nlohmann::json::array()));
        out.push_back(std::move(entry));
    }
    return out;
}

// The outline (bookmarks) as qpdf reads it.
inline std::vector<OutlineEntry> Outline(const std::string& pdf) {
    const nlohmann::json j =
        nlohmann::json::parse(Capture("qpdf --json --json-key=outlines " + Quote(pdf)), nullptr, false);
    if (j.is_discarded() || !j.is_object()) return {};
    return Entries(j.value("outlines", nlohmann::json::array()));
}

}  // namespace pdf_tools
