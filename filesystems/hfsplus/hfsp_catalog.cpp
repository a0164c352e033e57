// Catalog records into entries, entries into chains, chains into the tree.
#include "hfsp.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/common/status_throttle.h"
#include "filesystems/common/tree_thread.h"

#include <algorithm>
#include <unordered_map>

namespace {

HfspEntry entryFrom(const CatalogLeafRecord& record)
{
    HfspEntry entry;
    entry.type = record.type;
    entry.parentCNID = record.parentId;
    entry.CNID = record.id;
    entry.name = CString(record.name.c_str());
    entry.dates = record.dates;
    entry.fileMode = record.fileMode;
    if (record.type == hfs_catalog_record::kFile) {
        entry.totalBlocks = record.dataFork.totalBlocks;
        entry.logicalSize = record.dataFork.logicalSize;
        for (const HfsExtent& extent : record.dataFork.extents) {
            if (extent.startBlock != 0)
                entry.extents.push_back(extent);
        }
    }
    return entry;
}

} // namespace

bool HFSP::ReadCatalogRecords()
{
    ReportProgressRange(catalogNodes.size());
    const auto nodeSize = static_cast<std::size_t>(catalogNodeSize);
    if (nodeSize == 0 || blockSize == 0) {
        stopRequested = 0;
        return true;
    }
    ForkWindow forkWindow(std::max(kWindowBytes, nodeSize));
    ReadAheadWindow volumeWindow(std::max(kWindowBytes, nodeSize));
    std::vector<BYTE> unreadable;
    StatusThrottle throttle;
    for (std::size_t i = 0; i < catalogNodes.size(); ++i) {
        if (StopRequested())
            break;
        const HfspNode& node = catalogNodes[i];
        if (node.kind != hfs_btree_node::kLeafNode)
            continue;
        if (i % kUnitsPerClockCheck == 0 && throttle.Due())
            ReportProgressPosition(i);
        // Where the node lies: a leaf the deep scan found at its block, a
        // node of the walk at its place in the catalog file.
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
        const ByteView view(bytes, nodeSize);
        for (UINT16 offset : node.recordOffsets) {
            CatalogLeafRecord record;
            // The decode holds the record to the node.
            if (!DecodeCatalogLeafRecord(view, offset, record))
                continue;
            const bool kept = record.type == hfs_catalog_record::kFolder ? record.id != 0 : IsLinkedCnid(record.id);
            // The first record of a CNID stays.
            if (!kept || entries.count(record.id) != 0)
                continue;
            HfspEntry entry = entryFrom(record);
            entry.nodeBlock = nodeOffset / blockSize;
            entry.recordOffset = static_cast<UINT32>(nodeOffset % blockSize + offset);
            entries.emplace(record.id, std::move(entry));
        }
    }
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
    const std::size_t count = entries.size();
    std::vector<HfspEntry*> byIndex;
    byIndex.reserve(count);
    std::unordered_map<UINT32, std::size_t> indexOf;
    indexOf.reserve(count);
    for (auto& [cnid, entry] : entries) {
        indexOf.emplace(cnid, byIndex.size());
        byIndex.push_back(&entry);
    }
    constexpr std::size_t kNone = ~std::size_t{0};
    std::vector<std::size_t> parentOf(count, kNone);
    for (std::size_t i = 0; i < count; ++i) {
        const HfspEntry& e = *byIndex[i];
        if (e.CNID == 1 || e.CNID == kRootCNID || !IsLinkedCnid(e.CNID) || !IsLinkedCnid(e.parentCNID) ||
            e.parentCNID == e.CNID)
            continue;
        const auto parent = indexOf.find(e.parentCNID);
        if (parent != indexOf.end() && byIndex[parent->second]->IsFolder())
            parentOf[i] = parent->second;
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
        HfspEntry& parent = *byIndex[parentOf[i]];
        byIndex[i]->nextSibling = parent.firstChild;
        parent.firstChild = byIndex[i]->CNID;
    }
    ReportProgressPosition(count);
}

// Every folder under one ORPHAN_ENTRY folder, every file under the last
// folder before it in CNID order.
void HFSP::LinkDeep()
{
    UINT32 largest = 0;
    for (const auto& [cnid, entry] : entries) {
        if (IsLinkedCnid(cnid))
            largest = cnid;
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
    folder.name = kOrphanFolderName;
    HfspEntry& orphanFolder = entries.emplace(orphan, std::move(folder)).first->second;

    HfspEntry* last = &orphanFolder;
    bool firstFolder = true;
    for (auto& [cnid, entry] : entries) {
        if (cnid == orphan || !IsLinkedCnid(cnid))
            continue;
        if (entry.IsFolder()) {
            entry.parentCNID = orphan;
            entry.nextSibling = firstFolder ? HfspEntry::kNoLink : orphanFolder.firstChild;
            orphanFolder.firstChild = cnid;
            firstFolder = false;
            last = &entry;
        } else {
            entry.nextSibling = last->firstChild;
            last->firstChild = cnid;
        }
    }
}

const HfspEntry* HFSP::Find(UINT32 cnid) const
{
    const auto found = entries.find(cnid);
    return found != entries.end() ? &found->second : nullptr;
}

template <typename Visit>
void HFSP::ForEachChildOf(const HfspEntry& folder, Visit visit) const
{
    BoundedWalk walk(entries.size());
    for (UINT32 cnid = folder.firstChild; IsLinkedCnid(cnid);) {
        const HfspEntry* child = Find(cnid);
        if (child == nullptr || !walk.Visit(cnid))
            break;
        visit(*child);
        cnid = child->nextSibling;
    }
}

std::vector<UINT32> HFSP::ChildEntries(UINT32 cnid) const
{
    std::vector<UINT32> children;
    if (const HfspEntry* folder = Find(cnid))
        ForEachChildOf(*folder, [&](const HfspEntry& child) { children.push_back(child.CNID); });
    return children;
}

std::vector<UINT32> HFSP::RootLevelEntries() const
{
    std::vector<UINT32> level;
    for (const auto& [cnid, entry] : entries) {
        if (entry.parentCNID == kRootCNID)
            level.push_back(cnid);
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
        for (const auto& [cnid, entry] : entries) {
            if (StopRequested())
                break;
            if (entry.parentCNID == kRootCNID) {
                if (throttle.Due()) {
                    status.Format(entry.IsFolder() ? L"found folder at Node %lld" : L"found file at Node %lld",
                                  static_cast<long long>(i));
                    SetStatusText(status);
                }
                InsertTreeItem(entry.name, entry.IsFolder(), rootItem, static_cast<LPARAM>(cnid), false);
            }
            ++i;
        }
    });
    ExpandTreeItem(rootItem);
    return true;
}
