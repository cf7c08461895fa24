// The TIFF reader in either image slot (the first input byte chooses), then
// what the program does after a good read: the after-load step and a page.
#include "app/document.h"
#include "fuzz_support.h"
#include "input/tiff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1) return 0;
    Model& m = fuzz::TheModel();
    fuzz::ResetModel(m);
    SilentUi ui;
    const bool bRadiograph = data[0] & 1;
    const std::string path =
        fuzz::WriteScratch(bRadiograph ? "radiograph.tif" : "optical.tif", data + 1, size - 1);
    const ImageKind kind = bRadiograph ? ImageKind::Radiograph : ImageKind::Optical;
    if (!ReadTiffPath(m, ui, kind, path)) return 0;
    UpdateAfterLoad(m, ui, bRadiograph);
    fuzz::DrawWindowPage(m, ui);
    return 0;
}
