// CMenu: a menu of the model held by an object.
#pragma once

#include "platform/ui/menu.h"

class CMenu {
public:
    CMenu() = default;
    CMenu(const CMenu&) = delete;
    CMenu& operator=(const CMenu&) = delete;
    // Destroys a menu the object still holds.
    virtual ~CMenu();

    HMENU m_hMenu = nullptr;

    // An object for a menu handle: a temporary of the calling thread.
    static CMenu* FromHandle(HMENU menu);

    BOOL LoadMenu(UINT resourceId);
    BOOL Attach(HMENU menu);
    HMENU Detach();
    BOOL DestroyMenu();
    HMENU GetSafeHmenu() const { return m_hMenu; }
    operator HMENU() const { return m_hMenu; }
    CMenu* GetSubMenu(int position) const;
    int GetMenuItemCount() const { return ::GetMenuItemCount(m_hMenu); }
    UINT GetMenuItemID(int position) const { return ::GetMenuItemID(m_hMenu, position); }

private:
    bool m_temporary = false;
};
