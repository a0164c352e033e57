// What the walks of FAT16, FAT32 and exFAT folders read and hold. A walk
// goes depth first, so every folder above the one being read waits with
// its bytes: these keep that bounded by what the image stores, not by the
// lengths its entries claim.
// - Each cluster is read as a folder's at most once in a parse; the
//   clusters taken are kept as ranges, so a claimed run of millions of
//   clusters costs one range, not one record each.
// - A stretch of a folder's clusters that the image does not store (or
//   that lies past the volume) reads as zeros, which hold no entry: it is
//   held as one cluster of zeros, which a walk reads exactly as it reads
//   the whole stretch (a zero slot ends the listing or the set before it,
//   and no entry begins in one).
// - All folders a walk holds at once stay within one budget; a folder is
//   read only up to what the budget leaves, and none once it is spent.
#pragma once

#include "filesystems/common/allocation_table.h"
#include "filesystems/common/volume_range_reader.h"
#include "platform/win32/win_types.h"

#include <map>
#include <vector>

// The bytes of folders a walk holds at once: twice the largest exFAT
// folder, and 256 times the largest FAT folder.
constexpr UINT64 kFolderWalkBudgetBytes = UINT64{512} << 20;

// Clusters taken, as ranges of consecutive numbers.
class ClusterRangeSet {
public:
    // The clusters from `first` on, at most `count`, up to the first one
    // taken before: taken now, and how many they are.
    UINT64 Take(UINT64 first, UINT64 count);
    bool Contains(UINT64 cluster) const;
    void Clear() { m_ranges.clear(); }

private:
    // First cluster -> one past the last.
    std::map<UINT64, UINT64> m_ranges;
};

// Clusters 2, 3, ... of a volume: the offset of cluster 2 and the bytes of
// one cluster.
struct ClusterGeometry {
    UINT64 clusterTwoOffset = 0;
    UINT64 clusterBytes = 0;
    UINT64 Offset(UINT64 cluster) const { return clusterTwoOffset + (cluster - 2) * clusterBytes; }
};

// A folder's clusters as held: its bytes, and for each run of them the
// clusters they came from (a stretch held as one cluster of zeros names
// the first cluster of the stretch).
struct HeldFolder {
    std::vector<BYTE> bytes;
    std::vector<ClusterRun> clusters;
    // The room ended the folder before a cluster the image stores: its
    // entries from there on are not listed.
    bool cut = false;
};

// Reads the clusters of `runs`, in order, into a folder held within
// `room` bytes: whole clusters, the stretches the image does not store
// held as one cluster of zeros. A folder longer than the room is cut at
// a cluster's end (and marked cut when what is left of it is stored).
HeldFolder ReadFolderClusters(VolumeRangeReader& volume, const ClusterGeometry& geometry,
                              const std::vector<ClusterRun>& runs, UINT64 room);
