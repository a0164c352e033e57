/*
 * Wraps menu handles: objects made by the program own their menu and destroy it, while FromHandle
 * hands out per-thread temporary objects that never destroy theirs.
 */
#include "cmenu.h"

#include <memory>
#include <unordered_map>

namespace {
thread_local std::unordered_map<HMENU, std::unique_ptr<CMenu>> t_temporaryMenus;
}

CMenu::~CMenu()
{
    if (!m_temporary && m_hMenu != nullptr)
        ::DestroyMenu(m_hMenu);
}

CMenu* CMenu::FromHandle(HMENU menu)
{
    if (menu == nullptr)
        return nullptr;
    // The same handle gives the same object on a thread for as long as the thread lives; nothing
    // in this file removes these objects.
    auto& slot = t_temporaryMenus[menu];
    if (!slot) {
        slot = std::make_unique<CMenu>();
        slot->m_hMenu = menu;
        slot->m_temporary = true;
    }
    return slot.get();
}

BOOL CMenu::LoadMenu(UINT resourceId)
{
    // An object already holding a menu refuses to load another, so the menu it holds is not lost.
    if (m_hMenu != nullptr)
        return FALSE;
    m_hMenu = ::LoadMenuW(nullptr, MAKEINTRESOURCEW(resourceId));
    return m_hMenu != nullptr ? TRUE : FALSE;
}

BOOL CMenu::Attach(HMENU menu)
{
    if (m_hMenu != nullptr || menu == nullptr)
        return FALSE;
    m_hMenu = menu;
    return TRUE;
}

HMENU CMenu::Detach()
{
    HMENU menu = m_hMenu;
    m_hMenu = nullptr;
    return menu;
}

BOOL CMenu::DestroyMenu()
{
    if (m_hMenu == nullptr)
        return FALSE;
    const BOOL result = ::DestroyMenu(m_hMenu);
    m_hMenu = nullptr;
    return result;
}

CMenu* CMenu::GetSubMenu(int position) const { return FromHandle(::GetSubMenu(m_hMenu, position)); }
