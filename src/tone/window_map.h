// Tone mapping straight into an image window: only the pixels the window
// shows, at its size, so a limit or slider drag never remaps the whole image.
#pragma once

#include <cstdint>

#include "model/model.h"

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

// The radiograph through the grey limits of entry 0 and of its used regions,
// exactly as ApplyRadiographGreyMap maps each sample (later regions over
// earlier ones, the last column and row never in a region); unused entries
// take the limits of entry 0 as there. False when there is nothing to map.
bool MapRadiographToWindow(RadiographImage& r, const Rect& source, const WindowTarget& t);

// The photograph through the colour balance, exactly as
// ApplyOpticalColourBalance maps each pixel (equal limits are separated by 8
// and stored). False when there is nothing to map.
bool MapOpticalToWindow(OpticalImage& o, const Rect& source, const WindowTarget& t);
