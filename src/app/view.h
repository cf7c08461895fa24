// Scrolling, the scroll keys, zoom, the overlay toggles and the expand
// dialog's logic of the main window.
#pragma once

#include "model/model.h"

class Ui;
class MainWindowPort;
class ToolDialog;
class FeedbackCanvas;

// Scroll codes of the vertical scroll bar.
inline constexpr int SB_LINEUP = 0;
inline constexpr int SB_LINEDOWN = 1;
inline constexpr int SB_PAGEUP = 2;
inline constexpr int SB_PAGEDOWN = 3;
inline constexpr int SB_THUMBPOSITION = 4;
inline constexpr int SB_THUMBTRACK = 5;
inline constexpr int SB_TOP = 6;
inline constexpr int SB_BOTTOM = 7;
inline constexpr int SB_ENDSCROLL = 8;

// The keys that scroll.
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_DOWN = 0x28;

// The change of scroll position a scroll code asks for, before clamping.
int ScrollStep(int code, int nPos, int nClientHeight, int nThumbPos);

// A scroll message of the window's own scroll bar.
void HandleVScroll(Model& m, MainWindowPort& w, int code, int nThumbPos = 0);

// The scroll code a key posts, or -1 for a key that does nothing.
int ScrollCodeForKey(int vk);
// A key press: posts the key's scroll code to the window.
void HandleKeyDown(MainWindowPort& w, int vk);

// WM_SIZE when restored or maximised: the plots are recomputed and the page
// drawn anew.
void HandleResize(Model& m, Ui& ui);
// Interactive sizing or moving of the window: the page is not drawn while it
// lasts, and drawn anew at its end.
void BeginSizeMove(Model& m);
void EndSizeMove(Model& m, Ui& ui);

// The zoom factor of a zoom or expand command, 0 for any other command.
int ZoomFactorOf(int command);

// The handler of the six zoom commands and of IDM_EXPAND_REGION. With no
// window (w == nullptr) only the factor and the check marks change.
void SetZoom(Model& m, Ui& ui, MainWindowPort* w, int command);

// IDM_OVERLAY_OR and IDM_OVERLAY_AND: at most one of the two is set.
void ToggleOverlay(Model& m, Ui& ui, int command);

// Check marks that follow the state: the one zoom or expand command checked
// of the seven; the two overlay items as bOverlayOr and bOverlayAnd are.
void ShowZoomMark(Ui& ui, int command);
void ShowOverlayMarks(const Model& m, Ui& ui);

// The expand dialog. Opening makes the depth band tool active.
void OpenExpandDialog(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas);
// Erases the feedback frame and writes the current interval into the edits.
void ResetExpandFrame(Model& m, ToolDialog& dlg, FeedbackCanvas& canvas);
// "Expand": takes the interval from the edits. Returns 1 when it was applied
// and the dialog closed, 0 when the interval was too small (user told).
int ExpandDialogExpand(Model& m, Ui& ui, ToolDialog& dlg);
// "Normal": back to the whole section; the dialog closes.
void ExpandDialogNormal(Model& m, ToolDialog& dlg);
// The dialog's close step, however it was closed.
void CloseExpandDialog(Model& m, Ui& ui);

inline constexpr const char* kExpandTooSmall = "The Expand region is too small";
