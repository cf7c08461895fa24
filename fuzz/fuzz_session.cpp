// A session read onto a small fixed section, as the window reads it after
// the images: the values bounded, the page drawn with them. A session the
// program writes after a read reads back to the same text, and as a
// template it must read too.
#include <cstdlib>
#include <string>

#include "app/document.h"
#include "app/session.h"
#include "fuzz_support.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    Model& m = fuzz::TheModel();
    fuzz::ResetModel(m);
    SilentUi ui;
    fuzz::PixelReadingDC dc;
    if (!LoadSectionFolder(m, ui, dc, fuzz::FixedSectionFolder())) return 0;
    const std::string text(reinterpret_cast<const char*>(data), size);
    const SessionRead read = ApplySessionText(m, text);
    if (!read.ok) return 0;
    fuzz::DrawWindowPage(m, ui);

    const std::string written = SessionText(m, read.carriedJson);
    const SessionRead again = ApplySessionText(m, written);
    if (!again.ok || SessionText(m, again.carriedJson) != written) std::abort();
    (void)SessionChangeName(text, written);
    if (!ApplySessionTemplate(m, text).ok) std::abort();
    fuzz::DrawWindowPage(m, ui);
    return 0;
}
