// Mutated TIFF files (truncations, bit flips, random offsets and counts)
// fed to both slots of the reader: each read either succeeds with a whole
// image or refuses with one message and holds no image memory. Run under
// the sanitizer build this also checks for overflows, leaks and undefined
// behaviour.
#include <gtest/gtest.h>

#include <filesystem>
#include <memory>
#include <random>

#include "input/tiff_reader.h"
#include "platform/fake/fake_ui.h"
#include "test_support.h"
#include "tiff_builder.h"

using namespace tiffbuild;

namespace {

// Gathers the well-formed files that the mutations start from: grey and RGB, 8 and 16 bits,
// upright and lying, one strip and two. The built images are always there, so the list is never
// empty and the test can index it by remainder.
std::vector<std::vector<uint8_t>> Seeds() {
    std::vector<std::vector<uint8_t>> seeds;
    std::vector<uint8_t> grey(2 * 24 * 10);
    for (std::size_t i = 0; i < grey.size(); ++i) grey[i] = uint8_t(i * 37 + (i >> 3));
    seeds.push_back(Image(24, 10, 16, 1, grey).bytes());
    // 378 bytes fill both 9 x 14 and 14 x 9 pixels of three bytes, so one buffer serves the
    // upright and the lying image.
    std::vector<uint8_t> rgb(3 * 9 * 14);
    for (std::size_t i = 0; i < rgb.size(); ++i) rgb[i] = uint8_t(i * 11);
    seeds.push_back(Image(9, 14, 8, 3, rgb).bytes());  // upright
    seeds.push_back(Image(14, 9, 8, 3, rgb).bytes());  // lying
    // Six bytes a pixel for 6 x 5 pixels make 180 bytes, which the two strips below share as 90
    // and 90. Two items do not fit in an entry's value field, so this seed also has offset arrays
    // for the mutations to hit.
    std::vector<uint8_t> rgb16(6 * 6 * 5, 0x81);
    Tiff multi = Image(6, 5, 16, 3, rgb16);
    *Find(multi, 273) = {273, kLong, 2, 0, Le32Array({Tiff::kPixelOffset, Tiff::kPixelOffset + 90})};
    *Find(multi, 279) = {279, kLong, 2, 0, Le32Array({90, 90})};
    seeds.push_back(multi.bytes());
    // Small third-party files, when the corpus is there.
    const std::string dir = CorpusDir();
    for (const char* name : {"pillow__16bit.cropped.tif", "image-tiff__seq-3c-8b-multistrip-8743c999.tiff",
                             "pillow__ifd_tag_type.tiff", "rgb-3c-16b.LE.tiff"}) {
        std::vector<uint8_t> b = ReadBytes(dir + "/" + name);
        if (!b.empty() && b.size() < 200000) seeds.push_back(std::move(b));
    }
    return seeds;
}

// Offsets of the directory entries' count and value fields, for mutations
// that aim at them.
std::vector<std::size_t> EntryFields(const std::vector<uint8_t>& b) {
    std::vector<std::size_t> at;
    // The directory offset lies in bytes 4 to 7; a shorter file has none to follow.
    if (b.size() < 8) return at;
    const uint32_t ifd = uint32_t(b[4]) | uint32_t(b[5]) << 8 | uint32_t(b[6]) << 16 | uint32_t(b[7]) << 24;
    // The sum is taken in 64 bits because an offset near 2^32 would wrap to a small number and
    // pass the check.
    if (uint64_t(ifd) + 2 > b.size()) return at;
    const int n = b[ifd] | b[ifd + 1] << 8;
    // Stops at the first entry that does not fit whole, so four bytes can be written at every
    // offset returned.
    for (int e = 0; e < n && ifd + 2 + 12 * (e + 1) <= b.size(); ++e) {
        at.push_back(ifd + 2 + 12 * e + 4);
        at.push_back(ifd + 2 + 12 * e + 8);
    }
    return at;
}

// Damages a copy of the seed in one to four rounds of a single kind. Because the kind stays the
// same, truncation never mixes with the others, and the field offsets, found once before the first
// round, stay inside the file.
std::vector<uint8_t> Mutate(const std::vector<uint8_t>& seed, std::mt19937& rng) {
    std::vector<uint8_t> b = seed;
    auto pick = [&](std::size_t n) { return std::size_t(rng() % std::max<std::size_t>(n, 1)); };
    const std::vector<std::size_t> fields = EntryFields(b);
    const int kind = int(rng() % 6);
    const int rounds = 1 + int(rng() % 4);
    // A truncation may leave no bytes at all; the later rounds then have nothing to index.
    for (int k = 0; k < rounds && !b.empty(); ++k) {
        switch (kind) {
            case 0:  // truncate
                b.resize(pick(b.size()));
                break;
            case 1:  // flip bits
                b[pick(b.size())] ^= uint8_t(1u << (rng() % 8));
                break;
            case 2:  // a random 32-bit word over a count or value field
            case 3: {
                if (fields.empty()) break;
                const std::size_t at = fields[pick(fields.size())];
                static const uint32_t special[] = {0,           1,           2,          0x7FFF,
                                                   0x8000,      0xFFFF,      0x10000,    0x7FFFFFFF,
                                                   0x80000000u, 0xFFFFFFFFu, 0xFFFFFFF0u};
                // Half of the words are limits where signed, 16-bit or 32-bit arithmetic turns
                // over; the others are offsets inside the file or up to 15 bytes past its end.
                const uint32_t v =
                    rng() % 2 ? special[pick(std::size(special))] : uint32_t(rng() % (b.size() + 16));
                Set32(b, at, kind == 2 ? v : uint32_t(rng()));
                break;
            }
            case 4:  // the directory offset or the entry count
                if (b.size() >= 8) {
                    if (rng() % 2) {
                        Set32(b, 4, uint32_t(rng() % (b.size() + 8)));
                    } else if (!fields.empty()) {
                        // The first field is the count of entry 0, at directory + 2 + 4, so six
                        // bytes back is the directory's own entry count.
                        const std::size_t count = fields[0] - 6;
                        b[count] = uint8_t(rng());
                        b[count + 1] = uint8_t(rng());
                    }
                }
                break;
            default:  // random bytes anywhere
                for (int i = 0; i < 8; ++i) b[pick(b.size())] = uint8_t(rng());
                break;
        }
    }
    return b;
}

TEST(TiffFuzz, MutatedFilesAreReadWholeOrRefusedCleanly) {
    auto m = std::make_unique<Model>();
    ASSERT_TRUE(AllocateModel(*m));
    ClearModel(*m);
    TempDir dir;
    const std::string path = dir.file("fuzz.tif");
    const auto seeds = Seeds();
    // The generator's sequence is set by the C++ standard, so with the same seeds a failing file
    // number leads to the same bytes again.
    std::mt19937 rng(20261218);
    int accepted = 0, refused = 0;
    const int kFiles = 3000;
    for (int n = 0; n < kFiles; ++n) {
        const std::vector<uint8_t> file = Mutate(seeds[std::size_t(n) % seeds.size()], rng);
        WriteBytes(path, file);
        for (ImageKind kind : {ImageKind::Radiograph, ImageKind::Optical}) {
            SCOPED_TRACE(testing::Message()
                         << "file " << n << (kind == ImageKind::Optical ? " optical" : ""));
            // What New leaves, without clearing the whole (large) model each time.
            m->pCurSection->nRadiographs = 0;
            // Without this reset an image accepted from an earlier file could still be in a slot
            // and be taken for memory that a refusal holds.
            m->pCurSection->szFileName[0] = '\0';
            *m->pCurRadiograph = RadiographImage{};
            *m->pCurOptical = OpticalImage{};
            FakeUi ui;
            const int result = ReadTiffPath(*m, ui, kind, path);
            if (result == 1) {
                ++accepted;
                ASSERT_TRUE(ui.messages.empty());
                if (kind == ImageKind::Radiograph) {
                    const RadiographImage& r = *m->pCurRadiograph;
                    ASSERT_EQ(r.pSamples.size(), std::size_t(r.nWidth) * std::size_t(r.nHeight));
                    ASSERT_EQ(r.hBitmap.bits.size(), r.pSamples.size());
                    ASSERT_EQ(m->pCurSection->nRadiographs, 1);
                } else {
                    const OpticalImage& o = *m->pCurOptical;
                    ASSERT_LE(o.nHeight, 8192);
                    // The bitmap has one item per pixel and no row padding, so its size is exactly
                    // width times height.
                    ASSERT_EQ(o.hBitmap.bits.size(), std::size_t(o.nWidth) * std::size_t(o.nHeight));
                }
            } else {
                ++refused;
                ASSERT_EQ(result, 0);
                ASSERT_EQ(ui.messages.size(), 1u);
                if (kind == ImageKind::Radiograph) {
                    ASSERT_EQ(m->pCurSection->nRadiographs, 0);
                    ASSERT_TRUE(m->pCurRadiograph->pSamples.empty());
                    ASSERT_TRUE(m->pCurRadiograph->hBitmap.empty());
                } else {
                    ASSERT_TRUE(m->pCurOptical->pPixels.empty());
                    ASSERT_TRUE(m->pCurOptical->hBitmap.empty());
                }
            }
        }
    }
    RecordProperty("accepted", accepted);
    RecordProperty("refused", refused);
    // Both outcomes must be well represented, or the mutations test nothing.
    EXPECT_GT(accepted, kFiles / 10);
    // Each file is read once per slot, so the two counts add up to 6000 reads; more than 300 must
    // be accepted and more than 1500 refused.
    EXPECT_GT(refused, kFiles / 2);
}

}  // namespace
