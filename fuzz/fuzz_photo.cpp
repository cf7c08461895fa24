// The PNG and JPEG readers in either image slot: the first input byte
// chooses (bit 0 set: radiograph, else photograph; bit 1 set: a .jpg name,
// else .png), the rest is the file; then the after-load step and a page.
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    const bool bRadiograph = data[0] & 1;
    const char* ext = (data[0] & 2) ? ".jpg" : ".png";
    fuzz::ReadImageAndDraw(bRadiograph, std::string(bRadiograph ? "radiograph" : "optical") + ext, data + 1,
                           size - 1);
    return 0;
}
