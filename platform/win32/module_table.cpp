/*
 * Keeps a process-wide table of built-in modules behind one mutex. Registration files entry points
 * under a lower-cased name; LoadLibraryW finds the name and puts the module in the loaded map
 * under a handle; GetProcAddress searches only loaded modules; FreeLibrary counts loads down until
 * the handle is dropped. Shared pointers let a loaded module outlive its unregistration.
 */
#include "module_table.h"

#include "last_error.h"

#include <cwctype>
#include <map>
#include <memory>
#include <mutex>

namespace {

struct Module {
    std::vector<std::pair<std::string, FARPROC>> entryPoints;
    int loads = 0;
};

struct Table {
    std::mutex lock;
    std::map<std::wstring, std::shared_ptr<Module>> byName;  // keyed by lower-case name
    // Holds each module with at least one load outstanding; GetProcAddress and FreeLibrary accept
    // only handles found here.
    std::map<HMODULE, std::shared_ptr<Module>> loaded;
};

Table& table()
{
    static Table instance;
    return instance;
}

std::wstring lowerCase(std::wstring text)
{
    for (auto& ch : text)
        ch = static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch)));
    return text;
}

} // namespace

HMODULE LoadLibraryW(LPCWSTR name)
{
    if (name == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    auto& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.byName.find(lowerCase(name));
    if (it == t.byName.end()) {
        SetLastError(ERROR_MOD_NOT_FOUND);
        return nullptr;
    }
    // The module record's address is its handle: stable while it is loaded.
    auto handle = reinterpret_cast<HMODULE>(it->second.get());
    // Each load adds one: two loads of a name return the same handle, which stays usable until the
    // second FreeLibrary.
    ++it->second->loads;
    t.loaded[handle] = it->second;
    return handle;
}

FARPROC GetProcAddress(HMODULE module, LPCSTR name)
{
    auto& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.loaded.find(module);
    if (it == t.loaded.end() || name == nullptr) {
        SetLastError(it == t.loaded.end() ? ERROR_INVALID_HANDLE : ERROR_INVALID_PARAMETER);
        return nullptr;
    }
    // A linear, case-sensitive search in registration order; of two entries with one name, the
    // first wins.
    for (const auto& [entryName, entry] : it->second->entryPoints)
        if (entryName == name)
            return entry;
    SetLastError(ERROR_PROC_NOT_FOUND);
    return nullptr;
}

BOOL FreeLibrary(HMODULE module)
{
    auto& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    auto it = t.loaded.find(module);
    if (it == t.loaded.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (--it->second->loads <= 0)
        t.loaded.erase(it);
    return TRUE;
}

void RegisterBuiltinModule(const std::wstring& name, std::vector<std::pair<std::string, FARPROC>> entryPoints)
{
    auto module = std::make_shared<Module>();
    module->entryPoints = std::move(entryPoints);
    auto& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    // A module loaded under the old record stays reachable through its handle, because the loaded
    // map holds its own reference.
    t.byName[lowerCase(name)] = std::move(module);
}

void UnregisterBuiltinModule(const std::wstring& name)
{
    auto& t = table();
    std::lock_guard<std::mutex> guard(t.lock);
    t.byName.erase(lowerCase(name));
}
