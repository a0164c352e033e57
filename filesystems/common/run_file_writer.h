// Writes a file whose data is a list of runs (see mapped_run.h) into an
// OutputFile: every parser turns its own map of a file (an NTFS run list,
// a FAT or exFAT cluster chain, an ext extent tree or block map, an HFS+
// fork) into runs and saves them here.
//
// What the writer does with the runs:
// - units that no run covers before a run, and sparse runs, are holes;
// - only the units up to the data size are read, and the file is cut there
//   (a file whose runs end early ends early and is not written whole: a
//   parser that wants zeros to the size adds a sparse run);
// - no more bytes are taken from the volume than it has (see
//   VolumeReadRoom): runs that map the same clusters over and over end
//   there, and the file is not written whole;
// - units on the volume that the image does not store read as zeros and
//   are holes in the file, like sparse runs;
// - bytes at or past the initialized size read as zeros;
// - a unit that cannot be read, or lies past the volume's end, is zeros in
//   its place, the others keep their data, and the save reports failure;
// - a run that starts inside the units already written gives only its
//   units past them (runs are meant to be in file order, not overlapping).
#pragma once

#include "mapped_run.h"
#include "output_file.h"
#include "volume_range_reader.h"

#include <cstddef>
#include <span>

// The sizes that say how a file's runs become its bytes.
struct RunFileLayout {
    // Bytes per unit of the runs' vcn, lcn and count.
    UINT64 unitBytes = 0;
    // Where unit 0 of the volume lies, in bytes from the volume's start
    // (FAT's cluster 2 starts at its data area, for instance).
    UINT64 origin = 0;
    // The file's size in bytes.
    UINT64 dataSize = 0;
    // Bytes from here on read as zeros (NTFS's initialized size, exFAT's
    // valid data length).
    UINT64 initializedSize = ~UINT64{0};
};

// Zeros the bytes of [fileOffset, fileOffset + length) at or past
// `initializedSize`.
void ZeroPastInitialized(UINT64 initializedSize, UINT64 fileOffset, BYTE* data, std::size_t length);

// Adds to `plan` the stretches of the volume Write reads for a file of
// these runs (see ReadAheadPlan): all of them, or none and false when they
// would pass its budget.
bool PlanRunReads(const RunFileLayout& layout, std::span<const MappedRun> runs, ReadAheadPlan& plan);

// What one file may take of its volume. No two units of a file share a
// cluster, so a file takes each byte of the volume at most once: runs that
// map the same clusters over and over stop where the volume's bytes run
// out. The bytes the image stores and the zeros it leaves out are counted
// apart, so that a volume claiming far more than its image holds cannot
// have the stored bytes written out again and again, while a file whose
// zeros the image leaves out is still taken whole.
class VolumeReadRoom {
public:
    explicit VolumeReadRoom(VolumeRangeReader& volume);

    // What is left of the bytes the image stores (`stored`) or of those it
    // leaves out.
    UINT64 Left(bool stored) const { return stored ? m_stored : m_unstored; }
    // Takes `bytes` of that kind (at most what is left).
    void Take(bool stored, UINT64 bytes);
    // Takes the volume's [offset, offset + length), stretch by stretch;
    // false, taking nothing, when it does not fit in what is left.
    bool TakeRange(UINT64 offset, UINT64 length);

private:
    VolumeRangeReader& m_volume;
    UINT64 m_stored = 0;
    UINT64 m_unstored = 0;
};

class RunFileWriter {
public:
    explicit RunFileWriter(VolumeRangeReader& volume) : m_volume(volume) {}
    RunFileWriter(const RunFileWriter&) = delete;
    RunFileWriter& operator=(const RunFileWriter&) = delete;

    // Sets the output's size limit to the data size and appends the data.
    // False when the file is not written whole: some of it could not be
    // read (it is zeros in the file), the runs end before the size or pass
    // what the volume holds, a write failed, or the unit size is 0.
    bool Write(const RunFileLayout& layout, std::span<const MappedRun> runs, OutputFile& out);

    // Reads `count` units of `unitBytes` at volume byte `offset` into out;
    // when the stretch fails, each unit that cannot be read is zeros and
    // the others keep their data. False when any failed.
    bool ReadUnits(UINT64 offset, UINT64 count, UINT64 unitBytes, BYTE* out);

private:
    bool readStretch(UINT64 offset, UINT64 bytes, UINT64 unitBytes, BYTE* out);

    VolumeRangeReader& m_volume;
    // Plain data passes through here; kept from file to file.
    std::vector<BYTE> m_buffer;
};
