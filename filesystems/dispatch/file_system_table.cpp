/*
 * Builds one constant table with a row per file system and answers lookups against it. Each row
 * function fills a default FileSystemRow with that file system's texts, flags and parser factory;
 * the three FAT-family rows start from a shared base and override parts of it. ChooseRow picks a
 * row by comparing the whole text with each row's keys, ignoring case. OfferedModes and
 * OffersDriveFormatted instead classify by the first three characters after leading blanks. RowOf
 * finds a row by kind, and an empty row stands in wherever nothing matches.
 */
#include "file_system_table.h"

#include "exfat_volume_parser.h"
#include "ext_volume_parser.h"
#include "fat_volume_parser.h"
#include "hfsplus_volume_parser.h"
#include "ntfs_volume_parser.h"

#include <cwctype>
#include <iterator>
#include <string_view>

namespace {

constexpr const wchar_t* kProcessingDone = L"Processing done...";
// Brunsolt's one text for every completion box, and its status after it.
constexpr const wchar_t* kBrunsoltDone = L"Scanning processing done.Select save button to save the data.";
// Pairs one text per program, in the order EditionText takes them; several rows share this pair as
// their done status.
constexpr EditionText kDoneStatus{kProcessingDone, kBrunsoltDone};
// "%lld" receives the folder's file count; the second program's question differs only in capitals.
constexpr const wchar_t* kQuestion =
    L"number of files found inside this folder = %lld .do u want to continue dumping these files..?";
constexpr const wchar_t* kBrunsoltQuestion =
    L"number of files found inside this folder = %lld .Do you want to continue dumping these files..?";
constexpr const wchar_t* kBrunsoltSaveDone = L"work done";

// row.create is a plain function pointer, so one instantiation per parser type gives each row a
// factory that takes no arguments.
template <typename Parser>
std::unique_ptr<VolumeParser> make()
{
    return std::make_unique<Parser>();
}

// Leaves modePrefix null, which makes NTFS the row modeRow falls back to for any text that no
// other prefix matches.
FileSystemRow ntfsRow()
{
    FileSystemRow row;
    row.kind = ParserKind::Ntfs;
    row.name = L"NTFS";
    row.keys[0] = L"ntfs";
    row.selectedStatus = L"ntfs partition selected....";
    row.create = make<NtfsVolumeParser>;
    row.offeredModes = kEveryMode;
    row.parsedModes = kEveryMode;
    row.completionBox = {L"Scanning process completed.", kBrunsoltDone};
    row.restoresRecycleBinNames = true;
    row.doneStatus = kDoneStatus;
    row.copiesCheck = true;
    row.expansionEndsAtEmptyName = true;
    // Brunsolt shows the allocated size from the file name, in whole KiB.
    row.saveSizeIsListSize = {true, false};
    row.saveQuestion = {kQuestion,
                        L"Number of files found inside this folder = %lld .Do you want to continue dumping these files..?"};
    row.saveDoneText = {L"Saving process done.", kBrunsoltSaveDone};
    row.search.trimsPathBeforeFile = true;
    row.search.failureEndsFolder = true;
    row.candidates.candidateFormat = L"MFT_ENTRY:%d";
    row.candidates.restartBoxWithoutReader = true;
    // These follow the boot sector's value when the search reports one; the unused slots of the
    // nine stay 0 and end the list.
    row.candidates.clusterValues = {8, 4, 2, 16, 32, 64};
    row.candidates.countBox =
        L"Number of MFT-ENTRY found = %d . Please select the choice from combo box and click Parse button to proceed.";
    row.candidates.doneStatus = L"Parsing done.Click next to continue.";
    return row;
}

// The status line after a FAT family's candidate search.
constexpr const wchar_t* kCandidatesDoneStatus = L"Parsing done.Click Next to continue.";

// What FAT16, FAT32 and exFAT share.
FileSystemRow fatFamilyRow(ParserKind kind, const wchar_t* name)
{
    // FAT32, FAT16 and exFAT all start here; exFAT later overrides modePrefix and
    // offersDriveFormatted.
    FileSystemRow row;
    row.kind = kind;
    row.name = name;
    row.modePrefix = L"fat";
    row.offeredModes = kStandardAdvanced;
    row.offersDriveFormatted = true;
    row.parsedModes = kStandardAdvanced;
    row.doneStatus = kDoneStatus;
    row.expansionEmptiesFileList = true;
    row.doubleClickFillsOnlyEmpty = true;
    row.saveQuestion = {kQuestion, kBrunsoltQuestion};
    row.saveDoneText = {L"Saving process done", kBrunsoltSaveDone};
    return row;
}

FileSystemRow fat32Row()
{
    FileSystemRow row = fatFamilyRow(ParserKind::Fat32, L"FAT32");
    row.keys[0] = L"fat32";
    // A lambda rather than make<> because the parser needs a width; having no captures, it
    // converts to the function pointer.
    row.create = [] { return std::unique_ptr<VolumeParser>(std::make_unique<FatVolumeParser>(FatWidth::Fat32)); };
    row.refusalBox = L"Selected Drive is not in Fat32 Format";
    row.completionBox = {L"Scanning process completed.", kBrunsoltDone};
    row.restoresRecycleBinNames = true;
    // Overrides the family's save-done text with the variant that ends in a period.
    row.saveDoneText = {L"Saving process done.", kBrunsoltSaveDone};
    row.candidates.candidateFormat = L"FAT32_ENTRY:%d";
    row.candidates.clusterValues = {2, 4, 16, 32, 64, 8};
    row.candidates.countBox = L"Number of FAT32-ENTRY found = %d . Please select the choice from combo box and click "
                              L"Parse button to proceed.";
    // Only FAT32 has a separate box for a search that found nothing; the other rows fall back to
    // countBox.
    row.candidates.emptyBox = L"NO FAT  FAT32-ENTRY found ..";
    row.candidates.doneStatus = kCandidatesDoneStatus;
    return row;
}

FileSystemRow fat16Row()
{
    FileSystemRow row = fatFamilyRow(ParserKind::Fat16, L"FAT16");
    row.keys[0] = L"fat16";
    // A bare "fat" chooses FAT16; ChooseRow compares whole texts, so "fat32" never matches this
    // key.
    row.keys[1] = L"fat";
    row.create = [] { return std::unique_ptr<VolumeParser>(std::make_unique<FatVolumeParser>(FatWidth::Fat16)); };
    row.refusalBox = L"Selected Drive is not in Fat16 Format";
    row.completionBox = {L"Scanning process completed...", kBrunsoltDone};
    row.candidates.candidateFormat = L"FAT_ENTRY:%d";
    row.candidates.countLabel = L"Total fat16 Entries Found:";
    row.candidates.searchStatus = L"Finding Fat entries....";
    row.candidates.clusterValues = {4, 8, 16, 2, 32, 64, 128};
    row.candidates.countBox = L"Number of FAT-ENTRY found = %d . Please select the choice from combo box and click "
                              L"Parse button to proceed.";
    row.candidates.doneStatus = kCandidatesDoneStatus;
    return row;
}

FileSystemRow extRow()
{
    FileSystemRow row;
    row.kind = ParserKind::Ext;
    row.name = L"ext2/3/4";
    row.keys[0] = L"extX";
    row.create = make<ExtVolumeParser>;
    row.modePrefix = L"ext";
    row.offeredModes = kStandardOnly;
    row.parsedModes = kStandardOnly;
    row.refusalBox = L"Selected Drive is not a valid ext2/3/4 volume";
    row.completionBox = {L"Scanning process completed..", kBrunsoltDone};
    row.doneStatus = kDoneStatus;
    row.doneStatusBeforeBox = true;
    row.doubleClickFillsOnlyEmpty = true;
    row.shownAlone = FileRule::RegularFile;
    row.savedByDoubleClick = FileRule::RegularFile;
    row.doubleClickMessage = SavedFileMessage::ProductCaption;
    row.countsBeforeWrite = false;
    row.saveQuestion = {kQuestion, kBrunsoltQuestion};
    row.saveDoneText = {L"Saving process done", kBrunsoltSaveDone};
    row.search.trimsFolderName = true;
    return row;
}

FileSystemRow exFatRow()
{
    FileSystemRow row = fatFamilyRow(ParserKind::ExFat, L"exFAT");
    // Through ChooseRow, "fat64" chooses exFAT. Through modeRow, however, its prefix "fat" matches
    // FAT32 first, so FAT32's offered modes and drive-formatted choice apply to it.
    row.keys[0] = L"fat64";
    row.keys[1] = L"exFat";
    row.modePrefix = L"exF";
    row.create = make<ExFatVolumeParser>;
    row.offersDriveFormatted = false;
    row.refusalBox = L"Selected Drive is not in exFat Format";
    row.completionBox = {L"Scanning process completed...", kBrunsoltDone};
    row.restoresRecycleBinNames = true;
    row.treeFilledBox = {L"Scanning process completed...", L"done..."};
    // With the tree-filled box shown, the first program's completion shows no box of its own and
    // the second's does.
    row.completionBoxAfterTreeFilledBox = {false, true};
    row.stepFailedBox = L"error...";
    row.doubleClickMessage = SavedFileMessage::DefaultCaption;
    row.search.trimsFileName = true;
    row.candidates.candidateFormat = L"FAT64_ENTRY:%d";
    row.candidates.heapFormat = L"HEAP_OFFSET_ENTRY:%d";
    row.candidates.countLabel = L"Total fat64 Entries Found:";
    row.candidates.showsClusterLabel = false;
    row.candidates.searchStatus = L"Finding Fat64 entries....";
    row.candidates.clusterValues = {8, 9, 10, 11};
    row.candidates.countBox = L"Number of FAT64-ENTRY found = %d and Number of HeapOffset-ENTRY found =  %d  . Please "
                              L"select the choice from ( Entry and Heap ) Combobox and click Parse button to proceed.";
    row.candidates.doneStatus = kCandidatesDoneStatus;
    return row;
}

// The null first completion text means the first program shows no completion box for HFS+.
FileSystemRow hfsPlusRow()
{
    FileSystemRow row;
    row.kind = ParserKind::HfsPlus;
    row.name = L"HFS+";
    row.keys[0] = L"HFS+";
    row.selectedStatus = L"HFS+ partition selected....";
    row.create = make<HfsPlusVolumeParser>;
    row.modePrefix = L"HFS";
    row.offeredModes = kStandardDeep;
    // Any mode: the parse chooses the catalog walk or the deep scan.
    row.parsedModes = kEveryMode;
    row.completionBox = {nullptr, kBrunsoltDone};
    row.doneStatus = {L"Scanning process Done.", kBrunsoltDone};
    row.abortedStatus = {L"Scanning process Aborted....", L"Running process Aborted...."};
    row.statusBeforeBack = true;
    row.expansionEmptiesFileList = true;
    row.doubleClickFillsOnlyEmpty = true;
    row.listedFile = FileRule::RegularFile;
    row.shownAlone = FileRule::RegularFile;
    row.savedByDoubleClick = FileRule::RegularFile;
    row.doubleClickMessage = SavedFileMessage::ProductCaption;
    row.countsBeforeWrite = false;
    row.saveQuestion = {kQuestion, kBrunsoltQuestion};
    row.saveDoneText = {L"Saving process done", kBrunsoltSaveDone};
    row.search.trimsFolderName = true;
    return row;
}

// The choice's order matters: "fat32" and "fat16" come before "fat", and
// the recovery-mode page's "fat" prefix is FAT32's before exFAT's "exF".
const FileSystemRow kRows[] = {ntfsRow(), fat32Row(), fat16Row(), extRow(), exFatRow(), hfsPlusRow()};
// Default-built: kind None, no factory, no parsed modes, every mode offered. RowOf returns it for
// an unmatched kind, and it is modeRow's starting fallback.
const FileSystemRow kNoRow{};

// Compares character by character through towlower after a length check, so both texts must have
// the same length.
bool equalIgnoringCase(std::wstring_view a, std::wstring_view b)
{
    if (a.size() != b.size())
        return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (std::towlower(static_cast<wint_t>(a[i])) != std::towlower(static_cast<wint_t>(b[i])))
            return false;
    }
    return true;
}

// The row the recovery-mode page classifies the text by.
const FileSystemRow& modeRow(const wchar_t* fileSystem)
{
    // A null text counts as empty. An empty prefix then matches no row's three-letter prefix and
    // falls to the fallback row.
    std::wstring_view text(fileSystem != nullptr ? fileSystem : L"");
    while (!text.empty() && std::iswspace(static_cast<wint_t>(text.front())))
        text.remove_prefix(1);
    // substr clamps to the text's length, so "fa" yields a two-character prefix that no
    // three-character prefix equals.
    const std::wstring_view prefix = text.substr(0, 3);
    const FileSystemRow* other = &kNoRow;
    // Keeps scanning past the null-prefix row so that a later prefix match still wins; the first
    // prefix that matches returns at once.
    for (const FileSystemRow& row : kRows) {
        if (row.modePrefix == nullptr)
            other = &row;
        else if (equalIgnoringCase(prefix, row.modePrefix))
            return row;
    }
    return *other;
}

} // namespace

// Pointers into the static array, valid for the whole program; they give the rows in choice order.
const FileSystemRow* FileSystemRowsBegin() { return std::begin(kRows); }
const FileSystemRow* FileSystemRowsEnd() { return std::end(kRows); }

// Returns the first row of that kind. ParserKind::None has no row, so it gets kNoRow.
const FileSystemRow& RowOf(ParserKind kind)
{
    for (const FileSystemRow& row : kRows) {
        if (row.kind == kind)
            return row;
    }
    return kNoRow;
}

// Unlike modeRow, this neither trims the text nor looks at a prefix: " ntfs" with a leading blank
// chooses nothing and returns nullptr.
const FileSystemRow* ChooseRow(const wchar_t* fileSystem)
{
    const std::wstring_view text(fileSystem != nullptr ? fileSystem : L"");
    for (const FileSystemRow& row : kRows) {
        // Unset second keys are nullptr and are skipped.
        for (const wchar_t* key : row.keys) {
            if (key != nullptr && equalIgnoringCase(text, key))
                return &row;
        }
    }
    return nullptr;
}

// For " FAT32", the blank is dropped and the prefix "FAT" matches the FAT32 row, giving Standard
// and Advanced. For "xyz", the NTFS fallback gives every mode.
ModeSet OfferedModes(const wchar_t* fileSystem) { return modeRow(fileSystem).offeredModes; }

bool OffersDriveFormatted(const wchar_t* fileSystem) { return modeRow(fileSystem).offersDriveFormatted; }
