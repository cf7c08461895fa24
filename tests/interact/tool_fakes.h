// Recording fakes of the tool dialog and the feedback canvas.
#pragma once

#include <map>
#include <string>
#include <vector>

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
    void DrawOnPage(const Rect& r, const std::function<void(DeviceContext&)>&) override { drawsOnPage.push_back(r); }
    static bool Same(const Rect& a, const Rect& b) {
        return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
    }

    std::vector<Rect> draws;
    std::vector<Rect> shown;
    std::vector<Rect> redraws;
    std::vector<Rect> drawsOnPage;
};
