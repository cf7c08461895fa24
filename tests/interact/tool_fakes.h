// Recording fakes of the tool dialog and the feedback canvas, and a page
// laid out for the mouse tools.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <initializer_list>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "model/model.h"
#include "platform/dialog_controls.h"
#include "platform/fake/recording_dc.h"
#include "platform/tool_ports.h"

// A dialog built from a real control table: it takes exactly that dialog's
// ids, and an id the dialog does not have (or a control that cannot take
// the call) fails the test, as it would do nothing on screen.
class FakeToolDialog : public ToolDialog {
public:
    explicit FakeToolDialog(std::span<const CtrlDef> controls) : controls_(controls) {
        RequireValidControls(controls, "stand-in");
    }

    void SetItemInt(int id, int value) override {
        if (Has(id, "SetItemInt")) texts[id] = std::to_string(value);
    }
    void SetItemText(int id, std::string_view text) override {
        if (Has(id, "SetItemText")) texts[id] = std::string(text);
    }
    std::string ItemText(int id) override { return Has(id, "ItemText") ? texts[id] : std::string(); }
    void Close() override { ++closes; }

    int ListSelection(int id) override {
        return HasKind(id, "ListSelection", {CtrlKind::Combo, CtrlKind::List}) && selections.count(id)
                   ? selections[id]
                   : -1;
    }
    void SetListSelection(int id, int index) override {
        if (HasKind(id, "SetListSelection", {CtrlKind::Combo, CtrlKind::List})) selections[id] = index;
    }
    // A radio ticked clears the other radios of its container.
    void SetChecked(int id, bool bChecked) override {
        const CtrlDef* c = HasKind(id, "SetChecked", {CtrlKind::Check, CtrlKind::Radio});
        if (!c) return;
        if (bChecked && c->kind == CtrlKind::Radio)
            for (const CtrlDef& o : controls_)
                if (o.kind == CtrlKind::Radio && o.in == c->in) checks[o.id] = false;
        checks[id] = bChecked;
    }
    bool IsChecked(int id) const override {
        if (!HasKind(id, "IsChecked", {CtrlKind::Check, CtrlKind::Radio})) return false;
        auto it = checks.find(id);
        return it != checks.end() && it->second;
    }

    std::map<int, std::string> texts;
    std::map<int, int> selections;
    std::map<int, bool> checks;
    int closes = 0;

private:
    const CtrlDef* Has(int id, const char* call) const {
        const CtrlDef* c = FindControl(controls_, id);
        if (!c) ADD_FAILURE() << call << "(" << id << "): the dialog has no control " << id;
        return c;
    }
    const CtrlDef* HasKind(int id, const char* call, std::initializer_list<CtrlKind> kinds) const {
        const CtrlDef* c = Has(id, call);
        if (c && std::find(kinds.begin(), kinds.end(), c->kind) == kinds.end()) {
            ADD_FAILURE() << call << "(" << id << "): control " << id << " is of another kind";
            return nullptr;
        }
        return c;
    }

    std::span<const CtrlDef> controls_;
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
