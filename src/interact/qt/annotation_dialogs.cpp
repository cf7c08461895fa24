#include "interact/qt/annotation_dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <cstring>
#include <functional>
#include <span>

#include "interact/annotation_controls.h"
#include "platform/command_ids.h"
#include "platform/qt/qt_text.h"

namespace {

constexpr DialogForm kMainTitleForm{
    .templateId = IDD_TITLE,
    .caption = kTitleDialogCaption,
    .mode = DialogMode::Tool,
    .controls = kTitleControls,
    .toolFlags = {&DisplayState::bMainTitleDialog},
    .bRecordsCurrent = false,
};
constexpr DialogForm kSectionTitleForm{
    .templateId = IDD_TITLE,
    .caption = kTitleDialogCaption,
    .mode = DialogMode::Tool,
    .controls = kTitleControls,
    .toolFlags = {&DisplayState::bSectionTitleDialog},
    .bRecordsCurrent = false,
};

constexpr DialogForm kTextFieldForm{
    .templateId = IDD_TEXT_FIELD,
    .caption = kTextFieldDialogCaption,
    .mode = DialogMode::Tool,
    .controls = kTextFieldControls,
    .toolFlags = {&DisplayState::bTextFieldDialog},
    .bRecordsCurrent = false,
};

constexpr DialogForm ItemForm(int templateId, const char* caption, std::span<const CtrlDef> controls,
                              ToolFlag a, ToolFlag b, bool bRecordsCurrent) {
    DialogForm s{};
    s.templateId = templateId;
    s.caption = caption;
    s.mode = DialogMode::Tool;
    s.controls = controls;
    s.bMouseTool = true;
    s.toolFlags = {a, b};
    s.bRecordsCurrent = bRecordsCurrent;
    return s;
}

ItemDialogKind KindOf(int commandId) {
    switch (commandId) {
        case IDM_VREGION:
            return ItemDialogKind::VRegion;
        case IDM_HLINE:
            return ItemDialogKind::HLine;
        case IDM_VLINE:
            return ItemDialogKind::VLine;
        default:
            return ItemDialogKind::HRegion;
    }
}

DialogForm FormOf(ItemDialogKind kind) {
    const ItemDialogInfo& info = ItemDialog(kind);
    const bool current = ItemDialogIsCurrentDialog(kind);
    switch (kind) {
        case ItemDialogKind::HRegion:
            return ItemForm(info.nTemplate, info.caption, kHRegionControls, &DisplayState::bDepthBandTool,
                            nullptr, current);
        case ItemDialogKind::VRegion:
            return ItemForm(info.nTemplate, info.caption, kVRegionControls, &DisplayState::bVerticalTool,
                            &DisplayState::bVRegionTool, current);
        case ItemDialogKind::HLine:
            return ItemForm(info.nTemplate, info.caption, kHLineControls, &DisplayState::bDepthLineTool,
                            nullptr, current);
        case ItemDialogKind::VLine:
            break;
    }
    return ItemForm(info.nTemplate, info.caption, kVLineControls, &DisplayState::bVerticalTool, nullptr,
                    current);
}

void FillList(QComboBox* box, std::span<const char* const> names) {
    if (!box) return;
    for (const char* n : names) box->addItem(ToQString(n));
}

// An editable font size box: one of the sizes, or any number typed.
void MakeFontSizeBox(QComboBox* box) {
    if (!box) return;
    box->setEditable(true);
    box->setInsertPolicy(QComboBox::NoInsert);
    // No inline completion: with the text selected (as Tab leaves it) Enter
    // would replace the size shown by the first entry starting with what was
    // typed, the whole list's first entry when nothing was.
    box->setCompleter(nullptr);
    FillList(box, FontSizeNames());
}

std::string TextOf(const QLineEdit* e) { return e ? FromQString(e->text()) : std::string(); }

// Shows a stored text in the edit.
template <std::size_t N>
void ShowText(QLineEdit* e, const char (&text)[N]) {
    SetEditText(e, std::string_view(text, TextLength(text)));
}

// The size the box shows becomes its current entry (none when it is no entry
// of the list): Enter in an editable box with another entry current puts that
// entry's text back.
void SelectShownSize(QComboBox* box) {
    if (!box) return;
    const QString shown = box->currentText();
    box->setCurrentIndex(box->findText(shown));
    box->setEditText(shown);
}

// The text edit and the font size box of the title and text field dialogs:
// each is stored whenever its box loses the focus, a size also when picked.
void StoreOnEdit(QDialog* d, QLineEdit* text, QComboBox* size, const std::function<void()>& storeText,
                 const std::function<void()>& storeSize) {
    LimitEditChars(text, int(kTitleChars));
    MakeFontSizeBox(size);
    QObject::connect(text, &QLineEdit::editingFinished, d, storeText);
    QObject::connect(size->lineEdit(), &QLineEdit::editingFinished, d, storeSize);
    QObject::connect(size, &QComboBox::activated, d, storeSize);
}

// Undoes StoreOnEdit before the dialog's own part is gone: the edits lose
// the focus while the base class destroys them, and their storing would
// call into a dialog that no longer exists.
void StopStoringOnEdit(QDialog* d, QLineEdit* text, QComboBox* size) {
    if (text) QObject::disconnect(text, nullptr, d, nullptr);
    if (size) {
        QObject::disconnect(size, nullptr, d, nullptr);
        if (size->lineEdit()) QObject::disconnect(size->lineEdit(), nullptr, d, nullptr);
    }
}

}  // namespace

TitleDialog::TitleDialog(DialogHost& host, int commandId)
    : ToolDialogBase(host, commandId == IDM_SECTION_TITLE ? kSectionTitleForm : kMainTitleForm, commandId),
      variant_(commandId == IDM_SECTION_TITLE ? TitleVariant::Section : TitleVariant::Main) {
    StoreOnEdit(
        this, Edit(IDC_ITEM_TEXT), Combo(IDC_FONT_SIZE), [this] { StoreText(); },
        [this] { StoreFontSize(); });
}

TitleDialog::~TitleDialog() { StopStoringOnEdit(this, Edit(IDC_ITEM_TEXT), Combo(IDC_FONT_SIZE)); }

void TitleDialog::StoreText() { StoreTitleText(model(), variant_, TextOf(Edit(IDC_ITEM_TEXT))); }

void TitleDialog::StoreFontSize() { StoreTitleFontSize(model(), variant_, ItemText(IDC_FONT_SIZE)); }

void TitleDialog::OnOpen() {
    OpenTitleDialog(model(), variant_, *this);
    SelectShownSize(Combo(IDC_FONT_SIZE));
    const DisplayState& d = model().display;
    const CoreSection& cs = *model().pCurSection;
    if (variant_ == TitleVariant::Main)
        ShowText(Edit(IDC_ITEM_TEXT), d.szMainTitle);
    else
        ShowText(Edit(IDC_ITEM_TEXT), cs.szSectionTitle);
}

void TitleDialog::OnCommand(int id) {
    if (id == IDOK) close();
}

void TitleDialog::OnClose() {
    // What was typed is kept however the dialog is left.
    StoreText();
    StoreFontSize();
    CloseTitleDialog(model(), ui(), variant_);
}

TextFieldDialog::TextFieldDialog(DialogHost& host) : ToolDialogBase(host, kTextFieldForm, IDM_TEXT) {
    StoreOnEdit(
        this, Edit(IDC_ITEM_TEXT), Combo(IDC_FONT_SIZE), [this] { StoreText(); },
        [this] { StoreFontSize(); });
}

TextFieldDialog::~TextFieldDialog() { StopStoringOnEdit(this, Edit(IDC_ITEM_TEXT), Combo(IDC_FONT_SIZE)); }

void TextFieldDialog::StoreText() { StoreTextFieldText(model(), TextOf(Edit(IDC_ITEM_TEXT))); }

void TextFieldDialog::StoreFontSize() { StoreTextFieldFontSize(model(), ItemText(IDC_FONT_SIZE)); }

void TextFieldDialog::OnOpen() {
    OpenTextFieldDialog(model(), *this);
    SelectShownSize(Combo(IDC_FONT_SIZE));
    const DisplayState& d = model().display;
    ShowText(Edit(IDC_ITEM_TEXT), d.szTextField[d.nCurTextField]);
}

void TextFieldDialog::OnCommand(int id) {
    if (id == IDOK) {
        close();
        return;
    }
    if (id >= IDC_ITEM_FIRST && id < IDC_ITEM_FIRST + kMaxTextFields) {
        // The field left keeps what was typed into it.
        StoreText();
        StoreFontSize();
        SwitchTextField(model(), *this, id);
        SelectShownSize(Combo(IDC_FONT_SIZE));
        const DisplayState& d = model().display;
        ShowText(Edit(IDC_ITEM_TEXT), d.szTextField[d.nCurTextField]);
    }
}

void TextFieldDialog::OnClose() {
    StoreText();
    StoreFontSize();
    CloseTextFieldDialog(model(), ui());
}

ItemDialogQt::ItemDialogQt(DialogHost& host, int commandId)
    : ToolDialogBase(host, FormOf(KindOf(commandId)), commandId), kind_(KindOf(commandId)) {
    const ItemDialogInfo& info = ItemDialog(kind_);
    FillList(Combo(info.listId), info.bLine ? LineFormatNames() : PatternNames());
}

void ItemDialogQt::OnOpen() { OpenItemDialog(model(), kind_, *this, host().canvas()); }

void ItemDialogQt::OnCommand(int id) {
    if (id == IDOK)
        FinishItemDialog(model(), kind_, *this);
    else if (id == IDC_CLEAR_CURRENT)
        ClearCurrentItem(model(), kind_, *this);
    else if (id >= IDC_ITEM_FIRST && id < IDC_ITEM_FIRST + ItemDialog(kind_).nItems)
        SwitchItem(model(), ui(), kind_, *this, host().canvas(), id);
}

void ItemDialogQt::OnClose() { CloseItemDialog(model(), ui(), kind_); }
