// Fakes of the main window and the printer list for the app tests.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "app/main_window_port.h"
#include "app/print_page.h"
#include "platform/printing.h"

// Keeps the scroll bar state in plain fields and records every scroll, post and dialog call, so a
// test can set the state up beforehand and read back what was asked for.
class FakeWindow : public MainWindowPort {
public:
    int ClientHeight() override { return height; }
    void ShowVScrollBar(bool b) override { shown = b; }
    void SetVScrollRange(int lo, int hi) override {
        min = lo;
        max = hi;
        // The old position is brought into the new range: at 80, a range of 0 to 50 leaves it at
        // 50.
        SetVScrollPos(pos);
    }
    void GetVScrollRange(int& lo, int& hi) override {
        lo = min;
        hi = max;
    }
    int VScrollPos() override { return pos; }
    // Until a range is set, min and max are both 0 and every position becomes 0.
    void SetVScrollPos(int p) override { pos = p < min ? min : (p > max ? max : p); }
    void ScrollPage(int dy, int clipTop) override { scrolls.push_back({dy, clipTop}); }
    void PostVScroll(int code) override { posted.push_back(code); }
    void CreateExpandDialog() override { ++expandDialogs; }

    struct Scroll {
        int dy, clipTop;
    };
    int height = 600;
    bool shown = false;
    int min = 0, max = 0, pos = 0;
    std::vector<Scroll> scrolls;
    std::vector<int> posted;
    int expandDialogs = 0;
};

// With names left empty, the list reports no printers.
class FakePrinters : public PrinterList {
public:
    std::vector<std::string> PrinterNames() override { return names; }
    std::vector<std::string> names;
};

// A print job's main window and progress dialog that take every call and show
// nothing.
struct SilentPrintProgress : PrintProgressPort {
    void EnableMainWindow(bool) override {}
    // The callback is dropped without ever being called.
    void ShowProgressDialog(std::function<void()>) override {}
    void DestroyProgressDialog() override {}
    void ProcessEvents() override {}
};
