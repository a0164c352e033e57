/*
 * Classifies one 512-byte sector as an NTFS, FAT or exFAT boot sector or an HFS+ header, and reads
 * the volume size the sector states. ProbeBootSector tries the tests in a fixed order (NTFS, FAT,
 * exFAT, then HFS+), so a sector that matches several gets the first kind. Every field is read
 * through ByteView, so a read outside the view yields 0 and fails ok(). IsFatBootSector is also
 * offered on its own, and the two text functions turn a FAT-family kind into display strings.
 */
#include "boot_sector_probe.h"

namespace {

// A short jump over the parameter block, to one of the offsets FAT and
// exFAT formatters use.
bool HasFatJump(const ByteView& s)
{
    if (s.u8(0) != 0xEB)
        return false;
    const BYTE target = s.u8(1);
    return target == 0x3C || target == 0x58 || target == 0x76;
}

// Zero is rejected. For a power of two, value & (value - 1) clears the single set bit: 512 & 511
// is 0, but 768 & 767 is 512.
bool IsPowerOfTwo(UINT64 value) { return value != 0 && (value & (value - 1)) == 0; }

bool IsNtfsBootSector(const ByteView& s, ProbeRules rules)
{
    if (s.u8(0) != 0xEB || s.u8(1) != 0x52 || s.le16(0x0B) != 512)
        return false;
    // The partition-table walk accepts the jump and a 512-byte sector size without requiring the
    // name at offset 3.
    return rules == ProbeRules::PartitionTable || s.equals(3, "NTFS", 4);
}

bool IsFat16SectorsPerFat(UINT16 sectorsPerFat, ProbeRules rules)
{
    return sectorsPerFat == 200 || sectorsPerFat == 256 || (rules == ProbeRules::SectorScan && sectorsPerFat == 128);
}

} // namespace

bool IsFatBootSector(const ByteView& s)
{
    if (!HasFatJump(s))
        return false;
    const UINT64 bytesPerSector = s.le16(0x0B);
    if (bytesPerSector < 512 || bytesPerSector > 4096 || !IsPowerOfTwo(bytesPerSector))
        return false;
    if (!IsPowerOfTwo(s.u8(0x0D)))
        return false;
    const UINT64 reserved = s.le16(0x0E);
    const UINT64 fatCount = s.u8(0x10);
    if (reserved == 0 || fatCount == 0)
        return false;
    // The 16-bit count is used when it is non-zero; a 0 there defers to the 32-bit field. The
    // sectors-per-FAT value on the next line uses the same fallback.
    const UINT64 total = s.le16(0x13) != 0 ? s.le16(0x13) : s.le32(0x20);
    const UINT64 sectorsPerFat = s.le16(0x16) != 0 ? s.le16(0x16) : s.le32(0x24);
    if (total == 0 || sectorsPerFat == 0)
        return false;
    // Root entries take 32 bytes each and are rounded up to whole sectors: 512 entries at 512
    // bytes per sector give 16384 / 512 = 32 sectors.
    const UINT64 rootSectors = (s.le16(0x11) * UINT64{32} + bytesPerSector - 1) / bytesPerSector;
    // Every term is at most 32 bits wide, so the sum cannot overflow.
    return s.ok() && reserved + fatCount * sectorsPerFat + rootSectors < total;
}

bool IsExFatBootSector(const ByteView& s) { return HasFatJump(s) && s.equals(3, "EXFA", 4); }

bool IsHfsPlusHeader(const ByteView& s) { return s.u8(0) == 'H' && s.u8(1) == '+' && s.u8(2) == 0 && s.ok(); }

BootSectorProbe ProbeBootSector(const BYTE* sector, ProbeRules rules)
{
    BootSectorProbe probe;
    // Nearly every sector of a disk fails this first-byte test.
    if (sector[0] != 0xEB && sector[0] != 'H')
        return probe;
    const ByteView s(sector, kSectorBytes);
    if (IsNtfsBootSector(s, rules)) {
        probe.kind = BootSectorKind::Ntfs;
        probe.sizeSectors = s.le64(0x28);
    } else if (IsFatBootSector(s)) {
        const UINT16 sectorsPerFat = s.le16(0x16);
        // A zero 16-bit sectors-per-FAT means FAT32. IsFatBootSector has already required the
        // 32-bit value at 0x24 to be non-zero in that case.
        if (sectorsPerFat == 0) {
            probe.kind = BootSectorKind::Fat32;
            probe.sizeSectors = s.le32(0x20);
        } else if (IsFat16SectorsPerFat(sectorsPerFat, rules)) {
            probe.kind = BootSectorKind::Fat16;
            probe.sizeSectors = s.le16(0x13) != 0 ? s.le16(0x13) : s.le32(0x20);
        } else {
            // Any other 16-bit FAT size leaves sizeSectors at 0.
            probe.kind = BootSectorKind::FatUnknown;
        }
    } else if (IsExFatBootSector(s)) {
        probe.kind = BootSectorKind::ExFat;
        probe.sizeSectors = s.le64(0x48);
    } else if (rules == ProbeRules::SectorScan && IsHfsPlusHeader(s)) {
        probe.kind = BootSectorKind::HfsPlus;
        // The two big-endian 32-bit fields are multiplied in 64 bits so the product cannot wrap.
        // The byte count is then divided into 512-byte sectors.
        probe.sizeSectors = UINT64{s.be32(0x28)} * s.be32(0x2C) / kSectorBytes;
    }
    return probe;
}

LPCWSTR FatFamilyFileSystem(BootSectorKind kind)
{
    switch (kind) {
    case BootSectorKind::Fat32: return L"FAT32";
    case BootSectorKind::Fat16: return L"FAT16";
    // exFAT is named FAT64 in both this text and the status text.
    case BootSectorKind::ExFat: return L"FAT64";
    default: return L"UNKNOWN";
    }
}

LPCWSTR FatFamilyStatus(BootSectorKind kind)
{
    switch (kind) {
    case BootSectorKind::Fat32: return L"found FAT 32...";
    case BootSectorKind::Fat16: return L"found FAT 16...";
    case BootSectorKind::ExFat: return L"found FAT 64...";
    default: return L"found unknown...";
    }
}
