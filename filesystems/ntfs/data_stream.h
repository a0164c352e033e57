// A file's data: its unnamed $DATA attribute, put together from all its
// extents (in the base record and in extension records) in VCN order.
// Named $DATA attributes (alternate data streams) are not the file's data.
#pragma once

#include "file_record_set.h"
#include "run_list.h"

#include "filesystems/common/mapped_run.h"

#include <vector>

struct DataStream {
    bool present = false;
    bool resident = false;
    std::vector<BYTE> residentValue;
    // Where the extents were found: in the base record, in extension
    // records.
    bool inBase = false;
    bool viaList = false;
    // An extent is not there: VCNs before the last extent that no extent
    // describes read as zeros, and such data is never whole. When it is
    // the extent at VCN 0, which carries the sizes, the size is the one
    // recorded with the file's name where the extents bear it out, else
    // their reach.
    bool extentsMissing = false;
    // From the extent that starts at VCN 0.
    UINT16 flags = 0;
    UINT16 compressionUnit = 0;
    UINT64 allocSize = 0;
    UINT64 realSize = 0;
    UINT64 initSize = 0;
    // Runs in VCN order, not overlapping; VCNs no run covers read as zeros.
    std::vector<MappedRun> runs;
    // VCNs 0 .. clusterCount - 1 are described.
    UINT64 clusterCount = 0;

    bool Compressed() const;
};

// `clusterBytes` sizes a stream whose first extent is missing.
DataStream CollectUnnamedData(const FileRecordSet& records, UINT64 clusterBytes);
// The same without the runs and the resident value (both left empty):
// presence, places, flags, sizes and cluster count only.
DataStream UnnamedDataSizes(const FileRecordSet& records, UINT64 clusterBytes);
