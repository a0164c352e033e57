/*
 * Fills a template's identity, caption, style and size, and sets every template's font to 8-point
 * MS Shell Dlg.
 */
#include "dialog_frame.h"

namespace res {

ui::DialogTemplate DialogFrame(int id, const wchar_t* caption, DWORD style, int cx, int cy)
{
    ui::DialogTemplate t;
    t.id = id;
    t.caption = caption;
    t.style = style;
    t.cx = cx;
    t.cy = cy;
    t.fontFace = L"MS Shell Dlg";
    t.fontPoints = 8;
    return t;
}

} // namespace res
