// Adds what Qt's PDF writer cannot write itself to a finished PDF: the
// document's subject and an outline (bookmarks). They go into an
// incremental update appended to the file: a new document information
// dictionary and catalog under their old object numbers, the outline's
// objects, and a cross-reference section whose trailer points back to the
// original one. Nothing of the original bytes changes, and the same input
// gives the same bytes.
//
// The reader understands the files Qt writes: a classic cross-reference
// table, a trailer with /Root and /Info, and one flat page tree.
#pragma once

#include <string>
#include <string_view>
#include <vector>

struct PdfOutlineItem {
    std::string title;  // UTF-8
    int page = 0;       // from 0
    std::vector<PdfOutlineItem> children;
};

struct PdfUpdate {
    std::string subject;                  // UTF-8; empty: none
    std::vector<PdfOutlineItem> outline;  // empty: none
    bool Empty() const { return subject.empty() && outline.empty(); }
};

// Appends the update to the PDF open for reading and writing on fd; false
// with the reason when the file is not one this reader understands or a
// write failed. An empty update leaves the file alone.
bool AppendPdfUpdate(int fd, const PdfUpdate& update, std::string& error);

// A PDF text string of UTF-8 text: UTF-16BE with its byte order mark, in
// hexadecimal ("<FEFF...>"); a byte that is no UTF-8 counts as U+FFFD.
std::string PdfTextString(std::string_view utf8);
