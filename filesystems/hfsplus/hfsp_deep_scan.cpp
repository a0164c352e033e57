// Deep mode: the catalog's structure is not trusted; every block of the
// volume that begins a plausible catalog leaf is taken as one.
#include "hfsp.h"

#include "filesystems/common/status_throttle.h"

#include <algorithm>

namespace {

// The volume is read in windows of this size, plus one node so that a node
// beginning in a window's last block is whole.
constexpr UINT64 kScanWindowBytes = 0x3200000;

} // namespace

bool HFSP::DeepScanCatalog()
{
    if (blockSize == 0) {
        fault = Fault::BlockSize;
        return false;
    }
    catalogNodes.clear();
    // The header node at the catalog's first block gives the node size.
    std::array<BYTE, kHeaderNodeBytes> header{};
    m_volume.Read(UINT64{volumeHeader.catalogFile.extents[0].startBlock} * blockSize, header.data(), header.size());
    catalogNodeSize = DecodeBTreeHeader(ByteView(header.data(), header.size())).nodeSize;
    deepMode = 1;
    catalogBlocksPerNode = catalogNodeSize / blockSize;

    // The volume's size as discovery gave it: the header's may be damaged.
    const UINT64 sizeBytes = static_cast<UINT64>(VolumeSizeFromText(volume.sizeText));
    const UINT64 volumeBlocks = sizeBytes / blockSize;
    if (volumeBlocks == 0 || catalogBlocksPerNode == 0) {
        SetStatusText(L"BlockSize not valid .Aborting..");
        fault = Fault::DeepGeometry;
        return false;
    }
    AttachVolume(sizeBytes);
    ReportProgressRange(volumeBlocks);

    const auto nodeSize = static_cast<std::size_t>(catalogNodeSize);
    const UINT64 windowBlocks = std::max<UINT64>(1, kScanWindowBytes / blockSize);
    const auto windowBytes = static_cast<std::size_t>(windowBlocks * blockSize);
    std::vector<BYTE> window(windowBytes + nodeSize);
    const UINT64 last = volumeBlocks > catalogBlocksPerNode ? volumeBlocks - catalogBlocksPerNode : 0;
    StatusThrottle throttle;
    UINT64 j = 0;
    while (j < last && !StopRequested()) {
        // What cannot be read is zeros: a short read leaves nothing of the
        // window before.
        m_volume.Read(j * blockSize, window.data(), window.size());
        ReportProgressPosition(j);
        for (UINT64 b = 0; b < windowBlocks && j < last; ++b, ++j) {
            if (StopRequested())
                break;
            const ByteView node(window.data() + b * blockSize, nodeSize);
            if (!LooksLikeCatalogLeaf(node))
                continue;
            if (throttle.Due())
                ReportProgressPosition(j);
            const HfsNodeDescriptor d = DecodeNodeDescriptor(node);
            catalogNodes.push_back(HfspNode{j, hfs_btree_node::kLeafNode, d.height, d.numRecords,
                                            ScannedLeafOffsets(node, d.numRecords)});
        }
    }
    ReportProgressPosition(volumeBlocks);
    stopRequested = 0;
    return true;
}
