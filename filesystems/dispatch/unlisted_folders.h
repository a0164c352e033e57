// The folders a parse noted as not listed whole (ParserFrame), named by
// their paths in the results tree for the page's box and the parse tool.
#pragma once

#include "volume_parser.h"

#include <vector>

class CCheckTreeCtrl;

// The root folder's path: the root item's text.
CString RootFolderPath();

// The paths of the noted folders, the root first, then in the order a
// walk of the tree from the root level meets them (item texts below the
// root item joined with '/'), at most `atMost` of them; the walk stops once
// every noted folder is found. A noted folder the walk does not reach is
// named by its own name.
std::vector<CString> UnlistedFolderPaths(CCheckTreeCtrl& tree, VolumeParser& parser, std::size_t atMost);

// The page's box after such a parse: how many folders could not be listed
// whole and the first of their paths; empty when there are none.
CString UnlistedFoldersText(CCheckTreeCtrl& tree, VolumeParser& parser);

// Notes every record of `entries` whose `cut` is set, by the pointer its
// tree items carry (the records no longer move once the parse is done).
template <typename Entry>
void NoteCutFolders(ParserFrame& frame, const std::vector<Entry>& entries)
{
    for (const Entry& entry : entries)
        if (entry.cut)
            frame.NoteFolderNotListedWhole(reinterpret_cast<LPARAM>(&entry));
}
