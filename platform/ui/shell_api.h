// What the shell and the common dialogs give the programs: the open-file
// dialog, the folder browser and opening an address, each shown by the
// backend on the user-interface thread; and COM's start and end, which
// the model does not need but the pages call.
#pragma once

#include "dialog_requests.h"
#include "ui_types.h"

#include <string>

using HRESULT = LONG;
constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;

HRESULT CoInitialize(LPVOID reserved);
void CoUninitialize();

// Folder browser.
constexpr UINT BIF_RETURNONLYFSDIRS = 0x1;
constexpr UINT BIF_NEWDIALOGSTYLE = 0x40;

struct ITEMIDLIST;
using PIDLIST_ABSOLUTE = ITEMIDLIST*;
using LPITEMIDLIST = ITEMIDLIST*;

struct BROWSEINFOW {
    HWND hwndOwner = nullptr;
    PIDLIST_ABSOLUTE pidlRoot = nullptr;
    LPWSTR pszDisplayName = nullptr;  // MAX_PATH characters, receives the folder's name
    LPCWSTR lpszTitle = nullptr;
    UINT ulFlags = 0;
    void* lpfn = nullptr;
    LPARAM lParam = 0;
    int iImage = 0;
};

// Null when the user cancelled. The result is freed with CoTaskMemFree.
PIDLIST_ABSOLUTE SHBrowseForFolderW(BROWSEINFOW* info);
// Copies the folder's path into a buffer of MAX_PATH characters.
BOOL SHGetPathFromIDListW(PIDLIST_ABSOLUTE list, LPWSTR path);
void CoTaskMemFree(LPVOID memory);

// Opens `file` (an address) with the verb "open" (or no verb) through the
// backend. Like the platform, a result above 32 means success.
HINSTANCE ShellExecuteW(HWND window, LPCWSTR verb, LPCWSTR file, LPCWSTR parameters, LPCWSTR directory, INT show);
constexpr std::intptr_t SE_ERR_NOASSOC = 31;

namespace ui {

// The open-file or save-file dialog; false when cancelled. The owner's
// window is disabled while the dialog is open.
bool ShowFileDialog(const FileDialogRequest& request, std::wstring& path);
// The folder browser; false when cancelled.
bool ShowFolderDialog(const FolderDialogRequest& request, std::wstring& path);
// Opens an address with the desktop's default program.
bool OpenAddress(const std::wstring& address);

} // namespace ui
