// The annotation dialogs: the title dialog (template 216) for the main and
// the section title, the text field dialog (217), and the region and line
// dialogs (209, 211, 212, 213). Their rules are the plain functions of
// interact/annotation.h; these classes map the dialogs' events onto them.
#pragma once

#include "interact/annotation.h"
#include "platform/qt/tool_dialog.h"

// IDM_MAIN_TITLE or IDM_SECTION_TITLE.
class TitleDialog : public ToolDialogBase {
    Q_OBJECT
public:
    TitleDialog(DialogHost& host, int commandId);
    ~TitleDialog() override;

protected:
    void OnOpen() override;
    void OnCommand(int id) override;
    void OnClose() override;

private:
    void StoreText();
    void StoreFontSize();
    TitleVariant variant_;
};

// IDM_TEXT.
class TextFieldDialog : public ToolDialogBase {
    Q_OBJECT
public:
    explicit TextFieldDialog(DialogHost& host);
    ~TextFieldDialog() override;

protected:
    void OnOpen() override;
    void OnCommand(int id) override;
    void OnClose() override;

private:
    void StoreText();
    void StoreFontSize();
};

// IDM_HREGION, IDM_VREGION, IDM_HLINE or IDM_VLINE.
class ItemDialogQt : public ToolDialogBase {
    Q_OBJECT
public:
    ItemDialogQt(DialogHost& host, int commandId);
    ItemDialogKind kind() const { return kind_; }

protected:
    void OnOpen() override;
    void OnCommand(int id) override;
    void OnClose() override;

private:
    ItemDialogKind kind_;
};
