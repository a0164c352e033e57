// What the FAT16 and FAT32 parsers share: the boot sector test, the walk
// of the root directory and of every directory reachable from it into one
// list of FatEntry records (live and deleted entries, long names joined),
// the first-child/next-sibling links, the root level of the results tree,
// and the data of one entry written to a file with its DOS times.
//
// Calling order of a standard parse: InitVolume; ReadBootSector; the
// allocation table (Fat16Class::ReadFat; FAT32 takes it with its root
// directory); ReadRootDirectory; WalkRootDirectory; LinkEntries; FillTree.
#pragma once

#include "fat_boot_sector.h"
#include "fat_entry.h"
#include "fat_geometry_evidence.h"
#include "fat_scanned_slot.h"

#include "filesystems/common/allocation_table.h"
#include "filesystems/common/directory_clusters.h"
#include "filesystems/common/file_details.h"
#include "filesystems/common/mapped_run.h"
#include "filesystems/common/memory_budget.h"
#include "filesystems/common/parser_frame.h"
#include "filesystems/common/run_file_writer.h"
#include "filesystems/common/saved_file_times.h"
#include "filesystems/common/volume_range_reader.h"

#include <array>
#include <utility>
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
    // A FAT32 root directory whose end could not be found (see
    // ReadDirectoryClusters) is noted not listed whole; FAT16's fixed root
    // is always read whole.
    bool ReadRootDirectory();
    void WalkRootDirectory();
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

    // The advanced parse, for a volume whose boot sector or tree can no
    // longer be trusted (fat_advanced_parse.cpp). Calling order: the
    // candidate search (InitVolume, volumeBytes, ReadBootSector,
    // FindFatCandidates); then, with the user's candidate and cluster
    // size, ParseAdvanced, which runs UseAdvancedGeometry, ReadFatAt,
    // ScanDirectoryEntries, SettleGeometryFromFolders,
    // BuildFromScannedEntries (again after SettleGeometryFromFiles when
    // that moved the geometry), LinkEntries and FillTree.

    // Names of the two synthetic records of an advanced parse: the root
    // (record 0, never shown) and the folder of the entries that no
    // directory walked reaches (record 1).
    static constexpr const wchar_t* kDummyEntryName = L"DUMMY ENTRY";
    static constexpr const wchar_t* kOrphanEntryName = L"ORPHAN ENTRY";

    // Byte offsets of the sectors where an allocation table of this width
    // begins, in volume order, appended to fatCandidates (which grows over
    // calls) until it holds `maximum`; Stop ends it after the chunk.
    std::vector<INT64> FindFatCandidates(INT64 maximum);
    std::vector<INT64> fatCandidates;

    // The steps of the parse thread: the advanced parse from the chosen
    // candidate offset and sectors per cluster.
    void ParseAdvanced(INT64 candidate, BYTE chosenSectorsPerCluster);

    // The user's geometry in place of the boot sector's: 512-byte sectors,
    // the chosen sectors per cluster, the volume's size from volumeBytes.
    void UseAdvancedGeometry(BYTE chosenSectorsPerCluster);
    // The allocation table at the candidate (moved forward to a sector
    // boundary). FAT16 takes the root directory to follow two tables and
    // 2048 bytes per table; FAT32 keeps the boot sector's data start when
    // the boot sector was valid, else finds it in the scan.
    void ReadFatAt(INT64 offset);
    // The volume read cluster by cluster (in large pieces) for slots that
    // look like directory entries; their offsets go to scannedSlots.
    void ScanDirectoryEntries();
    // Records from the scanned slots into `entries`: every directory found
    // is walked, and an entry no walk reached is a child of the root when
    // it lies within the root's first cluster, else of "ORPHAN ENTRY".
    void BuildFromScannedEntries();

    // The geometry the entries found count their clusters in, from what
    // the volume holds (fat_advanced_geometry.cpp): over the user's and
    // the candidate's when the evidence confirms another. After the scan,
    // the "." slots it met and the boot sector's root directory; true when
    // they confirm a geometry (then in use).
    bool SettleGeometryFromFolders();
    // After a rebuild the folders did not confirm: the files of a known
    // type among the records. True when they confirm the geometry in use
    // or moved it to one they confirm (`moved` then set: the records are
    // to be rebuilt).
    bool SettleGeometryFromFiles(bool& moved);
    // Set by an advanced parse whose geometry nothing on the volume
    // confirms: the rebuild's files may hold other bytes than their own,
    // so SaveFile reports each that has data as not written whole.
    bool geometryUnconfirmed = false;

    ScannedSlotList scannedSlots;
    // Raised by each advanced parse; while non-zero the user's geometry
    // stands in for the boot sector's (saves included).
    UINT32 advancedRuns = 0;
    // The boot sector was accepted by the last ReadBootSector.
    bool bootSectorValid = false;
    // Where the root directory is taken to begin, and the end of its first
    // cluster: entries beyond it that no walk reached are orphans.
    UINT64 rootStart = 0;
    UINT64 rootEnd = 0;

protected:
    explicit FatParser(FatWidth width);
    void AttachTable();

private:
    struct DirectoryFrame;
    // A directory's clusters as the walk holds them.
    struct HeldDirectory {
        std::vector<BYTE> bytes;
        // Every cluster taken for it, in order.
        std::vector<ClusterRun> clusters;
        // Its end was not reached: some of its entries are not listed.
        bool cut = false;
    };
    struct ScannedWalk;
    // One cluster of a directory met by the advanced rebuild; true when a
    // new directory was refused (its first slot is no "." slot).
    bool WalkScannedDirectory(ScannedWalk& walk, UINT32 cluster, UINT32 parent, bool continuation, unsigned depth);
    // A directory record's own chain after its first cluster, at most
    // `budget` further clusters; returns how many were walked.
    unsigned FollowScannedChain(ScannedWalk& walk, UINT32 firstCluster, UINT32 parent, unsigned budget,
                                unsigned depth);
    // False when the record was not kept: the budget is spent (or the
    // records' numbers are).
    bool RecordScanned(FatEntry entry, UINT64 offset);
    // Whether the rebuild goes on: no Stop, no close, budget left.
    bool RebuildGoesOn() const { return !StopRequested() && !m_recordBudget.Spent(); }
    void AttachVolume();
    // Whether the boot sector the advanced parse found valid places one of
    // its tables at this volume offset.
    bool BootTableAt(UINT64 offset) const;
    bool DriveFormatted() const;
    // A sub-directory's bytes from its first cluster, held within `room`
    // bytes (see ReadFolderClusters), or empty when the cluster is no
    // cluster of the volume, was walked before, or does not begin with a
    // "." slot. `live`: neither it nor a folder above it is deleted. `cut`
    // tells whether some of its entries are not listed: the room left them
    // unread, or a live directory could not be read to its end.
    std::vector<BYTE> ReadDirectory(UINT32 firstCluster, UINT64 room, bool live, bool& cut);
    // A directory's clusters from `firstCluster` on, each taken once in a
    // parse (a cluster taken before ends the directory there), within
    // `room` bytes and kMaxDirectoryBytes. With `followTable` the table's
    // chain, else (the drive formatted, its table no guide) the first
    // cluster alone. The directory is read to its end when the chain ends
    // with the end mark or a slot of it is empty (no slot after one was
    // ever used). Where the end is not reached (a chain that leads to a
    // free, bad or absent cluster, or back into itself, or a formatted
    // drive), the directory is read on into the clusters that follow its
    // last one by number, as long as each holds nothing but plausible
    // entries and, with `followTable`, is one the table holds that no
    // chain leads to (so never another directory's; its own chain is then
    // followed from there); a deleted directory whose chain the delete
    // freed is not read on. `opensWithDot`: a sub-directory, whose
    // first slot must be its "." entry, else it is none and nothing is
    // held.
    HeldDirectory ReadDirectoryClusters(UINT32 firstCluster, UINT64 room, bool followTable, bool live,
                                        bool opensWithDot);
    // Whether some entry of the table names this cluster as the next of
    // its chain (the table read once, when first asked).
    bool LinkedTo(UINT32 cluster);
    ClusterGeometry Geometry() const { return {boot.dataOffset, boot.clusterBytes}; }
    // Handles the frame's slots until it ends (true) or a sub-directory is
    // to be walked first (false; its frame is pushed).
    bool WalkFrame(std::vector<DirectoryFrame>& stack);
    // The advanced geometry with cluster 2 at guess.start and clusters of
    // guess.clusterBytes, the table re-read for its cluster count.
    void ApplyAdvancedGeometry(const DataStartGuess& guess);
    // The witnesses for a geometry: the "." slots, with `files` the
    // signed files, and the boot sector's root directory holding slots
    // found when it is the boot sector's own geometry.
    DataStartWeight WeighGeometry(const DataStartGuess& guess, bool files);
    // The geometry in use, the boot sector's own, and the given guesses,
    // the first confirmed of the highest score taken. True when one was.
    bool TakeBestGeometry(std::vector<DataStartGuess> guesses, bool files);
    // Notes where the format the boot sector describes wrote its own
    // structures, when the geometry in use is another's (the old entries
    // of a volume formatted over): its reserved sectors, tables and root
    // directory, and on FAT32 its root's first cluster.
    void NoteFormatStructures();
    // Whether the file's data as the runs place it reaches into them.
    bool ReadsFormatStructures(const std::vector<MappedRun>& runs, UINT64 size) const;

    FatWidth m_width;
    VolumeRangeReader m_volume;
    AllocationTable m_table;
    bool m_tableAttached = false;
    RunFileWriter m_writer{m_volume};
    // Directory clusters already walked: a cluster is read as a directory
    // once, so cross-linked and looping directories end.
    ClusterRangeSet m_visitedClusters;
    std::vector<ClusterRun> m_rootClusters;
    // By cluster number: some chain leads to it. Empty until LinkedTo
    // first asks; emptied when a table is attached.
    std::vector<bool> m_linkedTo;
    // The bytes of the directories the walk holds at once, within
    // kFolderWalkBudgetBytes.
    UINT64 m_heldFolderBytes = 0;
    // The volume's boot sector as the advanced parse found it (fault set
    // when it was refused), kept beside the user's geometry.
    FatBootSector m_volumeBoot;
    // What the scan and the rebuild met that tells the geometry.
    FatGeometryEvidence m_geometryEvidence;
    // Volume byte ranges [first, second) the present format wrote over:
    // an old file's data there is that format's, not the file's.
    std::vector<std::pair<UINT64, UINT64>> m_formatStructures;
    // How many of the scanned slots are no part of a long name, and how
    // many such slots the scan accepted (kept or not).
    std::size_t m_scannedRecordSlots = 0;
    std::size_t m_foundRecordSlots = 0;
    // What the rebuild's records may still take; once spent the rebuild
    // stops and memoryNote says how much it kept.
    MemoryBudget m_recordBudget{0};
};

// A record with the fields of a short slot: attribute, times, first
// cluster and size (no name, no links).
FatEntry FatEntryFromSlot(const ByteView& slot);

// FileDetails of a FAT16 or FAT32 entry: creation, last access (a date
// only, with a trailing blank) and last modification as the volume
// records them (empty when no date is recorded), and the letters -R, -H,
// -S, -A.
FileDetails FatFileDetails(const FatEntry& entry);
// The size text of the entry's 32-bit size.
CString FatSizeText(const FatEntry& entry);
// The entry's times for a saved file: the DOS fields are the volume's
// local time, so the saved file shows the same clock time as the list. A
// time whose fields form no date (a date of 0 among them) is left unset.
SavedFileTimes FatTimesOf(const FatEntry& entry);
