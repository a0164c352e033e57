// Test tooling: puts a parsed NTFS parser's root level into a headless
// results tree, expands every folder as the results page does and lists
// the tree (the parse tool's listing), and saves every item as the parse
// tool does.
#pragma once

#include "filesystems/ntfs/ntfs.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace ntfs_listing {

struct Item {
    int depth = 0;
    bool directory = false;
    bool deleted = false;
    std::uint64_t size = 0;
    std::wstring name;
    // Names from the root item down, joined with '/'.
    std::wstring path;
    INT64 index = 0;
};

// Pre-order, the root's children at depth 0.
std::vector<Item> Walk(ntfs& parser);

// One line per item: depth, D or F, 1 when deleted, size, name; tab
// separated; tab, newline and backslash in names escaped as \t, \n, \\.
std::string Format(const std::vector<Item>& items);

struct SaveReport {
    std::size_t files = 0;
    std::size_t failed = 0;
    // The paths of the files not written whole.
    std::set<std::string> notWhole;
    // Where each file entry was written.
    std::map<INT64, std::string> pathOf;
};

// Saves every item into `folder`: one sub-folder per folder item, each
// file through SaveFile, in one save (output names made unique).
SaveReport SaveAll(ntfs& parser, const std::string& folder);

} // namespace ntfs_listing
