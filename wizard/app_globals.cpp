/*
 * Holds the program-wide handles and message IDs together with the start-up steps that set them.
 * Each clean-up resets its handle to null, so running it twice, or after a step that failed, does
 * no harm.
 */
#include "app_globals.h"

#include "wizard/controls/check_box_images.h"

#include "platform/ui/theme_library.h"
#include "platform/ui/window_system.h"
#include "platform/win32/last_error.h"
#include "platform/win32/module_table.h"
#include "platform/win32/process_api.h"

HANDLE g_singleInstanceMutex = nullptr;
DWORD g_mutexCreateError = 0;
HMODULE g_hThemeDll = nullptr;
UINT g_checkTreeCheckboxClicked = 0;
UINT g_checkTreeItemExpanded = 0;
UINT g_checkTreeDisplayTooltip = 0;
UINT g_checkTreeInitTooltip = 0;

void CreateSingleInstanceMutex()
{
    g_singleInstanceMutex = CreateMutexW(nullptr, FALSE, kSingleInstanceMutexName);
    // Read straight after CreateMutexW, before any other call can replace the thread's last error.
    g_mutexCreateError = GetLastError();
}

void CloseSingleInstanceMutex()
{
    if (g_singleInstanceMutex != nullptr)
        CloseHandle(g_singleInstanceMutex);
    g_singleInstanceMutex = nullptr;
}

void LoadThemeLibrary()
{
    // The layer's theme library is one of its built-in modules.
    ui::RegisterThemeLibrary();
    g_hThemeDll = LoadLibraryW(L"UxTheme.dll");
}

void FreeThemeLibrary()
{
    if (g_hThemeDll != nullptr)
        FreeLibrary(g_hThemeDll);
    g_hThemeDll = nullptr;
    // The entry points taken from it went with it.
    ForgetThemeEntryPoints();
}

void RegisterCheckTreeMessages()
{
    // RegisterWindowMessageW gives the same number for the same string across the session, so the
    // tree and its owner agree on these IDs.
    g_checkTreeCheckboxClicked = RegisterWindowMessageW(L"WM_CHECKTREE_CHECKBOX_CLICKED");
    g_checkTreeItemExpanded = RegisterWindowMessageW(L"WM_CHECKTREE_ITEM_EXPANDED");
    g_checkTreeDisplayTooltip = RegisterWindowMessageW(L"WM_CHECKTREE_DISPLAY_TOOLTIP");
    g_checkTreeInitTooltip = RegisterWindowMessageW(L"WM_CHECKTREE_INIT_TOOLTIP");
}
