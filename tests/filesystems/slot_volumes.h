// Volumes whose every few bytes pass the advanced parse's scan, the worst
// case for what its rebuild holds: FAT volumes of plausible file slots and
// exFAT volumes of well-formed entry sets, neither with a boot sector.
#pragma once

#include "filesystems/fat/fat_boot_sector.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace slot_volumes {

constexpr std::size_t kSlotsFrom = 0x1000;
constexpr std::size_t kTable = 0x200;

// The short name of slot n: "F", six base-36 digits, "X", extension BIN.
inline std::string SlotName(std::size_t n)
{
    static const char digits[] = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
    std::string name = "F      XBIN";
    for (std::size_t place = 6; place >= 1; --place, n /= 36)
        name[place] = digits[n % 36];
    return name;
}

// A volume of `bytes` without a boot sector: the table's first entries at
// 0x200, then from 0x1000 on in every sector `nameParts` deleted long-name
// parts (which name no slot) and then live files with valid times, a first
// cluster and a size, as FAT32's stricter tests want them. Every slot
// passes the scan's tests; returns the volume and the number of files.
inline std::pair<std::vector<std::uint8_t>, std::size_t> SlotVolume(std::size_t bytes, FatWidth width, std::size_t nameParts)
{
    std::vector<std::uint8_t> volume(bytes, 0);
    const std::uint8_t fat16[] = {0xF8, 0xFF, 0xFF, 0xFF};
    const std::uint8_t fat32[] = {0xF8, 0xFF, 0xFF, 0x0F, 0xFF, 0xFF, 0xFF, 0x0F};
    if (width == FatWidth::Fat16)
        std::memcpy(&volume[kTable], fat16, sizeof fat16);
    else
        std::memcpy(&volume[kTable], fat32, sizeof fat32);
    const auto put16 = [&](std::size_t at, unsigned value) {
        volume[at] = static_cast<std::uint8_t>(value);
        volume[at + 1] = static_cast<std::uint8_t>(value >> 8);
    };
    const unsigned date = 41 << 9 | 3 << 5 | 4;
    const unsigned time = 5 << 11 | 6 << 5 | 4;
    std::size_t files = 0;
    for (std::size_t at = kSlotsFrom; at + 32 <= bytes; at += 32) {
        if (at % 512 / 32 < nameParts) {
            std::memset(&volume[at], 'a', 32);
            volume[at] = 0xE5;
            volume[at + 11] = 0x0F;
            volume[at + 12] = 0;
            volume[at + 13] = 0x5A;
            put16(at + 26, 0);
            continue;
        }
        const std::size_t n = files++;
        std::memcpy(&volume[at], SlotName(n).data(), 11);
        volume[at + 11] = 0x20;
        volume[at + 13] = 1;
        put16(at + 14, time);
        put16(at + 16, date);
        put16(at + 18, date);
        put16(at + 22, time);
        put16(at + 24, date);
        put16(at + 26, 3 + n % 4000);
        put16(at + 28, 100 + n % 9000);
    }
    return {std::move(volume), files};
}

// An exFAT volume of `bytes` without a boot sector: the table's first
// entries at kTable, then from kSetsFrom on every 96 bytes a set of a plain
// file (file entry, stream extension, one name entry) named "S" and six
// hexadecimal digits. Returns the volume and the number of sets.
constexpr std::size_t kSetsFrom = 0x2000;
constexpr std::size_t kHeap = 0x1000;

inline std::pair<std::vector<std::uint8_t>, std::size_t> EntrySetVolume(std::size_t bytes)
{
    std::vector<std::uint8_t> volume(bytes, 0);
    const std::uint8_t table[] = {0xF8, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF};
    std::memcpy(&volume[kTable], table, sizeof table);
    std::size_t sets = 0;
    for (std::size_t at = kSetsFrom; at + 96 <= bytes; at += 96, ++sets) {
        std::uint8_t* set = &volume[at];
        set[0] = 0x85;
        set[1] = 2;
        set[4] = 0x20;
        set[32] = 0xC0;
        set[33] = 0x01;
        set[35] = 7;
        const std::uint32_t first = 3 + static_cast<std::uint32_t>(sets % 4000);
        std::memcpy(&set[32 + 20], &first, 4);
        set[32 + 9] = 0x02; // 512 bytes
        set[32 + 25] = 0x02;
        set[64] = 0xC1;
        char name[8];
        std::snprintf(name, sizeof name, "S%06zX", sets & 0xFFFFFF);
        for (std::size_t i = 0; i < 7; ++i)
            set[64 + 2 + 2 * i] = static_cast<std::uint8_t>(name[i]);
    }
    return {std::move(volume), sets};
}

} // namespace slot_volumes
