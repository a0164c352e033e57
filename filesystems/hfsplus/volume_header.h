// The HFS+ volume header: 512 bytes, 1024 bytes into the volume.
#pragma once

#include "fork_data.h"

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <cstddef>

namespace hfs_volume_header {
// Where the header begins on the volume and how many bytes it spans.
constexpr UINT64 kVolumeOffset = 1024;
constexpr std::size_t kBytes = 512;
// Byte offsets of each field within the header, as DecodeVolumeHeader reads them.
constexpr std::size_t kSignature = 0;
constexpr std::size_t kVersion = 2;
constexpr std::size_t kBlockSize = 40;
constexpr std::size_t kTotalBlocks = 44;
// Each of these four offsets starts an HfsForkData record for one special file.
constexpr std::size_t kAllocationFile = 112;
constexpr std::size_t kExtentsFile = 192;
constexpr std::size_t kCatalogFile = 272;
constexpr std::size_t kAttributesFile = 352;
} // namespace hfs_volume_header

struct HfsVolumeHeader {
    UINT16 signature = 0;
    UINT16 version = 0;
    UINT32 blockSize = 0;
    UINT32 totalBlocks = 0;
    HfsForkData allocationFile;
    HfsForkData extentsFile;
    HfsForkData catalogFile;
    HfsForkData attributesFile;
};

// Reads only the listed offsets; whether the bytes are an HFS+ header is left to the caller.
HfsVolumeHeader DecodeVolumeHeader(const ByteView& header);
