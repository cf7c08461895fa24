/*
 * Decodes a PNG or JPEG held in memory into one pixel buffer, then hands it out row by row, as
 * 16-bit grey for a radiograph or upright RGB for a photograph. Decode checks that the content
 * matches the format given and runs DecodePng or DecodeJpeg, which read the header, refuse
 * unsuitable or oversized images before taking pixel memory, and fill pixels_. It must succeed
 * before the row methods give anything, as they depend on the buffer, channels_ and orientation_
 * it leaves. Library errors come back by longjmp, and a failed decode releases the buffer and
 * leaves its cause in reason.
 */
#include "input/photo_reader.h"

#include <jpeglib.h>
// After jpeglib.h, which it needs.
#include <jerror.h>
#include <png.h>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>

#include "input/file_bytes.h"
#include "input/tiff_library.h"

namespace {

// The pixel limits are those of the TIFF reader's libtiff path.
constexpr uint32_t kMaxSide = uint32_t(1) << 24;
// Deflate decodes one byte to at most 1032; a Huffman-coded JPEG spends at
// least a bit on each 8 x 8 block, a few hundred to about 1400 output
// bytes a byte with the coarsest sampling. With a margin.
constexpr uint64_t kPngRatio = 1100;
constexpr uint64_t kJpegRatio = 2048;
// Keeps the ratio test from refusing tiny files: a PNG with 1000 bytes of image data may claim
// (1000 + 1024) * 1100 = 2226400 bytes.
constexpr uint64_t kRatioSlack = 1024;
// A progressive JPEG of many scans takes long to decode for nothing.
constexpr int kMaxJpegScans = 256;
constexpr long kMaxJpegWorkMemory = 1L << 30;

// Big-endian, as PNG writes its chunk lengths. The casts come before the shifts because a byte of
// 0x80 or more, promoted to int, would be shifted into the sign bit.
uint32_t Be32(const uint8_t* p) {
    return uint32_t(p[0]) << 24 | uint32_t(p[1]) << 16 | uint32_t(p[2]) << 8 | p[3];
}

// The bytes of all IDAT chunks; the walk stops at IEND or where the file ends.
uint64_t PngImageDataBytes(const uint8_t* b, std::size_t n) {
    uint64_t total = 0;
    // Starts behind the 8-byte signature; a chunk takes 12 bytes besides its data: length, type
    // and checksum.
    for (std::size_t at = 8; at + 12 <= n;) {
        const uint64_t length = Be32(b + at);
        // A chunk that claims more than the file holds counts with the bytes present: at offset 41
        // of a 500-byte file, at most 500 - 41 - 12 = 447. The claim alone therefore cannot raise
        // the limit CheckSize derives from this sum.
        if (std::memcmp(b + at + 4, "IDAT", 4) == 0) total += std::min<uint64_t>(length, n - at - 12);
        if (std::memcmp(b + at + 4, "IEND", 4) == 0) break;
        if (length > n - at - 12) break;
        at += std::size_t(length) + 12;
    }
    return total;
}

// Whether every chunk but the image data fits in the file: libpng takes a
// chunk's memory for its claimed length before reading it.
bool PngChunksFit(const uint8_t* b, std::size_t n) {
    // Only the length and type are read here, so 8 bytes are enough to look at a chunk, even one
    // cut off before its checksum.
    for (std::size_t at = 8; at + 8 <= n;) {
        const uint64_t length = Be32(b + at);
        const bool data = std::memcmp(b + at + 4, "IDAT", 4) == 0;
        if (length > n - at - 8) return data;  // image data cut short: libpng says so as it reads
        if (std::memcmp(b + at + 4, "IEND", 4) == 0) break;
        // May step past the end when just the checksum is cut off; the loop condition then ends
        // the walk, and the file passes on to libpng.
        at += std::size_t(length) + 12;
    }
    return true;
}

// libpng reports through these; the error handler leaves by longjmp to the
// setjmp of the call that was running.
struct PngSource {
    const uint8_t* data;
    std::size_t size;
    std::size_t at;
    char message[96];
};

// Feeds libpng from memory. `at` never passes `size`, so the subtraction cannot wrap; png_error
// does not return, so the copy runs only when the bytes are there.
void PngRead(png_structp png, png_bytep out, png_size_t bytes) {
    auto* s = static_cast<PngSource*>(png_get_io_ptr(png));
    if (bytes > s->size - s->at) png_error(png, "the file ends inside its image data");
    std::memcpy(out, s->data + s->at, bytes);
    s->at += bytes;
}

// The text is copied before the jump because libpng may have built it in a stack buffer that is
// gone afterwards. libpng requires that an error handler does not return.
void PngError(png_structp png, png_const_charp message) {
    auto* s = static_cast<PngSource*>(png_get_error_ptr(png));
    std::snprintf(s->message, sizeof s->message, "%s", message ? message : "");
    png_longjmp(png, 1);
}

// Warnings are dropped: libpng carries on after them, and without a handler it would print them to
// stderr.
void PngWarning(png_structp, png_const_charp) {}

// libjpeg knows only the jpeg_error_mgr; the handlers cast that pointer back to the whole struct,
// so `mgr` must stay the first member.
struct JpegError {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    bool damaged;
    char message[JMSG_LENGTH_MAX];
};

void JpegExit(j_common_ptr c) {
    auto* e = reinterpret_cast<JpegError*>(c->err);
    c->err->format_message(c, e->message);
    std::longjmp(e->jump, 1);
}

// Warnings are damaged data ("Premature end of JPEG file"), whose rows
// libjpeg would invent; trace messages are not.
void JpegMessage(j_common_ptr c, int level) {
    // libjpeg passes level -1 for a warning and 0 or more for trace. Only the first warning is
    // kept, as later ones tend to follow from it; DecodeJpeg polls `damaged` between rows.
    auto* e = reinterpret_cast<JpegError*>(c->err);
    if (level >= 0 || e->damaged) return;
    e->damaged = true;
    c->err->format_message(c, e->message);
}

// libjpeg calls this while it works, also inside jpeg_start_decompress, which takes in all scans
// of a progressive file before the first row comes out. A check in the row loop would come too
// late.
void JpegProgress(j_common_ptr c) {
    auto* d = reinterpret_cast<j_decompress_ptr>(c);
    if (d->input_scan_number > kMaxJpegScans) {
        auto* e = reinterpret_cast<JpegError*>(c->err);
        std::snprintf(e->message, sizeof e->message, "it has more than %d scans", kMaxJpegScans);
        std::longjmp(e->jump, 1);
    }
}

const char* JpegColourName(J_COLOR_SPACE s, int components) {
    switch (s) {
        case JCS_GRAYSCALE:
            return "grey";
        case JCS_CMYK:
            return "CMYK";
        case JCS_YCCK:
            return "YCCK";
        default:
            return components == 3 ? "colour" : "unusual";
    }
}

}  // namespace

// Goes by the last extension in any case, so "core.1.JPG" is a JPEG. The content is not looked at
// here; Decode compares it with the format later.
PhotoFormat PhotoFormatOfName(std::string_view fileName) {
    const std::size_t dot = fileName.rfind('.');
    if (dot == std::string_view::npos) return PhotoFormat::None;
    const std::string ext = LowerAscii(std::string(fileName.substr(dot)));
    if (ext == ".png") return PhotoFormat::Png;
    if (ext == ".jpg" || ext == ".jpeg") return PhotoFormat::Jpeg;
    return PhotoFormat::None;
}

// Walks the first directory of a TIFF structure for the orientation tag. Offsets count from `t`,
// the byte order mark. Anything malformed, missing or outside 1 to 8 gives 1, the stored order, so
// a bad tag never fails a photograph.
int ExifOrientation(const uint8_t* t, std::size_t tn) {
    if (tn < 8) return 1;
    const bool big = t[0] == 'M' && t[1] == 'M';
    if (!big && !(t[0] == 'I' && t[1] == 'I')) return 1;
    auto u16 = [&](std::size_t o) {
        return big ? uint32_t(t[o]) << 8 | t[o + 1] : uint32_t(t[o + 1]) << 8 | t[o];
    };
    auto u32 = [&](std::size_t o) {
        return big ? uint32_t(u16(o)) << 16 | u16(o + 2) : uint32_t(u16(o + 2)) << 16 | u16(o);
    };
    if (u16(2) != 42) return 1;
    const uint32_t ifd = u32(4);
    // The directory cannot lie inside the 8-byte header, and its 2-byte entry count must fit in
    // the data.
    if (ifd < 8 || ifd > tn - 2) return 1;
    const uint32_t entries = u16(ifd);
    for (uint32_t e = 0; e < entries; ++e) {
        // Entries are 12 bytes each after the count: with the directory at 8, entry 0 starts at 10
        // and its value at 18. The sum is 64-bit so that a large offset cannot wrap past the check
        // below.
        const uint64_t p = uint64_t(ifd) + 2 + uint64_t(e) * 12;
        if (p + 12 > tn) return 1;
        if (u16(std::size_t(p)) != 0x0112) continue;
        if (u16(std::size_t(p) + 2) != 3) return 1;  // SHORT
        // A SHORT sits in the first two bytes of the 4-byte value field in either byte order, so
        // it is read as 16 bits.
        const uint32_t v = u16(std::size_t(p) + 8);
        return v >= 1 && v <= 8 ? int(v) : 1;
    }
    return 1;
}

// Finds the Exif segment by walking the markers from behind the two-byte start marker. Gives 1
// when there is none or the segments do not add up.
int JpegExifOrientation(const uint8_t* b, std::size_t n) {
    if (!IsJpeg(b, n)) return 1;
    // Segments up to the first scan; each step moves on by at least two bytes.
    for (std::size_t at = 2; at + 4 <= n;) {
        if (b[at] != 0xFF) return 1;
        const uint8_t marker = b[at + 1];
        if (marker == 0xFF) {  // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA || marker == 0xD9) return 1;
        const std::size_t length = std::size_t(b[at + 2]) << 8 | b[at + 3];
        // The length counts its own two bytes but not the marker's, hence the minimum of 2, and
        // the step of length + 2 below.
        if (length < 2 || length > n - at - 2) return 1;
        const uint8_t* seg = b + at + 4;
        const std::size_t segBytes = length - 2;
        // 14 bytes are the 6-byte identifier and the 8-byte TIFF header. Other data, such as XMP,
        // shares this marker, so a segment without the identifier is passed over.
        if (marker == 0xE1 && segBytes >= 14 && std::memcmp(seg, "Exif\0\0", 6) == 0)
            return ExifOrientation(seg + 6, segBytes - 6);
        at += length + 2;
    }
    return 1;
}

PhotoDecoder::PhotoDecoder(const uint8_t* data, std::size_t size, PhotoFormat format, std::string name)
    : data_(data), size_(size), format_(format), name_(std::move(name)) {}

// Judges the header's claims before pixel memory is allocated. Both limits, on size and on the
// ratio of claimed to compressed bytes, set noMemory as a failed allocation does; an empty image
// does not.
bool PhotoDecoder::CheckSize(bool radiograph, uint64_t storedPixels, uint64_t decodedBytes,
                             uint64_t compressedBytes, uint64_t ratio, bool& noMemory) {
    if (storedWidth_ == 0 || storedLength_ == 0) {
        reason = "it holds no image";
        return false;
    }
    if (storedWidth_ > kMaxSide || storedLength_ > kMaxSide ||
        storedPixels > (radiograph ? kMaxRadiographPixels : kMaxPhotographPixels)) {
        noMemory = true;
        reason = "the image would need " + Megabytes(radiograph ? storedPixels * 9 : storedPixels * 6) +
                 " of memory";
        return false;
    }
    if (decodedBytes > (compressedBytes + kRatioSlack) * ratio) {
        noMemory = true;
        reason = "its " + std::to_string(compressedBytes) + " bytes of compressed data claim " +
                 Megabytes(decodedBytes) + " of image";
        return false;
    }
    return true;
}

bool PhotoDecoder::DecodePng(bool radiograph, bool& noMemory) {
    // Must come before libpng reads anything, since libpng allocates by a chunk's claimed length.
    if (!PngChunksFit(data_, size_)) {
        reason = "its data is damaged or cut short";
        return false;
    }
    PngSource src{data_, size_, 0, {}};
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &src, PngError, PngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        reason = "libpng could not start";
        return false;
    }
    // Set before the jump, read after it: volatile.
    volatile bool ok = false;
    if (setjmp(png_jmpbuf(png)) == 0) {
        png_set_read_fn(png, &src, PngRead);
        // Replaces libpng's default limit of a million pixels a side; a larger side fails in
        // png_read_info, before CheckSize sees it.
        png_set_user_limits(png, kMaxSide, kMaxSide);
        png_set_chunk_malloc_max(png, png_alloc_size_t(8) << 20);
        png_read_info(png, info);
        storedWidth_ = png_get_image_width(png, info);
        storedLength_ = png_get_image_height(png, info);
        const int depth = png_get_bit_depth(png, info);
        const int type = png_get_color_type(png, info);
        // A palette type carries the colour bit too, so it is not grey here and is refused for a
        // radiograph.
        const bool grey = (type & PNG_COLOR_MASK_COLOR) == 0;
        const bool palette = type == PNG_COLOR_TYPE_PALETTE;
        colour_ = std::to_string(depth) + "-bit " +
                  (palette ? "palette"
                   : grey  ? "grey"
                           : "RGB") +
                  ((type & PNG_COLOR_MASK_ALPHA) ? " with alpha" : "") + " PNG";
        described_ = true;
        const uint64_t pixels = uint64_t(storedWidth_) * storedLength_;
        // The row size before any conversion, as that is what the compressed data unpacks to: 1000
        // pixels of 1 bit are 125 bytes.
        const uint64_t storedBytes = (uint64_t(png_get_rowbytes(png, info))) * storedLength_;
        if (radiograph && !grey) {
            reason = "a radiograph needs one grey sample per pixel";
        } else if (CheckSize(radiograph, pixels, storedBytes, PngImageDataBytes(data_, size_), kPngRatio,
                             noMemory)) {
            // The conversions must be requested before png_read_update_info, which fixes the row
            // layout. Expanding a palette can add an alpha channel from its transparency, so alpha
            // is stripped for palettes too.
            if (palette) png_set_palette_to_rgb(png);
            if (grey && depth < 8) png_set_expand_gray_1_2_4_to_8(png);
            png_set_strip_alpha(png);
            if (radiograph) {
                sixteen_ = depth == 16;
                channels_ = sixteen_ ? 2 : 1;
                eightBit = !sixteen_;
            } else {
                png_set_strip_16(png);  // the high byte, as the TIFF reader shows 16-bit samples
                if (grey) png_set_gray_to_rgb(png);
                channels_ = 3;
            }
            const int passes = png_set_interlace_handling(png);
            png_read_update_info(png, info);
            const std::size_t rowBytes = std::size_t(storedWidth_) * std::size_t(channels_);
            // The buffer is laid out by rowBytes, so libpng's own row size must agree or it would
            // write past a row: 1000 pixels are 2000 bytes in 16-bit grey and 3000 in RGB.
            if (png_get_rowbytes(png, info) != rowBytes) {
                reason = "its samples cannot be read";
            } else if (!pixels_.allocateZeroed(rowBytes * storedLength_)) {
                noMemory = true;
                reason = "the image would need " + Megabytes(rowBytes * storedLength_) + " of memory";
            } else {
                // An interlaced image takes seven passes, each filling in some of the pixels, so
                // every pass must be given the same rows again.
                for (int pass = 0; pass < passes; ++pass)
                    for (uint32_t y = 0; y < storedLength_; ++y)
                        png_read_row(png, pixels_.data() + std::size_t(y) * rowBytes, nullptr);
                png_read_end(png, info);
                // An eXIf chunk may come before or after the image data.
                png_uint_32 exifBytes = 0;
                png_bytep exif = nullptr;
                // Unlike a JPEG segment, the chunk starts directly with the TIFF header, with no
                // identifier to skip.
                if (!radiograph && png_get_eXIf_1(png, info, &exifBytes, &exif) && exif)
                    orientation_ = ExifOrientation(exif, exifBytes);
                // Set only after png_read_end, so an error behind the last row also discards the
                // pixels.
                ok = true;
            }
        }
    } else if (std::strstr(src.message, "memory")) {  // libpng's "Insufficient memory" and the like
        noMemory = true;
        reason = "libpng could not have the memory it needs";
    } else {
        reason = src.message[0] ? std::string("its data is damaged or cut short (") + src.message + ")"
                                : std::string("its data is damaged or cut short");
    }
    // Reached both normally and after a jump, so libpng's memory is freed on either path.
    png_destroy_read_struct(&png, &info, nullptr);
    if (!ok) pixels_.release();
    return ok;
}

bool PhotoDecoder::DecodeJpeg(bool radiograph, bool& noMemory) {
    // A radiograph's rows are its detector's; only a photograph is turned upright.
    orientation_ = radiograph ? 1 : JpegExifOrientation(data_, size_);
    jpeg_decompress_struct c{};
    JpegError err{};
    c.err = jpeg_std_error(&err.mgr);
    err.mgr.error_exit = JpegExit;
    err.mgr.emit_message = JpegMessage;
    jpeg_progress_mgr progress{};
    progress.progress_monitor = JpegProgress;
    volatile bool ok = false;
    // Tells the cleanup whether jpeg_create_decompress finished, since that call can itself jump
    // out.
    volatile bool created = false;
    if (setjmp(err.jump) == 0) {
        jpeg_create_decompress(&c);
        created = true;
        // Has to follow jpeg_create_decompress, which clears the struct except for its error
        // pointer and client data, and sets up `mem`.
        c.progress = &progress;
        c.mem->max_memory_to_use = kMaxJpegWorkMemory;
        jpeg_mem_src(&c, data_, static_cast<unsigned long>(size_));
        jpeg_read_header(&c, TRUE);
        storedWidth_ = c.image_width;
        storedLength_ = c.image_height;
        const bool grey = c.jpeg_color_space == JCS_GRAYSCALE;
        colour_ = std::string("8-bit ") + JpegColourName(c.jpeg_color_space, c.num_components) +
                  (c.progressive_mode ? " progressive JPEG" : " JPEG");
        described_ = true;
        channels_ = radiograph ? 1 : 3;
        const uint64_t pixels = uint64_t(storedWidth_) * storedLength_;
        if (c.data_precision != 8) {
            reason = "its samples are not of 8 bits";
        } else if (c.arith_code) {
            reason = "arithmetic-coded JPEG cannot be read";
        } else if (radiograph && !grey) {
            reason = "a radiograph needs one grey sample per pixel";
        } else if (!grey && c.num_components != 3) {
            reason = "a photograph needs grey or colour (YCbCr or RGB) samples";
        } else if (CheckSize(radiograph, pixels, pixels * uint64_t(channels_), size_, kJpegRatio, noMemory)) {
            c.out_color_space = radiograph ? JCS_GRAYSCALE : JCS_RGB;
            eightBit = radiograph;
            const std::size_t rowBytes = std::size_t(storedWidth_) * std::size_t(channels_);
            // Needs no zeroing, unlike a buffer that may be kept partly written: unless each row
            // was decoded, it is released below.
            if (!pixels_.allocate(rowBytes * storedLength_)) {
                noMemory = true;
                reason = "the image would need " + Megabytes(rowBytes * storedLength_) + " of memory";
            } else {
                jpeg_start_decompress(&c);
                if (c.output_width != storedWidth_ || c.output_height != storedLength_ ||
                    c.output_components != channels_) {
                    reason = "its samples cannot be read";
                } else {
                    while (c.output_scanline < c.output_height && !err.damaged) {
                        JSAMPROW row = pixels_.data() + std::size_t(c.output_scanline) * rowBytes;
                        if (jpeg_read_scanlines(&c, &row, 1) != 1) break;
                    }
                    // libjpeg treats finishing before the last row as an error, so it is called
                    // only after a full read. It can still raise a warning while reading to the
                    // end marker, which is why `damaged` is tested again after it.
                    if (c.output_scanline == c.output_height && !err.damaged) jpeg_finish_decompress(&c);
                    if (err.damaged)
                        reason = std::string("its data is damaged or cut short (") + err.message + ")";
                    else if (c.output_scanline != c.output_height)
                        reason = "its data is damaged or cut short";
                    else
                        ok = true;
                }
            }
        }
    } else if (err.mgr.msg_code == JERR_OUT_OF_MEMORY) {
        noMemory = true;
        reason = "libjpeg could not have the memory it needs";
    } else {
        reason = std::string("its data is damaged or cut short (") + err.message + ")";
    }
    if (created) jpeg_destroy_decompress(&c);
    if (!ok) pixels_.release();
    return ok;
}

bool PhotoDecoder::Decode(bool radiograph, bool& noMemory) {
    noMemory = false;
    const bool png = format_ == PhotoFormat::Png;
    if (!(png ? IsPng(data_, size_) : IsJpeg(data_, size_))) {
        const std::size_t dot = name_.rfind('.');
        const std::string ext = dot == std::string::npos ? std::string() : name_.substr(dot);
        // Tells a misnamed file from an unknown one: TIFF content under a .jpg name gives "TIFF
        // data in a file named .jpg".
        const char* kind = IsTiff(data_, size_)   ? "TIFF"
                           : IsPng(data_, size_)  ? "PNG"
                           : IsJpeg(data_, size_) ? "JPEG"
                                                  : nullptr;
        reason = kind ? std::string(kind) + " data in a file named " + ext
                      : std::string(png ? "not a PNG file" : "not a JPEG file");
        return false;
    }
    if (!(png ? DecodePng(radiograph, noMemory) : DecodeJpeg(radiograph, noMemory))) return false;
    // Orientations 5 to 8 swap the axes: 4000 x 3000 stored with orientation 6 is shown as 3000 x
    // 4000.
    const bool turned = orientation_ >= 5;
    width = turned ? storedLength_ : storedWidth_;
    length = turned ? storedWidth_ : storedLength_;
    row_ = 0;
    return true;
}

std::string PhotoDecoder::Describe() const {
    return colour_ + ", " + std::to_string(storedWidth_) + " \u00d7 " + std::to_string(storedLength_);
}

// The description is included only once the header was read; before that its size and colour would
// mean nothing.
std::string PhotoDecoder::Explanation() const {
    if (!described_) return name_ + ": " + reason;
    return name_ + ": " + Describe() + " \u2014 " + reason;
}

// Writes 2 * width bytes, each sample low byte first. Needs a decode for a radiograph, which
// leaves one or two bytes per pixel. An 8-bit sample fills both bytes, so 255 becomes 65535 and
// the full range is kept. False after the last row.
bool PhotoDecoder::NextGreyRow(uint8_t* out) {
    if (row_ >= length || pixels_.empty()) return false;
    const std::size_t rowBytes = std::size_t(storedWidth_) * std::size_t(channels_);
    const uint8_t* in = pixels_.data() + std::size_t(row_) * rowBytes;
    ++row_;
    if (sixteen_) {
        for (uint32_t i = 0; i < width; ++i) {  // PNG stores 16-bit samples big-endian
            out[2 * i] = in[2 * i + 1];
            out[2 * i + 1] = in[2 * i];
        }
        return true;
    }
    for (uint32_t i = 0; i < width; ++i) {
        out[2 * i] = in[i];
        out[2 * i + 1] = in[i];  // v * 257
    }
    return true;
}

// Writes 3 * width bytes of the next upright row; needs a decode for a photograph. Turning happens
// here, row by row, so no second full-size buffer is needed.
bool PhotoDecoder::NextRgbRow(uint8_t* out) {
    if (row_ >= length || pixels_.empty()) return false;
    const uint32_t y = row_++;
    const std::size_t stride = std::size_t(storedWidth_) * 3;
    const uint8_t* p = pixels_.data();
    // The stored pixel shown at (x, y): orientations 5 to 8 swap rows and
    // columns; each flips its own axes.
    const int o = orientation_;
    const bool turned = o >= 5;
    const bool flipCol = o == 2 || o == 3 || o == 7 || o == 8;
    const bool flipRow = o == 3 || o == 4 || o == 6 || o == 7;
    if (!turned) {
        const uint32_t sr = flipRow ? storedLength_ - 1 - y : y;
        const uint8_t* in = p + std::size_t(sr) * stride;
        if (!flipCol) {
            std::memcpy(out, in, stride);
            return true;
        }
        for (uint32_t x = 0; x < width; ++x) std::memcpy(out + 3 * x, in + 3 * std::size_t(width - 1 - x), 3);
        return true;
    }
    // A shown row is a stored column here. With 4 x 3 stored and orientation 6, the shown pixel
    // (0, 0) has sc = 0 and sr = 3 - 1 - 0 = 2: the stored bottom left corner becomes the top
    // left.
    const uint32_t sc = flipCol ? storedWidth_ - 1 - y : y;
    for (uint32_t x = 0; x < width; ++x) {
        const uint32_t sr = flipRow ? storedLength_ - 1 - x : x;
        std::memcpy(out + 3 * x, p + std::size_t(sr) * stride + 3 * std::size_t(sc), 3);
    }
    return true;
}
