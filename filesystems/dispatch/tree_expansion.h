// Lazy expansion of the results tree: a parser inserts only the root
// item and the root directory's entries; every folder whose children are
// not in the tree yet carries one placeholder child, and the folder gets
// its real children when it is first expanded. The results page and the
// parse tool run the same code.
#pragma once

#include "volume_parser.h"

class CCheckTreeCtrl;

constexpr const wchar_t* kPlaceholderText = L"..DUMY..";

// Each child item of the root item, in order, with its image.
void ForEachRootLevelItem(CCheckTreeCtrl& tree, const std::function<void(HTREEITEM item, int image)>& visit);

// The entries of a folder item as the save sees them: a folder record's
// children in link order, or for the root item (which lists what no record
// holds, ORPHAN_ENTRY among them) its child items in order.
std::vector<ChildItem> ItemChildren(CCheckTreeCtrl& tree, VolumeParser& parser, HTREEITEM item);

// After the parse: a placeholder under every child of the root item whose
// record has children (children drawn with image 0 are passed over). May
// be called from the parse thread.
void AddExpandPlaceholders(CCheckTreeCtrl& tree, VolumeParser& parser);

// What a fill put into the tree, and the children it left out because the
// tree had no room for them (the parser frame's viewRoom).
struct FolderFill {
    std::vector<HTREEITEM> inserted;
    UINT64 leftOut = 0;
};

// The first-child rule: a folder item whose first child is the placeholder
// loses it and is filled; one with another first child was filled before;
// one without children is filled (with onlyWithoutChildren, only that
// last kind is filled). Each new item gets the folder icon or
// the shell's icon for its name, the record as item data, and a
// placeholder when it is a folder with children. Children go in, in
// order, as long as the tree has room for them; the rest are counted.
FolderFill FillFolderItem(CCheckTreeCtrl& tree, VolumeParser& parser, HTREEITEM item, const FillOptions& options);

// The page's answer to TVN_ITEMEXPANDINGW for `item`, expanding or
// collapsing: a folder is filled by the first-child rule with the
// parser's expansion options. On the user-interface thread.
FolderFill OnTreeItemExpanding(CCheckTreeCtrl& tree, VolumeParser& parser, HTREEITEM item);

// What the page and the parse tool say when the tree could not hold every
// entry: how many of those found it shows.
CString TreeShortOfMemoryNote(UINT64 shown, UINT64 found);
