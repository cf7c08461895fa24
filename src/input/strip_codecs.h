// Decoders of our own for the two compressions scanners and image programs
// write most, one whole strip at a time from its bytes in memory: faster
// than libtiff's per-strip path, with the same output.
#pragma once

#include <cstddef>
#include <cstdint>

struct libdeflate_decompressor;

enum class StripResult {
    Ok,        // out holds exactly the bytes asked for
    Damaged,   // the data ends early, or holds a code or block it cannot
    Declined,  // a form left to libtiff (old-style LZW, a Deflate stream longer than the strip)
};

// The bytes an LZW decode needs beyond `outBytes`, for whole-word copies.
constexpr std::size_t kLzwSlack = 16;

// TIFF's LZW (codes of 9 to 12 bits, most significant bit first, widened a
// code early; Clear 256, end 257): fills out[0, outBytes) from in[0, inBytes).
// out must hold outBytes + kLzwSlack bytes; those past outBytes are scratch.
// Decoding stops once the strip is full, as libtiff's does.
StripResult DecodeLzwStrip(const uint8_t* in, std::size_t inBytes, uint8_t* out, std::size_t outBytes);

// A zlib stream that must decode to exactly outBytes.
StripResult DecodeDeflateStrip(libdeflate_decompressor* d, const uint8_t* in, std::size_t inBytes,
                               uint8_t* out, std::size_t outBytes);

// Undoes horizontal differencing (predictor 2) of one sample per pixel and
// converts the rows to 16-bit little-endian grey (8-bit samples times 257):
// `rows` rows of `width` samples of 8 or 16 bits (16-bit ones big-endian
// when bigEndian) from in to out, outStride bytes apart; 16-bit rows may be
// converted in place (out == in, outStride the row's bytes).
void GreyRowsFromStrip(const uint8_t* in, uint32_t width, uint32_t rows, unsigned bits, bool bigEndian,
                       bool differenced, uint8_t* out, std::size_t outStride);
