// Reader for VDI images (fixed or dynamic). No page creates it; it keeps
// the reader contract so one could.
#pragma once

#include "block_mapped_reader.h"

#include <array>
#include <vector>

class FileReadSeekVdi : public BlockMappedReader {
public:
    ~FileReadSeekVdi() override = default;

    bool Open(const CString& path) override;

    UINT32 sectorsPerBlock = 0;
    std::vector<UINT64> blockMap;
    UINT64 mapEntriesRead = 0;
    std::array<BYTE, 472> header{};
    UINT64 mapEntryCount = 0;

protected:
    Run MapPosition(UINT64 v) override;
    bool DropsSectorOffset() const override { return false; }

private:
    UINT32 m_blockSize = 0;
    UINT32 m_dataOffset = 0;
};
