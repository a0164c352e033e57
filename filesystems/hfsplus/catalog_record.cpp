#include "catalog_record.h"

bool DecodeCatalogLeafRecord(const ByteView& node, std::size_t offset, CatalogLeafRecord& out)
{
    namespace key = hfs_catalog_key;
    namespace rec = hfs_catalog_record;
    if (!node.has(offset, key::kName))
        return false;
    const std::size_t keyLength = node.be16(offset + key::kKeyLength);
    const UINT16 nameLength = node.be16(offset + key::kNameLength);
    if (nameLength == 0 || nameLength > key::kMaxNameLength || !node.has(offset + key::kName, 2u * nameLength))
        return false;
    const std::size_t record = offset + keyLength + key::kKeyLengthField;
    if (!node.has(record, 2))
        return false;
    const UINT16 type = node.be16(record + rec::kType);
    const std::size_t bytes = type == rec::kFolder ? rec::kFolderBytes : rec::kFileBytes;
    if ((type != rec::kFolder && type != rec::kFile) || !node.has(record, bytes))
        return false;
    out.type = type;
    out.parentId = node.be32(offset + key::kParentId);
    out.nameOffset = offset + key::kName;
    out.nameLength = nameLength;
    out.id = node.be32(record + rec::kId);
    out.dates.create = node.be32(record + rec::kCreateDate);
    out.dates.contentModify = node.be32(record + rec::kContentModifyDate);
    out.dates.attributeModify = node.be32(record + rec::kAttributeModifyDate);
    out.dates.access = node.be32(record + rec::kAccessDate);
    out.dates.backup = node.be32(record + rec::kBackupDate);
    out.fileMode = node.be16(record + rec::kFileMode);
    out.dataFork = type == rec::kFile ? DecodeForkData(node, record + rec::kDataFork) : HfsForkData{};
    return true;
}
