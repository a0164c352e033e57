// The tree: the walk of every directory into records, their links, and
// the root level of the results tree.
#include "fat_directory_cluster.h"
#include "fat_directory_slot.h"
#include "fat_names.h"
#include "fat_parser.h"

#include "filesystems/common/freed_heap_pages.h"
#include "filesystems/common/index_order_links.h"
#include "filesystems/common/status_throttle.h"
#include "filesystems/common/tree_thread.h"

#include <algorithm>
#include <unordered_map>

FatEntry FatEntryFromSlot(const ByteView& slot)
{
    using namespace fat_slot;
    FatEntry entry;
    entry.attr = slot.u8(kAttributes);
    entry.createTenths = slot.u8(kCreateTenths);
    entry.createTime = slot.le16(kCreateTime);
    entry.createDate = slot.le16(kCreateDate);
    entry.accessDate = slot.le16(kAccessDate);
    entry.clusterHigh = slot.le16(kClusterHigh);
    entry.writeTime = slot.le16(kWriteTime);
    entry.writeDate = slot.le16(kWriteDate);
    entry.clusterLow = slot.le16(kClusterLow);
    entry.size = slot.le32(kSize);
    return entry;
}

// One directory being walked. Sub-directories are walked where their slot
// stands (depth first), so each directory waits on the stack with its
// place kept; nothing recurses on the call stack, however deep the tree.
struct FatParser::DirectoryFrame {
    UINT32 self = 0;
    bool root = false;
    // The directory or one above it is deleted: its chain was freed.
    bool deleted = false;
    std::vector<BYTE> bytes;
    std::size_t pos = 0;
    // Directory clusters are walked one by one: the duplicate test of a
    // sub-directory and FAT32's end at an empty slot hold within one
    // cluster. 0 for the root, which is walked as one piece.
    std::size_t clusterBytes = 0;
    // First cluster → record index of the directory slots met.
    std::unordered_map<UINT32, UINT32> firstClusters;
    // The long name waiting for its short slot.
    bool namePending = false;
    bool pendingDeleted = false;
    CString pendingName;
};

FatParser::HeldDirectory FatParser::ReadDirectoryClusters(UINT32 firstCluster, UINT64 room, bool followTable,
                                                         bool live, bool opensWithDot)
{
    HeldDirectory held;
    const UINT32 unit = boot.clusterBytes;
    if (!m_tableAttached || unit == 0 || !m_table.ValidCluster(firstCluster) ||
        m_visitedClusters.Contains(firstCluster))
        return held;
    const UINT64 most = std::max<UINT64>(1, kMaxDirectoryBytes / unit);
    UINT64 count = 0;
    UINT64 last = 0;
    bool ended = false;
    // The clusters from `from` on (the table's chain, or `from` alone),
    // less `from` itself when it is held already; false when the room
    // ended them.
    auto holdFrom = [&](UINT32 from, bool withFrom) {
        ClusterChain chain;
        if (followTable) {
            chain = ReadChain(m_table, from, most - count + (withFrom ? 0 : 1));
        } else {
            chain.runs.push_back({from, 1});
            chain.clusters = 1;
            chain.end = ChainEnd::LengthBound;
        }
        // A cluster taken before (by another directory, or earlier in
        // this one) ends the directory there.
        std::vector<ClusterRun> own;
        bool crossed = false;
        for (std::size_t r = 0; r < chain.runs.size() && !crossed; ++r) {
            const UINT64 skip = r == 0 && !withFrom ? 1 : 0;
            const ClusterRun& run = chain.runs[r];
            if (run.count <= skip)
                continue;
            const UINT64 wanted = run.count - skip;
            const UINT64 taken = m_visitedClusters.Take(UINT64{run.first} + skip, wanted);
            if (taken != 0)
                own.push_back({static_cast<UINT32>(run.first + skip), static_cast<UINT32>(taken)});
            crossed = taken < wanted;
        }
        HeldFolder part = ReadFolderClusters(m_volume, Geometry(), own, room - held.bytes.size());
        for (const ClusterRun& run : own) {
            held.clusters.push_back(run);
            count += run.count;
            last = UINT64{run.first} + run.count - 1;
        }
        if (followTable && chain.end == ChainEnd::EndMarker && !crossed)
            ended = true;
        if (!ended && HoldsEndSlot(ByteView(part.bytes.data(), part.bytes.size())))
            ended = true;
        held.bytes.insert(held.bytes.end(), part.bytes.begin(), part.bytes.end());
        if (part.cut)
            held.cut = true;
        return !part.cut;
    };

    const bool roomLeft = holdFrom(firstCluster, true);
    // A directory begins with its "." slot; clusters that do not are no
    // directory of this volume (any more), or a live one whose entries
    // are lost. One the room left unread is taken for one.
    if (opensWithDot && (held.bytes.empty() || held.bytes[fat_slot::kName] != fat_slot::kDot)) {
        held.cut = (held.cut && held.bytes.empty()) || live;
        held.bytes.clear();
        return held;
    }
    // Deleting a directory frees its chain: nothing says where the rest of
    // a deleted one lay.
    const bool readOn = roomLeft && (live || !followTable);
    while (readOn && !ended && count < most) {
        const UINT64 next = last + 1;
        if (!m_table.ValidCluster(next) || m_visitedClusters.Contains(next))
            break;
        if (followTable) {
            const ChainLink link = m_table.Next(static_cast<UINT32>(next)).link;
            if ((link != ChainLink::Next && link != ChainLink::End) || LinkedTo(static_cast<UINT32>(next)))
                break;
        }
        if (room - held.bytes.size() < unit)
            break;
        const std::size_t at = held.bytes.size();
        held.bytes.resize(at + unit);
        m_volume.Read(Geometry().Offset(next), held.bytes.data() + at, unit);
        const DirectoryContinuation kind =
            ClassifyContinuation(ByteView(held.bytes.data() + at, unit), m_table.ClusterCount());
        if (kind == DirectoryContinuation::None) {
            held.bytes.resize(at);
            break;
        }
        m_visitedClusters.Take(next, 1);
        held.clusters.push_back({static_cast<UINT32>(next), 1});
        ++count;
        last = next;
        if (kind == DirectoryContinuation::Ends)
            ended = true;
        else if (followTable && !holdFrom(static_cast<UINT32>(next), false))
            break;
    }
    if (live && !ended)
        held.cut = true;
    return held;
}

bool FatParser::LinkedTo(UINT32 cluster)
{
    if (m_linkedTo.empty()) {
        const UINT64 end = UINT64{m_table.ClusterCount()} + 2;
        m_linkedTo.assign(static_cast<std::size_t>(end), false);
        for (UINT64 c = 2; c < end; ++c) {
            const AllocationTable::Step step = m_table.Next(static_cast<UINT32>(c));
            if (step.link == ChainLink::Next)
                m_linkedTo[step.value] = true;
        }
    }
    return cluster < m_linkedTo.size() && m_linkedTo[cluster];
}

std::vector<BYTE> FatParser::ReadDirectory(UINT32 firstCluster, UINT64 room, bool live, bool& cut)
{
    cut = false;
    if (!m_tableAttached)
        return {};
    // A live directory whose first cluster is no cluster of the volume, or
    // one read before as another directory's, has its entries nowhere this
    // walk can find them.
    if (!m_table.ValidCluster(firstCluster) || m_visitedClusters.Contains(firstCluster)) {
        cut = live;
        return {};
    }
    HeldDirectory held = ReadDirectoryClusters(firstCluster, room, !DriveFormatted(), live, true);
    cut = held.cut;
    return std::move(held.bytes);
}

bool FatParser::WalkFrame(std::vector<DirectoryFrame>& stack)
{
    using namespace fat_slot;
    DirectoryFrame& frame = stack.back();
    const std::size_t size = frame.bytes.size() - frame.bytes.size() % kBytes;
    while (frame.pos < size) {
        if (frame.clusterBytes != 0 && frame.pos % frame.clusterBytes == 0)
            frame.firstClusters.clear();
        const ByteView slot(frame.bytes.data() + frame.pos, kBytes);
        const BYTE first = slot.u8(kName);
        const BYTE attr = slot.u8(kAttributes);
        const bool directory = IsFatDirectoryAttribute(attr);

        if (!frame.root && first == kDot && directory) {
            // "." and "..": this slot and the next.
            frame.pos += 2 * kBytes;
            continue;
        }
        if (first == kEmpty && !(frame.root && directory)) {
            frame.namePending = false;
            // FAT32 ends the listing of a directory cluster at its first
            // empty slot; FAT16 and the root go on past it.
            if (Width() == FatWidth::Fat32 && frame.clusterBytes != 0)
                frame.pos = (frame.pos / frame.clusterBytes + 1) * frame.clusterBytes;
            else
                frame.pos += kBytes;
            continue;
        }
        if (attr == kLongNamePart) {
            // A run of parts, as many as a long name can have; the part
            // after a full run is passed over, and a part after that
            // starts a run of its own.
            LongNameParts parts;
            frame.pendingDeleted = first == kDeleted;
            while (frame.pos < size && frame.bytes[frame.pos + kAttributes] == kLongNamePart &&
                   parts.Count() < kMaxLongNameParts) {
                parts.Add(ByteView(frame.bytes.data() + frame.pos, kBytes));
                frame.pos += kBytes;
            }
            if (frame.pos < size && frame.bytes[frame.pos + kAttributes] == kLongNamePart)
                frame.pos += kBytes;
            frame.pendingName = parts.Join();
            frame.namePending = true;
            continue;
        }

        FatEntry entry = FatEntryFromSlot(slot);
        const bool longName = frame.namePending;
        if (longName) {
            // The pending name is taken anew before it is used again.
            entry.name = std::move(frame.pendingName);
            entry.longName = true;
            entry.deleted = frame.pendingDeleted ? 1 : 0;
            frame.namePending = false;
        } else {
            const CString shortName = DecodeShortName(slot);
            entry.name = directory ? MakeFolderShortName(shortName) : MakeShortName(shortName);
            entry.deleted = first == kDeleted ? 1 : 0;
        }
        entry.parent = frame.self;
        frame.pos += kBytes;

        if (directory) {
            const UINT32 cluster = entry.FirstCluster();
            const auto [known, added] = frame.firstClusters.try_emplace(cluster, static_cast<UINT32>(entries.size()));
            if (!added) {
                // A second slot of one directory names the record of the
                // first; in the root its deleted mark too.
                if (known->second < entries.size()) {
                    FatEntry& earlier = entries[known->second];
                    earlier.name = entry.name;
                    earlier.longName = entry.longName;
                    if (frame.root)
                        earlier.deleted = entry.deleted;
                }
                continue;
            }
            entry.self = static_cast<UINT32>(entries.size());
            entries.push_back(entry);
            if (StopRequested())
                continue;
            // A directory listed in part (past the walk's budget, or its
            // end not found) is marked so, and a save of it is not told
            // whole.
            const bool deleted = frame.deleted || entry.deleted == 1;
            bool cut = false;
            std::vector<BYTE> bytes =
                ReadDirectory(cluster, kFolderWalkBudgetBytes - m_heldFolderBytes, !deleted, cut);
            entries.back().cut = cut;
            if (bytes.empty())
                continue;
            m_heldFolderBytes += bytes.size();
            DirectoryFrame child;
            child.self = entry.self;
            child.deleted = deleted;
            child.bytes = std::move(bytes);
            child.clusterBytes = boot.clusterBytes;
            stack.push_back(std::move(child));
            return false;
        }
        if (!frame.root && first == kDot)
            continue;
        entry.self = static_cast<UINT32>(entries.size());
        entries.push_back(std::move(entry));
    }
    return true;
}

void FatParser::WalkRootDirectory()
{
    entries.clear();
    m_visitedClusters.Clear();
    if (rootDirBuffer.size() < fat_slot::kBytes)
        return;
    // The root's own clusters are never walked again as a sub-directory.
    for (const ClusterRun& run : m_rootClusters)
        m_visitedClusters.Take(run.first, run.count);

    FatEntry dummy = FatEntryFromSlot(ByteView(rootDirBuffer.data(), fat_slot::kBytes));
    dummy.name = kDummyEntryName;
    entries.push_back(dummy);

    std::vector<DirectoryFrame> stack(1);
    stack.back().root = true;
    stack.back().bytes = std::move(rootDirBuffer);
    m_heldFolderBytes = std::min<UINT64>(stack.back().bytes.size(), kFolderWalkBudgetBytes);
    while (!stack.empty()) {
        if (WalkFrame(stack)) {
            m_heldFolderBytes -= std::min<UINT64>(stack.back().bytes.size(), m_heldFolderBytes);
            stack.pop_back();
        }
    }
    m_heldFolderBytes = 0;
    rootDirBuffer.clear();
    ReturnFreedHeapPages();
}

void FatParser::LinkEntries()
{
    const std::size_t n = entries.size();
    // FAT16 reports its progress in thousandths.
    const bool progress = Width() == FatWidth::Fat16;
    if (progress)
        ReportProgressRange(1000);
    UINT64 shown = ~UINT64{0};
    // A record that is its own parent ("DUMMY ENTRY") is never linked.
    LinkInIndexOrder(entries, [&](std::size_t step) {
        if (!progress)
            return;
        const UINT64 position = UINT64{step} * 1000 / n;
        if (position != shown) {
            ReportProgressPosition(position);
            shown = position;
        }
    }, [this] { return Abandoned(); });
    if (progress)
        ReportProgressPosition(1000);
}

void FatParser::FillTree()
{
    StatusThrottle throttle;
    std::vector<FatEntry*> level;
    // A page that closes leaves nobody to show the tree to.
    for (std::size_t i = 0; i < entries.size() && !Abandoned(); ++i) {
        if (throttle.Due() || i + 1 == entries.size()) {
            CString text;
            text.Format(L"filling entry =%d in tree ", static_cast<int>(i));
            SetStatusText(text);
        }
        FatEntry& entry = entries[i];
        if (entry.parent != 0 || entry.name == kDummyEntryName)
            continue;
        // Folders and files, whatever other attribute bits they have, as
        // below the root; labels and long-name parts are neither.
        if (TopLevelFolder(entry.attr) || IsFatFileAttribute(entry.attr))
            level.push_back(&entry);
    }
    // The root level goes in with one visit to the tree's thread.
    RunOnTreeThread([&] {
        for (FatEntry* entry : level) {
            const bool folder = TopLevelFolder(entry->attr);
            const HTREEITEM item =
                InsertTreeItem(entry->name, folder, rootItem, reinterpret_cast<LPARAM>(entry), entry->deleted == 1);
            if (folder)
                ExpandTreeItem(item);
        }
    });
    ExpandTreeItem(rootItem);
}
