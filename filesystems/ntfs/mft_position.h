// Where MFT record n lies on the volume, given the runs of the MFT's $DATA:
// records follow one another along the runs, cluster by cluster (several
// per cluster when clusters are as large as a record or larger, one per
// as many clusters as a record spans when clusters are smaller).
#pragma once

#include "ntfs_layout.h"
#include "run_list.h"

#include <vector>

// Clusters one step along a run covers: 1, or record size / cluster size
// when clusters are smaller than a record.
UINT64 MftClustersPerStep(UINT64 clusterBytes, UINT64 recordBytes = ntfs_layout::kRecordBytes);

// False when the runs end before record n.
bool MftRecordPosition(const std::vector<DataRun>& runs, UINT64 clusterBytes, UINT64 recordNumber, UINT64& position,
                       UINT64 recordBytes = ntfs_layout::kRecordBytes);

// The cluster size that puts an MFT's first record, found at
// `recordPosition`, where the first run of its own $DATA says the MFT
// starts (at cluster `firstLcn`): position / LCN when that is a cluster
// size; else 0.
UINT64 ClusterBytesPlacing(UINT64 recordPosition, UINT64 firstLcn);
