/*
 * Asks the shell through SHGetFileInfoW for the small system image list and for icon indices in
 * it. The file and folder lookups pass SHGFI_USEFILEATTRIBUTES, so the name and the given
 * attributes decide the result. Any icon handle returned is destroyed, since only the index or the
 * list handle is kept.
 */
#include "shell_file_info.h"

#include "platform/win32/file_api.h"

HIMAGELIST CShellFileInfo::GetSystemImageList()
{
    WCHAR folder[MAX_PATH] = {};
    GetWindowsDirectoryW(folder, MAX_PATH);
    PathStripToRootW(folder);
    SHFILEINFOW info;
    const DWORD_PTR list = SHGetFileInfoW(folder, 0, &info, sizeof(info), SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_SMALLICON);
    if (info.hIcon != nullptr)
        DestroyIcon(info.hIcon);
    return reinterpret_cast<HIMAGELIST>(list);
}

int CShellFileInfo::GetFileIconIndex(std::wstring fileName, BOOL small)
{
    SHFILEINFOW info;
    const UINT flags = small ? SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES | SHGFI_SHELLICONSIZE | SHGFI_SMALLICON
                             : SHGFI_SYSICONINDEX | SHGFI_USEFILEATTRIBUTES;
    SHGetFileInfoW(fileName.c_str(), FILE_ATTRIBUTE_NORMAL, &info, sizeof(info), flags);
    if (info.hIcon != nullptr)
        DestroyIcon(info.hIcon);
    return info.iIcon;
}

// What SHGetFileInfoW puts into iIcon for a name with FILE_ATTRIBUTE_NORMAL
// and SHGFI_USEFILEATTRIBUTES, as GetFileIconIndex asks.
int CShellFileInfo::SmallFileIconIndex(std::wstring_view fileName) { return ui::ShellIconIndex(fileName, false); }

int CShellFileInfo::GetFolderIconIndex()
{
    SHFILEINFOW info;
    // With the directory attribute, any name gives the folder icon's index.
    SHGetFileInfoW(L"dd", FILE_ATTRIBUTE_DIRECTORY, &info, sizeof(info),
                   SHGFI_SYSICONINDEX | SHGFI_ICON | SHGFI_USEFILEATTRIBUTES | SHGFI_SMALLICON);
    if (info.hIcon != nullptr)
        DestroyIcon(info.hIcon);
    return info.iIcon;
}
