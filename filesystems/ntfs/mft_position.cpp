/*
 * Maps an MFT record number to a byte offset on the volume by walking the MFT's runs in order and
 * counting the records each run holds; it also derives a cluster size from where the first record
 * was found.
 */
#include "mft_position.h"

#include "boot_sector.h"

UINT64 MftClustersPerStep(UINT64 clusterBytes, UINT64 recordBytes)
{
    // E.g. 512-byte clusters and 1024-byte records give 2.
    return clusterBytes >= recordBytes ? 1 : recordBytes / clusterBytes;
}

bool MftRecordPosition(const std::vector<DataRun>& runs, UINT64 clusterBytes, UINT64 recordNumber, UINT64& position,
                       UINT64 recordBytes)
{
    if (clusterBytes == 0 || recordBytes == 0)
        return false;
    const UINT64 perStep = clusterBytes >= recordBytes ? clusterBytes / recordBytes : 1;
    const UINT64 step = MftClustersPerStep(clusterBytes, recordBytes);
    UINT64 left = recordNumber;
    for (const DataRun& run : runs) {
        // A partial last step counts whole: 3 clusters at step 2 give 2 steps.
        const UINT64 steps = (run.count + step - 1) / step;
        if (steps > ~UINT64{0} / perStep)
            return false;
        const UINT64 records = steps * perStep;
        if (left < records) {
            // E.g. 4096-byte clusters, 1024-byte records: perStep 4, step 1; record 9 in a run at
            // LCN 100 lands in cluster 102, 1024 bytes in.
            const UINT64 cluster = run.lcn + left / perStep * step;
            UINT64 at = 0;
            // cluster < run.lcn catches the addition wrapping around.
            if (cluster < run.lcn || __builtin_mul_overflow(cluster, clusterBytes, &at))
                return false;
            position = at + left % perStep * recordBytes;
            return true;
        }
        left -= records;
    }
    return false;
}

UINT64 ClusterBytesPlacing(UINT64 recordPosition, UINT64 firstLcn)
{
    // E.g. a record at byte 3221225472 with firstLcn 786432 gives 4096.
    if (firstLcn == 0 || recordPosition % firstLcn != 0)
        return 0;
    const UINT64 bytes = recordPosition / firstLcn;
    return IsClusterSize(bytes) ? bytes : 0;
}
