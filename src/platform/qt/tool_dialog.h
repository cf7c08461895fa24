// The one way the program builds its dialogs. A dialog is a ToolDialogBase
// with a DialogForm: its template number and caption, the table of its
// controls by the template's control ids (platform/dialog_controls.h),
// whether it is a modeless tool or a modal dialog, and the DisplayState
// flags it holds while open. The base
// owns the life every dialog shares:
// - open: a second open of the same command brings the open dialog forward;
//   a modeless dialog of another command is closed first, so one tool owns
//   the mouse and hCurrentDialog; on the first show the tool flags are set,
//   the dialog records itself as hCurrentDialog and OnOpen runs;
// - every way out (the dialog's own buttons, Escape, the close box, the
//   ToolDialog seam's Close) ends in done(): OnClose runs once, the flags and
//   hCurrentDialog are cleared and the page is drawn anew;
// - Ctrl(id) and the typed accessors find controls by id, and the ToolDialog
//   seam (SetItemInt, SetItemText, ItemText) works on them generically;
// - F1 opens the help page of the dialog's command; Escape closes the dialog,
//   or runs its Cancel when the form says so.
#pragma once

#include <QDialog>
#include <array>
#include <functional>
#include <span>
#include <string>
#include <type_traits>
#include <unordered_map>

#include "platform/dialog_controls.h"
#include "platform/qt/dialog_host.h"
#include "platform/tool_ports.h"

class QAbstractButton;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QListWidget;
class QSlider;
class QSpinBox;

enum class DialogMode {
    Tool,   // modeless, owned by the main window
    Modal,  // application-modal, shown without blocking the caller
};

// The DisplayState flags a dialog sets on opening and clears on closing.
using ToolFlag = int32_t DisplayState::*;

struct DialogForm {
    int templateId = 0;
    const char* caption = "";
    DialogMode mode = DialogMode::Tool;
    std::span<const CtrlDef> controls = {};
    int fontPoints = 8;
    // The template's size in dialog units; 0 lets the layout choose.
    int widthDlu = 0;
    int heightDlu = 0;
    bool bMouseTool = false;                 // sets bMouseTool (and clears rcDrag on closing)
    std::array<ToolFlag, 2> toolFlags = {};  // the dialog's own flags; null entries unused
    bool bRecordsCurrent = true;             // records itself in hCurrentDialog
    bool bRepaintOnClose = true;             // the page is drawn anew on closing
    // Escape is the dialog's Cancel (OnCommand(IDCANCEL), as a click on it),
    // for dialogs whose Cancel puts the remembered values back.
    bool bEscapeIsCancel = false;
};

class ToolDialogBase : public QDialog, public ToolDialog {
    Q_OBJECT
public:
    // `commandId` is the menu command that opened the dialog: its kind, and
    // the help context of F1.
    ToolDialogBase(DialogHost& host, const DialogForm& form, int commandId);

    int commandId() const { return commandId_; }
    const DialogForm& form() const { return form_; }
    // True from the start of the close path on.
    bool IsClosing() const { return bClosing_; }

    // Controls by the template's ids; null when there is no such control or
    // it is of another type. IDOK and IDCANCEL are ids like any other.
    QWidget* Ctrl(int id) const;
    QLineEdit* Edit(int id) const;
    QAbstractButton* Button(int id) const;
    QCheckBox* Check(int id) const;
    QComboBox* Combo(int id) const;
    QLabel* Label(int id) const;
    QListWidget* List(int id) const;
    QSlider* Slider(int id) const;
    QSpinBox* Spin(int id) const;
    bool IsChecked(int id) const override;
    void SetChecked(int id, bool bChecked) override;
    // The current entry of a combo box or list, -1 when none.
    int ListSelection(int controlId) override;
    void SetListSelection(int controlId, int index) override;

    // ToolDialog on every kind of control by id: the text of edits, texts,
    // buttons, group boxes and combo boxes, the value of spin boxes and
    // sliders, the current row (number) or entry (text) of lists. An id the
    // dialog does not have is reported as a fault of the dialog.
    void SetItemInt(int controlId, int value) override;
    void SetItemText(int controlId, std::string_view text) override;
    std::string ItemText(int controlId) override;
    void Close() override { close(); }

    // Makes the open dialog the current one again and raises it.
    void BringForward();
    // Places the dialog (first open) and shows it: modeless, or modal
    // without blocking.
    void ShowFirst();

    // The object name of a control id ("IDOK", "IDCANCEL", or the number).
    static QString ControlName(int id);

protected:
    DialogHost& host() { return host_; }
    Model& model() { return host_.model(); }
    Ui& ui() { return host_.ui(); }

    // The opening step (WM_INITDIALOG), once, after the flags are set and the
    // dialog is hCurrentDialog.
    virtual void OnOpen() {}
    // A button or check box was clicked (WM_COMMAND). By default IDOK accepts
    // and IDCANCEL rejects; both close through done().
    virtual void OnCommand(int id);
    // The dialog's own close step (WM_CLOSE), once, however it was closed;
    // the base then clears the flags and hCurrentDialog and repaints.
    virtual void OnClose() {}
    // Where the dialog goes when first shown. Tools: the top right of the
    // main window; modal dialogs: centred over it.
    virtual void Place(const QRect& hostFrame);

    // Reports a call on an id the dialog does not have, or one its control
    // cannot take, as a fault of the dialog's code.
    void ReportBadControl(int id, const char* operation) const;

    void done(int r) override;
    void keyPressEvent(QKeyEvent* e) override;
    void showEvent(QShowEvent* e) override;
    bool event(QEvent* e) override;

private:
    void BuildControls();
    void SetSliderText(QSlider& s, int controlId, const QString& t);
    void SetListText(QListWidget& l, int controlId, const QString& t);
    void RunClosePath();
    // Widens the dialog to show its whole caption.
    void FitCaption();

    DialogHost& host_;
    DialogForm form_;
    int commandId_;
    std::unordered_map<int, QWidget*> ctrls_;
    bool bOpened_ = false;
    bool bClosing_ = false;
};

// The open (not closing) framework dialog of a command, if any.
ToolDialogBase* FindOpenDialog(QWidget* owner, int commandId);
// Closes every open modeless dialog of another command.
void CloseOtherTools(QWidget* owner, int commandId);

// The factory behind a dialog's command-table entry: brings an open dialog
// of the command forward, or creates one and shows it. D is constructed as
// D(host, commandId) or D(host); when D has `static bool CanOpen(const Model&)`
// and it answers false, nothing opens. Returns the dialog, or null.
template <class D>
D* OpenDialog(DialogHost& host, int commandId) {
    static_assert(std::is_base_of_v<ToolDialogBase, D>);
    if constexpr (requires(const Model& m) { D::CanOpen(m); })
        if (!D::CanOpen(host.model())) return nullptr;
    QWidget* owner = host.dialogOwner();
    if (ToolDialogBase* open = FindOpenDialog(owner, commandId)) {
        open->BringForward();
        return dynamic_cast<D*>(open);
    }
    D* dlg = nullptr;
    if constexpr (std::is_constructible_v<D, DialogHost&, int>)
        dlg = new D(host, commandId);
    else
        dlg = new D(host);
    if (dlg->form().mode == DialogMode::Tool) CloseOtherTools(owner, commandId);
    dlg->ShowFirst();
    return dlg;
}
