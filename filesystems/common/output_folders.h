// The folders one save writes into, opened so that nothing read from a
// volume can lead a write outside the folder the user chose: that folder
// is taken as it is, and every sub-folder and file below it is made or
// opened by its single name inside its opened parent, never through a
// symbolic link and never into anything but a folder or a regular file.
// A link planted under a name the save writes makes that one write fail.
//
// Only the folders on the path of the last write are kept open (a save
// walks depth first), so a save of any number of folders holds a few
// handles.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <string>
#include <string_view>
#include <vector>

class OutputFolders {
public:
    OutputFolders() = default;
    OutputFolders(const OutputFolders&) = delete;
    OutputFolders& operator=(const OutputFolders&) = delete;
    ~OutputFolders() { End(); }

    // The save writes below `root` until End; without a root, each file's
    // own folder is taken as it is.
    void Begin(const CString& root);
    void End();

    // The sub-folder `name` (one safe name) of `parent`, made when missing.
    // False when it cannot be had (a link or a file under the name).
    bool MakeSubfolder(const CString& parent, const CString& name);
    // Opens `path` (a folder, '/', one name) for writing as modeCreate
    // does; INVALID_HANDLE_VALUE when it cannot be (the last error says
    // why).
    HANDLE CreateFile(const CString& path);

private:
    // The open folder at `path`, or INVALID_HANDLE_VALUE.
    HANDLE folder(std::wstring_view path);
    void closeFrom(std::size_t depth);

    std::wstring m_root;
    // The root and the folders below it on the last path opened:
    // m_open[i] is the folder of the first i components after the root.
    std::vector<std::wstring> m_names;
    std::vector<HANDLE> m_open;
    // The path last asked for within the save, while m_open.back() is its
    // folder.
    std::wstring m_lastGiven;
    bool m_lastKnown = false;
    // A folder opened outside a save, kept for the files that follow.
    std::wstring m_loosePath;
    HANDLE m_loose = nullptr;
};
