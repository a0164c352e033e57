// Run lists of non-resident attributes: a header byte whose low nibble is
// the size of the cluster-count field and whose high nibble is the size of
// the signed LCN-offset field (0: a sparse run), then the two fields. Each
// run's LCN is the previous one's plus its offset, from 0; a sparse run
// leaves it unchanged.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <vector>

struct DataRun {
    UINT64 lcn = 0;
    UINT64 count = 0;
    // No clusters on disk: the run reads as zeros (LCN 0 by convention).
    bool sparse = false;
};

// What becomes of the first run that would pass the extent's clusters.
enum class RunPastExtent {
    // It ends the list, untaken.
    EndsList,
    // It is taken as far as the extent reaches, and ends the list.
    Clipped,
};

// Decodes until the end byte (low nibble 0) or the end of the bytes. Runs
// are taken while their running total stays within maxClusters (the
// extent's last VCN - first VCN + 1): the first run that would pass it ends
// the list, as `past` says. A field wider than 8 bytes, or an LCN that
// would fall below 0 or overflow, also ends it.
std::vector<DataRun> DecodeRunList(const ByteView& bytes, UINT64 maxClusters,
                                   RunPastExtent past = RunPastExtent::EndsList);
