// A small section for the renderer tests: filled in directly, no files.
#pragma once

#include <memory>

#include "model/model.h"
#include "render/page.h"
#include "test_support.h"

// A 1000 mm section of 100 points every 10 mm with one radiograph of
// 20 x 500 samples (sample value = row number) and its display bitmap.
inline std::unique_ptr<Model> MakeRenderModel() {
    auto m = NewClearedModel();
    DisplayState& d = m->display;
    d.fSectionLength[0] = 1000;
    d.nTickSpacing = 10;
    d.bInfoOnPlot = 0;
    d.nPlots = 1;
    d.nElementCount = 2;
    d.nFirstIncrement = 0;
    d.nLastIncrement = 100;
    d.nDataRegionLeft = 0;
    d.nDataRegionRight = 2;
    SetText(d.szElementName[0], " ");
    SetText(d.szElementName[1], "Radiograph");
    m->misc.bShowRadiograph = 1;
    m->misc.bShowOptical = 1;
    m->defaults.crBackground = MakeColour(255, 255, 255);
    m->defaults.crAxis = MakeColour(0, 0, 128);
    m->defaults.crText = MakeColour(0, 0, 0);
    m->defaults.crShadedRegion = MakeColour(200, 200, 0);
    m->defaults.crHighlightRegion = MakeColour(255, 0, 0);
    m->defaults.crHorizontalLines = MakeColour(0, 160, 0);
    m->defaults.crVerticalLines = MakeColour(160, 0, 160);
    m->defaults.nFontDepthValues = 8;
    m->defaults.nFontHorizontalScale = 6;
    m->defaults.nFontElementNames = 9;
    m->defaults.nPlotElement[0] = 2;
    m->defaults.bDisplayRadiographData = 1;
    CoreSection& cs = *m->pCurSection;
    cs.nPoints = 100;
    for (int k = 0; k < 100; ++k) cs.fPointDepth[std::size_t(k)] = float(k * 10);
    cs.nRadiographs = 1;
    RadiographImage& r = cs.radiograph[0];
    r.nWidth = 20;
    r.nHeight = 500;
    r.fRadiographHeightFrac = 1;
    r.pSamples.allocate(20 * 500);
    for (int y = 0; y < 500; ++y)
        for (int x = 0; x < 20; ++x) r.pSamples[std::size_t(y * 20 + x)] = uint16_t(y);
    r.hBitmap.nWidth = 20;
    r.hBitmap.nHeight = 500;
    r.hBitmap.bits.allocate(20 * 500);
    for (std::size_t i = 0; i < r.hBitmap.bits.size(); ++i) r.hBitmap.bits[i] = 0xFF808080u;
    return m;
}

// Gives the section an optical image of w x h pixels, one solid colour.
inline void AddOptical(Model& m, int w, int h, uint32_t argb) {
    OpticalImage& o = m.pCurOptical[0];
    o.nWidth = w;
    o.nHeight = h;
    o.nFirstCol = 0;
    o.nFirstRow = 0;
    o.nLastCol = w;
    o.nLastRow = h;
    o.hBitmap.nWidth = w;
    o.hBitmap.nHeight = h;
    o.hBitmap.bits.allocate(std::size_t(w) * std::size_t(h));
    for (std::size_t i = 0; i < o.hBitmap.bits.size(); ++i) o.hBitmap.bits[i] = argb;
    m.pCurSection->fOpticalWidthLabel = 6;
}

// Draws the page into a window `width` pixels wide and 700 high, the plots
// recalculated.
inline void DrawWholePage(Model& m, DeviceContext& dc, int width = 1000) {
    PageWindow w;
    w.rcClient = Rect{0, 0, width, 700};
    m.display.bRecalcPlots = 1;
    DrawPage(m, dc, w);
}
