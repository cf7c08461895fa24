// What every fuzz target shares: a private scratch folder for the files a
// reader opens, one model reset cheaply between inputs, and drawing the page
// onto a device context that reads every source pixel a blit would read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "model/model.h"
#include "platform/fake/recording_dc.h"
#include "platform/silent_ui.h"

namespace fuzz {

// A drawing context with no output that touches every source pixel of each
// blit, so a blit rectangle outside its image is a sanitizer finding.
class PixelReadingDC : public RecordingDC {
public:
    PixelReadingDC() : RecordingDC(96, 1000, 700) {}
    void StretchBlt(int32_t x, int32_t y, int32_t w, int32_t h, const DisplayBitmap& src, int32_t sx,
                    int32_t sy, int32_t sw, int32_t sh, uint32_t rop) override;
    void StretchDIBits(int32_t x, int32_t y, int32_t w, int32_t h, const DibView& src, int32_t sx, int32_t sy,
                       int32_t sw, int32_t sh, uint32_t rop) override;
    uint32_t checksum = 0;
};

// The scratch folder of this process, made once (on tmpfs when there is one).
const std::string& ScratchFolder();
// Writes bytes to a file in the scratch folder; returns its path.
std::string WriteScratch(const std::string& name, const uint8_t* data, std::size_t size);

// The one model of the process, allocated and set up with first-run settings
// as the window starts with them.
Model& TheModel();
// Frees the images and returns the model to the state ClearModel gives.
void ResetModel(Model& m);

// The after-load step and one page, as the window draws it.
void DrawWindowPage(Model& m, SilentUi& ui);

// Writes the bytes as a scratch file called `name` and reads it into the
// radiograph slot or the photograph slot; after a good read, the after-load
// step and a page.
void ReadImageAndDraw(bool bRadiograph, const std::string& name, const uint8_t* data, std::size_t size);

// Writes a small section folder (radiograph, photograph, document.txt) once
// and returns its path.
const std::string& FixedSectionFolder();

}  // namespace fuzz
