/*
 * Decodes a run list into runs with absolute LCNs, keeping the total of cluster counts within
 * maxClusters; a bad header or LCN ends the list with the runs taken so far.
 */
#include "run_list.h"

std::vector<DataRun> DecodeRunList(const ByteView& bytes, UINT64 maxClusters, RunPastExtent past)
{
    std::vector<DataRun> runs;
    INT64 lcn = 0;
    UINT64 total = 0;
    std::size_t at = 0;
    // Each run takes at least one byte, so this ends with the bytes.
    while (at < bytes.size()) {
        const BYTE header = bytes.u8(at);
        const unsigned countSize = header & 0x0F;
        const unsigned offsetSize = header >> 4;
        // A zero low nibble is the end byte 0x00, and also any header without a count field.
        if (countSize == 0 || countSize > 8 || offsetSize > 8 || !bytes.has(at + 1, countSize + offsetSize))
            break;
        UINT64 count = 0;
        for (unsigned i = 0; i < countSize; ++i)
            count |= static_cast<UINT64>(bytes.u8(at + 1 + i)) << (8 * i);
        DataRun run;
        if (offsetSize == 0) {
            run.sparse = true;
        } else {
            UINT64 raw = 0;
            for (unsigned i = 0; i < offsetSize; ++i)
                raw |= static_cast<UINT64>(bytes.u8(at + 1 + countSize + i)) << (8 * i);
            // Sign-extends the offset: one byte 0xFF gives raw 0xFF, whose top bit is set, so
            // delta becomes -1.
            if (offsetSize < 8 && (raw >> (8 * offsetSize - 1)) != 0)
                raw |= ~UINT64{0} << (8 * offsetSize);
            const auto delta = static_cast<INT64>(raw);
            INT64 next = 0;
            if (__builtin_add_overflow(lcn, delta, &next) || next < 0)
                break;
            lcn = next;
            run.lcn = static_cast<UINT64>(lcn);
        }
        at += 1 + countSize + offsetSize;
        // Written as a subtraction so it cannot overflow: total only grows while it stays at most
        // maxClusters.
        if (count > maxClusters - total) {
            run.count = maxClusters - total;
            if (past == RunPastExtent::Clipped && run.count != 0)
                runs.push_back(run);
            break;
        }
        total += count;
        run.count = count;
        // A zero-count run is dropped but its offset has already moved the LCN.
        if (count != 0)
            runs.push_back(run);
    }
    return runs;
}
