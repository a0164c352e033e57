// Where MFT record n lies on the volume, given the runs of the MFT's $DATA:
// records follow one another along the runs, cluster by cluster (several
// per cluster when clusters are 1024 bytes or larger, one per pair of
// 512-byte clusters).
#pragma once

#include "run_list.h"

#include <vector>

// Clusters one step along a run covers: 1, or 1024 / cluster size when
// clusters are smaller than a record.
UINT64 MftClustersPerStep(UINT64 clusterBytes);

// False when the runs end before record n.
bool MftRecordPosition(const std::vector<DataRun>& runs, UINT64 clusterBytes, UINT64 recordNumber, UINT64& position);
