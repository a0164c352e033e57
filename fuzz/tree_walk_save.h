// What the parser targets do with a parsed tree, as the results page
// would: from the given items, every entry's size text and details, each
// folder's children in turn (at most 256 entries in all), each file saved
// into the private folder in one save, which is emptied afterwards.
#pragma once

#include "private_folder.h"

#include "filesystems/dispatch/recycle_bin_names.h"
#include "filesystems/dispatch/volume_parser.h"
#include "platform/win32/text_encoding.h"

#include <filesystem>
#include <map>
#include <system_error>
#include <vector>

// Empties the private folder the targets save into.
inline void EmptySaveFolder()
{
    std::error_code ignored;
    for (const auto& file : std::filesystem::directory_iterator(SaveFolderAnsweringBoxes(), ignored))
        std::filesystem::remove_all(file.path(), ignored);
}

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
    EmptySaveFolder();
}

// The same walk as the page's folder list makes it, from the root's record:
// each child's texts, a recycle-bin folder's names restored, files saved.
inline void WalkListAndSaveTree(VolumeParser& parser, LPARAM root)
{
    const CString folder(Utf8ToWide(SaveFolderAnsweringBoxes()));
    std::vector<LPARAM> pending{root};
    std::size_t visited = 0;
    parser.Frame().outputNames.BeginSave(folder);
    while (!pending.empty() && visited < 256) {
        const LPARAM at = pending.back();
        pending.pop_back();
        parser.ForEachChild(at, false, [&](const ChildItem& child) {
            ++visited;
            parser.Details(child.data);
            parser.SizeText(child.data);
            parser.SaveSizeText(child.data);
            if (child.folder) {
                pending.push_back(child.data);
                if (IsRecycleBinName(child.name)) {
                    PrivateTempFolder temp;
                    std::map<CString, CString> names;
                    CollectRecycleNames(parser, child.data, temp, names);
                    ApplyRecycleNames(parser, child.data, names);
                }
            } else if (visited < 256) {
                parser.SaveFile(child.data, folder, nullptr);
            }
        });
    }
    parser.Frame().outputNames.EndSave();
    EmptySaveFolder();
}
