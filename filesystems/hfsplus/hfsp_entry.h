// One folder or file record of the catalog: what the tree, the file list
// and the save read. Entries live in the parser's CNID map and link to
// each other by CNID.
#pragma once

#include "catalog_record.h"
#include "fork_data.h"

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <vector>

struct HfspEntry {
    // A link that leads to no entry.
    static constexpr UINT32 kNoLink = 0xFFFFFFFF;

    // hfs_catalog_record::kFolder or kFile.
    UINT16 type = 0;
    UINT32 parentCNID = 0;
    UINT32 CNID = 0;
    UINT32 firstChild = kNoLink;
    UINT32 nextSibling = kNoLink;
    // The data fork's total blocks (files).
    UINT32 totalBlocks = 0;
    CString name;
    // The record's key lies at byte nodeBlock × block size + recordOffset
    // of the volume.
    UINT64 nodeBlock = 0;
    UINT32 recordOffset = 0;
    // The data fork's logical size (files; 0 for folders).
    UINT64 logicalSize = 0;
    // The data fork's extents whose start block is not 0 (files).
    std::vector<HfsExtent> extents;
    // Read with the record, so the file list needs no read of its own.
    HfsCatalogDates dates;
    UINT16 fileMode = 0;

    bool IsFolder() const { return type == hfs_catalog_record::kFolder; }
    bool IsFile() const { return type == hfs_catalog_record::kFile; }
};

// Links and IDs are followed while they are above 0 as signed 32-bit
// numbers; kNoLink is -1.
inline bool IsLinkedCnid(UINT32 cnid) { return static_cast<INT32>(cnid) > 0; }
