/*
 * Builds a dialog from a table of control definitions, then runs its life from first show to
 * close. The constructor creates the widgets and records them by id in ctrls_, which the item
 * functions later use to read and change them; an unknown id or unsuitable kind is logged. The
 * first show raises the form's flags in the model's display state and calls OnOpen; the close path
 * calls OnClose and lowers them again, each at most once per dialog. The free functions at the end
 * find or close dialogs that are direct children of an owner window.
 */
#include "platform/qt/tool_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QLoggingCategory>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QSpinBox>
#include <algorithm>

#include "platform/qt/dialog_units.h"
#include "platform/qt/qt_text.h"

// A control id the dialog does not have, or an operation its kind cannot
// take: a fault of the dialog's code, reported under this category; every
// widget test fails on such a report unless it expects it.
Q_LOGGING_CATEGORY(lcDialogControls, "vorda.dialog.controls")

static_assert(CtrlAlign::Right == Qt::AlignRight && CtrlAlign::HCenter == Qt::AlignHCenter &&
              CtrlAlign::Center == Qt::AlignCenter);

namespace {

// Where a tool dialog stands from the main window's top right corner.
constexpr int kToolRightGap = 40;
constexpr int kToolTopGap = 60;

}  // namespace

ToolDialogBase::ToolDialogBase(DialogHost& host, const DialogForm& form, int commandId)
    : QDialog(host.dialogOwner()), host_(host), form_(form), commandId_(commandId) {
    // A dialog's title bar has its caption and a close button only.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setObjectName(QString("dialog%1").arg(form.templateId));
    setWindowTitle(ToQString(form.caption));
    // The dialog is deleted after closing, so it must be created with new, and pointers kept to it
    // must not be used once it has closed.
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);
    if (form.mode == DialogMode::Modal) setWindowModality(Qt::ApplicationModal);
    // The font comes before BuildControls, which converts dialog units to pixels with it, and
    // FitCaption comes last because it measures against the size limits set by then.
    setFont(DialogFont(form.fontPoints));
    BuildControls();
    FitCaption();
}

void ToolDialogBase::FitCaption() {
    const int need = CaptionWidth(windowTitle());
    if (need <= minimumWidth()) return;
    // A dialog of fixed size has equal limits, so the maximum is raised first to make room: fixed
    // at 200 pixels with a caption needing 260, it ends with both limits and its width at 260, if
    // the layout asks for no more.
    if (maximumWidth() < need) setMaximumWidth(need);
    // A minimum of its own replaces the layout's: it keeps the larger.
    setMinimumWidth(std::max(need, minimumSizeHint().width()));
    if (width() < need) resize(need, height());
}

QString ToolDialogBase::ControlName(int id) {
    if (id == IDOK) return "IDOK";
    if (id == IDCANCEL) return "IDCANCEL";
    return QString::number(id);
}

void ToolDialogBase::BuildControls() {
    RequireValidControls(form_.controls, *form_.caption ? std::string(form_.caption)
                                                        : "template " + std::to_string(form_.templateId));
    if (form_.controls.empty()) return;
    auto* top = new QGridLayout(this);
    // Key 0 is the dialog's own grid. Each group adds a grid under its id, so a control whose "in"
    // is that id becomes a child of the group box.
    std::unordered_map<int, QGridLayout*> grids{{0, top}};
    for (const CtrlDef& c : form_.controls) {
        QGridLayout* grid = grids.at(c.in);  // declared above: the table is checked
        QWidget* parent = grid->parentWidget();
        const QString text = ToQString(c.text);
        QWidget* w = nullptr;
        QAbstractButton* clickable = nullptr;
        switch (c.kind) {
            case CtrlKind::Text:
                w = new QLabel(text, parent);
                break;
            case CtrlKind::Edit: {
                auto* e = new QLineEdit(text, parent);
                w = e;
                break;
            }
            case CtrlKind::Button:
            case CtrlKind::DefaultButton: {
                auto* b = new QPushButton(text, parent);
                // Push buttons in a QDialog are auto-default from the start, and Enter would then
                // press whichever has the focus. With this off, Enter goes to the DefaultButton.
                b->setAutoDefault(false);
                b->setDefault(c.kind == CtrlKind::DefaultButton);
                w = clickable = b;
                break;
            }
            case CtrlKind::Check:
                w = clickable = new QCheckBox(text, parent);
                break;
            case CtrlKind::Radio:
                w = clickable = new QRadioButton(text, parent);
                break;
            case CtrlKind::Combo:
                w = new QComboBox(parent);
                break;
            case CtrlKind::List:
                w = new QListWidget(parent);
                break;
            case CtrlKind::Group: {
                auto* box = new QGroupBox(text, parent);
                grids[c.id] = new QGridLayout(box);
                w = box;
                break;
            }
            case CtrlKind::Slider:
            case CtrlKind::VSlider:
                w = new QSlider(c.kind == CtrlKind::Slider ? Qt::Horizontal : Qt::Vertical, parent);
                break;
            case CtrlKind::Spin:
                w = new QSpinBox(parent);
                break;
        }
        if (c.id != 0) {
            w->setObjectName(ControlName(c.id));
            ctrls_[c.id] = w;
        }
        if (clickable) {
            const int id = c.id;
            connect(clickable, &QAbstractButton::clicked, this, [this, id] { OnCommand(id); });
        }
        grid->addWidget(w, c.row, c.col, c.rowSpan, c.colSpan, Qt::Alignment::fromInt(c.align));
    }
    // The form's size is a least size: expandedTo takes the larger of it and the layout's hint in
    // each direction, so longer texts still fit. Unless both numbers are given, the layout
    // decides.
    if (form_.widthDlu > 0 && form_.heightDlu > 0)
        setFixedSize(DialogUnitsToPixels(font(), form_.widthDlu, form_.heightDlu).expandedTo(sizeHint()));
}

QWidget* ToolDialogBase::Ctrl(int id) const {
    auto it = ctrls_.find(id);
    if (it != ctrls_.end()) return it->second;
    // Controls a dialog built by hand carry the same names.
    return id != 0 ? findChild<QWidget*>(ControlName(id)) : nullptr;
}

// These typed lookups give null both for an id the dialog lacks and for a control of another kind.
// Button also finds check boxes and radio buttons, which share its base class.
QLineEdit* ToolDialogBase::Edit(int id) const { return qobject_cast<QLineEdit*>(Ctrl(id)); }
QAbstractButton* ToolDialogBase::Button(int id) const { return qobject_cast<QAbstractButton*>(Ctrl(id)); }
QCheckBox* ToolDialogBase::Check(int id) const { return qobject_cast<QCheckBox*>(Ctrl(id)); }
QComboBox* ToolDialogBase::Combo(int id) const { return qobject_cast<QComboBox*>(Ctrl(id)); }
QLabel* ToolDialogBase::Label(int id) const { return qobject_cast<QLabel*>(Ctrl(id)); }
QListWidget* ToolDialogBase::List(int id) const { return qobject_cast<QListWidget*>(Ctrl(id)); }
QSlider* ToolDialogBase::Slider(int id) const { return qobject_cast<QSlider*>(Ctrl(id)); }
QSpinBox* ToolDialogBase::Spin(int id) const { return qobject_cast<QSpinBox*>(Ctrl(id)); }

void ToolDialogBase::ReportBadControl(int id, const char* operation) const {
    qCCritical(lcDialogControls, "dialog %d: %s on control %d, which %s", form_.templateId, operation, id,
               Ctrl(id) ? "cannot take it" : "the dialog does not have");
}

bool ToolDialogBase::IsChecked(int id) const {
    QAbstractButton* b = Button(id);
    if (!b) ReportBadControl(id, "IsChecked");
    return b && b->isChecked();
}

void ToolDialogBase::SetChecked(int id, bool bChecked) {
    if (QAbstractButton* b = Button(id))
        b->setChecked(bChecked);
    else
        ReportBadControl(id, "SetChecked");
}

int ToolDialogBase::ListSelection(int controlId) {
    if (QComboBox* c = Combo(controlId)) return c->currentIndex();
    if (QListWidget* l = List(controlId)) return l->currentRow();
    ReportBadControl(controlId, "ListSelection");
    return -1;
}

// An index outside the entries clears the selection: 5 with three entries becomes -1.
void ToolDialogBase::SetListSelection(int controlId, int index) {
    if (QComboBox* c = Combo(controlId))
        c->setCurrentIndex(index >= 0 && index < c->count() ? index : -1);
    else if (QListWidget* l = List(controlId))
        l->setCurrentRow(index >= 0 && index < l->count() ? index : -1);
    else
        ReportBadControl(controlId, "SetListSelection");
}

// Spin boxes and sliders take the value, lists the row; the rest the number
// as text.
void ToolDialogBase::SetItemInt(int controlId, int value) {
    if (QSpinBox* s = Spin(controlId)) {
        s->setValue(value);
        return;
    }
    if (QSlider* s = Slider(controlId)) {
        s->setValue(value);
        return;
    }
    if (List(controlId)) {
        SetListSelection(controlId, value);
        return;
    }
    SetItemText(controlId, std::to_string(value));
}

void ToolDialogBase::SetItemText(int controlId, std::string_view text) {
    // An edit gets its text through SetEditText, which applies its character limit. A slider needs
    // a number and a list an existing entry, so those two have helpers that report a text they
    // cannot use.
    QWidget* w = Ctrl(controlId);
    const QString t = ToQString(text);
    if (auto* e = qobject_cast<QLineEdit*>(w))
        SetEditText(e, text);
    else if (auto* l = qobject_cast<QLabel*>(w))
        l->setText(t);
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        b->setText(t);
    else if (auto* c = qobject_cast<QComboBox*>(w))
        c->setCurrentText(t);
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        s->setValue(t.toInt());
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        g->setTitle(t);
    else if (auto* s = qobject_cast<QSlider*>(w))
        SetSliderText(*s, controlId, t);
    else if (auto* l = qobject_cast<QListWidget*>(w))
        SetListText(*l, controlId, t);
    else
        ReportBadControl(controlId, "SetItemText");
}

void ToolDialogBase::SetSliderText(QSlider& s, int controlId, const QString& t) {
    bool bNumber = false;
    const int v = t.trimmed().toInt(&bNumber);
    if (bNumber)
        s.setValue(v);
    else
        ReportBadControl(controlId, "SetItemText (no number)");
}

void ToolDialogBase::SetListText(QListWidget& l, int controlId, const QString& t) {
    const QList<QListWidgetItem*> found = l.findItems(t, Qt::MatchExactly);
    if (!found.isEmpty())
        l.setCurrentItem(found.first());
    else
        ReportBadControl(controlId, "SetItemText (no such entry)");
}

std::string ToolDialogBase::ItemText(int controlId) {
    // The counterpart of SetItemText: a slider's value comes back as digits and a list's as its
    // current entry. The result is empty for a list with no current entry and, after a report, for
    // an unusable control.
    QWidget* w = Ctrl(controlId);
    QString t;
    if (auto* e = qobject_cast<QLineEdit*>(w))
        t = e->text();
    else if (auto* l = qobject_cast<QLabel*>(w))
        t = l->text();
    else if (auto* b = qobject_cast<QAbstractButton*>(w))
        t = b->text();
    else if (auto* c = qobject_cast<QComboBox*>(w))
        t = c->currentText();
    else if (auto* s = qobject_cast<QSpinBox*>(w))
        t = s->text();
    else if (auto* g = qobject_cast<QGroupBox*>(w))
        t = g->title();
    else if (auto* s = qobject_cast<QSlider*>(w))
        t = QString::number(s->value());
    else if (auto* l = qobject_cast<QListWidget*>(w))
        t = l->currentItem() ? l->currentItem()->text() : QString();
    else
        ReportBadControl(controlId, "ItemText");
    return FromQString(t);
}

// Clicks on the table's buttons, check boxes and radio buttons arrive here with their id. accept
// and reject both end in done, so either runs the close path; other ids do nothing.
void ToolDialogBase::OnCommand(int id) {
    if (id == IDOK) accept();
    if (id == IDCANCEL) reject();
}

void ToolDialogBase::Place(const QRect& hostFrame) {
    if (form_.mode == DialogMode::Modal) {
        move(hostFrame.center() - rect().center());
        return;
    }
    // With the host's right edge at 1000 and a width of 300, x is 660.
    move(hostFrame.right() - width() - kToolRightGap, hostFrame.top() + kToolTopGap);
}

void ToolDialogBase::ShowFirst() {
    adjustSize();
    Place(host_.hostFrame());
    // A modal dialog is shown without a nested event loop too: it blocks the
    // other windows, not the caller; its end is the close path as for a tool.
    show();
}

void ToolDialogBase::BringForward() {
    if (form_.bRecordsCurrent) host_.SetCurrentDialog(this, this);
    show();
    raise();
    activateWindow();
}

void ToolDialogBase::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Qt sends a show event each time the dialog appears again after being hidden; the flags and
    // OnOpen belong to the first alone.
    if (bOpened_) return;
    bOpened_ = true;
    DisplayState& d = model().display;
    if (form_.bMouseTool) d.bMouseTool = 1;
    for (ToolFlag f : form_.toolFlags)
        if (f) d.*f = 1;
    if (form_.bRecordsCurrent) host_.SetCurrentDialog(this, this);
    OnOpen();
}

// QDialog sends accept, reject and the closing of a visible window through here, so the close path
// runs before the dialog is hidden.
void ToolDialogBase::done(int r) {
    RunClosePath();
    QDialog::done(r);
}

void ToolDialogBase::RunClosePath() {
    if (bClosing_) return;
    // Set before OnClose, so that an OnClose that itself closes the dialog does not start a second
    // run.
    bClosing_ = true;
    // OnClose runs while the tool flags are still up, so it can read the state of the tool, such
    // as rcDrag, before the lines below reset it.
    OnClose();
    DisplayState& d = model().display;
    if (form_.bMouseTool) {
        d.bMouseTool = 0;
        d.rcDrag = Rect{};
    }
    for (ToolFlag f : form_.toolFlags)
        if (f) d.*f = 0;
    // Another dialog may have become current meanwhile, and its entry must stay.
    if (host_.currentDialog() == this) host_.SetCurrentDialog(nullptr, nullptr);
    if (form_.bRepaintOnClose) ui().InvalidatePage();
}

void ToolDialogBase::keyPressEvent(QKeyEvent* e) {
    // Plain Escape takes the same route as a click on IDCANCEL. Other keys, and Escape with a
    // modifier such as Shift, go to QDialog.
    if (form_.bEscapeIsCancel && e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        OnCommand(IDCANCEL);
        return;
    }
    QDialog::keyPressEvent(e);
}

// QDialog turns the closing of a visible window into reject, and so into done. A hidden one gets
// no such call, which is why the Close branch runs the close path itself.
bool ToolDialogBase::event(QEvent* e) {
    if (e->type() == QEvent::WindowActivate && commandId_ > 0) {
        // F1 anywhere in the program asks for the page of the active dialog.
        model().nHelpContext = commandId_;
    } else if (e->type() == QEvent::KeyPress && static_cast<QKeyEvent*>(e)->key() == Qt::Key_F1) {
        ui().ShowHelp(commandId_);
        return true;
    } else if (e->type() == QEvent::WindowTitleChange) {
        FitCaption();  // a caption set while the dialog is open as well
    } else if (e->type() == QEvent::Close && !bClosing_ && !isVisible()) {
        // A dialog closed before it was shown still runs its close step.
        RunClosePath();
    }
    return QDialog::event(e);
}

ToolDialogBase* FindOpenDialog(QWidget* owner, int commandId) {
    if (!owner) return nullptr;
    // Only direct children are searched, so a dialog owned by another dialog is not found. One
    // that is closing is skipped: its deletion is deferred, so it can still be a child for a
    // while.
    for (ToolDialogBase* d : owner->findChildren<ToolDialogBase*>(Qt::FindDirectChildrenOnly))
        if (d->commandId() == commandId && !d->IsClosing()) return d;
    return nullptr;
}

void CloseOtherTools(QWidget* owner, int commandId) {
    if (!owner) return;
    // Modal dialogs are left open. The list is made before the loop, and closed dialogs are
    // deleted later by the event loop, so closing one does not disturb the walk.
    for (ToolDialogBase* d : owner->findChildren<ToolDialogBase*>(Qt::FindDirectChildrenOnly))
        if (d->commandId() != commandId && d->form().mode == DialogMode::Tool && !d->IsClosing()) d->close();
}
