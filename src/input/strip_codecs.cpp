#include "input/strip_codecs.h"

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cstring>

namespace {

// Each byte value, as the source a one-byte code copies from, with room for
// a whole-word read past the last.
constexpr std::array<uint8_t, 256 + kLzwSlack> kByteValues = [] {
    std::array<uint8_t, 256 + kLzwSlack> a{};
    for (unsigned k = 0; k < 256; ++k) a[k] = uint8_t(k);
    return a;
}();

constexpr uint32_t kClear = 256, kEnd = 257, kFirst = 258;
// libtiff counts entries past the 4096 a 12-bit code can name up to this
// many before it takes any code but Clear or end as damage.
constexpr uint32_t kTableLimit = 4095 + 1024;

inline void Copy16(uint8_t* d, const uint8_t* s) {
    uint8_t t[16];
    std::memcpy(t, s, 16);
    std::memcpy(d, t, 16);
}

}  // namespace

StripResult DecodeLzwStrip(const uint8_t* in, std::size_t inBytes, uint8_t* out, std::size_t outBytes) {
    if (outBytes == 0) return StripResult::Ok;
    // Old-style (least significant bit first) codes: their first code is not
    // a 9-bit Clear.
    if (inBytes >= 2 && in[0] == 0 && (in[1] & 1)) return StripResult::Declined;

    // A string is where it was first written: its bytes in out (or in
    // kByteValues for a single byte) and its length. Every entry a code
    // names precedes the write position, so a string is copied from the
    // output already decoded.
    struct Entry {
        const uint8_t* at;
        uint32_t length;
    };
    Entry table[kTableLimit + 1];
    for (uint32_t k = 0; k < 256; ++k) table[k] = {kByteValues.data() + k, 1};

    const uint8_t* p = in;
    const uint8_t* const end = in + inBytes;
    uint64_t buffer = 0;  // the next bits, from the top
    unsigned bits = 0;
    unsigned width = 9;
    uint32_t widenAt = (1u << width) - 1;
    // The next entry; 0 before the first Clear and once the table overflows,
    // so that every code takes the slow path, where only Clear is accepted.
    uint32_t next = 0;
    bool open = false;
    const uint8_t* previous = out;  // the last code's string in out
    uint32_t previousLength = 0;
    uint8_t* o = out;
    uint8_t* const full = out + outBytes;

    auto refill = [&] {
        if (end - p >= 8) {
            uint64_t w;
            std::memcpy(&w, p, 8);
            if constexpr (std::endian::native == std::endian::little) w = __builtin_bswap64(w);
            buffer |= w >> bits;
            p += (63 - bits) >> 3;
            bits |= 56;
            return;
        }
        while (bits <= 56 && p < end) {
            buffer |= uint64_t(*p++) << (56 - bits);
            bits += 8;
        }
    };
    // The next code; false when the data ends first.
    auto read = [&](uint32_t& code) {
        if (bits < width) {
            refill();
            if (bits < width) return false;
        }
        code = uint32_t(buffer >> (64 - width));
        buffer <<= width;
        bits -= width;
        return true;
    };
    // Adds previous + the first byte of what follows as entry `next`.
    auto add = [&] {
        table[next] = {previous, previousLength + 1};
        if (++next >= widenAt) {
            if (width < 12) ++width;
            widenAt = width < 12 ? (1u << width) - 1 : kFirst;  // from 12 bits on, every entry checks
            if (next >= kTableLimit) {
                next = 0;
                open = false;
            }
        }
    };

    for (;;) {
        uint32_t code;
        if (!read(code)) return StripResult::Damaged;
        if (code < next && code - kClear >= 2) {
            // A string already in the table.
            add();
            const Entry e = table[code];
            const std::size_t room = std::size_t(full - o);
            const std::size_t n = std::min<std::size_t>(e.length, room);
            for (std::size_t k = 0; k < n; k += 16) Copy16(o + k, e.at + k);
            previous = o;
            previousLength = e.length;
            o += n;
            if (o == full) return StripResult::Ok;
            continue;
        }
        if (code == kClear) {
            next = kFirst;
            open = true;
            width = 9;
            widenAt = (1u << width) - 1;
            do {
                if (!read(code)) return StripResult::Damaged;
            } while (code == kClear);
            if (code >= kEnd) return StripResult::Damaged;  // an end with the strip unfilled, or no byte
            previous = o;
            previousLength = 1;
            *o++ = uint8_t(code);
            if (o == full) return StripResult::Ok;
            continue;
        }
        if (!open || code != next) return StripResult::Damaged;  // the end too early, or a code not yet made
        // The string being made: the last one and its own first byte, whose
        // copy overlaps itself.
        add();
        const std::size_t n = std::min<std::size_t>(previousLength + 1, std::size_t(full - o));
        for (std::size_t k = 0; k < n; ++k) o[k] = previous[k];
        previous = o;
        ++previousLength;
        o += n;
        if (o == full) return StripResult::Ok;
    }
}

StripResult DecodeDeflateStrip(libdeflate_decompressor* d, const uint8_t* in, std::size_t inBytes,
                               uint8_t* out, std::size_t outBytes) {
    std::size_t got = 0;
    switch (libdeflate_zlib_decompress(d, in, inBytes, out, outBytes, &got)) {
        case LIBDEFLATE_SUCCESS:
            return got == outBytes ? StripResult::Ok : StripResult::Damaged;
        case LIBDEFLATE_INSUFFICIENT_SPACE:
            // libtiff takes the first bytes of a longer stream.
            return StripResult::Declined;
        default:
            return StripResult::Damaged;
    }
}

void GreyRowsFromStrip(const uint8_t* in, uint32_t width, uint32_t rows, unsigned bits, bool bigEndian,
                       bool differenced, uint8_t* out, std::size_t outStride) {
    const std::size_t inRow = std::size_t(width) * (bits / 8);
    for (uint32_t y = 0; y < rows; ++y, in += inRow, out += outStride) {
        if (bits == 8) {
            uint8_t sum = 0;
            for (uint32_t i = 0; i < width; ++i) {
                sum = uint8_t(differenced ? sum + in[i] : in[i]);
                out[2 * i] = out[2 * i + 1] = sum;  // v * 257
            }
            continue;
        }
        if (!differenced && !bigEndian && std::endian::native == std::endian::little) {
            if (out != in) std::memcpy(out, in, inRow);
            continue;
        }
        uint16_t sum = 0;
        for (uint32_t i = 0; i < width; ++i) {
            const uint16_t v = bigEndian ? uint16_t(in[2 * i] << 8 | in[2 * i + 1])
                                         : uint16_t(in[2 * i] | in[2 * i + 1] << 8);
            sum = differenced ? uint16_t(sum + v) : v;
            out[2 * i] = uint8_t(sum);
            out[2 * i + 1] = uint8_t(sum >> 8);
        }
    }
}
