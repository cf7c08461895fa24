// The TIFF reader in either image slot (the first input byte chooses), then
// what the program does after a good read: the after-load step and a page.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool bRadiograph = data[0] & 1;
    fuzz::ReadImageAndDraw(bRadiograph, bRadiograph ? "radiograph.tif" : "optical.tif", data + 1, size - 1);
    return 0;
}
