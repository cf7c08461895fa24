/*
 * Builds a two-page PDF in memory, appends an update of subject and outline to it through a real
 * file descriptor, and checks the bytes that result. SmallPdf gives the starting bytes; Apply
 * writes them to a temporary file, runs AppendPdfUpdate on it and reads the file back whether or
 * not the call succeeded. The success test looks at the old bytes, the rewritten objects and the
 * new cross-reference section; the refusal test expects a reason and an untouched file. The tests
 * find positions by searching for text that SmallPdf writes, so its layout and the searches must
 * change together.
 */
#include "model/pdf_update.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "test_support.h"

namespace {

// A PDF laid out as Qt's writer lays it out: information dictionary 1,
// catalog 2, a flat page tree 3 with the pages 4 and 5, one cross-reference
// table and a trailer.
std::string SmallPdf() {
    std::string pdf = "%PDF-1.4\n";
    // Indexed by object number; slot 0 stays unused, since object 0 is the head of the free list.
    std::vector<std::size_t> at(6, 0);
    const auto obj = [&](int n, const std::string& body) {
        // The offset is taken before the object is appended, so it points at the object's number.
        // Object 1 lands at 9, the length of the header line, and the cut-table case below
        // searches for that entry.
        at[std::size_t(n)] = pdf.size();
        pdf += std::to_string(n) + " 0 obj\n" + body + "\nendobj\n";
    };
    obj(1, "<<\n/Title (t)\n/Creator (c)\n>>");
    obj(2, "<<\n/Type /Catalog\n/Pages 3 0 R\n>>");
    obj(3, "<<\n/Type /Pages\n/Kids \n[\n4 0 R\n5 0 R\n]\n/Count 2\n>>");
    obj(4, "<<\n/Type /Page\n/Parent 3 0 R\n/MediaBox [0 0 10 10]\n>>");
    obj(5, "<<\n/Type /Page\n/Parent 3 0 R\n/MediaBox [0 0 10 10]\n>>");
    const std::size_t xref = pdf.size();
    pdf += "xref\n0 6\n0000000000 65535 f \n";
    for (int n = 1; n <= 5; ++n) {
        char e[32];
        // An entry is 20 bytes long, the blank before the newline included; the format fixes that
        // width.
        std::snprintf(e, sizeof e, "%010zu 00000 n \n", at[std::size_t(n)]);
        pdf += e;
    }
    pdf += "trailer\n<<\n/Size 6 \n/Info 1 0 R\n/Root 2 0 R\n>>\nstartxref\n" + std::to_string(xref) +
           " \n%%EOF\n";
    return pdf;
}

// Applies the update to a file holding `bytes`; the file's bytes afterwards.
bool Apply(const std::string& bytes, const PdfUpdate& u, std::string& after, std::string& error) {
    TempDir dir;
    const std::string path = dir.file("a.pdf");
    WriteBytes(path, std::vector<uint8_t>(bytes.begin(), bytes.end()));
    const int fd = ::open(path.c_str(), O_RDWR);
    EXPECT_GE(fd, 0);
    const bool ok = AppendPdfUpdate(fd, u, error);
    ::close(fd);
    const std::vector<uint8_t> b = ReadBytes(path);
    after.assign(b.begin(), b.end());
    return ok;
}

TEST(PdfUpdate, AppendsSubjectAndOutlineAfterTheUnchangedFile) {
    PdfUpdate u;
    u.subject = "C12 \u2013 3";
    // Pages count from 0 here: page 1 is the second page, object 5.
    u.outline = {{"Section", 0, {{"Sheet 1", 0, {}}, {"Sheet 2", 1, {}}}}};
    const std::string pdf = SmallPdf();
    std::string after, error;
    ASSERT_TRUE(Apply(pdf, u, after, error)) << error;
    ASSERT_GT(after.size(), pdf.size());
    EXPECT_EQ(after.compare(0, pdf.size(), pdf), 0) << "the original bytes stay";
    const std::string update = after.substr(pdf.size());
    // The dash puts the subject into UTF-16: FEFF, then four digits a character, 0043 for C and
    // 2013 for the dash. The old title and creator must survive in the rewritten object.
    EXPECT_NE(
        update.find("1 0 obj\n<<\n/Title (t)\n/Creator (c)\n/Subject <FEFF0043003100320020201300200033>"),
        std::string::npos)
        << update;
    EXPECT_NE(update.find("/Outlines 6 0 R\n/PageMode /UseOutlines"), std::string::npos);
    EXPECT_NE(update.find("/Dest [5 0 R /Fit]"), std::string::npos) << "the second sheet's page";
    EXPECT_NE(update.find("/Prev " + std::to_string(pdf.find("xref\n0 6"))), std::string::npos);
    // The file used the numbers 0 to 5, so the four new objects take 6 to 9 and the size becomes
    // 10.
    EXPECT_NE(update.find("/Size 10\n"), std::string::npos) << "root, section and two sheets";
    // Its own cross-reference section points at the objects it wrote.
    const std::size_t startxref = std::stoul(update.substr(update.rfind("startxref\n") + 10));
    EXPECT_EQ(after.compare(startxref, 5, "xref\n"), 0);
    const std::size_t catalog = after.find("2 0 obj", pdf.size());
    char entry[32];
    std::snprintf(entry, sizeof entry, "%010zu 00000 n \n", catalog);
    EXPECT_NE(update.find(std::string("1 2\n")), std::string::npos) << "objects 1 and 2 in one run";
    EXPECT_NE(update.find(entry), std::string::npos);

    // The same file and update give the same bytes.
    std::string again;
    ASSERT_TRUE(Apply(pdf, u, again, error));
    EXPECT_EQ(again, after);
}

TEST(PdfUpdate, RefusesWhatItCannotReadAndLeavesTheFileAlone) {
    const std::string pdf = SmallPdf();
    PdfUpdate outline;
    outline.outline = {{"Section", 0, {}}};
    PdfUpdate pastTheEnd;
    pastTheEnd.outline = {{"Section", 2, {}}};  // the PDF has two pages
    struct Case {
        const char* what;
        std::string bytes;
        const PdfUpdate& update;
        const char* reason;
    } cases[] = {
        {"no PDF", std::string(200, 'x'), outline, "no cross-reference table"},
        {"startxref past the end", pdf.substr(0, pdf.rfind("startxref")) + "startxref\n999999\n%%EOF\n",
         outline, "no cross-reference table"},
        {"cut table",
         pdf.substr(0, pdf.find("0000000009")) + "\nstartxref\n" + std::to_string(pdf.find("xref\n0 6")) +
             "\n%%EOF\n",
         outline, "cross-reference table"},
        {"page past the end", pdf, pastTheEnd, "names a page the PDF does not have"},
    };
    // The cut table is reached through a correct startxref, but its entries end after the one for
    // object 0.
    for (const Case& c : cases) {
        std::string after, error;
        EXPECT_FALSE(Apply(c.bytes, c.update, after, error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
        EXPECT_EQ(after, c.bytes) << c.what;
    }
    // Nothing to add: the file stays as it is, whatever it holds.
    std::string after, error;
    EXPECT_TRUE(Apply("not a PDF", PdfUpdate{}, after, error));
    EXPECT_EQ(after, "not a PDF");
}

}  // namespace
