// A Ui with no one to ask: no dialogs, no menus, no window. Messages are
// counted and answered with OK (Yes for questions); batch runs and
// benchmarks use it, and may override MessageBox to report elsewhere.
#pragma once

#include "platform/ui.h"

class SilentUi : public Ui {
public:
    int MessageBox(std::string_view, std::string_view, unsigned uType) override {
        ++messages;
        const unsigned buttons = uType & MB_BUTTONMASK;
        return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? IDYES : IDOK;
    }
    bool GetOpenFileName(const OpenFileRequest&, std::string&) override { return false; }
    bool GetSaveFileName(const OpenFileRequest&, std::string&) override { return false; }
    bool GetFolderName(const OpenFileRequest&, std::string&) override { return false; }
    void ShowHelp(int) override {}
    void SetCursor(CursorKind) override {}
    void InvalidatePage() override {}
    void EnableMenuItem(int, bool) override {}
    void EnableMenuPosition(int, bool) override {}
    void CheckMenuItem(int, bool) override {}
    void SetMenuItemText(int, std::string_view) override {}

    int messages = 0;
};
