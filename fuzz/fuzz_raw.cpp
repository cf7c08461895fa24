// The raw radiograph reader at HighRes or MaxRes (the first input byte
// chooses), then the after-load step and a page.
#include "app/document.h"
#include "fuzz_support.h"
#include "input/raw_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Model& m = fuzz::TheModel();
    fuzz::ResetModel(m);
    SilentUi ui;
    const bool bMaxRes = data[0] & 1;
    const std::string path = fuzz::WriteScratch("radiograph.raw", data + 1, size - 1);
    if (!ReadRawPath(m, ui, bMaxRes, path)) return 0;
    UpdateAfterLoad(m, ui, true);
    fuzz::DrawWindowPage(m, ui);
    return 0;
}
