// The dialog framework reports a control id a dialog does not have (or a
// control that cannot take the call) under the "vorda.dialog.controls"
// category. In the widget tests each such report fails the running test,
// except while an ExpectDialogFaults is alive: it counts them instead.
#pragma once

class ExpectDialogFaults {
public:
    ExpectDialogFaults();
    ~ExpectDialogFaults();
    ExpectDialogFaults(const ExpectDialogFaults&) = delete;
    ExpectDialogFaults& operator=(const ExpectDialogFaults&) = delete;
    int count() const;
};
