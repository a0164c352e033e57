// CShellFileInfo: the shell's small system image list and the icon index
// of a file name (by its type) or of a closed folder. Nothing is looked up
// on the disk: the name and the attributes decide.
#pragma once

#include "platform/ui/shell_icons.h"

#include <string>

class CShellFileInfo {
public:
    virtual ~CShellFileInfo() = default;

    static HIMAGELIST GetSystemImageList();
    static int GetFileIconIndex(std::wstring fileName, BOOL small);
    static int GetFolderIconIndex();
};
