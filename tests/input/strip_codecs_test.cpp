// LZW and Deflate strips decoded by our own decoders give libtiff's rows
// byte for byte; damaged strips are refused, never read past.
#include "input/strip_codecs.h"

#include <gtest/gtest.h>
#include <libdeflate.h>
#include <tiffio.h>

#include <cstring>
#include <memory>
#include <vector>

#include "input/file_bytes.h"
#include "input/tiff_library.h"
#include "input/tiff_reader.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"

namespace {

// Checks the LZW and Deflate strip decoders against libtiff, on files that libtiff writes and on
// strips made by hand. A layout fixes the size, depth, byte order and compression of a test image;
// its samples are generated from it, written to a temporary file and read back once with our
// decoders and once with libtiff's. Single strips also go straight to the decoders, because
// reading whole files cannot show whether a strip was handed over to libtiff. Damaged strips must
// be refused at each of these levels and by the full radiograph reader.
struct Layout {
    uint16_t compression, predictor;
    uint32_t rowsPerStrip, width, rows;
    uint16_t bits;
    bool bigEndian;
};

// Runs, a ramp and noise, so that strings are long and short and a strip
// of 64 rows outgrows the LZW table more than once.
std::vector<uint16_t> Samples(const Layout& l) {
    std::vector<uint16_t> v(std::size_t(l.width) * l.rows);
    // The seed is fixed and just width, rows and bits enter the values, so layouts that differ in
    // compression, strips or byte order hold the same image.
    uint32_t s = 0x9E3779B9u;
    for (std::size_t k = 0; k < v.size(); ++k) {
        s = s * 1664525u + 1013904223u;
        const std::size_t x = k % l.width;
        // The first third of a row is constant, the second a ramp and the last noise from the
        // generator's upper 16 bits. In 8-bit images the constant 1234 becomes 210.
        const uint32_t value = x < l.width / 3 ? 1234 : x < 2 * l.width / 3 ? uint32_t(x * 7) : s >> 16;
        v[k] = uint16_t(l.bits == 8 ? value & 0xFF : value);
    }
    return v;
}

// Written by libtiff; raw[s] set, holds strip s as written instead.
void WriteTiff(const std::string& path, const Layout& l, const std::vector<uint16_t>& v,
               const std::vector<std::vector<uint8_t>>& raw = {}) {
    // The second letter forces the file's byte order, whatever the host's is.
    TIFF* t = TIFFOpen(path.c_str(), l.bigEndian ? "wb" : "wl");
    ASSERT_NE(t, nullptr);
    TIFFSetField(t, TIFFTAG_IMAGEWIDTH, l.width);
    TIFFSetField(t, TIFFTAG_IMAGELENGTH, l.rows);
    TIFFSetField(t, TIFFTAG_BITSPERSAMPLE, l.bits);
    TIFFSetField(t, TIFFTAG_SAMPLESPERPIXEL, 1);
    TIFFSetField(t, TIFFTAG_PHOTOMETRIC, PHOTOMETRIC_MINISBLACK);
    TIFFSetField(t, TIFFTAG_COMPRESSION, l.compression);
    // The predictor tag belongs to the LZW and Deflate codecs, so it can be set only after the
    // compression and is left out for uncompressed files, where 1 is meant.
    if (l.predictor != 1) TIFFSetField(t, TIFFTAG_PREDICTOR, l.predictor);
    TIFFSetField(t, TIFFTAG_ROWSPERSTRIP, l.rowsPerStrip);
    const std::size_t rowBytes = std::size_t(l.width) * l.bits / 8;
    std::vector<uint8_t> bytes(rowBytes * l.rows);
    for (std::size_t k = 0; k < v.size(); ++k) {
        if (l.bits == 8)
            bytes[k] = uint8_t(v[k]);
        else
            std::memcpy(&bytes[2 * k], &v[k], 2);  // libtiff takes host order
    }
    // The last strip can be shorter: 37 rows in strips of 4 leave one row for strip 9.
    for (uint32_t r = 0, s = 0; r < l.rows; r += l.rowsPerStrip, ++s) {
        const std::size_t n = std::size_t(std::min(l.rowsPerStrip, l.rows - r)) * rowBytes;
        // Raw strips bypass libtiff's encoder, which is how damaged data gets into an otherwise
        // valid file.
        if (s < raw.size())
            ASSERT_GE(TIFFWriteRawStrip(t, s, const_cast<uint8_t*>(raw[s].data()), tmsize_t(raw[s].size())),
                      0);
        else
            ASSERT_GE(TIFFWriteEncodedStrip(t, s, bytes.data() + std::size_t(r) * rowBytes, tmsize_t(n)), 0);
    }
    // Closing writes the directory, so the file cannot be read before this.
    TIFFClose(t);
}

// All rows as GreyRows gives them, decoded by our decoders or by libtiff;
// empty when the file is refused.
std::vector<uint8_t> GreyRows(const std::string& path, bool own) {
    HeapArray<uint8_t> buffer;
    FileBytes file(buffer);
    if (file.LoadHead(path) != FileBytes::Result::Ok) return {};
    LibraryTiff t(file, "strips.tif");
    // Chosen before any row is decoded; the rest of the path is the same for both decoders, so a
    // difference in the rows comes from them.
    t.ownDecoders = own;
    bool noMemory = false;
    if (!t.Open() || !t.Suits(true, noMemory)) return {};
    // Two bytes a sample whatever the file's depth, since 8-bit samples come out widened.
    std::vector<uint8_t> out(std::size_t(t.width) * 2 * t.length);
    if (!t.GreyRows(t.length, out.data())) return {};
    return out;
}

// Each strip's file bytes, as libtiff reads them.
std::vector<std::vector<uint8_t>> RawStrips(const std::string& path) {
    std::vector<std::vector<uint8_t>> strips;
    TIFF* t = TIFFOpen(path.c_str(), "r");
    if (!t) return strips;
    for (uint32_t s = 0; s < TIFFNumberOfStrips(t); ++s) {
        std::vector<uint8_t> b(std::size_t(TIFFGetStrileByteCount(t, s)));
        // A strip that cannot be read stays in the list as an empty one, so that indexes still
        // match strip numbers.
        if (TIFFReadRawStrip(t, s, b.data(), tmsize_t(b.size())) != tmsize_t(b.size())) b.clear();
        strips.push_back(std::move(b));
    }
    TIFFClose(t);
    return strips;
}

StripResult Decode(uint16_t compression, const std::vector<uint8_t>& in, std::vector<uint8_t>& out,
                   std::size_t bytes) {
    // The buffer is kLzwSlack bytes longer than the strip, while the decoders are told the strip's
    // own size.
    out.assign(bytes + kLzwSlack, 0);
    if (compression == COMPRESSION_LZW) return DecodeLzwStrip(in.data(), in.size(), out.data(), bytes);
    // The unique_ptr frees the decompressor after the result has been returned, also when the
    // strip is refused.
    std::unique_ptr<libdeflate_decompressor, void (*)(libdeflate_decompressor*)> d(
        libdeflate_alloc_decompressor(), libdeflate_free_decompressor);
    return DecodeDeflateStrip(d.get(), in.data(), in.size(), out.data(), bytes);
}

// Two TIFF compression codes stand for the same zlib data, and both must reach the Deflate
// decoder.
constexpr uint16_t kLzw = COMPRESSION_LZW, kZip = COMPRESSION_ADOBE_DEFLATE, kOldZip = COMPRESSION_DEFLATE;

TEST(StripCodecs, EveryLayoutDecodesAsLibtiffDoes) {
    const Layout layouts[] = {
        {kLzw, 1, 4, 301, 37, 16, false},   // a last short strip
        {kLzw, 2, 1, 1, 9, 16, false},      // one sample a row
        {kLzw, 2, 64, 257, 130, 8, false},  // the table outgrown within a strip
        {kLzw, 1, 23, 1999, 23, 16, true},  // one strip, big-endian
        {kLzw, 2, 4, 333, 50, 16, true},    // differenced big-endian samples
        {kLzw, 1, 64, 4000, 64, 8, false},  // long strings
        {kZip, 1, 4, 301, 37, 16, false},  {kZip, 2, 64, 257, 130, 8, false},
        {kOldZip, 2, 1, 77, 5, 16, true},  {kZip, 1, 40, 1001, 40, 16, false},  // one strip
        {kZip, 2, 7, 3, 20, 8, false},
    };
    TempDir dir;
    for (const Layout& l : layouts) {
        SCOPED_TRACE(testing::Message() << "compression " << l.compression << " predictor " << l.predictor
                                        << ", " << l.rowsPerStrip << " rows a strip, " << l.width << " x "
                                        << l.rows << " x " << l.bits << (l.bigEndian ? " big-endian" : ""));
        const std::vector<uint16_t> v = Samples(l);
        const std::string path = dir.file("strips.tif");
        WriteTiff(path, l, v);
        const std::vector<uint8_t> ours = GreyRows(path, true), theirs = GreyRows(path, false);
        // Checked first because two refused reads would both be empty and compare equal.
        ASSERT_EQ(ours.size(), v.size() * 2);
        EXPECT_TRUE(ours == theirs);
        for (std::size_t k = 0; k < v.size(); ++k) {
            // An 8-bit sample is repeated in both bytes: 210 becomes 210 * 257 = 53970.
            const uint16_t want = l.bits == 8 ? uint16_t(v[k] * 257) : v[k];
            // The rows hold the low byte first, for big-endian files too.
            ASSERT_EQ(ours[2 * k] | ours[2 * k + 1] << 8, want) << "sample " << k;
        }
        // Every strip is decoded by our decoder, none left to libtiff.
        const std::vector<std::vector<uint8_t>> strips = RawStrips(path);
        // Rounded up: 37 rows at 4 a strip make (37 + 3) / 4 = 10 strips.
        ASSERT_EQ(strips.size(), (l.rows + l.rowsPerStrip - 1) / l.rowsPerStrip);
        for (std::size_t s = 0; s < strips.size(); ++s) {
            const std::size_t rows = std::min<std::size_t>(l.rowsPerStrip, l.rows - s * l.rowsPerStrip);
            std::vector<uint8_t> out;
            // Ok rules out Declined, which the comparison of rows above would not notice. The
            // predictor is not undone at this level, so the bytes themselves are not compared.
            EXPECT_EQ(Decode(l.compression, strips[s], out, rows * l.width * l.bits / 8), StripResult::Ok)
                << "strip " << s;
        }
    }
}

// A radiograph of several bands of rows, whose strips straddle the bands,
// reads through the whole reader as the same image uncompressed does.
TEST(StripCodecs, RadiographOfManyBandsReadsAsUncompressed) {
    TempDir dir;
    auto m = std::make_unique<Model>();
    AllocateModel(*m);
    auto read = [&](const Layout& l) {
        const std::string path = dir.file("bands.tif");
        WriteTiff(path, l, Samples(l));
        FreeImages(*m);
        ClearModel(*m);
        FakeUi ui;
        EXPECT_EQ(ReadTiffPath(*m, ui, ImageKind::Radiograph, path), 1);
        EXPECT_TRUE(ui.messages.empty());
        const RadiographImage& r = *m->pCurRadiograph;
        // Copied because the next read frees the model's images.
        std::vector<uint16_t> v(r.pSamples.data(), r.pSamples.data() + r.pSamples.size());
        // The maximum travels as an extra last element, so comparing the vectors compares it as
        // well.
        v.push_back(uint16_t(r.nMaxValue));
        return v;
    };
    const std::vector<uint16_t> plain = read({COMPRESSION_NONE, 1, 4500, 1000, 4500, 16, false});
    // 4500 rows of 1000 samples plus the maximum; a refused read fails here before it can serve as
    // the reference.
    ASSERT_EQ(plain.size(), 4500u * 1000 + 1);
    for (const Layout& l :
         {Layout{kLzw, 2, 3, 1000, 4500, 16, false}, Layout{kZip, 1, 3, 1000, 4500, 16, false},
          Layout{kZip, 2, 5, 1000, 4500, 16, true}}) {
        SCOPED_TRACE(testing::Message() << "compression " << l.compression << " predictor " << l.predictor);
        EXPECT_TRUE(read(l) == plain);
    }
}

// TIFF's LZW codes, 9 bits each, most significant bit first.
std::vector<uint8_t> Codes(std::initializer_list<uint32_t> codes) {
    std::vector<uint8_t> b;
    uint32_t acc = 0, bits = 0;
    for (uint32_t c : codes) {
        // Older bits shifted out at the top have already been written, so the overflow loses
        // nothing.
        acc = acc << 9 | c;
        bits += 9;
        while (bits >= 8) b.push_back(uint8_t(acc >> (bits -= 8)));
    }
    // The last byte is filled up with zero bits: 256 and 'a' give 80 18 40.
    if (bits) b.push_back(uint8_t(acc << (8 - bits)));
    return b;
}

std::vector<uint8_t> Zlib(std::size_t bytes) {
    std::vector<uint8_t> data(bytes);
    uint32_t s = 7;
    for (uint8_t& c : data) c = uint8_t((s = s * 1103515245u + 12345u) >> 24);
    std::unique_ptr<libdeflate_compressor, void (*)(libdeflate_compressor*)> c(libdeflate_alloc_compressor(6),
                                                                               libdeflate_free_compressor);
    std::vector<uint8_t> out(libdeflate_zlib_compress_bound(c.get(), bytes));
    // The bound covers the worst case, so compression always fits; the vector is then cut to the
    // bytes used.
    out.resize(libdeflate_zlib_compress(c.get(), data.data(), bytes, out.data(), out.size()));
    return out;
}

// Strips of 8 bytes (a row of four 16-bit samples) written as given.
TEST(StripCodecs, DamagedStripsAreRefused) {
    // 256 clears the table and 257 ends the strip, so the eight letters fill it exactly. This good
    // strip shows that the hand-made codes are right and the refusals below come from the damage.
    EXPECT_EQ(
        [&] {
            std::vector<uint8_t> out;
            return Decode(kLzw, Codes({256, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 257}), out, 8);
        }(),
        StripResult::Ok);
    // Ten codes are 90 bits, 12 bytes. The first 6 bytes hold the Clear, four letters and 3 bits
    // of the next, half of the strip.
    const std::vector<uint8_t> whole = Codes({256, 'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 257});
    struct Case {
        const char* what;
        uint16_t compression;
        std::vector<uint8_t> strip;
        StripResult result;
    };
    // After a Clear the first string made gets code 258. Following 'a' and 'b' it stands for "ab",
    // which gives 4 of the 8 bytes; 300 is far beyond it, and directly after the Clear 258 does
    // not exist yet.
    const Case cases[] = {
        {"ends before the strip is full", kLzw, Codes({256, 'a', 'b', 257}), StripResult::Damaged},
        {"runs out without an end", kLzw, Codes({256, 'a', 'b', 258}), StripResult::Damaged},
        {"a code past the table", kLzw, Codes({256, 'a', 'b', 300, 'c', 257}), StripResult::Damaged},
        {"the code being made after a Clear", kLzw, Codes({256, 258, 257}), StripResult::Damaged},
        {"no Clear first", kLzw, Codes({'a', 'b', 'c', 'd', 'e', 'f', 'g', 'h', 257}), StripResult::Damaged},
        {"cut short", kLzw, std::vector<uint8_t>(whole.begin(), whole.begin() + 6), StripResult::Damaged},
        {"empty", kLzw, {}, StripResult::Damaged},
        {"a zlib stream too short", kZip, Zlib(7), StripResult::Damaged},
        {"a zlib stream cut", kZip,
         [] {
             auto z = Zlib(8);
             // The three bytes come out of the four-byte checksum at the end, so the strip is
             // refused although its compressed data is complete.
             z.resize(z.size() - 3);
             return z;
         }(),
         StripResult::Damaged},
        {"no zlib stream", kZip, Codes({256, 'a', 257}), StripResult::Damaged},
    };
    TempDir dir;
    auto m = std::make_unique<Model>();
    AllocateModel(*m);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> out;
        EXPECT_EQ(Decode(c.compression, c.strip, out, 8), c.result);
        if (c.strip.empty()) continue;  // libtiff writes no empty strip
        // One row of four 16-bit samples a strip makes the 8 bytes; there are two strips, both
        // replaced by the damaged one.
        const Layout l{c.compression, 1, 1, 4, 2, 16, false};
        const std::string path = dir.file("damaged.tif");
        WriteTiff(path, l, Samples(l), {c.strip, c.strip});
        // Our decoders must not accept what libtiff refuses, nor the other way round.
        EXPECT_TRUE(GreyRows(path, true).empty());
        EXPECT_TRUE(GreyRows(path, false).empty());
        FreeImages(*m);
        ClearModel(*m);
        FakeUi ui;
        EXPECT_EQ(ReadTiffPath(*m, ui, ImageKind::Radiograph, path), 0);
        ASSERT_EQ(ui.messages.size(), 1u);
        // The file name opens the second line of the message, right after the line break.
        EXPECT_NE(ui.messages[0].text.find("\ndamaged.tif: "), std::string::npos) << ui.messages[0].text;
        EXPECT_NE(ui.messages[0].text.find("damaged or cut short"), std::string::npos) << ui.messages[0].text;
        EXPECT_TRUE(m->pCurRadiograph->pSamples.empty());
    }
}

// A stream longer than its strip is left to libtiff, which takes its first
// bytes; the reader gives libtiff's rows.
TEST(StripCodecs, LongerDeflateStreamIsLibtiffs) {
    const std::vector<uint8_t> z = Zlib(50);
    std::vector<uint8_t> out;
    // Fifty bytes do not fit a strip of 8. Declined differs from Damaged in that the strip is
    // passed on to libtiff instead of refused.
    EXPECT_EQ(Decode(kZip, z, out, 8), StripResult::Declined);
    TempDir dir;
    const Layout l{kZip, 1, 1, 4, 2, 16, false};
    const std::string path = dir.file("long.tif");
    WriteTiff(path, l, Samples(l), {z, z});
    const std::vector<uint8_t> theirs = GreyRows(path, false);
    EXPECT_EQ(GreyRows(path, true), theirs);
}

}  // namespace
