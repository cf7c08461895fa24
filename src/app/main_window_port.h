// What the main window's logic needs from the window itself: its client
// height, its vertical scroll bar, scrolling the shown page, posting scroll
// codes, and opening the expand dialog.
#pragma once

class MainWindowPort {
public:
    virtual ~MainWindowPort() = default;

    virtual int ClientHeight() = 0;

    // The vertical scroll bar. The position is kept within the range by the
    // bar itself, as a system scroll bar does.
    virtual void ShowVScrollBar(bool bShown) = 0;
    virtual void SetVScrollRange(int nMin, int nMax) = 0;
    virtual void GetVScrollRange(int& nMin, int& nMax) = 0;
    virtual int VScrollPos() = 0;
    virtual void SetVScrollPos(int nPos) = 0;

    // Moves the shown page by dy pixels (negative: up) below the client y
    // nClipTop; the band above stays, the strip that scrolls in is repainted.
    virtual void ScrollPage(int dy, int nClipTop) = 0;

    // Queues a scroll code to be handled after the current message.
    virtual void PostVScroll(int code) = 0;

    // Creates the modeless expand dialog (its open step is OpenExpandDialog).
    virtual void CreateExpandDialog() = 0;
};
