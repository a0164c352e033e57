// What a FAT volume still holds of the geometry (where cluster 2 lies, how
// large a cluster is) that the entries found on it count their clusters
// in, when no boot sector names it any more: formatted over with another
// cluster size, or the boot sector and first table gone. Every folder
// begins with a "." slot that holds the folder's own first cluster and a
// ".." slot after it, so each such pair the scan meets tells where one
// cluster lies; two of them, or more, agreeing tell the geometry. Files of
// a known type tell it by their first bytes (data_start_evidence.h).
#pragma once

#include "fat_boot_sector.h"

#include "filesystems/common/data_start_evidence.h"
#include "filesystems/common/volume_range_reader.h"
#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <cstddef>
#include <functional>
#include <string>
#include <vector>

class FatGeometryEvidence {
public:
    void Clear();
    void ClearFiles() { m_files.Clear(); }

    // The slot at `at` of `area` (volume position `position`): kept when
    // it is a "." slot at a sector start followed by a ".." slot, both of
    // a folder, naming a cluster of the data area.
    void NoteSlot(const ByteView& area, std::size_t at, UINT64 position, FatWidth width);
    // A file with data: kept when its name's extension has a signature.
    void NoteFile(UINT32 firstCluster, const std::wstring& name);
    bool HasSignedFiles() const { return m_files.Any(); }
    bool SignedFilesFull() const { return m_files.Full(); }
    std::size_t FolderCount() const { return m_folders.size(); }

    // The witnesses for cluster 2 at `start` and clusters of
    // `clusterBytes`: each "." slot kept agrees when its cluster lies where
    // it was met; with `files`, each file kept whose first sector carries
    // its type's signature there (a sector read each).
    DataStartWeight Weigh(VolumeRangeReader& volume, UINT64 start, UINT64 clusterBytes, bool files) const;
    // Whether a "." slot kept of a cluster past 2 lies where cluster 2 at
    // `start` and clusters of `clusterBytes` put it: cluster 2 lies at the
    // start whatever the size.
    bool FolderTellsClusterSize(UINT64 start, UINT64 clusterBytes, UINT64 end) const;

    // For each cluster size, the start that most "." slots agree on (two
    // at least), when it lies at `lowest` or beyond.
    std::vector<DataStartGuess> GuessesFromFolders(const std::vector<UINT64>& clusterSizes, UINT64 lowest,
                                                   UINT64 end) const;
    // The starts the files' signatures name on the volume (one pass over
    // it), each confirmed by them.
    std::vector<DataStartGuess> GuessesFromSignatures(VolumeRangeReader& volume,
                                                      const std::vector<UINT64>& clusterSizes, UINT64 lowest,
                                                      const std::function<bool()>& keepGoing) const;

private:
    struct FolderStart {
        UINT32 cluster = 0;
        UINT64 position = 0;
    };
    std::vector<FolderStart> m_folders;
    SignedFiles m_files;
};
