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

#include "boot_sector.h"
#include "exfat_entry.h"

#include "filesystems/common/allocation_table.h"
#include "filesystems/common/bounded_walk.h"
#include "filesystems/common/file_details.h"
#include "filesystems/common/mapped_run.h"
#include "filesystems/common/parser_frame.h"
#include "filesystems/common/run_file_writer.h"
#include "filesystems/common/volume_range_reader.h"

#include <array>
#include <vector>

// The times SaveFile sets; a time that is no valid date is left unset.
struct ExFatFileTimes {
    FILETIME creation{};
    FILETIME access{};
    FILETIME write{};
    bool hasCreation = false;
    bool hasAccess = false;
    bool hasWrite = false;
};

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
    UINT32 rootCluster = 0;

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
    ExFatFileTimes GetFileTimes(const ExFatEntry& entry) const;
    // Writes the entry's data, cut at its valid data length, into the file
    // at `path` (created or truncated) and sets its times. False when the
    // file could not be created or was not written whole (a chain that
    // ends early, clusters outside the heap).
    bool SaveFile(const CString& path, const ExFatEntry& entry);

    // The root record, which the tree never shows.
    static constexpr UINT32 kRootRecord = 0;
    static constexpr const wchar_t* kRootRecordName = L"DUMMY ENTRY";

    // Clusters of the heap are numbered from 2.
    UINT64 ClusterOffset(UINT64 cluster) const { return heapOffset + (cluster - 2) * bytesPerCluster; }

    // Where a directory's clusters lie, in order, at most as many as its
    // valid data length covers (at least its first, at most the format's
    // largest directory).
    ClusterChain DirectoryClusters(const ExFatEntry& directory);
    // The runs of a file's data, in units of clusters from the heap's
    // start, up to its valid data length; `whole` false when the clusters
    // end first (the rest of a contiguous file is a hole of zeros, a chain
    // that ends early leaves the file short).
    std::vector<MappedRun> DataRuns(const ExFatEntry& entry, bool& whole);

private:
    void AttachVolume();
    // "Is Drive Formated..?": the allocation table is taken as rebuilt.
    bool DriveFormatted() const;
    // Whether the entry's clusters follow the allocation table: the stream
    // says so, and the chain is not one a delete freed.
    bool FollowsChain(const ExFatEntry& entry);
    // A deleted entry's chain that the delete freed: the table's entry for
    // its first cluster is free.
    bool ChainFreed(const ExFatEntry& entry);
    // The entry's clusters, at most `limit` of them: its chain, or the
    // clusters from its first on.
    ClusterChain EntryClusters(const ExFatEntry& entry, UINT64 limit);
    // The directory's clusters read in order into one stream; a cluster
    // walked before (by this or another directory) ends it.
    std::vector<BYTE> ReadDirectory(const ClusterChain& clusters);

    VolumeRangeReader m_volume;
    AllocationTable m_table;
    RunFileWriter m_writer{m_volume};
    // The root directory's stream, read by ReadRootCluster.
    std::vector<BYTE> m_rootDirectory;
    // Directory clusters already walked in this parse.
    BoundedWalk m_walkedClusters{0};
};
