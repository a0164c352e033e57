// The text descriptor embedded in a hosted sparse VMDK extent.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <string>
#include <vector>

struct VmdkExtent {
    // Kept 64-bit: a 32-bit count overflows for extents of 1 TiB and more.
    INT64 sizeSectors = 0;
    CString type;
    CString fileName;
};

struct VmdkDescriptorInfo {
    CString version;
    CString CID;
    CString cylinders;
    CString heads;
    CString sectors;
    CString parentCID;
    CString createType;
    std::vector<VmdkExtent> extents;
    // Read from the disk data base and shown by the image page.
    CString virtualHWVersion;
};

// Where the descriptor embedded in a hosted sparse extent lies, from the
// header's descriptor offset and size and capacity (sectors): true when it
// lies inside the file, below the capacity, and is of a sane size.
bool LocateVmdkDescriptor(UINT64 descriptorOffset, UINT64 descriptorSize, UINT64 capacity, UINT64 fileLength,
                          UINT64& byteOffset, UINT64& byteLength);

// Parses the descriptor text (8-bit). False when the createType key is
// missing or ends the text.
bool ParseVmdkDescriptor(const std::string& text, VmdkDescriptorInfo& info);

// The sum of the extents' sizes in sectors (negative sizes count as 0).
UINT64 VmdkTotalSectors(const VmdkDescriptorInfo& info);
