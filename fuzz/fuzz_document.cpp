// document.txt read after a radiograph and a photograph of a small fixed
// section: its numbers flow into the depths, the titles and the page.
#include <string>

#include "app/document.h"
#include "fuzz_support.h"
#include "input/core_details.h"
#include "input/tiff_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model& m = fuzz::TheModel();
    fuzz::ResetModel(m);
    SilentUi ui;
    const std::string& folder = fuzz::FixedSectionFolder();
    if (!ReadTiffPath(m, ui, ImageKind::Radiograph, folder + "/radiograph.tif")) return 0;
    if (!ReadTiffPath(m, ui, ImageKind::Optical, folder + "/optical.tif")) return 0;
    // The reader looks for document.txt beside the last image read.
    const std::string doc = folder + "/document.txt";
    std::FILE* f = std::fopen(doc.c_str(), "wb");
    if (!f) return 0;
    if (size) std::fwrite(data, 1, size, f);
    std::fclose(f);
    ReadCoreDetails(m, ui);
    UpdateAfterLoad(m, ui, false);
    fuzz::DrawWindowPage(m, ui);
    return 0;
}
