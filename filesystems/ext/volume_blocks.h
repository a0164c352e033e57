// The volume's blocks for the walks: block b lies `origin` + b × block
// size bytes into the volume (origin 0 unless the superblock was found
// shifted). A stretch that fails is read again block by block, so one bad
// block costs only itself.
#pragma once

#include "block_source.h"

#include "filesystems/common/volume_range_reader.h"

class VolumeBlocks : public ExtBlockSource {
public:
    void Attach(VolumeRangeReader* volume, UINT64 origin, UINT32 blockBytes, UINT64 blockCount)
    {
        m_volume = volume;
        m_origin = origin;
        m_blockBytes = blockBytes;
        m_blockCount = blockCount;
    }

    UINT32 BlockBytes() const override { return m_blockBytes; }
    UINT64 BlockCount() const override { return m_blockCount; }
    bool ReadBlocks(UINT64 block, UINT64 count, BYTE* out) override;

    // The volume offset of a block.
    UINT64 OffsetOf(UINT64 block) const { return m_origin + block * m_blockBytes; }

private:
    VolumeRangeReader* m_volume = nullptr;
    UINT64 m_origin = 0;
    UINT32 m_blockBytes = 0;
    UINT64 m_blockCount = 0;
};
