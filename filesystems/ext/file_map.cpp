/*
 * Turns an inode's block area into a list of runs in file order, read either as an extent tree or
 * as a direct and indirect block list. MapExtentTree hands the root to ExtentTreeWalk::Node, which
 * reads child blocks through index entries and collects leaf extents. Finish then sorts those
 * extents and trims any overlap before appending them. MapBlockList feeds the twelve direct
 * entries to BlockListWalk::Data, then hands the three indirect pointers to Indirect, which
 * recurses one level at a time. Both walks record the first fault through ExtFileMap::Damage, skip
 * whatever they cannot follow, and guard against entering a block twice with either the caller's
 * BoundedWalk or their own.
 */
#include "file_map.h"

#include <algorithm>

using namespace ext_extent;

namespace {

class ExtentTreeWalk {
public:
    ExtentTreeWalk(ExtBlockSource& source, UINT64 fileBlocks, BoundedWalk* seen)
        : m_source(source), m_fileBlocks(fileBlocks), m_own(source.BlockCount()), m_nodes(seen != nullptr ? *seen : m_own)
    {
    }

    // Every node is checked the same way, the root in the inode and each
    // child block; a child must lie strictly below its parent, so the
    // descent ends after at most kMaxDepth steps, and a node block met
    // twice is not entered again.
    void Node(const ByteView& node, UINT32 depthAbove)
    {
        if (node.le16(kMagic) != kMagicValue) {
            m_map.Damage(ExtFault::ExtentMagic);
            return;
        }
        const UINT16 entries = node.le16(kEntries);
        const UINT16 capacity = node.le16(kMaxEntries);
        // Checking capacity against the node size keeps every entry read below inside the node; a
        // 60-byte node fits at most 4 entries, since 12 + 4 * 12 = 60.
        if (entries > capacity || kHeaderBytes + std::size_t{capacity} * kEntryBytes > node.size()) {
            m_map.Damage(ExtFault::ExtentCount);
            return;
        }
        const UINT16 depth = node.le16(kDepth);
        // The root is given kMaxDepth + 1, and each child is given its parent's depth. Depth
        // therefore falls strictly at every step, starting from at most 5 at the root and ending
        // at 0 in the leaves.
        if (depth >= depthAbove) {
            m_map.Damage(ExtFault::ExtentDepth);
            return;
        }
        for (UINT16 i = 0; i < entries; ++i) {
            const ByteView entry = node.sub(kHeaderBytes + std::size_t{i} * kEntryBytes, kEntryBytes);
            if (depth == 0)
                leaf(entry);
            else
                index(entry, depth);
        }
    }

    ExtFileMap Finish()
    {
        // Extents in file order; a stretch claimed twice keeps its first
        // claim.
        std::stable_sort(m_leaves.begin(), m_leaves.end(),
                         [](const MappedRun& a, const MappedRun& b) { return a.vcn < b.vcn; });
        // end is one past the last file block kept. For example, after run vcn 0 count 10, a run
        // vcn 5 count 10 lcn 100 becomes vcn 10 count 5 lcn 105.
        UINT64 end = 0;
        for (MappedRun run : m_leaves) {
            if (run.vcn + run.count <= end)
                continue;
            if (run.vcn < end) {
                const UINT64 skip = end - run.vcn;
                run.vcn += skip;
                run.count -= skip;
                if (!run.sparse)
                    run.lcn += skip;
            }
            end = run.vcn + run.count;
            AppendMappedRun(m_map.runs, run);
        }
        return std::move(m_map);
    }

private:
    void leaf(const ByteView& entry)
    {
        const UINT64 first = entry.le32(kLeafFirst);
        const UINT16 length = entry.le16(kLeafLength);
        // A length of 32770 is unwritten with 2 blocks, while a length of exactly 32768 is a
        // written extent of 32768 blocks.
        const bool unwritten = length > kUnwrittenBase;
        UINT64 count = unwritten ? length - kUnwrittenBase : length;
        if (count == 0 || first >= m_fileBlocks)
            return;
        // Blocks past the file size are dropped; with fileBlocks 10, first 8 and count 5, the
        // count becomes 2.
        count = std::min(count, m_fileBlocks - first);
        const UINT64 start = static_cast<UINT64>(entry.le16(kLeafStartHigh)) << 32 | entry.le32(kLeafStartLow);
        if (unwritten) {
            // Unwritten extents become sparse runs with lcn 0, so they read as holes and need no
            // volume bounds check.
            m_leaves.push_back(MappedRun{first, 0, count, true});
            return;
        }
        // Comparing count with the blocks left after start avoids computing start + count, which
        // could overflow.
        if (start >= m_source.BlockCount() || count > m_source.BlockCount() - start) {
            m_map.Damage(ExtFault::BlockOutside);
            return;
        }
        m_leaves.push_back(MappedRun{first, start, count, false});
    }

    void index(const ByteView& entry, UINT16 depth)
    {
        // Nothing below an index entry that starts past the size is read.
        if (entry.le32(kIndexFirst) >= m_fileBlocks)
            return;
        const UINT64 child = static_cast<UINT64>(entry.le16(kIndexChildHigh)) << 32 | entry.le32(kIndexChildLow);
        if (child >= m_source.BlockCount()) {
            m_map.Damage(ExtFault::BlockOutside);
            return;
        }
        // A block already visited, in this walk or in any walk sharing m_nodes, is reported as a
        // loop and not read.
        if (!m_nodes.Visit(child)) {
            m_map.Damage(ExtFault::ExtentLoop);
            return;
        }
        std::vector<BYTE> bytes(m_source.BlockBytes());
        if (!m_source.ReadBlocks(child, 1, bytes.data())) {
            m_map.Damage(ExtFault::BlockUnreadable);
            return;
        }
        // This node's depth becomes the bound the child's depth must stay under.
        Node(ByteView(bytes.data(), bytes.size()), depth);
    }

    ExtBlockSource& m_source;
    UINT64 m_fileBlocks;
    BoundedWalk m_own;
    BoundedWalk& m_nodes;
    ExtFileMap m_map;
    std::vector<MappedRun> m_leaves;
};

class BlockListWalk {
public:
    BlockListWalk(ExtBlockSource& source, UINT64 fileBlocks, BoundedWalk* seen)
        : m_source(source), m_fileBlocks(fileBlocks), m_perBlock(source.BlockBytes() / 4), m_own(source.BlockCount()),
          m_indirect(seen != nullptr ? *seen : m_own)
    {
    }

    void Data(UINT64 vcn, UINT32 block)
    {
        if (block == 0)
            return;
        if (block >= m_source.BlockCount()) {
            m_map.Damage(ExtFault::BlockOutside);
            return;
        }
        AppendMappedRun(m_map.runs, MappedRun{vcn, block, 1, false});
    }

    // An indirect block of `level` (1 single, 2 double, 3 triple) that
    // maps the file from block `firstVcn` on. Each indirect block is read
    // once: a block met again maps nothing.
    void Indirect(int level, UINT32 block, UINT64 firstVcn)
    {
        // A zero pointer leaves the whole span it would have covered as a hole.
        if (firstVcn >= m_fileBlocks || block == 0)
            return;
        if (block >= m_source.BlockCount()) {
            m_map.Damage(ExtFault::BlockOutside);
            return;
        }
        if (!m_indirect.Visit(block)) {
            m_map.Damage(ExtFault::IndirectLoop);
            return;
        }
        std::vector<BYTE> bytes(m_source.BlockBytes());
        if (!m_source.ReadBlocks(block, 1, bytes.data())) {
            m_map.Damage(ExtFault::BlockUnreadable);
            return;
        }
        const ByteView entries(bytes.data(), bytes.size());
        // span is how many file blocks one entry covers; with 4096-byte blocks p is 1024, so a
        // level 2 entry covers 1024 blocks.
        UINT64 span = 1;
        for (int i = 1; i < level; ++i)
            span *= m_perBlock;
        for (UINT64 j = 0; j < m_perBlock; ++j) {
            const UINT64 vcn = firstVcn + j * span;
            if (vcn >= m_fileBlocks)
                break;
            const UINT32 next = entries.le32(static_cast<std::size_t>(j * 4));
            if (level == 1)
                Data(vcn, next);
            else
                Indirect(level - 1, next, vcn);
        }
    }

    UINT64 PerBlock() const { return m_perBlock; }
    ExtFileMap Finish() { return std::move(m_map); }

private:
    ExtBlockSource& m_source;
    UINT64 m_fileBlocks;
    UINT64 m_perBlock;
    BoundedWalk m_own;
    BoundedWalk& m_indirect;
    ExtFileMap m_map;
};

} // namespace

ExtFileMap MapExtentTree(const ByteView& root, ExtBlockSource& source, UINT64 fileBlocks, BoundedWalk* seen)
{
    ExtentTreeWalk walk(source, fileBlocks, seen);
    walk.Node(root, kMaxDepth + 1);
    return walk.Finish();
}

ExtFileMap MapBlockList(const ByteView& area, ExtBlockSource& source, UINT64 fileBlocks, BoundedWalk* seen)
{
    BlockListWalk walk(source, fileBlocks, seen);
    // Blocks smaller than 4 bytes give p = 0, so nothing is mapped and the empty map is returned.
    if (source.BlockBytes() < 4)
        return walk.Finish();
    for (std::size_t i = 0; i < kDirectBlocks && i < fileBlocks; ++i)
        walk.Data(i, area.le32(i * 4));
    const UINT64 p = walk.PerBlock();
    const UINT64 singleStart = kDirectBlocks;
    // With 1024-byte blocks, p is 256, so the single indirect block starts at 12, the double at
    // 268, and the triple at 65804.
    const UINT64 doubleStart = singleStart + p;
    const UINT64 tripleStart = doubleStart + p * p;
    walk.Indirect(1, area.le32(kDirectBlocks * 4), singleStart);
    walk.Indirect(2, area.le32((kDirectBlocks + 1) * 4), doubleStart);
    walk.Indirect(3, area.le32((kDirectBlocks + 2) * 4), tripleStart);
    return walk.Finish();
}

// A leaf's first file block is a 32-bit field, so file blocks 0 through 2^32 - 1 can be addressed.
UINT64 MaxExtentFileBlocks() { return UINT64{1} << 32; }

UINT64 MaxBlockListFileBlocks(UINT32 blockBytes)
{
    const UINT64 p = blockBytes / 4;
    // With 4096-byte blocks this is 12 + 1024 + 1048576 + 1073741824.
    return kDirectBlocks + p + p * p + p * p * p;
}
