#include "fat_volume_parser.h"
#include "unlisted_folders.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/fat/fat16.h"
#include "filesystems/fat/fat32.h"
#include "filesystems/fat/fat_directory_slot.h"
#include "wizard/controls/check_tree_ctrl.h"

#include <algorithm>

namespace {

ParserKind kindOf(FatWidth width) { return width == FatWidth::Fat16 ? ParserKind::Fat16 : ParserKind::Fat32; }

std::unique_ptr<FatParser> parserOf(FatWidth width)
{
    if (width == FatWidth::Fat16)
        return std::make_unique<Fat16Class>();
    return std::make_unique<Fat32Class>();
}

CString trimmedEnd(CString name)
{
    name.TrimRight();
    return name;
}

} // namespace

// One sector per cluster is what small volumes are given, by Windows and
// mkfs.fat alike: without it among the choices they could not be rebuilt.
bool OffersBootSectorsPerCluster(int sectorsPerCluster)
{
    return sectorsPerCluster == 1 || (sectorsPerCluster > 0 && sectorsPerCluster % 2 == 0);
}

FatVolumeParser::FatVolumeParser(FatWidth width) : VolumeParser(kindOf(width)), m_parser(parserOf(width)) {}

CandidateSearchResult FatVolumeParser::SearchCandidates(INT64 maxFind, const std::atomic<BYTE>& /*stopAll*/)
{
    CandidateSearchResult result;
    FatParser& parser = *m_parser;
    if (parser.reader == nullptr)
        return result;
    parser.InitVolume(parser.reader);
    parser.volumeBytes = VolumeSizeFromText(parser.volume.sizeText);
    if (parser.ReadBootSector() && OffersBootSectorsPerCluster(parser.sectorsPerCluster)) {
        result.hasBootClusterValue = true;
        result.bootClusterValue = parser.sectorsPerCluster;
    }
    result.candidates = static_cast<INT64>(parser.FindFatCandidates(maxFind).size());
    return result;
}

ParseResult FatVolumeParser::Parse(ScanMode mode)
{
    if (!StartsParse(mode) || m_parser->reader == nullptr)
        return ParseResult();
    if (mode != kScanModeAdvanced) {
        if (!m_parser->ParseStandard())
            return CompletedParse(ParseOutcome::Refused);
        NoteCutFolders(Frame(), m_parser->entries);
        return CompletedParse();
    }
    // The candidate is the one at the chosen entry's index; without one
    // the table is taken from the volume's start.
    FatParser& parser = *m_parser;
    const CandidateChoice& choice = ChosenCandidate();
    const bool chosen = choice.candidate >= 0 && static_cast<std::size_t>(choice.candidate) < parser.fatCandidates.size();
    const INT64 offset = chosen ? parser.fatCandidates[static_cast<std::size_t>(choice.candidate)] : 0;
    if (parser.tree != nullptr)
        parser.tree->DeleteAllItems();
    parser.ParseAdvanced(offset, static_cast<BYTE>(std::clamp(choice.clusterValue, 0, 255)));
    NoteCutFolders(Frame(), parser.entries);
    return CompletedParse();
}

// Item data is a pointer into the entries, which no longer grow once the
// tree is filled; anything else leads nowhere.
const FatEntry* FatVolumeParser::EntryOf(LPARAM data) const
{
    const auto* entry = reinterpret_cast<const FatEntry*>(data);
    const std::vector<FatEntry>& entries = m_parser->entries;
    if (entry == nullptr || entries.empty() || entry < entries.data() || entry >= entries.data() + entries.size())
        return nullptr;
    return entry;
}

bool FatVolumeParser::Counts(LPARAM data) const { return EntryOf(data) != nullptr; }

bool FatVolumeParser::IsFolder(LPARAM data) const
{
    const FatEntry* entry = EntryOf(data);
    return entry != nullptr && IsFatDirectoryAttribute(entry->attr);
}

bool FatVolumeParser::HasChildren(LPARAM data) const
{
    const FatEntry* entry = EntryOf(data);
    return entry != nullptr && entry->firstChild != nullptr;
}

EntryFacts FatVolumeParser::Facts(LPARAM data)
{
    EntryFacts facts;
    if (const FatEntry* entry = EntryOf(data)) {
        facts.folder = IsFatDirectoryAttribute(entry->attr);
        facts.deleted = entry->deleted == 1;
        facts.size = entry->size;
        facts.name = entry->name;
    }
    return facts;
}

std::vector<ChildItem> FatVolumeParser::Children(LPARAM data, bool endAtEmptyName)
{
    return CollectChildren(data, endAtEmptyName);
}

void FatVolumeParser::ForEachChild(LPARAM data, bool endAtEmptyName,
                                   const std::function<void(const ChildItem&)>& visit)
{
    const FatEntry* folder = EntryOf(data);
    if (folder == nullptr)
        return;
    BoundedWalk walk(m_parser->entries.size());
    ChildItem item;
    for (const FatEntry* child = folder->firstChild; child != nullptr; child = child->nextSibling) {
        if (EntryOf(reinterpret_cast<LPARAM>(child)) == nullptr || !walk.Visit(child->self))
            break;
        if (endAtEmptyName && child->name.IsEmpty())
            break;
        item.data = reinterpret_cast<LPARAM>(child);
        item.name = child->name;
        item.folder = IsFatDirectoryAttribute(child->attr);
        item.hasChildren = child->firstChild != nullptr;
        // A deleted file, and a folder deleted itself or in a deleted
        // folder.
        item.red = child->deleted == 1 || (item.folder && folder->deleted == 1);
        item.deleted = child->deleted == 1;
        visit(item);
    }
}

FileDetails FatVolumeParser::Details(LPARAM data)
{
    const FatEntry* entry = EntryOf(data);
    return entry != nullptr ? Fat16Class::GetFileDetails(*entry) : FileDetails();
}

CString FatVolumeParser::SizeText(LPARAM data)
{
    const FatEntry* entry = EntryOf(data);
    return entry != nullptr ? Fat32Class::GetSizeText(*entry) : CString();
}

// A long name is saved as stored, blanks at either end included; a name
// put together from a short name loses its padding blanks, and the dot a
// FAT16 short name without extension shows ("MAKEFILE.   " is the file
// MAKEFILE, as every system names it). The tree keeps the name as it is.
CString FatVolumeParser::SaveFileName(const ChildItem& child)
{
    const FatEntry* entry = EntryOf(child.data);
    CString name = child.name;
    if (entry != nullptr && entry->longName)
        return name;
    name.Trim();
    CString bare = name;
    bare.TrimRight(L" .");
    return bare.IsEmpty() ? name : bare;
}

bool FatVolumeParser::SaveFile(LPARAM data, const CString& folder, CString* savedPath)
{
    const FatEntry* entry = EntryOf(data);
    if (entry == nullptr)
        return false;
    ChildItem item;
    item.data = data;
    item.name = entry->name;
    const CString name = SaveFileName(item);
    // The folder is used as it is: on Linux blanks at its end are part of
    // its name.
    CString path = folder + L"/";
    path += m_parser->outputNames.Claim(path, name);
    if (savedPath != nullptr)
        *savedPath = path;
    return m_parser->SaveFile(path, *entry);
}

// Every directory is entered, whatever other attribute bits it has;
// every other entry is saved as a file.
SaveRole FatVolumeParser::SaveRoleOf(LPARAM data)
{
    const FatEntry* entry = EntryOf(data);
    if (entry == nullptr)
        return SaveRole::Neither;
    return IsFatDirectoryAttribute(entry->attr) ? SaveRole::Folder : SaveRole::File;
}

bool FatVolumeParser::SaveFolderWhole(LPARAM data)
{
    const FatEntry* entry = EntryOf(data);
    return entry == nullptr || !entry->cut;
}

INT64 FatVolumeParser::SaveSizeBytes(LPARAM data)
{
    const FatEntry* entry = EntryOf(data);
    return entry != nullptr ? entry->size : 0;
}

// A name made from a short entry is decoded without its padding; a
// damaged one that still ends in blanks or dots loses them, as no folder
// on disk ends so. A long name is kept as stored.
CString FatVolumeParser::SaveFolderName(const ChildItem& child)
{
    if (const FatEntry* entry = EntryOf(child.data); entry != nullptr && entry->longName)
        return child.name;
    CString name = child.name;
    name.TrimRight(L" .");
    return name.IsEmpty() ? child.name : name;
}

// FAT32 keeps the pairs in the bin folder itself.
std::vector<LPARAM> FatVolumeParser::RecycleFolders(LPARAM bin) { return {bin}; }

bool FatVolumeParser::HasRecycleName(LPARAM data, const CString& name) const
{
    const FatEntry* entry = EntryOf(data);
    if (entry == nullptr)
        return false;
    const CString own = trimmedEnd(entry->name);
    return !own.IsEmpty() && own == name;
}

void FatVolumeParser::Rename(LPARAM data, const CString& name)
{
    const FatEntry* entry = EntryOf(data);
    if (entry == nullptr)
        return;
    const auto index = static_cast<std::size_t>(entry - m_parser->entries.data());
    // The recorded name is a whole name, kept as a long name is.
    m_parser->entries[index].name = name;
    m_parser->entries[index].longName = true;
}
