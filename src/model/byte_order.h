// Little-endian reading and writing of integers at any alignment: the one
// place the settings files, the packed bitmap header and the TIFF reader
// take their byte order from.
#pragma once

#include <cstdint>
#include <cstring>

inline uint16_t GetLe16(const uint8_t* p) { return uint16_t(p[0] | (p[1] << 8)); }
inline uint32_t GetLe32(const uint8_t* p) {
    return uint32_t(p[0]) | (uint32_t(p[1]) << 8) | (uint32_t(p[2]) << 16) | (uint32_t(p[3]) << 24);
}
inline void PutLe16(uint8_t* p, uint16_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
}
inline void PutLe32(uint8_t* p, uint32_t v) {
    p[0] = uint8_t(v);
    p[1] = uint8_t(v >> 8);
    p[2] = uint8_t(v >> 16);
    p[3] = uint8_t(v >> 24);
}
inline float GetLeF32(const uint8_t* p) {
    const uint32_t bits = GetLe32(p);
    float v;
    std::memcpy(&v, &bits, sizeof v);
    return v;
}
inline void PutLeF32(uint8_t* p, float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, sizeof bits);
    PutLe32(p, bits);
}
