// What the user does, handed to the window model as the platform's input:
// posted messages, or work queued as input, on the user-interface thread.
// Nothing here runs the model at once; it runs when its loop takes the
// input.
#pragma once

#include "platform/ui/ui_types.h"

#include <QPoint>
#include <Qt>
#include <QSize>

#include <functional>
#include <string>

namespace qtui {

// A click on a control: the left button goes down and up over it.
void PostClick(HWND control);
// A mouse message (WM_LBUTTONDOWN, WM_LBUTTONDBLCLK, ...) at a point of the
// window's client area, with the buttons `held` (a move while dragging).
void PostMouse(HWND window, UINT message, QPoint point, Qt::MouseButtons held = Qt::NoButton);
// A key going down or up on the window.
void PostKey(HWND window, WPARAM virtualKey, bool down, bool repeated);
// The caption's close box.
void PostClose(HWND topLevel);
// The text of an edit became `text` by typing: the characters that differ
// from the edit's text in the model are typed into it. `afterwards` runs
// then, whatever the edit accepted.
void PostTyping(HWND edit, std::wstring text, std::function<void()> afterwards);
// An item of a drop-down list was chosen: it is selected and the parent
// hears of the change.
void PostSelection(HWND comboBox, int index, std::function<void()> afterwards);
// The control got the keyboard focus.
void PostFocus(HWND window);
// The user gave the window a new size.
void PostResize(HWND topLevel, QSize size);

} // namespace qtui
