// Tone mapping straight into an image window: only the pixels the window
// shows, at its size, so a limit or slider drag never remaps the whole image.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "model/model.h"
#include "tone/grey_map.h"

// A window-sized 32-bit drawing (0xFFRRGGBB, the layout of QImage's RGB32).
// The source rectangle is stretched onto drawW x drawH pixels whose top left
// is bits[0]; only the first clipW columns and clipH rows (what the window
// shows of the drawing) are written. Nearest sample: drawing pixel (x, y)
// shows source pixel (sx + x * sw / drawW, sy + y * sh / drawH).
struct WindowTarget {
    uint32_t* bits = nullptr;
    int32_t stride = 0;  // pixels per row of bits
    int32_t drawW = 0, drawH = 0;
    int32_t clipW = 0, clipH = 0;
};

// The grey tables of the last limits mapped, kept by the window that maps:
// a drag step changes one entry's limits, so the others are not built again.
class GreyTableCache {
public:
    // The table of lower..upper; `keep` marks tables this call already holds.
    const uint32_t* Get(int32_t lower, int32_t upper, unsigned& keep);

private:
    static constexpr std::size_t kSlots = kMaxContrastRegions + 1;
    struct Slot {
        int32_t lower = 0, upper = 0;
        uint64_t age = 0;
        std::unique_ptr<GreyTable> table;
    };
    std::array<Slot, kSlots> slot_;
    uint64_t clock_ = 0;
};

// The radiograph through the grey limits of entry 0 and of its used regions,
// exactly as ApplyRadiographGreyMap maps each sample (later regions over
// earlier ones, the last column and row never in a region); unused entries
// take the limits of entry 0 as there. The tables come from `tables`. False
// when there is nothing to map.
bool MapRadiographToWindow(RadiographImage& r, const Rect& source, const WindowTarget& t,
                           GreyTableCache& tables);

// The photograph through the colour balance, exactly as
// ApplyOpticalColourBalance maps each pixel (equal limits are separated by 8
// and stored). False when there is nothing to map.
bool MapOpticalToWindow(OpticalImage& o, const Rect& source, const WindowTarget& t);

// ---- The image windows beside the contrast and data region dialogs ----

// Where the optical image window goes and what it shows: the window
// (x, y, ww x h0) in the main window's client area, the bitmap stretched to
// wd x hd at its top left, and the section's part of the bitmap in window
// pixels.
struct OpticalWindowLayout {
    int32_t x = 0, y = 0, ww = 0, h0 = 0;
    int32_t wd = 0, hd = 0;
    Rect rcMark;
};
// False when there is no photograph. clientHeight: the main window's client
// height; frame: the window frame thickness.
bool LayoutOpticalWindow(const Model& m, int32_t clientHeight, int32_t frame, OpticalWindowLayout& out);

// The radiograph window: position (x, y) and drawing size w x h (the window
// adds its edges); sets fRadWindowRowScale and rcRadiographFrame.
// dialogLeft: the left edge of the open dialog in the main window's client
// coordinates.
// Gap between the radiograph window and the dialog; the narrowest width a
// wide radiograph's window is given when there is little room.
inline constexpr int32_t kRadWindowGap = 25;
inline constexpr int32_t kRadWindowMinWidth = 100;
struct RadiographWindowLayout {
    int32_t x = 0, y = 0, w = 0, h = 0;
};
bool LayoutRadiographWindow(Model& m, int32_t clientHeight, int32_t dialogLeft, RadiographWindowLayout& out);
// Whether the window draws rcRadiographMark.
bool RadiographWindowShowsMark(const Model& m);
