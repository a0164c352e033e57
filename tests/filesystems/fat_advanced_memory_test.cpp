// The advanced parse of a FAT volume whose every 32 bytes pass for a file
// slot: each slot becomes one record, and what the parse holds for it stays
// small enough that the cap on scanned slots bounds its memory. And the
// compact list of the scanned slots' offsets on volumes of any size.
#include "filesystems/fat/fat16.h"
#include "filesystems/fat/fat32.h"
#include "filesystems/fat/fat_scanned_slot.h"
#include "platform/win32/text_encoding.h"
#include "tests/support/address_space_cap.h"
#include "tests/support/memory_disk_reader.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <iterator>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr std::size_t kSlotsFrom = 0x1000;
constexpr std::size_t kTable = 0x200;

// The short name of slot n: "F", six base-36 digits, "X", extension BIN.
std::string SlotName(std::size_t n)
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
std::pair<std::vector<std::uint8_t>, std::size_t> SlotVolume(std::size_t bytes, FatWidth width, std::size_t nameParts)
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

struct SlotVolumeCase {
    const char* name;
    FatWidth width;
    // Deleted long-name parts before the files of each sector.
    std::size_t nameParts;
    // What the parse may take beyond the volume, per slot.
    std::size_t bytesPerSlot;
};

// The parse takes about 144 bytes a file (its record, its name and its
// slot's place) and 4 a long-name part; it took some 190 and 50 while the
// slots' offsets were kept in a hash set and the list of records grew by
// doubling.
const SlotVolumeCase kCases[] = {
    {"Fat16Files", FatWidth::Fat16, 0, 176},
    {"Fat32Files", FatWidth::Fat32, 0, 176},
    {"Fat32DeletedNames", FatWidth::Fat32, 15, 24},
};

class FatAdvancedMemoryTest : public ::testing::TestWithParam<SlotVolumeCase> {};

// 16 MiB of slots, some 524,000, each of which the scan accepts.
TEST_P(FatAdvancedMemoryTest, EverySlotIsTakenWithinItsFewBytes)
{
    const SlotVolumeCase& c = GetParam();
    constexpr std::size_t kVolume = std::size_t{16} << 20;
    constexpr std::size_t kSlots = (kVolume - kSlotsFrom) / 32;
    const auto [bytes, files] = SlotVolume(kVolume, c.width, c.nameParts);
    MemoryDiskReader reader(bytes);
    reader.Open(CString(L""));
    const auto parse = [&, files = files] {
        std::unique_ptr<FatParser> parser;
        if (c.width == FatWidth::Fat16)
            parser = std::make_unique<Fat16Class>();
        else
            parser = std::make_unique<Fat32Class>();
        parser->reader = &reader;
        parser->volume.sizeText = L"16";
        parser->ParseAdvanced(kTable, 1);
        // The root and the orphans' folder, then one record per file in
        // volume order, by its short name.
        const std::vector<FatEntry>& entries = parser->entries;
        if (entries.size() != files + 2) {
            std::fprintf(stderr, "%zu records\n", entries.size());
            return false;
        }
        const std::string first = WideToUtf8(entries[2].name.str());
        const std::string last = WideToUtf8(entries.back().name.str());
        std::string lastExpected = SlotName(files - 1);
        lastExpected.insert(8, ".");
        if (first != "F000000X.BIN" || last != lastExpected || entries.back().size != 100 + (files - 1) % 9000) {
            std::fprintf(stderr, "first %s, last %s\n", first.c_str(), last.c_str());
            return false;
        }
        return true;
    };
    // AddressSanitizer's shadow memory leaves no cap to hold: there the
    // parse runs for its faults and its records only.
    // The child may take the budget beyond what it holds when it starts,
    // for a minute.
    if (address_space_cap::SanitizerBuild())
        EXPECT_TRUE(parse());
    else
        EXPECT_TRUE(address_space_cap::EndsWithin(address_space_cap::HeldBytes() + kSlots * c.bytesPerSlot, 60, parse));
}

std::string caseName(const ::testing::TestParamInfo<SlotVolumeCase>& param) { return param.param.name; }

// Slot offsets on both sides of 128 GiB, where a slot's number no longer
// fits 32 bits, and past 2 TiB: each is found again at its place, and an
// offset that was not added (or lies within a slot) is not found.
TEST(ScannedSlotListTest, OffsetsBeyondThirtyTwoBitSlotNumbersKeepTheirPlace)
{
    constexpr UINT64 k128GiB = UINT64{1} << 37;
    const UINT64 added[] = {0, 32, k128GiB - 32, k128GiB, k128GiB + 64, UINT64{1} << 41, (UINT64{1} << 41) + 32};
    ScannedSlotList list;
    for (const UINT64 offset : added)
        list.Add(offset);
    ASSERT_EQ(list.Size(), std::size(added));
    for (std::size_t i = 0; i < std::size(added); ++i) {
        EXPECT_EQ(list.At(i), added[i]) << i;
        EXPECT_EQ(list.Find(added[i]), i) << i;
    }
    for (const UINT64 missing : {UINT64{64}, k128GiB + 32, k128GiB + 16, UINT64{32} + k128GiB * 2, UINT64{1} << 42})
        EXPECT_EQ(list.Find(missing), ScannedSlotList::npos) << missing;
    list.Clear();
    EXPECT_TRUE(list.Empty());
    EXPECT_EQ(list.Find(0), ScannedSlotList::npos);
}

INSTANTIATE_TEST_SUITE_P(SlotVolume, FatAdvancedMemoryTest, ::testing::ValuesIn(kCases), caseName);

} // namespace
