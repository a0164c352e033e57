#include "ext_volume_parser.h"

#include "filesystems/common/bounded_walk.h"
#include "filesystems/ext/ext_name.h"

#include <cstring>

namespace {

bool isFolder(const InodeRecord* record) { return record != nullptr && (record->mode & kInodeRecordFolderBit) != 0; }

// A record's name (`stored`: its bytes, nullptr while unnamed) into `out`,
// whose storage is taken again: a name of ASCII bytes (most names) is
// widened in place, without a string of its own.
void readName(const char* stored, CString& out)
{
    const char* name = stored != nullptr ? stored : "";
    const std::size_t length = std::strlen(name);
    for (std::size_t i = 0; i < length; ++i) {
        if (static_cast<unsigned char>(name[i]) >= 0x80) {
            out = ExtNameText(name);
            return;
        }
    }
    wchar_t* wide = out.GetBufferSetLength(static_cast<int>(length));
    for (std::size_t i = 0; i < length; ++i)
        wide[i] = static_cast<wchar_t>(name[i]);
    out.ReleaseBuffer(static_cast<int>(length));
}

} // namespace

ExtVolumeParser::ExtVolumeParser() : VolumeParser(ParserKind::Ext), m_owned(std::make_unique<ext2Class>()), m_parser(m_owned.get()) {}

ExtVolumeParser::ExtVolumeParser(ext2Class& borrowed) : VolumeParser(ParserKind::Ext), m_parser(&borrowed) {}

ParseResult ExtVolumeParser::Parse(ScanMode mode)
{
    if (!StartsParse(mode))
        return {};
    ext2Class& parser = *m_parser;
    // A volume whose superblock or group descriptors cannot be read is
    // refused: an empty tree would pass for an empty volume. A stop during
    // the search ends the parse as a stop does.
    if (!parser.InitVolume(parser.reader))
        return CompletedParse(ParseOutcome::Refused);
    parser.volumeBytes = VolumeSizeFromText(parser.volume.sizeText);
    if (!parser.FindSuperblock() || !parser.ReadGroupDescriptors())
        return CompletedParse(parser.fault == ExtFault::None ? ParseOutcome::Completed : ParseOutcome::Refused);
    parser.ParseGroups();
    parser.ParseDirectories();
    parser.BuildInodeMap();
    parser.LinkEntries();
    parser.FillTree();
    return CompletedParse();
}

bool ExtVolumeParser::Counts(LPARAM data) const { return RecordOf(data) != nullptr; }

bool ExtVolumeParser::IsFolder(LPARAM data) const { return isFolder(RecordOf(data)); }

bool ExtVolumeParser::IsRegularFile(LPARAM data) const
{
    const InodeRecord* record = RecordOf(data);
    return record != nullptr && (record->mode & kInodeRecordFileBit) != 0;
}

bool ExtVolumeParser::HasChildren(LPARAM data) const
{
    const InodeRecord* record = RecordOf(data);
    return record != nullptr && record->firstChild > 0;
}

// A folder's save enters folders and writes regular files; devices, FIFOs
// and sockets are neither counted nor saved.
SaveRole ExtVolumeParser::SaveRoleOf(LPARAM data)
{
    if (IsFolder(data))
        return SaveRole::Folder;
    return IsRegularFile(data) ? SaveRole::File : SaveRole::Neither;
}

EntryFacts ExtVolumeParser::Facts(LPARAM data)
{
    EntryFacts facts;
    ReadFacts(data, facts);
    return facts;
}

void ExtVolumeParser::ReadFacts(LPARAM data, EntryFacts& facts)
{
    const InodeRecord* record = RecordOf(data);
    if (record == nullptr) {
        facts = EntryFacts();
        return;
    }
    facts.folder = isFolder(record);
    facts.deleted = false;
    facts.size = record->Size();
    readName(m_parser->NameOf(*record), facts.name);
}

std::vector<ChildItem> ExtVolumeParser::Children(LPARAM data, bool endAtEmptyName)
{
    std::vector<ChildItem> children;
    ForEachChild(data, endAtEmptyName, [&](const ChildItem& child) { children.push_back(child); });
    return children;
}

void ExtVolumeParser::ForEachChild(LPARAM data, bool endAtEmptyName,
                                   const std::function<void(const ChildItem&)>& visit)
{
    const InodeRecord* folder = RecordOf(data);
    if (!isFolder(folder))
        return;
    BoundedWalk walk(m_parser->inodeMap.size());
    ChildItem item;
    for (INT32 key = folder->firstChild; key > 0;) {
        // A key the map lacks ends the listing.
        const InodeRecord* child = m_parser->MapRecord(key);
        if (child == nullptr || !walk.Visit(static_cast<UINT64>(key)))
            break;
        key = child->NextSibling();
        if (endAtEmptyName && child->name == NameArena::kNoName)
            break;
        item.data = reinterpret_cast<LPARAM>(child);
        readName(m_parser->NameOf(*child), item.name);
        item.folder = isFolder(child);
        item.hasChildren = child->firstChild > 0;
        visit(item);
    }
}

FileDetails ExtVolumeParser::Details(LPARAM data) { return m_parser->GetFileDetails(RecordOf(data)); }

CString ExtVolumeParser::SizeText(LPARAM data) { return m_parser->GetSizeText(RecordOf(data)); }

bool ExtVolumeParser::SaveFile(LPARAM data, const CString& folder, CString* savedPath)
{
    const InodeRecord* record = RecordOf(data);
    if (record == nullptr)
        return false;
    // The name as stored: white space and control characters are part
    // of it on Linux.
    const CString name = ExtNameText(m_parser->NameOf(*record));
    const CString inside = folder + L"/";
    const CString path = inside + m_parser->outputNames.Claim(inside, name);
    if (savedPath != nullptr)
        *savedPath = path;
    return m_parser->SaveFile(path, record);
}
