// Picks the reader for a fixture image by its extension, as the tests
// need one reader per format.
#pragma once

#include "imaging/edition_identity.h"
#include "imaging/file_read_seek_vdi.h"
#include "imaging/file_read_seek_vhd.h"
#include "imaging/file_read_seek_vhdx.h"
#include "imaging/file_read_seek_vmdk.h"

#include "support/printers.h"

#include <memory>
#include <string>

inline std::unique_ptr<BlockMappedReader> ReaderForName(const std::string& name)
{
    auto endsWith = [&](const std::string& suffix) {
        return name.size() >= suffix.size() && name.compare(name.size() - suffix.size(), suffix.size(), suffix) == 0;
    };
    if (endsWith(".vhdx"))
        return std::make_unique<FileReadSeekVHDX>();
    if (endsWith(".vhd"))
        return std::make_unique<FileReadSeekVHD>();
    if (endsWith(".vdi"))
        return std::make_unique<FileReadSeekVdi>();
    return std::make_unique<FileReadSeekVmdk>();
}
