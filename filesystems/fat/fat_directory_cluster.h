// Where a FAT directory ends, and whether a cluster read where the table
// no longer says what follows a directory (its chain broken, or the drive
// formatted) goes on with that directory.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

// Whether the directory bytes hold a slot whose first byte is 0: no slot
// after it was ever used, so a directory read up to there is read whole
// whatever its chain says past it.
bool HoldsEndSlot(const ByteView& bytes);

enum class DirectoryContinuation {
    // Not the rest of a directory: empty, a directory's own first cluster
    // (it begins with "."), or bytes no system writes into a directory.
    None,
    // Every slot a plausible entry: the directory may go on after it.
    GoesOn,
    // Plausible entries, then the end slot with nothing but empty slots
    // after it: the directory ends here.
    Ends,
};

// Tests every slot of one cluster the way every system writes them: long-
// name parts with their order byte, type 0 and cluster 0; short slots
// without reserved attribute bits, with name bytes a short name can hold,
// only case bits in byte 12, a first cluster of the volume (or 0), and a
// folder of size 0. Text, pictures or zeros fail within the first slots.
// `clusterCount` clusters 2 .. clusterCount + 1 exist.
DirectoryContinuation ClassifyContinuation(const ByteView& cluster, UINT32 clusterCount);
