#include "platform/fake/fake_ui.h"

int FakeUi::MessageBox(std::string_view text, std::string_view caption, unsigned uType) {
    messages.push_back({std::string(text), std::string(caption), uType});
    if (!answers.empty()) {
        int a = answers.front();
        answers.pop_front();
        return a;
    }
    const unsigned buttons = uType & MB_BUTTONMASK;
    return (buttons == MB_YESNO || buttons == MB_YESNOCANCEL) ? IDYES : IDOK;
}

bool FakeUi::GetOpenFileName(const OpenFileRequest& request, std::string& chosenPath) {
    openFileRequests.push_back(request);
    if (openFileAnswers.empty()) return false;
    std::string path = openFileAnswers.front();
    openFileAnswers.pop_front();
    if (path.empty()) return false;
    chosenPath = path;
    return true;
}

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

void FakeUi::CheckMenuItem(int commandId, bool checked) {
    if (checked)
        checkedItems.insert(commandId);
    else
        checkedItems.erase(commandId);
}
