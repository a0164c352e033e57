// Writes a hosted sparse VMDK from nothing: its header, its text
// descriptor, its grain directory, the grain tables of the grains it
// stores, and those grains (64 KiB each, 512 to a table, so one table
// covers 32 MiB). The header's capacity sizes the grain directory; the
// descriptor's extent may claim a disk of any size beyond it.
#pragma once

#include "support/fixtures.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

struct CraftedVmdk {
    // What the grain directory covers, in sectors.
    std::uint64_t capacitySectors = 0;
    // What the descriptor's one extent claims, in sectors.
    std::uint64_t claimedSectors = 0;
    // The grains stored: the grain's number (its disk offset / 64 KiB) and
    // the byte it is filled with.
    std::map<std::uint64_t, std::uint8_t> grains;
};

namespace crafted_vmdk {

constexpr std::uint64_t kGrainSectors = 128;
constexpr std::uint64_t kTableEntries = 512;
constexpr std::uint64_t kGrainBytes = kGrainSectors * 512;

inline void put(std::vector<std::uint8_t>& bytes, std::size_t at, std::uint64_t value, int width)
{
    for (int i = 0; i < width; ++i)
        bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
}

} // namespace crafted_vmdk

inline void WriteCraftedVmdk(const std::string& path, const CraftedVmdk& vmdk)
{
    using namespace crafted_vmdk;
    const std::uint64_t descriptorSectors = 20;
    const std::uint64_t directoryAt = 1 + descriptorSectors;
    const std::uint64_t tableSectors = kTableEntries * 4 / 512;
    const std::uint64_t directoryEntries = (vmdk.capacitySectors + kGrainSectors * kTableEntries - 1) /
                                           (kGrainSectors * kTableEntries);
    const std::uint64_t directorySectors = (directoryEntries * 4 + 511) / 512;

    // The tables that hold a stored grain, in order, after the directory;
    // the grains after the tables.
    std::map<std::uint64_t, std::uint64_t> tableAt;
    std::uint64_t next = directoryAt + directorySectors;
    for (const auto& [grain, fill] : vmdk.grains) {
        if (tableAt.emplace(grain / kTableEntries, next).second)
            next += tableSectors;
    }
    const std::uint64_t firstGrain = (next + kGrainSectors - 1) / kGrainSectors * kGrainSectors;
    std::vector<std::uint8_t> bytes((firstGrain + vmdk.grains.size() * kGrainSectors) * 512, 0);

    put(bytes, 0, 0x564D444B, 4); // "KDMV"
    put(bytes, 4, 1, 4);          // version
    put(bytes, 8, 3, 4);          // newline test valid, redundant directory in use
    put(bytes, 12, vmdk.capacitySectors, 8);
    put(bytes, 20, kGrainSectors, 8);
    put(bytes, 28, 1, 8); // descriptor offset
    put(bytes, 36, descriptorSectors, 8);
    put(bytes, 44, kTableEntries, 4);
    put(bytes, 48, directoryAt, 8); // redundant directory
    put(bytes, 56, directoryAt, 8); // directory
    put(bytes, 64, firstGrain, 8);  // overhead
    bytes[73] = '\n';
    bytes[74] = ' ';
    bytes[75] = '\r';
    bytes[76] = '\n';

    const std::string descriptor = "# Disk DescriptorFile\nversion=1\nCID=1234abcd\nparentCID=ffffffff\n"
                                   "createType=\"monolithicSparse\"\n\n# Extent description\nRW " +
                                   std::to_string(vmdk.claimedSectors) +
                                   " SPARSE \"crafted.vmdk\"\n\n# The Disk Data Base\n#DDB\n\n"
                                   "ddb.virtualHWVersion = \"4\"\nddb.geometry.cylinders = \"1024\"\n"
                                   "ddb.geometry.heads = \"16\"\nddb.geometry.sectors = \"63\"\n"
                                   "ddb.adapterType = \"ide\"\n";
    std::copy(descriptor.begin(), descriptor.end(), bytes.begin() + 512);

    for (const auto& [table, sector] : tableAt)
        put(bytes, static_cast<std::size_t>((directoryAt * 512) + table * 4), sector, 4);
    std::uint64_t grainSector = firstGrain;
    for (const auto& [grain, fill] : vmdk.grains) {
        const std::uint64_t table = tableAt.at(grain / kTableEntries);
        put(bytes, static_cast<std::size_t>(table * 512 + grain % kTableEntries * 4), grainSector, 4);
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(grainSector * 512), kGrainBytes, fill);
        grainSector += kGrainSectors;
    }
    fixtures::WriteFileBytes(path, bytes);
}
