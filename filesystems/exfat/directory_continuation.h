// Whether a cluster read where the table no longer says what follows an
// exFAT directory (the drive formatted) goes on with that directory: its
// slots must go on with the entry sets of the clusters before it.
#pragma once

#include "imaging/byte_view.h"

#include <cstddef>

struct ExFatContinuation {
    enum class Verdict {
        // Not the rest of the directory: a set broken off, a stray
        // secondary entry, a type no directory holds, or bytes after the
        // end mark.
        None,
        // Every slot goes on with the directory's sets: more may follow.
        GoesOn,
        // Sets, then the end mark with nothing but unused slots after it.
        Ends,
    };
    Verdict verdict = Verdict::None;
    // The secondary entries the last set still claims past this cluster,
    // and whether the first of them is its stream extension.
    std::size_t owed = 0;
    bool streamDue = false;
};

// Follows the sets slot by slot from `before` (what the clusters before
// this one left owed; a default one for a directory's first cluster): a
// primary entry (of a type a directory holds) where no secondary entry is
// owed, a file entry claiming at least its stream extension and a name,
// then the secondary entries it claims, the stream extension first; a name
// entry's flags are 0. Deleted secondary entries left over from a longer
// set that a shorter one replaced are let pass within a cluster, not at
// its start: a cluster of other data rarely holds more than a slot of
// these shapes.
ExFatContinuation ClassifyExFatContinuation(const ByteView& cluster, const ExFatContinuation& before);
