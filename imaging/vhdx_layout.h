// The VHDX headers as the reader and the image page need them: the region
// table, the metadata items (found by their GUIDs, not by position) and the
// BAT's place. Every field is checked against the file before it is used.
#pragma once

#include "platform/win32/win_types.h"

#include <cstddef>
#include <functional>

struct VhdxLayout {
    UINT16 headerVersion = 0;   // the Version field of header 1
    UINT64 batOffset = 0;
    UINT32 batLength = 0;
    UINT64 metadataOffset = 0;
    UINT32 metadataLength = 0;
    UINT32 blockSize = 0;       // a power of two, at least 512
    UINT32 fileParameterFlags = 0;
    UINT32 logicalSectorSize = 0; // 512 or 4096
    UINT64 virtualDiskSize = 0;

    // Payload entries between two sector-bitmap entries of the BAT.
    UINT64 ChunkRatio() const;
    bool HasParent() const { return (fileParameterFlags & 0x2u) != 0; }
};

// Reads up to `length` bytes at `offset` of the image file; returns the
// number of bytes read (fewer at the end of the file).
using ImageByteSource = std::function<std::size_t(UINT64 offset, void* buffer, std::size_t length)>;

// False when neither region table (0x30000, 0x40000) is valid or the
// metadata table or a required item is missing or out of bounds.
bool ReadVhdxLayout(const ImageByteSource& source, UINT64 fileLength, VhdxLayout& layout);
