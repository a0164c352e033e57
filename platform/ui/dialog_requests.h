// What the model asks a backend to show on its behalf: the standard
// open-file dialog and the folder browser. Message boxes use the
// MessageBoxRequest of the platform's message_box.h.
#pragma once

#include "ui_types.h"

#include <string>
#include <utility>
#include <vector>

// Open-file dialog flags the pages pass.
constexpr DWORD OFN_OVERWRITEPROMPT = 0x2;
constexpr DWORD OFN_HIDEREADONLY = 0x4;
constexpr DWORD OFN_PATHMUSTEXIST = 0x800;
constexpr DWORD OFN_FILEMUSTEXIST = 0x1000;
constexpr DWORD OFN_ENABLESIZING = 0x800000;

struct FileDialogRequest {
    HWND owner = nullptr;
    bool open = true;  // an open dialog, else a save dialog
    // Pairs of description and pattern list, in the order given.
    std::vector<std::pair<std::wstring, std::wstring>> filters;
    DWORD flags = 0;
    std::wstring defaultExtension;
    std::wstring initialName;
};

struct FolderDialogRequest {
    HWND owner = nullptr;
    std::wstring title;
    UINT flags = 0;
};
