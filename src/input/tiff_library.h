// TIFF files outside the hand-written reader's subset, decoded by libtiff
// from a FileBytes: read through its buffer and the file, never mapped, with
// libtiff's messages kept from stderr and its allocations bounded.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "input/file_bytes.h"

struct tiff;
struct libdeflate_decompressor;

// The largest images a read allows: a radiograph takes about 9 bytes a
// pixel in memory; a photograph is halved, but every file pixel is decoded.
constexpr uint64_t kMaxRadiographPixels = uint64_t(1) << 27;
constexpr uint64_t kMaxPhotographPixels = uint64_t(1) << 31;

// The signatures of the image files a section may hold, at the start of
// the n bytes at b.
inline bool IsTiff(const uint8_t* b, std::size_t n) {
    return n >= 4 && ((b[0] == 'I' && b[1] == 'I' && (b[2] == 42 || b[2] == 43) && b[3] == 0) ||
                      (b[0] == 'M' && b[1] == 'M' && b[2] == 0 && (b[3] == 42 || b[3] == 43)));
}
inline bool IsPng(const uint8_t* b, std::size_t n) {
    return n >= 8 && std::memcmp(b, "\x89PNG\r\n\x1a\n", 8) == 0;
}
inline bool IsJpeg(const uint8_t* b, std::size_t n) {
    return n >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF;
}

// A byte count in whole megabytes, rounded up ("12 MB").
inline std::string Megabytes(uint64_t bytes) {
    return std::to_string((bytes + (1u << 20) - 1) >> 20) + " MB";
}

class LibraryTiff {
public:
    LibraryTiff(FileBytes& file, std::string name);
    LibraryTiff(const LibraryTiff&) = delete;
    LibraryTiff& operator=(const LibraryTiff&) = delete;
    ~LibraryTiff();

    // Opens the first directory. False, with the reason, when libtiff
    // cannot (or the bytes are no TIFF at all).
    bool Open();
    // Whether the samples suit a radiograph (one grey sample of 8 or 16
    // bits, or a 32-bit float) or a photograph (one, three or four samples of 8 or 16 bits),
    // and whether the image stays within the sizes the reader allows before
    // anything is allocated. False with the reason; noMemory is set when the
    // image or one of its strips would need more memory than it may have or
    // than its compressed bytes can hold.
    bool Suits(bool radiograph, bool& noMemory);

    uint32_t width = 0, length = 0;
    bool eightBit = false;
    // 32-bit float samples are scaled from their range to 0 ... 65535:
    // ScanFloatRange reads every row once to find it.
    bool floating = false;
    bool ScanFloatRange();
    // The next file row (rows come in file order): as width little-endian
    // 16-bit grey samples (8-bit ones times 257), or as width red, green,
    // blue bytes (16-bit samples give their high byte). False, with the
    // reason, when the row cannot be decoded.
    bool NextGreyRow(uint8_t* out);
    bool NextRgbRow(uint8_t* out);
    // The next n grey rows as NextGreyRow gives them, 2 x width bytes
    // apart. Compressed strips are decoded on several threads, each with a
    // libtiff handle of its own, when there are enough of them.
    bool GreyRows(uint32_t n, uint8_t* out);
    // The same, where the rows may instead be left in a buffer of the
    // reader's own: `rows` then points at them, valid until the next call.
    // The rows after them are decoded meanwhile, maybe into out: the caller
    // keeps out, unused, until it asks for those rows or reads no more.
    bool GreyRows(uint32_t n, uint8_t* out, const uint8_t*& rows);
    // Decodes the rows not yet read, so that damage anywhere refuses the file.
    bool ReadRemainingRows();

    // "name: LZW-compressed 8-bit grey, 1200 x 14980 - reason", the second
    // line of a refusal.
    std::string Explanation() const;
    std::string reason;

    // Whether LZW and Deflate strips of one grey sample may be decoded by
    // the decoders of strip_codecs.h (libtiff decodes what they decline);
    // set before the first row is read.
    bool ownDecoders = true;

    // Reported by libtiff's handlers.
    bool failed = false;
    bool corrupt = false;

private:
    bool NextRow();
    bool StartWorkers();
    bool DecodeStripRows(uint32_t strip, uint32_t first, uint32_t n, uint8_t* out);
    bool DecodeOwnStrip(uint32_t strip, std::size_t bytes, uint8_t* to, bool& declined);
    bool DecodeRows(uint32_t first, uint32_t n, uint8_t* out, bool behind);
    bool WaitAhead();
    bool GreyRows(uint32_t n, uint8_t* out, const uint8_t*& rows, bool lend);
    bool LoadBand(uint32_t band);
    std::string Describe() const;

    FileBytes& file_;
    std::string name_;
    tiff* tif_ = nullptr;
    uint64_t position_ = 0;
    uint16_t samples_ = 1, bits_ = 0, format_ = 1, photometric_ = 1, compression_ = 1, planar_ = 1;
    uint16_t inkSet_ = 1, predictor_ = 1, fillOrder_ = 1;
    bool tiled_ = false, bigEndian_ = false, bigTiff_ = false;
    const uint16_t* colourMap_[3] = {nullptr, nullptr, nullptr};
    bool eightBitMap_ = false;
    float lo_ = 0, hi_ = 0;
    uint32_t row_ = 0;
    std::vector<uint8_t> scanline_;
    // Tiles and separate planes are decoded a band of rows at a time (a row
    // of tiles, or one strip of each plane) and put together as chunky rows.
    bool banded_ = false;
    uint32_t bandRows_ = 0, tileWidth_ = 0, stripsPerPlane_ = 0;
    uint32_t loadedBand_ = UINT32_MAX;
    std::size_t chunkyRow_ = 0, chunkBytes_ = 0;
    std::vector<uint8_t> band_, chunk_;
    // Strips of rowsPerStrip_ rows; the handles that decode them in parallel.
    uint32_t rowsPerStrip_ = 0;
    std::size_t stripBytes_ = 0;
    bool parallel_ = false, triedWorkers_ = false;
    // Strips decoded by our own decoders: their file bytes, read whole.
    bool own_ = false;
    libdeflate_decompressor* inflater_ = nullptr;
    std::vector<uint8_t> raw_;
    std::vector<std::unique_ptr<LibraryTiff>> workers_;
    std::atomic<uint32_t> nextStrip_{0};
    std::atomic<bool> badStrip_{false};
    // The rows after those last asked for, decoded by the workers while the
    // caller works on these: rows [aheadFirst_, aheadFirst_ + aheadRows_).
    std::vector<uint8_t> ahead_;
    uint8_t* aheadInto_ = nullptr;
    uint32_t aheadFirst_ = 0, aheadRows_ = 0;
    std::vector<std::thread> aheadThreads_;
    // The calling thread's share of decoding the rows ahead, done when it
    // asks for them.
    std::function<void(LibraryTiff*)> help_;

    friend struct LibraryTiffAccess;
};
