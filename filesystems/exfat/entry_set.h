// Decoding one entry set from a directory: the file entry, the stream
// extension right after it and the run of file name entries after that,
// all within the secondary entries the file entry claims and within the
// directory.
#pragma once

#include "exfat_entry.h"

#include "imaging/byte_view.h"

#include <cstddef>

// `directory` is a whole directory (its clusters in order), so a set that
// crosses a cluster's end is read whole. The file entry is slot `slot`.
// Fills every field of `entry` but the links, `parent` and `self`: a set
// without a stream extension gets no data (size 0, first cluster 0), one
// without a name entry an empty name. Returns the slot after the last one
// the set used (at least the next slot).
std::size_t DecodeEntrySet(const ByteView& directory, std::size_t slot, ExFatEntry& entry);
