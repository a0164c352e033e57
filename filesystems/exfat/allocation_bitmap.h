// The exFAT allocation bitmap: one bit per cluster of the heap, set while
// a live file holds the cluster. Unlike the allocation table it also
// covers the clusters of contiguous files, whose table entries stay free.
// It is read in pages as it is asked, never whole.
#pragma once

#include "filesystems/common/allocation_table.h"
#include "filesystems/common/volume_range_reader.h"

#include <vector>

class AllocationBitmap : public ClusterUseRecord {
public:
    // A piece of the bitmap: `length` bytes at volume offset `offset`.
    struct Piece {
        UINT64 offset = 0;
        UINT64 length = 0;
    };

    AllocationBitmap() = default;
    // The bitmap's bytes lie in `pieces`, in order; bytes past them (or
    // past the volume) cannot be read.
    AllocationBitmap(VolumeRangeReader& volume, std::vector<Piece> pieces, UINT32 clusterCount);

    bool Present() const { return m_volume != nullptr; }
    UINT32 ClusterCount() const override { return m_clusterCount; }
    ClusterUse UseOf(UINT32 cluster) override;

private:
    // Reads the page holding bitmap byte `at`; false when it cannot be read.
    bool load(UINT64 at);

    VolumeRangeReader* m_volume = nullptr;
    std::vector<Piece> m_pieces;
    UINT64 m_bytes = 0;
    UINT32 m_clusterCount = 0;
    std::vector<BYTE> m_page;
    UINT64 m_pageStart = ~UINT64{0};
    bool m_pageReadable = false;
};
