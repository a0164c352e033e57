// What the parser targets do with a parsed tree, as the results page
// would: from the given items, every entry's size text and details, each
// folder's children in turn (at most 256 entries in all), each file saved
// into the private folder in one save, which is emptied afterwards.
#pragma once

#include "private_folder.h"

#include "filesystems/dispatch/volume_parser.h"
#include "platform/win32/text_encoding.h"

#include <filesystem>
#include <system_error>
#include <vector>

inline void WalkAndSaveTree(VolumeParser& parser, std::vector<LPARAM> pending)
{
    std::size_t visited = 0;
    const CString folder(Utf8ToWide(SaveFolderAnsweringBoxes()));
    parser.Frame().outputNames.BeginSave(folder);
    while (!pending.empty() && visited < 256) {
        const LPARAM entry = pending.back();
        pending.pop_back();
        ++visited;
        parser.SizeText(entry);
        parser.Details(entry);
        if (parser.IsFolder(entry)) {
            for (const ChildItem& child : parser.Children(entry, false))
                pending.push_back(child.data);
            continue;
        }
        parser.SaveFile(entry, folder, nullptr);
    }
    parser.Frame().outputNames.EndSave();
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(SaveFolderAnsweringBoxes(), ignored))
        std::filesystem::remove_all(file.path(), ignored);
}
