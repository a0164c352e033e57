/*
 * Decodes HFS+ B-tree node descriptors and header records from raw bytes, and works out a tree's
 * node size. ConfirmedNodeSize checks the header node's offset table at its end first, and only
 * then trusts the header field or the file size. RecordOffsets and ScannedLeafOffsets both read a
 * node's offset table backwards through offsetsFromEnd; the scanned form also drops unlikely
 * offsets. LooksLikeCatalogLeaf decides which scanned blocks count as leaves before their offsets
 * are read.
 */
#include "btree_node.h"

namespace {

// Real leaves never hold this many records; a block of noise often does.
constexpr UINT16 kMaxScannedRecords = 999;

// Slot k of the table lies at size - 2k, so in a 512-byte node record 1's offset is at 510 and
// record 2's is at 508.
template <typename Keep>
std::vector<UINT16> offsetsFromEnd(const ByteView& node, UINT16 numRecords, Keep keep)
{
    std::vector<UINT16> offsets;
    const std::size_t size = node.size();
    // Stopping once 2k passes the size keeps every read inside the node, even when numRecords
    // claims more slots than fit.
    for (std::size_t k = 1; k <= numRecords && 2 * k <= size; ++k) {
        const UINT16 offset = node.be16(size - 2 * k);
        if (offset < size && keep(offset))
            offsets.push_back(offset);
    }
    return offsets;
}

// The three record offsets of a header node, read back from its end.
bool endsHeaderNode(const ByteView& fileStart, UINT64 size)
{
    namespace at = hfs_btree_node;
    // The size must fit in the bytes given. For size 512, bytes 510, 508 and 506 must read 14, 120
    // and 248.
    return size <= fileStart.size() && fileStart.be16(size - 2) == at::kDescriptorBytes &&
           fileStart.be16(size - 4) == at::kUserDataRecord && fileStart.be16(size - 6) == at::kMapRecord;
}

} // namespace

HfsNodeDescriptor DecodeNodeDescriptor(const ByteView& node)
{
    namespace at = hfs_btree_node;
    HfsNodeDescriptor d;
    d.forwardLink = node.be32(at::kForwardLink);
    d.backwardLink = node.be32(at::kBackwardLink);
    d.kind = static_cast<std::int8_t>(node.u8(at::kKind));
    d.height = node.u8(at::kHeight);
    d.numRecords = node.be16(at::kNumRecords);
    return d;
}

HfsBTreeHeader DecodeBTreeHeader(const ByteView& headerNode)
{
    namespace at = hfs_btree_node;
    HfsBTreeHeader h;
    h.treeDepth = headerNode.be16(at::kTreeDepth);
    h.rootNode = headerNode.be32(at::kRootNode);
    h.leafRecords = headerNode.be32(at::kLeafRecords);
    h.firstLeafNode = headerNode.be32(at::kFirstLeafNode);
    h.lastLeafNode = headerNode.be32(at::kLastLeafNode);
    h.nodeSize = headerNode.be16(at::kNodeSize);
    h.maxKeyLength = headerNode.be16(at::kMaxKeyLength);
    h.totalNodes = headerNode.be32(at::kTotalNodes);
    h.freeNodes = headerNode.be32(at::kFreeNodes);
    return h;
}

bool IsKnownNodeKind(std::int8_t kind) { return kind >= hfs_btree_node::kLeafNode && kind <= hfs_btree_node::kMapNode; }

bool IsPossibleNodeSize(UINT64 size)
{
    return size >= hfs_btree_node::kSmallestNodeBytes && size <= hfs_btree_node::kLargestNodeBytes &&
           (size & (size - 1)) == 0;
}

UINT64 ConfirmedNodeSize(const ByteView& fileStart, const HfsBTreeHeader& header, UINT64 fileBytes)
{
    namespace at = hfs_btree_node;
    if (IsPossibleNodeSize(header.nodeSize) && endsHeaderNode(fileStart, header.nodeSize))
        return header.nodeSize;
    // Tries 512, 1024 and so on up to 32768, and takes the first size whose end holds the header
    // node's three offsets.
    for (UINT64 size = at::kSmallestNodeBytes; size <= at::kLargestNodeBytes; size *= 2) {
        if (endsHeaderNode(fileStart, size))
            return size;
    }
    if (IsPossibleNodeSize(header.nodeSize))
        return header.nodeSize;
    // A file of 4194304 bytes with 1024 nodes gives 4096. The remainder test refuses sizes that do
    // not divide evenly.
    if (header.totalNodes != 0 && fileBytes % header.totalNodes == 0 && IsPossibleNodeSize(fileBytes / header.totalNodes))
        return fileBytes / header.totalNodes;
    return 0;
}

std::vector<UINT16> RecordOffsets(const ByteView& node, UINT16 numRecords)
{
    return offsetsFromEnd(node, numRecords, [](UINT16) { return true; });
}

bool LooksLikeCatalogLeaf(const ByteView& node)
{
    const HfsNodeDescriptor d = DecodeNodeDescriptor(node);
    // Testing the size first keeps the read at size - 2 from going before the node start.
    return node.size() >= hfs_btree_node::kDescriptorBytes + 2 && d.kind == hfs_btree_node::kLeafNode &&
           d.height != 0 && node.be16(node.size() - 2) == hfs_btree_node::kDescriptorBytes && d.numRecords >= 1 &&
           d.numRecords <= kMaxScannedRecords;
}

std::vector<UINT16> ScannedLeafOffsets(const ByteView& node, UINT16 numRecords)
{
    return offsetsFromEnd(node, numRecords, [](UINT16 offset) { return offset < 0x8000 && offset != 0; });
}
