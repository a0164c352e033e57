// Small exFAT volumes built byte by byte, for faults that need an exact
// structure: a boot sector, one allocation table and a cluster heap of
// 512-byte clusters, the root directory from cluster 2. Directories are
// written as a stream of 32-byte slots over the clusters given, so a set
// may cross from one cluster into the next wherever that lies.
#pragma once

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace exfat_test {

struct SetSpec {
    std::uint8_t type = 0x85;
    std::uint16_t attributes = 0x20;
    std::u16string name;
    std::uint8_t flags = 0x03;
    std::uint32_t firstCluster = 0;
    std::uint64_t validDataLength = 0;
    // The data length; -1: the valid data length.
    std::int64_t dataLength = -1;
    // 2020-02-29 13:45:58
    std::uint32_t modified = (40u << 25) | (2u << 21) | (29u << 16) | (13u << 11) | (45u << 5) | 29u;
    // Secondary entries the file entry claims; -1: as many as written.
    int secondaryCount = -1;
    bool withStream = true;
};

class ExFatImageBuilder {
public:
    static constexpr std::uint32_t kClusterBytes = 512;
    static constexpr std::uint32_t kFatSector = 8;

    explicit ExFatImageBuilder(std::uint32_t clusterCount = 64) : m_clusterCount(clusterCount)
    {
        const std::uint32_t fatSectors = ((clusterCount + 2) * 4 + 511) / 512;
        m_heapSector = kFatSector + fatSectors;
        bytes.assign((m_heapSector + clusterCount) * 512, 0);
        put(3, 8, 0x2020205441465845ull); // "EXFAT   "
        put(0x48, 8, m_heapSector + clusterCount);
        put(0x50, 4, kFatSector);
        put(0x54, 4, fatSectors);
        put(0x58, 4, m_heapSector);
        put(0x5C, 4, clusterCount);
        put(0x60, 4, 2);
        bytes[0x6C] = 9;
        bytes[0x6D] = 0;
        bytes[510] = 0x55;
        bytes[511] = 0xAA;
        Fat(0, 0xFFFFFFF8);
        Fat(1, 0xFFFFFFFF);
        Fat(2, 0xFFFFFFFF);
    }

    std::vector<std::uint8_t> bytes;

    void put(std::size_t at, int width, std::uint64_t value)
    {
        for (int i = 0; i < width; ++i)
            bytes[at + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(value >> (8 * i));
    }
    void Fat(std::uint32_t cluster, std::uint32_t value) { put(kFatSector * 512 + cluster * 4, 4, value); }
    // Links the clusters in order and ends the chain.
    void Chain(const std::vector<std::uint32_t>& clusters)
    {
        for (std::size_t i = 0; i < clusters.size(); ++i)
            Fat(clusters[i], i + 1 < clusters.size() ? clusters[i + 1] : 0xFFFFFFFF);
    }
    std::size_t ClusterAt(std::uint32_t cluster) const { return (m_heapSector + cluster - 2) * 512; }
    void Fill(std::uint32_t cluster, std::uint32_t count, std::uint8_t value)
    {
        std::fill_n(bytes.begin() + static_cast<std::ptrdiff_t>(ClusterAt(cluster)), count * kClusterBytes, value);
    }

    // Appends a set to a directory stream.
    static void AddSet(std::vector<std::uint8_t>& stream, const SetSpec& spec)
    {
        const std::size_t names = (spec.name.size() + 14) / 15;
        const std::size_t start = stream.size();
        stream.resize(start + 32 * (1 + (spec.withStream ? 1 : 0) + names), 0);
        std::uint8_t* file = stream.data() + start;
        file[0] = spec.type;
        file[1] = static_cast<std::uint8_t>(spec.secondaryCount >= 0 ? spec.secondaryCount
                                                                     : (spec.withStream ? 1 : 0) + static_cast<int>(names));
        file[4] = static_cast<std::uint8_t>(spec.attributes);
        file[5] = static_cast<std::uint8_t>(spec.attributes >> 8);
        for (int i = 0; i < 4; ++i) {
            file[8 + i] = static_cast<std::uint8_t>(spec.modified >> (8 * i));
            file[12 + i] = static_cast<std::uint8_t>(spec.modified >> (8 * i));
            file[16 + i] = static_cast<std::uint8_t>(spec.modified >> (8 * i));
        }
        const bool deleted = (spec.type & 0x80) == 0;
        std::uint8_t* at = file + 32;
        if (spec.withStream) {
            at[0] = deleted ? 0x40 : 0xC0;
            at[1] = spec.flags;
            at[3] = static_cast<std::uint8_t>(spec.name.size());
            for (int i = 0; i < 8; ++i) {
                at[8 + i] = static_cast<std::uint8_t>(spec.validDataLength >> (8 * i));
                at[24 + i] = static_cast<std::uint8_t>(
                    (spec.dataLength < 0 ? spec.validDataLength : static_cast<std::uint64_t>(spec.dataLength)) >>
                    (8 * i));
            }
            for (int i = 0; i < 4; ++i)
                at[20 + i] = static_cast<std::uint8_t>(spec.firstCluster >> (8 * i));
            at += 32;
        }
        for (std::size_t n = 0; n < names; ++n, at += 32) {
            at[0] = deleted ? 0x41 : 0xC1;
            for (std::size_t c = 0; c < 15 && n * 15 + c < spec.name.size(); ++c) {
                at[2 + 2 * c] = static_cast<std::uint8_t>(spec.name[n * 15 + c]);
                at[3 + 2 * c] = static_cast<std::uint8_t>(spec.name[n * 15 + c] >> 8);
            }
        }
    }

    // Appends the allocation bitmap's entry to a directory stream: the
    // bitmap in `cluster` (one cluster, linked as a chain of one), every
    // cluster of `held` marked as held by a live file.
    void AddBitmap(std::vector<std::uint8_t>& stream, std::uint32_t cluster, const std::vector<std::uint32_t>& held)
    {
        const std::size_t start = stream.size();
        stream.resize(start + 32, 0);
        stream[start] = 0x81;
        const std::uint64_t length = (m_clusterCount + 7) / 8;
        for (int i = 0; i < 4; ++i)
            stream[start + 20 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(cluster >> (8 * i));
        for (int i = 0; i < 8; ++i)
            stream[start + 24 + static_cast<std::size_t>(i)] = static_cast<std::uint8_t>(length >> (8 * i));
        Chain({cluster});
        for (const std::uint32_t c : held)
            bytes[ClusterAt(cluster) + (c - 2) / 8] |= static_cast<std::uint8_t>(1u << ((c - 2) % 8));
    }

    // Writes the stream over the clusters, in order.
    void PlaceDirectory(const std::vector<std::uint8_t>& stream, const std::vector<std::uint32_t>& clusters)
    {
        for (std::size_t i = 0; i < clusters.size(); ++i) {
            const std::size_t from = i * kClusterBytes;
            if (from >= stream.size())
                break;
            const std::size_t length = std::min<std::size_t>(kClusterBytes, stream.size() - from);
            std::copy_n(stream.begin() + static_cast<std::ptrdiff_t>(from), length,
                        bytes.begin() + static_cast<std::ptrdiff_t>(ClusterAt(clusters[i])));
        }
    }

private:
    std::uint32_t m_clusterCount;
    std::uint32_t m_heapSector;
};

} // namespace exfat_test
