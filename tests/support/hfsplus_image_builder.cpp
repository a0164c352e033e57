/*
 * Writes a complete HFS+ image in memory. VolumeBuilder only records entries; Build then lays the
 * volume out in one pass. The bitmap's blocks are allocated first, then each file's data through
 * Allocator. Next come the catalog records, sorted by parent and folded name and packed into
 * B-tree nodes by packTree and NodeWriter. The extents-overflow tree follows, holding extents past
 * the eighth, and last come the bitmap and both header copies. BuiltVolume records where nodes and
 * records landed.
 */
#include "hfsplus_image_builder.h"

#include <algorithm>
#include <stdexcept>

namespace hfsplus_image {

namespace {

constexpr std::uint16_t kSignature = 0x482B; // "H+"
constexpr std::uint16_t kVersion = 4;
constexpr std::uint32_t kUnmountedCleanly = 0x100;
constexpr std::uint32_t kLastMountedVersion = 0x3130'2E30; // "10.0"
constexpr std::uint32_t kCatalogFileCnid = 4;
// The root folder's record is keyed under this parent id, using the volume name.
constexpr std::uint32_t kRootParentCnid = 1;
// The header's next catalog id is never written below this value.
constexpr std::uint32_t kFirstUserCnid = 16;

constexpr std::uint16_t kFolderRecord = 1;
constexpr std::uint16_t kFileRecord = 2;
constexpr std::uint16_t kFolderThreadRecord = 3;
constexpr std::uint16_t kFileThreadRecord = 4;
// The records always have these fixed lengths. The buffers are zero-filled, so any field not
// written is zero.
constexpr std::size_t kFolderRecordBytes = 88;
constexpr std::size_t kFileRecordBytes = 248;
// This is set at file-record offset 2 on every file, and each file does get a thread record.
constexpr std::uint16_t kThreadExists = 0x0002;

constexpr std::int8_t kLeafNode = -1;
constexpr std::int8_t kIndexNode = 0;
constexpr std::int8_t kHeaderNode = 1;
constexpr std::size_t kDescriptorBytes = 14;
// These are the offsets inside the header node of the header record, the user-data record and the
// map record.
constexpr std::size_t kHeaderRecordAt = 14;
constexpr std::size_t kUserDataAt = 120;
constexpr std::size_t kMapRecordAt = 248;

// Both trees use 16-bit key lengths. Only the catalog is marked as having variable index keys,
// since packTree copies each child's full first key into index nodes.
constexpr std::uint32_t kBigKeys = 0x2;
constexpr std::uint32_t kVariableIndexKeys = 0x4;
constexpr std::uint8_t kCaseFoldingCompare = 0xCF;
// The largest catalog key is 516 bytes after its length field: a 4-byte parent, a 2-byte name
// length and 255 UTF-16 units of 2 bytes each.
constexpr std::uint16_t kCatalogMaxKeyLength = 516;
// The extents key is 10 bytes after its length field: fork 1, padding 1, file id 4 and start block
// 4.
constexpr std::uint16_t kExtentsMaxKeyLength = 10;
constexpr std::uint8_t kDataFork = 0x00;

using Bytes = std::vector<std::uint8_t>;

void put8(Bytes& b, std::size_t at, std::uint8_t v) { b.at(at) = v; }
// Values are written big-endian, high byte first, and put32 and put64 split into halves. put32 of
// 0x01020304 writes 01 02 03 04. put16 keeps only the low 16 bits of v.
void put16(Bytes& b, std::size_t at, std::uint32_t v)
{
    b.at(at) = static_cast<std::uint8_t>(v >> 8);
    b.at(at + 1) = static_cast<std::uint8_t>(v);
}
void put32(Bytes& b, std::size_t at, std::uint32_t v)
{
    put16(b, at, v >> 16);
    put16(b, at + 2, v & 0xFFFF);
}
void put64(Bytes& b, std::size_t at, std::uint64_t v)
{
    put32(b, at, static_cast<std::uint32_t>(v >> 32));
    put32(b, at + 4, static_cast<std::uint32_t>(v));
}

std::uint32_t be32At(const Bytes& b, std::size_t at)
{
    // Unlike the put helpers, this reads without a bounds check, so the caller must supply at
    // least four bytes past at.
    return (std::uint32_t{b[at]} << 24) | (std::uint32_t{b[at + 1]} << 16) | (std::uint32_t{b[at + 2]} << 8) | b[at + 3];
}

// The parent id sits at key bytes 2 to 5, right after the length field.
std::uint32_t keyParent(const Bytes& key) { return be32At(key, 2); }

char16_t fold(char16_t c)
{
    // A-Z and the Latin-1 range 0xC0 to 0xDE, except 0xD7, are lowered by adding 32. Every other
    // code unit, surrogates included, is compared unchanged.
    if ((c >= u'A' && c <= u'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7))
        return static_cast<char16_t>(c + 32);
    return c;
}

// A B-tree record: its key (with the key-length field) and its data.
struct Record {
    Bytes key;
    Bytes data;
    // The entry whose folder or file record this is, 0 for others.
    std::uint32_t cnid = 0;
};

Bytes catalogKey(std::uint32_t parent, const std::u16string& name)
{
    // For "docs" (4 units) the key is 16 bytes with a length field of 14. A thread key with an
    // empty name is 8 bytes with a length field of 6.
    Bytes key(8 + 2 * name.size());
    put16(key, 0, static_cast<std::uint32_t>(6 + 2 * name.size()));
    put32(key, 2, parent);
    put16(key, 6, static_cast<std::uint32_t>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i)
        put16(key, 8 + 2 * i, name[i]);
    return key;
}


std::u16string keyName(const Bytes& key)
{
    std::u16string name;
    // The at + 1 < size check skips an odd trailing byte.
    for (std::size_t at = 8; at + 1 < key.size(); at += 2)
        name.push_back(static_cast<char16_t>((key[at] << 8) | key[at + 1]));
    return name;
}

bool catalogKeyLess(const Record& a, const Record& b)
{
    // Thread keys have empty names, so each sorts before every child of the same parent, because a
    // shorter equal prefix sorts first.
    const std::uint32_t pa = keyParent(a.key);
    const std::uint32_t pb = keyParent(b.key);
    if (pa != pb)
        return pa < pb;
    return CompareNames(keyName(a.key), keyName(b.key)) < 0;
}

Bytes extentsKey(std::uint8_t forkType, std::uint32_t fileId, std::uint32_t startBlock)
{
    Bytes key(12);
    // The length field always holds the maximum length, since every extents key is full size. Byte
    // 3 stays zero as padding.
    put16(key, 0, kExtentsMaxKeyLength);
    put8(key, 2, forkType);
    put32(key, 4, fileId);
    put32(key, 8, startBlock);
    return key;
}

// File, then fork, then start block.
bool extentsKeyLess(const Bytes& a, const Bytes& b)
{
    if (be32At(a, 4) != be32At(b, 4))
        return be32At(a, 4) < be32At(b, 4);
    if (a[2] != b[2])
        return a[2] < b[2];
    return be32At(a, 8) < be32At(b, 8);
}

void putExtents(Bytes& b, std::size_t at, const std::vector<Extent>& extents, std::size_t first)
{
    // At most eight extents are written, starting at index first. Slots past the end of the list
    // keep the zeros already there.
    for (std::size_t i = 0; i < 8 && first + i < extents.size(); ++i) {
        put32(b, at + 8 * i, extents[first + i].start);
        put32(b, at + 8 * i + 4, extents[first + i].count);
    }
}

void putFork(Bytes& b, std::size_t at, std::uint64_t logicalSize, std::uint32_t clumpSize,
             const std::vector<Extent>& extents)
{
    // The block count covers every extent, including those that only appear in overflow records,
    // while only the first eight are stored inline. A fork is 8 + 4 + 4 + 64 = 80 bytes, which is
    // why the header's forks sit at 112, 192 and 272.
    std::uint32_t blocks = 0;
    for (const Extent& e : extents)
        blocks += e.count;
    put64(b, at, logicalSize);
    put32(b, at + 8, clumpSize);
    put32(b, at + 12, blocks);
    putExtents(b, at + 16, extents, 0);
}

// One node being filled: records from the descriptor on, their offsets
// from the node's end backwards, the free space's offset after the last.
class NodeWriter {
public:
    NodeWriter(std::size_t size, std::int8_t kind, std::uint8_t height) : m_bytes(size, 0)
    {
        // The node kind is signed, so a leaf's -1 is stored as 0xFF.
        put8(m_bytes, 8, static_cast<std::uint8_t>(kind));
        put8(m_bytes, 9, height);
    }

    // There must be room for the record, one offset slot for each record including this one, and
    // the free-space slot. In an empty 4096-byte node, used is 14 and the slots take 4, so a
    // record of up to 4078 bytes fits.
    bool Fits(std::size_t length) const { return m_used + length + 2 * (m_count + 2) <= m_bytes.size(); }

    std::uint32_t Add(const Bytes& key, const Bytes& data)
    {
        if (!Fits(key.size() + data.size()))
            throw std::runtime_error("record larger than a node");
        const std::size_t at = m_used;
        std::copy(key.begin(), key.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(at));
        std::copy(data.begin(), data.end(), m_bytes.begin() + static_cast<std::ptrdiff_t>(at + key.size()));
        m_used += key.size() + data.size();
        // This record's offset goes at size - 2·(count+1). After the increment, the same formula
        // gives the next slot, which receives the free-space offset. The next Add overwrites that
        // slot with its own record's offset.
        put16(m_bytes, m_bytes.size() - 2 * (m_count + 1), static_cast<std::uint32_t>(at));
        ++m_count;
        put16(m_bytes, m_bytes.size() - 2 * (m_count + 1), static_cast<std::uint32_t>(m_used));
        put16(m_bytes, 10, static_cast<std::uint32_t>(m_count));
        // The record's offset within the node is returned, and Build keeps it as the RecordPlace
        // offset.
        return static_cast<std::uint32_t>(at);
    }

    std::size_t Count() const { return m_count; }
    Bytes& Bytes_() { return m_bytes; }

private:
    Bytes m_bytes;
    // Records start right after the 14-byte node descriptor.
    std::size_t m_used = kDescriptorBytes;
    std::size_t m_count = 0;
};

struct PackedTree {
    // Node 0 (the header) is left empty here.
    std::vector<Bytes> nodes;
    std::uint16_t depth = 0;
    std::uint32_t root = 0;
    std::uint32_t firstLeaf = 0;
    std::uint32_t lastLeaf = 0;
    std::uint32_t leafRecords = 0;
    // The leaf node numbers, in key order.
    std::vector<std::uint32_t> leaves;
    // places[i] is the node and offset of records[i].
    std::vector<RecordPlace> places;
};

// Leaves from node 1 on, then each index level above them, up to one root.
PackedTree packTree(const std::vector<Record>& records, std::size_t nodeSize)
{
    PackedTree tree;
    // Even an empty tree keeps the header slot, so nodes is never empty.
    tree.nodes.emplace_back(nodeSize, 0);
    tree.places.resize(records.size());
    // With no records, depth, root and the leaf fields stay 0, and leaves stays empty.
    if (records.empty())
        return tree;

    struct Child {
        std::uint32_t node;
        Bytes firstKey;
    };
    std::vector<Child> level;
    std::vector<NodeWriter> writers;
    for (std::size_t i = 0; i < records.size(); ++i) {
        const Record& r = records[i];
        // Records are packed greedily: one that does not fit opens a new leaf. The new node's
        // number is known before it is pushed, because each level's nodes are appended together
        // later. The first leaf is node 1.
        if (writers.empty() || !writers.back().Fits(r.key.size() + r.data.size())) {
            writers.emplace_back(nodeSize, kLeafNode, 1);
            level.push_back({static_cast<std::uint32_t>(tree.nodes.size() + writers.size() - 1), r.key});
        }
        // A record too big for even a fresh node makes Add throw.
        tree.places[i] = {level.back().node, writers.back().Add(r.key, r.data)};
    }
    tree.leafRecords = static_cast<std::uint32_t>(records.size());
    std::uint8_t height = 1;
    for (;;) {
        const auto first = static_cast<std::uint32_t>(tree.nodes.size());
        for (std::size_t i = 0; i < writers.size(); ++i) {
            Bytes& node = writers[i].Bytes_();
            // Each node links forward and back to its neighbours on the same level, with 0 at both
            // ends.
            put32(node, 0, i + 1 < writers.size() ? first + static_cast<std::uint32_t>(i) + 1 : 0);
            put32(node, 4, i > 0 ? first + static_cast<std::uint32_t>(i) - 1 : 0);
            tree.nodes.push_back(node);
            if (height == 1)
                tree.leaves.push_back(first + static_cast<std::uint32_t>(i));
        }
        tree.depth = height;
        // A level holding one node is the root. For example, three leaves at nodes 1 to 3 get one
        // index node 4 holding three records, so the root is 4 and the depth 2.
        if (level.size() == 1) {
            tree.root = level.front().node;
            break;
        }
        ++height;
        std::vector<Child> upper;
        writers.clear();
        for (const Child& child : level) {
            Bytes pointer(4);
            put32(pointer, 0, child.node);
            // An index record is the child's first key followed by its 4-byte node number.
            if (writers.empty() || !writers.back().Fits(child.firstKey.size() + 4)) {
                writers.emplace_back(nodeSize, kIndexNode, height);
                upper.push_back({static_cast<std::uint32_t>(tree.nodes.size() + writers.size() - 1), child.firstKey});
            }
            writers.back().Add(child.firstKey, pointer);
        }
        level = std::move(upper);
    }
    tree.firstLeaf = tree.leaves.front();
    tree.lastLeaf = tree.leaves.back();
    return tree;
}

Bytes headerNode(std::size_t nodeSize, const PackedTree& tree, std::uint32_t totalNodes, std::uint16_t maxKeyLength,
                 std::uint8_t compareType, std::uint32_t attributes, std::uint32_t clumpSize)
{
    Bytes node(nodeSize, 0);
    put8(node, 8, static_cast<std::uint8_t>(kHeaderNode));
    // The header node holds three records: the header record, the user data and the map.
    put16(node, 10, 3);
    const std::size_t h = kHeaderRecordAt;
    // used counts only the nodes already in tree.nodes. Build appends the stale leaf after this
    // call, so the map shows that leaf as free and the free count includes it.
    const auto used = static_cast<std::uint32_t>(tree.nodes.size());
    put16(node, h + 0, tree.depth);
    put32(node, h + 2, tree.root);
    put32(node, h + 6, tree.leafRecords);
    put32(node, h + 10, tree.firstLeaf);
    put32(node, h + 14, tree.lastLeaf);
    put16(node, h + 18, static_cast<std::uint32_t>(nodeSize));
    put16(node, h + 20, maxKeyLength);
    put32(node, h + 22, totalNodes);
    put32(node, h + 26, totalNodes - used);
    put32(node, h + 32, clumpSize);
    put8(node, h + 36, 0);
    put8(node, h + 37, compareType);
    put32(node, h + 38, attributes);
    // The map runs from offset 248 up to the 8-byte offset table. A 4096-byte node gives 3840
    // bytes, enough for 30720 nodes; more nodes throw.
    const std::size_t mapBytes = nodeSize - kMapRecordAt - 8;
    if (used > mapBytes * 8)
        throw std::runtime_error("more nodes than one map record holds");
    // One bit per used node, most significant bit first. Ten used nodes set the first byte to 0xFF
    // and the second to 0xC0.
    for (std::uint32_t n = 0; n < used; ++n)
        node[kMapRecordAt + n / 8] |= static_cast<std::uint8_t>(0x80 >> (n % 8));
    put16(node, nodeSize - 2, kHeaderRecordAt);
    put16(node, nodeSize - 4, kUserDataAt);
    put16(node, nodeSize - 6, kMapRecordAt);
    // The free-space offset equals the start of the offset table, so the map record fills the
    // node.
    put16(node, nodeSize - 8, static_cast<std::uint32_t>(nodeSize - 8));
    return node;
}

// Hands out blocks from the start of the volume on.
class Allocator {
public:
    Allocator(std::uint32_t totalBlocks, std::uint32_t blockSize) : m_used(totalBlocks, false)
    {
        // These blocks cover the first 1536 bytes, which is the 1024 reserved bytes plus the
        // 512-byte header: 1 block at 4096 bytes, 3 at 512.
        const std::uint32_t headerBlocks = (1536 + blockSize - 1) / blockSize;
        take(0, headerBlocks);
        m_cursor = headerBlocks;
        // The alternate header lies 1024 bytes before the end.
        const std::uint64_t tailStart = (std::uint64_t{totalBlocks} * blockSize - 1024) / blockSize;
        // With 16384 blocks of 512 bytes, (8388608 − 1024) / 512 gives 16382, so the last two
        // blocks are reserved. At 4096 bytes only the last block is.
        take(static_cast<std::uint32_t>(tailStart), totalBlocks - static_cast<std::uint32_t>(tailStart));
        // Every allocation must end before this block.
        m_end = static_cast<std::uint32_t>(tailStart);
    }

    // `blocks` blocks in `pieces` runs with one free block between them,
    // each run a multiple of `granule` blocks (but the last).
    std::vector<Extent> Take(std::uint32_t blocks, unsigned pieces, std::uint32_t granule = 1)
    {
        std::vector<Extent> extents;
        if (blocks == 0)
            return extents;
        // pieces is clamped to between 1 and blocks/granule, so each run but the last gets at
        // least one granule.
        pieces = std::max(1u, std::min<unsigned>(pieces, blocks / granule));
        std::uint32_t left = blocks;
        for (unsigned i = 0; i < pieces; ++i) {
            const std::uint32_t count =
                i + 1 == pieces ? left : std::max(granule, left / (pieces - i) / granule * granule);
            // The skipped block stays unmarked. The bitmap therefore shows it free, and the runs
            // cannot merge into one extent.
            if (i > 0)
                ++m_cursor;
            // The check throws before anything is marked.
            if (m_cursor + count > m_end)
                throw std::runtime_error("the volume is too small for its contents");
            extents.push_back({m_cursor, count});
            take(m_cursor, count);
            m_cursor += count;
            left -= count;
        }
        return extents;
    }

    void Free(const std::vector<Extent>& extents)
    {
        // Free only clears bits. The cursor never moves back and Take never reads m_used, so freed
        // blocks are never reused and their bytes stay in the image.
        for (const Extent& e : extents)
            std::fill(m_used.begin() + e.start, m_used.begin() + e.start + e.count, false);
    }

    const std::vector<bool>& Used() const { return m_used; }
    // The cursor is where Take would continue, and Build writes it as the header's next allocation
    // block.
    std::uint32_t Next() const { return m_cursor; }

private:
    void take(std::uint32_t start, std::uint32_t count)
    {
        std::fill(m_used.begin() + start, m_used.begin() + start + count, true);
    }

    std::vector<bool> m_used;
    std::uint32_t m_cursor = 0;
    std::uint32_t m_end = 0;
};

std::uint32_t blocksFor(std::uint64_t bytes, std::uint32_t blockSize)
{
    // Division rounds up: 0 bytes take 0 blocks, and 4097 bytes at 4096 take 2.
    return static_cast<std::uint32_t>((bytes + blockSize - 1) / blockSize);
}

void putCommonFields(Bytes& r, std::uint32_t cnid, const Dates& d, std::uint16_t mode)
{
    put32(r, 8, cnid);
    put32(r, 12, d.create);
    put32(r, 16, d.contentModify);
    put32(r, 20, d.attributeModify);
    put32(r, 24, d.access);
    put32(r, 28, d.backup);
    // Every record gets the same two fixed values at offsets 32 and 36.
    put32(r, 32, 501);
    put32(r, 36, 20);
    put16(r, 42, mode);
}

Bytes threadRecord(std::uint16_t type, std::uint32_t parent, const std::u16string& name)
{
    // The thread record is a 10-byte fixed part plus the name. Bytes 2 and 3 stay zero.
    Bytes r(10 + 2 * name.size(), 0);
    put16(r, 0, type);
    put32(r, 4, parent);
    put16(r, 8, static_cast<std::uint32_t>(name.size()));
    for (std::size_t i = 0; i < name.size(); ++i)
        put16(r, 10 + 2 * i, name[i]);
    return r;
}

} // namespace

int CompareNames(const std::u16string& a, const std::u16string& b)
{
    const std::size_t n = std::min(a.size(), b.size());
    for (std::size_t i = 0; i < n; ++i) {
        const char16_t x = fold(a[i]);
        const char16_t y = fold(b[i]);
        if (x != y)
            return x < y ? -1 : 1;
    }
    // If the folded common prefix is equal, the shorter name sorts first. "Report" and "report"
    // compare equal, so their order under one parent comes from the stable sort.
    return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

std::u16string Utf16(const std::string& utf8)
{
    std::u16string out;
    for (std::size_t i = 0; i < utf8.size();) {
        const auto c = static_cast<unsigned char>(utf8[i]);
        std::uint32_t cp = 0;
        std::size_t n = 0;
        if (c < 0x80) {
            cp = c;
            n = 1;
        } else if ((c & 0xE0) == 0xC0) {
            cp = c & 0x1F;
            n = 2;
        } else if ((c & 0xF0) == 0xE0) {
            cp = c & 0x0F;
            n = 3;
        } else {
            cp = c & 0x07;
            n = 4;
        }
        // Continuation bytes contribute their low six bits without being checked. A sequence cut
        // off at the end uses only the bytes that are there.
        for (std::size_t k = 1; k < n && i + k < utf8.size(); ++k)
            cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
        i += n;
        // Code points above the BMP become surrogate pairs: 0x10437 becomes 0xD801 followed by
        // 0xDC37.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::uint64_t BuiltVolume::CatalogNodeOffset(std::uint32_t node) const
{
    // Node n starts n node sizes into the catalog fork, and the loop walks that offset through the
    // extents. With extents {10, 2} and {13, 3} and 4096-byte blocks and nodes, node 3 is at
    // 12288. The first extent covers 8192, so the node lies 4096 into block 13, which is block 14.
    std::uint64_t offset = std::uint64_t{node} * geometry.catalogNodeSize;
    for (const Extent& e : catalogExtents) {
        const std::uint64_t length = std::uint64_t{e.count} * geometry.blockSize;
        if (offset < length)
            return std::uint64_t{e.start} * geometry.blockSize + offset;
        offset -= length;
    }
    // An offset past the last extent throws.
    throw std::out_of_range("no such catalog node");
}

std::uint64_t BuiltVolume::RecordOffset(std::uint32_t cnid) const
{
    // at throws std::out_of_range for a cnid with no folder or file record.
    const RecordPlace& place = records.at(cnid);
    return CatalogNodeOffset(place.node) + place.offset;
}

VolumeBuilder::VolumeBuilder(const Geometry& geometry, std::u16string volumeName)
    : m_geometry(geometry), m_volumeName(std::move(volumeName))
{
}

std::uint32_t VolumeBuilder::AddFolder(std::uint32_t parent, const std::u16string& name, const Dates& dates)
{
    Entry e;
    // Cnids are handed out consecutively in the order entries are added.
    e.cnid = m_nextCnid++;
    e.parent = parent;
    e.name = name;
    e.folder = true;
    e.options.dates = dates;
    e.options.mode = 040755;
    m_entries.push_back(e);
    return e.cnid;
}

std::uint32_t VolumeBuilder::AddFile(std::uint32_t parent, const std::u16string& name,
                                     const std::vector<std::uint8_t>& data, const FileOptions& options)
{
    Entry e;
    e.cnid = m_nextCnid++;
    e.parent = parent;
    e.name = name;
    // The data is copied now, so the caller's vector may change before Build.
    e.data = data;
    e.options = options;
    m_entries.push_back(e);
    return e.cnid;
}

std::uint32_t VolumeBuilder::AddFileInFreeNode(std::uint32_t parent, const std::u16string& name,
                                               const std::vector<std::uint8_t>& data, const FileOptions& options)
{
    const std::uint32_t cnid = AddFile(parent, name, data, options);
    // Only the flag is set here; Build decides where the file's records go.
    m_entries.back().inFreeNode = true;
    return cnid;
}

BuiltVolume VolumeBuilder::Build() const
{
    const Geometry& g = m_geometry;
    const std::uint32_t bs = g.blockSize;
    BuiltVolume out;
    out.geometry = g;
    // The image starts zero-filled, so any byte not written reads as zero.
    out.bytes.assign(std::uint64_t{g.totalBlocks} * bs, 0);
    Allocator blocks(g.totalBlocks, bs);

    const std::uint32_t bitmapBytes = (g.totalBlocks + 7) / 8;
    // The bitmap is allocated first, in a single run, so it sits right after the header blocks.
    const std::vector<Extent> bitmapExtents = blocks.Take(blocksFor(bitmapBytes, bs), 1);

    // The files' data.
    std::vector<Record> overflow;
    std::map<std::uint32_t, std::vector<Extent>> dataExtents;
    for (const Entry& e : m_entries) {
        if (e.folder)
            continue;
        // Empty files get no extents. pieces is clamped by Take.
        const std::vector<Extent> extents = blocks.Take(blocksFor(e.data.size(), bs), e.options.pieces);
        std::size_t done = 0;
        for (const Extent& x : extents) {
            // The last extent holds the data's tail, and the rest of that block stays zero.
            const std::size_t length = std::min<std::size_t>(e.data.size() - done, std::size_t{x.count} * bs);
            std::copy_n(e.data.begin() + static_cast<std::ptrdiff_t>(done), length,
                        out.bytes.begin() + static_cast<std::ptrdiff_t>(std::uint64_t{x.start} * bs));
            done += length;
        }
        dataExtents[e.cnid] = extents;
        out.fileExtents[e.cnid] = extents;
        // A free-node file's data is written, and then its blocks are marked free.
        if (e.inFreeNode) {
            blocks.Free(extents);
            out.freeNodeFiles.push_back(e.cnid);
        }
    }

    // Extents past the eighth: records keyed by the file block they start at.
    auto addOverflow = [&overflow](std::uint32_t fileId, const std::vector<Extent>& extents) {
        // Extents 8, 16 and so on each start a record holding up to eight extents. The key's start
        // block is the file block where that extent begins. With runs 4,4,4,4,5,5,5,5,5,5,5,5, the
        // one record starts at file block 36 and holds extents 8 to 11.
        std::uint32_t fileBlock = 0;
        for (std::size_t i = 0; i < extents.size(); ++i) {
            if (i >= 8 && i % 8 == 0) {
                Bytes data(64, 0);
                putExtents(data, 0, extents, i);
                overflow.push_back({extentsKey(kDataFork, fileId, fileBlock), data, 0});
            }
            fileBlock += extents[i].count;
        }
    };

    // The catalog: the root folder, every folder and file, a thread each.
    std::map<std::uint32_t, std::uint32_t> valence;
    std::size_t files = 0;
    std::size_t folders = 0;
    // Stale entries count neither toward a parent's valence nor toward the header's file and
    // folder totals, and the root is not counted either.
    for (const Entry& e : m_entries) {
        if (e.inFreeNode)
            continue;
        ++valence[e.parent];
        ++(e.folder ? folders : files);
    }
    std::vector<Record> live;
    std::vector<Record> stale;
    auto folderRecord = [&](std::uint32_t cnid, const Dates& d) {
        Bytes r(kFolderRecordBytes, 0);
        put16(r, 0, kFolderRecord);
        // valence[cnid] is the number of live children. operator[] gives 0 for a folder with none.
        put32(r, 4, valence[cnid]);
        putCommonFields(r, cnid, d, 040755);
        return r;
    };
    // The root's record is keyed by parent 1 and the volume name. Its thread is keyed by the root
    // cnid with an empty name and points back to parent 1.
    live.push_back({catalogKey(kRootParentCnid, m_volumeName), folderRecord(kRootCnid, Dates{}), kRootCnid});
    live.push_back({catalogKey(kRootCnid, u""), threadRecord(kFolderThreadRecord, kRootParentCnid, m_volumeName), 0});
    for (const Entry& e : m_entries) {
        // Stale entries get the same records, but they are collected in stale instead of live.
        std::vector<Record>& into = e.inFreeNode ? stale : live;
        if (e.folder) {
            into.push_back({catalogKey(e.parent, e.name), folderRecord(e.cnid, e.options.dates), e.cnid});
            into.push_back({catalogKey(e.cnid, u""), threadRecord(kFolderThreadRecord, e.parent, e.name), 0});
            continue;
        }
        Bytes r(kFileRecordBytes, 0);
        put16(r, 0, kFileRecord);
        put16(r, 2, kThreadExists);
        putCommonFields(r, e.cnid, e.options.dates, e.options.mode);
        putFork(r, 88, e.data.size(), 0, dataExtents[e.cnid]);
        into.push_back({catalogKey(e.parent, e.name), r, e.cnid});
        into.push_back({catalogKey(e.cnid, u""), threadRecord(kFileThreadRecord, e.parent, e.name), 0});
        // A stale file gets no overflow records.
        if (!e.inFreeNode)
            addOverflow(e.cnid, dataExtents[e.cnid]);
    }
    // The sort is stable, so keys that compare equal keep the order they were added in.
    std::stable_sort(live.begin(), live.end(), catalogKeyLess);
    std::stable_sort(stale.begin(), stale.end(), catalogKeyLess);

    PackedTree catalog = packTree(live, g.catalogNodeSize);
    const auto usedNodes = static_cast<std::uint32_t>(catalog.nodes.size());
    // All stale records share a single node. If they do not fit, NodeWriter::Add throws.
    const std::uint32_t staleNodes = stale.empty() ? 0 : 1;
    const std::uint64_t wantedNodes = std::uint64_t{usedNodes} + staleNodes + g.catalogSpareNodes;
    // The catalog needs its used nodes, the stale leaf and the spare nodes, rounded up to whole
    // blocks.
    const std::uint32_t catalogBlocks = blocksFor(wantedNodes * g.catalogNodeSize, bs);
    // Pieces hold whole nodes, as B-tree files grow by whole nodes.
    const std::vector<Extent> catalogExtents =
        blocks.Take(catalogBlocks, g.catalogPieces, std::max<std::uint32_t>(1, g.catalogNodeSize / bs));
    // The node count comes from the blocks actually allocated. Rounding can make it larger than
    // wanted, and the header then counts the extra nodes as free.
    const auto catalogNodes = static_cast<std::uint32_t>(std::uint64_t{catalogBlocks} * bs / g.catalogNodeSize);
    // The catalog's own extents past the eighth also go into overflow records. This must happen
    // before the extents tree is packed.
    addOverflow(kCatalogFileCnid, catalogExtents);

    // The extents-overflow tree, sorted by file, fork and start block.
    std::sort(overflow.begin(), overflow.end(),
              [](const Record& a, const Record& b) { return extentsKeyLess(a.key, b.key); });
    PackedTree extents = packTree(overflow, g.extentsNodeSize);
    // The extents file gets one node more than were packed, header included, so even an empty tree
    // gets two nodes.
    const std::uint32_t extentsBlocks = blocksFor(std::uint64_t{extents.nodes.size() + 1} * g.extentsNodeSize, bs);
    const std::vector<Extent> extentsExtents = blocks.Take(extentsBlocks, 1);
    const auto extentsNodes = static_cast<std::uint32_t>(std::uint64_t{extentsBlocks} * bs / g.extentsNodeSize);

    out.catalogExtents = catalogExtents;
    out.extentsExtents = extentsExtents;
    out.catalogTotalNodes = catalogNodes;
    out.catalogLeaves = catalog.leaves;
    for (std::size_t i = 0; i < live.size(); ++i) {
        // Only live folders and files are entered; threads carry cnid 0.
        if (live[i].cnid != 0)
            out.records[live[i].cnid] = catalog.places[i];
    }

    // The header is built from the live tree only, so the stale leaf appended below falls outside
    // the map's used bits.
    catalog.nodes[0] = headerNode(g.catalogNodeSize, catalog, catalogNodes, kCatalogMaxKeyLength, kCaseFoldingCompare,
                                  kBigKeys | kVariableIndexKeys, bs);
    if (!stale.empty()) {
        NodeWriter leaf(g.catalogNodeSize, kLeafNode, 1);
        for (const Record& r : stale) {
            const std::uint32_t at = leaf.Add(r.key, r.data);
            if (r.cnid != 0)
                out.records[r.cnid] = {usedNodes, at};
        }
        catalog.nodes.push_back(leaf.Bytes_());
    }
    extents.nodes[0] = headerNode(g.extentsNodeSize, extents, extentsNodes, kExtentsMaxKeyLength, 0, kBigKeys, bs);

    // The nodes are concatenated and spread over the extents in order. min(done, size) keeps the
    // length at zero once the data runs out, so the remaining blocks stay zero.
    auto writeFork = [&](const std::vector<Bytes>& nodes, const std::vector<Extent>& where) {
        Bytes file;
        for (const Bytes& n : nodes)
            file.insert(file.end(), n.begin(), n.end());
        std::size_t done = 0;
        for (const Extent& x : where) {
            const std::size_t length = std::min<std::size_t>(file.size() - std::min(done, file.size()),
                                                             std::size_t{x.count} * bs);
            std::copy_n(file.begin() + static_cast<std::ptrdiff_t>(done), length,
                        out.bytes.begin() + static_cast<std::ptrdiff_t>(std::uint64_t{x.start} * bs));
            done += length;
        }
    };
    writeFork(catalog.nodes, catalogExtents);
    writeFork(extents.nodes, extentsExtents);

    // The allocation bitmap, most significant bit first.
    Bytes bitmap(std::size_t{blocksFor(bitmapBytes, bs)} * bs, 0);
    // The bitmap is built after every Take and Free call, so it matches the final allocation, and
    // free blocks are counted as it goes.
    std::uint32_t freeBlocks = 0;
    for (std::uint32_t b = 0; b < g.totalBlocks; ++b) {
        if (blocks.Used()[b])
            bitmap[b / 8] |= static_cast<std::uint8_t>(0x80 >> (b % 8));
        else
            ++freeBlocks;
    }
    writeFork({bitmap}, bitmapExtents);

    // The volume dates come from a default Dates value. The file and folder totals exclude the
    // root and the stale entries.
    Bytes header(512, 0);
    put16(header, 0, kSignature);
    put16(header, 2, kVersion);
    put32(header, 4, kUnmountedCleanly);
    put32(header, 8, kLastMountedVersion);
    put32(header, 16, Dates{}.create);
    put32(header, 20, Dates{}.contentModify);
    put32(header, 28, Dates{}.contentModify);
    put32(header, 32, static_cast<std::uint32_t>(files));
    put32(header, 36, static_cast<std::uint32_t>(folders));
    put32(header, 40, bs);
    put32(header, 44, g.totalBlocks);
    put32(header, 48, freeBlocks);
    // The next allocation block is Allocator's cursor.
    put32(header, 52, blocks.Next());
    put32(header, 56, bs);
    put32(header, 60, bs);
    // The next catalog id is never below 16, even when the builder's counter is lower.
    put32(header, 64, std::max(m_nextCnid, kFirstUserCnid));
    put32(header, 68, 1);
    put64(header, 72, 1);
    putFork(header, 112, std::uint64_t{blocksFor(bitmapBytes, bs)} * bs, bs, bitmapExtents);
    putFork(header, 192, std::uint64_t{extentsBlocks} * bs, bs, extentsExtents);
    putFork(header, 272, std::uint64_t{catalogBlocks} * bs, bs, catalogExtents);
    // The same 512 bytes are written at offset 1024 and as the alternate header 1024 bytes before
    // the end, in blocks the Allocator reserved.
    std::copy(header.begin(), header.end(), out.bytes.begin() + 1024);
    std::copy(header.begin(), header.end(), out.bytes.end() - 1024);
    return out;
}

} // namespace hfsplus_image
