// The core section information dialog (template 218): the run details of
// the section, the page options, font sizes and printer margins. The logic
// is in app/section_info; the close box discards the edits.
#pragma once

#include "app/section_info.h"
#include "platform/qt/tool_dialog.h"

inline constexpr int kInfoDialogWidthDlu = 490;
inline constexpr int kInfoDialogHeightDlu = 306;

class InfoDialog : public ToolDialogBase {
    Q_OBJECT
public:
    InfoDialog(DialogHost& host, int commandId);

protected:
    void OnOpen() override;
    void OnCommand(int id) override;
    void OnClose() override;

private:
    CoreInfoValues Typed() const;

    CoreInfoValues shown_;
    CoreInfoOverrides overrides_;
    bool bFinished_ = false;
};
