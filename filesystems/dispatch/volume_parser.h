// Advanced mode's hooks (the advanced-options page, the results page's
// advanced parse and `parse --mode advanced` use only these):
//   row.candidates (CandidateSearchRow, file_system_table.h): the page's
//     texts and lists; candidateFormat set means the search is built in.
//   CandidateSearchResult SearchCandidates(INT64 maxFind,
//                                          const std::atomic<BYTE>& stopAll);
//     on the page's worker after Wire: prepares the parser (boot sector),
//     searches, keeps the candidates in the parser. Progress through the
//     frame's ReportProgressRange/Position; Frame().stopRequested ends it
//     early with what it found; stopAll is the page's Back/exit flag.
//   void ChooseCandidate(const CandidateChoice& choice);
//     on the results page's thread before Parse(kScanModeAdvanced), which
//     then parses from the chosen candidate (index checked against the
//     parser's list; -1 or any index outside it is no candidate) with the
//     chosen cluster value (sectors per cluster, exFAT's shift; 0: none).
// candidate_search.h builds the page's lists and boxes from both.
//
// One parser seen from the pages: what the results page and the parse tool
// ask of whichever parser reads the volume. Each parser keeps its own
// operations and records; its adaptor here runs its parse steps in the
// parse thread's order and answers for the records behind tree items.
//
// How to wire a parser (FAT16, FAT32, exFAT, ext, HFS+):
// 1. Its row in file_system_table.cpp says, as data, everything that
//    differs between file systems by data: the keys that choose it, the
//    modes offered and parsed, how its parse ends in each program (boxes,
//    status texts, placeholders, refusal), its fill options, which entries
//    are listed, shown alone and saved by a double click, the double-click
//    message, when the saved counter grows, the save's question and end
//    text, how the name search trims and joins names. Texts that differ
//    between the programs are EditionText pairs in the row, never edition
//    branches in the parser or its adaptor. The row is there already; check
//    that each of its values is what the parser does.
// 2. Its adaptor (filesystems/dispatch/<fs>_volume_parser.*) derives from
//    VolumeParser, passes its ParserKind to the constructor and implements
//    the pure operations: Frame, Parse (its steps with their status texts,
//    returning CompletedParse() / ParseOutcome::Refused / Failed, never
//    showing the completion itself), Counts, IsFolder, HasChildren, Facts,
//    Children, Details, SizeText, SaveFile. It overrides a hook only where
//    its records differ by code: IsRegularFile (ext mode 0x8000, HFS+ type
//    2), SaveRoleOf and SaveAcceptsFolder (the save's own folder and file
//    tests), SaveSizeBytes, RecycleFolders / HasRecycleName / Rename.
//    ChildItem::red carries the file system's own red rule.
// 3. Its row's `create` is set to make the adaptor: from then on
//    ChooseParser reports it available and CreateVolumeParser and
//    DispatchVolume make it; the recovery-mode page, StartsParse, the
//    results page (its Search too) and bench/parse take everything else
//    from the row and the operations above.
// 4. Records stay put: a tree item's data (LPARAM) is a pointer to the
//    parser's record (a CNID for HFS+). Keep records where such a pointer
//    stays valid after FillTree (a vector that no longer grows, a node-based
//    map, or an index) and say in the code which it is; every answer above
//    first checks that the data leads to a record (the root item and the
//    placeholders lead to none).
// The table test (tests/filesystems/file_system_table_test.cpp) runs every
// row through stand-in parsers; a wired parser replaces its stand-in there.
#pragma once

#include "parse_end.h"
#include "parser_choice.h"

#include "filesystems/common/file_details.h"
#include "filesystems/common/parser_frame.h"
#include "filesystems/common/scan_mode.h"

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <atomic>
#include <functional>
#include <memory>
#include <vector>

class CWnd;
class readWriteInterface;
class ReadAheadPlan;
class VolumeRangeReader;

struct ParseResult {
    ParseOutcome outcome = ParseOutcome::NotStarted;
    // The completion box, or the refusal box, as the row gives it; empty:
    // no box. The steps after the parse come from ParseEndActions.
    CString boxText;
    // Whether recycle-bin names are restored before the completion box.
    bool restoreRecycleBinNames = false;
};

// What the folder save takes an entry for.
enum class SaveRole { Folder, File, Neither };

// What the listing and the save read of one entry.
struct EntryFacts {
    bool folder = false;
    bool deleted = false;
    // The size in bytes the parser reports for the entry.
    UINT64 size = 0;
    CString name;
};

// A child about to be inserted under a folder item.
struct ChildItem {
    LPARAM data = 0;
    CString name;
    bool folder = false;
    bool hasChildren = false;
    // Drawn red when the fill marks deleted entries.
    bool red = false;
    // Marked deleted itself (not only through its folder): where names
    // clash, the save gives the plain name to the live entry.
    bool deleted = false;
};

// How a parser's folders are filled by the results page's triggers
// (expanding, a click on the label, a double click).
struct FillOptions {
    // New items take the folder item's check state.
    bool copyCheck = false;
    // Deleted children (by the parser's rule) are drawn red.
    bool red = false;
    // The listing ends at the first child without a name.
    bool endAtEmptyName = false;
    // Only a folder item without any child item (a placeholder counts)
    // is filled.
    bool onlyWithoutChildren = false;
    // Expanding or collapsing a folder that has child items empties the
    // file list.
    bool emptiesFileList = false;
};

// What the page hands a parser before its thread starts.
struct ParserWiring {
    CCheckTreeCtrl* tree = nullptr;
    HWND ownerWindow = nullptr;
    readWriteInterface* reader = nullptr;
    CWnd* statusLine = nullptr;
    VolumeInfo volume;
};

// What a candidate search found; the parser keeps the candidates.
struct CandidateSearchResult {
    // Structure candidates (the candidate list shows one per index) and
    // cluster-heap candidates (exFAT).
    INT64 candidates = 0;
    INT64 heapCandidates = 0;
    // The boot sector's cluster value, put first in the cluster list.
    bool hasBootClusterValue = false;
    int bootClusterValue = 0;
    // The search ended without a result for the page (Back or exit came
    // first): the page shows nothing of it.
    bool abandoned = false;
};

// The user's choice for the advanced parse.
struct CandidateChoice {
    // Index into the parser's candidates; -1: none chosen.
    INT64 candidate = -1;
    // The leading integer of the chosen cluster entry; 0: none.
    int clusterValue = 0;
    // Index into the cluster-heap candidates; -1: none chosen.
    INT64 heap = -1;
};

class VolumeParser {
public:
    explicit VolumeParser(ParserKind kind = ParserKind::None) : m_row(&RowOf(kind)) {}
    VolumeParser(const VolumeParser&) = delete;
    VolumeParser& operator=(const VolumeParser&) = delete;
    virtual ~VolumeParser() = default;

    // The parser's row of the file-system table.
    const FileSystemRow& Row() const { return *m_row; }

    virtual ParserFrame& Frame() = 0;
    void Wire(const ParserWiring& wiring);

    // Whether the mode starts a parse of this file system at all (the
    // row's parsed modes).
    virtual bool StartsParse(ScanMode mode) const;
    // The parse thread's steps for the mode, with their status texts; run
    // on the parse thread. What follows them is ParseEndActions(Row(), mode,
    // outcome).
    virtual ParseResult Parse(ScanMode mode) = 0;
    // The steps after a parse that ended with `outcome`.
    std::vector<ParseEndAction> EndActions(ScanMode mode, ParseOutcome outcome) const
    {
        return ParseEndActions(Row(), mode, outcome);
    }

    // Advanced mode (see the note at the top). By default there is no
    // search: nothing is found.
    virtual CandidateSearchResult SearchCandidates(INT64 maxFind, const std::atomic<BYTE>& stopAll);
    void ChooseCandidate(const CandidateChoice& choice) { m_candidateChoice = choice; }
    const CandidateChoice& ChosenCandidate() const { return m_candidateChoice; }

    // The record behind a tree item's data. Items whose data leads to no
    // record (the root item, placeholders) are passed over by everything
    // below.
    virtual bool Counts(LPARAM data) const = 0;
    virtual bool IsFolder(LPARAM data) const = 0;
    virtual bool HasChildren(LPARAM data) const = 0;
    virtual EntryFacts Facts(LPARAM data) = 0;
    // The same into `facts`, whose storage is taken again: for walks that
    // read every entry.
    virtual void ReadFacts(LPARAM data, EntryFacts& facts) { facts = Facts(data); }
    // The folder's children in link order, up to a link that leads nowhere
    // (and, with endAtEmptyName, up to the first child without a name).
    virtual std::vector<ChildItem> Children(LPARAM data, bool endAtEmptyName) = 0;
    // The same children handed to `visit` one by one (each lives for the
    // call), without a list of their own; for folders filled by the
    // thousand.
    virtual void ForEachChild(LPARAM data, bool endAtEmptyName, const std::function<void(const ChildItem&)>& visit);
    // The fills of the three triggers, from the row.
    virtual FillOptions ExpansionFill() const;
    virtual FillOptions LabelClickFill() const;
    virtual FillOptions DoubleClickFill() const;

    // A regular file of its file system (hook: ext and HFS+ tell these
    // apart from other entries that are no folders).
    virtual bool IsRegularFile(LPARAM data) const { return Counts(data) && !IsFolder(data); }
    // A file for the file list, for a label click on it, for a double
    // click on it (by the row's rules).
    virtual bool IsListedFile(LPARAM data) const { return Follows(Row().listedFile, data); }
    bool IsShownAlone(LPARAM data) const { return Follows(Row().shownAlone, data); }
    bool IsSavedByDoubleClick(LPARAM data) const { return Follows(Row().savedByDoubleClick, data); }
    // The file list's columns of an entry.
    virtual FileDetails Details(LPARAM data) = 0;
    virtual CString SizeText(LPARAM data) = 0;

    // Writes the entry's data to a file named after it inside `folder`,
    // under the name the current save gives it (Frame().outputNames).
    // False when it could not be written; `savedPath` gets the path used.
    virtual bool SaveFile(LPARAM data, const CString& folder, CString* savedPath) = 0;

    // The save of a folder's files: a selection it saves, what it takes
    // each entry below for, the size shown after "File size: " while a
    // file is written (by default the KiB of SaveSizeBytes), a folder the
    // save does not enter, a file it counts but does not write, the
    // question before it and the message after it (from the row).
    virtual bool SaveAcceptsFolder(LPARAM data) { return SaveRoleOf(data) == SaveRole::Folder; }
    virtual SaveRole SaveRoleOf(LPARAM data);
    virtual CString SaveSizeText(LPARAM data);
    virtual INT64 SaveSizeBytes(LPARAM data) { return static_cast<INT64>(Facts(data).size); }
    // The name a folder's sub-folder gets, and the name SaveFile claims
    // for a file (by default the name listed: the name as the volume
    // stores it, white space included).
    virtual CString SaveFolderName(const ChildItem& child) { return child.name; }
    virtual CString SaveFileName(const ChildItem& child) { return child.name; }
    virtual bool SaveEntersFolder(LPARAM /*data*/) { return true; }
    // Whether the parse listed all a folder holds: a folder whose walk was
    // cut short is saved as far as it was listed and reported not written
    // whole. By default, whether the parse noted it (Frame()).
    virtual bool SaveFolderWhole(LPARAM data) { return Frame().FolderListedWhole(data); }
    virtual bool SaveWritesFile(LPARAM /*data*/) { return true; }
    virtual CString SaveQuestion(INT64 files) const;
    virtual CString SaveDoneText() const;
    // The save's reading ahead: the volume SaveFile reads, and its reads
    // for a file entry's data added to `plan` (all, or none and false when
    // they would pass its budget). A parser without such a volume (the
    // default) is read in the order it saves.
    virtual VolumeRangeReader* SaveReadVolume() { return nullptr; }
    virtual bool PlanSaveReads(LPARAM /*data*/, ReadAheadPlan& /*plan*/) { return true; }

    // Recycle-bin names. The folders below a recycle-bin folder whose
    // direct children are "$I" and "$R" entries (none: the parser keeps
    // no such names), whether a child's name is the "$R" name given, and
    // giving an entry the name its "$I" companion recorded.
    virtual std::vector<LPARAM> RecycleFolders(LPARAM /*bin*/) { return {}; }
    virtual bool HasRecycleName(LPARAM /*data*/, const CString& /*name*/) const { return false; }
    virtual void Rename(LPARAM /*data*/, const CString& /*name*/) {}

protected:
    // A finished parse as the row reports it.
    ParseResult CompletedParse(ParseOutcome outcome = ParseOutcome::Completed) const;
    // The children ForEachChild hands out, as a list: Children for a
    // parser that walks its links there.
    std::vector<ChildItem> CollectChildren(LPARAM data, bool endAtEmptyName);

private:
    bool Follows(FileRule rule, LPARAM data) const
    {
        return rule == FileRule::RegularFile ? IsRegularFile(data) : Counts(data) && !IsFolder(data);
    }

    const FileSystemRow* m_row;
    CandidateChoice m_candidateChoice;
};

// The parser of a kind, or nullptr when it is not built in.
std::unique_ptr<VolumeParser> CreateVolumeParser(ParserKind kind);

// The results page's dispatch for a volume: the parser chosen by its
// file-system text, or why none runs.
enum class DispatchAction {
    // `parser` is made: wire it and start the parse.
    Start,
    // No image reader: kRestartProgramText, nothing else.
    NoReader,
    // No parser reads this file system: NotValidDriveText(), then Back is
    // enabled and the status line reads kNotValidDriveStatus.
    NotValidDrive,
};

struct DispatchDecision {
    DispatchAction action = DispatchAction::NotValidDrive;
    ParserChoice choice;
    std::unique_ptr<VolumeParser> parser;
};

DispatchDecision DispatchVolume(const VolumeInfo& volume, const readWriteInterface* reader);
