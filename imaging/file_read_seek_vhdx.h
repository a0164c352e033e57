// Reader for VHDX images (Calvether's pages create it).
#pragma once

#include "block_mapped_reader.h"

class FileReadSeekVHDX : public BlockMappedReader {
public:
    ~FileReadSeekVHDX() override = default;

    bool Open(const CString& path) override;

    UINT32 sectorsPerBlock = 0;

protected:
    Run MapPosition(UINT64 v) override;
};

// True when the path's last four characters are "vhdx" in any case (paths
// of three characters or fewer are not tested).
bool HasVhdxExtension(const CString& path);
