// PNG and JPEG section images, written here with libpng and libjpeg: each
// kind of file gives the image it holds (size and sample pixels) through the
// rules of the TIFF reader, or a two-line refusal that names the file and
// the reason; JPEGs are turned upright by their Exif orientation first.
#include "input/photo_reader.h"

#include <gtest/gtest.h>
#include <jpeglib.h>
#include <png.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>

#include "app/document.h"
#include "input/tiff_reader.h"
#include "platform/fake/fake_ui.h"
#include "render/text_boxes.h"
#include "test_support.h"
#include "tiff_builder.h"

namespace {

// Builds PNG, JPEG and Exif data in memory, feeds it to the section image reader and checks what
// lands in the model or the message box. The builders return byte vectors, and two helpers patch a
// PNG's size or shorten a file to make damaged input. The fixture's reading step resets messages
// and model, writes the bytes into a temporary folder and calls the reader, so one case does not
// see another's results. Photographs are judged by bitmap pixels, radiographs by 16-bit samples,
// refusals by the start of their text.
void PngToVector(png_structp png, png_bytep data, png_size_t n) {
    auto* out = static_cast<std::vector<uint8_t>*>(png_get_io_ptr(png));
    out->insert(out->end(), data, data + n);
}

// rows: height rows of width pixels of the colour type's samples, 16-bit
// ones big-endian as PNG stores them.
std::vector<uint8_t> Png(uint32_t width, uint32_t height, int colourType, int depth,
                         const std::vector<uint8_t>& pixels, bool interlaced = false,
                         const std::vector<uint8_t>& exif = {}) {
    std::vector<uint8_t> out;
    // No error handler is given and no setjmp is made, so a libpng error here ends the test
    // program; callers must pass a valid colour type and depth.
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    png_set_write_fn(png, &out, PngToVector, nullptr);
    png_set_IHDR(png, info, width, height, depth, colourType,
                 interlaced ? PNG_INTERLACE_ADAM7 : PNG_INTERLACE_NONE, PNG_COMPRESSION_TYPE_DEFAULT,
                 PNG_FILTER_TYPE_DEFAULT);
    if (colourType == PNG_COLOR_TYPE_PALETTE) {
        // Four entries, so the 8-bit samples of a palette image must stay within 0 to 3.
        png_color palette[4] = {{0, 0, 0}, {200, 10, 20}, {30, 220, 40}, {50, 60, 230}};
        png_set_PLTE(png, info, palette, 4);
    }
    // The eXIf chunk starts at the byte-order mark, so callers pass the Exif block without its
    // leading "Exif" and two zeros. Like the palette, it must be set before png_write_info, which
    // writes the chunks that precede the image.
    if (!exif.empty()) png_set_eXIf_1(png, info, png_uint_32(exif.size()), const_cast<uint8_t*>(exif.data()));
    png_write_info(png, info);
    // Taking the row length from the data serves any depth and channel count: 180 bytes over 10
    // rows give 18, six RGB pixels. The height must not be 0 and the rows must be complete.
    const std::size_t rowBytes = pixels.size() / height;
    std::vector<png_bytep> rows(height);
    for (uint32_t y = 0; y < height; ++y) rows[y] = const_cast<uint8_t*>(pixels.data()) + y * rowBytes;
    // png_write_image runs all seven Adam7 passes itself, which is why it needs a pointer to each
    // row up front.
    png_write_image(png, rows.data());
    png_write_end(png, nullptr);
    png_destroy_write_struct(&png, &info);
    return out;
}

// An Exif block holding IFD0 with the one Orientation entry.
std::vector<uint8_t> ExifBlock(int orientation, bool bigEndian) {
    // These six bytes belong to JPEG's APP1 segment. The TIFF header starts after them, and the
    // offsets inside the block count from there.
    std::vector<uint8_t> e = {'E', 'x', 'i', 'f', 0, 0};
    auto u16 = [&](uint16_t v) {
        if (bigEndian)
            e.insert(e.end(), {uint8_t(v >> 8), uint8_t(v)});
        else
            e.insert(e.end(), {uint8_t(v), uint8_t(v >> 8)});
    };
    auto u32 = [&](uint32_t v) {
        if (bigEndian) {
            // The half that goes first follows the byte order: 8 becomes 00 00 00 08 for MM and 08
            // 00 00 00 for II.
            u16(uint16_t(v >> 16));
            u16(uint16_t(v));
        } else {
            u16(uint16_t(v));
            u16(uint16_t(v >> 16));
        }
    };
    e.insert(e.end(),
             bigEndian ? std::initializer_list<uint8_t>{'M', 'M'} : std::initializer_list<uint8_t>{'I', 'I'});
    u16(42);
    // IFD0 begins 8 bytes after the byte-order mark, directly behind this header.
    u32(8);
    u16(2);                       // entries
    // An entry ahead of Orientation makes the reader step through the directory instead of taking
    // its first entry. Four characters fit the value field, so no offset is needed.
    u16(0x010F), u16(2), u32(4);  // Make, ASCII, in the value field
    e.insert(e.end(), {'C', 'a', 'm', 0});
    // A SHORT occupies the first two bytes of the four-byte value field in both byte orders; the
    // last zero pads the rest.
    u16(0x0112), u16(3), u32(1), u16(uint16_t(orientation)), u16(0);
    // No further directory follows. The whole block is 6 + 8 + 2 + 12 + 12 + 4 = 44 bytes.
    u32(0);
    return e;
}

// pixels: height rows of width RGB (or grey) bytes.
std::vector<uint8_t> Jpeg(uint32_t width, uint32_t height, int components, const std::vector<uint8_t>& pixels,
                          int orientation = 0, bool bigEndianExif = false) {
    jpeg_compress_struct c{};
    jpeg_error_mgr err{};
    // The error manager must be in place before jpeg_create_compress, which can already report
    // errors. The standard one exits the program on a fatal error.
    c.err = jpeg_std_error(&err);
    jpeg_create_compress(&c);
    unsigned char* buffer = nullptr;
    unsigned long size = 0;
    // With a null buffer the library allocates the output itself and updates both variables, so
    // they must live until compression has finished.
    jpeg_mem_dest(&c, &buffer, &size);
    c.image_width = width;
    c.image_height = height;
    c.input_components = components;
    // A component count other than 1 is taken as RGB, so callers pass 1 or 3.
    c.in_color_space = components == 1 ? JCS_GRAYSCALE : JCS_RGB;
    // The defaults depend on in_color_space, so it is set first; they also set a quality, so the
    // wanted one comes after.
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, 95, TRUE);
    jpeg_start_compress(&c, TRUE);
    if (orientation) {
        const std::vector<uint8_t> exif = ExifBlock(orientation, bigEndianExif);
        // Extra markers may be written only between jpeg_start_compress and the first scanline.
        // The block therefore follows the JFIF APP0 segment, which the damaged-block test relies
        // on to find it.
        jpeg_write_marker(&c, JPEG_APP0 + 1, exif.data(), unsigned(exif.size()));
    }
    // jpeg_write_scanlines advances next_scanline, which both ends the loop and picks the next
    // source row.
    while (c.next_scanline < height) {
        JSAMPROW row =
            const_cast<uint8_t*>(pixels.data()) + std::size_t(c.next_scanline) * width * components;
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    // The size is final only after jpeg_finish_compress. Destroying the compressor does not
    // release the memory destination's buffer, so it is copied here and freed by hand.
    std::vector<uint8_t> out(buffer, buffer + size);
    jpeg_destroy_compress(&c);
    std::free(buffer);
    return out;
}

// A flat colour in each quadrant: red top left, green top right, blue
// bottom left, white bottom right.
enum Corner : uint8_t { R, G, B, W };
// Red, green, blue, in the order of Corner, so that a Corner value is the row index here.
constexpr uint8_t kColours[4][3] = {{220, 20, 20}, {20, 200, 30}, {30, 30, 210}, {245, 245, 245}};
std::vector<uint8_t> Quadrants(uint32_t width, uint32_t height) {
    std::vector<uint8_t> p;
    for (uint32_t y = 0; y < height; ++y)
        for (uint32_t x = 0; x < width; ++x) {
            // The lower half adds 2 and the right half adds 1, giving a Corner value: in a 32 by
            // 48 image, row 47 and column 0 give 2, blue.
            const int q = (y >= height / 2 ? 2 : 0) + (x >= width / 2 ? 1 : 0);
            p.insert(p.end(), kColours[q], kColours[q] + 3);
        }
    return p;
}

// A different value at each position.
std::vector<uint8_t> Ramp(std::size_t n, uint8_t step = 7) {
    std::vector<uint8_t> v(n);
    // Up to 251 entries the second term is 0, and since 7 is odd the products differ modulo 256.
    // Entry 87 is 609 - 512 = 97.
    for (std::size_t i = 0; i < n; ++i) v[i] = uint8_t(i * step + i / 251);
    return v;
}

// Sets a PNG's size in its IHDR and the chunk's CRC to match.
std::vector<uint8_t> WithPngSize(std::vector<uint8_t> b, uint32_t width, uint32_t height) {
    for (int k = 0; k < 4; ++k) {
        // A PNG opens with an 8-byte signature, then IHDR's length and type, so the big-endian
        // width is at byte 16 and the height at 20.
        b[16 + k] = uint8_t(width >> (24 - 8 * k));
        b[20 + k] = uint8_t(height >> (24 - 8 * k));
    }
    // The CRC covers the type and the 13 data bytes, 17 from byte 12. It must be computed after
    // the size is changed, or the header would be refused for its checksum before its size
    // mattered.
    const uint32_t crc = uint32_t(crc32(0, b.data() + 12, 17));
    for (int k = 0; k < 4; ++k) b[29 + k] = uint8_t(crc >> (24 - 8 * k));
    return b;
}

std::vector<uint8_t> Cut(std::vector<uint8_t> b, std::size_t keep) {
    // The length must not exceed the file's, since resize would then pad with zeros instead of
    // cutting.
    b.resize(keep);
    return b;
}

// One model, folder and fake UI are kept for the length of a test, so checks made after a read
// look at the latest result.
class PhotoReaderTest : public ::testing::Test {
protected:
    void SetUp() override { m_ = NewClearedModel(); }
    int Read(ImageKind kind, const std::string& name, const std::vector<uint8_t>& bytes) {
        // A fresh UI drops the previous read's messages, so messages[0] belongs to this one.
        ui_ = FakeUi{};
        const std::string path = dir_.file(name);
        WriteBytes(path, bytes);
        // The previous read's images go before the model is cleared; otherwise a refused file
        // could appear to have left pixels behind.
        FreeImages(*m_);
        ClearModel(*m_);
        return ReadTiffPath(*m_, ui_, kind, path);
    }
    // Blue, green, red of bitmap row y, column x.
    std::array<int, 3> Pixel(int32_t y, int32_t x) const {
        // Rows lie DibStride bytes apart, which can exceed three bytes per pixel times the width
        // because bitmap rows are padded.
        const OpticalImage& o = *m_->pCurOptical;
        const uint8_t* p = o.pPixels.data() + std::size_t(y) * std::size_t(DibStride(o.nWidth)) + 3 * x;
        return {p[0], p[1], p[2]};
    }
    std::unique_ptr<Model> m_;
    TempDir dir_;
    FakeUi ui_;
};

TEST_F(PhotoReaderTest, EachKindOfFileGivesItsImageOrATwoLineRefusal) {
    const uint8_t grey8[] = {0, 50, 100, 150, 200, 250};
    // A case with a check expects success with the given size; one without expects a refusal
    // starting with the two given lines.
    struct Case {
        const char* what;
        ImageKind kind;
        const char* name;
        std::vector<uint8_t> bytes;
        // Read: the record's size and a check of its pixels; refused: the two lines
        // (the second up to its length, the rest being libpng's or libjpeg's words).
        int32_t width = 0, height = 0;
        std::function<void(const Model&)> check;
        const char* first = nullptr;
        const char* second = nullptr;
    };
    // The bitmap stores blue first; the order is reversed here so that expectations can be written
    // as red, green, blue.
    auto rgb = [](const Model& m, int32_t y, int32_t x) {
        const OpticalImage& o = *m.pCurOptical;
        const uint8_t* p = o.pPixels.data() + std::size_t(y) * std::size_t(DibStride(o.nWidth)) + 3 * x;
        return std::array<int, 3>{p[2], p[1], p[0]};
    };
    // Radiograph samples have no row padding, so the width alone is the row distance.
    auto sample = [](const Model& m, int32_t y, int32_t x) {
        const RadiographImage& r = *m.pCurRadiograph;
        return int(r.pSamples[std::size_t(y) * std::size_t(r.nWidth) + std::size_t(x)]);
    };
    const std::vector<uint8_t> rgbRamp = Ramp(3 * 6 * 10);
    std::vector<uint8_t> grey16(2 * 6 * 10);
    // Both bytes vary, so a swapped or dropped byte shows: pixel 8 holds 25 and 88, which is 25 *
    // 256 + 88 = 6488.
    for (std::size_t i = 0; i < grey16.size() / 2; ++i) {
        grey16[2 * i] = uint8_t(i * 3 + 1);  // high byte first
        grey16[2 * i + 1] = uint8_t(i * 11);
    }
    const std::vector<uint8_t> rgbPng = Png(6, 10, PNG_COLOR_TYPE_RGB, 8, rgbRamp);
    const std::vector<uint8_t> jpeg = Jpeg(32, 48, 3, Quadrants(32, 48));

    std::vector<Case> cases;
    cases.push_back(
        {"8-bit grey PNG photograph", ImageKind::Optical, "optical.png",
         Png(2, 3, PNG_COLOR_TYPE_GRAY, 8, {grey8, grey8 + 6}), 2, 3, [&](const Model& m) {
             // Row 1, column 1 is sample 3, 150. The file's row 2 holds 200 and 250, yet black is
             // expected there.
             EXPECT_EQ(rgb(m, 1, 1), (std::array<int, 3>{150, 150, 150}));
             EXPECT_EQ(rgb(m, 2, 1), (std::array<int, 3>{0, 0, 0}));  // an odd last row stays black
         }});
    cases.push_back({"16-bit grey PNG photograph shows the high byte", ImageKind::Optical, "optical.png",
                     Png(6, 10, PNG_COLOR_TYPE_GRAY, 16, grey16), 6, 10, [&](const Model& m) {
                         EXPECT_EQ(rgb(m, 1, 2), (std::array<int, 3>{25, 25, 25}));  // pixel 8: 8 * 3 + 1
                     }});
    cases.push_back(
        {"8-bit RGB PNG photograph", ImageKind::Optical, "optical.png", rgbPng, 6, 10, [&](const Model& m) {
             // Pixel 4 * 6 + 5 = 29 starts at byte 87, so the expected colour is 97, 104, 111.
             const std::size_t k = 3 * (4 * 6 + 5);
             EXPECT_EQ(rgb(m, 4, 5), (std::array<int, 3>{rgbRamp[k], rgbRamp[k + 1], rgbRamp[k + 2]}));
         }});
    cases.push_back(
        {"interlaced RGB PNG", ImageKind::Optical, "OPTICAL.PNG",
         Png(6, 10, PNG_COLOR_TYPE_RGB, 8, rgbRamp, true), 6, 10, [&](const Model& m) {
             // Row 9 is odd, and Adam7 delivers odd rows only in its seventh pass, so this pixel
             // is right only if the passes are all read. The capital letters in the name must not
             // matter either.
             const std::size_t k = 3 * (9 * 6 + 3);
             EXPECT_EQ(rgb(m, 9, 3), (std::array<int, 3>{rgbRamp[k], rgbRamp[k + 1], rgbRamp[k + 2]}));
         }});
    {
        // 16-bit RGBA, lying: 4 wide, 2 long; the alpha is dropped, the
        // high bytes shown, the image turned a quarter counter-clockwise.
        std::vector<uint8_t> px;
        // The low bytes 1, 2 and 3 must not show up in the result, and the alpha of 0 would wipe
        // out the colour if it were blended in.
        for (int i = 0; i < 8; ++i)
            px.insert(px.end(), {uint8_t(10 * i), 1, uint8_t(100 + i), 2, 7, 3, 0, 0});
        cases.push_back({"16-bit RGB PNG with alpha, lying", ImageKind::Optical, "optical.png",
                         Png(4, 2, PNG_COLOR_TYPE_RGB_ALPHA, 16, px), 2, 4, [&](const Model& m) {
                             // File row 1, column 3 (pixel 7) lands at bitmap row 4 - 1 - 3, column 1.
                             EXPECT_EQ(rgb(m, 0, 1), (std::array<int, 3>{70, 107, 7}));
                         }});
    }
    cases.push_back({"palette PNG photograph", ImageKind::Optical, "optical.png",
                     Png(2, 2, PNG_COLOR_TYPE_PALETTE, 8, {0, 1, 2, 3}), 2, 2, [&](const Model& m) {
                         // Row 1, column 0 holds index 2, the third palette entry.
                         EXPECT_EQ(rgb(m, 1, 0), (std::array<int, 3>{30, 220, 40}));
                     }});
    // A radiograph is turned a quarter counter-clockwise, so a file 6 wide and 10 long becomes 10
    // wide and 6 high.
    cases.push_back({"16-bit grey PNG radiograph", ImageKind::Radiograph, "radiograph.png",
                     Png(6, 10, PNG_COLOR_TYPE_GRAY, 16, grey16), 10, 6, [&](const Model& m) {
                         // File row 1, sample 2 (pixel 8) at bitmap row 6 - 1 - 2, column 1.
                         EXPECT_EQ(sample(m, 3, 1), 25 * 256 + 88);
                         EXPECT_EQ(m.pCurRadiograph->bWidenedFrom8Bit, 0);
                     }});
    cases.push_back({"8-bit grey PNG radiograph is widened", ImageKind::Radiograph, "radiograph.png",
                     Png(2, 3, PNG_COLOR_TYPE_GRAY, 8, {grey8, grey8 + 6}), 3, 2, [&](const Model& m) {
                         // Multiplying by 257 repeats the byte in both halves, so 0 stays 0 and
                         // 255 would become 65535; here 250 becomes 64250.
                         EXPECT_EQ(sample(m, 0, 2), 250 * 257);  // file row 2, sample 1
                         EXPECT_EQ(sample(m, 1, 0), 0);          // the widened samples are not offset-binary
                         EXPECT_EQ(m.pCurRadiograph->bWidenedFrom8Bit, 1);
                     }});
    cases.push_back(
        {"RGB PNG as radiograph", ImageKind::Radiograph, "radiograph.png", rgbPng, 0, 0, nullptr,
         "Expected 1 Sample per Pixel for Radiograph file",
         "radiograph.png: 8-bit RGB PNG, 6 \u00d7 10 \u2014 a radiograph needs one grey sample per pixel"});
    // The last 30 bytes include the 12-byte IEND chunk and the end of the image data. The header
    // stays whole, so the refusal can still give the kind and size.
    cases.push_back({"PNG cut short", ImageKind::Optical, "optical.png", Cut(rgbPng, rgbPng.size() - 30), 0,
                     0, nullptr, "Error reading image file",
                     "optical.png: 8-bit RGB PNG, 6 \u00d7 10 \u2014 its data is damaged or cut short"});
    // Just the header is changed, so the file stays tiny while claiming 1,600,000,000 pixels. The
    // comparison stops before the reason.
    cases.push_back({"PNG claiming 40000 x 40000 pixels", ImageKind::Optical, "optical.png",
                     WithPngSize(rgbPng, 40000, 40000), 0, 0, nullptr, "Could not allocate memory",
                     "optical.png: 8-bit RGB PNG, 40000 \u00d7 40000 \u2014 its "});
    cases.push_back(
        {"PNG too large for a radiograph", ImageKind::Radiograph, "radiograph.png",
         WithPngSize(Png(2, 3, PNG_COLOR_TYPE_GRAY, 8, {grey8, grey8 + 6}), 20000, 20000), 0, 0, nullptr,
         "Could not allocate memory",
         "radiograph.png: 8-bit grey PNG, 20000 \u00d7 20000 \u2014 the image would need 3434 MB of memory"});
    // The content decides what the file is, not its name; the second line states both.
    cases.push_back({"TIFF data named .png", ImageKind::Optical, "optical.png",
                     tiffbuild::Image(2, 2, 8, 3, std::vector<uint8_t>(12, 9)).bytes(), 0, 0, nullptr,
                     "Error reading image file", "optical.png: TIFF data in a file named .png"});
    cases.push_back({"JPEG data named .png", ImageKind::Optical, "optical.png", jpeg, 0, 0, nullptr,
                     "Error reading image file", "optical.png: JPEG data in a file named .png"});
    // Under a .tif name the first line is the version message, whereas the same bytes named .png
    // give the general reading error.
    cases.push_back({"JPEG data named .tif", ImageKind::Optical, "optical.tif", jpeg, 0, 0, nullptr,
                     "This file was not version 4.2", "optical.tif: JPEG data in a file named .tif"});
    cases.push_back({"PNG data named .tif", ImageKind::Radiograph, "radiograph.tif", rgbPng, 0, 0, nullptr,
                     "This file was not version 4.2", "radiograph.tif: PNG data in a file named .tif"});
    cases.push_back(
        {"JPEG photograph", ImageKind::Optical, "optical.jpeg", jpeg, 32, 48, [&](const Model& m) {
             // The bottom right pixel of the 32 by 48 image lies in the white quadrant.
             const auto p = rgb(m, 47, 31);  // white, within JPEG's error
             for (int c = 0; c < 3; ++c) EXPECT_NEAR(p[std::size_t(c)], 245, 12);
         }});
    cases.push_back({"grey JPEG radiograph is widened", ImageKind::Radiograph, "radiograph.jpg",
                     Jpeg(8, 16, 1, std::vector<uint8_t>(8 * 16, 120)), 16, 8, [&](const Model& m) {
                         // The image is one flat grey, so any position will do; two grey levels of
                         // JPEG error are allowed, scaled by the widening.
                         EXPECT_NEAR(sample(m, 3, 5), 120 * 257, 2 * 257);
                         EXPECT_EQ(m.pCurRadiograph->bWidenedFrom8Bit, 1);
                     }});
    cases.push_back({"JPEG cut short", ImageKind::Optical, "optical.jpg", Cut(jpeg, jpeg.size() - 40), 0, 0,
                     nullptr, "Error reading image file",
                     "optical.jpg: 8-bit colour JPEG, 32 \u00d7 48 \u2014 its data is damaged or cut short"});
    // Forty bytes hold the start marker, the 18-byte APP0 segment and part of what follows, but no
    // frame header, so the message can give neither kind nor size.
    cases.push_back({"JPEG header alone", ImageKind::Optical, "optical.jpg", Cut(jpeg, 40), 0, 0, nullptr,
                     "Error reading image file", "optical.jpg: its data is damaged or cut short"});

    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const int ok = Read(c.kind, c.name, c.bytes);
        const bool radiograph = c.kind == ImageKind::Radiograph;
        if (c.check) {
            ASSERT_EQ(ok, 1);
            // The streamed text is evaluated only when the assertion fails, so messages[0] is not
            // touched while the list is empty.
            ASSERT_TRUE(ui_.messages.empty()) << ui_.messages[0].text;
            const int32_t w = radiograph ? m_->pCurRadiograph->nWidth : m_->pCurOptical->nWidth;
            const int32_t h = radiograph ? m_->pCurRadiograph->nHeight : m_->pCurOptical->nHeight;
            EXPECT_EQ(w, c.width);
            EXPECT_EQ(h, c.height);
            EXPECT_FALSE(radiograph ? m_->pCurRadiograph->hBitmap.empty() : m_->pCurOptical->hBitmap.empty());
            c.check(*m_);
            continue;
        }
        EXPECT_EQ(ok, 0);
        ASSERT_EQ(ui_.messages.size(), 1u);
        const std::string& text = ui_.messages[0].text;
        // Just this prefix is compared, which leaves room for the library's own wording after it.
        const std::string expected = std::string(c.first) + "\n" + c.second;
        EXPECT_EQ(text.substr(0, expected.size()), expected);
        // A refusal must leave both records empty, whichever kind of image was asked for.
        EXPECT_TRUE(m_->pCurRadiograph->pSamples.empty());
        EXPECT_TRUE(m_->pCurOptical->pPixels.empty());
        EXPECT_EQ(m_->pCurSection->nRadiographs, 0);
    }
}

// Each Exif orientation, of a JPEG's APP1 block or a PNG's eXIf chunk, shows
// the photograph upright before the reader's own rules: a lying result is
// turned a quarter counter-clockwise. Both a lying and an upright file, so
// that no orientation equals leaving the file as it is for both.
TEST_F(PhotoReaderTest, ExifOrientationTurnsThePhotographUpright) {
    // Which stored corner each orientation shows at its top left, top
    // right, bottom left and bottom right (the Exif definitions).
    const Corner shown[9][4] = {
        {},           {R, G, B, W}, {G, R, W, B}, {W, B, G, R}, {B, W, R, G},
        {R, B, G, W}, {B, R, W, G}, {W, G, B, R}, {G, W, R, B},
    };
    for (const bool lyingFile : {false, true}) {
        const uint32_t w = lyingFile ? 48 : 32, h = lyingFile ? 32 : 48;
        for (int k = 0; k < 16; ++k) {
            // The first eight rounds are JPEG and the next eight PNG, both with orientations 1 to
            // 8: k = 13 is a PNG with orientation 6.
            const int o = k % 8 + 1;
            const bool png = k >= 8;
            SCOPED_TRACE(std::string(png ? "PNG, " : "JPEG, ") +
                         (lyingFile ? "lying, orientation " : "upright, orientation ") + std::to_string(o));
            // Even orientations are written big-endian and odd ones little-endian, so both byte
            // orders are read from both formats.
            const std::vector<uint8_t> exif = ExifBlock(o, o % 2 == 0);
            const std::vector<uint8_t> file =
                png ? Png(w, h, PNG_COLOR_TYPE_RGB, 8, Quadrants(w, h), false, {exif.begin() + 6, exif.end()})
                    : Jpeg(w, h, 3, Quadrants(w, h), o, o % 2 == 0);
            ASSERT_EQ(Read(ImageKind::Optical, png ? "optical.png" : "optical.jpg", file), 1);
            ASSERT_TRUE(ui_.messages.empty());
            const OpticalImage& img = *m_->pCurOptical;
            // Whatever the file's shape and orientation, the result stands upright at 32 by 48.
            ASSERT_EQ(img.nWidth, 32);
            ASSERT_EQ(img.nHeight, 48);
            // Orientations 5 to 8 swap width and height, so the shown image lies when exactly one
            // of the two holds: a lying file with orientation 6 is shown upright and needs no
            // further turn.
            const bool lyingShown = lyingFile != (o >= 5);
            // A lying file with orientation 1 shows R, G, B, W; after the quarter turn the
            // bitmap's corners are G, W, R, B.
            const Corner* s = shown[o];
            // The quarter turn puts the shown top right at the bitmap's top left.
            const Corner expect[4] = {lyingShown ? s[1] : s[0], lyingShown ? s[3] : s[1],
                                      lyingShown ? s[0] : s[2], lyingShown ? s[2] : s[3]};
            const int32_t ys[4] = {0, 0, 47, 47}, xs[4] = {0, 31, 0, 31};
            for (int q = 0; q < 4; ++q) {
                const auto p = Pixel(ys[q], xs[q]);
                // Pixel gives blue first and kColours red first, hence 2 - c. PNG is lossless and
                // must match exactly; JPEG may be off by 24.
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(p[std::size_t(2 - c)], kColours[expect[q]][c], png ? 0 : 24)
                        << "corner " << q;
            }
        }
    }
}

// Starts from a valid file with orientation 6, so that a result of 1 for the altered copies comes
// from the alteration.
TEST(JpegExif, DamagedOrMissingBlocksGiveOrientationOne) {
    const std::vector<uint8_t> good = Jpeg(8, 8, 1, std::vector<uint8_t>(64, 9), 6);
    EXPECT_EQ(JpegExifOrientation(good.data(), good.size()), 6);
    const std::vector<uint8_t> none = Jpeg(8, 8, 1, std::vector<uint8_t>(64, 9));
    EXPECT_EQ(JpegExifOrientation(none.data(), none.size()), 1);
    // Cut anywhere inside the Exif block, the file gives 1 without reading past its end.
    for (std::size_t n = 0; n < 60; ++n) {
        // The copy holds just n bytes, so a read past the cut leaves it instead of finding the
        // rest of the good file. The orientation value starts at byte 60, beyond the longest cut.
        std::vector<uint8_t> cut(good.begin(), good.begin() + std::ptrdiff_t(n));
        const int o = JpegExifOrientation(cut.data(), cut.size());
        EXPECT_TRUE(o == 1 || o == 6) << n;
    }
    std::vector<uint8_t> bad = good;
    // IFD0's offset (after FFD8, the APP0, the APP1 header and "Exif") pointing past the block.
    const std::size_t app1 = 2 + 2 + (std::size_t(good[4]) << 8 | good[5]);
    // APP0's length of 16 counts its own two bytes, so APP1 starts at 2 + 2 + 16 = 20. The patches
    // below depend on this position.
    ASSERT_EQ(bad[app1 + 1], 0xE1);
    // Bytes 34 to 37 become the largest 32-bit offset, which would also catch a bounds check whose
    // sum wraps round.
    for (int k = 4; k < 8; ++k) bad[app1 + 4 + 6 + std::size_t(k)] = 0xFF;
    EXPECT_EQ(JpegExifOrientation(bad.data(), bad.size()), 1);
    // An orientation outside 1 to 8.
    bad = good;
    // Past the 8-byte header, the entry count, the 12-byte Make entry and Orientation's tag, type
    // and count lies byte 60. The block is little-endian, so this low byte turns 6 into 9.
    bad[app1 + 4 + 6 + 8 + 2 + 12 + 8] = 9;
    EXPECT_EQ(JpegExifOrientation(bad.data(), bad.size()), 1);
}

// The information box notes an 8-bit radiograph in its second row's last cell.
TEST_F(PhotoReaderTest, InformationBoxNotesAWidenedRadiograph) {
    const uint8_t grey8[] = {0, 50, 100, 150, 200, 250};
    ASSERT_EQ(
        Read(ImageKind::Radiograph, "radiograph.png", Png(2, 3, PNG_COLOR_TYPE_GRAY, 8, {grey8, grey8 + 6})),
        1);
    EXPECT_EQ(InfoBlockCells(*m_)[1][3], "8-bit radiograph, widened to 16 bit");
    std::vector<uint8_t> grey16(12, 3);
    // Reading a 16-bit file into the same model shows that the note goes away again.
    ASSERT_EQ(Read(ImageKind::Radiograph, "radiograph.png", Png(2, 3, PNG_COLOR_TYPE_GRAY, 16, grey16)), 1);
    EXPECT_EQ(InfoBlockCells(*m_)[1][3], "");
}

// The folder's photograph: optical.tif before a PNG or JPEG; its radiograph:
// radiograph.tif, then radiograph.png, then the first *.raw.
TEST(SectionFolderFiles, TiffComesFirstThenPngThenJpegOrRaw) {
    // An empty radiograph name means that neither radiograph.tif nor radiograph.png is expected.
    struct Case {
        std::vector<const char*> names;
        const char* radiograph;
        const char* optical;
    };
    const Case cases[] = {
        {{"optical.jpg", "optical.tif", "radiograph.png", "radiograph.tif", "a.raw"},
         "radiograph.tif",
         "optical.tif"},
        {{"Optical.JPEG", "radiograph.png", "a.raw"}, "radiograph.png", "Optical.JPEG"},
        {{"optical.jpg", "optical.png", "a.raw"}, "", "optical.png"},
        {{"optical.jpeg", "optical.jpg"}, "", "optical.jpg"},
    };
    for (const Case& c : cases) {
        TempDir dir;
        // One byte is no valid image, so the choice has to rest on the names.
        for (const char* n : c.names) WriteBytes(dir.file(n), {1});
        const SectionFolderFiles f = FindSectionFiles(dir.path());
        EXPECT_EQ(f.radiographTif, *c.radiograph ? dir.file(c.radiograph) : "") << c.names[0];
        EXPECT_EQ(f.optical, dir.file(c.optical)) << c.names[0];
        // The raw file is expected whenever it is present, even beside a radiograph.tif or .png.
        // The string_view makes find compare text, not pointers.
        EXPECT_EQ(f.raw.empty(),
                  std::find(c.names.begin(), c.names.end(), std::string_view("a.raw")) == c.names.end());
    }
}

}  // namespace
