// Saving the files below one folder of the results tree, deleted and
// orphaned entries included: every folder below it becomes a sub-folder of
// the same name, every file is written by the parser's SaveFile. The
// results page's Save and the parse tool run this same code.
//
// Both walks keep the order of a depth-first walk along the parser's links
// but loop instead of recursing, and never enter an entry twice, so a link
// read from a volume that leads back up cannot make them run for ever.
#pragma once

#include "volume_parser.h"

#include <map>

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
    // Files that could not be written whole.
    INT64 failed = 0;
};

// The number of file entries below the folder, at any depth, as the save
// will process them.
INT64 CountFolderFiles(VolumeParser& parser, LPARAM folder);

// Saves every file entry below the folder into `path` (an existing folder)
// and its sub-folders. Names become path components only through the
// parser's output-name registry (made safe, made unique while a save is
// active); the caller begins and ends the registry's save. `written`
// receives the path each written file got, by its entry.
FolderSaveCounts DumpFolder(VolumeParser& parser, LPARAM folder, const CString& path, FolderSaveProgress* progress,
                            std::map<LPARAM, CString>* written = nullptr);

// Creates the folder `name` (already a safe name) in `parent` by its full
// path; one that exists is used as it is. Returns the new folder's path.
CString MakeSubfolder(const CString& name, const CString& parent);
