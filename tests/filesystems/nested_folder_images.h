// Volumes of deeply nested folders that claim far more than they hold:
// each folder's entry names the next folder down, and each folder claims a
// long stretch of clusters of which only its first sector is written. The
// image keeps its boot sector, its allocation table and those sectors; the
// rest of the disk it claims reads as zeros. Built for the tests and for
// the fuzz targets' seeds.
// - FAT32: clusters of `sectorsPerCluster` sectors; folder k's chain is
//   `clustersPerFolder` clusters, linked in the table, so the table is
//   written whole.
// - exFAT: 512-byte clusters; folder k is contiguous (no chain in the
//   table) and its valid data length claims `clustersPerFolder` clusters,
//   up to the first cluster of the next folder.
// Folder k (from 1) is named "D<k>" on FAT32 and "d<k>" on exFAT.
#pragma once

#include "exfat_image_builder.h"

#include "filesystems/fat/fat_boot_sector.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <map>
#include <string>
#include <vector>

namespace nested_folders {

struct Shape {
    std::uint32_t depth = 0;
    std::uint32_t clustersPerFolder = 0;
    // FAT32 only.
    std::uint32_t sectorsPerCluster = 1;
};

struct Image {
    // Sector number -> its 512 bytes, for every sector written.
    std::map<std::uint64_t, std::vector<std::uint8_t>> sectors;
    std::uint64_t diskBytes = 0;

    std::uint8_t* Sector(std::uint64_t number)
    {
        std::vector<std::uint8_t>& bytes = sectors[number];
        bytes.resize(512, 0);
        return bytes.data();
    }
    void Put(std::uint64_t offset, int width, std::uint64_t value)
    {
        for (int i = 0; i < width; ++i, ++offset)
            Sector(offset / 512)[offset % 512] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void Write(std::uint64_t offset, const std::vector<std::uint8_t>& bytes)
    {
        for (std::size_t i = 0; i < bytes.size(); ++i)
            Sector((offset + i) / 512)[(offset + i) % 512] = bytes[i];
    }
    // The written sectors joined into pieces by offset.
    std::map<std::uint64_t, std::vector<std::uint8_t>> Pieces() const
    {
        std::map<std::uint64_t, std::vector<std::uint8_t>> pieces;
        std::uint64_t start = 0;
        std::uint64_t next = ~std::uint64_t{0};
        for (const auto& [number, bytes] : sectors) {
            if (number != next) {
                start = number * 512;
                pieces[start];
            }
            std::vector<std::uint8_t>& piece = pieces[start];
            piece.insert(piece.end(), bytes.begin(), bytes.end());
            next = number + 1;
        }
        return pieces;
    }
    // The disk from its start to the last sector written, as a raw volume.
    std::vector<std::uint8_t> Flat() const
    {
        std::vector<std::uint8_t> flat;
        if (sectors.empty())
            return flat;
        flat.assign((sectors.rbegin()->first + 1) * 512, 0);
        for (const auto& [number, bytes] : sectors)
            std::copy(bytes.begin(), bytes.end(), flat.begin() + static_cast<std::ptrdiff_t>(number * 512));
        return flat;
    }
};

inline std::string FolderName(bool exFat, std::uint32_t level)
{
    return (exFat ? "d" : "D") + std::to_string(level);
}

inline Image Fat32(const Shape& shape)
{
    Image image;
    const std::uint64_t clusters = 1 + std::uint64_t{shape.depth} * shape.clustersPerFolder + 8;
    const std::uint64_t fatSectors = ((clusters + 2) * 4 + 511) / 512;
    const std::uint64_t reserved = 32;
    const std::uint64_t dataSector = reserved + fatSectors;
    const std::uint64_t totalSectors = dataSector + clusters * shape.sectorsPerCluster;
    image.diskBytes = totalSectors * 512;

    std::uint8_t* boot = image.Sector(0);
    std::memcpy(boot, "\xEB\x58\x90MSDOS5.0", 11);
    image.Put(fat_boot::kBytesPerSector, 2, 512);
    image.Put(fat_boot::kSectorsPerCluster, 1, shape.sectorsPerCluster);
    image.Put(fat_boot::kReservedSectors, 2, reserved);
    image.Put(fat_boot::kFatCount, 1, 1);
    image.Put(0x15, 1, 0xF8);
    image.Put(fat_boot::kTotalSectors32, 4, totalSectors);
    image.Put(fat_boot::kSectorsPerFat32, 4, fatSectors);
    image.Put(fat_boot::kRootCluster, 4, 2);
    image.Put(510, 2, 0xAA55);

    auto link = [&](std::uint64_t cluster, std::uint32_t value) { image.Put(reserved * 512 + cluster * 4, 4, value); };
    link(0, 0x0FFFFFF8);
    link(1, 0x0FFFFFFF);
    link(2, 0x0FFFFFFF);
    auto first = [&](std::uint32_t level) { return 3 + (level - 1) * shape.clustersPerFolder; };
    auto clusterOffset = [&](std::uint64_t cluster) { return (dataSector + (cluster - 2) * shape.sectorsPerCluster) * 512; };
    auto slot = [&](std::vector<std::uint8_t>& stream, const std::string& name, std::uint32_t cluster) {
        std::vector<std::uint8_t> bytes(32, 0);
        std::string padded = name;
        padded.resize(11, ' ');
        std::memcpy(bytes.data(), padded.data(), 11);
        bytes[11] = 0x10;
        bytes[20] = static_cast<std::uint8_t>(cluster >> 16);
        bytes[21] = static_cast<std::uint8_t>(cluster >> 24);
        bytes[26] = static_cast<std::uint8_t>(cluster);
        bytes[27] = static_cast<std::uint8_t>(cluster >> 8);
        // 2021-03-07
        bytes[24] = static_cast<std::uint8_t>((41 << 9 | 3 << 5 | 7) & 0xFF);
        bytes[25] = static_cast<std::uint8_t>((41 << 9 | 3 << 5 | 7) >> 8);
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    };
    std::vector<std::uint8_t> root;
    slot(root, FolderName(false, 1), first(1));
    image.Write(clusterOffset(2), root);
    for (std::uint32_t level = 1; level <= shape.depth; ++level) {
        for (std::uint32_t i = 0; i < shape.clustersPerFolder; ++i)
            link(first(level) + i, i + 1 < shape.clustersPerFolder ? first(level) + i + 1 : 0x0FFFFFFF);
        std::vector<std::uint8_t> stream;
        slot(stream, ".", first(level));
        slot(stream, "..", level == 1 ? 0 : first(level - 1));
        if (level < shape.depth)
            slot(stream, FolderName(false, level + 1), first(level + 1));
        image.Write(clusterOffset(first(level)), stream);
    }
    // The table is written whole.
    for (std::uint64_t s = reserved; s < reserved + fatSectors; ++s)
        image.Sector(s);
    return image;
}

inline Image ExFat(const Shape& shape)
{
    Image image;
    const std::uint64_t clusters = 1 + std::uint64_t{shape.depth} * shape.clustersPerFolder + 8;
    const std::uint64_t fatSector = 24;
    const std::uint64_t fatSectors = ((clusters + 2) * 4 + 511) / 512;
    const std::uint64_t heapSector = fatSector + fatSectors;
    image.diskBytes = (heapSector + clusters) * 512;

    image.Put(0, 3, 0x9076EB);
    image.Put(3, 8, 0x2020205441465845ull); // "EXFAT   "
    image.Put(0x48, 8, heapSector + clusters);
    image.Put(0x50, 4, fatSector);
    image.Put(0x54, 4, fatSectors);
    image.Put(0x58, 4, heapSector);
    image.Put(0x5C, 4, clusters);
    image.Put(0x60, 4, 2);
    image.Put(0x6C, 1, 9);
    image.Put(0x6D, 1, 0);
    image.Put(0x68, 2, 0x0100); // revision 1.0
    image.Put(0x6E, 1, 1);
    image.Put(510, 2, 0xAA55);
    // The root is a chain of one; the folders keep no chain.
    image.Put(fatSector * 512, 4, 0xFFFFFFF8);
    image.Put(fatSector * 512 + 4, 4, 0xFFFFFFFF);
    image.Put(fatSector * 512 + 8, 4, 0xFFFFFFFF);

    auto first = [&](std::uint32_t level) { return 3 + (level - 1) * shape.clustersPerFolder; };
    auto clusterOffset = [&](std::uint64_t cluster) { return (heapSector + cluster - 2) * 512; };
    auto folder = [&](std::vector<std::uint8_t>& stream, std::uint32_t level) {
        exfat_test::SetSpec spec;
        const std::string name = FolderName(true, level);
        spec.name.assign(name.begin(), name.end());
        spec.attributes = 0x10;
        spec.flags = 0x03;
        spec.firstCluster = first(level);
        spec.validDataLength = std::uint64_t{shape.clustersPerFolder} * 512;
        exfat_test::ExFatImageBuilder::AddSet(stream, spec);
    };
    std::vector<std::uint8_t> root;
    folder(root, 1);
    image.Write(clusterOffset(2), root);
    for (std::uint32_t level = 1; level < shape.depth; ++level) {
        std::vector<std::uint8_t> stream;
        folder(stream, level + 1);
        image.Write(clusterOffset(first(level)), stream);
    }
    // The deepest folder's first cluster is written, empty.
    image.Sector(clusterOffset(first(shape.depth)) / 512);
    return image;
}

} // namespace nested_folders
