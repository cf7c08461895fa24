// The user-facing services the program's logic needs: message boxes, the
// file and folder dialogs, help, the cursor, menu state and page invalidation.
// Core code reports to the user only through this interface.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

// Message box styles and answers, with the values the program's tables use.
inline constexpr unsigned MB_OK = 0x0;
inline constexpr unsigned MB_OKCANCEL = 0x1;
inline constexpr unsigned MB_YESNOCANCEL = 0x3;
inline constexpr unsigned MB_YESNO = 0x4;
inline constexpr unsigned MB_ICONHAND = 0x10;
inline constexpr unsigned MB_ICONSTOP = MB_ICONHAND;
inline constexpr unsigned MB_ICONERROR = MB_ICONHAND;
inline constexpr unsigned MB_ICONQUESTION = 0x20;
inline constexpr unsigned MB_ICONEXCLAMATION = 0x30;
inline constexpr unsigned MB_ICONWARNING = MB_ICONEXCLAMATION;
inline constexpr unsigned MB_ICONASTERISK = 0x40;
inline constexpr unsigned MB_ICONINFORMATION = MB_ICONASTERISK;
inline constexpr unsigned MB_BUTTONMASK = 0xF;
inline constexpr unsigned MB_ICONMASK = 0xF0;

// The caption the system gives a message box that names none.
inline constexpr const char* kSystemCaption = "Error";

inline constexpr int IDOK = 1;
inline constexpr int IDCANCEL = 2;
inline constexpr int IDYES = 6;
inline constexpr int IDNO = 7;

struct OpenFileRequest {
    std::string title;
    // (description, pattern) pairs, e.g. {"TIFF files (*.tif)", "*.tif"}; the first is selected.
    std::vector<std::pair<std::string, std::string>> filters;
    std::string initialFolder;
    std::string initialName;  // file name text shown in the dialog
};

enum class CursorKind { Arrow, Wait, SizeWE, SizeNS };

class Ui {
public:
    virtual ~Ui() = default;

    // Shows a message box; returns IDOK, IDCANCEL, IDYES or IDNO.
    virtual int MessageBox(std::string_view text, std::string_view caption, unsigned uType) = 0;

    // Lets the user pick an existing file; false when cancelled.
    virtual bool GetOpenFileName(const OpenFileRequest& request, std::string& chosenPath) = 0;
    // Lets the user name a file to write (filters, folder and name as for
    // opening; a name typed without an extension gets the chosen filter's,
    // the first one's unless another was chosen); false when cancelled.
    virtual bool GetSaveFileName(const OpenFileRequest& request, std::string& chosenPath) = 0;
    // Lets the user pick an existing folder, starting in request.initialFolder;
    // false when cancelled.
    virtual bool GetFolderName(const OpenFileRequest& request, std::string& chosenPath) = 0;

    // Opens the help at the topic of a context id, or at its contents page when id <= 0.
    virtual void ShowHelp(int contextId) = 0;

    virtual void SetCursor(CursorKind cursor) = 0;

    // The main window's page must be drawn anew.
    virtual void InvalidatePage() = 0;

    // Menu state by command id, and of a top-level menu entry by position.
    virtual void EnableMenuItem(int commandId, bool enabled) = 0;
    virtual void EnableMenuPosition(int position, bool enabled) = 0;
    virtual void CheckMenuItem(int commandId, bool checked) = 0;
    // The text of a menu item; an empty text hides the item.
    virtual void SetMenuItemText(int commandId, std::string_view text) = 0;
};
