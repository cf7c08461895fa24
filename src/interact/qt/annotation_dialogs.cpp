#include "interact/qt/annotation_dialogs.h"

#include <QComboBox>
#include <QLineEdit>
#include <cstring>
#include <functional>
#include <span>

#include "platform/command_ids.h"

namespace {

// The group box of the item row; no template control reads it.
constexpr int kItemGroup = 1380;

constexpr CtrlDef kTitleControls[] = {
    {CtrlKind::Text, 0, "Title: -", 0, 0},
    {CtrlKind::Edit, IDC_ITEM_TEXT, "", 0, 1},
    {CtrlKind::Text, 0, "Font Size: -", 1, 0},
    {CtrlKind::Combo, IDC_FONT_SIZE, "", 1, 1},
    {CtrlKind::DefaultButton, IDOK, "Finished", 2, 0, 1, 2},
};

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

#define RADIO(k, text) \
    { CtrlKind::Radio, IDC_ITEM_FIRST + (k), text, 0, (k), 1, 1, kItemGroup }

constexpr CtrlDef kTextFieldControls[] = {
    {CtrlKind::Group, kItemGroup, "Current Text Field", 0, 0, 1, 2},
    RADIO(0, "1"),
    RADIO(1, "2"),
    RADIO(2, "3"),
    RADIO(3, "4"),
    RADIO(4, "5"),
    RADIO(5, "6"),
    RADIO(6, "7"),
    RADIO(7, "8"),
    {CtrlKind::Text, 0, "Text: -", 1, 0},
    {CtrlKind::Edit, IDC_ITEM_TEXT, "", 1, 1},
    {CtrlKind::Text, 0, "Font Size: -", 2, 0},
    {CtrlKind::Combo, IDC_FONT_SIZE, "", 2, 1},
    {CtrlKind::Text, 0, "Type the required text, then click in the required", 3, 0, 1, 2},
    {CtrlKind::Text, 0, "position of the bottom left hand corner of the text", 4, 0, 1, 2},
    {CtrlKind::DefaultButton, IDOK, "Finished", 5, 0, 1, 2},
};

constexpr DialogForm kTextFieldForm{
    .templateId = IDD_TEXT_FIELD,
    .caption = kTextFieldDialogCaption,
    .mode = DialogMode::Tool,
    .controls = kTextFieldControls,
    .toolFlags = {&DisplayState::bTextFieldDialog},
    .bRecordsCurrent = false,
};

constexpr CtrlDef kHRegionControls[] = {
    {CtrlKind::Group, kItemGroup, "Current Region", 0, 0, 1, 2},
    RADIO(0, "1"),
    RADIO(1, "2"),
    RADIO(2, "3"),
    RADIO(3, "4"),
    RADIO(4, "5"),
    RADIO(5, "6"),
    RADIO(6, "7"),
    RADIO(7, "8"),
    {CtrlKind::Text, 0, "Top Depth: -", 1, 0},
    {CtrlKind::Edit, IDC_TOP_DEPTH, "", 1, 1},
    {CtrlKind::Text, 0, "Bottom Depth: -", 2, 0},
    {CtrlKind::Edit, IDC_BOTTOM_DEPTH, "", 2, 1},
    {CtrlKind::Text, 0, "Pattern: -", 3, 0},
    {CtrlKind::Combo, IDC_PATTERN, "", 3, 1},
    {CtrlKind::Text, 0, "Click, and then drag the", 4, 0, 1, 2},
    {CtrlKind::Text, 0, "rectangle to define the required region", 5, 0, 1, 2},
    {CtrlKind::Button, IDC_CLEAR_CURRENT, "Clear Current", 6, 0},
    {CtrlKind::DefaultButton, IDOK, "Finished", 6, 1},
};

constexpr CtrlDef kVRegionControls[] = {
    {CtrlKind::Group, kItemGroup, "Current Region", 0, 0, 1, 2},
    RADIO(0, "1"),
    RADIO(1, "2"),
    RADIO(2, "3"),
    RADIO(3, "4"),
    RADIO(4, "5"),
    RADIO(5, "6"),
    RADIO(6, "7"),
    RADIO(7, "8"),
    {CtrlKind::Text, 0, "Pattern: -", 1, 0},
    {CtrlKind::Combo, IDC_PATTERN, "", 1, 1},
    {CtrlKind::Text, 0, "Click, and then drag the", 2, 0, 1, 2},
    {CtrlKind::Text, 0, "rectangle to define the required region", 3, 0, 1, 2},
    {CtrlKind::Button, IDC_CLEAR_CURRENT, "Clear Current", 4, 0},
    {CtrlKind::DefaultButton, IDOK, "Finished", 4, 1},
};

constexpr CtrlDef kHLineControls[] = {
    {CtrlKind::Group, kItemGroup, "Current Horizontal Line", 0, 0, 1, 2},
    RADIO(0, "1"),
    RADIO(1, "2"),
    RADIO(2, "3"),
    RADIO(3, "4"),
    RADIO(4, "5"),
    RADIO(5, "6"),
    RADIO(6, "7"),
    RADIO(7, "8"),
    {CtrlKind::Text, 0, "Current Depth: -", 1, 0},
    {CtrlKind::Edit, IDC_BOTTOM_DEPTH, "", 1, 1},
    {CtrlKind::Text, 0, "Line Format: -", 2, 0},
    {CtrlKind::Combo, IDC_LINE_FORMAT, "", 2, 1},
    {CtrlKind::Text, 0, "Line Width (1-...): -", 3, 0},
    {CtrlKind::Edit, IDC_LINE_WIDTH, "", 3, 1},
    {CtrlKind::Text, 0, "Click, and then drag the", 4, 0, 1, 2},
    {CtrlKind::Text, 0, "horizontal line to the required position", 5, 0, 1, 2},
    {CtrlKind::Button, IDC_CLEAR_CURRENT, "Clear Current", 6, 0},
    {CtrlKind::DefaultButton, IDOK, "Finished", 6, 1},
};

constexpr CtrlDef kVLineControls[] = {
    {CtrlKind::Group, kItemGroup, "Current Vertical Line", 0, 0, 1, 2},
    RADIO(0, "1"),
    RADIO(1, "2"),
    RADIO(2, "3"),
    RADIO(3, "4"),
    RADIO(4, "5"),
    RADIO(5, "6"),
    RADIO(6, "7"),
    RADIO(7, "8"),
    RADIO(8, "9"),
    RADIO(9, "10"),
    {CtrlKind::Text, 0, "Line Format: -", 1, 0},
    {CtrlKind::Combo, IDC_LINE_FORMAT, "", 1, 1},
    {CtrlKind::Text, 0, "Line Width (1-...): -", 2, 0},
    {CtrlKind::Edit, IDC_LINE_WIDTH, "", 2, 1},
    {CtrlKind::Text, 0, "Click, and then drag the", 3, 0, 1, 2},
    {CtrlKind::Text, 0, "vertical line to the required position", 4, 0, 1, 2},
    {CtrlKind::Button, IDC_CLEAR_CURRENT, "Clear Current", 5, 0},
    {CtrlKind::DefaultButton, IDOK, "Finished", 5, 1},
};

#undef RADIO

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
    for (const char* n : names) box->addItem(QString::fromLatin1(n));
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

// Texts are kept as the page draws them: one byte a character.
std::string Latin1(const QLineEdit* e) { return e ? e->text().toLatin1().toStdString() : std::string(); }

// Shows a stored text of at most `cap` bytes in the edit.
void ShowLatin1(QLineEdit* e, const char* text, std::size_t cap) {
    e->setText(QString::fromLatin1(text, qsizetype(strnlen(text, cap))));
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
    MakeFontSizeBox(size);
    QObject::connect(text, &QLineEdit::editingFinished, d, storeText);
    QObject::connect(size->lineEdit(), &QLineEdit::editingFinished, d, storeSize);
    QObject::connect(size, &QComboBox::activated, d, storeSize);
}

}  // namespace

TitleDialog::TitleDialog(DialogHost& host, int commandId)
    : ToolDialogBase(host, commandId == IDM_SECTION_TITLE ? kSectionTitleForm : kMainTitleForm, commandId),
      variant_(commandId == IDM_SECTION_TITLE ? TitleVariant::Section : TitleVariant::Main) {
    StoreOnEdit(
        this, Edit(IDC_ITEM_TEXT), Combo(IDC_FONT_SIZE), [this] { StoreText(); },
        [this] { StoreFontSize(); });
}

void TitleDialog::StoreText() { StoreTitleText(model(), variant_, Latin1(Edit(IDC_ITEM_TEXT))); }

void TitleDialog::StoreFontSize() { StoreTitleFontSize(model(), variant_, ItemText(IDC_FONT_SIZE)); }

void TitleDialog::OnOpen() {
    OpenTitleDialog(model(), variant_, *this);
    SelectShownSize(Combo(IDC_FONT_SIZE));
    const DisplayState& d = model().display;
    const CoreSection& cs = *model().pCurSection;
    const char* text = variant_ == TitleVariant::Main ? d.szMainTitle : cs.szSectionTitle;
    const std::size_t cap = variant_ == TitleVariant::Main ? sizeof d.szMainTitle : sizeof cs.szSectionTitle;
    ShowLatin1(Edit(IDC_ITEM_TEXT), text, cap);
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

void TextFieldDialog::StoreText() { StoreTextFieldText(model(), Latin1(Edit(IDC_ITEM_TEXT))); }

void TextFieldDialog::StoreFontSize() { StoreTextFieldFontSize(model(), ItemText(IDC_FONT_SIZE)); }

void TextFieldDialog::OnOpen() {
    OpenTextFieldDialog(model(), *this);
    SelectShownSize(Combo(IDC_FONT_SIZE));
    const DisplayState& d = model().display;
    ShowLatin1(Edit(IDC_ITEM_TEXT), d.szTextField[d.nCurTextField], sizeof d.szTextField[0]);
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
        ShowLatin1(Edit(IDC_ITEM_TEXT), d.szTextField[d.nCurTextField], sizeof d.szTextField[0]);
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
