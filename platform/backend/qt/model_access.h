// What the widgets read from the window model, through the model's own
// functions and messages, converted to Qt's types.
#pragma once

#include "platform/ui/ui_types.h"

#include <QFont>
#include <QPixmap>
#include <QRect>
#include <QString>

#include <string>

namespace qtui {

QString ToQString(const std::wstring& text);
std::wstring FromQString(const QString& text);

QString WindowText(HWND window);
DWORD WindowStyle(HWND window);
// Relative to the parent's client area for a child window.
QRect WindowRectangle(HWND window);
// A text a control gives through a message that answers its length for
// a null buffer (tooltips, addresses).
QString ControlText(HWND window, UINT message);
// The window's font (WM_GETFONT) as a Qt font; the default font for none.
QFont WindowFont(HWND window);
// The Qt font that draws a font of the model (nullptr: the default font).
QFont FontOf(HFONT font);
// A picture of the resources; a null pixmap for an unknown identifier.
QPixmap ResourcePicture(int imageId);

} // namespace qtui
