// The three settings files together, then a small fixed section loaded and
// drawn as the window and the export do.
//
// Input: one flag byte (bit 0: fix up the defaults checksum so the input
// gets past it), a 16-bit little-endian length and that many bytes of
// defaults.def, the same for elements.def, and the rest as miscdata.def.
#include <algorithm>
#include <string>

#include "app/document.h"
#include "fuzz_support.h"
#include "model/byte_order.h"
#include "model/settings.h"

namespace {

struct Cursor {
    const uint8_t* p;
    size_t n;
    std::string Take(size_t want) {
        const size_t k = std::min(want, n);
        std::string s(reinterpret_cast<const char*>(p), k);
        p += k;
        n -= k;
        return s;
    }
    size_t Length() {
        if (n < 2) return n;
        const size_t v = GetLe16(p);
        p += 2;
        n -= 2;
        return v;
    }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Cursor in{data + 1, size - 1};
    std::string defaults = in.Take(std::min<size_t>(in.Length(), kDefaultsSize));
    std::string elements = in.Take(std::min<size_t>(in.Length(), kElementTableSize));
    std::string misc = in.Take(kMiscDataSize);
    if ((data[0] & 1) && defaults.size() == size_t(kDefaultsSize)) {
        uint8_t* bytes = reinterpret_cast<uint8_t*>(defaults.data());
        PutLe32(bytes + kChecksumOffset, ChecksumBytes(bytes));
    }
    const std::string dir = fuzz::ScratchFolder();
    fuzz::WriteScratch(kDefaultsFile, reinterpret_cast<const uint8_t*>(defaults.data()), defaults.size());
    fuzz::WriteScratch(kElementsFile, reinterpret_cast<const uint8_t*>(elements.data()), elements.size());
    fuzz::WriteScratch(kMiscDataFile, reinterpret_cast<const uint8_t*>(misc.data()), misc.size());

    // The settings read, the model cleared and the start resets made as at
    // start-up; then the fixed section read and drawn as the export does.
    Model& m = fuzz::TheModel();
    SilentUi ui;
    if (PrepareStartState(m, ui, dir)) {
        fuzz::PixelReadingDC dc;
        if (LoadSectionFolder(m, ui, dc, fuzz::FixedSectionFolder())) fuzz::DrawWindowPage(m, ui);
    }
    FreeImages(m);
    return 0;
}
