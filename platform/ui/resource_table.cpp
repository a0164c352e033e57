/*
 * Keeps the dialog and menu templates that the program registers by identifier, in one
 * process-wide table guarded by a single mutex. Lookups hand out raw pointers into shared
 * templates. When an identifier is registered again, the replaced template is moved to a retired
 * list, so earlier pointers still point at live data.
 */
#include "dialog_template.h"

#include <map>
#include <memory>
#include <mutex>

namespace ui {
namespace {

struct ResourceTable {
    std::mutex lock;
    // Templates are never freed once registered, so a pointer handed out
    // stays valid; a new registration of the same identifier replaces it.
    std::map<int, std::shared_ptr<const DialogTemplate>> dialogs;
    std::map<int, std::shared_ptr<const MenuTemplate>> menus;
    // Holds replaced dialogs and menus alike, as pointers to const void, for as long as the
    // process runs.
    std::vector<std::shared_ptr<const void>> retired;
};

ResourceTable& resources()
{
    static ResourceTable instance;
    return instance;
}

} // namespace

void RegisterDialogTemplate(DialogTemplate dialog)
{
    auto& r = resources();
    std::lock_guard<std::mutex> guard(r.lock);
    auto& slot = r.dialogs[dialog.id];
    if (slot)
        r.retired.push_back(slot);
    slot = std::make_shared<const DialogTemplate>(std::move(dialog));
}

const DialogTemplate* FindDialogTemplate(int id)
{
    auto& r = resources();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.dialogs.find(id);
    return it == r.dialogs.end() ? nullptr : it->second.get();
}

void RegisterMenuTemplate(MenuTemplate menu)
{
    auto& r = resources();
    std::lock_guard<std::mutex> guard(r.lock);
    auto& slot = r.menus[menu.id];
    if (slot)
        r.retired.push_back(slot);
    slot = std::make_shared<const MenuTemplate>(std::move(menu));
}

const MenuTemplate* FindMenuTemplate(int id)
{
    auto& r = resources();
    std::lock_guard<std::mutex> guard(r.lock);
    auto it = r.menus.find(id);
    return it == r.menus.end() ? nullptr : it->second.get();
}

// Integer scaling that truncates: for example, 10 units across give 10*6/4 = 15 pixels.
int DialogUnitsToPixelsX(int units) { return units * 6 / 4; }
// For example, 8 units down give 8*13/8 = 13 pixels.
int DialogUnitsToPixelsY(int units) { return units * 13 / 8; }

} // namespace ui
