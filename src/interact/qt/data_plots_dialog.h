// The Data Plots dialog: per plot slot the column it shows, an optional
// divisor column, the mode, the smoothing window and the colour. Every
// change is applied at once and the page drawn anew; the logic is in
// app/data_plots.h.
#pragma once

#include "platform/qt/tool_dialog.h"

class DataPlotsDialog : public ToolDialogBase {
    Q_OBJECT
public:
    DataPlotsDialog(DialogHost& host, int commandId);
    static bool CanOpen(const Model& m);
    // Shows the choices of a slot (0-based).
    void ShowSlot(int slot);

protected:
    void OnOpen() override;
    void OnCommand(int id) override;

private:
    void FillLists();
    // The controls' values into the model for the slot shown.
    void StoreChoice();

    bool bShowing_ = false;
};
