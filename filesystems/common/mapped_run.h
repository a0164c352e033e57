// A stretch of a file's data as a file system maps it: `count` units from
// unit `vcn` of the file lie at unit `lcn` of the volume, or are a hole
// (`sparse`) that reads as zeros. A unit is a cluster or a block (or a
// byte), as the file system counts them.
#pragma once

#include "platform/win32/win_types.h"

#include <vector>

struct MappedRun {
    UINT64 vcn = 0;
    UINT64 lcn = 0;
    UINT64 count = 0;
    bool sparse = false;
};

// Appends a run, joined to the last one when it continues it on the
// volume (or continues its hole), so that a chain followed unit by unit
// is read in long stretches. Empty runs are dropped.
inline void AppendMappedRun(std::vector<MappedRun>& runs, const MappedRun& run)
{
    if (run.count == 0)
        return;
    if (!runs.empty()) {
        MappedRun& last = runs.back();
        const bool follows = last.vcn + last.count == run.vcn && last.sparse == run.sparse &&
                             (run.sparse || last.lcn + last.count == run.lcn);
        if (follows && last.count + run.count > last.count) {
            last.count += run.count;
            return;
        }
    }
    runs.push_back(run);
}
