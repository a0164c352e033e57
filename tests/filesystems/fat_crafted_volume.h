// Small FAT volumes built byte by byte in a test, for the structures no
// tool writes on purpose: looping chains, links past the volume, cross-
// linked and endlessly nested directories, odd long names, refused boot
// sectors.
#pragma once

#include "fat_test_volume.h"

#include "filesystems/fat/fat_boot_sector.h"
#include "filesystems/fat/fat_directory_slot.h"

#include <cstring>
#include <string>
#include <vector>

namespace fat_test {

class CraftedFat {
public:
    // 512-byte sectors and clusters, one FAT; FAT16 has a root of 64 slots
    // and FAT32 its root in the four clusters from `rootCluster` on.
    CraftedFat(FatWidth width, UINT32 clusters, UINT32 rootCluster = 2)
        : m_width(width), m_clusters(clusters), m_rootCluster(rootCluster)
    {
        const unsigned entry = width == FatWidth::Fat16 ? 2 : 4;
        m_fatSectors = static_cast<UINT32>(((clusters + 2) * entry + 511) / 512);
        m_rootSectors = width == FatWidth::Fat16 ? 4 : 0;
        m_dataSector = 1 + m_fatSectors + m_rootSectors;
        bytes.assign(static_cast<std::size_t>(m_dataSector + clusters) * 512, 0);
        std::memcpy(&bytes[3], "CRAFTED ", 8);
        put16(fat_boot::kBytesPerSector, 512);
        bytes[fat_boot::kSectorsPerCluster] = 1;
        put16(fat_boot::kReservedSectors, 1);
        bytes[fat_boot::kFatCount] = 1;
        put16(fat_boot::kRootEntries, static_cast<UINT16>(m_rootSectors * 16));
        put32(fat_boot::kTotalSectors32, m_dataSector + clusters);
        if (width == FatWidth::Fat16) {
            put16(fat_boot::kSectorsPerFat16, static_cast<UINT16>(m_fatSectors));
        } else {
            put32(fat_boot::kSectorsPerFat32, m_fatSectors);
            put32(fat_boot::kRootCluster, rootCluster);
            Chain({rootCluster, rootCluster + 1, rootCluster + 2, rootCluster + 3});
        }
        bytes[510] = 0x55;
        bytes[511] = 0xAA;
        Link(0, 0x0FFFFFF8);
        Link(1, End());
    }

    UINT32 End() const { return m_width == FatWidth::Fat16 ? 0xFFFF : 0x0FFFFFFF; }

    void put16(std::size_t at, UINT16 value)
    {
        bytes[at] = static_cast<std::uint8_t>(value);
        bytes[at + 1] = static_cast<std::uint8_t>(value >> 8);
    }
    void put32(std::size_t at, UINT32 value)
    {
        put16(at, static_cast<UINT16>(value));
        put16(at + 2, static_cast<UINT16>(value >> 16));
    }

    void Link(UINT32 cluster, UINT32 value)
    {
        const std::size_t at = 512 + static_cast<std::size_t>(cluster) * (m_width == FatWidth::Fat16 ? 2 : 4);
        if (m_width == FatWidth::Fat16)
            put16(at, static_cast<UINT16>(value));
        else
            put32(at, value);
    }
    // Each cluster links to the next, the last to the end mark.
    void Chain(const std::vector<UINT32>& clusters)
    {
        for (std::size_t i = 0; i < clusters.size(); ++i)
            Link(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : End());
    }
    std::size_t ClusterOffset(UINT32 cluster) const
    {
        return (static_cast<std::size_t>(m_dataSector) + cluster - 2) * 512;
    }
    std::size_t RootOffset() const
    {
        return m_width == FatWidth::Fat16 ? (1 + static_cast<std::size_t>(m_fatSectors)) * 512
                                          : ClusterOffset(m_rootCluster);
    }

    std::vector<std::uint8_t> bytes;

private:
    FatWidth m_width;
    UINT32 m_clusters;
    UINT32 m_rootCluster;
    UINT32 m_fatSectors = 0;
    UINT32 m_rootSectors = 0;
    UINT32 m_dataSector = 0;
};

// Writes slots one after another over a directory's clusters (or the
// FAT16 root), crossing from one cluster to the next as the chain says.
class SlotWriter {
public:
    SlotWriter(CraftedFat& volume, std::vector<std::size_t> pieces, std::size_t pieceBytes = 512)
        : m_volume(volume), m_pieces(std::move(pieces)), m_pieceBytes(pieceBytes)
    {
    }
    static SlotWriter Root(CraftedFat& volume, FatWidth width)
    {
        if (width == FatWidth::Fat16)
            return SlotWriter(volume, {volume.RootOffset()}, 64 * 32);
        const std::size_t first = volume.RootOffset();
        return SlotWriter(volume, {first, first + 512, first + 1024, first + 1536});
    }
    static SlotWriter Directory(CraftedFat& volume, const std::vector<UINT32>& clusters)
    {
        std::vector<std::size_t> pieces;
        for (UINT32 c : clusters)
            pieces.push_back(volume.ClusterOffset(c));
        return SlotWriter(volume, pieces);
    }

    // An 11-character short name (blank-padded), its attributes, first
    // cluster and size; the first byte may be replaced (0xE5, 0x00).
    std::uint8_t* Short(const std::string& name11, BYTE attr, UINT32 cluster = 0, UINT32 size = 0)
    {
        std::uint8_t* slot = next();
        std::string name = name11;
        name.resize(11, ' ');
        std::memcpy(slot, name.data(), 11);
        slot[fat_slot::kAttributes] = attr;
        put16(slot + fat_slot::kClusterHigh, static_cast<UINT16>(cluster >> 16));
        put16(slot + fat_slot::kClusterLow, static_cast<UINT16>(cluster));
        put16(slot + fat_slot::kWriteDate, static_cast<UINT16>(41 << 9 | 3 << 5 | 7));
        put16(slot + fat_slot::kWriteTime, static_cast<UINT16>(13 << 11 | 45 << 5 | 29));
        slot[fat_slot::kSize] = static_cast<std::uint8_t>(size);
        slot[fat_slot::kSize + 1] = static_cast<std::uint8_t>(size >> 8);
        slot[fat_slot::kSize + 2] = static_cast<std::uint8_t>(size >> 16);
        slot[fat_slot::kSize + 3] = static_cast<std::uint8_t>(size >> 24);
        return slot;
    }
    // "." and ".." of a directory.
    void Dots(UINT32 self, UINT32 parent)
    {
        Short(".", 0x10, self);
        Short("..", 0x10, parent);
    }
    // The long-name parts of `units` (UTF-16), last part first, each
    // padded as Windows pads them; `parts` limits how many are written.
    void Long(const std::u16string& units, std::size_t parts = 0)
    {
        const std::size_t total = (units.size() + 12) / 13;
        for (std::size_t k = total; k >= 1; --k) {
            if (parts != 0 && total - k >= parts)
                break;
            std::uint8_t* slot = next();
            slot[0] = static_cast<std::uint8_t>(k | (k == total ? 0x40 : 0));
            slot[fat_slot::kAttributes] = fat_slot::kLongNamePart;
            std::size_t i = (k - 1) * 13;
            for (const fat_slot::LongNamePiece& piece : fat_slot::kLongNamePieces) {
                for (std::size_t u = 0; u < piece.units; ++u, ++i) {
                    const UINT16 unit = i < units.size() ? units[i] : (i == units.size() ? 0 : 0xFFFF);
                    put16(slot + piece.offset + 2 * u, unit);
                }
            }
        }
    }
    void Skip(std::size_t slots)
    {
        for (std::size_t i = 0; i < slots; ++i)
            next();
    }

private:
    static void put16(std::uint8_t* at, UINT16 value)
    {
        at[0] = static_cast<std::uint8_t>(value);
        at[1] = static_cast<std::uint8_t>(value >> 8);
    }
    std::uint8_t* next()
    {
        const std::size_t piece = m_written / m_pieceBytes;
        const std::size_t within = m_written % m_pieceBytes;
        m_written += 32;
        if (piece >= m_pieces.size())
            throw std::runtime_error("directory full");
        return m_volume.bytes.data() + m_pieces[piece] + within;
    }

    CraftedFat& m_volume;
    std::vector<std::size_t> m_pieces;
    std::size_t m_pieceBytes;
    std::size_t m_written = 0;
};

// A crafted volume parsed by the parse thread's steps.
struct CraftedParse {
    CraftedParse(const std::vector<std::uint8_t>& volume, FatWidth width)
        : reader(volume), parser(MakeParser(width))
    {
        reader.Open(CString(L""));
        parser->reader = &reader;
        parser->volume.sizeText = L"8";
        accepted = parser->ParseStandard();
    }
    // The records' paths (names as recorded), DUMMY ENTRY left out.
    std::vector<std::wstring> Paths() const
    {
        std::vector<std::wstring> paths;
        for (const FatEntry& entry : parser->entries) {
            if (entry.self == 0)
                continue;
            std::wstring path = entry.name.str();
            for (UINT32 at = entry.parent; at != 0 && at < parser->entries.size(); at = parser->entries[at].parent)
                path = parser->entries[at].name.str() + L"/" + path;
            paths.push_back(path);
        }
        return paths;
    }
    MemoryDiskReader reader;
    std::unique_ptr<FatParser> parser;
    bool accepted = false;
};

} // namespace fat_test
