// Recycle-bin names: Windows keeps a file it moves to its recycle bin as
// "$R" followed by an identifier and the file's extension, beside a "$I"
// companion of the same name that records where the file came from. After
// a parse each "$R" entry of the bin is given the file name its "$I"
// companion records, so the tree, the file list and saved files show it.
#pragma once

#include "volume_parser.h"

#include <cstdint>
#include <map>
#include <vector>

// The "$I" files at least this large are not read.
constexpr std::size_t kRecycleInfoLimit = 2048;

// The file name a "$I" file's content records: the last component of the
// recorded path, made safe to be a name. Version 1 (the 8-byte field at
// offset 0) holds the path at byte 24 up to its first NUL; version 2
// (Windows 10 and later) holds its length in characters at byte 24 and
// the path at byte 28. Empty when the version is neither, when no text is
// recorded, or when nothing of the name is left once it is made safe.
CString RecycleRecordedName(const std::vector<std::uint8_t>& content);

// A folder of this run that only its owner can enter, removed with
// everything in it when the object goes. Nothing of it exists until
// Path() is first asked.
class PrivateTempFolder {
public:
    PrivateTempFolder() = default;
    ~PrivateTempFolder();
    PrivateTempFolder(const PrivateTempFolder&) = delete;
    PrivateTempFolder& operator=(const PrivateTempFolder&) = delete;

    // Empty when it cannot be made.
    const CString& Path();

private:
    bool m_tried = false;
    CString m_path;
};

// Collects from the folder's direct children whose names begin with "$I"
// the names they record: each is saved by the parser into `temp`, read and
// deleted. `names` maps each "$I" name to its recorded name; entries that
// cannot be saved or read, are kRecycleInfoLimit bytes or longer, or record
// no usable name are left out.
void CollectRecycleNames(VolumeParser& parser, LPARAM folder, PrivateTempFolder& temp,
                         std::map<CString, CString>& names);

// Gives the folder's direct children that carry the "$R" name of a pair
// (the "$I" name with every "$I" replaced by "$R") the recorded name.
void ApplyRecycleNames(VolumeParser& parser, LPARAM folder, const std::map<CString, CString>& names);

// The text of a folder item that is a recycle bin.
bool IsRecycleBinName(const CString& text);

// The pass after a parse: the root level's folder items (drawn with
// `folderIcon`) named exactly "$RECYCLE.BIN" or "$RECYCLEBIN" are the
// bins; every "$R" entry of the folders the parser keeps its pairs in gets
// the name its "$I" companion records. `names` is emptied before each
// folder and holds the last folder's pairs afterwards. The "$I" copies go
// into a folder of this pass that is removed afterwards.
void RestoreRecycleBinNames(CCheckTreeCtrl& tree, VolumeParser& parser, int folderIcon,
                            std::map<CString, CString>& names);
