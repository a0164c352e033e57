// Reader for dynamic VHD images (Brunsolt's pages create it).
#pragma once

#include "block_mapped_reader.h"

class FileReadSeekVHD : public BlockMappedReader {
public:
    ~FileReadSeekVHD() override = default;

    bool Open(const CString& path) override;

    // From the dynamic disk header; 2 MiB blocks with a one-sector bitmap
    // in every image qemu-img and Hyper-V write.
    UINT32 blockSize = 0;
    UINT32 bitmapBytes = 0;
    UINT64 tableOffset = 0;

protected:
    Run MapPosition(UINT64 v) override;
};

// True when the path's last three characters are "vhd" in any case (paths
// of three characters or fewer are not tested).
bool HasVhdExtension(const CString& path);
