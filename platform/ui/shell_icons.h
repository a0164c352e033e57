// The shell's file information: the system image list of icons and the
// index of the icon for a file name or a folder. An index stands for an
// icon of the desktop's theme (a named icon of the list); the backend says
// which icon a name gets, and the model numbers each icon once, so a name
// keeps its index for the life of the program. The indices of the fixed
// generic set come first, in this order:
//   0 unknown, 1 text, 2 image, 3 folder, 4 audio, 5 video, 6 archive,
//   7 program, 8 document, 9 spreadsheet, 10 presentation, 11 web page,
//   12 script.
// Any thread may ask; an extension not seen before costs one call on the
// user-interface thread.
#pragma once

#include "image_list.h"

#include <string>
#include <string_view>

struct HICON__;
using HICON = HICON__*;

struct SHFILEINFOW {
    HICON hIcon = nullptr;
    int iIcon = 0;
    DWORD dwAttributes = 0;
    WCHAR szDisplayName[260] = {};
    WCHAR szTypeName[80] = {};
};

constexpr UINT SHGFI_LARGEICON = 0x0000;
constexpr UINT SHGFI_SMALLICON = 0x0001;
constexpr UINT SHGFI_SHELLICONSIZE = 0x0004;
constexpr UINT SHGFI_USEFILEATTRIBUTES = 0x0010;
constexpr UINT SHGFI_ICON = 0x0100;
constexpr UINT SHGFI_SYSICONINDEX = 0x4000;

// With SHGFI_SYSICONINDEX: returns the system image list (small or large)
// and puts the icon index into `info`. With SHGFI_USEFILEATTRIBUTES the
// name alone decides (FILE_ATTRIBUTE_DIRECTORY: a folder); otherwise a
// path that is a folder on disk is one. SHGFI_ICON also hands out an icon
// handle for DestroyIcon.
DWORD_PTR SHGetFileInfoW(LPCWSTR path, DWORD attributes, SHFILEINFOW* info, UINT size, UINT flags);
BOOL DestroyIcon(HICON icon);

// The system's folder: the root, where Linux has no such folder.
UINT GetWindowsDirectoryW(LPWSTR buffer, UINT size);
// Cuts a path to its root ("/").
BOOL PathStripToRootW(LPWSTR path);

namespace ui {

enum GenericIcon : int {
    kIconUnknown = 0,
    kIconText,
    kIconImage,
    kIconFolder,
    kIconAudio,
    kIconVideo,
    kIconArchive,
    kIconProgram,
    kIconDocument,
    kIconSpreadsheet,
    kIconPresentation,
    kIconWebPage,
    kIconScript,
};

HIMAGELIST SystemImageList(bool small);
int ShellIconIndex(std::wstring_view fileName, bool folder);

} // namespace ui
