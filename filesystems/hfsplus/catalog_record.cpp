/*
 * Decodes one folder or file record of an HFS+ catalog leaf, checking the key, the name and then
 * the record against the node before any field is copied out.
 */
#include "catalog_record.h"

#include "big_endian.h"

bool DecodeCatalogLeafRecord(const ByteView& node, std::size_t offset, CatalogLeafRecord& out)
{
    namespace key = hfs_catalog_key;
    namespace rec = hfs_catalog_record;
    if (!node.has(offset, key::kName))
        return false;
    // Every field is read after the check that holds it to the node.
    const BYTE* at = node.data() + offset;
    const std::size_t keyLength = LoadBe16(at + key::kKeyLength);
    const UINT16 nameLength = LoadBe16(at + key::kNameLength);
    // The name needs 1 to 255 UTF-16 units, all inside the node: a name of 5 units needs 10 bytes
    // from offset + 8.
    if (nameLength == 0 || nameLength > key::kMaxNameLength || !node.has(offset + key::kName, 2u * nameLength))
        return false;
    // The record begins after the 2-byte key length field and the key: a key at 14 with key length
    // 10 puts it at 26.
    const std::size_t record = offset + keyLength + key::kKeyLengthField;
    if (!node.has(record, 2))
        return false;
    const BYTE* body = node.data() + record;
    const UINT16 type = LoadBe16(body + rec::kType);
    // Folders need 88 bytes, files 248 to hold their data fork.
    const std::size_t bytes = type == rec::kFolder ? rec::kFolderBytes : rec::kFileBytes;
    if ((type != rec::kFolder && type != rec::kFile) || !node.has(record, bytes))
        return false;
    out.type = type;
    out.parentId = LoadBe32(at + key::kParentId);
    out.nameOffset = offset + key::kName;
    out.nameLength = nameLength;
    out.id = LoadBe32(body + rec::kId);
    out.dates.create = LoadBe32(body + rec::kCreateDate);
    out.dates.contentModify = LoadBe32(body + rec::kContentModifyDate);
    out.dates.attributeModify = LoadBe32(body + rec::kAttributeModifyDate);
    out.dates.access = LoadBe32(body + rec::kAccessDate);
    out.fileMode = LoadBe16(body + rec::kFileMode);
    out.dataFork = type == rec::kFile ? DecodeForkData(node, record + rec::kDataFork) : HfsForkData{};
    return true;
}
