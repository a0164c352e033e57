// The exFAT parser: tests the boot sector, reads the root directory and
// every directory reachable from it (live and deleted entry sets) into one
// list of ExFatEntry records, links them into first-child/next-sibling
// chains, puts the root's entries into the results tree, and answers for
// one entry afterwards: its details, its size text, its data.
//
// Calling order of a standard parse (the parse thread): InitVolume;
// volumeBytes from the volume's size text; ReadBootSector (false: not
// exFAT); ReadRootCluster (false: the root directory cannot be read);
// WalkRootDirectory; LinkEntries; FillTree.
#pragma once

#include "allocation_bitmap.h"
#include "boot_sector.h"
#include "exfat_entry.h"
#include "heap_start_evidence.h"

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
#include <functional>
#include <unordered_set>
#include <vector>


class Fat64Class : public ParserFrame {
public:
    Fat64Class();
    ~Fat64Class() override;

    // The box shown when the boot sector cannot be read; the page's side
    // sets each program's text.
    const wchar_t* unreadableBootSectorBox = L"cant read file";

    // The boot sector as read, and why it was refused.
    std::array<BYTE, exfat_boot::kSectorBytes> bootSector{};
    ExFatFault fault = ExFatFault::None;

    // Geometry, from the boot sector once it is accepted.
    UINT64 bytesPerSector = 0;
    UINT64 sectorsPerCluster = 0;
    UINT64 bytesPerCluster = 0;
    BYTE clusterShift = 0;
    UINT64 fatOffset = 0;
    UINT64 heapOffset = 0;
    UINT32 clusterCount = 0;
    // The root directory's first cluster: the boot sector's, or, where that
    // lies outside the heap, where the volume shows the root (see
    // FindRootCluster); 0 when it shows none.
    UINT32 rootCluster = 0;
    // The root directory was not read whole: its chain breaks off before
    // its end mark (or loops), or no root was found. Its entries from
    // there on are not listed.
    bool rootCut = false;

    // The records. Record 0 is the synthetic root record "DUMMY ENTRY";
    // every entry of the root directory has parent 0. Links and tree items
    // point in here: nothing is added once LinkEntries ran.
    std::vector<ExFatEntry> entries;

    // The parse.
    bool InitVolume(readWriteInterface* imageReader);
    bool ReadBootSector();
    bool ReadRootCluster();
    void WalkRootDirectory();
    void LinkEntries();
    void FillTree();

    // One entry, after the parse.
    FileDetails GetFileDetails(const ExFatEntry& entry) const;
    CString GetSizeText(const ExFatEntry& entry) const;
    SavedFileTimes GetFileTimes(const ExFatEntry& entry) const;
    // Writes the entry's data, its size long with zeros past its valid data
    // length, into the file at `path` (created or truncated) and sets its
    // times. False when the
    // file could not be created or was not written whole (a chain that
    // ends early, clusters outside the heap).
    bool SaveFile(const CString& path, const ExFatEntry& entry);

    // The root record, which the tree never shows.
    static constexpr UINT32 kRootRecord = 0;
    static constexpr const wchar_t* kRootRecordName = L"DUMMY ENTRY";
    // The root record made from the first set a walk decodes: its
    // file-entry fields, no data, the root's name.
    static ExFatEntry RootRecordFrom(const ExFatEntry& firstSet);

    // The advanced parse, for a volume whose boot sector or tree can no
    // longer be trusted (fat64_advanced_parse.cpp). Stage 1 (the
    // candidate search): InitVolume, ReadBootSector, FindFatCandidates,
    // FindHeapCandidates, OfferedHeapCandidates. Stage 2 (ParseAdvanced):
    // SetClusterGeometry, ScanDirectoryEntries, then with a heap start and
    // a FAT offset BuildFromScannedEntries, LinkEntries and FillTree.

    static constexpr UINT32 kOrphanRecord = 1;
    static constexpr const wchar_t* kOrphanRecordName = L"ORPHAN ENTRY";

    // Sector starts holding FAT entries 0 and 1 (F8 FF FF FF FF FF FF FF),
    // appended until the list holds `maxCount`; Stop ends the search after
    // the chunk and stays set.
    std::vector<UINT64> FindFatCandidates(INT64 maxCount);
    // Sector starts of eight bytes 0xFF, up to maxCount + 1 of them; a Stop
    // left set by FindFatCandidates ends it at once.
    std::vector<UINT64> FindHeapCandidates(INT64 maxCount);
    // The heap candidates the page offers: with a valid boot sector its
    // heap offset stands first (in place of the first found, or alone when
    // none was found).
    // After a format over the heap may lie elsewhere than the boot sector
    // and the sector search say: the heap starts on which two or more
    // folders agree (a folder's set names its first cluster, where the
    // folder's own sets begin), those the most folders agree on, at most
    // maxCount, each for one of the cluster sizes (sectors-per-cluster
    // shifts) given. OfferedHeapCandidates puts them first.
    std::vector<UINT64> FindFolderHeapStarts(INT64 maxCount, const std::vector<BYTE>& shifts);
    std::vector<UINT64> OfferedHeapCandidates(bool bootSectorRead) const;
    // The offered starts with those the volume's bytes confirm first (see
    // heap_start_evidence.h), when no folders agreed on one: an offered
    // start that files of a known type confirm, else the starts their
    // signatures name on the volume, for the cluster sizes given. Uses
    // what FindFolderHeapStarts's scan noted.
    std::vector<UINT64> ConfirmedHeapStartsFirst(const std::vector<UINT64>& offered, INT64 maxCount,
                                                 const std::vector<BYTE>& shifts);
    std::vector<UINT64> fatCandidates;
    std::vector<UINT64> heapCandidates;
    std::vector<UINT64> folderHeapStarts;

    // The parse thread's steps of an advanced parse.
    void ParseAdvanced(UINT64 fatStart, UINT64 heapStart, BYTE clusterShiftChosen);
    // 512-byte sectors and 2^shift of them per cluster.
    void SetClusterGeometry(BYTE shift);
    // Every cluster of the volume searched for well-formed entry sets; their
    // positions go to foundSets, the last volume label's to labelPosition.
    void ScanDirectoryEntries();
    // Records from the sets found, the directories among them walked
    // through the chosen table and heap: a set no walk reached is a child
    // of the root within one cluster of the label, else of "ORPHAN ENTRY".
    void BuildFromScannedEntries(UINT64 chosenHeapStart, UINT64 chosenFatStart);
    std::vector<UINT64> foundSets;
    UINT64 labelPosition = 0;
    // After ScanDirectoryEntries: whether the volume's bytes confirm the
    // heap at `heap` for the sets found, with the cluster size chosen.
    bool HeapStartConfirmed(UINT64 heap);
    // Set by an advanced parse whose heap start nothing on the volume
    // confirms: the rebuild's files may hold other bytes than their own,
    // so SaveFile reports each that has data as not written whole.
    bool heapUnconfirmed = false;
    UINT32 advancedRuns = 0;

    // Clusters of the heap are numbered from 2.
    UINT64 ClusterOffset(UINT64 cluster) const { return heapOffset + (cluster - 2) * bytesPerCluster; }

    // Where a directory's clusters lie, in order, as many as its size
    // covers (at least its first, at most the format's largest directory):
    // its chain, or with the drive formatted (or a directory stored in one
    // piece) the clusters from its first on. `whole` false when they end
    // before its size does: a chain that breaks off, loops or ends with an
    // end mark too early, or clusters past the heap.
    ClusterChain DirectoryClusters(const ExFatEntry& directory, bool& whole);
    // The first cluster of the root directory where the boot sector's lies
    // outside the heap: the backup boot sector's, when it has the same
    // geometry and its cluster holds the root's entries, else the first
    // cluster of the heap that begins with them (the allocation bitmap's
    // entry, of this volume's length); 0 when none does.
    UINT32 FindRootCluster();
    // The runs of a file's data, in units of clusters from the heap's
    // start: its clusters up to its valid data length, then a hole of
    // zeros to its size (no more clusters than the heap has); `whole`
    // false when the clusters end first (the rest of a contiguous file is
    // a hole of zeros, a chain that ends early leaves the file short) or
    // the size is more than the heap holds.
    std::vector<MappedRun> DataRuns(const ExFatEntry& entry, bool& whole);

private:
    struct AdvancedWalk;
    // The volume read in chunks of whole units for volume labels and
    // well-formed entry sets; onSet (the set's position, the area and the
    // slot it begins at) returns whether the set was taken, so that the
    // scan goes on after it.
    void ScanEntrySets(std::size_t unit, const std::function<void(UINT64)>& onLabel,
                       const std::function<bool(UINT64, const ByteView&, std::size_t)>& onSet);
    // The sets of one directory (its first cluster and, when it follows
    // its chain, the clusters after it), recorded under `parent`.
    void WalkScannedDirectory(AdvancedWalk& walk, const ExFatEntry& directory, UINT32 parent, unsigned depth);
    // False when the record was not kept: the budget is spent (or the
    // records' numbers are).
    bool RecordScanned(ExFatEntry entry, UINT64 position, UINT64 rootEnd);
    // Whether the rebuild goes on: no Stop, no close, budget left.
    bool RebuildGoesOn() const { return !StopRequested() && !m_recordBudget.Spent(); }
    void AttachVolume();
    // "Is Drive Formated..?": the allocation table is taken as rebuilt.
    bool DriveFormatted() const;
    // Where an entry's clusters are taken from: its chain in the table; the
    // free clusters from its first on (a deleted entry whose chain the
    // delete freed: the table's entry for its first cluster is free); or
    // the clusters from its first on (a contiguous entry, or any with the
    // drive formatted, as the table no longer holds the old chains).
    enum class ClusterSource { Chain, FreeClusters, Consecutive };
    ClusterSource SourceOf(const ExFatEntry& entry);
    // The root directory's allocation-bitmap entry (of the first bitmap)
    // made the record of which clusters live files hold.
    void FindBitmap(const std::vector<BYTE>& root);
    // The entry's clusters, at most `limit` of them: its chain, or the
    // clusters from its first on.
    ClusterChain EntryClusters(const ExFatEntry& entry, UINT64 limit);
    // The directory's clusters read in order into one stream held within
    // `room` bytes (see ReadFolderClusters); a cluster walked before (by
    // this or another directory) or past the volume's end ends it, and
    // marks it cut.
    HeldFolder ReadDirectory(const ClusterChain& clusters, UINT64 room);
    // A directory's clusters (DirectoryClusters) read as ReadDirectory
    // reads them; cut also when they end before its size.
    HeldFolder ReadFolder(const ExFatEntry& directory, UINT64 room);
    // With the drive formatted, the clusters after a directory's first are
    // its own only while they go on with its entries: how many of the
    // consecutive `clusters` are taken (each after one full of entries,
    // beginning with a directory's slot or its end mark; none after the
    // end mark; no more than `room` holds), and `whole` false when one
    // that should go on with them does not (the directory lay elsewhere,
    // or the drive was not formatted), or was walked before.
    UINT64 FormattedFolderClusters(const ClusterChain& clusters, UINT64 room, bool& whole);
    // With the drive formatted: the first clusters of the folders whose
    // sets the directory bytes hold, which no other folder's clusters
    // after its first may be.
    void NoteNamedFolders(const ByteView& directory);
    // Whether a directory's first bytes hold the root's entries.
    bool HoldsRootEntries(const ByteView& start) const;

    VolumeRangeReader m_volume;
    // What the last scan for entry sets noted of the heap's start.
    HeapStartEvidence m_heapEvidence;
    AllocationTable m_table;
    // Without one, a deleted entry's freed chain is read no further than
    // its first cluster.
    AllocationBitmap m_bitmap;
    RunFileWriter m_writer{m_volume};
    // The root directory's stream, read by ReadRootCluster.
    std::vector<BYTE> m_rootDirectory;
    // Directory clusters already walked in this parse.
    ClusterRangeSet m_walkedClusters;
    // With the drive formatted, the first clusters of the folders met so
    // far in this parse.
    std::unordered_set<UINT32> m_namedFolderClusters;
    // How many sets the last scan accepted, kept in foundSets or not.
    std::size_t m_acceptedSets = 0;
    // What the rebuild's records may still take; once spent the rebuild
    // stops and memoryNote says how much it kept.
    MemoryBudget m_recordBudget{0};
};
