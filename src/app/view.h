// Scrolling, the scroll keys, zoom, the overlay toggles and the expand
// dialog's logic of the main window.
#pragma once

#include "app/scroll_codes.h"
#include "model/model.h"

class Ui;
class MainWindowPort;
class ToolDialog;
class FeedbackCanvas;

// The keys that scroll.
inline constexpr int VK_PRIOR = 0x21;
inline constexpr int VK_NEXT = 0x22;
inline constexpr int VK_END = 0x23;
inline constexpr int VK_HOME = 0x24;
inline constexpr int VK_UP = 0x26;
inline constexpr int VK_DOWN = 0x28;

// The change of scroll position a scroll code asks for, before clamping;
// nMax is the end of the scroll range, where SB_BOTTOM goes.
int ScrollStep(int code, int nPos, int nClientHeight, int nThumbPos, int nMax);

// A scroll message of the window's own scroll bar.
void HandleVScroll(Model& m, MainWindowPort& w, int code, int nThumbPos = 0);

// The scroll code a key posts, or -1 for a key that does nothing.
int ScrollCodeForKey(int vk);
// A key press: posts the key's scroll code to the window.
void HandleKeyDown(MainWindowPort& w, int vk);

// WM_SIZE when restored or maximised: the scroll range follows the new
// client height, the plots are recomputed and the page drawn anew.
void HandleResize(Model& m, Ui& ui, MainWindowPort& w);
// Interactive sizing or moving of the window: the page is not drawn while it
// lasts, and drawn anew at its end.
void BeginSizeMove(Model& m);
void EndSizeMove(Model& m, Ui& ui);

// The zoom factor of a zoom or expand command, 0 for any other command.
int ZoomFactorOf(int command);

// The handler of the six zoom commands and of IDM_EXPAND_REGION. With no
// window (w == nullptr) only the factor and the check marks change. The
// scroll position puts nLastClickY (kept in 100 % page units) in the middle
// of the window.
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
// Whether an expanded interval was taken.
enum class ExpandResult { Applied, TooSmall };

// The one rule for an expanded interval, top and bottom in mm below the
// section start: bottom is cut to the section end; an interval that is not a
// pair of finite numbers, is shorter than 5 % of the section, or lies on an
// empty section is refused. Applied sets the span, the increments (edges
// kept within the section) and bExpanded; TooSmall changes no increment.
ExpandResult ApplyExpandInterval(Model& m, double top, double bottom);
// The data points an interval of the current section shows: first .. last - 1
// (the interval held within the section).
void ExpandIncrements(const Model& m, double top, double bottom, int32_t& first, int32_t& last);

// "Expand": takes the interval from the edits. Returns 1 when it was applied
// and the dialog closed, 0 when the interval was too small (user told).
int ExpandDialogExpand(Model& m, Ui& ui, ToolDialog& dlg);
// "Normal": back to the whole section; the dialog closes.
void ExpandDialogNormal(Model& m, ToolDialog& dlg);
// The dialog's close step, however it was closed.
void CloseExpandDialog(Model& m, Ui& ui);

inline constexpr const char* kExpandTooSmall = "The Expand region is too small";
