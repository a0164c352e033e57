/*
 * Turns the header's raw bytes into an HfsVolumeHeader by reading each field as big-endian at its
 * offset in hfs_volume_header and decoding the four special files' fork records in place, with no
 * check of signature or version.
 */
#include "volume_header.h"

HfsVolumeHeader DecodeVolumeHeader(const ByteView& header)
{
    namespace at = hfs_volume_header;
    HfsVolumeHeader h;
    h.signature = header.be16(at::kSignature);
    h.version = header.be16(at::kVersion);
    h.blockSize = header.be32(at::kBlockSize);
    h.totalBlocks = header.be32(at::kTotalBlocks);
    h.allocationFile = DecodeForkData(header, at::kAllocationFile);
    h.extentsFile = DecodeForkData(header, at::kExtentsFile);
    h.catalogFile = DecodeForkData(header, at::kCatalogFile);
    h.attributesFile = DecodeForkData(header, at::kAttributesFile);
    return h;
}
