// The entries of an $ATTRIBUTE_LIST value: which record holds each
// attribute of a file whose attributes did not fit its base record.
#pragma once

#include "imaging/byte_view.h"
#include "platform/win32/win_types.h"

#include <vector>

struct AttributeListEntry {
    UINT32 type = 0;
    UINT16 length = 0;
    BYTE nameLength = 0;
    BYTE nameOffset = 0;
    UINT64 startVcn = 0;
    // Record number of the record that holds the attribute (low 48 bits).
    UINT64 recordNumber = 0;
    UINT16 attributeId = 0;
};

// Walks the entries from the start, stepping by each entry's length; stops
// after an entry of type 0xFFFFFFFF or length 0, or at the end of the value.
std::vector<AttributeListEntry> ParseAttributeList(const ByteView& value);
