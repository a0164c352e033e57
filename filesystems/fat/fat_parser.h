// What the FAT16 and FAT32 parsers share: the boot sector test, the walk
// of the root directory and of every directory reachable from it into one
// list of FatEntry records (live and deleted entries, long names joined),
// the first-child/next-sibling links, the root level of the results tree,
// and the data of one entry written to a file with its DOS times.
//
// Calling order of a standard parse: InitVolume; ReadBootSector; the
// allocation table (Fat16Class::ReadFat; FAT32 takes it with its root
// directory); ReadRootDirectory; WalkRootDirectory, whose copy becomes
// resultEntries; LinkEntries; FillTree.
#pragma once

#include "fat_boot_sector.h"
#include "fat_entry.h"

#include "filesystems/common/allocation_table.h"
#include "filesystems/common/file_details.h"
#include "filesystems/common/mapped_run.h"
#include "filesystems/common/parser_frame.h"
#include "filesystems/common/run_file_writer.h"
#include "filesystems/common/volume_range_reader.h"

#include <array>
#include <unordered_set>
#include <vector>

class FatParser : public ParserFrame {
public:
    // A directory holds at most this many slots (2 MiB): a longer chain
    // is cut there.
    static constexpr UINT64 kMaxDirectoryBytes = UINT64{65536} * 32;
    // A long name of 255 characters takes 20 parts.
    static constexpr std::size_t kMaxLongNameParts = 20;

    std::array<BYTE, fat_boot::kSectorBytes> bootSector{};
    BYTE sectorsPerCluster = 0;
    // The accepted geometry (fault set when the boot sector was refused).
    FatBootSector boot;
    // The walk's records in the order built. The links and the tree items'
    // data point into it, so it does not change once LinkEntries has run.
    std::vector<FatEntry> entries;
    // The same records at the same indices, without links: the names the
    // folder save and the recycle-bin pass read and write by `self`.
    std::vector<FatEntry> resultEntries;
    // The root directory's slots, read by ReadRootDirectory and released
    // at the end of the root walk.
    std::vector<BYTE> rootDirBuffer;

    FatWidth Width() const { return m_width; }

    // The parse thread's steps of a standard parse with their status
    // texts. False when the boot sector is refused (nothing else is read).
    bool ParseStandard();

    // The reader's volume offset from the volume's start sector, the reader
    // kept, and the root item inserted when there is a tree.
    bool InitVolume(readWriteInterface* imageReader);
    bool ReadBootSector();
    bool ReadRootDirectory();
    std::vector<FatEntry> WalkRootDirectory();
    void LinkEntries();
    void FillTree();

    // Writes the entry's data to `path` and sets its times. False when
    // the file could not be created or written whole: its chain ended
    // before its size, or some of its clusters could not be read.
    bool SaveFile(const CString& path, const FatEntry& entry);
    // The clusters SaveFile reads for the entry, as runs of the file.
    std::vector<MappedRun> DataRuns(const FatEntry& entry, bool* whole);

    // The short-name tidy-up of this width.
    CString MakeShortName(const CString& name) const;

    // Whether the top level of the tree shows a record of this attribute
    // as a folder.
    bool TopLevelFolder(BYTE attr) const;

protected:
    explicit FatParser(FatWidth width);
    void AttachTable();

private:
    struct DirectoryFrame;
    void AttachVolume();
    bool DriveFormatted() const;
    // The directory's bytes from its first cluster, or empty when the
    // cluster is no cluster of the volume, was walked before, or does not
    // begin with a "." slot.
    std::vector<BYTE> ReadDirectory(UINT32 firstCluster);
    bool ReadClusters(const ClusterChain& chain, std::vector<BYTE>& bytes);
    // Handles the frame's slots until it ends (true) or a sub-directory is
    // to be walked first (false; its frame is pushed).
    bool WalkFrame(std::vector<DirectoryFrame>& stack);

    FatWidth m_width;
    VolumeRangeReader m_volume;
    AllocationTable m_table;
    bool m_tableAttached = false;
    RunFileWriter m_writer{m_volume};
    // Directory clusters already walked: a cluster is read as a directory
    // once, so cross-linked and looping directories end.
    std::unordered_set<UINT32> m_visitedClusters;
    std::vector<UINT32> m_rootClusters;
};

// FileDetails of a FAT16 or FAT32 entry: creation, last access (a date
// only, with a trailing blank) and last modification as the volume
// records them, and the letters -R, -H, -S, -A.
FileDetails FatFileDetails(const FatEntry& entry);
// The size text of the entry's 32-bit size.
CString FatSizeText(const FatEntry& entry);
// The entry's times for a saved file: the DOS fields are the volume's
// local time, so the saved file shows the same clock time as the list.
void FatFileTimes(const FatEntry& entry, FILETIME& creation, FILETIME& access, FILETIME& modification);
