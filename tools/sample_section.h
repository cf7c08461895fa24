// Synthetic core-section folders: a layered sediment core with cracks, shells
// and a density gradient, written as the scanner writes its files
// (optical.tif, radiograph.tif, a raw radiograph and document.txt).
// Header-only so that tests can build folders without running the tool.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

namespace sample {

// Deterministic generator (splitmix64): the same seed gives the same files
// on every platform, unlike the standard distributions.
class Rng {
public:
    explicit Rng(uint64_t seed) : s_(seed) {}
    uint64_t next() {
        uint64_t z = (s_ += 0x9E3779B97F4A7C15ull);
        z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
        z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
        return z ^ (z >> 31);
    }
    double uniform() { return double(next() >> 11) * (1.0 / 9007199254740992.0); }
    double range(double lo, double hi) { return lo + (hi - lo) * uniform(); }
    int integer(int lo, int hi) { return lo + int(next() % uint64_t(hi - lo + 1)); }

private:
    uint64_t s_;
};

// Per-pixel noise in [-1, 1) from a hash of the position.
inline double HashNoise(uint64_t seed, uint32_t a, uint32_t b) {
    uint64_t z = seed ^ (uint64_t(a) << 32 | b);
    z = (z ^ (z >> 33)) * 0xFF51AFD7ED558CCDull;
    z = (z ^ (z >> 33)) * 0xC4CEB9FE1A85EC53ull;
    z ^= z >> 33;
    return double(z >> 11) * (2.0 / 9007199254740992.0) - 1.0;
}

struct Options {
    uint64_t seed = 1;
    double lengthMm = 1000.0;  // core section length
    double widthMm = 60.0;     // width of the split core in the photograph
    double radFieldMm = 20.0;  // width of the radiograph's field across the core
    double opticalPxPerMm = 10.0;
    double radPxPerMm = 10.0;   // radiograph samples per mm across the core
    int stepMicrons = 200;      // scan step: one radiograph row and one raw value per step
    int rawLinesPerColumn = 2;  // raw lines summed into one radiograph column (HighRes)
    bool writeOptical = true;
    bool writeRadiograph = true;
    bool writeRaw = true;
    bool writeDocument = true;
    bool writeXrf = false;     // xrf.csv: element counts against depth, as an XRF scanner writes them
    bool photo16 = false;      // 16-bit RGB photograph
    bool upright = false;      // photograph written with the core axis along the file rows
    bool offsetBinary = true;  // radiograph samples stored with the 0x8000 offset
    bool rawCrLf = true;       // CR LF line ends in the raw file (LF only otherwise)
    std::string rawName = "radiograph.raw";
    std::string station = "SITE-07";
    std::string coreNo = "C12";
    std::string section = "3";
    std::string user = "mlindqvist";
    double coreTopMm = 12.0;  // scanner coordinate of the section's top
    int year = 2024, month = 3, day = 15;
};

// A small, coarse section (120 mm at two pixels a millimetre, 1 mm steps, no
// raw file): quick to write and read where a run reads it many times.
inline Options SmallOptions() {
    Options o;
    o.lengthMm = 120;
    o.widthMm = 20;
    o.radFieldMm = 8;
    o.opticalPxPerMm = 2;
    o.radPxPerMm = 2;
    o.stepMicrons = 1000;
    o.writeRaw = false;
    return o;
}

// Scanner coordinates (mm) of what the folder shows; the document reports them.
struct Geometry {
    double coreTop = 12.0;  // scanner coordinate of the core's top
    double xrfStart = 0, xrfEnd = 0;
    double opticalStart = 0, opticalEnd = 0;
    int opticalAlong = 0, opticalAcross = 0;  // photograph pixels along / across the core
    int radAlong = 0, radAcross = 0;          // radiograph samples along / across
    int rawValues = 0, rawLines = 0;          // values per raw line, raw lines
};

inline Geometry MakeGeometry(const Options& o) {
    Geometry g;
    g.coreTop = o.coreTopMm;
    g.xrfStart = g.coreTop + 2.0;
    g.xrfEnd = g.coreTop + o.lengthMm - 2.0;
    if (g.xrfEnd <= g.xrfStart) g.xrfEnd = g.xrfStart + 1.0;
    g.opticalStart = g.coreTop - 10.0;
    g.opticalEnd = g.coreTop + o.lengthMm + 10.0;
    g.opticalAlong = std::max(2, int(std::lround((g.opticalEnd - g.opticalStart) * o.opticalPxPerMm)));
    g.opticalAcross = std::max(2, int(std::lround(o.widthMm * o.opticalPxPerMm)));
    const double field = std::min(o.radFieldMm, o.widthMm);
    const int lines = std::max(1, o.rawLinesPerColumn);
    g.radAlong = std::max(1, int(std::lround((g.xrfEnd - g.xrfStart) * 1000.0 / std::max(1, o.stepMicrons))));
    g.radAcross = std::max(1, int(std::lround(field * o.radPxPerMm)));
    g.rawValues = g.radAlong;
    g.rawLines = g.radAcross * lines;
    return g;
}

// What lies at one point of the split core surface.
struct Material {
    double r = 0, g = 0, b = 0;  // surface colour 0..255
    double density = 0;          // g/cm3 through the slab
};

struct Layer {
    double top = 0;  // depth of the layer's top below the core top, mm
    double r = 0, g = 0, b = 0, density = 0;
};
struct Crack {
    double depth = 0, thickness = 0, from = 0, to = 0;  // across extent as fractions -1..1
    std::vector<double> offset;                         // jagged course across the core
};
struct Shell {
    double depth = 0, across = 0, a = 0, b = 0, angle = 0;  // centre (mm), semi-axes (mm)
};

// The core's content as a function of depth and across position, shared by
// the photograph, the radiograph and the raw file so they show the same core.
class Core {
public:
    Core(const Options& o) : o_(o), seed_(o.seed * 0x2545F4914F6CDD1Dull + 17) {
        Rng rng(o.seed);
        MakeLayers(rng);
        MakeCracks(rng);
        MakeShells(rng);
        for (int i = 0; i < kGrid * kGrid; ++i) mottle_[i] = rng.range(-1.0, 1.0);
        bend_ = rng.range(0.8, 2.5);
        tilt_ = rng.range(-0.04, 0.04);
    }

    // depth: mm below the core top; across: mm from the core's centre line.
    Material At(double depth, double across) const {
        Material m;
        const double half = o_.widthMm / 2;
        const double u = across / half;
        if (depth < 0 || depth > o_.lengthMm || std::fabs(u) > 1.0) {
            // End caps and tray: grey plastic, light for the X-rays.
            m.r = 62, m.g = 64, m.b = 70, m.density = 0.4;
            return m;
        }
        if (std::fabs(u) > 1.0 - 3.0 / half) {
            // Liner wall at the edges of the split core.
            m.r = 196, m.g = 198, m.b = 190, m.density = 1.0;
            return m;
        }
        // Layers bend down toward the liner where the core was pushed into it.
        const double eff = depth - bend_ * u * u - tilt_ * across;
        const Layer& L = LayerAt(eff);
        const double grade = depth / std::max(1.0, o_.lengthMm);
        const double mot = Mottle(depth, across);
        const double shade = (1.0 - 0.16 * grade) * (1.0 + 0.06 * mot);
        m.r = L.r * shade, m.g = L.g * shade, m.b = L.b * shade;
        m.density = L.density + 0.35 * grade + 0.03 * mot;

        for (const Shell& s : ShellsNear(depth)) {
            const double dy = depth - s.depth, dx = across - s.across;
            const double c = std::cos(s.angle), sn = std::sin(s.angle);
            const double p = (dx * c + dy * sn) / s.a, q = (-dx * sn + dy * c) / s.b;
            const double rr = p * p + q * q;
            if (rr <= 1.0) {
                const double rim = rr > 0.55 ? 1.0 : 0.7;  // a thick rim, a lighter fill
                m.r = 226 * rim + 20, m.g = 220 * rim + 18, m.b = 200 * rim + 15;
                m.density = 1.9 + 0.8 * rim;
            }
        }
        for (const Crack& k : cracks_) {
            if (u < k.from || u > k.to) continue;
            const int n = int(k.offset.size()) - 1;
            const double t = (u + 1.0) / 2.0 * n;
            const int i = std::min(n - 1, int(t));
            const double course = k.offset[i] + (k.offset[i + 1] - k.offset[i]) * (t - i);
            const double dist = std::fabs(depth - (k.depth + course));
            if (dist < k.thickness / 2) {
                m.r *= 0.35, m.g *= 0.35, m.b *= 0.38;
                m.density = 0.15;
            } else if (dist < k.thickness) {
                m.r *= 0.75, m.g *= 0.75, m.b *= 0.78;
                m.density *= 0.7;
            }
        }
        return m;
    }

    double Noise(uint32_t a, uint32_t b) const { return HashNoise(seed_, a, b); }

private:
    static constexpr int kGrid = 64;

    void MakeLayers(Rng& rng) {
        static const double palette[][3] = {
            {122, 118, 94},   // olive grey mud
            {86, 84, 78},     // dark grey clay
            {118, 94, 68},    // brown silt
            {172, 152, 116},  // tan sand
            {102, 108, 88},   // greenish mud
            {56, 52, 48},     // dark organic band
        };
        static const double density[] = {1.45, 1.55, 1.6, 1.85, 1.5, 1.3};
        double d = 0;
        while (d <= o_.lengthMm + 10) {
            Layer L;
            L.top = d;
            const int k = rng.integer(0, 5);
            const double j = rng.range(0.9, 1.1);
            L.r = palette[k][0] * j, L.g = palette[k][1] * j, L.b = palette[k][2] * j;
            L.density = density[k] + rng.range(-0.05, 0.05);
            layers_.push_back(L);
            // Packets of thin laminae between thicker beds.
            d += rng.uniform() < 0.55 ? rng.range(0.4, 3.0) : rng.range(4.0, 45.0);
        }
        const int bins = int(std::ceil((o_.lengthMm + 40) * kLayerBinsPerMm)) + 1;
        layerIndex_.assign(bins, 0);
        std::size_t li = 0;
        for (int i = 0; i < bins; ++i) {
            const double depth = i / kLayerBinsPerMm - 20.0;
            while (li + 1 < layers_.size() && layers_[li + 1].top <= depth) ++li;
            layerIndex_[i] = uint32_t(li);
        }
    }

    void MakeCracks(Rng& rng) {
        const int n = std::max(1, int(o_.lengthMm / 250.0)) + rng.integer(0, 2);
        for (int i = 0; i < n; ++i) {
            Crack k;
            k.depth = rng.range(0.05, 0.95) * o_.lengthMm;
            k.thickness = rng.range(0.3, 1.4);
            k.from = rng.uniform() < 0.5 ? -1.0 : rng.range(-0.9, 0.0);
            k.to = rng.uniform() < 0.5 ? 1.0 : rng.range(0.1, 0.9);
            double walk = 0;
            for (int s = 0; s <= 40; ++s) {
                walk += rng.range(-0.6, 0.6);
                k.offset.push_back(walk);
            }
            cracks_.push_back(k);
        }
    }

    void MakeShells(Rng& rng) {
        const int n = int(o_.lengthMm / 1000.0 * 40) + 2;
        const double half = o_.widthMm / 2 - 4.0;
        for (int i = 0; i < n; ++i) {
            Shell s;
            s.depth = rng.range(0.0, 1.0) * o_.lengthMm;
            s.across = rng.range(-1.0, 1.0) * std::max(1.0, half);
            s.a = rng.range(0.8, 4.5);
            s.b = s.a * rng.range(0.25, 0.6);
            s.angle = rng.range(-0.35, 0.35);
            shells_.push_back(s);
        }
        buckets_.assign(std::size_t(o_.lengthMm / kBucketMm) + 2, {});
        for (const Shell& s : shells_) {
            const int lo = std::max(0, int((s.depth - s.a) / kBucketMm));
            const int hi = std::min(int(buckets_.size()) - 1, int((s.depth + s.a) / kBucketMm));
            for (int b = lo; b <= hi; ++b) buckets_[b].push_back(s);
        }
    }

    const Layer& LayerAt(double depth) const {
        int i = int((depth + 20.0) * kLayerBinsPerMm);
        i = std::max(0, std::min(int(layerIndex_.size()) - 1, i));
        return layers_[layerIndex_[i]];
    }

    const std::vector<Shell>& ShellsNear(double depth) const {
        int b = int(depth / kBucketMm);
        b = std::max(0, std::min(int(buckets_.size()) - 1, b));
        return buckets_[b];
    }

    // Smooth bioturbation mottling: bilinear value noise on a coarse grid.
    double Mottle(double depth, double across) const {
        const double x = depth / 6.0, y = (across + o_.widthMm) / 6.0;
        const int xi = int(x), yi = int(y);
        const double fx = x - xi, fy = y - yi;
        auto g = [&](int a, int b) { return mottle_[(a & (kGrid - 1)) * kGrid + (b & (kGrid - 1))]; };
        return (g(xi, yi) * (1 - fx) + g(xi + 1, yi) * fx) * (1 - fy) +
               (g(xi, yi + 1) * (1 - fx) + g(xi + 1, yi + 1) * fx) * fy;
    }

    static constexpr double kLayerBinsPerMm = 20.0;
    static constexpr double kBucketMm = 5.0;
    Options o_;
    uint64_t seed_;
    std::vector<Layer> layers_;
    std::vector<uint32_t> layerIndex_;
    std::vector<Crack> cracks_;
    std::vector<Shell> shells_;
    std::vector<std::vector<Shell>> buckets_;
    double mottle_[kGrid * kGrid] = {};
    double bend_ = 0, tilt_ = 0;
};

inline void PutLe16(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
    v[at] = uint8_t(x), v[at + 1] = uint8_t(x >> 8);
}
inline void PutLe32(std::vector<uint8_t>& v, std::size_t at, uint32_t x) {
    for (int i = 0; i < 4; ++i) v[at + i] = uint8_t(x >> (8 * i));
}

// A little-endian, uncompressed, chunky TIFF with the image split into strips
// of about 64 KB that follow one another. pixels: length rows of width
// pixels of spp samples of bits (8 or 16, little-endian) each.
inline std::vector<uint8_t> MakeTiff(int width, int length, int bits, int spp,
                                     const std::vector<uint8_t>& pixels, double pxPerMm = 10.0) {
    const std::size_t rowBytes = std::size_t(width) * spp * (bits / 8);
    const int rowsPerStrip = int(std::max<std::size_t>(1, 65536 / std::max<std::size_t>(1, rowBytes)));
    const int strips = length > 0 ? (length + rowsPerStrip - 1) / rowsPerStrip : 1;
    struct Entry {
        uint16_t tag, type;
        uint32_t count, value;
    };
    const int kEntries = 14;
    const std::size_t ifd = 8, ifdSize = 2 + 12 * kEntries + 4;
    std::size_t extra = ifd + ifdSize;
    auto reserve = [&](std::size_t bytes) {
        const std::size_t at = extra;
        extra += (bytes + 3) & ~std::size_t(3);
        return at;
    };
    const std::size_t bitsAt = spp > 1 ? reserve(2 * spp) : 0;
    const std::size_t offsetsAt = strips > 1 ? reserve(4 * strips) : 0;
    const std::size_t countsAt = strips > 1 ? reserve(4 * strips) : 0;
    const std::size_t xresAt = reserve(8), yresAt = reserve(8);
    const std::size_t dataAt = extra;

    std::vector<uint8_t> f(dataAt + pixels.size(), 0);
    f[0] = 'I', f[1] = 'I';
    PutLe16(f, 2, 42);
    PutLe32(f, 4, uint32_t(ifd));
    auto stripBytes = [&](int s) {
        const int rows = std::min(rowsPerStrip, length - s * rowsPerStrip);
        return uint32_t(std::size_t(std::max(rows, 0)) * rowBytes);
    };
    const Entry entries[kEntries] = {
        {254, 4, 1, 0},
        {256, 4, 1, uint32_t(width)},
        {257, 4, 1, uint32_t(length)},
        {258, 3, uint32_t(spp), spp > 1 ? uint32_t(bitsAt) : uint32_t(bits)},
        {259, 3, 1, 1},
        {262, 3, 1, spp == 3 ? 2u : 1u},
        {273, 4, uint32_t(strips), strips > 1 ? uint32_t(offsetsAt) : uint32_t(dataAt)},
        {277, 3, 1, uint32_t(spp)},
        {278, 4, 1, uint32_t(rowsPerStrip)},
        {279, 4, uint32_t(strips), strips > 1 ? uint32_t(countsAt) : stripBytes(0)},
        {282, 5, 1, uint32_t(xresAt)},
        {283, 5, 1, uint32_t(yresAt)},
        {284, 3, 1, 1},
        {296, 3, 1, 3},
    };
    PutLe16(f, ifd, kEntries);
    for (int i = 0; i < kEntries; ++i) {
        const std::size_t e = ifd + 2 + 12 * i;
        PutLe16(f, e, entries[i].tag);
        PutLe16(f, e + 2, entries[i].type);
        PutLe32(f, e + 4, entries[i].count);
        PutLe32(f, e + 8, entries[i].value);
    }
    PutLe32(f, ifd + 2 + 12 * kEntries, 0);
    for (int i = 0; i < spp && spp > 1; ++i) PutLe16(f, bitsAt + 2 * i, uint32_t(bits));
    for (int s = 0; s < strips && strips > 1; ++s) {
        PutLe32(f, offsetsAt + 4 * s, uint32_t(dataAt + std::size_t(s) * rowsPerStrip * rowBytes));
        PutLe32(f, countsAt + 4 * s, stripBytes(s));
    }
    const uint32_t perCm = uint32_t(std::lround(pxPerMm * 10.0));
    PutLe32(f, xresAt, perCm), PutLe32(f, xresAt + 4, 1);
    PutLe32(f, yresAt, perCm), PutLe32(f, yresAt + 4, 1);
    if (!pixels.empty()) std::memcpy(f.data() + dataAt, pixels.data(), pixels.size());
    return f;
}

inline bool WriteFile(const std::string& path, const void* data, std::size_t size) {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const bool ok = std::fwrite(data, 1, size, f) == size;
    return std::fclose(f) == 0 && ok;
}

inline uint8_t ClampByte(double v) { return uint8_t(v < 0 ? 0 : v > 255 ? 255 : int(v + 0.5)); }

// Photograph pixels in file order. Lying (the scanner's way): file rows run
// across the core, file columns along it with the core's top at the last
// column. Upright: file rows run down the core, row 0 at the top.
inline std::vector<uint8_t> MakeOpticalPixels(const Core& core, const Options& o, const Geometry& g,
                                              int& fileWidth, int& fileLength) {
    const int along = g.opticalAlong, across = g.opticalAcross;
    fileWidth = o.upright ? across : along;
    fileLength = o.upright ? along : across;
    const int bytesPerSample = o.photo16 ? 2 : 1;
    std::vector<uint8_t> px(std::size_t(along) * across * 3 * bytesPerSample);
    const double step = 1.0 / o.opticalPxPerMm;
    for (int t = 0; t < along; ++t) {
        const double depth = g.opticalStart + (t + 0.5) * step - g.coreTop;
        for (int c = 0; c < across; ++c) {
            const double acrossMm = (c + 0.5) * step - o.widthMm / 2;
            const Material m = core.At(depth, acrossMm);
            const double grain = 7.0 * core.Noise(uint32_t(t), uint32_t(c));
            const uint8_t rgb[3] = {ClampByte(m.r + grain), ClampByte(m.g + grain),
                                    ClampByte(m.b + grain * 0.9)};
            const std::size_t row = o.upright ? std::size_t(t) : std::size_t(c);
            const std::size_t col = o.upright ? std::size_t(c) : std::size_t(along - 1 - t);
            const std::size_t at = (row * std::size_t(fileWidth) + col) * 3 * bytesPerSample;
            for (int k = 0; k < 3; ++k) {
                if (o.photo16) {
                    // The low byte is sensor detail the 8-bit display drops.
                    px[at + 2 * k] =
                        uint8_t(core.Noise(uint32_t(t) + 7919u * k, uint32_t(c) ^ 0x55u) * 127 + 128);
                    px[at + 2 * k + 1] = rgb[k];
                } else {
                    px[at + k] = rgb[k];
                }
            }
        }
    }
    return px;
}

// X-ray counts of the radiograph at bitmap row t (0 = top, along the core)
// and bitmap column c (across): dense material lets fewer counts through.
inline std::vector<uint16_t> MakeRadiographCounts(const Core& core, const Options& o, const Geometry& g) {
    std::vector<uint16_t> v(std::size_t(g.radAlong) * g.radAcross);
    const double step = std::max(1, o.stepMicrons) / 1000.0, across = 1.0 / o.radPxPerMm;
    const double field = std::min(o.radFieldMm, o.widthMm);
    for (int t = 0; t < g.radAlong; ++t) {
        const double depth = g.xrfStart + (t + 0.5) * step - g.coreTop;
        for (int c = 0; c < g.radAcross; ++c) {
            const double acrossMm = (c + 0.5) * across - field / 2;
            const Material m = core.At(depth, acrossMm);
            // The half-core is thinner toward the liner.
            const double u = acrossMm / (o.widthMm / 2);
            const double thick = 0.65 + 0.35 * std::sqrt(std::max(0.0, 1.0 - u * u));
            double counts = 30000.0 * std::exp(-0.62 * m.density * thick);
            counts *= 1.0 + 0.015 * core.Noise(uint32_t(t) ^ 0xABCDu, uint32_t(c) + 31337u);
            v[std::size_t(t) * g.radAcross + c] = uint16_t(std::max(1.0, std::min(32000.0, counts)));
        }
    }
    return v;
}

// radiograph.tif: one file row per bitmap column, sample i of a row at
// bitmap row radAlong - 1 - i (the reader's quarter turn).
inline std::vector<uint8_t> MakeRadiographTiff(const std::vector<uint16_t>& counts, const Options& o,
                                               const Geometry& g) {
    std::vector<uint8_t> px(std::size_t(g.radAlong) * g.radAcross * 2);
    const uint32_t offset = o.offsetBinary ? 32768u : 0u;
    for (int r = 0; r < g.radAcross; ++r) {
        for (int i = 0; i < g.radAlong; ++i) {
            const uint32_t s = counts[std::size_t(g.radAlong - 1 - i) * g.radAcross + r] + offset;
            const std::size_t at = (std::size_t(r) * g.radAlong + i) * 2;
            px[at] = uint8_t(s), px[at + 1] = uint8_t(s >> 8);
        }
    }
    return MakeTiff(g.radAlong, g.radAcross, 16, 1, px, 1000.0 / std::max(1, o.stepMicrons));
}

inline char* AppendUnsigned(char* p, uint32_t v) {
    char tmp[12];
    int n = 0;
    do {
        tmp[n++] = char('0' + v % 10);
        v /= 10;
    } while (v);
    while (n) *p++ = tmp[--n];
    return p;
}

// The raw text: every line a detector read-out of one value per step down
// the core, each followed by a TAB. The lines of one radiograph column share
// its counts, so their sum is the column's count; the first lines belong to
// the rightmost column.
inline std::string MakeRawText(const std::vector<uint16_t>& counts, const Core& core, const Options& o,
                               const Geometry& g) {
    const int lines = std::max(1, o.rawLinesPerColumn);
    std::string text(std::size_t(g.rawLines) * (std::size_t(g.rawValues) * 7 + 2), '\0');
    char* p = text.data();
    for (int l = 0; l < g.rawLines; ++l) {
        const int col = g.radAcross - 1 - l / lines;
        const int part = l % lines;
        for (int i = 0; i < g.rawValues; ++i) {
            const uint32_t total = counts[std::size_t(i) * g.radAcross + col];
            uint32_t share = total / lines;
            if (part == 0) share += total % lines;
            // A little read-out noise that cancels within the group.
            if (lines > 1) {
                const int wobble = int(core.Noise(uint32_t(i) ^ 0x1234u, uint32_t(l / lines)) * 40.0);
                share = uint32_t(int(share) + (part == 0 ? wobble : part == 1 ? -wobble : 0));
            }
            p = AppendUnsigned(p, share);
            *p++ = '\t';
        }
        if (o.rawCrLf) *p++ = '\r';
        *p++ = '\n';
    }
    text.resize(std::size_t(p - text.data()));
    return text;
}

inline std::string FormatMm(double v) {
    char b[32];
    std::snprintf(b, sizeof b, "%.1f", v);
    return b;
}

// document.txt in the scanner's key-line layout: TAB-separated, CR LF line
// ends, headings followed by their value lines.
inline std::string MakeDocument(const Options& o, const Geometry& g) {
    std::string d;
    auto line = [&](const std::string& s) { d += s + "\r\n"; };
    line("Core scanner run details");
    line("Station\tCore\tSection\tUser");
    line(o.station + "\t" + o.coreNo + "\t" + o.section + "\t" + o.user);
    line("Year\tMonth\tDay");
    line(std::to_string(o.year) + "\t" + std::to_string(o.month) + "\t" + std::to_string(o.day));
    line("Tube\tMo\t");
    line("Voltage\t30\tkV\t");
    line("Current\t20\tmA\t");
    line("Exposure\t500\tms\t");
    line("camera signal\t41250\tcps\t");
    line("Step size\t" + std::to_string(o.stepMicrons) + "\tmicrons\t");
    line("XRF exposure time\t10\ts\t");
    line("XRF volt/curr\t30\tkV/mA\t45");
    line("Start coordinate\t" + FormatMm(g.xrfStart) + "\t" + FormatMm(g.xrfEnd));
    line("Optical Start/End\t" + FormatMm(g.opticalStart) + "\t" + FormatMm(g.opticalEnd));
    return d;
}

// An XRF scanner's table of the core: element counts per second at every
// 2 mm, averaged over a 10 mm wide window across the centre line. Dark, dense
// clay is rich in iron, titanium and potassium; light layers and shells in
// calcium.
inline std::string MakeXrfTable(const Core& core, const Options& o) {
    std::string t = "# synthetic XRF scan, " + o.coreNo + " section " + o.section + "\n";
    t += "Depth (mm),Fe,Ca,Ti,K\n";
    char line[128];
    for (int i = 0; 2.0 * i <= o.lengthMm; ++i) {
        const double depth = 2.0 * i;
        double light = 0, dense = 0;
        for (int a = -2; a <= 2; ++a) {
            const Material m = core.At(depth, 2.5 * a);
            light += (m.r + m.g + m.b) / (3 * 255.0);
            dense += m.density;
        }
        light /= 5, dense /= 5;
        const double n = core.Noise(uint32_t(i), 0x5852);
        const double fe = 5200 * (1.15 - light) * (0.9 + 0.1 * dense) * (1 + 0.04 * n);
        const double ca = 9000 * light * light * (1 - 0.05 * n) + 300;
        const double ti = 380 * (1.1 - light) * (1 + 0.08 * core.Noise(uint32_t(i), 0x5449));
        const double k = 950 * dense * (1 + 0.06 * core.Noise(uint32_t(i), 0x4b));
        std::snprintf(line, sizeof line, "%.1f,%.0f,%.0f,%.1f,%.0f\n", depth, fe, ca, ti, k);
        t += line;
    }
    return t;
}

// Writes the section folder (which must exist). error names the file that
// could not be written.
inline bool WriteSection(const std::string& folder, const Options& o, std::string* error = nullptr) {
    const Geometry g = MakeGeometry(o);
    const Core core(o);
    auto fail = [&](const std::string& name) {
        if (error) *error = "cannot write " + folder + "/" + name;
        return false;
    };
    if (o.writeOptical) {
        int w = 0, l = 0;
        const std::vector<uint8_t> px = MakeOpticalPixels(core, o, g, w, l);
        const std::vector<uint8_t> tif = MakeTiff(w, l, o.photo16 ? 16 : 8, 3, px, o.opticalPxPerMm);
        if (!WriteFile(folder + "/optical.tif", tif.data(), tif.size())) return fail("optical.tif");
    }
    if (o.writeRadiograph || o.writeRaw) {
        const std::vector<uint16_t> counts = MakeRadiographCounts(core, o, g);
        if (o.writeRadiograph) {
            const std::vector<uint8_t> tif = MakeRadiographTiff(counts, o, g);
            if (!WriteFile(folder + "/radiograph.tif", tif.data(), tif.size())) return fail("radiograph.tif");
        }
        if (o.writeRaw) {
            const std::string raw = MakeRawText(counts, core, o, g);
            if (!WriteFile(folder + "/" + o.rawName, raw.data(), raw.size())) return fail(o.rawName);
        }
    }
    if (o.writeDocument) {
        const std::string doc = MakeDocument(o, g);
        if (!WriteFile(folder + "/document.txt", doc.data(), doc.size())) return fail("document.txt");
    }
    if (o.writeXrf) {
        const std::string xrf = MakeXrfTable(core, o);
        if (!WriteFile(folder + "/xrf.csv", xrf.data(), xrf.size())) return fail("xrf.csv");
    }
    return true;
}

}  // namespace sample
