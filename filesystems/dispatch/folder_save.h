// Saving the files below one folder of the results tree, deleted and
// orphaned entries included: every folder below it becomes a sub-folder of
// the same name, every file is written by the parser's SaveFile. The
// results page's Save and the parse tool run this same code.
//
// Both walks keep the order of a depth-first walk along the parser's links
// but loop instead of recursing, and never enter an entry twice, so a link
// read from a volume that leads back up cannot make them run for ever.
// Within one folder the save takes the live entries before the deleted
// ones, so that where a live and a deleted entry share a name (a document
// saved through a temporary file, a folder deleted and made again) the
// live one keeps the name and the deleted one is numbered.
#pragma once

#include "volume_parser.h"

#include <map>
#include <vector>

// What a save shows while it runs, and whether it is to stop. The base
// shows nothing and never stops.
class FolderSaveProgress {
public:
    virtual ~FolderSaveProgress() = default;
    // Tested before every entry: true ends the whole save.
    virtual bool StopRequested() { return false; }
    // Before every entry: the number of files processed so far.
    virtual void Position(INT64 /*saved*/) {}
    // Before a file is written: where it goes and the size text of its
    // entry; then after it.
    virtual void Saving(const CString& /*target*/, const CString& /*sizeText*/) {}
    virtual void Saved() {}
};

struct FolderSaveCounts {
    // Files processed, written or not.
    INT64 saved = 0;
    // Files that could not be written whole (not created, a write failed,
    // data that could not be read or ends before the file's size), and
    // the path each was to have; with them the folders the parse could not
    // list whole (SaveFolderWhole), by their paths.
    INT64 failed = 0;
    std::vector<CString> notWhole;
    // The folders among them, in the same order.
    std::vector<CString> cutFolders;
};

// The number of file entries below the folder, at any depth, as the save
// will process them.
INT64 CountFolderFiles(VolumeParser& parser, LPARAM folder);

// Saves every file entry below the folder into `path` (an existing folder)
// and its sub-folders. Names become path components, and folders and files
// are made, only through the parser's output-name registry (made safe,
// made unique while a save is active, never through a link); the caller
// begins the registry's save at the folder the user chose and ends it.
// `written` receives the path each written file got, by its entry.
FolderSaveCounts DumpFolder(VolumeParser& parser, LPARAM folder, const CString& path, FolderSaveProgress* progress,
                            std::map<LPARAM, CString>* written = nullptr);

// The order in which a save names the entries of one folder: the live
// ones, then the deleted ones, each in link order.
void PutLiveEntriesFirst(std::vector<ChildItem>& children);

// Writes one file entry on its own into `folder` (a double click) under
// the name a save of the folder it lies in gives it among `siblings`
// (that folder's entries, itself among them): a deleted file whose name a
// live one holds is numbered, never written over the live one's file.
// SaveFile's result.
bool SaveFileAmong(VolumeParser& parser, LPARAM data, const std::vector<ChildItem>& siblings, const CString& folder,
                   CString* savedPath);
