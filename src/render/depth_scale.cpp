#include "render/depth_scale.h"

#include <cstdio>

void DrawDepthScale(Model& m, DeviceContext& dc, const PageRender& r, int32_t x, int32_t y0, int32_t height,
                    bool bLabels) {
    const DisplayState& d = m.display;
    if (d.fDisplaySpan == 0 || d.nTickSpacing == 0) return;
    const int32_t startDepth = m.pCurSection->nSectionStartDepth;
    const double p = double(height) / d.fDisplaySpan;

    const FontSpec oldFont = dc.SelectFont(
        MakePointFont(kFaceArial, m.defaults.nFontDepthValues, FW_BOLD, dc.GetDeviceCaps(LOGPIXELSY)));
    const PenSpec oldPen = dc.SelectPen({PS_SOLID, 1, m.defaults.crAxis});
    dc.SetTextColor(m.defaults.crText);
    dc.SetBkMode(TRANSPARENT);

    const int32_t minor = dc.GetDeviceCaps(LOGPIXELSX) / 32;
    const int32_t major = minor * 3 / 2;
    const int32_t expandTop = d.bExpanded ? RoundToInt(d.fExpandTop) : 0;

    int32_t boundary = 0;
    int section = 0;
    int32_t nextLabelY = y0;
    bool titleDecided = false, titleWanted = false;
    for (int32_t i = 0; i < int32_t(d.fDisplaySpan); ++i) {
        const int32_t y = RoundToInt(float(i * p)) + y0;
        if (i >= boundary) {
            if (section >= d.nSections || section >= kMaxSections) break;
            const CoreSection& cs = m.Section(section);
            if (cs.nPoints > 0) boundary += int32_t(cs.fPointDepth[cs.nPoints - 1]);
            ++section;
        }
        const int32_t v = i + startDepth + expandTop;
        if (v % d.nTickSpacing != 0) continue;
        const bool isMajor = d.bExpanded || d.nZoom > 1 || v % (5 * d.nTickSpacing) == 0;
        if (isMajor && bLabels && y >= nextLabelY) {
            char text[16];
            std::snprintf(text, sizeof text, "%d", v);
            Rect rc{d.rcPage.left, y - d.nTextHeight / 2, x, y + d.nTextHeight / 2};
            dc.DrawText(text, rc, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
            nextLabelY = y + d.nTextHeight;
            if (!titleDecided && i >= 1) {
                titleDecided = true;
                titleWanted = (y - y0) / 2 > 0;
            }
        }
        const int32_t len = isMajor ? major : minor;
        dc.MoveTo(x, y);
        dc.LineTo(bLabels ? x + len : x - len, y);
    }

    if (titleWanted) {
        dc.SelectFont(r.titleFont);
        Rect z{d.rcPage.left, d.rcPage.top, x, d.rcPage.top + d.nTextHeight};
        dc.DrawText("Z", z, DT_CENTER | DT_VCENTER);
        Rect mm{d.rcPage.left, z.bottom, x, z.bottom + d.nTextHeight};
        dc.DrawText("(mm)", mm, DT_CENTER | DT_VCENTER);
    }
    dc.SelectPen(oldPen);
    dc.SelectFont(oldFont);
}
