// Catalog records into entries, entries into chains, chains into the tree.
#include "hfsp.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/common/status_throttle.h"
#include "filesystems/common/tree_thread.h"

#include <algorithm>
#include <new>

namespace {

// The orphan folder's name, in the entries' own form: its count, then its
// units.
constexpr char16_t kCountedOrphanFolderName[] = u"\x000C" u"ORPHAN_ENTRY";

// The record's name as the entries hold it: all its units, a surrogate
// without its partner made U+FFFD. A unit 0 stays in the name as a control
// character: macOS names its hidden folders with NULs in front ("\0\0\0\0HFS+
// Private Data"), and such a name is not empty.
HfspName storeName(HfspStore& store, const ByteView& node, const CatalogLeafRecord& record)
{
    const std::size_t units = record.nameLength;
    char16_t* counted = store.Take<char16_t>(units + 1);
    char16_t* out = counted + 1;
    const BYTE* at = node.data() + record.nameOffset;
    auto unitAt = [&](std::size_t i) { return static_cast<char16_t>((at[2 * i] << 8) | at[2 * i + 1]); };
    std::size_t length = 0;
    bool pairs = false;
    for (std::size_t i = 0; i < units; ++i) {
        const char16_t unit = unitAt(i);
        if (unit >= 0xD800 && unit <= 0xDBFF && i + 1 < units) {
            const char16_t low = unitAt(i + 1);
            if (low >= 0xDC00 && low <= 0xDFFF) {
                out[length++] = unit;
                out[length++] = low;
                pairs = true;
                ++i;
                continue;
            }
        }
        out[length++] = unit >= 0xD800 && unit <= 0xDFFF ? char16_t{0xFFFD} : unit;
    }
    // At most 255 units: the count leaves the flag's bit free.
    counted[0] = static_cast<char16_t>(length | (pairs ? HfspName::kHasPairs : 0));
    return HfspName(counted);
}

HfspExtentList storeExtents(HfspStore& store, const HfsExtentRecord& extents)
{
    const HfsExtent* first = nullptr;
    std::size_t more = 0;
    for (const HfsExtent& extent : extents) {
        if (extent.startBlock == 0)
            continue;
        if (first == nullptr)
            first = &extent;
        else
            ++more;
    }
    if (first == nullptr)
        return HfspExtentList();
    if (more == 0)
        return HfspExtentList(*first, nullptr);
    HfsExtent* out = store.Take<HfsExtent>(more + 1);
    std::size_t n = 0;
    for (const HfsExtent* extent = first + 1; extent != extents.data() + extents.size(); ++extent) {
        if (extent->startBlock != 0)
            new (out + n++) HfsExtent(*extent);
    }
    new (out + n) HfsExtent{0, 0};
    return HfspExtentList(*first, out);
}

} // namespace

void HFSP::DecodeLeafRecords(const ByteView& node, UINT64 nodeOffset, const HfspNode& leaf,
                             std::vector<HfspEntry>& out, CnidSet& taken)
{
    for (UINT16 offset : leaf.recordOffsets) {
        CatalogLeafRecord record;
        // The decode holds the record to the node.
        if (!DecodeCatalogLeafRecord(node, offset, record))
            continue;
        const bool kept = record.type == hfs_catalog_record::kFolder ? record.id != 0 : IsLinkedCnid(record.id);
        // The first record of a CNID stays.
        if (!kept || !taken.Insert(record.id))
            continue;
        HfspEntry& entry = out.emplace_back();
        entry.type = record.type;
        entry.parentCNID = record.parentId;
        entry.CNID = record.id;
        entry.name = storeName(m_store, node, record);
        entry.dates = record.dates;
        entry.fileMode = record.fileMode;
        if (record.type == hfs_catalog_record::kFile) {
            entry.totalBlocks = record.dataFork.totalBlocks;
            entry.logicalSize = record.dataFork.logicalSize;
            entry.extents = storeExtents(m_store, record.dataFork.extents);
        }
        entry.recordPosition = nodeOffset + offset;
    }
}

bool HFSP::ReadCatalogRecords()
{
    ReportProgressRange(catalogNodes.size());
    const auto nodeSize = static_cast<std::size_t>(catalogNodeSize);
    if (nodeSize == 0 || blockSize == 0) {
        stopRequested = 0;
        return true;
    }
    std::vector<HfspEntry> found = entries.Release();
    StatusThrottle throttle;
    const std::unique_ptr<WalkRecords> walked = std::move(m_walkRecords);
    if (walked != nullptr && walked->ends.size() == catalogNodes.size()) {
        // The walk decoded every leaf it kept: the step takes the records
        // of the leaves it reaches before a Stop.
        std::size_t end = 0;
        for (std::size_t i = 0; i < catalogNodes.size(); ++i) {
            if (StopRequested())
                break;
            if (catalogNodes[i].kind != hfs_btree_node::kLeafNode)
                continue;
            if (i % kUnitsPerClockCheck == 0 && throttle.Due())
                ReportProgressPosition(i);
            end = walked->ends[i];
        }
        std::vector<HfspEntry>& records = walked->entries;
        records.erase(records.begin() + static_cast<std::ptrdiff_t>(end), records.end());
        if (found.empty()) {
            found = std::move(records);
        } else {
            CnidSet taken(found.size());
            for (const HfspEntry& entry : found)
                taken.Insert(entry.CNID);
            for (const HfspEntry& entry : records) {
                if (taken.Insert(entry.CNID))
                    found.push_back(entry);
            }
        }
    } else {
        // Room for half the leaves' records (a live catalog holds a thread
        // record beside every folder and file record), held to what their
        // bytes could hold, is made once.
        std::size_t records = 0;
        std::size_t leafBytes = 0;
        for (const HfspNode& node : catalogNodes) {
            if (node.kind == hfs_btree_node::kLeafNode) {
                records += node.recordOffsets.size();
                leafBytes += nodeSize;
            }
        }
        constexpr std::size_t kLeafBytesPerEntry = 256;
        found.reserve(found.size() + std::min(records / 2, leafBytes / kLeafBytesPerEntry));
        CnidSet taken(found.capacity());
        for (const HfspEntry& entry : found)
            taken.Insert(entry.CNID);
        ForkWindow forkWindow(std::max(kWindowBytes, nodeSize));
        ReadAheadWindow volumeWindow(std::max(kWindowBytes, nodeSize));
        std::vector<BYTE> unreadable;
        for (std::size_t i = 0; i < catalogNodes.size(); ++i) {
            if (StopRequested())
                break;
            const HfspNode& node = catalogNodes[i];
            if (node.kind != hfs_btree_node::kLeafNode)
                continue;
            if (i % kUnitsPerClockCheck == 0 && throttle.Due())
                ReportProgressPosition(i);
            // Where the node lies: a leaf the deep scan found at its block,
            // a node of the walk at its place in the catalog file.
            UINT64 nodeOffset = 0;
            const BYTE* bytes = nullptr;
            if (deepMode != 0) {
                nodeOffset = node.nodeNumber * blockSize;
                bytes = volumeWindow.Get(m_volume, nodeOffset, nodeSize);
                if (bytes == nullptr) {
                    unreadable.assign(nodeSize, 0);
                    m_volume.Read(nodeOffset, unreadable.data(), nodeSize);
                    bytes = unreadable.data();
                }
            } else {
                const UINT64 forkOffset = node.nodeNumber * catalogNodeSize;
                bytes = forkWindow.Get(m_volume, m_catalogFork, forkOffset, nodeSize);
                m_catalogFork.VolumeOffset(forkOffset, nodeOffset);
            }
            DecodeLeafRecords(ByteView(bytes, nodeSize), nodeOffset, node, found, taken);
        }
    }
    entries.Adopt(std::move(found));
    ReportProgressPosition(catalogNodes.size());
    stopRequested = 0;
    return true;
}

bool HFSP::LinkEntries()
{
    SetStatusText(L"Maintaining Parent Child....");
    ReportProgressRange(entries.size());
    if (deepMode != 0 && !entries.empty())
        LinkDeep();
    else
        LinkStandard();
    stopRequested = 0;
    return true;
}

// An entry goes under its parent when the parent is another entry, a
// folder, and the link closes no cycle; the root folder (2) and its parent
// (1) go under nothing, and an entry whose CNID reads as negative cannot
// stand in a chain (it would end it). Children are put at the head of the
// chain in ascending CNID order, so a chain runs from the highest CNID down.
void HFSP::LinkStandard()
{
    std::vector<HfspEntry>& records = entries.Records();
    const std::size_t count = records.size();
    constexpr std::size_t kNone = HfspEntryMap::kNone;
    std::vector<std::size_t> parentOf(count, kNone);
    for (std::size_t i = 0; i < count; ++i) {
        const HfspEntry& e = records[i];
        if (e.CNID == 1 || e.CNID == kRootCNID || !IsLinkedCnid(e.CNID) || !IsLinkedCnid(e.parentCNID) ||
            e.parentCNID == e.CNID)
            continue;
        const std::size_t parent = entries.IndexOf(e.parentCNID);
        if (parent != kNone && records[parent].IsFolder())
            parentOf[i] = parent;
    }

    // Every chain of parents must end: where a walk up meets itself, the
    // link that closes the cycle is cut.
    enum : BYTE { kUnknown, kOnPath, kSettled };
    std::vector<BYTE> state(count, kUnknown);
    std::vector<std::size_t> path;
    for (std::size_t i = 0; i < count; ++i) {
        path.clear();
        std::size_t at = i;
        while (at != kNone && state[at] == kUnknown) {
            state[at] = kOnPath;
            path.push_back(at);
            at = parentOf[at];
        }
        if (at != kNone && state[at] == kOnPath)
            parentOf[path.back()] = kNone;
        for (std::size_t p : path)
            state[p] = kSettled;
    }

    StatusThrottle throttle;
    CString status;
    for (std::size_t i = 0; i < count; ++i) {
        if (StopRequested())
            break;
        if (i % kUnitsPerClockCheck == 0 && throttle.Due()) {
            status.Format(L"Maintaining Parent Child for record %d of %d....", static_cast<int>(i),
                          static_cast<int>(count));
            SetStatusText(status);
            ReportProgressPosition(i + 1);
        }
        if (parentOf[i] == kNone)
            continue;
        HfspEntry& parent = records[parentOf[i]];
        records[i].nextSibling = parent.firstChild;
        parent.firstChild = records[i].CNID;
    }
    ReportProgressPosition(count);
}

// Every folder under one ORPHAN_ENTRY folder, every file under the last
// folder before it in CNID order.
void HFSP::LinkDeep()
{
    UINT32 largest = 0;
    for (const HfspEntry& entry : entries.Records()) {
        if (IsLinkedCnid(entry.CNID))
            largest = entry.CNID;
    }
    if (largest <= 1)
        return;
    // Next to the largest CNID, or, when that would read as negative, the
    // highest free one below it.
    UINT32 orphan = largest + 1;
    if (!IsLinkedCnid(orphan)) {
        orphan = largest;
        while (orphan > kRootCNID && entries.count(orphan) != 0)
            --orphan;
        if (orphan <= kRootCNID)
            return;
    }
    orphanCNID = orphan;
    HfspEntry folder;
    folder.type = hfs_catalog_record::kFolder;
    folder.parentCNID = kRootCNID;
    folder.CNID = orphan;
    folder.name = HfspName(kCountedOrphanFolderName);
    entries.Insert(folder);

    std::vector<HfspEntry>& records = entries.Records();
    const std::size_t orphanAt = entries.IndexOf(orphan);
    std::size_t last = orphanAt;
    bool firstFolder = true;
    for (std::size_t i = 0; i < records.size(); ++i) {
        HfspEntry& entry = records[i];
        const UINT32 cnid = entry.CNID;
        if (cnid == orphan || !IsLinkedCnid(cnid))
            continue;
        if (entry.IsFolder()) {
            entry.parentCNID = orphan;
            entry.nextSibling = firstFolder ? HfspEntry::kNoLink : records[orphanAt].firstChild;
            records[orphanAt].firstChild = cnid;
            firstFolder = false;
            last = i;
        } else {
            entry.nextSibling = records[last].firstChild;
            records[last].firstChild = cnid;
        }
    }
}

const HfspEntry* HFSP::Find(UINT32 cnid) const
{
    return entries.Find(cnid);
}

std::vector<UINT32> HFSP::ChildEntries(UINT32 cnid) const
{
    std::vector<UINT32> children;
    if (const HfspEntry* folder = Find(cnid))
        ForEachChildOf(*folder, [&](const HfspEntry& child) {
            children.push_back(child.CNID);
            return true;
        });
    return children;
}

std::vector<UINT32> HFSP::RootLevelEntries() const
{
    std::vector<UINT32> level;
    for (const HfspEntry& entry : entries.Records()) {
        if (entry.parentCNID == kRootCNID)
            level.push_back(entry.CNID);
    }
    return level;
}

bool HFSP::FillTree()
{
    StatusThrottle throttle;
    CString status;
    // The root level goes in with one visit to the tree's thread, not one
    // per item.
    RunOnTreeThread([&] {
        UINT64 i = 0;
        for (const HfspEntry& entry : entries.Records()) {
            if (StopRequested())
                break;
            if (entry.parentCNID == kRootCNID) {
                if (throttle.Due()) {
                    status.Format(entry.IsFolder() ? L"found folder at Node %lld" : L"found file at Node %lld",
                                  static_cast<long long>(i));
                    SetStatusText(status);
                }
                InsertTreeItem(entry.name, entry.IsFolder(), rootItem, static_cast<LPARAM>(entry.CNID), false);
            }
            ++i;
        }
    });
    ExpandTreeItem(rootItem);
    return true;
}
