// The values of the resident attributes the parser reads: $STANDARD_INFORMATION
// and $FILE_NAME.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <string>

struct StandardInformation {
    bool present = false;
    FILETIME creation;
    FILETIME modification;
    FILETIME lastAccess;
};

StandardInformation DecodeStandardInformation(const ByteView& value);

struct FileNameValue {
    // The value is long enough to hold the fixed fields.
    bool valid = false;
    // The parent's record number: the low 48 bits of the reference,
    // sign-extended from bit 47.
    INT64 parent = 0;
    UINT64 allocatedSize = 0;
    // The data size recorded with the name (often not kept up to date).
    UINT64 realSize = 0;
    UINT32 flags = 0;
    BYTE nameLength = 0;
    BYTE nameSpace = 0;
    // The name as far as the value holds it.
    std::wstring name;
};

FileNameValue DecodeFileName(const ByteView& value);
