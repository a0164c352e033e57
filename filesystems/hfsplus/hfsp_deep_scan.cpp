// Deep mode: the catalog's structure is not trusted; every block of the
// volume that begins a plausible catalog leaf is taken as one.
#include "hfsp.h"

#include "filesystems/common/status_throttle.h"

#include <algorithm>

namespace {

// The volume is read in windows of this size, plus one node so that a node
// beginning in a window's last block is whole.
constexpr UINT64 kScanWindowBytes = 0x3200000;
constexpr UINT64 kMiB = 1048576;

} // namespace

bool HFSP::DeepScanCatalog()
{
    if (blockSize == 0) {
        fault = Fault::BlockSize;
        return false;
    }
    catalogNodes.clear();
    m_walkRecords.reset();
    // The header node at the catalog's first block gives the node size, or
    // shows it where its header record gives none a node can have.
    std::vector<BYTE> header(hfs_btree_node::kLargestNodeBytes);
    m_volume.Read(UINT64{volumeHeader.catalogFile.extents[0].startBlock} * blockSize, header.data(), header.size());
    const ByteView headerView(header.data(), header.size());
    catalogNodeSize =
        ConfirmedNodeSize(headerView, DecodeBTreeHeader(headerView), volumeHeader.catalogFile.logicalSize);
    deepMode = 1;
    catalogBlocksPerNode = catalogNodeSize / blockSize;

    // The volume's size as discovery gave it, in whole MiB: the header's
    // may be damaged. Within the MiB the text drops, the header's size in
    // bytes says where the volume really ends, so the blocks of its last
    // part MiB are scanned too.
    const UINT64 textBytes = static_cast<UINT64>(VolumeSizeFromText(volume.sizeText));
    if (textBytes / blockSize == 0 || catalogBlocksPerNode == 0) {
        SetStatusText(L"BlockSize not valid .Aborting..");
        fault = Fault::DeepGeometry;
        return false;
    }
    const UINT64 headerBytes = UINT64{volumeHeader.totalBlocks} * blockSize;
    AttachVolume(std::clamp(headerBytes, textBytes, textBytes + kMiB));
    // Nothing lies past the disk's end.
    const UINT64 volumeBlocks = m_volume.End() / blockSize;
    ReportProgressRange(volumeBlocks);

    const auto nodeSize = static_cast<std::size_t>(catalogNodeSize);
    const UINT64 windowBlocks = std::max<UINT64>(1, kScanWindowBytes / blockSize);
    const auto windowBytes = static_cast<std::size_t>(windowBlocks * blockSize);
    std::vector<BYTE> window(windowBytes + nodeSize);
    // The blocks before `last` begin a whole node inside the volume: the
    // volume's last node is tested too.
    const UINT64 last = volumeBlocks >= catalogBlocksPerNode ? volumeBlocks - catalogBlocksPerNode + 1 : 0;
    StatusThrottle throttle;
    UINT64 j = 0;
    while (j < last && !StopRequested()) {
        // What the image does not store reads as zeros and begins no node:
        // the scan goes on where it stores data again, so a volume that
        // claims far more than the image holds takes the time of its data
        // and of a look at the image's block tables.
        const UINT64 resume = m_volume.SkipUnstored(j * blockSize) / blockSize;
        if (resume > j) {
            j = resume;
            continue;
        }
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
