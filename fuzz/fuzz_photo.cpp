// The PNG and JPEG readers in either image slot: the first input byte
// chooses (bit 0 set: radiograph, else photograph; bit 1 set: a .jpg name,
// else .png), the rest is the file; then the after-load step and a page.
#include "app/document.h"
#include "fuzz_support.h"
#include "input/tiff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Model& m = fuzz::TheModel();
    fuzz::ResetModel(m);
    SilentUi ui;
    const bool bRadiograph = data[0] & 1;
    const char* ext = (data[0] & 2) ? ".jpg" : ".png";
    const std::string path =
        fuzz::WriteScratch(std::string(bRadiograph ? "radiograph" : "optical") + ext, data + 1, size - 1);
    const ImageKind kind = bRadiograph ? ImageKind::Radiograph : ImageKind::Optical;
    if (!ReadTiffPath(m, ui, kind, path)) return 0;
    UpdateAfterLoad(m, ui, bRadiograph);
    fuzz::DrawWindowPage(m, ui);
    return 0;
}
