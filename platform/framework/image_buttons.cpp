#include "image_buttons.h"

#include "platform/ui/dialog_template.h"

CMFCMenuButton::MenuProperty& CMFCMenuButton::MenuProperty::operator=(HMENU menu)
{
    if (m_button.m_hWnd != nullptr)
        m_button.SendMessage(MBM_SETMENU, 0, reinterpret_cast<LPARAM>(menu));
    else
        m_button.m_pendingMenu = menu;
    return *this;
}

CMFCMenuButton::MenuProperty::operator HMENU() const
{
    if (m_button.m_hWnd == nullptr)
        return m_button.m_pendingMenu;
    return reinterpret_cast<HMENU>(m_button.SendMessage(MBM_GETMENU));
}

void CMFCMenuButton::PreSubclassWindow()
{
    if (m_pendingMenu != nullptr)
        SendMessage(MBM_SETMENU, 0, reinterpret_cast<LPARAM>(m_pendingMenu));
    m_pendingMenu = nullptr;
}

void CMFCLinkCtrl::SizeToContent()
{
    // One character of the dialog font is 4 dialog units wide and a line
    // 8 high; a little room around the text.
    CRect rect;
    GetWindowRect(&rect);
    const int width = ui::DialogUnitsToPixelsX(4 * GetWindowTextLength()) + 4;
    const int height = ui::DialogUnitsToPixelsY(8) + 2;
    MoveWindow(rect.left, rect.top, width, height);
}
