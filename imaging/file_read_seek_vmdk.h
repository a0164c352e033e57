// Reader for VMDK images whose file starts with a hosted sparse extent
// header. Only the file given to Open is read; extent files named by the
// descriptor are never opened.
#pragma once

#include "block_mapped_reader.h"
#include "vmdk_descriptor.h"

#include <array>
#include <string>
#include <vector>

class FileReadSeekVmdk : public BlockMappedReader {
public:
    ~FileReadSeekVmdk() override = default;

    bool Open(const CString& path) override;

    std::string descriptorText;
    CString lastExtentType;
    VmdkDescriptorInfo descriptor;
    std::array<BYTE, 512> sparseHeader{};
    UINT64 grainSize = 0;
    UINT64 entriesPerGrainTable = 0;
    UINT64 sectorsPerGrainTable = 0;
    UINT64 grainDirectoryEntries = 0;
    std::vector<UINT32> grainDirectory;

protected:
    Run MapPosition(UINT64 v) override;

private:
    bool loadGrainTable(UINT32 directoryEntry);

    std::array<UINT32, 512> m_grainTable{};
    UINT32 m_loadedTable = 0; // directory entry of the table in m_grainTable, 0 for none
};
