/*
 * Keeps every menu in one process-wide table keyed by handle and guarded by a single mutex that
 * every lookup and change takes. A handle is the address of the menu's owned record: creation
 * registers it and destruction removes it. Items are appended in order and found later either by
 * index or as the first non-popup item with a given command. LoadMenuW builds a menu tree from a
 * registered template with the same create and append calls. TrackPopupMenu hands a registered
 * menu to the backend on the user-interface thread, then returns or posts the chosen command.
 */
#include "menu.h"

#include "dialog_template.h"
#include "messages.h"
#include "window_record.h"
#include "window_system.h"

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace {

// A popup item has `popup` set and `id` left at 0; any other item has `id` set and `popup` null. A
// separator keeps empty text.
struct MenuItem {
    UINT flags = 0;
    UINT id = 0;
    HMENU popup = nullptr;
    std::wstring text;
};

struct MenuRecord {
    std::vector<MenuItem> items;
};

struct MenuTable {
    std::mutex lock;
    std::map<HMENU, std::unique_ptr<MenuRecord>> menus;
};

MenuTable& menus()
{
    static MenuTable instance;
    return instance;
}

HMENU newMenu()
{
    auto record = std::make_unique<MenuRecord>();
    // The record's address is unique while the record lives, but a later menu can reuse the
    // address of a destroyed one.
    auto handle = reinterpret_cast<HMENU>(record.get());
    auto& t = menus();
    std::lock_guard<std::mutex> guard(t.lock);
    t.menus.emplace(handle, std::move(record));
    return handle;
}

// Finds an item by position or by command; the table must be locked.
const MenuItem* findItem(MenuTable& t, HMENU menu, UINT item, UINT flags)
{
    auto it = t.menus.find(menu);
    if (it == t.menus.end())
        return nullptr;
    const auto& items = it->second->items;
    // By position, the item is an index, and one past the end gives null. By command, popups are
    // skipped and the first matching id wins when ids repeat.
    if ((flags & MF_BYPOSITION) != 0)
        return item < items.size() ? &items[item] : nullptr;
    for (const auto& candidate : items)
        if (candidate.popup == nullptr && candidate.id == item)
            return &candidate;
    return nullptr;
}

// A template item with children becomes a popup whose subtree is filled before it is attached. An
// item with empty text and id 0 becomes a separator.
void appendItems(HMENU menu, const std::vector<ui::MenuItemTemplate>& items)
{
    for (const auto& item : items) {
        if (!item.popup.empty()) {
            HMENU popup = CreatePopupMenu();
            appendItems(popup, item.popup);
            AppendMenuW(menu, MF_POPUP, reinterpret_cast<UINT_PTR>(popup), item.text.c_str());
        } else if (item.text.empty() && item.id == 0) {
            AppendMenuW(menu, MF_SEPARATOR, 0, nullptr);
        } else {
            AppendMenuW(menu, MF_STRING, item.id, item.text.c_str());
        }
    }
}

} // namespace

HMENU CreateMenu() { return newMenu(); }
HMENU CreatePopupMenu() { return newMenu(); }

BOOL AppendMenuW(HMENU menu, UINT flags, UINT_PTR idOrPopup, LPCWSTR text)
{
    auto& t = menus();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.menus.find(menu);
    if (it == t.menus.end())
        return FALSE;
    MenuItem item;
    item.flags = flags;
    // The pointer-sized argument carries either a popup handle or a command id truncated to UINT.
    // The handle is stored without checking that it is registered.
    if ((flags & MF_POPUP) != 0)
        item.popup = reinterpret_cast<HMENU>(idOrPopup);
    else
        item.id = static_cast<UINT>(idOrPopup);
    if ((flags & MF_SEPARATOR) == 0 && text != nullptr)
        item.text = text;
    it->second->items.push_back(std::move(item));
    return TRUE;
}

// The record is moved out and erased under the lock. Popups are destroyed only after the lock is
// released, because each recursive call takes the same non-recursive mutex.
BOOL DestroyMenu(HMENU menu)
{
    std::unique_ptr<MenuRecord> record;
    {
        auto& t = menus();
        std::lock_guard<std::mutex> guard(t.lock);
        auto it = t.menus.find(menu);
        if (it == t.menus.end())
            return FALSE;
        record = std::move(it->second);
        t.menus.erase(it);
    }
    for (const auto& item : record->items)
        if (item.popup != nullptr)
            DestroyMenu(item.popup);
    return TRUE;
}

BOOL IsMenu(HMENU menu)
{
    auto& t = menus();
    std::lock_guard<std::mutex> guard(t.lock);
    return t.menus.count(menu) != 0 ? TRUE : FALSE;
}

int GetMenuItemCount(HMENU menu)
{
    auto& t = menus();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.menus.find(menu);
    // An unknown handle gives -1, so an empty menu (0) can be told apart from a missing one.
    return it == t.menus.end() ? -1 : static_cast<int>(it->second->items.size());
}

UINT GetMenuItemID(HMENU menu, int position)
{
    auto& t = menus();
    std::lock_guard<std::mutex> guard(t.lock);
    // A negative position is turned away before the cast, which would otherwise make it a huge
    // index.
    const MenuItem* item = position < 0 ? nullptr : findItem(t, menu, static_cast<UINT>(position), MF_BYPOSITION);
    return item == nullptr || item->popup != nullptr ? static_cast<UINT>(-1) : item->id;
}

HMENU GetSubMenu(HMENU menu, int position)
{
    auto& t = menus();
    std::lock_guard<std::mutex> guard(t.lock);
    const MenuItem* item = position < 0 ? nullptr : findItem(t, menu, static_cast<UINT>(position), MF_BYPOSITION);
    return item == nullptr ? nullptr : item->popup;
}

int GetMenuStringW(HMENU menu, UINT item, LPWSTR buffer, int size, UINT flags)
{
    auto& t = menus();
    std::lock_guard<std::mutex> guard(t.lock);
    const MenuItem* found = findItem(t, menu, item, flags);
    if (found == nullptr)
        return 0;
    // With no buffer or a size of 0 or less, only the text length is returned and nothing is
    // copied.
    if (buffer == nullptr || size <= 0)
        return static_cast<int>(found->text.size());
    return ui::detail::CopyText(found->text, buffer, size);
}

UINT GetMenuState(HMENU menu, UINT item, UINT flags)
{
    auto& t = menus();
    std::lock_guard<std::mutex> guard(t.lock);
    const MenuItem* found = findItem(t, menu, item, flags);
    // Returns the stored flags without MF_BYPOSITION, or (UINT)-1 when the item is not found.
    return found == nullptr ? static_cast<UINT>(-1) : (found->flags & ~MF_BYPOSITION);
}

HMENU LoadMenuW(HINSTANCE /*instance*/, LPCWSTR name)
{
    // The name carries an integer template id inside the pointer value.
    const auto id = static_cast<int>(reinterpret_cast<UINT_PTR>(name));
    const ui::MenuTemplate* menuTemplate = ui::FindMenuTemplate(id);
    if (menuTemplate == nullptr)
        return nullptr;
    HMENU menu = CreateMenu();
    appendItems(menu, menuTemplate->items);
    return menu;
}

BOOL TrackPopupMenu(HMENU menu, UINT flags, int /*x*/, int /*y*/, int /*reserved*/, HWND owner, const RECT* /*rect*/)
{
    if (!IsMenu(menu))
        return FALSE;
    const UINT chosen = ui::detail::OnUiThread<UINT>(
        [&]() -> UINT {
            ui::Backend* backend = ui::CurrentBackend();
            // With no backend, the menu counts as dismissed (0).
            return backend == nullptr ? 0 : backend->TrackPopupMenu(menu, owner);
        },
        0);
    // With TPM_RETURNCMD the command id itself is returned as the BOOL, so 0 means nothing was
    // chosen.
    if ((flags & TPM_RETURNCMD) != 0)
        return static_cast<BOOL>(chosen);
    // The command goes in wParam with lParam 0, unless TPM_NONOTIFY is set. In both cases TRUE
    // means a choice was made.
    if (chosen != 0 && (flags & TPM_NONOTIFY) == 0)
        PostMessageW(owner, WM_COMMAND, chosen, 0);
    return chosen != 0 ? TRUE : FALSE;
}
