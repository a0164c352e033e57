// CShellFileInfo: the shell's small system image list and the icon index
// of a file name (by its type) or of a closed folder. Nothing is looked up
// on the disk: the name and the attributes decide.
#pragma once

#include "platform/ui/shell_icons.h"

#include <string>
#include <string_view>

class CShellFileInfo {
public:
    virtual ~CShellFileInfo() = default;

    static HIMAGELIST GetSystemImageList();
    static int GetFileIconIndex(std::wstring fileName, BOOL small);
    // GetFileIconIndex's answer for the small icon, without a copy of the
    // name: a tree filled with a million files asks once per file.
    static int SmallFileIconIndex(std::wstring_view fileName);
    static int GetFolderIconIndex();
};
