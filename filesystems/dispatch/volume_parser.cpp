/*
 * Shared VolumeParser behaviour driven by the file system's table row. It wires the parser frame,
 * builds fill options for expansion and clicks, gives save texts and the parse result's box, and
 * decides the dispatch that picks, creates and starts a parser for a volume. Subclasses supply the
 * entry answers (Counts, IsFolder, Children and the rest) that these methods build on.
 */
#include "volume_parser.h"

namespace {
// Brunsolt marks deleted entries on a double click as on a label click.
constexpr EditionFlag kDoubleClickMarksDeleted{false, true};
} // namespace

void VolumeParser::Wire(const ParserWiring& wiring)
{
    // Frame() may be the parse object itself (NtfsVolumeParser returns its ntfs), so the page's
    // handles land there.
    ParserFrame& frame = Frame();
    frame.volume = wiring.volume;
    frame.statusLine = wiring.statusLine;
    frame.tree = wiring.tree;
    frame.ownerWindow = wiring.ownerWindow;
    frame.reader = wiring.reader;
}

void VolumeParser::ForEachChild(LPARAM data, bool endAtEmptyName, const std::function<void(const ChildItem&)>& visit)
{
    // The default builds the full list through Children and then visits it.
    for (const ChildItem& child : Children(data, endAtEmptyName))
        visit(child);
}

std::vector<ChildItem> VolumeParser::CollectChildren(LPARAM data, bool endAtEmptyName)
{
    std::vector<ChildItem> children;
    ForEachChild(data, endAtEmptyName, [&](const ChildItem& child) { children.push_back(child); });
    return children;
}

CandidateSearchResult VolumeParser::SearchCandidates(INT64 /*maxFind*/, const std::atomic<BYTE>& /*stopAll*/)
{
    // Parsers without a candidate search return an empty result and ignore both arguments.
    return CandidateSearchResult();
}

// Each scan mode is one bit of the row's parsedModes mask.
bool VolumeParser::StartsParse(ScanMode mode) const { return (Row().parsedModes & ModeBit(mode)) != 0; }

ParseResult VolumeParser::CompletedParse(ParseOutcome outcome) const
{
    ParseResult result;
    result.outcome = outcome;
    // A refused parse carries the row's refusal box and any other outcome the completion box. A
    // null text leaves boxText unset.
    const wchar_t* box = outcome == ParseOutcome::Refused ? Row().refusalBox : Row().completionBox.Get();
    if (box != nullptr)
        result.boxText = box;
    // Recycle-bin names are restored only when the row asks for it and the volume was not refused.
    result.restoreRecycleBinNames = outcome != ParseOutcome::Refused && Row().restoresRecycleBinNames;
    return result;
}

FillOptions VolumeParser::ExpansionFill() const
{
    FillOptions options;
    options.copyCheck = Row().copiesCheck;
    options.endAtEmptyName = Row().expansionEndsAtEmptyName;
    options.emptiesFileList = Row().expansionEmptiesFileList;
    return options;
}

FillOptions VolumeParser::LabelClickFill() const
{
    FillOptions options;
    options.copyCheck = Row().copiesCheck;
    // A label click always asks for red text; only children flagged red get it.
    options.red = true;
    return options;
}

FillOptions VolumeParser::DoubleClickFill() const
{
    FillOptions options;
    options.copyCheck = Row().copiesCheck;
    // Whether a double click marks deleted entries depends on the running edition.
    options.red = kDoubleClickMarksDeleted.Get();
    options.onlyWithoutChildren = Row().doubleClickFillsOnlyEmpty;
    return options;
}

SaveRole VolumeParser::SaveRoleOf(LPARAM data)
{
    // Entries the parser does not count are neither saved as files nor entered as folders.
    if (!Counts(data))
        return SaveRole::Neither;
    return IsFolder(data) ? SaveRole::Folder : SaveRole::File;
}

CString VolumeParser::SaveSizeText(LPARAM data)
{
    if (Row().saveSizeIsListSize.Get())
        return SizeText(data);
    CString text;
    // The size is shown in whole kilobytes by integer division; for example, 5,000 bytes gives "4
    // kb".
    text.Format(L"%ld kb", static_cast<int>(static_cast<UINT32>(SaveSizeBytes(data) / 1024)));
    return text;
}

CString VolumeParser::SaveQuestion(INT64 files) const
{
    CString text;
    // The row's question is a format string that takes the file count; without one, the text stays
    // empty.
    if (const wchar_t* question = Row().saveQuestion.Get())
        text.Format(question, files);
    return text;
}

CString VolumeParser::SaveDoneText() const
{
    const wchar_t* text = Row().saveDoneText.Get();
    return text != nullptr ? CString(text) : CString();
}

std::unique_ptr<VolumeParser> CreateVolumeParser(ParserKind kind)
{
    const FileSystemRow& row = RowOf(kind);
    // A row without a create function gives no parser.
    return row.create != nullptr ? row.create() : nullptr;
}

DispatchDecision DispatchVolume(const VolumeInfo& volume, const readWriteInterface* reader)
{
    DispatchDecision decision;
    decision.choice = ChooseParser(volume.fileSystem);
    // An unknown file system, or one whose parser is not built in, returns before any parser is
    // created or action is set.
    if (decision.choice.kind == ParserKind::None || !decision.choice.available)
        return decision;
    // A missing reader is reported before any parser is created.
    if (reader == nullptr) {
        decision.action = DispatchAction::NoReader;
        return decision;
    }
    decision.parser = CreateVolumeParser(decision.choice.kind);
    // A create that returns null makes the volume a not-valid drive.
    decision.action = decision.parser != nullptr ? DispatchAction::Start : DispatchAction::NotValidDrive;
    return decision;
}
