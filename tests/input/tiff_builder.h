// Builds small TIFF files byte by byte for the reader tests: the header,
// the pixel data right after it and one directory with the given entries.
// Everything but a "MM" version number is written little-endian.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace tiffbuild {

enum : uint16_t { kByte = 1, kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSShort = 8 };

struct Entry {
    uint16_t tag;
    uint16_t type;
    uint32_t count;
    uint32_t value;             // used when `data` is empty
    std::vector<uint8_t> data;  // out-of-line value bytes; the offset is filled in
};

inline void Put16(std::vector<uint8_t>& b, uint16_t v) {
    b.push_back(uint8_t(v));
    b.push_back(uint8_t(v >> 8));
}
inline void Put32(std::vector<uint8_t>& b, uint32_t v) {
    Put16(b, uint16_t(v));
    Put16(b, uint16_t(v >> 16));
}
inline void Set32(std::vector<uint8_t>& b, std::size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) b[at + i] = uint8_t(v >> (8 * i));
}
inline std::vector<uint8_t> Le16Array(const std::vector<uint16_t>& v) {
    std::vector<uint8_t> b;
    for (uint16_t x : v) Put16(b, x);
    return b;
}
inline std::vector<uint8_t> Le32Array(const std::vector<uint32_t>& v) {
    std::vector<uint8_t> b;
    for (uint32_t x : v) Put32(b, x);
    return b;
}

// Pixels start at byte 8; the directory follows them (word aligned). With
// directoryFirst the directory and its values come first, as scanners write
// them, and the pixels follow; a StripOffsets of kPixelOffset is moved along.
struct Tiff {
    std::vector<uint8_t> pixels;
    std::vector<Entry> entries;
    std::string order = "II";
    uint16_t version = 42;
    bool directoryFirst = false;

    static constexpr uint32_t kPixelOffset = 8;

    std::vector<uint8_t> bytes() const {
        std::vector<uint8_t> b(order.begin(), order.end());
        if (order == "MM") {
            b.push_back(uint8_t(version >> 8));
            b.push_back(uint8_t(version));
        } else {
            Put16(b, version);
        }
        Put32(b, 0);
        if (!directoryFirst) {
            b.insert(b.end(), pixels.begin(), pixels.end());
            if (b.size() % 2) b.push_back(0);
        }
        Set32(b, 4, uint32_t(b.size()));
        Put16(b, uint16_t(entries.size()));
        std::vector<std::size_t> fieldAt;
        for (const Entry& e : entries) {
            Put16(b, e.tag);
            Put16(b, e.type);
            Put32(b, e.count);
            fieldAt.push_back(b.size());
            Put32(b, e.value);
        }
        Put32(b, 0);  // no next directory
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (entries[i].data.empty()) continue;
            Set32(b, fieldAt[i], uint32_t(b.size()));
            b.insert(b.end(), entries[i].data.begin(), entries[i].data.end());
            if (b.size() % 2) b.push_back(0);
        }
        if (directoryFirst) {
            for (std::size_t i = 0; i < entries.size(); ++i)
                if (entries[i].tag == 273 && entries[i].data.empty() && entries[i].value == kPixelOffset)
                    Set32(b, fieldAt[i], uint32_t(b.size()));
            b.insert(b.end(), pixels.begin(), pixels.end());
        }
        return b;
    }
};

// An uncompressed single-strip image with the usual six tags.
inline Tiff Image(uint32_t width, uint32_t length, uint16_t bits, uint16_t samples,
                  std::vector<uint8_t> pixels) {
    Tiff t;
    t.pixels = std::move(pixels);
    t.entries.push_back({256, kLong, 1, width, {}});
    t.entries.push_back({257, kLong, 1, length, {}});
    if (samples == 1)
        t.entries.push_back({258, kShort, 1, bits, {}});
    else
        t.entries.push_back({258, kShort, samples, 0, Le16Array(std::vector<uint16_t>(samples, bits))});
    t.entries.push_back({259, kShort, 1, 1, {}});
    t.entries.push_back({262, kShort, 1, samples == 3 ? 2u : 1u, {}});
    t.entries.push_back({273, kLong, 1, Tiff::kPixelOffset, {}});
    t.entries.push_back({277, kShort, 1, samples, {}});
    t.entries.push_back({278, kLong, 1, length, {}});
    t.entries.push_back({279, kLong, 1, uint32_t(t.pixels.size()), {}});
    return t;
}

inline Entry* Find(Tiff& t, uint16_t tag) {
    for (Entry& e : t.entries)
        if (e.tag == tag) return &e;
    return nullptr;
}
inline void Remove(Tiff& t, uint16_t tag) {
    std::erase_if(t.entries, [tag](const Entry& e) { return e.tag == tag; });
}

}  // namespace tiffbuild
