/*
 * Decodes the fixed fields of resident $STANDARD_INFORMATION and $FILE_NAME values from their raw
 * bytes; a value too short for those fields comes back marked absent or invalid, with its fields
 * at their defaults.
 */
#include "attribute_values.h"

#include "filesystems/common/utf16_text.h"
#include "platform/win32/time_conversion.h"

StandardInformation DecodeStandardInformation(const ByteView& value)
{
    StandardInformation info;
    // 32 bytes cover the three times read; the eight bytes at offset 16 are skipped.
    if (!value.has(0, 32))
        return info;
    info.present = true;
    info.creation = U64ToFileTime(value.le64(0));
    info.modification = U64ToFileTime(value.le64(8));
    info.lastAccess = U64ToFileTime(value.le64(24));
    return info;
}

FileNameValue DecodeFileName(const ByteView& value)
{
    FileNameValue name;
    if (!value.has(0, 0x42))
        return name;
    name.valid = true;
    UINT64 reference = value.le64(0) & 0x0000FFFFFFFFFFFFULL;
    // With bit 47 set the parent becomes negative, e.g. low 48 bits 0x0000FFFFFFFFFFFF give -1.
    if ((reference & 0x0000800000000000ULL) != 0)
        reference |= 0xFFFF000000000000ULL;
    name.parent = static_cast<INT64>(reference);
    name.allocatedSize = value.le64(0x28);
    name.realSize = value.le64(0x30);
    name.flags = value.le32(0x38);
    name.nameLength = value.u8(0x40);
    name.nameSpace = value.u8(0x41);
    name.name = DecodeUtf16Le(value, 0x42, name.nameLength);
    return name;
}
