/*
 * Puts an exFAT parser, owned or borrowed, behind the pages' parser interface. SearchCandidates
 * fills the parser's table and heap candidate lists, and an advanced Parse picks from them by the
 * chosen indexes; a standard Parse reads the boot sector and walks the volume from its root
 * directory. Tree item data are pointers into the parser's entries. Every query checks them with
 * EntryOf, and Rename goes back through a record's own index to change its name.
 */
#include "exfat_volume_parser.h"
#include "unlisted_folders.h"

#include "filesystems/common/bounded_walk.h"
#include "wizard/controls/check_tree_ctrl.h"

#include <algorithm>

namespace {

// The box of a boot sector that cannot be read.
constexpr EditionText kUnreadableBootSector{L"cant read file", L"cannot read file"};

} // namespace

// m_parser points at the object m_owned holds; this depends on m_owned being initialised first,
// which its earlier declaration ensures.
ExFatVolumeParser::ExFatVolumeParser()
    : VolumeParser(ParserKind::ExFat), m_owned(std::make_unique<Fat64Class>()), m_parser(m_owned.get())
{
}

// m_owned stays empty, so the borrowed parser must outlive this object.
ExFatVolumeParser::ExFatVolumeParser(Fat64Class& borrowed) : VolumeParser(ParserKind::ExFat), m_parser(&borrowed) {}

CandidateSearchResult ExFatVolumeParser::SearchCandidates(INT64 maxFind, const std::atomic<BYTE>& stopAll)
{
    CandidateSearchResult result;
    Fat64Class& parser = *m_parser;
    // Without a reader the result stays empty, with no candidates and no boot value.
    if (parser.reader == nullptr)
        return result;
    parser.InitVolume(parser.reader);
    parser.unreadableBootSectorBox = kUnreadableBootSector.Get();
    parser.volumeBytes = VolumeSizeFromText(parser.volume.sizeText);
    const bool bootSectorRead = parser.ReadBootSector();
    if (bootSectorRead) {
        result.hasBootClusterValue = true;
        result.bootClusterValue = parser.clusterShift;
    }
    // The searches read the volume by the size its text gives.
    parser.volumeBytes = VolumeSizeFromText(parser.volume.sizeText);
    // The table count is taken here; the heap count waits for the reordered list below.
    result.candidates = static_cast<INT64>(parser.FindFatCandidates(maxFind).size());
    parser.FindHeapCandidates(maxFind);
    // The cluster size the page offers first: the boot sector's, else
    // each of the page's own.
    std::vector<BYTE> shifts;
    if (bootSectorRead)
        shifts.push_back(parser.clusterShift);
    else
        for (int value : Row().candidates.clusterValues) {
            // A shift is kept in a BYTE, so only values 1 to 255 are offered; 0 or 300, for
            // example, are dropped.
            if (value > 0 && value < 256)
                shifts.push_back(static_cast<BYTE>(value));
        }
    // A stop is checked before and after the folder-heap search. Once stopped, the result is
    // marked abandoned and keeps its table count, while its heap count stays 0.
    if (stopAll.load() == 0)
        parser.FindFolderHeapStarts(maxFind, shifts);
    if (stopAll.load() != 0) {
        result.abandoned = true;
        return result;
    }
    // The reordered list replaces the parser's heap candidates, and the count below is taken from
    // it, so list indexes match what ParseFromCandidates picks.
    parser.heapCandidates =
        parser.ConfirmedHeapStartsFirst(parser.OfferedHeapCandidates(bootSectorRead), maxFind, shifts);
    if (stopAll.load() != 0) {
        result.abandoned = true;
        return result;
    }
    result.heapCandidates = static_cast<INT64>(parser.heapCandidates.size());
    return result;
}

// From the chosen table and heap candidates; the heap candidate beside the
// table candidate when no heap was chosen.
void ExFatVolumeParser::ParseFromCandidates()
{
    Fat64Class& parser = *m_parser;
    const CandidateChoice& choice = ChosenCandidate();
    // An index outside the list gives offset 0.
    auto pick = [](const std::vector<UINT64>& list, INT64 index) -> UINT64 {
        return index >= 0 && static_cast<std::size_t>(index) < list.size() ? list[static_cast<std::size_t>(index)] : 0;
    };
    const UINT64 table = pick(parser.fatCandidates, choice.candidate);
    // With candidate 2 and no heap chosen, the third heap candidate is used, or 0 when there are
    // fewer than three.
    const UINT64 heap = pick(parser.heapCandidates, choice.heap >= 0 ? choice.heap : choice.candidate);
    if (parser.tree != nullptr)
        parser.tree->DeleteAllItems();
    // The cluster value is clamped to fit a BYTE: 300 becomes 255 and -1 becomes 0.
    parser.ParseAdvanced(table, heap, static_cast<BYTE>(std::clamp(choice.clusterValue, 0, 255)));
}

ParseResult ExFatVolumeParser::Parse(ScanMode mode)
{
    if (!StartsParse(mode))
        return ParseResult();
    // An advanced parse uses the chosen candidates in place of reading the boot sector.
    if (mode == kScanModeAdvanced) {
        ParseFromCandidates();
        NoteCutFolders(Frame(), m_parser->entries);
        return CompletedParse();
    }
    Fat64Class& parser = *m_parser;
    parser.InitVolume(parser.reader);
    parser.unreadableBootSectorBox = kUnreadableBootSector.Get();
    // An unreadable boot sector refuses the volume, while an unreadable root cluster counts as a
    // failed parse.
    if (!parser.ReadBootSector())
        return CompletedParse(ParseOutcome::Refused);
    if (!parser.ReadRootCluster())
        return CompletedParse(ParseOutcome::Failed);
    parser.SetStatusText(L"processing file and directory entries...");
    parser.SetStatusText(L"Finding Fat64 File And Directory entries recursively....");
    // The entries are walked, then linked, then put into the tree; NoteCutFolders runs only once
    // the entries are complete.
    parser.WalkRootDirectory();
    parser.LinkEntries();
    parser.SetStatusText(L"creating tree Structure...");
    parser.FillTree();
    NoteCutFolders(Frame(), parser.entries);
    return CompletedParse();
}

const ExFatEntry* ExFatVolumeParser::EntryOf(LPARAM data) const
{
    // Item data is a pointer to a record; anything else leads nowhere.
    const auto* entry = reinterpret_cast<const ExFatEntry*>(data);
    const std::vector<ExFatEntry>& entries = m_parser->entries;
    // A pointer outside the entries' storage, or any pointer while there are none, is rejected.
    if (entry == nullptr || entries.empty() || entry < entries.data() || entry >= entries.data() + entries.size())
        return nullptr;
    // A pointer that lies inside the storage but not at a record's start fails this test, because
    // its computed index does not match the record's self.
    return static_cast<std::size_t>(entry - entries.data()) == entry->self ? entry : nullptr;
}

bool ExFatVolumeParser::Counts(LPARAM data) const { return EntryOf(data) != nullptr; }

bool ExFatVolumeParser::IsFolder(LPARAM data) const
{
    const ExFatEntry* entry = EntryOf(data);
    return entry != nullptr && IsExFatDirectory(entry->attributes);
}

bool ExFatVolumeParser::HasChildren(LPARAM data) const
{
    const ExFatEntry* entry = EntryOf(data);
    // Only a directory with a first child counts as having children.
    return entry != nullptr && IsExFatDirectory(entry->attributes) && entry->firstChild != nullptr;
}

EntryFacts ExFatVolumeParser::Facts(LPARAM data)
{
    EntryFacts facts;
    ReadFacts(data, facts);
    return facts;
}

void ExFatVolumeParser::ReadFacts(LPARAM data, EntryFacts& facts)
{
    const ExFatEntry* entry = EntryOf(data);
    if (entry == nullptr) {
        facts = EntryFacts();
        return;
    }
    facts.folder = IsExFatDirectory(entry->attributes);
    facts.deleted = entry->IsDeleted();
    // The size reported is the valid data length.
    facts.size = entry->validDataLength;
    facts.name = entry->name;
}

std::vector<ChildItem> ExFatVolumeParser::Children(LPARAM data, bool endAtEmptyName)
{
    return CollectChildren(data, endAtEmptyName);
}

void ExFatVolumeParser::ForEachChild(LPARAM data, bool endAtEmptyName,
                                     const std::function<void(const ChildItem&)>& visit)
{
    const ExFatEntry* folder = EntryOf(data);
    if (folder == nullptr)
        return;
    // The listing ends as soon as walk.Visit refuses a child's index, with the walk sized by the
    // number of entries.
    BoundedWalk walk(m_parser->entries.size());
    ChildItem item;
    for (const ExFatEntry* child = folder->firstChild; child != nullptr; child = child->nextSibling) {
        // A sibling pointer outside the entries ends the listing as well.
        if (EntryOf(reinterpret_cast<LPARAM>(child)) == nullptr || !walk.Visit(child->self))
            break;
        // An empty name ends the listing rather than skipping that child.
        if (endAtEmptyName && child->name.IsEmpty())
            break;
        item.data = reinterpret_cast<LPARAM>(child);
        item.name = child->name;
        item.folder = IsExFatDirectory(child->attributes);
        item.hasChildren = item.folder && child->firstChild != nullptr;
        // Marked when deleted itself or when the folder is.
        item.red = child->IsDeleted() || folder->IsDeleted();
        item.deleted = child->IsDeleted();
        visit(item);
    }
}

FileDetails ExFatVolumeParser::Details(LPARAM data)
{
    const ExFatEntry* entry = EntryOf(data);
    return entry != nullptr ? m_parser->GetFileDetails(*entry) : FileDetails();
}

CString ExFatVolumeParser::SizeText(LPARAM data)
{
    const ExFatEntry* entry = EntryOf(data);
    return entry != nullptr ? m_parser->GetSizeText(*entry) : CString();
}

bool ExFatVolumeParser::SaveFile(LPARAM data, const CString& folder, CString* savedPath)
{
    const ExFatEntry* entry = EntryOf(data);
    if (entry == nullptr)
        return false;
    // The name as stored: blanks at either end are part of it.
    const CString path = folder + L"/" + m_parser->outputNames.Claim(folder, entry->name);
    // The path is reported before the save, so the caller gets it even when the save fails.
    if (savedPath != nullptr)
        *savedPath = path;
    return m_parser->SaveFile(path, *entry);
}

// A folder without children saves nothing, unless the walk left it
// unread: its save is to report that.
bool ExFatVolumeParser::SaveAcceptsFolder(LPARAM data)
{
    const ExFatEntry* entry = EntryOf(data);
    return entry != nullptr && IsExFatDirectory(entry->attributes) && (entry->firstChild != nullptr || entry->cut);
}

bool ExFatVolumeParser::SaveFolderWhole(LPARAM data)
{
    const ExFatEntry* entry = EntryOf(data);
    // Data that is not a record counts as whole.
    return entry == nullptr || !entry->cut;
}

// The pairs lie in the bin folder itself.
std::vector<LPARAM> ExFatVolumeParser::RecycleFolders(LPARAM bin) { return {bin}; }

bool ExFatVolumeParser::HasRecycleName(LPARAM data, const CString& name) const
{
    const ExFatEntry* entry = EntryOf(data);
    if (entry == nullptr)
        return false;
    CString stored = entry->name;
    // Trailing blanks are dropped before comparing, and a name left empty, such as "   ", never
    // matches.
    stored.TrimRight();
    return !stored.IsEmpty() && stored == name;
}

void ExFatVolumeParser::Rename(LPARAM data, const CString& name)
{
    if (const ExFatEntry* entry = EntryOf(data))
        m_parser->entries[entry->self].name = name;
}
