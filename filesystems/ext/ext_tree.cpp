// From inodes to the tree: names and parents from every directory, the
// map of named inodes with ROOT, the first-child/next-sibling links, and
// the root's children under the tree's root item.
#include "ext2_class.h"

#include "directory_block.h"
#include "ext_name.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/common/status_throttle.h"
#include "filesystems/common/tree_thread.h"
#include "platform/ui/tree_view.h"

#include <algorithm>
#include <climits>
#include <cstring>
#include <functional>
#include <iterator>
#include <queue>
#include <utility>

namespace {

// Directory blocks are read in stretches of up to this many bytes.
constexpr UINT64 kDirectoryReadBytes = 1u << 20;
// Walking this many records takes far less than the throttle's interval:
// the clock is asked once for them.
constexpr std::size_t kRecordsPerClockCheck = 64;

// Entries naming a directory that already has its place are kept, as
// other places for it, up to this many more than there are directories.
constexpr std::size_t kLaterFolderLinksCap = std::size_t{1} << 20;

bool nameIs(const ExtDirectoryEntry& entry, const char* text)
{
    const std::size_t length = std::strlen(text);
    return entry.nameLength == length && std::memcmp(entry.name, text, length) == 0;
}

CString nameText(const char* name) { return ExtNameText(name); }

} // namespace

InodeRecord* ext2Class::recordAt(UINT32 index)
{
    // A directory lists its entries mostly in inode order: the record
    // after the one found before is tried first.
    for (const std::size_t near : {m_lastRecord + 1, m_lastRecord}) {
        if (near < records.size() && records[near].inode == index) {
            m_lastRecord = near;
            return &records[near];
        }
    }
    const auto found = std::lower_bound(records.begin(), records.end(), index,
                                        [](const InodeRecord& record, UINT32 key) { return record.inode < key; });
    if (found != records.end() && found->inode == index) {
        m_lastRecord = static_cast<std::size_t>(found - records.begin());
        return &*found;
    }
    const auto placeholder = m_placeholders.find(index);
    return placeholder != m_placeholders.end() ? &placeholder->second : nullptr;
}

INT32 ext2Class::firstOtherNameKey() const
{
    return std::max(static_cast<INT32>(inodeCount), kRootKey + 1);
}

bool ext2Class::isWalkedFolder(UINT32 index) const
{
    return std::binary_search(m_walkedFolders.begin(), m_walkedFolders.end(), index);
}

void ext2Class::setListedType(InodeRecord& record, BYTE fileType)
{
    if (fileTypeFeature == 0)
        return;
    if (fileType == ext_directory::kDirectory)
        record.mode = kInodeRecordFolderBit;
    else if (fileType == ext_directory::kRegularFile)
        record.mode = kInodeRecordFileBit;
}

void ext2Class::attachCutOffFolders()
{
    // The places of the walked directories: the first entry of each
    // (position i of m_walkedFolders) and the later ones (after them), by
    // the folder that holds them.
    const std::size_t folders = m_walkedFolders.size();
    std::vector<std::pair<INT32, std::size_t>> byParent;
    byParent.reserve(folders + m_laterFolderLinks.size());
    for (std::size_t i = 0; i < folders; ++i) {
        const InodeRecord* record = recordAt(m_walkedFolders[i]);
        if (record != nullptr && record->Parent() != -1)
            byParent.emplace_back(record->Parent(), i);
    }
    for (std::size_t j = 0; j < m_laterFolderLinks.size(); ++j)
        byParent.emplace_back(m_laterFolderLinks[j].parent, folders + j);
    std::sort(byParent.begin(), byParent.end());
    auto positionOf = [&](UINT32 index) {
        return static_cast<std::size_t>(std::lower_bound(m_walkedFolders.begin(), m_walkedFolders.end(), index) -
                                        m_walkedFolders.begin());
    };
    std::vector<bool>& reached = m_reachedFolders;
    reached.assign(folders, false);
    // ROOT's key is no folder's own; a directory under it is ROOT itself.
    if (isWalkedFolder(static_cast<UINT32>(kRootKey)))
        reached[positionOf(static_cast<UINT32>(kRootKey))] = true;
    // The folders whose ".." names each folder, by that folder's key.
    std::sort(m_folderParents.begin(), m_folderParents.end());
    // Later places met from reached folders, the earliest met first; the
    // folders whose ".." names a reached folder.
    std::priority_queue<std::size_t, std::vector<std::size_t>, std::greater<>> later;
    std::vector<FolderParent> byDotDot;
    std::vector<INT32> pending{kRootKey};
    auto reachFrom = [&]() {
        while (!pending.empty()) {
            const INT32 key = pending.back();
            pending.pop_back();
            auto at = std::lower_bound(byParent.begin(), byParent.end(), std::pair<INT32, std::size_t>(key, 0));
            for (; at != byParent.end() && at->first == key; ++at) {
                if (at->second >= folders) {
                    later.push(at->second - folders);
                    continue;
                }
                if (!reached[at->second]) {
                    reached[at->second] = true;
                    pending.push_back(static_cast<INT32>(m_walkedFolders[at->second]));
                }
            }
            auto child = std::lower_bound(m_folderParents.begin(), m_folderParents.end(), FolderParent{key, 0});
            for (; child != m_folderParents.end() && child->parent == key; ++child)
                byDotDot.push_back(*child);
        }
    };
    reachFrom();
    while (true) {
        // A folder its first place leaves cut off from ROOT takes the
        // earliest later place in a reached folder, and what lies below it
        // comes along.
        if (!later.empty()) {
            const FolderLink& link = m_laterFolderLinks[later.top()];
            later.pop();
            const std::size_t position = positionOf(link.child);
            if (reached[position])
                continue;
            reached[position] = true;
            InodeRecord& record = recordFor(link.child);
            record.name = link.name;
            record.SetParent(link.parent);
            setListedType(record, link.fileType);
            pending.push_back(static_cast<INT32>(link.child));
            reachFrom();
            continue;
        }
        // A folder in use that no entry of a reached folder names (the
        // block or the inode that held its entry is damaged) is put where
        // its own ".." says, under its inode number after "#" (the name
        // fsck gives a folder it reconnects), so that it and what lies
        // below it are not lost.
        if (!byDotDot.empty()) {
            const FolderParent place = byDotDot.back();
            byDotDot.pop_back();
            const UINT32 index = place.folder;
            const std::size_t position = positionOf(index);
            if (reached[position])
                continue;
            const std::string name = "#" + std::to_string(static_cast<UINT64>(index) + 1);
            InodeRecord& record = recordFor(index);
            const NameArena::Ref ref = nameBuffers.Copy(reinterpret_cast<const BYTE*>(name.data()), name.size());
            if (ref == NameArena::kNoName)
                continue;
            reached[position] = true;
            record.name = ref;
            record.SetParent(place.parent);
            record.mode = kInodeRecordFolderBit;
            pending.push_back(static_cast<INT32>(index));
            reachFrom();
            continue;
        }
        break;
    }
}

InodeRecord& ext2Class::recordFor(UINT32 index)
{
    if (InodeRecord* record = recordAt(index))
        return *record;
    // No inode read for it: a record without an inode, so that its name
    // still shows.
    InodeRecord& placeholder = m_placeholders[index];
    placeholder.inode = index;
    return placeholder;
}

UINT64 ext2Class::fileBlocksOf(UINT64 size, bool extents) const
{
    const UINT64 most = extents ? MaxExtentFileBlocks() : MaxBlockListFileBlocks(blockBytes);
    const UINT64 blocks = size / blockBytes + (size % blockBytes != 0 ? 1 : 0);
    return std::min(blocks, most);
}

bool ext2Class::plausibleEntry(const ExtDirectoryEntry& entry)
{
    if (entry.inode == 0 || entry.inode > inodeCount)
        return false;
    const InodeRecord* record = recordAt(entry.inode - 1);
    if (record == nullptr || !record->HasInode())
        return false;
    if (fileTypeFeature == 0)
        return true;
    // The entry's type, where it names one the record tells apart.
    switch (entry.fileType) {
    case ext_directory::kRegularFile: return (record->mode & kInodeRecordFileBit) != 0;
    case ext_directory::kDirectory: return (record->mode & kInodeRecordFolderBit) != 0;
    default: return entry.fileType <= ext_directory::kLastFileType;
    }
}

bool ext2Class::walkDirectoryBytes(const ByteView& bytes, INT32 current, bool folderStart)
{
    // "." and ".." are the first two entries of the folder's first block,
    // by position; an entry of either name anywhere else is an ordinary one.
    std::size_t position = 0;
    bool whole = true;
    const bool chainWhole = ForEachDirectoryEntry(bytes, fileTypeFeature != 0, [&](const ExtDirectoryEntry& entry) {
        const std::size_t at = position++;
        const UINT32 n = entry.inode;
        // A deleted entry names inode 0; one naming an inode past the
        // volume's is damaged: its file is lost to the listing. Neither is
        // listed, and the entries after them are read on.
        if (n > inodeCount)
            whole = false;
        if (n == 0 || n > inodeCount)
            return true;
        const UINT32 index = n - 1;
        // A name the arena has no room for is not kept, nor the place it
        // would give.
        const auto copyName = [&] { return nameBuffers.Copy(entry.name, entry.nameLength); };
        // A walked directory takes its type from the entry that places it.
        const bool folder = isWalkedFolder(index);
        if (!folder)
            setListedType(recordFor(index), entry.fileType);
        if (folderStart && at == 0 && nameIs(entry, ".")) {
            // The root's own entry is shown under ROOT as ".".
            if (current == kRootKey && n == static_cast<UINT32>(kRootKey)) {
                const NameArena::Ref name = copyName();
                if (name != NameArena::kNoName) {
                    InodeRecord& root = recordFor(index);
                    root.name = name;
                    root.SetParent(kRootKey);
                }
            }
            return true;
        }
        if (folderStart && at == 1 && nameIs(entry, "..")) {
            m_dotDot = n;
            return true;
        }
        // A folder is no entry of its own.
        const INT32 self = current == kRootKey ? kRootKey - 1 : current;
        if (static_cast<INT32>(index) == self)
            return true;
        if (folder) {
            // The root stays ROOT's; a directory keeps its first entry.
            if (index == static_cast<UINT32>(kRootKey - 1))
                return true;
            InodeRecord& record = recordFor(index);
            if (record.Parent() == -1) {
                record.name = copyName();
                if (record.name != NameArena::kNoName) {
                    record.SetParent(current);
                    setListedType(record, entry.fileType);
                }
            } else if (m_laterFolderLinks.size() < m_walkedFolders.size() + kLaterFolderLinksCap) {
                const NameArena::Ref name = copyName();
                if (name != NameArena::kNoName)
                    m_laterFolderLinks.push_back(FolderLink{index, current, name, entry.fileType});
            }
            return true;
        }
        // A file's first name is its record's; each later one (a hard link)
        // is kept for a record of its own. ROOT's key is no file's.
        InodeRecord& record = recordFor(index);
        if (record.Parent() == -1) {
            record.name = copyName();
            if (record.name != NameArena::kNoName)
                record.SetParent(current);
        } else if (index != static_cast<UINT32>(kRootKey) &&
                   m_otherNames.size() < static_cast<std::size_t>(INT32_MAX - firstOtherNameKey())) {
            const NameArena::Ref name = copyName();
            if (name != NameArena::kNoName)
                m_otherNames.push_back(OtherName{index, current, name});
        }
        return true;
    }, [this](const ExtDirectoryEntry& entry) { return plausibleEntry(entry); });
    return whole && chainWhole;
}

void ext2Class::walkDirectory(const PendingDirectory& directory)
{
    // Entries belong to the directory being read (the root's to ROOT).
    const INT32 current =
        directory.index + 1 == static_cast<UINT32>(kRootKey) ? kRootKey : static_cast<INT32>(directory.index);
    const ExtInode inode(ByteView(directory.inode.data(), directory.inode.size()));
    m_dotDot = 0;
    bool whole = true;
    if (inode.HasInlineData()) {
        // The block area after the parent's number, then what did not fit
        // there; neither holds "." or "..".
        m_dotDot = inode.BlockArea().le32(0);
        whole &= walkDirectoryBytes(
            inode.BlockArea().sub(ext_directory::kInlineParentBytes, ext_inode::kBlockAreaBytes), current, false);
        whole &= walkDirectoryBytes(inode.InlineDataAttribute(), current, false);
    } else {
        const UINT64 fileBlocks = fileBlocksOf(inode.Size(), inode.HasExtents());
        // The pass's one set of blocks met keeps nodes and indirect blocks
        // that several directories name from being read again.
        ExtFileMap map = inode.HasExtents() ? MapExtentTree(inode.BlockArea(), m_blocks, fileBlocks, m_walkedBlocks.get())
                                            : MapBlockList(inode.BlockArea(), m_blocks, fileBlocks, m_walkedBlocks.get());
        // A node or indirect block that cannot be followed hides the
        // blocks below it; one met before (another directory's) does not.
        whole = !map.damaged || map.fault == ExtFault::ExtentLoop || map.fault == ExtFault::IndirectLoop;
        blockList = std::move(map.runs);
        const UINT64 perRead = std::max<UINT64>(1, kDirectoryReadBytes / blockBytes);
        for (const MappedRun& run : blockList) {
            if (run.sparse)
                continue;
            for (UINT64 b = 0; b < run.count;) {
                // Only the blocks no directory claimed before are read, in
                // stretches.
                if (!m_walkedBlocks->Visit(run.lcn + b)) {
                    ++b;
                    continue;
                }
                const UINT64 first = b++;
                while (b < run.count && b - first < perRead && m_walkedBlocks->Visit(run.lcn + b))
                    ++b;
                const UINT64 piece = b - first;
                m_ioBuffer.resize(static_cast<std::size_t>(piece * blockBytes));
                // A block that cannot be read is zeros, whose first entry
                // ends its walk at once.
                whole &= m_blocks.ReadBlocks(run.lcn + first, piece, m_ioBuffer.data());
                for (UINT64 i = 0; i < piece; ++i)
                    whole &= walkDirectoryBytes(ByteView(m_ioBuffer.data() + i * blockBytes, blockBytes), current,
                                                run.vcn + first + i == 0);
            }
        }
        blockList.clear();
    }
    if (!whole)
        m_cutKeys.push_back(current);
    // Where its ".." puts a folder in use, should no entry name it.
    if (inode.IsLive() && m_dotDot != 0 && m_dotDot <= inodeCount && m_dotDot - 1 != directory.index &&
        current != kRootKey) {
        const INT32 parent = m_dotDot == static_cast<UINT32>(kRootKey) ? kRootKey : static_cast<INT32>(m_dotDot - 1);
        m_folderParents.push_back(FolderParent{parent, directory.index});
    }
}

bool ext2Class::ParseDirectories()
{
    const UINT32 count = inodeCount;
    m_walkedBlocks = std::make_unique<BoundedWalk>(m_blockCount);
    m_walkedFolders.clear();
    m_walkedFolders.reserve(m_directories.size());
    for (const PendingDirectory& directory : m_directories)
        m_walkedFolders.push_back(directory.index);
    std::sort(m_walkedFolders.begin(), m_walkedFolders.end());
    m_walkedFolders.erase(std::unique(m_walkedFolders.begin(), m_walkedFolders.end()), m_walkedFolders.end());
    m_laterFolderLinks.clear();
    m_otherNames.clear();
    m_folderParents.clear();
    m_cutKeys.clear();
    ReportProgressRange(count);
    StatusThrottle throttle;
    for (const PendingDirectory& directory : m_directories) {
        if (StopRequested()) {
            stopRequested = 0;
            break;
        }
        if (throttle.Due()) {
            CString status;
            status.Format(L"parsing inode entry %d  of %d ", static_cast<int>(directory.index + 1),
                          static_cast<int>(count));
            SetStatusText(status);
            ReportProgressPosition(directory.index + 1);
        }
        walkDirectory(directory);
    }
    attachCutOffFolders();
    // A root that is no directory in use (its inode damaged) lists
    // nothing of its own; what is listed under ROOT is found otherwise.
    if (!isWalkedFolder(static_cast<UINT32>(kRootKey - 1)))
        m_cutKeys.push_back(kRootKey);
    std::vector<FolderLink>().swap(m_laterFolderLinks);
    std::vector<FolderParent>().swap(m_folderParents);
    m_directories.clear();
    m_directories.shrink_to_fit();
    m_walkedBlocks.reset();
    m_ioBuffer.clear();
    m_ioBuffer.shrink_to_fit();
    CString status;
    status.Format(L"parsed inode entry %d  of %d ", static_cast<int>(count), static_cast<int>(count));
    SetStatusText(status);
    ReportProgressPosition(count);
    return count != 0;
}

bool ext2Class::BuildInodeMap()
{
    SetStatusText(L"clearing vector....");
    // The records are in key order; the few placeholders are put among
    // them, and ROOT takes key 2 whatever had it.
    // Done in the records' own storage: a copy of 100,000 records costs
    // more in fresh pages than the whole walk.
    std::vector<InodeRecord> named = std::move(records);
    std::erase_if(named, [](const InodeRecord& record) { return record.name == NameArena::kNoName; });
    const auto byKey = [](const InodeRecord& a, const InodeRecord& b) { return a.inode < b.inode; };
    const std::size_t fromTables = named.size();
    for (const auto& [index, record] : m_placeholders) {
        if (record.name != NameArena::kNoName)
            named.push_back(record);
    }
    if (named.size() != fromTables) {
        std::sort(named.begin() + static_cast<std::ptrdiff_t>(fromTables), named.end(), byKey);
        std::inplace_merge(named.begin(), named.begin() + static_cast<std::ptrdiff_t>(fromTables), named.end(), byKey);
    }
    collectUnreadFolders(named);
    InodeRecord root;
    root.name = kRootName;
    root.inode = static_cast<UINT32>(kRootKey);
    root.mode = kInodeRecordFolderBit;
    const auto at = std::lower_bound(named.begin(), named.end(), root, byKey);
    if (at != named.end() && at->inode == root.inode)
        *at = root;
    else
        named.insert(at, root);
    // A file's further names go after the others, under keys of their own:
    // copies of its record (its inode, type and size), each with its own
    // name and folder.
    const std::size_t inodes = named.size();
    if (!m_otherNames.empty()) {
        if (!std::is_sorted(named.begin(), named.end(), byKey))
            std::stable_sort(named.begin(), named.end(), byKey);
        named.reserve(inodes + m_otherNames.size());
        const auto end = named.begin() + static_cast<std::ptrdiff_t>(inodes);
        for (const OtherName& other : m_otherNames) {
            // Of records with one key the map keeps the last.
            InodeRecord key;
            key.inode = other.index;
            const auto after = std::upper_bound(named.begin(), end, key, byKey);
            if (after == named.begin() || std::prev(after)->inode != other.index)
                continue;
            InodeRecord record = *std::prev(after);
            record.name = other.name;
            record.SetParent(other.parent);
            record.firstChild = -1;
            named.push_back(record);
        }
    }
    std::vector<OtherName>().swap(m_otherNames);
    const std::size_t otherNames = named.size() - inodes;
    inodeMap.Assign(std::move(named), otherNames, firstOtherNameKey());
    std::vector<InodeRecord>().swap(records);
    m_placeholders.clear();
    noteCutFolders();
    return true;
}

bool ext2Class::reachedKey(INT32 key) const
{
    if (key == kRootKey)
        return true;
    if (key < 0)
        return false;
    const auto at = std::lower_bound(m_walkedFolders.begin(), m_walkedFolders.end(), static_cast<UINT32>(key));
    return at != m_walkedFolders.end() && *at == static_cast<UINT32>(key) &&
           m_reachedFolders[static_cast<std::size_t>(at - m_walkedFolders.begin())];
}

void ext2Class::collectUnreadFolders(const std::vector<InodeRecord>& named)
{
    // A folder in the tree whose directory was not read (its inode could
    // not be read, or is no directory in use) lists nothing of its own.
    for (const InodeRecord& record : named) {
        if ((record.mode & kInodeRecordFolderBit) != 0 && static_cast<INT32>(record.inode) != kRootKey &&
            !isWalkedFolder(record.inode) && reachedKey(record.Parent()))
            m_cutKeys.push_back(static_cast<INT32>(record.inode));
    }
}

void ext2Class::noteCutFolders()
{
    // Only folders in the tree are named: those reached from ROOT, by the
    // records their items carry (which stay put from here on).
    std::sort(m_cutKeys.begin(), m_cutKeys.end());
    m_cutKeys.erase(std::unique(m_cutKeys.begin(), m_cutKeys.end()), m_cutKeys.end());
    for (const INT32 key : m_cutKeys) {
        if (key == kRootKey) {
            NoteRootNotListedWhole();
            continue;
        }
        if (isWalkedFolder(static_cast<UINT32>(key)) && !reachedKey(key))
            continue;
        if (const InodeRecord* record = inodeMap.Find(key))
            NoteFolderNotListedWhole(reinterpret_cast<LPARAM>(record));
    }
    std::vector<INT32>().swap(m_cutKeys);
    std::vector<UINT32>().swap(m_walkedFolders);
    std::vector<bool>().swap(m_reachedFolders);
}

bool ext2Class::LinkEntries()
{
    SetStatusText(L"Maintaining Parent Child....");
    const std::size_t count = inodeMap.size();
    ReportProgressRange(count);
    StatusThrottle throttle;
    std::size_t c = 0;
    for (InodeRecord& record : inodeMap) {
        if (StopRequested())
            break;
        const INT32 key = inodeMap.KeyAt(c);
        if (c % kRecordsPerClockCheck == 0 && throttle.Due()) {
            CString status;
            status.Format(L"Maintaining Parent Child for record %d of %d....", static_cast<int>(c),
                          static_cast<int>(count));
            SetStatusText(status);
            ReportProgressPosition(c + 1);
        }
        ++c;
        // The record's folder, read before its field takes the next
        // sibling's key (none unless it is linked).
        const INT32 folder = record.Parent();
        record.SetNextSibling(-1);
        if (folder < 1)
            continue;
        InodeRecord* parent = inodeMap.Find(folder);
        if (parent == nullptr || folder == key)
            continue;
        // Put at the head of the parent's chain: no walk to its end. The
        // chain comes out as the walk to the end gave it: the first child
        // linked (the lowest key) last, the others in descending key order
        // before it.
        record.SetNextSibling(parent->firstChild);
        parent->firstChild = key;
    }
    // Records a stop left unlinked are in no chain and lead to none.
    for (auto rest = inodeMap.begin() + static_cast<std::ptrdiff_t>(c); rest != inodeMap.end(); ++rest)
        rest->SetNextSibling(-1);
    return true;
}

const InodeRecord* ext2Class::MapRecord(INT32 key) const
{
    return inodeMap.Find(key);
}

void ext2Class::FillTree()
{
    SetStatusText(L"filling root entries in  tree....");
    const InodeRecord* root = inodeMap.Find(kRootKey);
    if (root == nullptr)
        return;
    rootItem = InsertTreeItem(nameText(NameOf(*root)), true, TVI_ROOT, reinterpret_cast<LPARAM>(root), false);
    // The root level goes in with one visit to the tree's thread, not one
    // per item.
    RunOnTreeThread([&] {
        BoundedWalk walk(inodeMap.size());
        for (INT32 key = root->firstChild; key > 0;) {
            const InodeRecord* child = inodeMap.Find(key);
            if (child == nullptr || !walk.Visit(static_cast<UINT64>(key)))
                break;
            key = child->NextSibling();
            if (child->name == NameArena::kNoName)
                continue;
            const LPARAM data = reinterpret_cast<LPARAM>(child);
            if ((child->mode & kInodeRecordFolderBit) != 0)
                InsertTreeItem(nameText(NameOf(*child)), true, rootItem, data, false);
            else if ((child->mode & kInodeRecordFileBit) != 0)
                InsertTreeItem(nameText(NameOf(*child)), false, rootItem, data, false);
        }
    });
    ExpandTreeItem(rootItem);
}
