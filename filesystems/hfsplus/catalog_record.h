// A record of a catalog leaf: the key (key length, parent ID, name in
// big-endian UTF-16) and, right after it, the record, which begins with its
// type. Folder and file records share their first 88 bytes; a file record
// goes on with its data fork at 88 and its resource fork at 168.
#pragma once

#include "fork_data.h"

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <cstddef>

namespace hfs_catalog_key {
constexpr std::size_t kKeyLength = 0;
constexpr std::size_t kParentId = 2;
constexpr std::size_t kNameLength = 6;
constexpr std::size_t kName = 8;
// The record follows the key: key offset + key length + this.
constexpr std::size_t kKeyLengthField = 2;
constexpr UINT16 kMaxNameLength = 255;
} // namespace hfs_catalog_key

namespace hfs_catalog_record {
constexpr std::size_t kType = 0;
constexpr std::size_t kFlags = 2;
constexpr std::size_t kValence = 4;
constexpr std::size_t kId = 8;
constexpr std::size_t kCreateDate = 12;
constexpr std::size_t kContentModifyDate = 16;
constexpr std::size_t kAttributeModifyDate = 20;
constexpr std::size_t kAccessDate = 24;
constexpr std::size_t kBackupDate = 28;
constexpr std::size_t kFileMode = 42;
constexpr std::size_t kDataFork = 88;
constexpr std::size_t kFolderBytes = 88;
constexpr std::size_t kFileBytes = 248;

constexpr UINT16 kFolder = 1;
constexpr UINT16 kFile = 2;
constexpr UINT16 kFolderThread = 3;
constexpr UINT16 kFileThread = 4;
} // namespace hfs_catalog_record

// Seconds since midnight, 1 January 1904, UTC; the ones the file list and
// the save show (the backup date is not).
struct HfsCatalogDates {
    UINT32 create = 0;
    UINT32 contentModify = 0;
    UINT32 attributeModify = 0;
    UINT32 access = 0;
};

struct CatalogLeafRecord {
    UINT16 type = 0;
    UINT32 parentId = 0;
    // The name: nameLength big-endian UTF-16 units at nameOffset of the
    // node.
    std::size_t nameOffset = 0;
    UINT16 nameLength = 0;
    // The folder ID or file ID.
    UINT32 id = 0;
    HfsCatalogDates dates;
    UINT16 fileMode = 0;
    // Files only.
    HfsForkData dataFork;
};

// The folder or file record whose key lies at `offset` of a leaf node.
// False for other records, for a name of 0 or more than 255 characters,
// and for a key, name or record that does not lie whole inside the node.
bool DecodeCatalogLeafRecord(const ByteView& node, std::size_t offset, CatalogLeafRecord& out);
