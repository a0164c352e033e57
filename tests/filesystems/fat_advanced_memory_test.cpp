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
#include "slot_volumes.h"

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

using slot_volumes::kSlotsFrom;
using slot_volumes::kTable;
using slot_volumes::SlotName;
using slot_volumes::SlotVolume;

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
    // The child may take twice the budget beyond what it holds when it
    // starts, for a minute: the rebuild keeps its records within half of
    // what the process may still take.
    if (address_space_cap::SanitizerBuild())
        EXPECT_TRUE(parse());
    else
        EXPECT_TRUE(address_space_cap::EndsWithin(address_space_cap::HeldBytes() + 2 * kSlots * c.bytesPerSlot, 60, parse));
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
