// The colour and options dialog (template 219): the colour list, three
// colour bars with their value boxes, fifteen swatches, the preview and the
// three data options. The logic is in app/colour_options.
#pragma once

#include "platform/qt/tool_dialog.h"

inline constexpr int kColourDialogWidthDlu = 233;
inline constexpr int kColourDialogHeightDlu = 214;

class ColourDialog : public ToolDialogBase {
    Q_OBJECT
public:
    ColourDialog(DialogHost& host, int commandId);

protected:
    void OnOpen() override;
    void OnCommand(int id) override;
    void OnClose() override;

private:
    // PaintColourPreview: the preview box, the bars and the value boxes.
    void ShowEditColour();
    void OnBarAction(int k, int action);
    void OnSelection(int row);

    bool bShowing_ = false;
};
