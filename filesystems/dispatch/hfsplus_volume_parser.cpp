#include "hfsplus_volume_parser.h"

HfsPlusVolumeParser::HfsPlusVolumeParser()
    : VolumeParser(ParserKind::HfsPlus), m_owned(std::make_unique<HFSP>()), m_parser(m_owned.get())
{
}

HfsPlusVolumeParser::HfsPlusVolumeParser(HFSP& borrowed) : VolumeParser(ParserKind::HfsPlus), m_parser(&borrowed) {}

// The header, the catalog (walked or scanned) and the extents tree end the
// parse when they fail; the rest runs over whatever was read.
ParseResult HfsPlusVolumeParser::Parse(ScanMode mode)
{
    if (!StartsParse(mode))
        return {};
    HFSP& parser = *m_parser;
    parser.InitVolume(parser.reader);
    if (!parser.ReadVolumeHeader(0))
        return CompletedParse(ParseOutcome::Failed);
    const bool catalog = mode == kScanModeStandard ? parser.ReadCatalogTree() : parser.DeepScanCatalog();
    if (!catalog || !parser.ReadExtentsTree())
        return CompletedParse(ParseOutcome::Failed);
    parser.ReadCatalogRecords();
    parser.LinkEntries();
    parser.FillTree();
    return CompletedParse();
}

const HfspEntry* HfsPlusVolumeParser::EntryOf(LPARAM data) const
{
    // CNIDs are 32-bit; wider data is no CNID.
    if (data <= 0 || static_cast<UINT64>(data) > 0xFFFFFFFFu)
        return nullptr;
    return m_parser->Find(static_cast<UINT32>(data));
}

bool HfsPlusVolumeParser::Counts(LPARAM data) const { return EntryOf(data) != nullptr; }

bool HfsPlusVolumeParser::IsFolder(LPARAM data) const
{
    const HfspEntry* entry = EntryOf(data);
    return entry != nullptr && entry->IsFolder();
}

bool HfsPlusVolumeParser::IsRegularFile(LPARAM data) const
{
    const HfspEntry* entry = EntryOf(data);
    return entry != nullptr && entry->IsFile();
}

bool HfsPlusVolumeParser::HasChildren(LPARAM data) const
{
    const HfspEntry* entry = EntryOf(data);
    return entry != nullptr && entry->IsFolder() && IsLinkedCnid(entry->firstChild);
}

// A folder's save enters folders and writes files that hang below a
// parent; anything else is neither counted nor saved.
SaveRole HfsPlusVolumeParser::SaveRoleOf(LPARAM data)
{
    const HfspEntry* entry = EntryOf(data);
    if (entry == nullptr || !IsLinkedCnid(entry->parentCNID))
        return SaveRole::Neither;
    if (entry->IsFolder())
        return SaveRole::Folder;
    return entry->IsFile() ? SaveRole::File : SaveRole::Neither;
}

// A file without data is counted but makes no file: nothing of it is
// lost, so the save does not report it.
bool HfsPlusVolumeParser::SaveWritesFile(LPARAM data)
{
    const HfspEntry* entry = EntryOf(data);
    return entry != nullptr && HFSP::HasData(*entry);
}

EntryFacts HfsPlusVolumeParser::Facts(LPARAM data)
{
    EntryFacts facts;
    ReadFacts(data, facts);
    return facts;
}

void HfsPlusVolumeParser::ReadFacts(LPARAM data, EntryFacts& facts)
{
    const HfspEntry* entry = EntryOf(data);
    if (entry == nullptr) {
        facts = EntryFacts();
        return;
    }
    facts.folder = entry->IsFolder();
    // HFS+ keeps no deleted mark.
    facts.deleted = false;
    facts.size = entry->logicalSize;
    entry->name.CopyTo(facts.name);
}

std::vector<ChildItem> HfsPlusVolumeParser::Children(LPARAM data, bool endAtEmptyName)
{
    return CollectChildren(data, endAtEmptyName);
}

void HfsPlusVolumeParser::ForEachChild(LPARAM data, bool endAtEmptyName,
                                       const std::function<void(const ChildItem&)>& visit)
{
    const HfspEntry* folder = EntryOf(data);
    if (folder == nullptr || !folder->IsFolder())
        return;
    ChildItem item;
    // The parser's chain walk: bounded, ended by a CNID the map lacks.
    m_parser->ForEachChildOf(*folder, [&](const HfspEntry& child) {
        if (endAtEmptyName && child.name.IsEmpty())
            return false;
        item.data = static_cast<LPARAM>(child.CNID);
        child.name.CopyTo(item.name);
        item.folder = child.IsFolder();
        item.hasChildren = child.IsFolder() && IsLinkedCnid(child.firstChild);
        visit(item);
        return true;
    });
}

FileDetails HfsPlusVolumeParser::Details(LPARAM data)
{
    const HfspEntry* entry = EntryOf(data);
    return entry != nullptr ? m_parser->GetFileDetails(*entry) : FileDetails();
}

CString HfsPlusVolumeParser::SizeText(LPARAM data)
{
    const HfspEntry* entry = EntryOf(data);
    return entry != nullptr ? m_parser->GetSizeText(*entry) : CString();
}

bool HfsPlusVolumeParser::SaveFile(LPARAM data, const CString& folder, CString* savedPath)
{
    const HfspEntry* entry = EntryOf(data);
    return entry != nullptr && m_parser->SaveFile(folder, *entry, savedPath);
}

bool HfsPlusVolumeParser::PlanSaveReads(LPARAM data, ReadAheadPlan& plan)
{
    const HfspEntry* entry = EntryOf(data);
    return entry == nullptr || m_parser->PlanSaveReads(*entry, plan);
}
