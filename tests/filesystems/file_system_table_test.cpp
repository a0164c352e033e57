// What the seam answers for each of the six file systems: the choice, the
// modes, how a parse ends in each program, which entries are listed, shown
// alone and saved by a double click, the fills, and the folder save's
// texts. Each answers through its real parser; record layouts the
// fixtures lack come from stand-ins that leave every answer but their
// records' own to the table.
#include "ntfs_test_volume.h"
#include "stand_in_parser.h"

#include "bench/parse_host.h"
#include "filesystems/dispatch/exfat_volume_parser.h"
#include "filesystems/dispatch/ext_volume_parser.h"
#include "filesystems/dispatch/fat_volume_parser.h"
#include "filesystems/dispatch/hfsplus_volume_parser.h"
#include "filesystems/dispatch/ntfs_volume_parser.h"
#include "platform/win32/text_encoding.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The single text the second edition shows in both the box and the status line when a parse ends;
// the end-order cases splice its UTF-8 form into their expected step strings.
constexpr const wchar_t* kBrunsoltDone = L"Scanning processing done.Select save button to save the data.";

// Maps a kind to the real parser for the five kinds with dispatch parsers; any other kind,
// ParserKind::None included, gets a StandInParser of that kind, so every call returns a parser.
std::unique_ptr<VolumeParser> parserOf(ParserKind kind)
{
    if (kind == ParserKind::Ntfs)
        return std::make_unique<NtfsVolumeParser>();
    if (kind == ParserKind::ExFat)
        return std::make_unique<ExFatVolumeParser>();
    if (kind == ParserKind::Ext)
        return std::make_unique<ExtVolumeParser>();
    if (kind == ParserKind::HfsPlus)
        return std::make_unique<HfsPlusVolumeParser>();
    // One FatVolumeParser serves both FAT kinds, and the width passed decides which variant it
    // reads.
    if (kind == ParserKind::Fat16 || kind == ParserKind::Fat32)
        return std::make_unique<FatVolumeParser>(kind == ParserKind::Fat16 ? FatWidth::Fat16 : FatWidth::Fat32);
    return std::make_unique<StandInParser>(kind);
}

// Flattens end actions into one comparable line: Box and Status carry their UTF-8 text after a
// colon, the other steps are one word each; e.g. {EnableBack, ThreadEnded} renders as "Back |
// Ended".
std::string render(const std::vector<ParseEndAction>& actions)
{
    std::string text;
    for (const ParseEndAction& action : actions) {
        // The separator goes only between steps, so an empty list renders as an empty string and a
        // single step has no bar.
        if (!text.empty())
            text += " | ";
        switch (action.step) {
        case ParseEndStep::Box: text += "Box:" + WideToUtf8(action.text); break;
        case ParseEndStep::Status: text += "Status:" + WideToUtf8(action.text); break;
        case ParseEndStep::AddPlaceholders: text += "Placeholders"; break;
        case ParseEndStep::RestoreRecycleBinNames: text += "Recycle"; break;
        case ParseEndStep::EnableBack: text += "Back"; break;
        case ParseEndStep::HideWorkControls: text += "Hide"; break;
        case ParseEndStep::ThreadEnded: text += "Ended"; break;
        case ParseEndStep::NotBusy: text += "NotBusy"; break;
        }
    }
    return text;
}

// For each file-system text, the kind of ChooseRow's row, the modes offered and whether the
// drive-formatted option is offered must all match the case.
TEST(FileSystemTable, ChoosesTheRowAndOffersItsModes)
{
    struct Case {
        const wchar_t* fileSystem;
        ParserKind kind;
        ModeSet offered;
        bool driveFormatted;
    };
    // The rows show that matching ignores case ("fat", "exFat"), that "FAT64" picks the exFAT row,
    // and that OfferedModes and OffersDriveFormatted answer from the text even where ChooseRow
    // finds no row, as for "FAT12" and "  hfs+".
    const Case cases[] = {
        {L"NTFS", ParserKind::Ntfs, kEveryMode, false},
        {L"FAT32", ParserKind::Fat32, kStandardAdvanced, true},
        {L"fat", ParserKind::Fat16, kStandardAdvanced, true},
        {L"FAT16", ParserKind::Fat16, kStandardAdvanced, true},
        // A FAT text no parser reads is still offered FAT's modes.
        {L"FAT12", ParserKind::None, kStandardAdvanced, true},
        {L"exFat", ParserKind::ExFat, kStandardAdvanced, false},
        {L"FAT64", ParserKind::ExFat, kStandardAdvanced, true},
        {L"extX", ParserKind::Ext, kStandardOnly, false},
        {L"HFS+", ParserKind::HfsPlus, kStandardDeep, false},
        // The page trims leading blanks, the choice does not.
        {L"  hfs+", ParserKind::None, kStandardDeep, false},
        {L"CUSTOM ", ParserKind::None, kEveryMode, false},
        {L"", ParserKind::None, kEveryMode, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(c.fileSystem));
        const FileSystemRow* row = ChooseRow(c.fileSystem);
        // A null row is compared as ParserKind::None, so a text with no row and a row of kind None
        // check the same way.
        EXPECT_EQ(row != nullptr ? row->kind : ParserKind::None, c.kind);
        EXPECT_EQ(OfferedModes(c.fileSystem), c.offered);
        EXPECT_EQ(OffersDriveFormatted(c.fileSystem), c.driveFormatted);
    }
}

// Each real parser must start a parse in exactly the modes its case lists, and never in the none
// mode or the advanced-search mode, whatever its kind.
TEST(FileSystemTable, StartsAParseOnlyInTheModesItsThreadsTake)
{
    struct Case {
        ParserKind kind;
        bool standard, advanced, deep;
    };
    const Case cases[] = {
        // The advanced parses follow the advanced-options page's search:
        // NTFS's and the FAT family's parse from the candidate chosen there.
        {ParserKind::Ntfs, true, true, true},       {ParserKind::Fat32, true, true, false},
        {ParserKind::Fat16, true, true, false},      {ParserKind::Ext, true, false, false},
        {ParserKind::ExFat, true, true, false},      {ParserKind::HfsPlus, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(RowOf(c.kind).name));
        // parserOf builds a fresh parser for each case, so nothing one kind sets carries into the
        // next.
        const auto parser = parserOf(c.kind);
        EXPECT_EQ(parser->StartsParse(kScanModeStandard), c.standard);
        EXPECT_EQ(parser->StartsParse(kScanModeAdvanced), c.advanced);
        EXPECT_EQ(parser->StartsParse(kScanModeDeep), c.deep);
        EXPECT_FALSE(parser->StartsParse(kScanModeNone));
        EXPECT_FALSE(parser->StartsParse(kScanModeAdvancedSearch));
    }
}

// Checks the exact sequence of end steps per kind, edition, mode and outcome; EndActions is asked
// directly, so no parse runs here.
TEST(FileSystemTable, EndsEachParseInItsFileSystemsOrder)
{
    struct Case {
        ParserKind kind;
        Edition edition;
        ScanMode mode;
        ParseOutcome outcome;
        std::string steps;
    };
    const std::string brunsoltDone = WideToUtf8(kBrunsoltDone);
    const std::string end = "Hide | Ended | NotBusy";
    const std::string hfsEnd = "Back | Ended | Hide | NotBusy";
    // Refused parses end the thread first and add no placeholders; exFAT's standard parse shows
    // its box before anything else and enables Back twice; HFS+ and Ext never restore recycle-bin
    // names; HFS+ puts Back before Ended where the others hide first.
    const Case cases[] = {
        {ParserKind::Ntfs, Edition::Calvether, kScanModeStandard, ParseOutcome::Completed,
         "Placeholders | Recycle | Back | Box:Scanning process completed. | Status:Processing done... | " + end},
        {ParserKind::Ntfs, Edition::Brunsolt, kScanModeDeep, ParseOutcome::Completed,
         "Placeholders | Recycle | Back | Box:" + brunsoltDone + " | Status:" + brunsoltDone + " | " + end},
        {ParserKind::Fat16, Edition::Calvether, kScanModeStandard, ParseOutcome::Completed,
         "Placeholders | Back | Box:Scanning process completed... | Status:Processing done... | " + end},
        {ParserKind::Fat16, Edition::Calvether, kScanModeStandard, ParseOutcome::Refused,
         "Ended | Box:Selected Drive is not in Fat16 Format | Back | NotBusy"},
        {ParserKind::Fat32, Edition::Calvether, kScanModeAdvanced, ParseOutcome::Completed,
         "Placeholders | Recycle | Back | Box:Scanning process completed. | Status:Processing done... | " + end},
        {ParserKind::Fat32, Edition::Brunsolt, kScanModeStandard, ParseOutcome::Refused,
         "Ended | Box:Selected Drive is not in Fat32 Format | Back | NotBusy"},
        {ParserKind::Ext, Edition::Calvether, kScanModeStandard, ParseOutcome::Completed,
         "Placeholders | Back | Status:Processing done... | Box:Scanning process completed.. | " + end},
        {ParserKind::Ext, Edition::Brunsolt, kScanModeStandard, ParseOutcome::Completed,
         "Placeholders | Back | Status:" + brunsoltDone + " | Box:" + brunsoltDone + " | " + end},
        {ParserKind::ExFat, Edition::Calvether, kScanModeStandard, ParseOutcome::Completed,
         "Box:Scanning process completed... | Back | Placeholders | Recycle | Back | Status:Processing done... | " + end},
        {ParserKind::ExFat, Edition::Brunsolt, kScanModeStandard, ParseOutcome::Completed,
         "Box:done... | Back | Placeholders | Recycle | Back | Box:" + brunsoltDone + " | Status:" + brunsoltDone +
             " | " + end},
        {ParserKind::ExFat, Edition::Calvether, kScanModeStandard, ParseOutcome::Failed,
         "Box:error... | Placeholders | Recycle | Back | Status:Processing done... | " + end},
        {ParserKind::ExFat, Edition::Brunsolt, kScanModeStandard, ParseOutcome::Failed,
         "Box:error... | Placeholders | Recycle | Back | Box:" + brunsoltDone + " | Status:" + brunsoltDone + " | " +
             end},
        {ParserKind::ExFat, Edition::Calvether, kScanModeAdvanced, ParseOutcome::Completed,
         "Placeholders | Recycle | Back | Box:Scanning process completed... | Status:Processing done... | " + end},
        {ParserKind::ExFat, Edition::Calvether, kScanModeStandard, ParseOutcome::Refused,
         "Ended | Box:Selected Drive is not in exFat Format | Back | NotBusy"},
        {ParserKind::ExFat, Edition::Calvether, kScanModeAdvanced, ParseOutcome::NotStarted, "Ended | NotBusy"},
        {ParserKind::HfsPlus, Edition::Calvether, kScanModeStandard, ParseOutcome::Completed,
         "Placeholders | Status:Scanning process Done. | " + hfsEnd},
        {ParserKind::HfsPlus, Edition::Calvether, kScanModeDeep, ParseOutcome::Failed,
         "Status:Scanning process Aborted.... | " + hfsEnd},
        {ParserKind::HfsPlus, Edition::Brunsolt, kScanModeStandard, ParseOutcome::Completed,
         "Placeholders | Box:" + brunsoltDone + " | Status:" + brunsoltDone + " | " + hfsEnd},
        {ParserKind::HfsPlus, Edition::Brunsolt, kScanModeDeep, ParseOutcome::Failed,
         "Status:Running process Aborted.... | " + hfsEnd},
    };
    for (const Case& c : cases) {
        // Holds the case's edition for the body of this iteration only, so each case reads its
        // texts from its own edition.
        EditionGuard edition(c.edition);
        SCOPED_TRACE(WideToUtf8(RowOf(c.kind).name) + (c.edition == Edition::Brunsolt ? " Brunsolt" : " Calvether") +
                     " mode " + std::to_string(c.mode));
        const auto parser = parserOf(c.kind);
        EXPECT_EQ(render(parser->EndActions(c.mode, c.outcome)), c.steps);
    }
    // A stand-in's parse reports the row's boxes as the NTFS parse does.
    StandInParser fat16(ParserKind::Fat16);
    fat16.outcome = ParseOutcome::Refused;
    EXPECT_EQ(fat16.Parse(kScanModeStandard).boxText, CString(L"Selected Drive is not in Fat16 Format"));
    StandInParser exFat(ParserKind::ExFat);
    const ParseResult exFatDone = exFat.Parse(kScanModeAdvanced);
    EXPECT_EQ(exFatDone.boxText, CString(L"Scanning process completed..."));
    EXPECT_TRUE(exFatDone.restoreRecycleBinNames);
    EXPECT_EQ(exFat.Parse(kScanModeDeep).outcome, ParseOutcome::NotStarted);
}

// Record 1: a folder holding 2 (a regular file), 3 (neither folder nor
// regular file: an ext symbolic link, an HFS+ thread record) and 4.
void layOut(StandInParser& parser)
{
    // Record 4 differs from record 2 only in its third flag, so every rule below must treat the
    // two alike; record 1 is the only folder.
    parser.records[1] = StandInRecord{L"folder", true, false, false, SaveRole::Folder, {2, 3, 4}, {}};
    parser.records[2] = StandInRecord{L"file.txt", false, true, false, SaveRole::File, {}, {}};
    parser.records[3] = StandInRecord{L"link", false, false, false, SaveRole::Neither, {}, {}};
    parser.records[4] = StandInRecord{L"gone.txt", false, true, true, SaveRole::File, {}, {}};
}

// Records 2 and 4 must pass every rule and record 1, 0 and 99 none, for every kind; only record 3,
// neither folder nor regular file, answers differently by kind.
TEST(FileSystemTable, ListsShowsAndSavesTheEntriesItsRulesTake)
{
    struct Case {
        ParserKind kind;
        // For record 3: listed among a folder's files, shown alone on a
        // label click, saved by a double click.
        bool listed, alone, saved;
        SavedFileMessage message;
        bool countsBeforeWrite;
    };
    const Case cases[] = {
        {ParserKind::Fat32, true, true, true, SavedFileMessage::None, true},
        {ParserKind::Fat16, true, true, true, SavedFileMessage::None, true},
        {ParserKind::ExFat, true, true, true, SavedFileMessage::DefaultCaption, true},
        {ParserKind::Ext, true, false, false, SavedFileMessage::ProductCaption, false},
        {ParserKind::HfsPlus, false, false, false, SavedFileMessage::ProductCaption, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(WideToUtf8(RowOf(c.kind).name));
        StandInParser parser(c.kind);
        layOut(parser);
        for (const LPARAM file : {2, 4}) {
            EXPECT_TRUE(parser.IsListedFile(file));
            EXPECT_TRUE(parser.IsShownAlone(file));
            EXPECT_TRUE(parser.IsSavedByDoubleClick(file));
        }
        // 0 and 99 name no record, so each rule must answer false for a missing index as it does
        // for a folder.
        for (const LPARAM nothing : {1, 0, 99}) {
            EXPECT_FALSE(parser.IsListedFile(nothing));
            EXPECT_FALSE(parser.IsShownAlone(nothing));
            EXPECT_FALSE(parser.IsSavedByDoubleClick(nothing));
        }
        EXPECT_EQ(parser.IsListedFile(3), c.listed);
        EXPECT_EQ(parser.IsShownAlone(3), c.alone);
        EXPECT_EQ(parser.IsSavedByDoubleClick(3), c.saved);
        // The message after a double-click save and whether the counter grows before the write are
        // read from the row, not from the parser.
        EXPECT_EQ(parser.Row().doubleClickMessage, c.message);
        EXPECT_EQ(parser.Row().countsBeforeWrite, c.countsBeforeWrite);
    }
    // NTFS: nothing is shown after a double-click save; the counter grows
    // before the write.
    EXPECT_EQ(RowOf(ParserKind::Ntfs).doubleClickMessage, SavedFileMessage::None);
    EXPECT_TRUE(RowOf(ParserKind::Ntfs).countsBeforeWrite);
    // The expected string pins the format's spacing: two blanks before the colon, two after it and
    // three after the path.
    CString text;
    text.Format(kFileDumpedText, L"/out/file.txt");
    EXPECT_EQ(text, CString(L"file is dumped in path  :  /out/file.txt   "));
}

// Three fills per kind and edition: expansion never marks red nor limits to childless folders, a
// label click always marks red, and a double click marks red only in the second edition; copyCheck
// is the same in all three and set only for NTFS.
TEST(FileSystemTable, FillsFoldersAsItsTriggersDo)
{
    struct Case {
        ParserKind kind;
        bool copyCheck, endAtEmptyName, emptiesList, onlyWithoutChildren;
    };
    const Case cases[] = {
        {ParserKind::Ntfs, true, true, false, false},     {ParserKind::Fat32, false, false, true, true},
        {ParserKind::Fat16, false, false, true, true},    {ParserKind::Ext, false, false, false, true},
        {ParserKind::ExFat, false, false, true, true},    {ParserKind::HfsPlus, false, false, true, true},
    };
    // Both editions are run for every kind, since only the double click's red flag may change with
    // the edition.
    for (const Case& c : cases) {
        for (const Edition edition : {Edition::Calvether, Edition::Brunsolt}) {
            EditionGuard guard(edition);
            SCOPED_TRACE(WideToUtf8(RowOf(c.kind).name) + (IsBrunsolt() ? " Brunsolt" : " Calvether"));
            const auto parser = parserOf(c.kind);
            const FillOptions expansion = parser->ExpansionFill();
            EXPECT_EQ(expansion.copyCheck, c.copyCheck);
            EXPECT_FALSE(expansion.red);
            EXPECT_EQ(expansion.endAtEmptyName, c.endAtEmptyName);
            EXPECT_EQ(expansion.emptiesFileList, c.emptiesList);
            EXPECT_FALSE(expansion.onlyWithoutChildren);
            const FillOptions label = parser->LabelClickFill();
            EXPECT_EQ(label.copyCheck, c.copyCheck);
            EXPECT_TRUE(label.red);
            EXPECT_FALSE(label.endAtEmptyName);
            EXPECT_FALSE(label.onlyWithoutChildren);
            const FillOptions doubleClick = parser->DoubleClickFill();
            EXPECT_EQ(doubleClick.copyCheck, c.copyCheck);
            // Brunsolt marks deleted entries on a double click too.
            EXPECT_EQ(doubleClick.red, edition == Edition::Brunsolt);
            EXPECT_FALSE(doubleClick.endAtEmptyName);
            EXPECT_EQ(doubleClick.onlyWithoutChildren, c.onlyWithoutChildren);
        }
    }
}

// In the first edition every kind asks the same question, and the done text ends with a period
// only for NTFS and FAT32; in the second edition only NTFS capitalises the question's first word,
// and every kind ends with "work done".
TEST(FileSystemTable, AsksAndEndsTheFolderSaveInItsProgramsWords)
{
    struct Case {
        ParserKind kind;
        Edition edition;
        const wchar_t* question;
        const wchar_t* done;
    };
    const wchar_t* calvether =
        L"number of files found inside this folder = 7 .do u want to continue dumping these files..?";
    const wchar_t* brunsolt =
        L"number of files found inside this folder = 7 .Do you want to continue dumping these files..?";
    const Case cases[] = {
        {ParserKind::Ntfs, Edition::Calvether, calvether, L"Saving process done."},
        {ParserKind::Ntfs, Edition::Brunsolt,
         L"Number of files found inside this folder = 7 .Do you want to continue dumping these files..?", L"work done"},
        {ParserKind::Fat32, Edition::Calvether, calvether, L"Saving process done."},
        {ParserKind::Fat16, Edition::Calvether, calvether, L"Saving process done"},
        {ParserKind::ExFat, Edition::Calvether, calvether, L"Saving process done"},
        {ParserKind::Ext, Edition::Calvether, calvether, L"Saving process done"},
        {ParserKind::HfsPlus, Edition::Calvether, calvether, L"Saving process done"},
        {ParserKind::Fat16, Edition::Brunsolt, brunsolt, L"work done"},
        {ParserKind::HfsPlus, Edition::Brunsolt, brunsolt, L"work done"},
    };
    for (const Case& c : cases) {
        EditionGuard guard(c.edition);
        SCOPED_TRACE(WideToUtf8(RowOf(c.kind).name) + (IsBrunsolt() ? " Brunsolt" : " Calvether"));
        const auto parser = parserOf(c.kind);
        // The count of 7 is formatted into the question; the case texts show where it lands, after
        // "= ".
        EXPECT_EQ(parser->SaveQuestion(7), CString(c.question));
        EXPECT_EQ(parser->SaveDoneText(), CString(c.done));
    }
    // The size while a file is written: its KiB, "%ld kb".
    StandInParser ext(ParserKind::Ext);
    layOut(ext);
    EXPECT_EQ(ext.SaveSizeText(2), CString(L"4 kb"));
}

// A "$I" record of the first version: the path at byte 24, up to its NUL.
std::string recycleInfo(const std::wstring& path)
{
    // A 24-byte header with only its first byte set to 1, then the path as UTF-16 little-endian
    // units; e.g. L"C:" yields the header, then 43 00 3A 00 and the terminator 00 00.
    std::string bytes(24, '\0');
    bytes[0] = 1;
    // Appending L'\0' to the path lets the loop write the terminator like any other unit; only the
    // low 16 bits of each wchar_t are kept.
    for (const wchar_t c : path + L'\0') {
        bytes.push_back(static_cast<char>(c & 0xFF));
        bytes.push_back(static_cast<char>((c >> 8) & 0xFF));
    }
    return bytes;
}

TEST(FileSystemTable, TheParseToolEndsAParseAsThePageDoes)
{
    for (const ParserKind kind : {ParserKind::Fat32, ParserKind::ExFat, ParserKind::Fat16}) {
        SCOPED_TRACE(WideToUtf8(RowOf(kind).name));
        StandInParser parser(kind);
        parser.records[1] = StandInRecord{L"$RECYCLE.BIN", true, false, false, SaveRole::Folder, {2, 3}, {}};
        parser.records[2] = StandInRecord{L"$IAB12CD.docx", false, true, false, SaveRole::File, {},
                                          recycleInfo(L"C:\\Users\\me\\report.docx")};
        // The $R name keeps its trailing blanks, which appear in the list unchanged on FAT16
        // because that kind restores no names.
        parser.records[3] = StandInRecord{L"$RAB12CD.docx  ", false, true, false, SaveRole::File, {}, "data"};
        parser.records[4] = StandInRecord{L"notes.txt", false, true, false, SaveRole::File, {}, "notes"};
        // Only records 1 and 4 sit at the top; the listing must expand record 1 to reach 2 and 3.
        parser.rootLevel = {1, 4};
        parse_tool::ParseHost host(nullptr);
        VolumeInfo volume;
        // The host is wired to the parser before Parse, and ExpandAndList reads what that parse
        // left.
        host.Wire(parser, nullptr, volume);
        EXPECT_EQ(host.Parse(parser, kScanModeStandard).outcome, ParseOutcome::Completed);
        std::vector<std::wstring> names;
        for (const parse_tool::ListedItem& item : host.ExpandAndList())
            names.push_back(item.facts.name.str());
        // The bin got its placeholder, so its children are listed; FAT16
        // restores no names.
        const std::wstring twin = kind == ParserKind::Fat16 ? L"$RAB12CD.docx  " : L"report.docx";
        EXPECT_EQ(names, (std::vector<std::wstring>{L"$RECYCLE.BIN", L"$IAB12CD.docx", twin, L"notes.txt"}));
    }
    // A refused volume gets no placeholders and keeps its tree empty.
    StandInParser refused(ParserKind::Fat16);
    refused.outcome = ParseOutcome::Refused;
    // The folder at root level would be listed after a completed parse, so an empty listing here
    // shows the refusal alone blocked it.
    refused.records[1] = StandInRecord{L"dir", true, false, false, SaveRole::Folder, {}, {}};
    refused.rootLevel = {1};
    parse_tool::ParseHost host(nullptr);
    host.Wire(refused, nullptr, VolumeInfo());
    EXPECT_EQ(host.Parse(refused, kScanModeStandard).outcome, ParseOutcome::Refused);
    EXPECT_TRUE(host.ExpandAndList().empty());
}

} // namespace
