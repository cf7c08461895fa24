// Mutated raw radiographs and document.txt files: every read either refuses
// with a message or leaves a consistent record, and never crashes (run it
// under the sanitizer build too).
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../tools/sample_section.h"
#include "input/core_details.h"
#include "input/raw_reader.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

// Applies one to four random edits to a copy of base, so damage can pile up: a duplicated range
// may be cut in the next round. With a fixed seed the sequence of results is the same in each run.
std::string Mutate(const std::string& base, sample::Rng& rng) {
    static const char interesting[] = {'\t', '\n', '\r', '0', '9', '\0', '\xff', '.', ' ', 'S'};
    std::string s = base;
    const int count = rng.integer(1, 4);
    for (int k = 0; k < count; ++k) {
        // The position is always a valid index, or 0 once an earlier edit has emptied the text.
        // Cases that write to s[at] must therefore test for empty first, while resize, insert,
        // erase and substr accept position 0 of an empty string.
        const std::size_t at = s.empty() ? 0 : std::size_t(rng.integer(0, int(s.size()) - 1));
        switch (rng.integer(0, 6)) {
            case 0:  // truncate
                s.resize(at);
                break;
            case 1:  // flip bits
                // Exactly one bit is flipped, so this edit always changes the byte.
                if (!s.empty()) s[at] = char(s[at] ^ (1 << rng.integer(0, 7)));
                break;
            case 2:  // an interesting byte
                if (!s.empty()) s[at] = interesting[rng.integer(0, int(sizeof interesting) - 1)];
                break;
            case 3: {  // a run of digits, TABs or line ends
                const char kinds[] = {'7', '\t', '\n', '\r'};
                const char c = kinds[rng.integer(0, 3)];
                // A digit run stops at 40, which is already far more than a 64-bit integer can
                // hold; separators may run to 300 to shift or multiply values and lines.
                s.insert(at, std::size_t(rng.integer(1, c == '7' ? 40 : 300)), c);
                break;
            }
            case 4: {  // delete a range
                const std::size_t n = std::size_t(rng.integer(0, 200));
                // A count that passes the end is cut off there by erase, as it is by substr below.
                s.erase(at, n);
                break;
            }
            case 5: {  // duplicate a range
                const std::string piece = s.substr(at, std::size_t(rng.integer(0, 400)));
                s.insert(at, piece);
                break;
            }
            default:  // random bytes
                for (int i = rng.integer(1, 16); i > 0 && !s.empty(); --i)
                    s[std::size_t(rng.integer(0, int(s.size()) - 1))] = char(rng.next());
                break;
        }
    }
    return s;
}

// One model, user interface and folder serve all the iterations of a test. The folder goes into
// szLastFolder after ClearModel, so that clearing cannot undo it; ReadCoreDetails is given no
// path, and document.txt is written to this folder. The constructor uses EXPECT because ASSERT
// macros return from the function, which a constructor does not allow.
struct Fixture {
    std::unique_ptr<Model> m = std::make_unique<Model>();
    FakeUi ui;
    TempDir dir;
    Fixture() {
        EXPECT_TRUE(AllocateModel(*m));
        ClearModel(*m);
        SetText(m->defaults.szLastFolder, dir.path());
    }
};

TEST(InputFuzz, MutatedRawFilesAreReadOrRefused) {
    sample::Options o;
    o.lengthMm = 12;
    o.radFieldMm = 1.6;
    const sample::Geometry g = sample::MakeGeometry(o);
    const sample::Core core(o);
    const std::string base = sample::MakeRawText(sample::MakeRadiographCounts(core, o, g), core, o, g);
    ASSERT_GT(base.size(), 1000u);

    Fixture f;
    Model& m = *f.m;
    // The fixed seed makes a failure repeatable: the iteration number from SCOPED_TRACE leads back
    // to the same text and resolution.
    sample::Rng rng(20240315);
    const std::string path = f.dir.file("fuzz.raw");
    int read = 0, refused = 0;
    for (int iter = 0; iter < 2500; ++iter) {
        const std::string text = Mutate(base, rng);
        WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
        // As after New: no radiograph, slot 0 current.
        FreeImages(m);
        m.pCurSection->nRadiographs = 0;
        m.display.nCurRadiograph = 0;
        m.pCurRadiograph = m.pRadiograph[0];
        // Known factors to compare with after a refusal. A MaxRes read works with 10 and 1, so
        // finding 5 and 2 again shows that they were put back.
        m.misc.nRowsPerDataPoint = 5;
        m.misc.nLinesPerColumn = 2;
        f.ui.messages.clear();
        // About one read in four uses MaxRes.
        const bool maxRes = rng.integer(0, 3) == 0;

        const int result = ReadRawPath(m, f.ui, maxRes, path);
        const RadiographImage& r = *m.pRadiograph[0];
        SCOPED_TRACE(iter);
        ASSERT_LE(f.ui.messages.size(), 2u);
        if (result == 0) {
            ++refused;
            // A refusal gives exactly one message. The exception is MaxRes, where the notice about
            // trying a lower resolution may come before it; two messages at HighRes fail here.
            ASSERT_EQ(f.ui.messages.size() - (maxRes && f.ui.messages.size() == 2 ? 1 : 0), 1u);
            ASSERT_EQ(m.pCurSection->nRadiographs, 0);
            ASSERT_EQ(m.pCurRadiograph, m.pRadiograph[0]);
            ASSERT_TRUE(r.pSamples.empty());
            ASSERT_TRUE(r.hDib.empty());
            ASSERT_EQ(m.misc.nRowsPerDataPoint, 5);
            ASSERT_EQ(m.misc.nLinesPerColumn, 2);
            continue;
        }
        ++read;
        // The layout is scanned again from the text in memory, to derive the expected size from
        // the factors the read ended with. The division drops an incomplete last group: 41 lines
        // at G = 2 give 20 columns.
        const RawLayout layout = ScanRawLayout(text.data(), text.size());
        const int S = m.misc.nRowsPerDataPoint, G = m.misc.nLinesPerColumn;
        ASSERT_EQ(m.pCurSection->nRadiographs, 1);
        ASSERT_EQ(r.nHeight, int(layout.nValues) * S);
        ASSERT_LE(r.nHeight, 32760);
        ASSERT_EQ(std::size_t(r.nWidth), layout.nLines / std::size_t(G));
        ASSERT_EQ(r.pSamples.size(), std::size_t(r.nWidth) * std::size_t(r.nHeight));
        ASSERT_EQ(r.hBitmap.nWidth, r.nWidth);
        ASSERT_EQ(r.hBitmap.nHeight, r.nHeight);
        ASSERT_FALSE(r.hDib.empty());
        ASSERT_GE(r.nMaxValue, 0);
        ASSERT_LE(r.nMaxValue, 65535);
        // Region edges are inclusive, hence one less than the size.
        ASSERT_EQ(r.rgRegion[0].nRight, r.nWidth - 1);
        ASSERT_EQ(r.rgRegion[0].nBottom, r.nHeight - 1);
    }
    // Without these floors the test could pass with nearly all files refused, or nearly all read,
    // and so leave one branch unchecked.
    EXPECT_GT(read, 500);
    EXPECT_GT(refused, 20);
}

TEST(InputFuzz, MutatedDocumentsNeverOverrunAField) {
    sample::Options o;
    const std::string base = sample::MakeDocument(o, sample::MakeGeometry(o));

    Fixture f;
    Model& m = *f.m;
    CoreSection& s = *m.pCurSection;
    sample::Rng rng(99);
    const std::string path = f.dir.file("document.txt");
    for (int iter = 0; iter < 3000; ++iter) {
        std::string text = Mutate(base, rng);
        // Every 50th text, starting with the first, gets a prefix of 8,000 to 12,000 characters
        // without a line end.
        if (iter % 50 == 0) text = std::string(std::size_t(rng.integer(8000, 12000)), 'V') + text;
        WriteBytes(path, std::vector<uint8_t>(text.begin(), text.end()));
        // The height is 0 in about one iteration in four, so details are also read with no optical
        // image present.
        m.pCurOptical->nHeight = rng.integer(0, 3) ? rng.integer(1, 9000) : 0;
        m.pCurOptical->nFirstRow = 0;
        m.pCurOptical->nLastRow = 0;
        s.fDataStart = float(rng.range(-50, 1100));
        m.display.fTotalLength = float(rng.range(0, 1200));

        SCOPED_TRACE(iter);
        // A damaged document still has to give 1: there is no refusal here as there is for raw
        // files.
        ASSERT_EQ(ReadCoreDetails(m, f.ui), 1);
        // Strictly less than the array size, which leaves room for the terminating zero. sizeof
        // needs the array itself, so these checks cannot move into the loop below, where the
        // fields have become pointers.
        ASSERT_LT(TextLength(s.szStation), sizeof s.szStation);
        ASSERT_LT(TextLength(s.szCoreNo), sizeof s.szCoreNo);
        ASSERT_LT(TextLength(s.szSectionTitle), sizeof s.szSectionTitle);
        ASSERT_LT(TextLength(s.szUser), sizeof s.szUser);
        ASSERT_LT(TextLength(s.szTube), sizeof s.szTube);
        ASSERT_LT(TextLength(s.szXrayConditions), sizeof s.szXrayConditions);
        ASSERT_LT(TextLength(s.szExposureUnit), sizeof s.szExposureUnit);
        ASSERT_LT(TextLength(s.szCameraSignal), sizeof s.szCameraSignal);
        ASSERT_LT(TextLength(s.szXrfConditions), sizeof s.szXrfConditions);
        ASSERT_LT(TextLength(s.szCountTime), sizeof s.szCountTime);
        ASSERT_LT(TextLength(s.szStepSize), sizeof s.szStepSize);
        ASSERT_LT(TextLength(m.display.szMainTitle), sizeof m.display.szMainTitle);
        // Whatever the bytes, every field holds whole UTF-8 characters.
        for (const char* t : {s.szStation, s.szCoreNo, s.szSectionTitle, s.szUser, s.szTube,
                              s.szXrayConditions, s.szExposureUnit, s.szCameraSignal, s.szXrfConditions,
                              s.szCountTime, s.szStepSize, m.display.szMainTitle})
            ASSERT_TRUE(IsValidUtf8(t)) << t;
        const OpticalImage& op = *m.pCurOptical;
        // With height 0 there is no valid row to demand.
        if (op.nHeight > 0) {
            ASSERT_GE(op.nFirstRow, 0);
            ASSERT_LT(op.nFirstRow, op.nHeight);
            ASSERT_GE(op.nLastRow, 0);
            ASSERT_LT(op.nLastRow, op.nHeight);
        }
        // Apart from this reset the text fields are not cleared between iterations, so a read also
        // runs over what the previous ones left behind.
        if (iter % 200 == 0) {
            // The appended unit grows with every read; start afresh now and then.
            s.szExposureUnit[0] = '\0';
            s.szXrayConditions[0] = '\0';
        }
    }
    // The messages are not cleared in the loop, so this covers all 3,000 reads.
    EXPECT_TRUE(f.ui.messages.empty());
}

}  // namespace
