/*
 * Turns one decoded settings record into the carving engine's two per-type records: the signature
 * entry that the match table is built from, and the rules for listing that type's hits.
 */
#include "carve_types.h"

#include <algorithm>

SignatureRecord ToSignatureRecord(const SettingsRecord& record, std::size_t typeIndex)
{
    SignatureRecord signature;
    signature.ext = RecordExtension(record);
    signature.extLen = record.extLen;
    signature.startLen = record.startLen;
    signature.endLen = record.endLen;
    // The copies are capped at kSignatureCapacity, so a length byte above the array size never
    // reads or writes past either array. The stored lengths still keep the record's own values.
    const std::size_t startBytes = std::min<std::size_t>(record.startLen, kSignatureCapacity);
    const std::size_t endBytes = std::min<std::size_t>(record.endLen, kSignatureCapacity);
    std::copy_n(record.startSig.begin(), startBytes, signature.startSig.begin());
    std::copy_n(record.endSig.begin(), endBytes, signature.endSig.begin());
    // The 16-bit file value is reinterpreted as signed before widening, so 40000 becomes -25536.
    signature.startSigOffset = static_cast<std::int16_t>(record.startSigOffset);
    signature.typeIndex = typeIndex;
    return signature;
}

CarveType ToCarveType(const SettingsRecord& record)
{
    CarveType type;
    type.startLen = record.startLen;
    type.endLen = record.endLen;
    type.ext = RecordExtension(record);
    // An offset of 0 or below becomes -1, meaning there is no size field, so a field at offset 0
    // cannot be named.
    type.sizeFieldOffset = record.sizeFieldOffset > 0 ? record.sizeFieldOffset : -1;
    type.sizeFieldBytes = record.sizeFieldBytes;
    type.headerSize = record.headerSize;
    type.sizeIncludesHeader = record.sizeIncludesHeader;
    type.maxSize = record.approxSize;
    type.skipSize = record.skipSize;
    type.category = RecordCategory(record);
    return type;
}
