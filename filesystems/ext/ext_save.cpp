// One record after the parse: its inode read again from its table, its
// data written to a file with its times, its size text and its details
// for the file list.
#include "ext2_class.h"

#include "filesystems/common/size_text.h"
#include "filesystems/common/time_text.h"
#include "platform/win32/time_api.h"
#include "platform/win32/time_conversion.h"

#include <algorithm>
#include <cstring>

namespace {

FILETIME fileTimeOf(const ExtTime& time)
{
    constexpr INT64 kUnitsPerSecond = 10000000;
    // Before 1601 (or absurdly far on) there is no FILETIME: 0.
    const INT64 earliest = -kFileTimeUnixEpoch / kUnitsPerSecond;
    const INT64 latest = (INT64_MAX - kFileTimeUnixEpoch) / kUnitsPerSecond - 1;
    if (time.seconds < earliest || time.seconds > latest)
        return U64ToFileTime(0);
    const INT64 units = time.seconds * kUnitsPerSecond + kFileTimeUnixEpoch + time.nanoseconds / 100;
    return U64ToFileTime(static_cast<std::uint64_t>(units));
}

CString localTimeText(const ExtTime& time)
{
    const FILETIME universal = fileTimeOf(time);
    SYSTEMTIME fields;
    SYSTEMTIME local;
    if (!FileTimeToSystemTime(&universal, &fields) || !SystemTimeToTzSpecificLocalTime(nullptr, &fields, &local))
        return CString();
    return FormatTimeText(local);
}

// Owner, group and others' read, write and execute, from the lowest bit up.
CString permissionLetters(UINT16 mode)
{
    static constexpr const wchar_t* kLetters[] = {L"-OE", L"-OW", L"-OR", L"-GE", L"-GW",
                                                  L"-GR", L"-UE", L"-UW", L"-UR"};
    CString text;
    for (int bit = 0; bit < 9; ++bit) {
        if ((mode & (1u << bit)) != 0)
            text += kLetters[bit];
    }
    return text;
}

} // namespace

bool ext2Class::ReadInode(const InodeRecord& record, std::vector<BYTE>& inode)
{
    if (!record.HasInode() || blockBytes == 0 || inodesPerGroup == 0)
        return false;
    // The table the record was read from: its group's.
    const UINT64 tableBlock = TableBlockOfGroup(record.inode / inodesPerGroup);
    const UINT32 indexInTable = record.inode % inodesPerGroup;
    if (tableBlock == 0 || tableBlock >= m_blockCount)
        return false;
    inode.assign(inodeBytes, 0);
    const UINT64 table = m_blocks.OffsetOf(tableBlock);
    const UINT64 tableBytes = static_cast<UINT64>(inodesPerGroup) * inodeBytes;
    const UINT64 at = static_cast<UINT64>(indexInTable) * inodeBytes;
    // The table is read a chunk at a time: the files of a folder, whose
    // inodes lie side by side, cost one read between them. The volume does
    // not change, so a chunk read once stays true.
    const UINT64 chunkStart = at / kInodeChunkBytes * kInodeChunkBytes;
    const std::size_t chunk = static_cast<std::size_t>(std::min<UINT64>(kInodeChunkBytes, tableBytes - chunkStart));
    if (const BYTE* bytes = m_inodeWindow.Get(m_volume, table + chunkStart, chunk)) {
        std::memcpy(inode.data(), bytes + (at - chunkStart), inodeBytes);
        return true;
    }
    return m_volume.Read(table + at, inode.data(), inode.size());
}

ExtFileData ext2Class::FileDataOf(const ExtInode& inode)
{
    ExtFileData data;
    data.size = inode.Size();
    if (inode.HasInlineData() || inode.IsFastSymlink(blockBytes, m_clusterBytes)) {
        data.inInode = true;
        data.inodeBytes = inode.InodeData(data.size);
        // A size past what the inode holds is not believed.
        if (data.inodeBytes.size() < data.size) {
            data.damaged = true;
            data.size = data.inodeBytes.size();
        }
        return data;
    }
    const bool extents = inode.HasExtents();
    const UINT64 fileBlocks = fileBlocksOf(data.size, extents);
    ExtFileMap map = extents ? MapExtentTree(inode.BlockArea(), m_blocks, fileBlocks)
                             : MapBlockList(inode.BlockArea(), m_blocks, fileBlocks);
    data.runs = std::move(map.runs);
    data.damaged = map.damaged;
    const UINT64 mapped = data.runs.empty() ? 0 : data.runs.back().vcn + data.runs.back().count;
    if (data.size > fileBlocks * blockBytes) {
        // A map addresses only so many blocks: a size past them is no size
        // a file can have. The file is what its blocks give, and it is not
        // the file its inode claims.
        data.size = std::min(data.size, mapped * blockBytes);
        data.damaged = true;
        return data;
    }
    // Holes at the end read as zeros up to the size.
    if (mapped < fileBlocks)
        AppendMappedRun(data.runs, MappedRun{mapped, 0, fileBlocks - mapped, true});
    return data;
}

bool ext2Class::SaveFile(const CString& path, const InodeRecord* record)
{
    if (record == nullptr)
        return false;
    std::vector<BYTE> bytes;
    const bool haveInode = ReadInode(*record, bytes);
    OutputFile out;
    if (!out.Open(path, outputNames))
        return false;
    bool ok = haveInode;
    if (haveInode) {
        const ExtInode inode(ByteView(bytes.data(), bytes.size()));
        const ExtFileData data = FileDataOf(inode);
        out.SetSizeLimit(data.size);
        if (data.inInode) {
            out.Append(data.inodeBytes.data(), data.inodeBytes.size());
        } else {
            RunFileLayout layout;
            layout.unitBytes = blockBytes;
            layout.origin = volumeOrigin;
            layout.dataSize = data.size;
            ok = m_writer.Write(layout, data.runs, out);
        }
        ok = ok && !data.damaged;
        const ExtFileTimes times = GetFileTimes(record);
        out.SetTimes(times.creation, times.access, times.write);
    }
    out.Close();
    return ok && out.WrittenWhole();
}

bool ext2Class::PlanSaveReads(const InodeRecord* record, ReadAheadPlan& plan)
{
    std::vector<BYTE> bytes;
    if (record == nullptr || !ReadInode(*record, bytes))
        return true;
    const ExtFileData data = FileDataOf(ExtInode(ByteView(bytes.data(), bytes.size())));
    if (data.inInode)
        return true;
    RunFileLayout layout;
    layout.unitBytes = blockBytes;
    layout.origin = volumeOrigin;
    layout.dataSize = data.size;
    return PlanRunReads(layout, data.runs, plan);
}

ExtFileTimes ext2Class::GetFileTimes(const InodeRecord* record)
{
    ExtFileTimes times;
    std::vector<BYTE> bytes;
    if (record == nullptr || !ReadInode(*record, bytes))
        return times;
    // The inode's times are UTC and are set as such; the change time stands
    // for the creation time.
    const ExtInode inode(ByteView(bytes.data(), bytes.size()));
    times.creation = fileTimeOf(inode.ChangeTime());
    times.access = fileTimeOf(inode.AccessTime());
    times.write = fileTimeOf(inode.ModificationTime());
    return times;
}

FileDetails ext2Class::GetFileDetails(const InodeRecord* record)
{
    FileDetails details;
    std::vector<BYTE> bytes;
    if (record == nullptr || !ReadInode(*record, bytes))
        return details;
    const ExtInode inode(ByteView(bytes.data(), bytes.size()));
    details.creationTime = localTimeText(inode.ChangeTime());
    details.lastAccessTime = localTimeText(inode.AccessTime());
    details.lastModificationTime = localTimeText(inode.ModificationTime());
    details.attributes = permissionLetters(inode.Mode());
    return details;
}

CString ext2Class::GetSizeText(const InodeRecord* record)
{
    if (record == nullptr)
        return CString();
    return FormatSizeText(static_cast<INT64>(record->Size()));
}
