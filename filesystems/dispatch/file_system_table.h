// The one table of the results road: a row per file system, saying as data
// everything the pages, the parse tool and the seam's defaults need to know
// about it (which text chooses it, which modes the recovery-mode page
// offers and which start a parse, how a parse ends in each program, which
// entries are listed, shown alone and saved by a double click, how a
// folder's save counts and ends). Where a file system differs by code, not
// by data, its VolumeParser overrides a hook instead (volume_parser.h).
#pragma once

#include "imaging/edition_value.h"

#include "filesystems/common/scan_mode.h"

#include <array>
#include <memory>

class VolumeParser;

enum class ParserKind { Ntfs, Fat32, Fat16, Ext, ExFat, HfsPlus, None };

// One bit per ScanMode value.
using ModeSet = unsigned;
constexpr ModeSet ModeBit(ScanMode mode) { return mode > 0 && mode < 32 ? ModeSet{1} << mode : 0; }
constexpr ModeSet kStandardOnly = ModeBit(kScanModeStandard);
constexpr ModeSet kStandardAdvanced = ModeBit(kScanModeStandard) | ModeBit(kScanModeAdvanced);
constexpr ModeSet kStandardDeep = ModeBit(kScanModeStandard) | ModeBit(kScanModeDeep);
constexpr ModeSet kEveryMode = kStandardAdvanced | kStandardDeep;

// Which entries a rule takes as files: every entry that counts and is no
// folder, or only the parser's regular files (VolumeParser::IsRegularFile).
enum class FileRule { NotFolder, RegularFile };

// The message after a double click has saved a file.
enum class SavedFileMessage {
    None,
    // "file is dumped in path  :  %s   " with the framework's default
    // caption and no icon.
    DefaultCaption,
    // The same with the product caption and the information icon.
    ProductCaption,
};

constexpr const wchar_t* kFileDumpedText = L"file is dumped in path  :  %s   ";
// A double click's save that could not write the file whole, in every
// file system, with the product caption and the information icon.
constexpr const wchar_t* kFileNotWrittenText = L"File not written whole: %s";

// How the name search names a file system's entries in a hit's path.
struct SearchNameRules {
    // A file's name is tested and shown without leading and trailing
    // white space, and the parser keeps it so.
    bool trimsFileName = false;
    // A folder's name joins the path without leading and trailing white
    // space, with its "\" even when it is empty; otherwise a folder without
    // a name adds nothing.
    bool trimsFolderName = false;
    // The path before a file's name loses its trailing white space.
    bool trimsPathBeforeFile = false;
    // A name that cannot be tested ends the walk of its folder; otherwise
    // it is taken as no match.
    bool failureEndsFolder = false;
};

// The advanced-options page's candidate search for a file system: what
// the page shows around it. A row whose candidateFormat is null offers no
// search (the page then starts none and lets the user go Back).
struct CandidateSearchRow {
    // The candidate list's entries, "%d" the candidate's index from 0;
    // nullptr: the file system has no candidate search.
    const wchar_t* candidateFormat = nullptr;
    // The cluster-heap list's entries (exFAT); nullptr: no such list.
    const wchar_t* heapFormat = nullptr;
    // The label before the candidate list; nullptr keeps the template's.
    const wchar_t* countLabel = nullptr;
    // Whether "Sector Per Cluster :" labels the cluster list.
    bool showsClusterLabel = true;
    // Without an image reader the page says kRestartProgramText (otherwise
    // it says nothing); no search starts either way.
    bool restartBoxWithoutReader = false;
    // The status line as the search starts; nullptr leaves it.
    const wchar_t* searchStatus = nullptr;
    // The cluster list's fixed values in order (after the boot value when
    // the search reports one); 0 ends the list.
    std::array<int, 9> clusterValues{};
    // The box after the search, given the candidate count and the heap
    // count for its "%d"s in that order.
    const wchar_t* countBox = nullptr;
    // The box instead when no candidate was found; nullptr: countBox.
    const wchar_t* emptyBox = nullptr;
    // The status line after the search (and its box).
    const wchar_t* doneStatus = nullptr;
};

struct FileSystemRow {
    ParserKind kind = ParserKind::None;
    // For messages and tests.
    const wchar_t* name = L"";

    // The choice (the results page's dispatch): the file-system texts that
    // choose this row, compared ignoring case; rows and keys are tried in
    // table order and the first match decides.
    const wchar_t* keys[2] = {};
    // The status line set when the row is chosen; nullptr leaves it.
    const wchar_t* selectedStatus = nullptr;
    // Makes the row's parser; nullptr while it is not built in (the volume
    // is then no valid drive).
    std::unique_ptr<VolumeParser> (*create)() = nullptr;

    // The recovery-mode page: the row whose prefix matches the first three
    // characters of the file-system text (ignoring case, leading blanks
    // removed) gives the modes offered; nullptr: every text that no other
    // row's prefix matches. Whether Advanced offers "Is Drive
    // Formated..?".
    const wchar_t* modePrefix = nullptr;
    ModeSet offeredModes = kEveryMode;
    bool offersDriveFormatted = false;
    // The modes that start a parse thread.
    ModeSet parsedModes = 0;

    // How a parse ends.
    // The box when the boot sector is not of this file system.
    const wchar_t* refusalBox = nullptr;
    EditionText completionBox;
    bool restoresRecycleBinNames = false;
    // The status line after the completion box.
    EditionText doneStatus;
    // The done status is written before the box (as well).
    bool doneStatusBeforeBox = false;
    // A standard parse that filled its tree shows this box right away, and
    // enables Back, before the completion; with it the completion shows
    // its own box only where this flag is set.
    EditionText treeFilledBox;
    EditionFlag completionBoxAfterTreeFilledBox;
    // A step that failed (ParseOutcome::Failed) shows this box before the
    // completion, which then shows its own box as after treeFilledBox.
    const wchar_t* stepFailedBox = nullptr;
    // A failed step skips the placeholders; the status reads this text.
    EditionText abortedStatus;
    // The status, then Back, then the thread ends before the work
    // controls are hidden (instead of Back, box, status, hide, end).
    bool statusBeforeBack = false;

    // The lazy tree and the file list.
    // New items take the folder item's check state.
    bool copiesCheck = false;
    // An expansion lists children up to the first one without a name.
    bool expansionEndsAtEmptyName = false;
    // Expanding or collapsing a folder with child items empties the list.
    bool expansionEmptiesFileList = false;
    // A double click fills a folder only when it has no child item at all.
    bool doubleClickFillsOnlyEmpty = false;
    FileRule listedFile = FileRule::NotFolder;
    FileRule shownAlone = FileRule::NotFolder;
    FileRule savedByDoubleClick = FileRule::NotFolder;
    SavedFileMessage doubleClickMessage = SavedFileMessage::None;

    // A folder's save.
    // The size shown while a file is written is its size text in the file
    // list (otherwise the KiB of VolumeParser::SaveSizeBytes, "%ld kb").
    EditionFlag saveSizeIsListSize;
    // The saved counter grows before the file is written (after: false).
    bool countsBeforeWrite = true;
    // The question before the save, with the file count for %lld.
    EditionText saveQuestion;
    EditionText saveDoneText;

    // The name search.
    SearchNameRules search;

    // Advanced mode's candidate search (VolumeParser::SearchCandidates).
    CandidateSearchRow candidates;
};

// The rows in the choice's order, and the row of a kind (an empty row for
// ParserKind::None).
const FileSystemRow* FileSystemRowsBegin();
const FileSystemRow* FileSystemRowsEnd();
const FileSystemRow& RowOf(ParserKind kind);

// The row a file-system text chooses, or nullptr.
const FileSystemRow* ChooseRow(const wchar_t* fileSystem);
// The modes the recovery-mode page offers for a file-system text, and
// whether its Advanced mode offers "Is Drive Formated..?".
ModeSet OfferedModes(const wchar_t* fileSystem);
bool OffersDriveFormatted(const wchar_t* fileSystem);
