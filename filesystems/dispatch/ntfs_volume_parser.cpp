/*
 * Adapts the ntfs parser to the VolumeParser interface, with each tree item's data being the
 * address of an NtfsEntry in the parser's entries vector. Parse reads the boot sector, then either
 * finds the MFT run (standard mode) or deep-scans for records, then reads the MFT records and
 * builds the tree. The advanced mode is split in two: SearchCandidates lists possible MFT
 * locations, then a later Parse reads from the chosen candidate. Every query method goes through
 * EntryOf, so item data that does not lie within the entries gets an empty or false answer.
 */
#include "ntfs_volume_parser.h"

#include "filesystems/common/bounded_walk.h"
#include "wizard/controls/check_tree_ctrl.h"
#include "imaging/read_write_interface.h"

NtfsVolumeParser::NtfsVolumeParser()
    : VolumeParser(ParserKind::Ntfs), m_owned(std::make_unique<ntfs>()), m_parser(m_owned.get())
{
}

NtfsVolumeParser::NtfsVolumeParser(ntfs& borrowed) : VolumeParser(ParserKind::Ntfs), m_parser(&borrowed) {}

// Returns an empty result when there is no reader. The candidates it lists are what
// ChosenCandidate later picks from in ParseFromCandidate.
CandidateSearchResult NtfsVolumeParser::SearchCandidates(INT64 maxFind, const std::atomic<BYTE>& /*stopAll*/)
{
    CandidateSearchResult result;
    if (m_parser->reader == nullptr)
        return result;
    // The start sector counts 512-byte sectors, so start sector 2048 gives a byte offset of
    // 1048576.
    m_parser->reader->volumeOffset = m_parser->volume.startSector * 512;
    if (m_parser->tree != nullptr)
        m_parser->InsertRootItem();
    m_parser->ReadBootSector();
    m_parser->scanMode = kScanModeAdvancedSearch;
    result.candidates = m_parser->FindMftCandidates(maxFind);
    return result;
}

// The search left the reader on the volume and the boot sector read.
void NtfsVolumeParser::ParseFromCandidate()
{
    m_parser->stopRequested = 0;
    // The tree items hold addresses into the entries, so they are deleted before the entries are
    // cleared.
    if (m_parser->tree != nullptr) {
        m_parser->tree->DeleteAllItems();
        m_parser->InsertRootItem();
    }
    m_parser->FreeNames();
    m_parser->entries.clear();
    m_parser->scanMode = kScanModeAdvanced;
    const CandidateChoice& choice = ChosenCandidate();
    // The value counts 512-byte sectors: 8 gives 4096-byte clusters. A value of zero or less keeps
    // the cluster size already set.
    if (choice.clusterValue > 0)
        m_parser->clusterBytes = static_cast<UINT64>(choice.clusterValue) * 512;
    m_parser->UseMftCandidate(choice.candidate);
    m_parser->ReadMftRecords();
    m_parser->BuildTree();
}

ParseResult NtfsVolumeParser::Parse(ScanMode mode)
{
    ParseResult result;
    if (!StartsParse(mode) || m_parser->reader == nullptr)
        return result;
    // This relies on SearchCandidates having run and a candidate having been chosen, because the
    // boot sector is not read again here.
    if (mode == kScanModeAdvanced) {
        ParseFromCandidate();
        return CompletedParse();
    }
    m_parser->reader->volumeOffset = m_parser->volume.startSector * 512;
    if (m_parser->tree != nullptr)
        m_parser->InsertRootItem();
    m_parser->ReadBootSector();
    m_parser->scanMode = mode;
    // Any mode other than standard is handled by the deep record scan.
    if (mode == kScanModeStandard) {
        m_parser->SetStatusText(L" ParsingBasedOnMFT is going on....");
        m_parser->FindMftRun();
    } else {
        m_parser->SetStatusText(L" scanning for mft entries in deep mode ....");
        m_parser->DeepScanRecords();
    }
    m_parser->ReadMftRecords();
    m_parser->BuildTree();
    return CompletedParse();
}

const NtfsEntry* NtfsVolumeParser::EntryOf(LPARAM data) const
{
    // Item data is a pointer into the entries; anything else leads nowhere.
    const auto* entry = reinterpret_cast<const NtfsEntry*>(data);
    const NtfsEntry* first = m_parser->entries.data();
    // Accepts only an address inside the vector. With 100 entries, an address equal to first + 100
    // is refused.
    if (entry == nullptr || m_parser->entries.empty() || entry < first || entry >= first + m_parser->entries.size())
        return nullptr;
    // Also refuses a record without the file signature, and one whose own index would fall outside
    // the entries.
    if (!entry->HasFileSignature() || entry->self < 0 ||
        static_cast<UINT64>(entry->self) >= m_parser->entries.size())
        return nullptr;
    return entry;
}

bool NtfsVolumeParser::Counts(LPARAM data) const { return EntryOf(data) != nullptr; }

bool NtfsVolumeParser::IsFolder(LPARAM data) const
{
    const NtfsEntry* entry = EntryOf(data);
    return entry != nullptr && entry->kind == 'D';
}

bool NtfsVolumeParser::HasChildren(LPARAM data) const
{
    const NtfsEntry* entry = EntryOf(data);
    // Index 0 marks no child, which matches the child loop in ForEachChild ending at index 0 or
    // below.
    return entry != nullptr && entry->firstChild > 0;
}

EntryFacts NtfsVolumeParser::Facts(LPARAM data)
{
    EntryFacts facts;
    ReadFacts(data, facts);
    return facts;
}

void NtfsVolumeParser::ReadFacts(LPARAM data, EntryFacts& facts)
{
    const NtfsEntry* entry = EntryOf(data);
    if (entry == nullptr) {
        facts = EntryFacts();
        return;
    }
    facts.folder = entry->kind == 'D';
    facts.deleted = entry->IsDeleted();
    facts.name = entry->name;
    // The pointer difference is the entry's index, the same value as its self field.
    facts.size = m_parser->EntryDataSize(entry - m_parser->entries.data());
}

std::vector<ChildItem> NtfsVolumeParser::Children(LPARAM data, bool endAtEmptyName)
{
    return CollectChildren(data, endAtEmptyName);
}

void NtfsVolumeParser::ForEachChild(LPARAM data, bool endAtEmptyName,
                                    const std::function<void(const ChildItem&)>& visit)
{
    const NtfsEntry* folder = EntryOf(data);
    if (folder == nullptr)
        return;
    const UINT64 count = m_parser->entries.size();
    // The walk is bounded by the entry count. A Visit that is refused ends the listing, so a
    // sibling chain that loops back comes to a stop.
    BoundedWalk walk(count);
    // One item for every child: its name's storage is taken again.
    ChildItem item;
    for (INT64 index = folder->firstChild; index > 0; index = m_parser->entries[static_cast<std::size_t>(index)].nextSibling) {
        // A link outside the entries ends the listing.
        if (static_cast<UINT64>(index) >= count || !walk.Visit(static_cast<UINT64>(index)))
            break;
        NtfsEntry& child = m_parser->entries[static_cast<std::size_t>(index)];
        if (endAtEmptyName && child.name.IsEmpty())
            break;
        // The child's address is the form of data that EntryOf accepts.
        item.data = reinterpret_cast<LPARAM>(&child);
        item.name = child.name;
        item.folder = child.kind == 'D';
        item.hasChildren = child.firstChild > 0;
        item.red = child.IsDeleted();
        item.deleted = child.IsDeleted();
        visit(item);
    }
}

FileDetails NtfsVolumeParser::Details(LPARAM data)
{
    const NtfsEntry* entry = EntryOf(data);
    return entry != nullptr ? m_parser->GetFileDetails(entry) : FileDetails();
}

CString NtfsVolumeParser::SizeText(LPARAM data)
{
    const NtfsEntry* entry = EntryOf(data);
    return entry != nullptr ? m_parser->GetSizeText(entry->self) : CString();
}

bool NtfsVolumeParser::SaveFile(LPARAM data, const CString& folder, CString* savedPath)
{
    const NtfsEntry* entry = EntryOf(data);
    if (entry == nullptr)
        return false;
    // The entry is passed as decimal text, for example self 37 becomes "37". savedPath receives
    // whatever outputPath holds after the save.
    m_parser->outputPath = folder + L"/";
    CString indexText;
    indexText.Format(L"%d", static_cast<int>(entry->self));
    const bool saved = m_parser->SaveFile(indexText.GetString());
    if (savedPath != nullptr)
        *savedPath = m_parser->outputPath;
    return saved;
}

// The allocated size from the file name.
INT64 NtfsVolumeParser::SaveSizeBytes(LPARAM data)
{
    const NtfsEntry* entry = EntryOf(data);
    // Yields 0 for data that is not an entry.
    return entry != nullptr ? static_cast<INT64>(entry->allocSize) : 0;
}

// A folder named "." stands for the folder it is in.
bool NtfsVolumeParser::SaveEntersFolder(LPARAM data)
{
    const NtfsEntry* entry = EntryOf(data);
    return entry != nullptr && entry->name != L".";
}

// The bad-cluster file is as large as the volume and holds nothing of the
// user's.
bool NtfsVolumeParser::SaveWritesFile(LPARAM data)
{
    const NtfsEntry* entry = EntryOf(data);
    return entry != nullptr && entry->name != L"$BadClus";
}

// NTFS keeps one recycle bin per user: the pairs lie in the bin's
// sub-folders.
std::vector<LPARAM> NtfsVolumeParser::RecycleFolders(LPARAM bin)
{
    std::vector<LPARAM> folders;
    // Only the folder children of the bin are kept.
    for (const ChildItem& child : Children(bin, false)) {
        if (child.folder)
            folders.push_back(child.data);
    }
    return folders;
}

bool NtfsVolumeParser::HasRecycleName(LPARAM data, const CString& name) const
{
    const NtfsEntry* entry = EntryOf(data);
    // An empty entry name never matches, even when the given name is also empty.
    return entry != nullptr && !entry->name.IsEmpty() && entry->name == name;
}

void NtfsVolumeParser::Rename(LPARAM data, const CString& name)
{
    // EntryOf returns a const pointer, so the write goes through the vector at the entry's self
    // index, which EntryOf has already checked is in range.
    if (const NtfsEntry* entry = EntryOf(data))
        m_parser->entries[static_cast<std::size_t>(entry->self)].name = name;
}
