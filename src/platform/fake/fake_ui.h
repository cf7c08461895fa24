// A Ui for tests: records every message and request, answers as told.
#pragma once

#include <deque>
#include <map>
#include <set>
#include <string>

#include "platform/ui.h"

class FakeUi : public Ui {
public:
    struct Message {
        std::string text;
        std::string caption;
        unsigned uType = 0;
    };

    int MessageBox(std::string_view text, std::string_view caption, unsigned uType) override;
    bool GetOpenFileName(const OpenFileRequest& request, std::string& chosenPath) override;
    bool GetSaveFileName(const OpenFileRequest& request, std::string& chosenPath) override;
    bool GetFolderName(const OpenFileRequest& request, std::string& chosenPath) override;
    void ShowHelp(int contextId) override { helpRequests.push_back(contextId); }
    void SetCursor(CursorKind cursor) override { cursors.push_back(cursor); }
    void InvalidatePage() override { ++invalidations; }
    void EnableMenuItem(int commandId, bool enabled) override;
    void EnableMenuPosition(int position, bool enabled) override;
    void CheckMenuItem(int commandId, bool checked) override;
    void SetMenuItemText(int commandId, std::string_view text) override {
        menuTexts[commandId] = std::string(text);
    }

    // Answers for the next message boxes, in order; when none are queued a
    // box answers IDOK, IDYES for yes/no boxes.
    std::deque<int> answers;
    // Paths the next open-file dialogs choose; an empty string cancels. When
    // none are queued the dialog is cancelled.
    std::deque<std::string> openFileAnswers;

    // The same for the save-file and folder dialogs.
    std::deque<std::string> saveFileAnswers;
    std::deque<std::string> folderAnswers;

    std::vector<Message> messages;
    std::vector<OpenFileRequest> openFileRequests;
    std::vector<OpenFileRequest> saveFileRequests;
    std::vector<OpenFileRequest> folderRequests;
    std::map<int, std::string> menuTexts;
    std::vector<int> helpRequests;
    std::vector<CursorKind> cursors;
    int invalidations = 0;
    std::set<int> disabledItems;
    std::set<int> disabledPositions;
    std::set<int> checkedItems;

    bool ItemEnabled(int id) const { return !disabledItems.count(id); }
    bool PositionEnabled(int pos) const { return !disabledPositions.count(pos); }
    bool ItemChecked(int id) const { return checkedItems.count(id) != 0; }
};
