// What the advanced exFAT parse looks for on a volume whose boot sector or
// tree can no longer be trusted: where the allocation table and the
// cluster heap may begin, and well-formed entry sets wherever they lie.
#pragma once

#include "imaging/byte_view.h"

#include <cstddef>

// Entries 0 and 1 of an exFAT allocation table: F8 FF FF FF FF FF FF FF.
bool IsExFatTableCandidate(const ByteView& sector);
// Eight bytes 0xFF (an allocation bitmap of used clusters).
bool IsHeapCandidate(const ByteView& sector);

// The set whose file entry is slot `slot` of `area`: a file entry of
// directory or plain-file attributes with its reserved bytes 0, a stream
// extension right after it, and as many name entries after that as the
// name's length needs. Returns the slot after the last name entry, or 0
// when there is no such set.
std::size_t ScannedEntrySetEnd(const ByteView& area, std::size_t slot);

// A volume-label entry whose reserved bytes are 0.
bool IsScannedVolumeLabel(const ByteView& slot);
