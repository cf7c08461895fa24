/*
 * Adds a subject and an outline to a finished PDF by appending an incremental update: new versions
 * of the changed objects, a cross-reference section for just those, and a trailer that points back
 * at the old section. AppendPdfUpdate locates the old table with ReadXref, pulls the dictionaries
 * it must extend with ReadDictionary, and builds the whole addition in one string. Offsets are
 * computed from the file size taken at the start, so the file must not grow meanwhile. The single
 * write comes last, so an error found while reading or building leaves the file as it was.
 */
#include "model/pdf_update.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdio>
#include <map>

#include "model/text_encoding.h"

namespace {

// Bounds on what is read of the file: the tail that holds startxref, the
// cross-reference section with its trailer, and one object.
constexpr std::size_t kTailBytes = 2048;
// Measured from the start of the table to the end of the file, because ReadXref loads all of that
// at once.
constexpr int64_t kMaxXrefBytes = int64_t(64) << 20;
constexpr std::size_t kMaxObjectBytes = std::size_t(1) << 20;
constexpr int64_t kMaxObjects = 8000000;

// Reaching the end of the file is no failure: out is then shorter than n, and a caller that needs
// the exact length has to check it. pread leaves the descriptor's own position alone.
bool ReadAt(int fd, int64_t at, std::size_t n, std::string& out) {
    out.assign(n, '\0');
    std::size_t done = 0;
    while (done < n) {
        const ssize_t r = ::pread(fd, out.data() + done, n - done, off_t(at + int64_t(done)));
        if (r < 0) return false;
        if (r == 0) break;
        done += std::size_t(r);
    }
    out.resize(done);
    return true;
}

// pwrite may take only part of the data, so the loop goes on from what was written. A result of 0
// counts as failure, or the loop might never end.
bool WriteAt(int fd, int64_t at, const std::string& data) {
    std::size_t done = 0;
    while (done < data.size()) {
        const ssize_t w = ::pwrite(fd, data.data() + done, data.size() - done, off_t(at + int64_t(done)));
        if (w <= 0) return false;
        done += std::size_t(w);
    }
    return true;
}

bool IsSpace(char c) { return c == ' ' || c == '\n' || c == '\r' || c == '\t' || c == '\f' || c == '\0'; }

void SkipSpace(std::string_view s, std::size_t& i) {
    while (i < s.size() && IsSpace(s[i])) ++i;
}

// A non-negative decimal number at i (after blanks); false when none.
bool ReadNumber(std::string_view s, std::size_t& i, int64_t& v) {
    SkipSpace(s, i);
    const std::size_t start = i;
    v = 0;
    // At most 15 digits are taken, which keeps v and sums of two such values far inside int64_t. A
    // longer run of digits leaves i in the middle of it.
    while (i < s.size() && std::isdigit(static_cast<unsigned char>(s[i])) && i - start < 15)
        v = v * 10 + (s[i++] - '0');
    return i > start;
}

// "N G R" at i.
bool ReadReference(std::string_view s, std::size_t& i, int64_t& num) {
    // The generation must be there but its value is dropped: "12 0 R" gives num 12. After a
    // failure i and num may already have changed.
    int64_t gen = 0;
    if (!ReadNumber(s, i, num) || !ReadNumber(s, i, gen)) return false;
    SkipSpace(s, i);
    if (i >= s.size() || s[i] != 'R') return false;
    ++i;
    return true;
}

// The key (with its slash) followed by a delimiter, in a dictionary's text.
std::size_t FindKey(std::string_view s, std::string_view key) {
    // The delimiter test keeps "/Size" from matching the front of a longer key; the search then
    // resumes one character on. The end of the text also counts as a delimiter.
    for (std::size_t at = s.find(key); at != std::string_view::npos; at = s.find(key, at + 1)) {
        const std::size_t end = at + key.size();
        if (end >= s.size() || IsSpace(s[end]) || s[end] == '[' || s[end] == '<' || s[end] == '/' ||
            s[end] == '(')
            return end;
    }
    return std::string_view::npos;
}

bool ReferenceOf(std::string_view dict, std::string_view key, int64_t& num) {
    std::size_t i = FindKey(dict, key);
    return i != std::string_view::npos && ReadReference(dict, i, num);
}

struct Xref {
    std::vector<int64_t> offsets;  // by object number; -1: free or unknown
    // The trailer's /Size, one above the highest object number in use, and so the first number
    // free for a new object.
    int64_t size = 0;
    int64_t root = -1, info = -1;
};

bool Fail(std::string& error, const char* why) {
    error = why;
    return false;
}

bool ReadXref(int fd, int64_t fileSize, Xref& x, int64_t& xrefAt, std::string& error) {
    std::string tail;
    const std::size_t tailBytes = std::size_t(std::min<int64_t>(fileSize, kTailBytes));
    if (!ReadAt(fd, fileSize - int64_t(tailBytes), tailBytes, tail))
        return Fail(error, "the PDF cannot be read");
    // A file that was updated before holds several of these; the last one is current.
    const std::size_t sx = tail.rfind("startxref");
    std::size_t i = sx + 9;
    if (sx == std::string::npos || !ReadNumber(tail, i, xrefAt) || xrefAt >= fileSize)
        return Fail(error, "the PDF has no cross-reference table");
    if (fileSize - xrefAt > kMaxXrefBytes) return Fail(error, "the PDF's cross-reference table is too large");
    std::string t;
    if (!ReadAt(fd, xrefAt, std::size_t(fileSize - xrefAt), t)) return Fail(error, "the PDF cannot be read");
    // A cross-reference stream starts with an object number instead of this word, so such files
    // are refused here.
    if (t.compare(0, 4, "xref") != 0) return Fail(error, "the PDF's cross-reference table is not a table");
    i = 4;
    for (;;) {
        SkipSpace(t, i);
        if (t.compare(i, 7, "trailer") == 0) break;
        // A subsection header "3 2" covers objects 3 and 4. Both limits are tested before the
        // resize below, so a damaged header cannot claim an outsized vector.
        int64_t first = 0, count = 0;
        // Each entry takes at least 18 bytes of what is left.
        if (!ReadNumber(t, i, first) || !ReadNumber(t, i, count) || first + count > kMaxObjects ||
            count > int64_t(t.size() - i) / 18)
            return Fail(error, "the PDF's cross-reference table is damaged");
        SkipSpace(t, i);
        if (int64_t(x.offsets.size()) < first + count) x.offsets.resize(std::size_t(first + count), -1);
        for (int64_t k = 0; k < count; ++k) {
            if (i + 18 > t.size()) return Fail(error, "the PDF's cross-reference table is cut short");
            int64_t offset = 0, gen = 0;
            std::size_t j = i;
            if (!ReadNumber(t, j, offset) || !ReadNumber(t, j, gen))
                return Fail(error, "the PDF's cross-reference table is damaged");
            SkipSpace(t, j);
            if (j >= t.size()) return Fail(error, "the PDF's cross-reference table is cut short");
            // Entries marked free leave the -1 in place, which ReadDictionary later refuses.
            if (t[j] == 'n') x.offsets[std::size_t(first + k)] = offset;
            i = j + 1;
            SkipSpace(t, i);
        }
    }
    const std::string_view trailer = std::string_view(t).substr(i);
    std::size_t s = FindKey(trailer, "/Size");
    if (s == std::string_view::npos || !ReadNumber(trailer, s, x.size) || x.size > kMaxObjects)
        return Fail(error, "the PDF's trailer has no size");
    if (!ReferenceOf(trailer, "/Root", x.root)) return Fail(error, "the PDF's trailer names no catalog");
    // ReferenceOf may have stored a number before it failed, so info is set back to -1, which
    // AppendPdfUpdate takes to mean that there is no information dictionary.
    if (!ReferenceOf(trailer, "/Info", x.info)) x.info = -1;
    // Strings are appended unencrypted, and a reader would try to decrypt them along with the rest
    // of such a file.
    if (trailer.find("/Encrypt") != std::string_view::npos) return Fail(error, "the PDF is encrypted");
    return true;
}

// The text inside the outer "<<" ">>" of object num's dictionary.
bool ReadDictionary(int fd, const Xref& x, int64_t num, std::string& body, std::string& error) {
    if (num < 0 || num >= int64_t(x.offsets.size()) || x.offsets[std::size_t(num)] < 0)
        return Fail(error, "the PDF lacks an object its trailer names");
    std::string t;
    // The object's length is not known, so the read usually runs on into the objects behind it;
    // the first "endobj" marks where this one ends.
    if (!ReadAt(fd, x.offsets[std::size_t(num)], kMaxObjectBytes, t))
        return Fail(error, "the PDF cannot be read");
    std::size_t i = 0;
    int64_t n = 0, gen = 0;
    // The object has to carry the number it was looked up by, which catches a table offset that
    // points elsewhere.
    if (!ReadNumber(t, i, n) || n != num || !ReadNumber(t, i, gen))
        return Fail(error, "the PDF's object is damaged");
    SkipSpace(t, i);
    if (t.compare(i, 3, "obj") != 0) return Fail(error, "the PDF's object is damaged");
    const std::size_t open = t.find("<<", i), end = t.find("endobj", i);
    if (open == std::string::npos || end == std::string::npos || open > end)
        return Fail(error, "the PDF's object is no dictionary");
    // Searching backwards from "endobj" finds the outer closing mark, so nested dictionaries stay
    // in the body: "<</A <</B 1>>>>" gives "/A <</B 1>>".
    const std::size_t close = t.rfind(">>", end);
    if (close == std::string::npos || close < open + 2)
        return Fail(error, "the PDF's object is no dictionary");
    body = t.substr(open + 2, close - open - 2);
    return true;
}

std::string Trimmed(const std::string& s) {
    std::size_t a = 0, b = s.size();
    while (a < b && IsSpace(s[a])) ++a;
    while (b > a && IsSpace(s[b - 1])) --b;
    return s.substr(a, b - a);
}

std::string Ref(int64_t num) { return std::to_string(num) + " 0 R"; }

// Numbers the outline's items in document order from `next`.
struct NumberedItem {
    // Points into the caller's outline, which must outlive the list and stay unchanged.
    const PdfOutlineItem* item;
    int64_t num;
    std::vector<std::size_t> children;  // indices into the list
};

void Number(const std::vector<PdfOutlineItem>& items, int64_t& next, std::vector<NumberedItem>& out,
            std::vector<std::size_t>& level) {
    for (const PdfOutlineItem& it : items) {
        // An index is kept rather than a reference, because the recursive call appends to out and
        // may move its elements. With next at 10, an item A with child B, followed by C, gives A
        // 10, B 11, C 12, and level receives 0 and 2.
        const std::size_t at = out.size();
        out.push_back(NumberedItem{&it, next++, {}});
        level.push_back(at);
        std::vector<std::size_t> kids;
        Number(it.children, next, out, kids);
        out[at].children = std::move(kids);
    }
}

// Items shown under an open item: all of them, every item being open.
int64_t Visible(const std::vector<NumberedItem>& all, const std::vector<std::size_t>& level) {
    // Two items, one of them with a single child, count as 3.
    int64_t n = 0;
    for (std::size_t i : level) n += 1 + Visible(all, all[i].children);
    return n;
}

void AppendLinks(std::string& dict, const std::vector<NumberedItem>& all,
                 const std::vector<std::size_t>& kids) {
    // An item without children gets none of the three keys. Where /Count is written it is
    // positive, which tells the viewer to show the item open.
    if (kids.empty()) return;
    dict += "/First " + Ref(all[kids.front()].num) + "\n/Last " + Ref(all[kids.back()].num) + "\n/Count " +
            std::to_string(Visible(all, kids)) + "\n";
}

}  // namespace

// Writes UTF-16BE as a hexadecimal string behind the byte order mark FEFF, so parentheses and
// backslashes need no escaping: "é" becomes <FEFF00E9>.
std::string PdfTextString(std::string_view utf8) {
    static constexpr char kHex[] = "0123456789ABCDEF";
    std::string out = "<FEFF";
    const auto unit = [&](uint32_t u) {
        for (int shift = 12; shift >= 0; shift -= 4) out += kHex[(u >> shift) & 0xF];
    };
    for (std::size_t i = 0; i < utf8.size();) {
        const std::size_t n = Utf8SequenceLength(utf8, i);
        // Where Utf8SequenceLength gives 0, this replacement character stands in and one byte is
        // skipped, so the loop still advances.
        char32_t c = 0xFFFD;
        if (n == 0) {
            ++i;
        } else {
            const auto b = [&](std::size_t k) { return uint32_t(static_cast<unsigned char>(utf8[i + k])); };
            if (n == 1) c = b(0);
            if (n == 2) c = ((b(0) & 0x1F) << 6) | (b(1) & 0x3F);
            if (n == 3) c = ((b(0) & 0x0F) << 12) | ((b(1) & 0x3F) << 6) | (b(2) & 0x3F);
            if (n == 4)
                c = ((b(0) & 0x07) << 18) | ((b(1) & 0x3F) << 12) | ((b(2) & 0x3F) << 6) | (b(3) & 0x3F);
            i += n;
        }
        // Beyond 16 bits a surrogate pair is needed: U+1F600 leaves 0xF600, whose upper bits give
        // D83D and lower ten bits DE00.
        if (c >= 0x10000) {
            unit(0xD800 + ((uint32_t(c) - 0x10000) >> 10));
            unit(0xDC00 + ((uint32_t(c) - 0x10000) & 0x3FF));
        } else {
            unit(uint32_t(c));
        }
    }
    return out + ">";
}

bool AppendPdfUpdate(int fd, const PdfUpdate& update, std::string& error) {
    if (update.Empty()) return true;
    struct stat st {};
    if (::fstat(fd, &st) != 0 || st.st_size < 16) return Fail(error, "the PDF cannot be read");
    const int64_t fileSize = st.st_size;
    Xref x;
    int64_t prevXref = 0;
    if (!ReadXref(fd, fileSize, x, prevXref, error)) return false;

    std::string catalog, pages;
    if (!ReadDictionary(fd, x, x.root, catalog, error)) return false;
    // Object numbers by page index, counted from 0. Each entry of the root node's /Kids is taken
    // as one page, so this relies on a page tree without intermediate nodes.
    std::vector<int64_t> pageRefs;
    if (!update.outline.empty()) {
        int64_t pagesNum = -1;
        if (!ReferenceOf(catalog, "/Pages", pagesNum)) return Fail(error, "the PDF's catalog names no pages");
        if (!ReadDictionary(fd, x, pagesNum, pages, error)) return false;
        std::size_t i = FindKey(pages, "/Kids");
        if (i == std::string::npos) return Fail(error, "the PDF's page tree has no pages");
        SkipSpace(pages, i);
        if (i >= pages.size() || pages[i] != '[') return Fail(error, "the PDF's page tree has no pages");
        ++i;
        for (;;) {
            SkipSpace(pages, i);
            if (i >= pages.size()) return Fail(error, "the PDF's page tree is damaged");
            if (pages[i] == ']') break;
            int64_t num = 0;
            if (!ReadReference(pages, i, num)) return Fail(error, "the PDF's page tree is damaged");
            pageRefs.push_back(num);
        }
    }

    std::string out;
    {
        std::string last;
        if (!ReadAt(fd, fileSize - 1, 1, last) || last.size() != 1)
            return Fail(error, "the PDF cannot be read");
        // The first new object must start on a line of its own. The added byte is part of out, so
        // the offsets below include it.
        if (last[0] != '\n' && last[0] != '\r') out += '\n';
    }
    std::map<int64_t, int64_t> written;  // object number -> offset
    const auto add = [&](int64_t num, const std::string& dict) {
        // Taken before the object is appended: with a file of 1000 bytes and one newline in out,
        // the first object lies at 1001.
        written[num] = fileSize + int64_t(out.size());
        out += std::to_string(num) + " 0 obj\n<<\n" + dict + ">>\nendobj\n";
    };
    int64_t next = x.size;

    int64_t info = x.info;
    if (!update.subject.empty()) {
        std::string body;
        if (info >= 0) {
            if (!ReadDictionary(fd, x, info, body, error)) return false;
            body = Trimmed(body);
            if (!body.empty()) body += "\n";
        } else {
            info = next++;
        }
        // The newer object replaces the old one entirely, so the existing entries are copied in
        // front of the subject.
        add(info, body + "/Subject " + PdfTextString(update.subject) + "\n");
    }

    if (!update.outline.empty()) {
        // Taken before the items are numbered: with /Size 20 and no new information dictionary,
        // the outline root is 20 and the items start at 21.
        const int64_t root = next++;
        std::vector<NumberedItem> all;
        std::vector<std::size_t> top;
        Number(update.outline, next, all, top);
        std::string body = Trimmed(catalog);
        // The catalog keeps its object number, so references to it, /Root included, stay valid.
        add(x.root, body + "\n/Outlines " + Ref(root) + "\n/PageMode /UseOutlines\n");
        std::string rootDict = "/Type /Outlines\n";
        AppendLinks(rootDict, all, top);
        add(root, rootDict);
        // The items level by level: the top level, then each item's children
        // in the order the items are numbered.
        const auto addLevel = [&](int64_t parent, const std::vector<std::size_t>& list) {
            for (std::size_t j = 0; j < list.size(); ++j) {
                const NumberedItem& it = all[list[j]];
                // Checked while building, before any byte is written.
                if (it.item->page < 0 || std::size_t(it.item->page) >= pageRefs.size())
                    return Fail(error, "an outline entry names a page the PDF does not have");
                std::string dict =
                    "/Title " + PdfTextString(it.item->title) + "\n/Parent " + Ref(parent) + "\n";
                if (j > 0) dict += "/Prev " + Ref(all[list[j - 1]].num) + "\n";
                if (j + 1 < list.size()) dict += "/Next " + Ref(all[list[j + 1]].num) + "\n";
                AppendLinks(dict, all, it.children);
                dict += "/Dest [" + Ref(pageRefs[std::size_t(it.item->page)]) + " /Fit]\n";
                add(it.num, dict);
            }
            return true;
        };
        if (!addLevel(root, top)) return false;
        // Objects land in out level by level, not in number order; that is fine because add
        // records each offset and the map sorts them by number.
        for (const NumberedItem& it : all)
            if (!addLevel(it.num, it.children)) return false;
    }

    const int64_t xrefAt = fileSize + int64_t(out.size());
    out += "xref\n";
    for (auto it = written.begin(); it != written.end();) {
        auto end = it;
        int64_t count = 0;
        // Each subsection covers a run of consecutive numbers: objects 5, 6, 7 and 12 give the
        // headers "5 3" and "12 1".
        while (end != written.end() && end->first == it->first + count) {
            ++end;
            ++count;
        }
        out += std::to_string(it->first) + " " + std::to_string(count) + "\n";
        for (; it != end; ++it) {
            char entry[32];
            // An entry must be exactly 20 bytes, hence the blank before the newline: readers may
            // compute an entry's place from its index.
            std::snprintf(entry, sizeof entry, "%010lld 00000 n \n", static_cast<long long>(it->second));
            out += entry;
        }
    }
    // next has moved past every number handed out, so it is the new /Size.
    out += "trailer\n<<\n/Size " + std::to_string(next) + "\n";
    // Readers take the newest trailer, so /Info is repeated even when the subject did not change.
    if (info >= 0) out += "/Info " + Ref(info) + "\n";
    // /Prev leads to the old table, where the objects not rewritten here are still found.
    out += "/Root " + Ref(x.root) + "\n/Prev " + std::to_string(prevXref) + "\n>>\nstartxref\n" +
           std::to_string(xrefAt) + "\n%%EOF\n";
    if (!WriteAt(fd, fileSize, out)) return Fail(error, "the PDF's update could not be written");
    return true;
}
