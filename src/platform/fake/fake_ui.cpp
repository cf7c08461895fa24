/*
 * Stands in for the user: each box or file dialog is recorded first, then answered from the front
 * of its own queue, so a test fills the queues before it runs the code. Menu calls only change
 * sets of ids.
 */
#include "platform/fake/fake_ui.h"

int FakeUi::MessageBox(std::string_view text, std::string_view caption, unsigned uType) {
    messages.push_back({std::string(text), std::string(caption), uType});
    if (!answers.empty()) {
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    // The mask drops icon and other flags, so MB_YESNO with an icon still answers IDYES.
    const unsigned buttons = uType & MB_BUTTONMASK;
    return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? IDYES : IDOK;
}

namespace {

bool Answer(std::deque<std::string>& answers, std::string& chosenPath) {
    if (answers.empty()) return false;
    std::string path = answers.front();
    // Popped before the empty test, so a queued cancel is used up: "" then "a.txt" cancels the
    // first dialog and answers the second. On a cancel chosenPath keeps its old value.
    answers.pop_front();
    if (path.empty()) return false;
    chosenPath = path;
    return true;
}

}  // namespace

bool FakeUi::GetOpenFileName(const OpenFileRequest& request, std::string& chosenPath) {
    openFileRequests.push_back(request);
    return Answer(openFileAnswers, chosenPath);
}

bool FakeUi::GetSaveFileName(const OpenFileRequest& request, std::string& chosenPath) {
    saveFileRequests.push_back(request);
    return Answer(saveFileAnswers, chosenPath);
}

bool FakeUi::GetFolderName(const OpenFileRequest& request, std::string& chosenPath) {
    folderRequests.push_back(request);
    return Answer(folderAnswers, chosenPath);
}

// The set holds what is disabled, so an id never touched counts as enabled.
void FakeUi::EnableMenuItem(int commandId, bool enabled) {
    if (enabled)
        disabledItems.erase(commandId);
    else
        disabledItems.insert(commandId);
}

void FakeUi::EnableMenuPosition(int position, bool enabled) {
    if (enabled)
        disabledPositions.erase(position);
    else
        disabledPositions.insert(position);
}

// Here the set holds the checked ids, so an untouched item counts as unchecked.
void FakeUi::CheckMenuItem(int commandId, bool checked) {
    if (checked)
        checkedItems.insert(commandId);
    else
        checkedItems.erase(commandId);
}
