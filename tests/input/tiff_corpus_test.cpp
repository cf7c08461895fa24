// Third-party TIFFs: each is read or refused in each slot as the corpus
// manifest says, and the accepted ones hold the pixels libtiff decodes
// (taken at test time from `tiffinfo -d -c`, which prints every decoded
// strip in hex, 16-bit samples in the host's byte order, and the palette).
// A layout refusal of the hand-written reader becomes a read where libtiff
// decodes the file and its samples suit the slot.
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <set>
#include <sstream>

#include "input/tiff_reader.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

// One table row of the manifest. The two outcome fields hold "read", "any refusal", "clear
// refusal" or the expected message, still inside its double quotes.
struct ManifestRow {
    std::string file;
    std::string asRadiograph;
    std::string asOptical;
    std::string what;      // "II v42 16x16 comp=1 photo=1 spp=1 bps=16 ..."
    bool decodes = false;  // by libtiff
};

// A number of the "what it is" column: "spp=3" gives 3; -1 when absent.
long Field(const std::string& what, const std::string& key) {
    // The added spaces make the key match only at the start of a word. They also shift positions
    // by one: for "spp=3" the match is at 0, and 0 + 3 + 1 lands on the digit in the unpadded
    // text.
    const std::size_t at = (" " + what).find(" " + key + "=");
    return at == std::string::npos ? -1 : std::atol(what.c_str() + at + key.size() + 1);
}

// What the listed outcome becomes with libtiff behind the reader.
std::string Expected(const ManifestRow& row, ImageKind kind) {
    const std::string& listed = kind == ImageKind::Radiograph ? row.asRadiograph : row.asOptical;
    // These outcomes are final: a read stays a read, and a file libtiff cannot decode keeps its
    // listed refusal.
    if (listed == "read" || listed == "any refusal" || !row.decodes) return listed;
    // Only the hand-written reader's layout refusals go on to libtiff.
    static const std::set<std::string> kLayout = {
        "\"This file was not version 4.2\"", "\"Cannot read compressed files at present\"",
        "\"Expected 3 Samples per Pixel for image file\"",
        "\"Expected 16 or 8 BitsPerSample for image file\"", "clear refusal"};
    const long spp = Field(row.what, "spp"), bps = Field(row.what, "bps"), sfmt = Field(row.what, "sfmt");
    const long photo = Field(row.what, "photo"), comp = Field(row.what, "comp");
    // A radiograph listed with this general error is also reconsidered when its depth is not 16
    // bits, although the message is not among the layout refusals.
    const bool radiographDepth =
        kind == ImageKind::Radiograph && listed == "\"Error reading Tiff file\"" && bps != 16;
    if (!kLayout.count(listed) && !radiographDepth) return listed;
    // TIFF compression codes: none, LZW, JPEG, Deflate, PackBits and the older Deflate code. Any
    // other code keeps the listed refusal, as do floating-point samples (sfmt 3) and depths other
    // than 8 or 16.
    const std::set<long> codecs = {1, 5, 7, 8, 32773, 32946};
    if (!codecs.count(comp) || sfmt == 3 || (bps != 8 && bps != 16)) return listed;
    if (kind == ImageKind::Radiograph) return spp == 1 ? "read" : listed;
    // One sample may be grey or palette, and four may be RGB with an extra sample or CMYK. Three
    // samples in YCbCr (photo 6) count only with JPEG: photo=6 comp=7 becomes a read, photo=6
    // comp=5 does not.
    const bool colour = spp == 1   ? (photo == 0 || photo == 1 || photo == 3)
                        : spp == 3 ? (photo != 6 || comp == 7)
                        : spp == 4 ? (photo == 2 || photo == 5)
                                   : false;
    return colour ? "read" : listed;
}

std::string Trim(std::string s) {
    // A cell of nothing but spaces has no first character to find and gives an empty string; "  a
    // b " gives "a b", with the inner space kept.
    const auto b = s.find_first_not_of(' ');
    const auto e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

std::vector<ManifestRow> ReadManifest(const std::string& path) {
    std::vector<ManifestRow> rows;
    std::ifstream in(path);
    std::string line;
    while (std::getline(in, line)) {
        if (line.rfind("| ", 0) != 0) continue;
        std::vector<std::string> cells;
        // Dropping the leading bar keeps the first cell from being empty. A bar at the very end
        // adds no cell either, so the last cell is the last column.
        std::stringstream ss(line.substr(1));
        std::string cell;
        while (std::getline(ss, cell, '|')) cells.push_back(Trim(cell));
        // Header rows and other tables are passed over because their first cell names no .tif
        // file. The first four cells and the last are used; those between are ignored.
        if (cells.size() < 7 || cells[0].find(".tif") == std::string::npos) continue;
        rows.push_back({cells[0], cells[1], cells[2], cells[3], cells.back() == "yes"});
    }
    return rows;
}

// Holds what tiffinfo printed for one file. The sample count starts at 1 for output without a
// Samples/Pixel line. Parsing appends to the bytes and the palette, so each file needs a fresh
// object.
struct Decoded {
    uint32_t width = 0, length = 0, bits = 0, samples = 1;
    std::vector<uint8_t> bytes;
    std::vector<uint16_t> map[3];  // the palette
};

// A shell reports 127 for a command it cannot find, while status 0 or 1 means the program ran,
// even if it only printed its usage.
bool HaveTiffinfo() { return std::system("tiffinfo >/dev/null 2>&1 </dev/null; test $? -le 1") == 0; }

// The first directory's size and decoded strips as libtiff gives them; tiles
// and separate planes first become contiguous strips through tiffcp.
bool DecodeWithLibtiff(const std::string& path, bool viaStrips, const std::string& scratch, Decoded& d) {
    std::string source = path;
    if (viaStrips) {
        const std::string convert =
            "tiffcp -c none -p contig -s '" + path + "' '" + scratch + "' 2>/dev/null";
        if (std::system(convert.c_str()) != 0) return false;
        source = scratch;
    }
    const std::string cmd = "tiffinfo -d -c '" + source + "' 2>/dev/null";
    std::FILE* p = popen(cmd.c_str(), "r");
    if (!p) return false;
    std::string text;
    char buf[65536];
    for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, p)) > 0;) text.append(buf, n);
    pclose(p);
    std::istringstream in(text);
    std::string line;
    int directories = 0;
    bool inStrip = false;
    while (std::getline(in, line)) {
        // Later directories are left out, as their strips would otherwise be appended to those of
        // the first.
        if (line.rfind("=== TIFF directory", 0) == 0 && ++directories > 1) break;
        if (std::sscanf(line.c_str(), "  Image Width: %u Image Length: %u", &d.width, &d.length) == 2)
            continue;
        if (std::sscanf(line.c_str(), "  Bits/Sample: %u", &d.bits) == 1) continue;
        if (std::sscanf(line.c_str(), "  Samples/Pixel: %u", &d.samples) == 1) continue;
        unsigned index = 0, red = 0, green = 0, blue = 0;
        // Palette lines look like "5: 0 128 255" and are taken only outside a strip.
        if (std::sscanf(line.c_str(), " %u: %u %u %u", &index, &red, &green, &blue) == 4 && !inStrip) {
            d.map[0].push_back(uint16_t(red));
            d.map[1].push_back(uint16_t(green));
            d.map[2].push_back(uint16_t(blue));
            continue;
        }
        if (line.rfind("Strip ", 0) == 0) {
            inStrip = true;
            continue;
        }
        if (line.empty()) continue;
        // Strip data lines begin with a space, so any other non-empty line ends the strip and
        // later indented text is not read as hex.
        if (!inStrip || line[0] != ' ') {
            inStrip = false;
            continue;
        }
        std::istringstream hex(line);
        for (std::string h; hex >> h;) d.bytes.push_back(uint8_t(std::stoul(h, nullptr, 16)));
    }
    // Success means only that a size was found; the comparing functions check for themselves that
    // enough bytes were decoded.
    return d.width > 0 && d.length > 0;
}

// File row r, sample i must be at bitmap column r, row width - 1 - i, with
// the offset-binary correction; 8-bit samples are widened times 257.
void ExpectRadiograph(const Decoded& d, const RadiographImage& r) {
    // Width and length change places because the radiograph is stored turned: each file row
    // becomes a bitmap column.
    ASSERT_EQ(r.nWidth, int32_t(d.length));
    ASSERT_EQ(r.nHeight, int32_t(d.width));
    const std::size_t count = std::size_t(d.width) * d.length;
    const bool eight = d.bits == 8;
    ASSERT_GE(d.bytes.size(), count * (eight ? 1 : 2));
    const std::size_t known = count;
    std::vector<uint16_t> file(known);
    for (std::size_t k = 0; k < known; ++k)
        file[k] = eight ? uint16_t(d.bytes[k] * 257) : uint16_t(d.bytes[2 * k] | d.bytes[2 * k + 1] << 8);
    uint16_t lo = 0xFFFF;
    for (uint16_t s : file) lo = std::min(lo, s);
    // When even the smallest 16-bit sample is above 32768, that amount is taken off all of them:
    // 40000 becomes 7232. A minimum of exactly 32768 leaves the samples alone.
    const uint16_t offset = (!eight && lo > 32768) ? 32768 : 0;
    int wrong = 0;
    for (std::size_t k = 0; k < known; ++k) {
        const std::size_t row = k / d.width, i = k % d.width;
        // For a file 4 wide and 3 long, sample 5 is row 1, position 1. It belongs in bitmap row 2,
        // column 1, which is index 2 * 3 + 1 = 7.
        const uint16_t got = r.pSamples[(d.width - 1 - i) * d.length + row];
        // Only the first four differences are printed, but all are counted for the final check.
        if (got != uint16_t(file[k] - offset) && ++wrong < 5)
            ADD_FAILURE() << "sample " << k << ": " << got << " != " << file[k] - offset;
    }
    EXPECT_EQ(wrong, 0);
}

// The red, green and blue a photograph shows of file pixel px: grey and
// palette as colour, CMYK turned to RGB, 16-bit samples by their high byte.
void Colour(const Decoded& d, long photo, const uint8_t* px, uint8_t rgb[3]) {
    const int bps = d.bits == 16 ? 2 : 1;
    auto sample = [&](int c) {
        return bps == 2 ? uint32_t(px[2 * c] | px[2 * c + 1] << 8) : uint32_t(px[c]);
    };
    auto high = [&](int c) { return uint8_t(sample(c) >> (bps == 2 ? 8 : 0)); };
    if (d.samples == 1 && photo == 3) {
        // Some palettes hold 8-bit values in their 16-bit entries. If no entry reaches 256 the
        // values are used as they are; otherwise the high byte is taken, so 65280 gives 255.
        bool eightBitMap = true;
        for (int c = 0; c < 3; ++c)
            for (uint16_t v : d.map[c]) eightBitMap = eightBitMap && v < 256;
        for (int c = 0; c < 3; ++c) {
            // The checked access throws if the sample has no palette entry, for instance when no
            // palette was parsed.
            const uint16_t v = d.map[c].at(sample(0));
            rgb[c] = uint8_t(eightBitMap ? v : v >> 8);
        }
    } else if (d.samples == 1) {
        // With photo 0 the value zero is white, so the sample is inverted: 10 shows as 245.
        rgb[0] = rgb[1] = rgb[2] = photo == 0 ? uint8_t(255 - high(0)) : high(0);
    } else if (d.samples == 4 && photo == 5) {
        // Each ink is scaled by what black leaves over, rounding down: ink 55 with black 155 gives
        // 200 * 100 / 255 = 78.
        for (int c = 0; c < 3; ++c) rgb[c] = uint8_t((255 - high(c)) * (255 - high(3)) / 255);
    } else {
        // This also serves four-sample RGB, whose fourth sample is ignored.
        for (int c = 0; c < 3; ++c) rgb[c] = high(c);
    }
}

// The reference mapping of a file onto the bitmap, one pixel at a time.
void ExpectOptical(const Decoded& d, long photo, const OpticalImage& o) {
    // Both sides are halved until the longer one fits in 8192, and f records the step between file
    // pixels. 20000 by 6000 becomes 5000 by 1500 with f 4.
    uint32_t longSide = std::max(d.width, d.length), shortSide = std::min(d.width, d.length), f = 1;
    while (longSide > 8192) longSide /= 2, shortSide /= 2, f *= 2;
    ASSERT_EQ(o.nHeight, int32_t(longSide));
    ASSERT_EQ(o.nWidth, int32_t(shortSide));
    const int bps = d.bits == 16 ? 2 : 1;
    ASSERT_GE(d.bytes.size(), std::size_t(d.width) * d.length * d.samples * bps);
    const bool lying = d.length < d.width;
    int wrong = 0;
    for (int32_t y = 0; y < o.nHeight; ++y)
        for (int32_t x = 0; x < o.nWidth; ++x) {
            // The bitmap always stands upright, so a lying file is turned: bitmap row 0 shows the
            // last position along its width. When f is above 1, single pixels are picked f apart,
            // not averaged.
            const uint32_t r = (lying ? uint32_t(x) : uint32_t(y)) * f;
            const uint32_t i = (lying ? uint32_t(o.nHeight - 1 - y) : uint32_t(x)) * f;
            uint8_t want[3] = {0, 0, 0};
            // An odd last row or column of the file is expected to stay black: with length 5, only
            // rows 0 to 3 carry pixels.
            if (r < (d.length & ~1u) && i < (d.width & ~1u)) {
                uint8_t rgb[3];
                Colour(d, photo, &d.bytes[(std::size_t(r) * d.width + i) * d.samples * bps], rgb);
                // The bitmap stores blue first, hence the reversed index.
                for (int c = 0; c < 3; ++c) want[2 - c] = rgb[c];
            }
            const uint8_t* got = o.pPixels.data() + std::size_t(DibStride(o.nWidth)) * y + 3 * x;
            if (std::memcmp(got, want, 3) != 0 && ++wrong < 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " differs";
        }
    EXPECT_EQ(wrong, 0);
}

// A manifest entry of "clear refusal" accepts any one of these messages.
const std::set<std::string> kLayoutMessages = {
    "This TIFF file stores its image in tiles. Only files whose image is stored in strips can be read.",
    "This TIFF file stores each colour in a separate plane. Only files with interleaved colour samples can "
    "be read.",
    "This TIFF file stores its bytes bit-reversed (FillOrder 2) and cannot be read.",
};

TEST(TiffCorpus, EachFileIsReadOrRefusedAsTheManifestSays) {
    const std::string dir = CorpusDir();
    if (!std::filesystem::exists(dir + "/MANIFEST.md")) VORDA_SKIP_MISSING("no corpus at " << dir);
    const std::vector<ManifestRow> rows = ReadManifest(dir + "/MANIFEST.md");
    // Guards against a manifest that parses to few or no rows, which would let the loop pass
    // without testing much.
    ASSERT_GE(rows.size(), 40u);
    const bool libtiff = HaveTiffinfo();
    auto m = std::make_unique<Model>();
    ASSERT_TRUE(AllocateModel(*m));
    int reads = 0, compared = 0;
    TempDir scratch;
    for (const ManifestRow& row : rows) {
        const std::string path = dir + "/" + row.file;
        for (ImageKind kind : {ImageKind::Radiograph, ImageKind::Optical}) {
            const std::string want = Expected(row, kind);
            SCOPED_TRACE(row.file + (kind == ImageKind::Radiograph ? " as radiograph" : " as optical"));
            // One model serves all files, so the images of the previous read are freed and the
            // state cleared first; otherwise the checks after a refusal could meet leftovers.
            FreeImages(*m);
            ClearModel(*m);
            FakeUi ui;
            const int result = ReadTiffPath(*m, ui, kind, path);
            if (want == "read") {
                ++reads;
                EXPECT_EQ(result, 1);
                // The text after << is evaluated only when the check fails, so at(0) is not
                // reached with an empty list.
                EXPECT_TRUE(ui.messages.empty()) << ui.messages.at(0).text;
                Decoded d;
                // Tiled files and those with separate colour planes go through tiffcp first, so
                // their bytes arrive in the row order the comparisons index by.
                const bool viaStrips = Field(row.what, "tiles") > 0 || Field(row.what, "planar") == 2;
                // A file that cannot be decoded here skips the pixel comparison but has already
                // been counted as a read, so the totals at the end disagree if tiffinfo is
                // installed.
                if (!libtiff || !DecodeWithLibtiff(path, viaStrips, scratch.file("strips.tif"), d)) continue;
                ++compared;
                if (kind == ImageKind::Radiograph)
                    ExpectRadiograph(d, *m->pCurRadiograph);
                else
                    ExpectOptical(d, Field(row.what, "photo"), *m->pCurOptical);
                continue;
            }
            EXPECT_EQ(result, 0);
            ASSERT_EQ(ui.messages.size(), 1u);
            // A refusal libtiff shares names the file on a second line.
            const std::string& whole = ui.messages[0].text;
            // Only the first line is compared with the manifest. Without a line break, find gives
            // npos and the whole message is kept.
            const std::string text = whole.substr(0, whole.find('\n'));
            if (text.size() != whole.size()) {
                // The extra two characters cover the colon and space after the file name.
                EXPECT_EQ(whole.substr(text.size() + 1, row.file.size() + 2), row.file + ": ");
            }
            // A quoted entry must match exactly once its quotes are removed. An outcome word that
            // none of the branches knows ends in the last one and fails.
            if (want.size() > 2 && want.front() == '"')
                EXPECT_EQ(text, want.substr(1, want.size() - 2));
            else if (want == "clear refusal")
                EXPECT_TRUE(kLayoutMessages.count(text)) << text;
            else
                EXPECT_EQ(want, "any refusal");
            // A refused file must leave no trace in the model, whichever slot it was meant for.
            EXPECT_EQ(m->pCurSection->nRadiographs, 0);
            EXPECT_TRUE(m->pCurRadiograph->hBitmap.empty());
            EXPECT_TRUE(m->pCurOptical->hBitmap.empty());
        }
    }
    RecordProperty("reads", reads);
    // Counts both slots, so one file can add two reads.
    EXPECT_GE(reads, 50);
    // The skip comes last so that outcomes and messages are still checked on a system without
    // tiffinfo.
    if (!libtiff) VORDA_SKIP_MISSING("tiffinfo (libtiff-tools) not installed: pixels not compared");
    EXPECT_EQ(compared, reads);
}

}  // namespace
