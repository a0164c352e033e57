/*
 * Maps the shell's and common dialogs' entry points onto the current backend, running each request
 * on the user-interface thread. The folder browser returns a heap copy of the chosen path as its
 * item list. SHGetPathFromIDListW reads that list back as text, and CoTaskMemFree releases it with
 * free. ShellExecuteW only opens addresses, with the verb "open" or no verb.
 */
#include "shell_api.h"

#include "window_record.h"
#include "window_system.h"

#include "platform/win32/file_api.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <cwctype>

namespace {

// Runs a modal request of the backend with the owner's window disabled.
template <typename R, typename F>
R modalRequest(HWND owner, F&& request, R fallback)
{
    // The same fallback is passed to OnUiThread and is also returned when no backend is current.
    return ui::detail::OnUiThread<R>(
        [&]() -> R {
            ui::Backend* backend = ui::CurrentBackend();
            if (backend == nullptr)
                return fallback;
            const HWND topLevel = ui::detail::TopLevelOf(owner);
            // Only a window that was enabled is disabled, so afterwards the code never enables a
            // window the caller had disabled.
            const bool disable = topLevel != nullptr && IsWindowEnabled(topLevel);
            if (disable)
                EnableWindow(topLevel, FALSE);
            R result = request(*backend);
            if (disable)
                EnableWindow(topLevel, TRUE);
            return result;
        },
        fallback);
}

bool isOpenVerb(LPCWSTR verb)
{
    if (verb == nullptr)
        return true;
    // Compares without regard to case, so "Open" and "OPEN" count as open.
    std::wstring lower(verb);
    std::transform(lower.begin(), lower.end(), lower.begin(),
                   [](wchar_t ch) { return static_cast<wchar_t>(std::towlower(static_cast<wint_t>(ch))); });
    return lower == L"open";
}

} // namespace

// Does nothing and reports success.
HRESULT CoInitialize(LPVOID /*reserved*/) { return S_OK; }
void CoUninitialize() {}

PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info)
{
    if (info == nullptr)
        return nullptr;
    FolderDialogRequest request;
    request.owner = info->hwndOwner;
    request.title = info->lpszTitle == nullptr ? L"" : info->lpszTitle;
    request.flags = info->ulFlags;
    std::wstring path;
    if (!ui::ShowFolderDialog(request, path))
        return nullptr;
    if (info->pszDisplayName != nullptr) {
        const auto slash = path.find_last_of(L'/');
        // The display name is the last path component: "/home/a/docs" gives "docs". A path without
        // a slash, or one ending in a slash such as "/", is used whole.
        const std::wstring name = slash == std::wstring::npos || slash + 1 == path.size() ? path : path.substr(slash + 1);
        ui::detail::CopyText(name, info->pszDisplayName, static_cast<int>(MAX_PATH));
    }
    // The item list carries the path itself.
    auto* memory = static_cast<wchar_t*>(std::malloc((path.size() + 1) * sizeof(wchar_t)));
    // A failed allocation returns null, the same as a cancelled dialog.
    if (memory == nullptr)
        return nullptr;
    // The terminator is copied too, so SHGetPathFromIDListW can read the list as a string.
    std::wmemcpy(memory, path.c_str(), path.size() + 1);
    return reinterpret_cast<PIDLIST_ABSOLUTE>(memory);
}

BOOL SHGetPathFromIDListW(PIDLIST_ABSOLUTE list, LPWSTR path)
{
    if (list == nullptr || path == nullptr)
        return FALSE;
    const std::wstring text(reinterpret_cast<const wchar_t*>(list));
    // The path plus its terminator must fit in MAX_PATH characters. An empty or overlong path
    // leaves an empty buffer and returns FALSE.
    if (text.empty() || text.size() >= MAX_PATH) {
        path[0] = L'\0';
        return FALSE;
    }
    ui::detail::CopyText(text, path, static_cast<int>(MAX_PATH));
    return TRUE;
}

void CoTaskMemFree(LPVOID memory) { std::free(memory); }

HINSTANCE ShellExecuteW(HWND /*window*/, LPCWSTR verb, LPCWSTR file, LPCWSTR /*parameters*/, LPCWSTR /*directory*/,
                        INT /*show*/)
{
    const bool opened = file != nullptr && isOpenVerb(verb) && ui::OpenAddress(file);
    // Returns 42 (above 32) on success, and SE_ERR_NOASSOC (31) for a null file, another verb or a
    // failed open.
    return reinterpret_cast<HINSTANCE>(opened ? std::intptr_t{42} : SE_ERR_NOASSOC);
}

namespace ui {

bool ShowFileDialog(const FileDialogRequest& request, std::wstring& path)
{
    // The result goes into a local first, so a cancelled dialog leaves the caller's path
    // untouched.
    std::wstring chosen;
    const bool ok = modalRequest<bool>(
        request.owner, [&](Backend& backend) { return backend.ShowFileDialog(request, chosen); }, false);
    if (ok)
        path = chosen;
    return ok;
}

bool ShowFolderDialog(const FolderDialogRequest& request, std::wstring& path)
{
    std::wstring chosen;
    const bool ok = modalRequest<bool>(
        request.owner, [&](Backend& backend) { return backend.ShowFolderDialog(request, chosen); }, false);
    if (ok)
        path = chosen;
    return ok;
}

bool OpenAddress(const std::wstring& address)
{
    // Returns false when no backend is current.
    return detail::OnUiThread<bool>(
        [&] {
            Backend* backend = CurrentBackend();
            return backend != nullptr && backend->OpenAddress(address);
        },
        false);
}

} // namespace ui
