// The logic of the annotation dialogs: the main and section title, the
// eight text fields, the highlighted horizontal and vertical regions and the
// horizontal and vertical marker lines. The window side calls these from the
// dialogs' messages; the mouse tools place and reshape the current item.
#pragma once

#include <span>
#include <string>
#include <string_view>

#include "model/model.h"
#include "platform/tool_ports.h"

class Ui;

// The longest texts read from the edits.
inline constexpr std::size_t kDepthEditChars = 15;
inline constexpr std::size_t kFontSizeEditChars = 15;
inline constexpr std::size_t kTitleChars = 31;
// Bounds of what is taken from an edit: depths in mm, line widths in pixels,
// font sizes in points.
inline constexpr double kMaxTypedDepth = 1.0e7;
inline constexpr int kMaxLineWidth = 20;
inline constexpr int kMaxFontSize = 200;

// Reads a number from the start of an edit's text, as "%f" and "%d" do:
// leading blanks, an optional sign, then the longest number there is. Only
// the first maxChars characters are looked at. Returns false, leaving value
// as it was, when there is no number or it is not finite.
bool ReadDoubleText(std::string_view text, std::size_t maxChars, double& value);
bool ReadIntText(std::string_view text, std::size_t maxChars, int& value);

// The lists of the dialogs, in the order whose index is the stored code.
std::span<const char* const> PatternNames();
std::span<const char* const> LineFormatNames();
std::span<const char* const> FontSizeNames();

// The four region and line dialogs.
enum class ItemDialogKind { HRegion, VRegion, HLine, VLine };

struct ItemDialogInfo {
    int nTemplate;
    const char* caption;
    const char* groupTitle;   // the title over the radio buttons
    const char* instruction;  // the second instruction line
    int nItems;               // radio buttons 1385 ... 1385 + nItems - 1
    int listId;               // pattern or line format list
    bool bLine;
};
const ItemDialogInfo& ItemDialog(ItemDialogKind kind);

// The current item of a kind (bounded to the slots there are).
int CurrentItem(const Model& m, ItemDialogKind kind);
bool ItemSlotEmpty(const Model& m, ItemDialogKind kind, int i);
// The vertical line dialog does not become the dialog the mouse tools write into.
bool ItemDialogIsCurrentDialog(ItemDialogKind kind);

// Put the current item on the page as the tool rectangle rcDrag (all zeros
// for an empty slot); the depth dialogs also fill their depth edits.
void ShowCurrentHRegion(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas);
void ShowCurrentVRegion(Model& m, FeedbackCanvas& canvas);
void ShowCurrentHLine(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas);
void ShowCurrentVLine(Model& m, FeedbackCanvas& canvas);
void ShowCurrentItem(Model& m, ItemDialogKind kind, ToolDialog& dlg, FeedbackCanvas& canvas);

// Stores the edits, list and rectangle into the current item.
void StoreCurrentItem(Model& m, ItemDialogKind kind, ToolDialog& dlg);

// The dialog opens: the tool takes the mouse and the current item is shown.
void OpenItemDialog(Model& m, ItemDialogKind kind, ToolDialog& dlg, FeedbackCanvas& canvas);
// A radio button of the item row: the item is stored and the chosen one shown.
void SwitchItem(Model& m, Ui& ui, ItemDialogKind kind, ToolDialog& dlg, FeedbackCanvas& canvas, int radioId);
// "Finished": stores the current item and closes the dialog.
void FinishItemDialog(Model& m, ItemDialogKind kind, ToolDialog& dlg);
// "Clear Current": removes the current item, moving the later ones down,
// and closes the dialog.
void ClearCurrentItem(Model& m, ItemDialogKind kind, ToolDialog& dlg);
// The dialog's close step, however it was closed: the edits are not stored.
void CloseItemDialog(Model& m, Ui& ui, ItemDialogKind kind);

// The title dialog (template 216) in its two variants.
enum class TitleVariant { Main, Section };
inline constexpr const char* kTitleDialogCaption = "Define Title Region";
inline constexpr const char* kTextFieldDialogCaption = "Define Text Field";

void OpenTitleDialog(Model& m, TitleVariant v, ToolDialog& dlg);
// The title edit lost the focus: its text (at most 31 characters) is the title.
void StoreTitleText(Model& m, TitleVariant v, std::string_view text);
// The font size box lost the focus: a number is the new size, other text
// leaves the size as it is.
void StoreTitleFontSize(Model& m, TitleVariant v, std::string_view text);
void CloseTitleDialog(Model& m, Ui& ui, TitleVariant v);

// The text field dialog (template 217).
void OpenTextFieldDialog(Model& m, ToolDialog& dlg);
void StoreTextFieldText(Model& m, std::string_view text);
void StoreTextFieldFontSize(Model& m, std::string_view text);
void SwitchTextField(Model& m, ToolDialog& dlg, int radioId);
void CloseTextFieldDialog(Model& m, Ui& ui);
