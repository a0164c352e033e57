// Small virtual disks built in memory: partition tables, boot sectors and
// HFS+ headers written field by field where a test needs them.
#pragma once

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

namespace synthetic {

constexpr std::uint64_t kMiBSectors = 2048;

struct FatBoot {
    const char* oem = "mkfs.fat";
    std::uint8_t jumpTarget = 0x3C;
    std::uint16_t bytesPerSector = 512;
    std::uint8_t sectorsPerCluster = 4;
    std::uint16_t reservedSectors = 4;
    std::uint8_t fatCount = 2;
    std::uint16_t rootEntries = 512;
    std::uint16_t totalSectors16 = 0;
    std::uint32_t totalSectors32 = 0;
    std::uint16_t sectorsPerFat16 = 0;
    std::uint32_t sectorsPerFat32 = 0;
};

// A FAT16 boot sector as mkfs.fat -F16 writes it.
inline FatBoot Fat16(std::uint32_t totalSectors, std::uint16_t sectorsPerFat = 256)
{
    FatBoot boot;
    boot.totalSectors16 = totalSectors < 65536 ? static_cast<std::uint16_t>(totalSectors) : 0;
    boot.totalSectors32 = totalSectors < 65536 ? 0 : totalSectors;
    boot.sectorsPerFat16 = sectorsPerFat;
    return boot;
}

// A FAT32 boot sector as mkfs.fat -F32 writes it.
inline FatBoot Fat32(std::uint32_t totalSectors)
{
    FatBoot boot;
    boot.jumpTarget = 0x58;
    boot.sectorsPerCluster = 1;
    boot.reservedSectors = 32;
    boot.rootEntries = 0;
    boot.totalSectors32 = totalSectors;
    boot.sectorsPerFat32 = totalSectors / 128 + 1;
    return boot;
}

class Disk {
public:
    explicit Disk(std::uint64_t sectors) : bytes(sectors * 512, 0) {}

    std::uint8_t* sector(std::uint64_t lba) { return bytes.data() + lba * 512; }
    std::uint64_t sectors() const { return bytes.size() / 512; }

    void put16(std::uint64_t lba, std::size_t offset, std::uint16_t v) { putLe(lba, offset, v, 2); }
    void put32(std::uint64_t lba, std::size_t offset, std::uint32_t v) { putLe(lba, offset, v, 4); }
    void put64(std::uint64_t lba, std::size_t offset, std::uint64_t v) { putLe(lba, offset, v, 8); }
    void putBe32(std::uint64_t lba, std::size_t offset, std::uint32_t v)
    {
        for (int i = 0; i < 4; ++i)
            sector(lba)[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (24 - 8 * i));
    }
    void putText(std::uint64_t lba, std::size_t offset, const char* text)
    {
        std::memcpy(sector(lba) + offset, text, std::strlen(text));
    }

    // One entry of the MBR or of an EBR at tableLba.
    void tableEntry(std::uint64_t tableLba, int slot, std::uint8_t type, std::uint32_t first, std::uint32_t count)
    {
        const std::size_t at = 0x1BE + 16 * static_cast<std::size_t>(slot);
        sector(tableLba)[at + 4] = type;
        put32(tableLba, at + 8, first);
        put32(tableLba, at + 12, count);
        sector(tableLba)[510] = 0x55;
        sector(tableLba)[511] = 0xAA;
    }

    void ntfs(std::uint64_t lba, std::uint64_t totalSectors, const char* name = "NTFS    ")
    {
        std::uint8_t* s = sector(lba);
        s[0] = 0xEB;
        s[1] = 0x52;
        s[2] = 0x90;
        putText(lba, 3, name);
        put16(lba, 0x0B, 512);
        s[0x0D] = 8;
        put64(lba, 0x28, totalSectors);
    }

    void fat(std::uint64_t lba, const FatBoot& b)
    {
        std::uint8_t* s = sector(lba);
        s[0] = 0xEB;
        s[1] = b.jumpTarget;
        s[2] = 0x90;
        putText(lba, 3, b.oem);
        put16(lba, 0x0B, b.bytesPerSector);
        s[0x0D] = b.sectorsPerCluster;
        put16(lba, 0x0E, b.reservedSectors);
        s[0x10] = b.fatCount;
        put16(lba, 0x11, b.rootEntries);
        put16(lba, 0x13, b.totalSectors16);
        s[0x15] = 0xF8;
        put16(lba, 0x16, b.sectorsPerFat16);
        put32(lba, 0x20, b.totalSectors32);
        put32(lba, 0x24, b.sectorsPerFat32);
    }

    void exfat(std::uint64_t lba, std::uint64_t volumeLength)
    {
        std::uint8_t* s = sector(lba);
        s[0] = 0xEB;
        s[1] = 0x76;
        s[2] = 0x90;
        putText(lba, 3, "EXFAT   ");
        put64(lba, 0x48, volumeLength);
    }

    // An HFS+ volume starting at lba: its header lies two sectors in.
    void hfsPlus(std::uint64_t lba, std::uint32_t blockSize, std::uint32_t totalBlocks)
    {
        std::uint8_t* s = sector(lba + 2);
        s[0] = 'H';
        s[1] = '+';
        s[2] = 0;
        s[3] = 4;
        putBe32(lba + 2, 0x28, blockSize);
        putBe32(lba + 2, 0x2C, totalBlocks);
    }

    // A GPT header at LBA 1 pointing at the entry array.
    void gptHeader(std::uint64_t arrayLba)
    {
        putText(1, 0, "EFI PART");
        put64(1, 0x48, arrayLba);
    }

    // Entry index of the array at arrayLba. typeStart is the type GUID's
    // first four bytes as stored.
    void gptEntry(std::uint64_t arrayLba, std::size_t index, std::uint32_t typeStart, std::int64_t first,
                  std::int64_t last, const std::u16string& name)
    {
        const std::uint64_t lba = arrayLba + index / 4;
        const std::size_t at = (index % 4) * 128;
        put32(lba, at, typeStart);
        put32(lba, at + 4, 0x11D2F81F); // the rest of the GUID: anything
        put64(lba, at + 0x20, static_cast<std::uint64_t>(first));
        put64(lba, at + 0x28, static_cast<std::uint64_t>(last));
        for (std::size_t i = 0; i < name.size() && i < 36; ++i)
            put16(lba, at + 0x38 + 2 * i, static_cast<std::uint16_t>(name[i]));
    }

    std::vector<std::uint8_t> bytes;

private:
    void putLe(std::uint64_t lba, std::size_t offset, std::uint64_t v, int width)
    {
        for (int i = 0; i < width; ++i)
            sector(lba)[offset + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(v >> (8 * i));
    }
};

// The first four bytes of the Microsoft basic data type GUID, as stored.
constexpr std::uint32_t kBasicDataType = 0xEBD0A0A2;
constexpr std::uint32_t kReservedType = 0xE3C9E316;

} // namespace synthetic
