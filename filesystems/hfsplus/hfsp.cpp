// The volume header and the two B-tree walks.
#include "hfsp.h"

#include "filesystems/common/status_throttle.h"
#include "imaging/read_write_interface.h"

#include <algorithm>

namespace {

// The catalog walk reads a node's first block into an area of this size.
constexpr UINT64 kMaxCatalogBlockSize = 4096;

} // namespace

bool HFSP::InitVolume(readWriteInterface* imageReader)
{
    if (imageReader != nullptr)
        imageReader->volumeOffset = volume.startSector * 512;
    if (tree != nullptr)
        rootItem = InsertRootTreeItem();
    return true;
}

void HFSP::AttachVolume(UINT64 bytes) { m_volume.Attach(reader, bytes); }

UINT64 HFSP::VolumeBlocks() const { return blockSize != 0 ? m_volume.End() / blockSize : 0; }

bool HFSP::ReadVolumeHeader(INT64 offset)
{
    if (reader == nullptr) {
        fault = Fault::NoReader;
        return false;
    }
    AttachVolume(0);
    std::array<BYTE, hfs_volume_header::kBytes> bytes{};
    // The read is not tested: a header that cannot be read is zeros, which
    // the walks then refuse.
    m_volume.Read(static_cast<UINT64>(offset) + hfs_volume_header::kVolumeOffset, bytes.data(), bytes.size());
    volumeHeader = DecodeVolumeHeader(ByteView(bytes.data(), bytes.size()));
    blockSize = volumeHeader.blockSize;
    // Reads are held to the blocks the header gives the volume.
    volumeBytes = static_cast<INT64>(UINT64{volumeHeader.totalBlocks} * blockSize);
    AttachVolume(static_cast<UINT64>(volumeBytes));
    return true;
}

ForkMap HFSP::SpecialFileFork(const HfsForkData& fork)
{
    ForkMap map(blockSize, VolumeBlocks());
    map.Append(fork.extents);
    return map;
}

void HFSP::WalkBTree(const ForkMap& fork, UINT64 nodeSize, UINT64 totalNodes, std::vector<HfspNode>& out,
                     WalkRecords* records)
{
    // The header may claim more nodes than the file holds.
    totalNodes = std::min(totalNodes, fork.MappedBytes() / nodeSize);
    const UINT64 unitsPerNode = std::max<UINT64>(1, catalogBlocksPerNode);
    ReportProgressRange(unitsPerNode * totalNodes);
    ForkWindow window(std::max<std::size_t>(kWindowBytes, static_cast<std::size_t>(nodeSize)));
    StatusThrottle throttle;
    for (UINT64 j = 0; j < totalNodes; ++j) {
        if (StopRequested())
            break;
        if (j % kUnitsPerClockCheck == 0 && throttle.Due())
            ReportProgressPosition(j * unitsPerNode);
        // Nodes the image does not store read as zeros and hold no
        // records: the walk goes on where the image stores data again, in
        // the same run of the fork, so a B-tree file that claims far more
        // than the image holds takes the time of its data.
        UINT64 at = 0;
        if (fork.VolumeOffset(j * nodeSize, at)) {
            const UINT64 unstored = std::min(m_volume.SkipUnstored(at) - at, fork.RunBytesFrom(j * nodeSize));
            if (unstored >= nodeSize) {
                j += unstored / nodeSize - 1;
                continue;
            }
        }
        const BYTE* bytes = window.Get(m_volume, fork, j * nodeSize, static_cast<std::size_t>(nodeSize));
        const ByteView node(bytes, static_cast<std::size_t>(nodeSize));
        const HfsNodeDescriptor d = DecodeNodeDescriptor(node);
        if (!IsKnownNodeKind(d.kind) || d.numRecords == 0)
            continue;
        out.push_back(HfspNode{j, d.kind, d.height, d.numRecords, RecordOffsets(node, d.numRecords)});
        if (records != nullptr) {
            if (d.kind == hfs_btree_node::kLeafNode)
                DecodeLeafRecords(node, at, out.back(), records->entries, *records->taken);
            records->ends.push_back(records->entries.size());
        }
    }
    ReportProgressPosition(unitsPerNode * totalNodes);
}

bool HFSP::ReadCatalogTree()
{
    if (blockSize == 0 || blockSize > kMaxCatalogBlockSize) {
        fault = Fault::BlockSize;
        return false;
    }
    catalogNodes.clear();
    m_walkRecords.reset();
    m_catalogFork = SpecialFileFork(volumeHeader.catalogFile);
    // A catalog in more than eight pieces goes on in overflow records of
    // its own file ID.
    if (m_catalogFork.Blocks() < volumeHeader.catalogFile.totalBlocks && IndexExtentsOverflow()) {
        constexpr UINT32 kCatalogFileId = 4;
        AppendOverflowExtents(m_catalogFork, kCatalogFileId, volumeHeader.catalogFile.totalBlocks,
                              OverflowExtents::All);
    }
    // The header node as far as the largest node reaches: where the
    // header's node size is none a node can have, the node shows its own.
    std::vector<BYTE> header(hfs_btree_node::kLargestNodeBytes);
    m_catalogFork.Read(m_volume, 0, header.data(), header.size());
    const ByteView headerView(header.data(), header.size());
    const HfsBTreeHeader h = DecodeBTreeHeader(headerView);
    catalogNodeSize = ConfirmedNodeSize(headerView, h, volumeHeader.catalogFile.logicalSize);
    if (catalogNodeSize == 0) {
        fault = Fault::CatalogNodeSize;
        return false;
    }
    catalogBlocksPerNode = catalogNodeSize / blockSize;
    // A live catalog holds a thread record beside every folder and file
    // record: room for half the records its header counts, held to what
    // its bytes could hold, is made once. Both are claims: past a million
    // entries the room grows with the records really found.
    constexpr UINT64 kCatalogBytesPerEntry = 256;
    constexpr UINT64 kReservedEntriesCap = UINT64{1} << 20;
    auto records = std::make_unique<WalkRecords>();
    const UINT64 expected = std::min({UINT64{h.leafRecords} / 2, m_catalogFork.MappedBytes() / kCatalogBytesPerEntry,
                                      kReservedEntriesCap});
    records->entries.reserve(static_cast<std::size_t>(expected));
    records->taken = std::make_unique<CnidSet>(static_cast<std::size_t>(expected));
    WalkBTree(m_catalogFork, catalogNodeSize, h.totalNodes, catalogNodes, records.get());
    records->taken.reset();
    m_walkRecords = std::move(records);
    stopRequested = 0;
    return true;
}

// The extents file never has overflow extents of its own: its eight
// extents in the header are all of it.
bool HFSP::IndexExtentsOverflow()
{
    if (m_extentsIndexed)
        return m_extentsResult;
    m_extentsIndexed = true;
    extentsNodes.clear();
    extentIndex.clear();
    const ForkMap fork = SpecialFileFork(volumeHeader.extentsFile);
    std::array<BYTE, kHeaderNodeBytes> header{};
    fork.Read(m_volume, 0, header.data(), header.size());
    const ByteView headerView(header.data(), header.size());
    if (!IsKnownNodeKind(DecodeNodeDescriptor(headerView).kind)) {
        fault = Fault::ExtentsHeaderKind;
        m_extentsResult = false;
        return false;
    }
    m_extentsResult = true;
    const HfsBTreeHeader h = DecodeBTreeHeader(headerView);
    extentsNodeSize = h.nodeSize;
    if (extentsNodeSize == 0 || blockSize == 0)
        return true;
    extentsBlocksPerNode = extentsNodeSize / blockSize;
    WalkBTree(fork, extentsNodeSize, h.totalNodes, extentsNodes);

    ForkWindow window(std::max<std::size_t>(kWindowBytes, static_cast<std::size_t>(extentsNodeSize)));
    StatusThrottle throttle;
    for (std::size_t i = 0; i < extentsNodes.size(); ++i) {
        const HfspNode& node = extentsNodes[i];
        if (node.kind != hfs_btree_node::kLeafNode)
            continue;
        // Each report is a round trip to the window's thread.
        if (throttle.Due())
            ReportProgressPosition(i);
        const ByteView bytes(window.Get(m_volume, fork, node.nodeNumber * extentsNodeSize,
                                        static_cast<std::size_t>(extentsNodeSize)),
                             static_cast<std::size_t>(extentsNodeSize));
        for (UINT16 offset : node.recordOffsets) {
            HfsExtentKey key;
            HfsExtentRecord extents;
            // A later record of the same key replaces an earlier one.
            if (DecodeExtentsOverflowRecord(bytes, offset, key, extents))
                extentIndex.insert_or_assign(key, extents);
        }
    }
    return true;
}

bool HFSP::ReadExtentsTree()
{
    const bool ok = IndexExtentsOverflow();
    stopRequested = 0;
    return ok;
}

void HFSP::AppendOverflowExtents(ForkMap& fork, UINT32 fileId, UINT32 totalBlocks, OverflowExtents which) const
{
    // Each record found moves the count on, so the loop ends; a record that
    // adds nothing ends it too. The count stays below totalBlocks, so it
    // fits the key's 32 bits.
    while (fork.Blocks() < totalBlocks) {
        const auto found =
            extentIndex.find(HfsExtentKey{hfs_extents_key::kDataFork, fileId, static_cast<UINT32>(fork.Blocks())});
        if (found == extentIndex.end())
            break;
        const UINT64 before = fork.Blocks();
        for (const HfsExtent& extent : found->second) {
            if (which == OverflowExtents::All || extent.startBlock != 0)
                fork.Append(extent.startBlock, extent.blockCount);
        }
        if (fork.Blocks() == before)
            break;
    }
}

ForkMap HFSP::DataFork(const HfspEntry& entry) const
{
    ForkMap fork(blockSize, VolumeBlocks());
    entry.extents.ForEach([&](const HfsExtent& extent) { fork.Append(extent.startBlock, extent.blockCount); });
    AppendOverflowExtents(fork, entry.CNID, entry.totalBlocks, OverflowExtents::Started);
    return fork;
}
