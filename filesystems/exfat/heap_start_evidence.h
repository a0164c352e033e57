// What a volume still holds of where the cluster heap of the entry sets
// found on it began (see data_start_evidence.h for the rule): folders
// whose first cluster begins with a set found, files of a known type, the
// boot sector's root directory holding sets found (its own heap only), or
// the directory of the volume label, when it holds sets found, lying in a
// cluster its bitmap marks used and naming an up-case table that is there.
#pragma once

#include "filesystems/common/data_start_evidence.h"
#include "filesystems/common/volume_range_reader.h"
#include "imaging/byte_view.h"

#include <cstddef>
#include <functional>
#include <vector>

struct HeapStartWeight : DataStartWeight {
    bool upcaseTableInPlace = false;

    bool Confirmed() const { return upcaseTableInPlace || DataStartWeight::Confirmed(); }
    std::size_t Score() const { return DataStartWeight::Score() + (upcaseTableInPlace ? 1 : 0); }
};

class HeapStartEvidence {
public:
    void Clear();
    // One set found by a scan; its file entry is slot `slot` of `area` and
    // the set lies whole in it. A live folder's first cluster is kept, and
    // a live file's when its name's extension carries a signature, each up
    // to a bound.
    void Note(const ByteView& area, std::size_t slot);
    bool HasSignedFiles() const { return m_files.Any(); }

    // The witnesses for the heap at `heap` with clusters of
    // `clusterBytes`. `sets` (ascending) are the positions of the sets
    // found: a folder agrees when one begins its first cluster (no sets:
    // the folders are not asked). `rootStart` (0: none) is where the boot
    // sector's root directory lies with this heap. `labelPosition` (0:
    // none) is where the scan met a volume label: its directory, when it
    // holds sets found, confirms the heap where its up-case table begins
    // with the table's known units and its bitmap marks its cluster used.
    // Reads one sector per file kept, and three more for the label.
    HeapStartWeight Weigh(VolumeRangeReader& volume, UINT64 heap, UINT64 clusterBytes,
                          const std::vector<UINT64>& sets, UINT64 rootStart, UINT64 labelPosition = 0) const;

    // Starts named by the type signatures found at sector starts over the
    // whole volume (one pass): a file of type t with first cluster c and a
    // sector of t's signature at p name the start p - (c - 2) x cluster
    // size. For each cluster size, the starts that two files or more name,
    // the most first, at most `maxCount`, each of them confirmed by Weigh.
    // `keepGoing` false ends the pass.
    std::vector<UINT64> StartsFromSignatures(VolumeRangeReader& volume, const std::vector<UINT64>& clusterSizes,
                                             std::size_t maxCount, const std::function<bool()>& keepGoing) const;

private:
    std::vector<UINT32> m_folders;
    SignedFiles m_files;
};
