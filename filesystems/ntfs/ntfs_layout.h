// Numbers of the NTFS on-disk format that more than one file here uses.
#pragma once

#include "platform/win32/win_types.h"

#include <cstddef>

namespace ntfs_layout {

// An MFT record is 1024 bytes unless the volume says otherwise: volumes of
// larger sectors keep records of a sector each, up to 4096 bytes.
constexpr std::size_t kRecordBytes = 1024;
constexpr std::size_t kMaxRecordBytes = 4096;
// The update sequence protects the end of every 512 bytes of a record,
// whatever the volume's sector size; the scans test slots of this size.
constexpr std::size_t kSectorBytes = 512;

constexpr UINT32 kStandardInformation = 0x10;
constexpr UINT32 kAttributeList = 0x20;
constexpr UINT32 kFileName = 0x30;
constexpr UINT32 kData = 0x80;
constexpr UINT32 kEndOfAttributes = 0xFFFFFFFFu;

// Record header flags.
constexpr UINT16 kRecordInUse = 0x0001;

// $FILE_NAME flags.
constexpr UINT32 kFileNameDirectory = 0x10000000u;

// $FILE_NAME namespaces: only a DOS-only name (2) is passed over when the
// record has another.
constexpr BYTE kNamespaceDos = 2;

// Attribute header flags of a non-resident $DATA.
constexpr UINT16 kAttributeCompressed = 0x0001;
constexpr UINT16 kAttributeEncrypted = 0x4000;

// Low 48 bits of a file reference: the record number.
constexpr UINT64 kRecordNumberMask = 0x0000FFFFFFFFFFFFULL;

} // namespace ntfs_layout
