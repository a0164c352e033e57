/*
 * Checks ProbeBootSector against a table of synthetic boot sectors, classifying each one twice:
 * once under the partition-table rules and once under the sector-scan rules. Each case writes its
 * volume near the start of a fresh four-sector synthetic disk. FAT variants are derived from the
 * synthetic defaults by Changed, which edits one field of a copy. Both resulting kinds go through
 * KindName so that a mismatch prints readable names. Sizes are compared only for recognised kinds,
 * and an unknown FAT must report zero sectors.
 */
#include "imaging/boot_sector_probe.h"

#include "synthetic_disk.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

using synthetic::Disk;
using synthetic::FatBoot;

// Each listed kind gets a fixed label; every other kind, Other included, prints as "other", so two
// unlisted kinds would compare equal here.
const char* KindName(BootSectorKind kind)
{
    switch (kind) {
    case BootSectorKind::Ntfs: return "NTFS";
    case BootSectorKind::Fat32: return "FAT32";
    case BootSectorKind::Fat16: return "FAT16";
    case BootSectorKind::FatUnknown: return "FAT?";
    case BootSectorKind::ExFat: return "exFAT";
    case BootSectorKind::HfsPlus: return "HFS+";
    default: return "other";
    }
}

// The FatBoot arrives by value, the callback edits that copy and the copy is returned, so a case
// can alter one field of a default layout inline without a named variable.
FatBoot Changed(FatBoot boot, const std::function<void(FatBoot&)>& change)
{
    change(boot);
    return boot;
}

TEST(BootSectorProbe, ClassifiesByTheRulesOfEachScan)
{
    // One row per boot sector: what names the case in failure output, write lays the sector down
    // on the disk, and the two kinds are the expected results under the table rules and the scan
    // rules.
    struct Case {
        const char* what;
        std::function<void(Disk&)> write;
        BootSectorKind tableKind;
        BootSectorKind scanKind;
        std::uint64_t sizeSectors; // for both, where recognised
    };
    using K = BootSectorKind;
    // The rows trace where the two rule sets part: an NTFS sector with its name overwritten is
    // NTFS to the table walk but Other to the scan, and a FAT16 with 128 sectors per FAT is
    // FatUnknown to the table walk but a FAT16 of 65000 sectors to the scan.
    const Case cases[] = {
        {"NTFS", [](Disk& d) { d.ntfs(0, 32767); }, K::Ntfs, K::Ntfs, 32767},
        // The partition walk trusts the jump alone; the scan wants the name.
        {"NTFS without its name", [](Disk& d) { d.ntfs(0, 32767, "XXXX    "); }, K::Ntfs, K::Other, 32767},
        {"NTFS with 4096-byte sectors", [](Disk& d) { d.ntfs(0, 4096); d.put16(0, 0x0B, 4096); }, K::Other, K::Other, 0},
        {"FAT32 by mkfs.fat", [](Disk& d) { d.fat(0, synthetic::Fat32(131072)); }, K::Fat32, K::Fat32, 131072},
        {"FAT32 with an OEM name of blanks",
         [](Disk& d) { d.fat(0, Changed(synthetic::Fat32(131072), [](FatBoot& b) { b.oem = "        "; })); }, K::Fat32,
         K::Fat32, 131072},
        {"FAT16 of 128 MiB by mkfs.fat", [](Disk& d) { d.fat(0, synthetic::Fat16(262144)); }, K::Fat16, K::Fat16, 262144},
        {"FAT16 with MSDOS5.0 and a 16-bit count",
         [](Disk& d) {
             d.fat(0, Changed(synthetic::Fat16(40000, 200), [](FatBoot& b) { b.oem = "MSDOS5.0"; }));
             d.put32(0, 0x20, 99999); // ignored while the 16-bit count is set
         },
         K::Fat16, K::Fat16, 40000},
        // 128 sectors per FAT counts as FAT16 only in the scan.
        {"FAT16 with 128 sectors per FAT", [](Disk& d) { d.fat(0, synthetic::Fat16(65000, 128)); }, K::FatUnknown,
         K::Fat16, 65000},
        {"FAT16 with 240 sectors per FAT", [](Disk& d) { d.fat(0, synthetic::Fat16(65000, 240)); }, K::FatUnknown,
         K::FatUnknown, 0},
        {"FAT with 4096-byte sectors",
         [](Disk& d) { d.fat(0, Changed(synthetic::Fat32(131072), [](FatBoot& b) { b.bytesPerSector = 4096; })); },
         K::Fat32, K::Fat32, 131072},
        // Structure that does not hold up is no FAT, whatever the name says.
        {"FAT with 768-byte sectors",
         [](Disk& d) { d.fat(0, Changed(synthetic::Fat16(262144), [](FatBoot& b) { b.bytesPerSector = 768; })); },
         K::Other, K::Other, 0},
        {"FAT with 3 sectors per cluster",
         [](Disk& d) { d.fat(0, Changed(synthetic::Fat16(262144), [](FatBoot& b) { b.sectorsPerCluster = 3; })); },
         K::Other, K::Other, 0},
        {"FAT without reserved sectors",
         [](Disk& d) { d.fat(0, Changed(synthetic::Fat16(262144), [](FatBoot& b) { b.reservedSectors = 0; })); },
         K::Other, K::Other, 0},
        {"FAT without a FAT",
         [](Disk& d) { d.fat(0, Changed(synthetic::Fat16(262144), [](FatBoot& b) { b.fatCount = 0; })); }, K::Other,
         K::Other, 0},
        {"FAT whose FATs fill the volume",
         [](Disk& d) { d.fat(0, Changed(synthetic::Fat16(512), [](FatBoot& b) { b.oem = "MSDOS5.0"; })); }, K::Other,
         K::Other, 0},
        {"FAT32 without a FAT size",
         [](Disk& d) { d.fat(0, Changed(synthetic::Fat32(131072), [](FatBoot& b) { b.sectorsPerFat32 = 0; })); },
         K::Other, K::Other, 0},
        {"FAT with a jump elsewhere",
         [](Disk& d) { d.fat(0, Changed(synthetic::Fat16(262144), [](FatBoot& b) { b.jumpTarget = 0x50; })); },
         K::Other, K::Other, 0},
        {"exFAT", [](Disk& d) { d.exfat(0, 32768); }, K::ExFat, K::ExFat, 32768},
        // The scan recognises HFS+ headers; the partition walk probes them apart.
        {"HFS+ header", [](Disk& d) { d.hfsPlus(0, 4096, 1000); }, K::Other, K::HfsPlus, 8000},
        {"HFSX header", [](Disk& d) { d.hfsPlus(0, 4096, 1000); d.sector(2)[1] = 'X'; }, K::Other, K::Other, 0},
        {"zeros", [](Disk&) {}, K::Other, K::Other, 0},
    };
    // Each case gets a new disk, so nothing written by an earlier case can reach the next probe.
    for (const Case& c : cases) {
        Disk disk(4);
        c.write(disk);
        // HFS+ headers are written two sectors into the volume.
        const std::uint8_t* sector = disk.sector(std::string(c.what).rfind("HFS", 0) == 0 ? 2 : 0);
        // Both probes read the same buffer, so any difference between the two results comes from
        // the rules alone; for the HFS rows that buffer is sector 2, because rfind("HFS", 0) == 0
        // is a prefix test on the case name.
        const BootSectorProbe table = ProbeBootSector(sector, ProbeRules::PartitionTable);
        const BootSectorProbe scan = ProbeBootSector(sector, ProbeRules::SectorScan);
        // Compared as strings rather than as enum values so that a failure prints names such as
        // FAT16 followed by the case name.
        EXPECT_STREQ(KindName(table.kind), KindName(c.tableKind)) << c.what;
        EXPECT_STREQ(KindName(scan.kind), KindName(c.scanKind)) << c.what;
        // The size check covers both probes; Other is skipped because an unrecognised sector
        // carries no size to compare, which is why those rows list 0.
        for (const BootSectorProbe* probe : {&table, &scan}) {
            // An unknown FAT has no size; a recognised volume has its own.
            if (probe->kind == BootSectorKind::FatUnknown) {
                EXPECT_EQ(probe->sizeSectors, 0u) << c.what;
            } else if (probe->kind != BootSectorKind::Other) {
                EXPECT_EQ(probe->sizeSectors, c.sizeSectors) << c.what;
            }
        }
    }
}

} // namespace
