// The volume: the superblock, the group descriptors and the inode tables.
#include "ext2_class.h"

#include "group_descriptor.h"

#include "platform/win32/huge_pages.h"
#include "filesystems/common/status_throttle.h"
#include "imaging/read_write_interface.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <initializer_list>

namespace {

// The superblock search reads the volume in windows of this size.
constexpr std::size_t kSearchWindowBytes = 1u << 20;
// The smallest volume that can hold a superblock after the boot block.
constexpr INT64 kSmallestVolumeBytes = 1536;
constexpr UINT64 kSearchStep = 512;
// Records reserved up front at most; more grow as usual.
constexpr UINT64 kReservedRecordsCap = UINT64{1} << 20;
// A descriptor table up to this size (that of a volume of tens of
// terabytes in groups of 128 MiB) is held without a look at what the
// image stores.
constexpr UINT64 kTableBytesTakenUnasked = 16u << 20;
// Inode tables are read in stretches of about this many bytes.
constexpr UINT64 kTableStretchBytes = 256 * 1024;

} // namespace

ext2Class::ext2Class() = default;
ext2Class::~ext2Class() = default;

void ext2Class::attachVolume(UINT64 limit) { m_volume.Attach(reader, limit); }

bool ext2Class::InitVolume(readWriteInterface* imageReader)
{
    reader = imageReader;
    if (reader == nullptr)
        return false;
    reader->volumeOffset = volume.startSector * 512;
    attachVolume(0);
    return reader->Seek(0, 0);
}

bool ext2Class::acceptSuperblock(const BYTE* bytes, UINT64 offset)
{
    const ExtSuperblock sb = ExtSuperblock::Parse(ByteView(bytes, ext_superblock::kBytes));
    if (!sb.magicMatches)
        return false;
    // The first candidate with the magic says why the search failed.
    auto refuse = [this](ExtFault why) {
        if (fault == ExtFault::Magic)
            fault = why;
        return false;
    };
    if (const ExtFault why = sb.Check(); why != ExtFault::None)
        return refuse(why);
    // A copy of a later group says where the volume begins.
    const UINT64 own = sb.OwnOffset();
    if (offset < own)
        return refuse(ExtFault::Rebase);
    const UINT64 origin = offset - own;
    const UINT64 end = origin + sb.VolumeBytes();
    // The whole file system lies on the disk: a block count past it is not
    // this volume's (and would size the descriptor table after it).
    VolumeRangeReader disk;
    disk.Attach(reader, 0);
    if (end < origin || end > disk.End())
        return refuse(ExtFault::GroupCount);

    std::memcpy(superblock.data(), bytes, superblock.size());
    superblockOffset = offset;
    volumeOrigin = origin;
    groupCount = sb.groupCount;
    inodeBytes = sb.inodeBytes;
    blocksPerGroup = sb.blocksPerGroup;
    blockBytes = sb.blockBytes;
    bytesPerGroup = static_cast<UINT64>(blockBytes) * blocksPerGroup;
    inodesPerGroup = sb.inodesPerGroup;
    // Keys of the inode map are signed 32-bit.
    inodeCount = std::min<UINT32>(sb.inodeCount, INT32_MAX);
    fileTypeFeature = sb.FileTypeInEntries() ? 1 : 0;
    m_blockCount = sb.blockCount;
    m_clusterBytes = sb.ClusterBytes();
    m_descriptorBytes = sb.descriptorBytes;
    m_descriptorsTrackUse = sb.DescriptorsTrackUse();
    attachVolume(end);
    m_blocks.Attach(&m_volume, origin, blockBytes, m_blockCount);
    fault = ExtFault::None;
    return true;
}

bool ext2Class::FindSuperblock()
{
    // Until a superblock is taken, or a stop ends the search, the volume
    // holds none.
    fault = ExtFault::Magic;
    if (reader == nullptr || volumeBytes <= kSmallestVolumeBytes)
        return false;
    attachVolume(static_cast<UINT64>(volumeBytes));
    // The search ends where the volume or the disk ends, whichever is first.
    const UINT64 end = m_volume.End();
    ReadAheadWindow window(kSearchWindowBytes);
    // At 1024, then every 512 bytes: a volume whose start is shifted, or
    // whose first superblock is damaged, is found by the next copy.
    for (UINT64 offset = ext_superblock::kPrimaryOffset; offset + ext_superblock::kBytes <= end;
         offset += kSearchStep) {
        if (const BYTE* bytes = window.Get(m_volume, offset, ext_superblock::kBytes)) {
            if (acceptSuperblock(bytes, offset))
                return true;
        }
        if (StopRequested()) {
            stopRequested = 0;
            fault = ExtFault::None;
            return false;
        }
    }
    return false;
}

bool ext2Class::saneDescriptor(const ByteView& bytes) const
{
    // What the parse takes of a descriptor is where its group's inode
    // table lies: a zeroed or damaged one names a table that is not on the
    // volume (block 0 holds the superblock, never a table).
    const ExtGroupDescriptor descriptor = ExtGroupDescriptor::Parse(bytes, m_descriptorBytes);
    return tableBlocksOf(descriptor.inodeTableBlock, inodesPerGroup) != 0;
}

UINT64 ext2Class::takeDescriptorCopy(UINT64 block, UINT64 first, UINT64 count, bool copy)
{
    const std::size_t at = static_cast<std::size_t>(first * m_descriptorBytes);
    const std::size_t length = static_cast<std::size_t>(count * m_descriptorBytes);
    if (block == 0 || block >= m_blockCount || (length + blockBytes - 1) / blockBytes > m_blockCount - block)
        return 0;
    m_descriptorCopy.resize(length);
    // A read that fails leaves zeros where it failed, which are no sane
    // descriptors.
    m_volume.Read(m_blocks.OffsetOf(block), m_descriptorCopy.data(), length);
    const ByteView from(m_descriptorCopy.data(), length);
    UINT64 taken = 0;
    for (UINT64 i = 0; i < count; ++i) {
        const std::size_t offset = static_cast<std::size_t>(i * m_descriptorBytes);
        BYTE* const into = groupDescriptors.data() + at + offset;
        if (saneDescriptor(ByteView(into, m_descriptorBytes)) || !saneDescriptor(from.sub(offset, m_descriptorBytes)))
            continue;
        std::memcpy(into, m_descriptorCopy.data() + offset, m_descriptorBytes);
        m_descriptorFromCopy[static_cast<std::size_t>(first + i)] = copy;
        ++taken;
    }
    return taken;
}

bool ext2Class::ReadGroupDescriptors()
{
    if (blockBytes == 0 || groupCount == 0)
        return false;
    const ExtSuperblock sb = ExtSuperblock::Parse(ByteView(superblock.data(), superblock.size()));
    // The table starts in the block after the superblock's. With meta
    // groups it holds only the descriptors of the groups before the first
    // meta group; each meta group keeps its own block of them.
    const UINT64 tableBlock = (superblockOffset - volumeOrigin) / blockBytes + 1;
    const UINT32 perBlock = blockBytes / m_descriptorBytes;
    const UINT64 inTable = sb.MetaGroups() ? std::min<UINT64>(static_cast<UINT64>(sb.firstMetaGroup) * perBlock,
                                                              groupCount)
                                           : groupCount;
    const UINT64 bytes = static_cast<UINT64>(groupCount) * m_descriptorBytes;
    const UINT64 tableBytes = inTable * m_descriptorBytes;
    // The table is held whole: a superblock that claims more groups than
    // the image stores descriptors for (a terabyte of groups in an image of
    // megabytes) describes no volume the image holds. A table of a few
    // megabytes is taken without asking what the image stores.
    if (tableBlock >= m_blockCount || bytes > m_blockCount * blockBytes ||
        tableBytes > (m_blockCount - tableBlock) * blockBytes ||
        (bytes > kTableBytesTakenUnasked && bytes > m_volume.StoredBytes())) {
        fault = ExtFault::GroupCount;
        return false;
    }
    groupDescriptors.assign(static_cast<std::size_t>(bytes), 0);
    m_descriptorFromCopy.assign(groupCount, false);
    // Each descriptor comes from the first copy that holds a sane one: the
    // table after the superblock found, then the copies after the other
    // superblocks. The copies are written when the volume is made and
    // rarely after: what they say of the inodes in use may be stale, so
    // the whole table of a group whose descriptor comes from one is read.
    UINT64 sane = 0;
    if (inTable != 0) {
        sane += takeDescriptorCopy(tableBlock, 0, inTable, false);
        std::size_t tried = 0;
        for (const UINT32 group : sb.CopyGroups(groupCount)) {
            if (sane == inTable || tried == kMaxDescriptorCopies)
                break;
            const UINT64 block = sb.GroupFirstBlock(group) + 1;
            if (block == tableBlock)
                continue;
            ++tried;
            sane += takeDescriptorCopy(block, 0, inTable, true);
        }
    }
    // A meta group's block lies after the superblock copy (if any) of its
    // first group, with copies in its second and last groups.
    for (UINT64 first = inTable; first < groupCount; first += perBlock) {
        const UINT64 count = std::min<UINT64>(perBlock, groupCount - first);
        UINT64 taken = 0;
        bool copy = false;
        for (const UINT64 group : {first, first + 1, first + perBlock - 1}) {
            if (group >= groupCount || taken == count)
                continue;
            const UINT32 g = static_cast<UINT32>(group);
            const UINT64 block = g == 0 ? tableBlock : sb.GroupFirstBlock(g) + (sb.HasSuperblockCopy(g) ? 1 : 0);
            taken += takeDescriptorCopy(block, first, count, copy);
            copy = true;
        }
        // A meta group none of whose blocks holds a sane descriptor loses
        // only its groups: their descriptors stay zeros, which name no
        // table.
        sane += taken;
    }
    // Not one group's inodes can be found: the volume is refused, as one
    // whose table cannot be read.
    if (sane == 0) {
        groupDescriptors.clear();
        m_descriptorFromCopy.clear();
        fault = ExtFault::DescriptorTableUnreadable;
        return false;
    }
    m_descriptorCopy.clear();
    m_descriptorCopy.shrink_to_fit();
    return true;
}

bool ext2Class::ParseGroups()
{
    records.clear();
    m_lastRecord = 0;
    m_directories.clear();
    m_placeholders.clear();
    nextInodeIndex = 0;
    if (groupDescriptors.empty())
        return true;
    ReportProgressRange(groupCount);
    StatusThrottle throttle;
    UINT32 shown = 0;
    auto show = [&](UINT32 group) {
        CString status;
        status.Format(L"parsing group %d  of %d ", static_cast<int>(group), static_cast<int>(groupCount));
        SetStatusText(status);
        ReportProgressPosition(group);
        shown = group;
    };
    const ByteView table(groupDescriptors.data(), groupDescriptors.size());
    auto inodesInUse = [&](UINT32 g) {
        const UINT64 first = static_cast<UINT64>(g) * inodesPerGroup;
        if (first >= inodeCount)
            return UINT32{0};
        const ExtGroupDescriptor descriptor =
            ExtGroupDescriptor::Parse(table.sub(static_cast<std::size_t>(g) * m_descriptorBytes, m_descriptorBytes),
                                      m_descriptorBytes);
        const bool tracksUse =
            m_descriptorsTrackUse && !(g < m_descriptorFromCopy.size() && m_descriptorFromCopy[g]);
        return static_cast<UINT32>(std::min<UINT64>(descriptor.InodesInUse(inodesPerGroup, tracksUse), inodeCount - first));
    };
    // Room for the records the volume can hold, taken once rather than
    // grown (and copied) step by step: the inodes of the table blocks the
    // groups name, each block counted once however many groups name it;
    // a hostile count is capped.
    m_tableBlocksRead.Clear();
    UINT64 claimed = 0;
    {
        BlockRanges counted;
        for (UINT32 g = 0; g < groupCount && claimed < kReservedRecordsCap; ++g) {
            if (static_cast<UINT64>(g) * inodesPerGroup >= inodeCount)
                break;
            const ExtGroupDescriptor descriptor = ExtGroupDescriptor::Parse(
                table.sub(static_cast<std::size_t>(g) * m_descriptorBytes, m_descriptorBytes), m_descriptorBytes);
            const UINT64 blocks = tableBlocksOf(descriptor.inodeTableBlock, inodesInUse(g));
            counted.Claim(descriptor.inodeTableBlock, blocks,
                          [&](UINT64, UINT64 fresh) { claimed += fresh * (blockBytes / inodeBytes); });
        }
    }
    records.reserve(static_cast<std::size_t>(std::min<UINT64>(claimed, kReservedRecordsCap)));
    PrepareLargeArray(records.data(), records.capacity() * sizeof(InodeRecord));
    for (UINT32 g = 0; g < groupCount; ++g) {
        if (StopRequested()) {
            stopRequested = 0;
            break;
        }
        if (throttle.Due())
            show(g + 1);
        const UINT64 first = static_cast<UINT64>(g) * inodesPerGroup;
        if (first >= inodeCount)
            break;
        const ExtGroupDescriptor descriptor =
            ExtGroupDescriptor::Parse(table.sub(static_cast<std::size_t>(g) * m_descriptorBytes, m_descriptorBytes),
                                      m_descriptorBytes);
        nextInodeIndex = static_cast<UINT32>(first);
        ReadInodeTable(descriptor.inodeTableBlock, inodesInUse(g));
    }
    nextInodeIndex = static_cast<UINT32>(std::min<UINT64>(static_cast<UINT64>(groupCount) * inodesPerGroup, UINT32_MAX));
    if (shown != groupCount)
        show(groupCount);
    m_tableStretch.reset();
    m_tableStretchBytes = 0;
    return true;
}

UINT64 ext2Class::tableBlocksOf(UINT64 tableBlock, UINT32 inodesInUse) const
{
    if (inodesInUse == 0 || blockBytes == 0)
        return 0;
    const UINT64 tableBytes = static_cast<UINT64>(inodesInUse) * inodeBytes;
    const UINT64 tableBlocks = (tableBytes + blockBytes - 1) / blockBytes;
    // Block 0 holds the boot block and superblock, never a table; a table
    // that is not wholly on the volume is not read.
    if (tableBlock == 0 || tableBlock >= m_blockCount || tableBlocks > m_blockCount - tableBlock)
        return 0;
    return tableBlocks;
}

bool ext2Class::ReadInodeTable(UINT64 tableBlock, UINT32 inodesInUse)
{
    // A table not read gives its inodes no records: the others keep their
    // places. Blocks an earlier group's table took are not read again:
    // groups naming one table (or overlapping ones) do not multiply its
    // inodes.
    const UINT64 tableBlocks = tableBlocksOf(tableBlock, inodesInUse);
    const UINT32 perBlock = tableBlocks != 0 ? blockBytes / inodeBytes : 0;
    m_tableBlocksRead.Claim(tableBlock, tableBlocks, [&](UINT64 first, UINT64 count) {
        const UINT64 from = (first - tableBlock) * perBlock;
        const UINT64 to = std::min<UINT64>((first - tableBlock + count) * perBlock, inodesInUse);
        readInodes(tableBlock, static_cast<UINT32>(from), static_cast<UINT32>(to));
    });
    return true;
}

void ext2Class::readInodes(UINT64 tableBlock, UINT32 from, UINT32 to)
{
    if (from >= to)
        return;
    // The table is read a stretch of whole blocks at a time into one
    // buffer that is not cleared first (every byte is read into, zeros
    // where a read fails): a stretch is parsed while it is still in the
    // cache, and the buffer stays small whatever the table's size.
    const UINT64 stretchBytes = std::max<UINT64>(1, kTableStretchBytes / blockBytes) * blockBytes;
    if (!m_tableStretch || m_tableStretchBytes < stretchBytes) {
        m_tableStretch = std::make_unique_for_overwrite<BYTE[]>(static_cast<std::size_t>(stretchBytes));
        m_tableStretchBytes = static_cast<std::size_t>(stretchBytes);
    }
    BYTE* const bytes = m_tableStretch.get();
    const UINT64 tableOffset = m_blocks.OffsetOf(tableBlock) + static_cast<UINT64>(from) * inodeBytes;
    const UINT32 perStretch = static_cast<UINT32>(stretchBytes / inodeBytes);
    std::vector<bool> unreadable;
    for (UINT32 first = from; first < to;) {
        const UINT32 last = to - first > perStretch ? first + perStretch : to;
        const UINT64 start = static_cast<UINT64>(first - from) * inodeBytes;
        const UINT64 length = static_cast<UINT64>(last - first) * inodeBytes;
        const UINT64 offset = tableOffset + start;
        const UINT64 blocks = (length + blockBytes - 1) / blockBytes;
        unreadable.clear();
        if (!m_volume.Read(offset, bytes, static_cast<std::size_t>(length))) {
            // Find the blocks that failed: only their inodes are lost.
            unreadable.resize(static_cast<std::size_t>(blocks));
            for (UINT64 b = 0; b < blocks; ++b) {
                const UINT64 at = b * blockBytes;
                const std::size_t piece = static_cast<std::size_t>(std::min<UINT64>(blockBytes, length - at));
                unreadable[static_cast<std::size_t>(b)] = !m_volume.Read(offset + at, bytes + at, piece);
            }
        }
        for (UINT32 i = first; i < last; ++i) {
            const UINT64 at = static_cast<UINT64>(i - first) * inodeBytes;
            if (!unreadable.empty() && unreadable[static_cast<std::size_t>(at / blockBytes)])
                continue;
            const ExtInode inode(ByteView(bytes + at, inodeBytes));
            const UINT16 mode = inode.Mode();
            if (mode == 0)
                continue;
            InodeRecord& record = records.emplace_back();
            record.inode = nextInodeIndex + i;
            record.mode = ListedMode(mode);
            record.sizeLow = inode.SizeLow();
            record.sizeHigh = inode.SizeHigh();
            record.fromTable = true;
            // Directories are walked once every table is read; a large
            // inode is kept whole only where its directory lies in it.
            if (inode.Type() == ext_inode::kDirectory && inode.BlockArea().le32(0) != 0) {
                const std::size_t keep = inode.HasInlineData() ? inodeBytes : ext_inode::kClassicBytes;
                m_directories.push_back(
                    PendingDirectory{record.inode, std::vector<BYTE>(bytes + at, bytes + at + keep)});
            }
        }
        first = last;
    }
}

UINT64 ext2Class::TableBlockOfGroup(UINT32 group) const
{
    if (group >= groupCount || m_descriptorBytes == 0 ||
        (static_cast<UINT64>(group) + 1) * m_descriptorBytes > groupDescriptors.size())
        return 0;
    const ByteView table(groupDescriptors.data(), groupDescriptors.size());
    return ExtGroupDescriptor::Parse(table.sub(static_cast<std::size_t>(group) * m_descriptorBytes, m_descriptorBytes),
                                     m_descriptorBytes)
        .inodeTableBlock;
}
