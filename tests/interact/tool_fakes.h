// Recording fakes of the tool dialog and the feedback canvas, and a page
// laid out for the mouse tools.
#pragma once

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/fake/recording_dc.h"
#include "platform/tool_ports.h"

class FakeToolDialog : public ToolDialog {
public:
    void SetItemInt(int id, int value) override { texts[id] = std::to_string(value); }
    void SetItemText(int id, std::string_view text) override { texts[id] = std::string(text); }
    std::string ItemText(int id) override { return texts[id]; }
    void Close() override { ++closes; }

    std::map<int, std::string> texts;
    int closes = 0;
};

// The number an edit of the dialog holds.
inline int Int(FakeToolDialog& dlg, int id) { return std::stoi(dlg.texts.at(id)); }

// Keeps the XOR state: a rectangle drawn an odd number of times is shown.
class FakeCanvas : public FeedbackCanvas {
public:
    void DrawFocusRect(const Rect& r) override {
        draws.push_back(r);
        for (auto it = shown.begin(); it != shown.end(); ++it)
            if (Same(*it, r)) {
                shown.erase(it);
                return;
            }
        shown.push_back(r);
    }
    void RedrawPageRect(const Rect& r) override { redraws.push_back(r); }
    void DrawOnPage(const Rect& r, const std::function<void(DeviceContext&)>&) override {
        drawsOnPage.push_back(r);
    }
    static bool Same(const Rect& a, const Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

    std::vector<Rect> draws;
    std::vector<Rect> shown;
    std::vector<Rect> redraws;
    std::vector<Rect> drawsOnPage;
};

// Runs every draw onto the page into one recording device context.
class DrawingCanvas : public FakeCanvas {
public:
    void DrawOnPage(const Rect& r, const std::function<void(DeviceContext&)>& draw) override {
        FakeCanvas::DrawOnPage(r, draw);
        draw(dc);
    }
    RecordingDC dc;
};

// A page where a page unit is a pixel: units start at (30, 100); the core
// area runs from y 100 to 1100 over a 500 mm section starting at 1000 mm,
// so two pixels make one millimetre. The plot columns are left to the test.
inline void LayOutCoreArea(Model& m) {
    DisplayState& d = m.display;
    d.nZoom = 1;
    d.rcPage = Rect{0, 0, 1600, 1200};
    d.nPageWidth = 1600;
    d.nPageHeight = 1200;
    d.nLeftMargin = 30;
    d.nRightMargin = 20;
    d.nAreaTop = 100;
    d.nAreaHeight = 1000;
    d.nBottomMargin = 50;
    d.fDisplaySpan = 500;
    d.fSectionLength[0] = 500;
    m.pCurSection->nSectionStartDepth = 1000;
}
