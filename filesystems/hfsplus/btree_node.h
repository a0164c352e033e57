// A node of an HFS+ B-tree (the catalog and the extents-overflow file):
// a 14-byte descriptor, records from there on, and the records' offsets as
// 16-bit values from the node's end backwards. Node 0 is the header node,
// whose first record describes the tree.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <cstddef>
#include <cstdint>
#include <vector>

namespace hfs_btree_node {
constexpr std::size_t kForwardLink = 0;
constexpr std::size_t kBackwardLink = 4;
constexpr std::size_t kKind = 8;
constexpr std::size_t kHeight = 9;
constexpr std::size_t kNumRecords = 10;
constexpr std::size_t kDescriptorBytes = 14;

constexpr std::int8_t kLeafNode = -1;
constexpr std::int8_t kIndexNode = 0;
constexpr std::int8_t kHeaderNode = 1;
constexpr std::int8_t kMapNode = 2;

// The header record, at the header node's first record (offset 14).
constexpr std::size_t kTreeDepth = 14;
constexpr std::size_t kRootNode = 16;
constexpr std::size_t kLeafRecords = 20;
constexpr std::size_t kFirstLeafNode = 24;
constexpr std::size_t kLastLeafNode = 28;
constexpr std::size_t kNodeSize = 32;
constexpr std::size_t kMaxKeyLength = 34;
constexpr std::size_t kTotalNodes = 36;
constexpr std::size_t kFreeNodes = 40;
// Bytes of the header node that hold the header record's fields used.
constexpr std::size_t kHeaderFieldsEnd = 44;
// The header node's other two records: the user data record (128 bytes)
// after the header record (106), the map record after it.
constexpr std::size_t kUserDataRecord = 120;
constexpr std::size_t kMapRecord = 248;

// A B-tree's nodes are a power of two of these sizes.
constexpr std::size_t kSmallestNodeBytes = 512;
constexpr std::size_t kLargestNodeBytes = 32768;
} // namespace hfs_btree_node

struct HfsNodeDescriptor {
    UINT32 forwardLink = 0;
    UINT32 backwardLink = 0;
    std::int8_t kind = 0;
    BYTE height = 0;
    UINT16 numRecords = 0;
};

struct HfsBTreeHeader {
    UINT16 treeDepth = 0;
    UINT32 rootNode = 0;
    UINT32 leafRecords = 0;
    UINT32 firstLeafNode = 0;
    UINT32 lastLeafNode = 0;
    UINT16 nodeSize = 0;
    UINT16 maxKeyLength = 0;
    UINT32 totalNodes = 0;
    UINT32 freeNodes = 0;
};

// One node kept from a walk or a scan: its number in its B-tree file (or,
// for a leaf the deep scan found, the volume block it begins at), its
// descriptor and its records' offsets in record order.
struct HfspNode {
    UINT64 nodeNumber = 0;
    std::int8_t kind = 0;
    BYTE height = 0;
    UINT16 numRecords = 0;
    std::vector<UINT16> recordOffsets;
};

HfsNodeDescriptor DecodeNodeDescriptor(const ByteView& node);
HfsBTreeHeader DecodeBTreeHeader(const ByteView& headerNode);

// Leaf, index, header or map.
bool IsKnownNodeKind(std::int8_t kind);

// A power of two from 512 to 32768.
bool IsPossibleNodeSize(UINT64 size);

// The node size of a B-tree, given the first bytes of its file (its header
// node; as many of kLargestNodeBytes as there are), its header record and
// the file's size in bytes. The header record's own value, when the header
// node's three record offsets end a node of that size; else the size whose
// end holds them; else what the header or the file says, when it is a size
// a node can have (the header's value, then the file's size over the
// header's node count). 0 when nothing gives one.
UINT64 ConfirmedNodeSize(const ByteView& fileStart, const HfsBTreeHeader& header, UINT64 fileBytes);

// The offsets of the node's first `numRecords` records, read from the
// node's end backwards; an offset slot outside the node ends the list, an
// offset at or past the node's end is left out.
std::vector<UINT16> RecordOffsets(const ByteView& node, UINT16 numRecords);

// The deep scan's test of a node that begins at a block: a leaf of some
// height whose first record starts right after the descriptor, holding
// 1 to 999 records.
bool LooksLikeCatalogLeaf(const ByteView& node);
// The offsets the deep scan keeps of such a leaf: as RecordOffsets, and
// only those below 0x8000 and not 0.
std::vector<UINT16> ScannedLeafOffsets(const ByteView& node, UINT16 numRecords);
