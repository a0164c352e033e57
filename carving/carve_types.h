// The engine's records of the types it carves, filled from settings
// records, and of what it finds.
#pragma once

#include "settings_record.h"

#include "platform/win32/win_types.h"

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

struct TREEITEM;
using HTREEITEM = TREEITEM*;

// The signatures of one type, as the match table takes them.
struct SignatureRecord {
    std::wstring ext;
    BYTE extLen = 0;
    std::array<BYTE, kSignatureCapacity> startSig{};
    std::array<BYTE, kSignatureCapacity> endSig{};
    BYTE startLen = 0;
    BYTE endLen = 0;
    // Position of the type in the engine's types. Wider than the file's
    // one-byte index: a default and a user file together hold more than
    // 256 types, and no type may take another's place.
    std::size_t typeIndex = 0;
    // Offset of the start signature inside a sector: the file's 16-bit
    // value taken as signed (above 32767 it is negative).
    INT32 startSigOffset = 0;
};

// How one type's hits are listed.
struct CarveType {
    BYTE startLen = 0;
    BYTE endLen = 0;
    std::wstring ext;
    // -1: the file's header holds no size.
    INT32 sizeFieldOffset = -1;
    // Only a 4-byte size field leads to a listed file.
    INT32 sizeFieldBytes = 0;
    INT32 headerSize = 0;
    BYTE sizeIncludesHeader = 0;
    // The upper bound of sizes, and the size of a file found without its end.
    INT64 maxSize = 0;
    // Bytes passed over after a listed file.
    INT64 skipSize = 0;
    std::wstring category;
    HTREEITEM categoryItem = nullptr;
};

// A start signature waiting for its type's end signature: the byte offset
// of its sector.
struct PendingStart {
    BYTE kind = 'S';
    UINT64 start = 0;
};

// A listed file: the byte offset of the sector of its start signature, its
// size, and its type.
struct FoundFile {
    UINT64 start = 0;
    UINT64 size = 0;
    std::size_t typeIndex = 0;
};

// A settings record as the engine's two records for type `typeIndex`.
SignatureRecord ToSignatureRecord(const SettingsRecord& record, std::size_t typeIndex);
CarveType ToCarveType(const SettingsRecord& record);
