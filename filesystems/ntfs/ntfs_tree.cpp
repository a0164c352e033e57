// From entries to the tree: linking each entry under its parent directory,
// ORPHAN_ENTRY for what cannot be placed, and the root directory's
// children under the tree's root item.
#include "ntfs.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/common/status_throttle.h"
#include "filesystems/common/tree_thread.h"

#include <algorithm>
#include <unordered_map>

namespace {

// Deep mode hangs at most this many directories under ORPHAN_ENTRY.
constexpr UINT64 kDeepModeDirectoryLimit = 100001;
// Going over this many entries takes far less than the throttle's
// interval: the clock is asked once for them.
constexpr std::size_t kRecordsPerClockCheck = 64;
// The root folder's record number.
constexpr UINT64 kRootRecordNumber = 5;

} // namespace

bool ntfs::InsertRootItem()
{
    rootItem = InsertRootTreeItem();
    return true;
}

int ntfs::FreeNames()
{
    for (NtfsEntry& entry : entries)
        entry.name.Empty();
    return 1;
}

void ntfs::AddChildToParent(INT64 index, INT64 parentIndex)
{
    // Index 0 means "none" in the links, so entry 0 is never a child.
    if (index < 1 || !CheckedIndex(index) || !CheckedIndex(parentIndex) || index == parentIndex)
        return;
    NtfsEntry& parent = entries[static_cast<std::size_t>(parentIndex)];
    // A checked index fits the links (see NtfsEntry::kMostEntries).
    const auto child = static_cast<INT32>(index);
    if (parent.firstChild <= 0)
        parent.firstChild = child;
    else
        entries[static_cast<std::size_t>(parent.lastChild)].nextSibling = child;
    parent.lastChild = child;
    entries[static_cast<std::size_t>(index)].nextSibling = 0;
}

void ntfs::BuildTree()
{
    AttachVolume();
    // Entries parsed: all of them, unless the MFT's are parsed here and a
    // stop ends that early.
    std::size_t parsed = entries.size();
    if (mftReady == 1 && StopRequested())
        parsed = 0;
    if (mftReady == 1 && !StopRequested() && !entries.empty()) {
        const std::size_t count = entries.size();
        ReportProgressRange(count);
        StatusThrottle throttle;
        auto show = [this](std::size_t i) {
            CString status;
            status.Format(L"parsing MFT entry %d...", static_cast<int>(i));
            SetStatusText(status);
            ReportProgressPosition(i);
        };
        std::size_t shownAt = count;
        std::size_t i = 0;
        for (; i < count; ++i) {
            // The clock is asked every so many records, not for each.
            if (i % kRecordsPerClockCheck == 0 && throttle.Due()) {
                show(i);
                shownAt = i;
            }
            ParseRecordAt(entries[i].recordPos, static_cast<INT64>(i));
            if (StopRequested())
                break;
        }
        parsed = std::min(i + 1, count);
        // The last value is always shown.
        const std::size_t last = i < count ? i : count - 1;
        if (shownAt != last)
            show(last);
        // Every record is read: the window's memory serves what follows.
        m_recordWindow.Release();
    }

    StandInForLostRoot(parsed);

    NtfsEntry orphan;
    orphan.sig = {'F', 'I', 'L', 'E'};
    orphan.name = L"ORPHAN_ENTRY";
    orphan.kind = 'D';
    orphan.self = static_cast<INT32>(entries.size());
    orphanIndex = orphan.self;
    entries.push_back(std::move(orphan));

    rootIndex = static_cast<INT64>(entries.size());
    for (std::size_t i = 0; i < static_cast<std::size_t>(orphanIndex); ++i) {
        if (entries[i].named && entries[i].name == L".") {
            rootIndex = static_cast<INT64>(i);
            break;
        }
    }
    const bool haveRoot = rootIndex < orphanIndex;
    if (haveRoot) {
        NtfsEntry& orphanEntry = entries[static_cast<std::size_t>(orphanIndex)];
        orphanEntry.parent = rootIndex;
        orphanEntry.nextSibling = 0;
        orphanEntry.recordFlags = 1;
    }
    if (scanMode != kScanModeDeep)
        LinkParsedEntries();
    // ORPHAN_ENTRY is the root directory's last child.
    if (haveRoot)
        AddChildToParent(orphanIndex, rootIndex);
    LinkOrphans();
    FillTree();
}

void ntfs::StandInForLostRoot(std::size_t parsed)
{
    bool named = false;
    for (const NtfsEntry& entry : entries) {
        if (entry.named && entry.name == L".")
            return;
        named = named || (entry.named && !entry.extension && entry.parent == static_cast<INT64>(kRootRecordNumber));
    }
    // Without a root record nothing could be listed; the records that
    // name it as their parent still hold the root's listing.
    if (!named)
        return;
    NtfsEntry* root = nullptr;
    if (m_entriesFollowMft) {
        // Record 5 is the root's place in the MFT; a record there that
        // names a file of its own, or that a stop left unread, is left as
        // it is.
        if (parsed <= kRootRecordNumber || entries[kRootRecordNumber].named)
            return;
        root = &entries[kRootRecordNumber];
    } else {
        for (const NtfsEntry& entry : entries) {
            if (entry.named && entry.hasRecordNumber && entry.recordNumber == kRootRecordNumber)
                return;
        }
        const INT64 index = AppendEntry(0);
        if (index < 0)
            return;
        root = &entries[static_cast<std::size_t>(index)];
    }
    root->sig = {'F', 'I', 'L', 'E'};
    root->name = L".";
    root->named = true;
    root->kind = 'D';
    root->recordFlags = ntfs_layout::kRecordInUse;
    root->parent = static_cast<INT64>(kRootRecordNumber);
    root->hasRecordNumber = true;
    root->recordNumber = kRootRecordNumber;
    root->extension = false;
    root->dataSizeKnown = true;
    root->dataSize = 0;
}

void ntfs::LinkParsedEntries()
{
    const auto count = static_cast<std::size_t>(orphanIndex);
    // Parents are record numbers; in the MFT's order they are indices,
    // after a scan they are found by the number each record gives itself.
    std::unordered_map<UINT64, INT64> byRecordNumber;
    if (!m_entriesFollowMft) {
        for (std::size_t i = 0; i < count; ++i) {
            if (entries[i].hasRecordNumber)
                byRecordNumber.emplace(entries[i].recordNumber, static_cast<INT64>(i));
        }
    }
    auto parentIndexOf = [&](const NtfsEntry& entry) -> INT64 {
        if (entry.parent < 0)
            return -1;
        if (m_entriesFollowMft)
            return entry.parent < static_cast<INT64>(count) ? entry.parent : -1;
        const auto found = byRecordNumber.find(static_cast<UINT64>(entry.parent));
        return found != byRecordNumber.end() ? found->second : -1;
    };

    // An entry goes under its parent only when the parent is another
    // record, a directory, and in use; otherwise under ORPHAN_ENTRY.
    std::vector<INT64> parentOf(count, -1);
    for (std::size_t i = 1; i < count; ++i) {
        NtfsEntry& entry = entries[i];
        if (!entry.named || static_cast<INT64>(i) == rootIndex)
            continue;
        const INT64 p = parentIndexOf(entry);
        const bool valid = p >= 0 && p != static_cast<INT64>(i) && entries[static_cast<std::size_t>(p)].kind == 'D' &&
                           !entries[static_cast<std::size_t>(p)].IsDeleted() &&
                           entries[static_cast<std::size_t>(p)].HasFileSignature();
        if (valid)
            parentOf[i] = p;
        else
            entry.orphan = 1;
    }

    // Every chain of parents must end at the root or at an orphan: a
    // cycle of directories is cut where it closes, and the entry there goes
    // under ORPHAN_ENTRY.
    std::vector<char> settled(count, 0);
    std::vector<std::size_t> path;
    for (std::size_t i = 0; i < count; ++i) {
        if (settled[i] || parentOf[i] < 0)
            continue;
        // Under a settled parent the chain is known to end well.
        if (settled[static_cast<std::size_t>(parentOf[i])]) {
            settled[i] = 1;
            continue;
        }
        BoundedWalk walk(count + 1);
        path.clear();
        std::size_t at = i;
        for (;;) {
            if (settled[at])
                break;
            if (!walk.Visit(at)) {
                // `at` is on the path already: the last entry stepped from
                // closes the cycle.
                const std::size_t closing = path.back();
                parentOf[closing] = -1;
                entries[closing].orphan = 1;
                break;
            }
            path.push_back(at);
            if (parentOf[at] < 0)
                break;
            at = static_cast<std::size_t>(parentOf[at]);
        }
        for (std::size_t step : path)
            settled[step] = 1;
    }

    for (std::size_t i = 1; i < count; ++i) {
        if (parentOf[i] >= 0)
            AddChildToParent(static_cast<INT64>(i), parentOf[i]);
    }
}

int ntfs::LinkOrphans()
{
    ReportProgressRange(entries.size());
    if (!CheckedIndex(orphanIndex))
        return 1;
    StatusThrottle throttle;
    auto orphanEntry = [this]() -> NtfsEntry& { return entries[static_cast<std::size_t>(orphanIndex)]; };
    if (scanMode == kScanModeDeep) {
        UINT64 directories = 0;
        INT64 lastDirectory = -1;
        for (std::size_t i = 0; i < entries.size(); ++i) {
            if (i % kRecordsPerClockCheck == 0 && throttle.Due())
                ReportProgressPosition(i);
            const auto index = static_cast<INT32>(i);
            // Entry 0 can be no one's child (0 ends a chain): the deep scan
            // keeps that slot empty.
            if (index == 0 || index == orphanIndex || index == rootIndex)
                continue;
            NtfsEntry& entry = entries[i];
            entry.firstChild = 0;
            entry.parent = 0;
            entry.nextSibling = 0;
            if ((entry.kind == 'D' && directories < kDeepModeDirectoryLimit) || lastDirectory < 0) {
                // Directories, and files found before the first directory,
                // go at the head of ORPHAN_ENTRY's children.
                const INT32 head = orphanEntry().firstChild;
                entry.parent = orphanIndex;
                entry.nextSibling = head > 0 ? head : -1;
                orphanEntry().firstChild = index;
                if (entry.kind == 'D' && directories < kDeepModeDirectoryLimit) {
                    lastDirectory = index;
                    ++directories;
                }
            } else {
                // Other files go at the head of the last directory's children.
                NtfsEntry& directory = entries[static_cast<std::size_t>(lastDirectory)];
                entry.parent = lastDirectory;
                entry.nextSibling = directory.firstChild;
                directory.firstChild = index;
            }
        }
        ReportProgressPosition(entries.size());
        return 1;
    }
    for (std::size_t i = 0; i < entries.size(); ++i) {
        if (i % kRecordsPerClockCheck == 0 && throttle.Due())
            ReportProgressPosition(i);
        const auto index = static_cast<INT32>(i);
        NtfsEntry& entry = entries[i];
        if (entry.orphan != 1 || index == orphanIndex)
            continue;
        // The entry linked last comes first.
        const INT32 head = orphanEntry().firstChild;
        entry.parent = orphanIndex;
        entry.nextSibling = head > 0 ? head : -1;
        orphanEntry().firstChild = index;
    }
    ReportProgressPosition(entries.size());
    return 1;
}

std::vector<INT64> ntfs::ChildEntries(INT64 index) const
{
    std::vector<INT64> children;
    if (!CheckedIndex(index))
        return children;
    BoundedWalk walk(entries.size());
    for (INT64 child = entries[static_cast<std::size_t>(index)].firstChild; child > 0 && CheckedIndex(child);
         child = entries[static_cast<std::size_t>(child)].nextSibling) {
        if (!walk.Visit(static_cast<UINT64>(child)))
            break;
        children.push_back(child);
    }
    return children;
}

std::vector<INT64> ntfs::RootLevelEntries() const
{
    std::vector<INT64> items;
    if (!CheckedIndex(rootIndex))
        return items;
    if (scanMode != kScanModeDeep)
        items = ChildEntries(rootIndex);
    bool orphanShown = false;
    for (INT64 item : items)
        orphanShown = orphanShown || item == orphanIndex;
    if (!orphanShown && CheckedIndex(orphanIndex))
        items.push_back(orphanIndex);
    return items;
}

bool ntfs::FillTree()
{
    if (!CheckedIndex(rootIndex)) {
        // Nothing could be listed: the tree stays empty, and says so
        // (unless a stop asked for no more).
        if (!StopRequested())
            NoteRootNotListedWhole();
        return false;
    }
    const std::vector<INT64> level = RootLevelEntries();
    // The root level goes in with one visit to the tree's thread, not one
    // per item.
    RunOnTreeThread([&] {
        for (INT64 index : level) {
            NtfsEntry& entry = entries[static_cast<std::size_t>(index)];
            InsertTreeItem(entry.name, entry.kind == 'D', rootItem, reinterpret_cast<LPARAM>(&entry),
                           entry.IsDeleted());
        }
    });
    ExpandTreeItem(rootItem);
    return true;
}
