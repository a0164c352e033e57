// The per-item record table: the same answers as a plain map through
// adds, removals and growth; records that stay where they are; storage
// reused in its initial state; handles that collide in their low bits or
// crowd the last slots; record numbers that hold while their item lives; a
// record that cannot be made.
#include "wizard/controls/item_record_table.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <new>
#include <random>
#include <string>
#include <unordered_map>
#include <vector>

namespace {

struct Item;
using Handle = Item*;

struct Record {
    int value = 0;
    std::wstring note;
};

Handle handleOf(std::uint64_t value) { return reinterpret_cast<Handle>(static_cast<std::uintptr_t>(value)); }

// Handles as the tree view makes them: a serial in the high bits, a number
// that counts up in the low bits.
Handle treeHandle(std::uint64_t number) { return handleOf((std::uint64_t{7} << 40) | number); }

TEST(ItemRecordTable, AnswersAsAMapThroughAddsRemovalsAndGrowth)
{
    ItemRecordTable<Handle, Record> table;
    std::unordered_map<Handle, Record*> expected;
    std::mt19937 random(12345);
    std::uint64_t next = 1;
    std::vector<Handle> live;
    for (int step = 0; step < 60000; ++step) {
        const bool add = live.empty() || random() % 3 != 0;
        if (add) {
            const Handle handle = treeHandle(next++);
            Record* record = table.Add(handle);
            ASSERT_NE(record, nullptr);
            record->value = static_cast<int>(next);
            expected[handle] = record;
            live.push_back(handle);
        } else {
            const std::size_t at = random() % live.size();
            table.Remove(live[at]);
            expected.erase(live[at]);
            live[at] = live.back();
            live.pop_back();
        }
    }
    ASSERT_EQ(table.Size(), expected.size());
    for (const auto& [handle, record] : expected) {
        // The record found is the one added, where it was added.
        ASSERT_EQ(table.Find(handle), record);
        EXPECT_EQ(record->value, static_cast<int>((reinterpret_cast<std::uintptr_t>(handle) & 0xFFFFFFFF) + 1));
    }
    for (std::uint64_t gone = 1; gone < next; ++gone) {
        if (expected.count(treeHandle(gone)) == 0) {
            ASSERT_EQ(table.Find(treeHandle(gone)), nullptr);
        }
    }
    EXPECT_EQ(table.Find(treeHandle(next)), nullptr);
    EXPECT_EQ(table.Find(nullptr), nullptr);
}

TEST(ItemRecordTable, ReusedStorageStartsAfresh)
{
    ItemRecordTable<Handle, Record> table;
    Record* first = table.Add(treeHandle(1));
    first->value = 5;
    first->note = L"a note";
    table.Remove(treeHandle(1));
    EXPECT_EQ(table.Find(treeHandle(1)), nullptr);
    Record* second = table.Add(treeHandle(2));
    EXPECT_EQ(second, first) << "the freed storage is taken again";
    EXPECT_EQ(second->value, 0);
    EXPECT_TRUE(second->note.empty());

    // Adding a handle that is there gives its record back in its initial
    // state.
    second->value = 9;
    EXPECT_EQ(table.Add(treeHandle(2)), second);
    EXPECT_EQ(second->value, 0);
    EXPECT_EQ(table.Size(), 1u);

    // Removing what is not there changes nothing.
    table.Remove(treeHandle(3));
    table.Remove(nullptr);
    EXPECT_EQ(table.Size(), 1u);
    EXPECT_EQ(table.Find(treeHandle(2)), second);
}

TEST(ItemRecordTable, HandlesThatShareTheirLowBitsAreAllFound)
{
    // Every handle lands on the same head: the chain holds them all.
    ItemRecordTable<Handle, Record> table;
    constexpr int kCount = 3000;
    for (int i = 0; i < kCount; ++i)
        table.Add(handleOf(static_cast<std::uint64_t>(i) << 44))->value = i;
    for (int i = 0; i < kCount; i += 2)
        table.Remove(handleOf(static_cast<std::uint64_t>(i) << 44));
    for (int i = 0; i < kCount; ++i) {
        const Record* record = table.Find(handleOf(static_cast<std::uint64_t>(i) << 44));
        if (i % 2 == 0) {
            EXPECT_EQ(record, nullptr);
        } else {
            ASSERT_NE(record, nullptr);
            EXPECT_EQ(record->value, i);
        }
    }
}

TEST(ItemRecordTable, HandlesThatCrowdTheLastSlotsSurviveRemovalsInAnyOrder)
{
    // Below 2^20 slots each of these starts at one of the last three slots,
    // so they lie in one run that wraps past the end of the slots; removals
    // from its middle must leave the rest reachable, and none before the
    // slot it starts at.
    ItemRecordTable<Handle, Record> table;
    auto handle = [](std::uint64_t i) { return handleOf((i << 20) | (0xFFFFF - i % 3)); };
    std::unordered_map<Handle, Record*> expected;
    std::mt19937 random(777);
    std::vector<std::uint64_t> live;
    std::uint64_t next = 1;
    for (int step = 0; step < 6000; ++step) {
        if (live.empty() || random() % 5 < 3) {
            Record* record = table.Add(handle(next));
            record->value = static_cast<int>(next);
            expected[handle(next)] = record;
            live.push_back(next++);
        } else {
            const std::size_t at = random() % live.size();
            table.Remove(handle(live[at]));
            expected.erase(handle(live[at]));
            live[at] = live.back();
            live.pop_back();
        }
        if (step % 500 == 0 || step == 5999) {
            ASSERT_EQ(table.Size(), expected.size());
            for (std::uint64_t i = 1; i < next; ++i) {
                const auto found = expected.find(handle(i));
                ASSERT_EQ(table.Find(handle(i)), found == expected.end() ? nullptr : found->second) << step << " " << i;
            }
        }
    }
}

TEST(ItemRecordTable, ANumberLeadsToItsRecordAndHandleWhileItsItemLives)
{
    using Table = ItemRecordTable<Handle, Record>;
    Table table;
    std::vector<Table::Place> places;
    for (std::uint64_t n = 1; n <= 5000; ++n) {
        Record* record = table.Add(treeHandle(n));
        record->value = static_cast<int>(n);
        places.push_back(table.PlaceOf(treeHandle(n)));
        ASSERT_NE(places.back(), Table::kNoPlace);
        EXPECT_EQ(&table.At(places.back()), record);
    }
    for (std::uint64_t n = 2; n <= 5000; n += 2)
        table.Remove(treeHandle(n));
    // New items take the freed storage; the survivors keep their numbers.
    for (std::uint64_t n = 5001; n <= 9000; ++n)
        table.Add(treeHandle(n))->value = static_cast<int>(n);
    for (std::uint64_t n = 1; n <= 5000; ++n) {
        if (n % 2 == 0) {
            EXPECT_EQ(table.PlaceOf(treeHandle(n)), Table::kNoPlace);
            continue;
        }
        const Table::Place place = places[n - 1];
        ASSERT_EQ(table.PlaceOf(treeHandle(n)), place) << n;
        EXPECT_EQ(table.HandleAt(place), treeHandle(n));
        EXPECT_EQ(table.At(place).value, static_cast<int>(n));
    }
    for (std::uint64_t n = 5001; n <= 9000; ++n) {
        const Table::Place place = table.PlaceOf(treeHandle(n));
        ASSERT_NE(place, Table::kNoPlace);
        EXPECT_EQ(table.HandleAt(place), treeHandle(n));
        EXPECT_EQ(&table.At(place), table.Find(treeHandle(n)));
    }
    EXPECT_EQ(table.PlaceOf(nullptr), Table::kNoPlace);
}

TEST(ItemRecordTable, ManyRecordsKeepTheirPlacesThroughGrowingBlocksAndLargeSlotArrays)
{
    // Enough records for blocks of a huge page's size and for slot arrays
    // of several megabytes.
    using Table = ItemRecordTable<Handle, Record>;
    constexpr std::uint64_t kItems = 300000;
    Table table;
    std::vector<Record*> records;
    records.reserve(kItems);
    for (std::uint64_t n = 1; n <= kItems; ++n) {
        Record* record = table.Add(treeHandle(n));
        record->value = static_cast<int>(n);
        records.push_back(record);
    }
    for (std::uint64_t n = 1; n <= kItems; n += 3)
        table.Remove(treeHandle(n));
    for (std::uint64_t n = kItems + 1; n <= kItems + kItems / 3; ++n)
        table.Add(treeHandle(n))->value = static_cast<int>(n);
    ASSERT_EQ(table.Size(), kItems);
    for (std::uint64_t n = 1; n <= kItems; ++n) {
        const Table::Place place = table.PlaceOf(treeHandle(n));
        if (n % 3 == 1) {
            ASSERT_EQ(place, Table::kNoPlace) << n;
            continue;
        }
        ASSERT_NE(place, Table::kNoPlace) << n;
        ASSERT_EQ(&table.At(place), records[n - 1]) << n;
        ASSERT_EQ(table.HandleAt(place), treeHandle(n)) << n;
        ASSERT_EQ(records[n - 1]->value, static_cast<int>(n)) << n;
    }
    for (std::uint64_t n = kItems + 1; n <= kItems + kItems / 3; ++n) {
        const Table::Place place = table.PlaceOf(treeHandle(n));
        ASSERT_NE(place, Table::kNoPlace) << n;
        ASSERT_EQ(table.HandleAt(place), treeHandle(n)) << n;
        ASSERT_EQ(table.At(place).value, static_cast<int>(n)) << n;
    }
    table.Clear();
    EXPECT_EQ(table.Find(treeHandle(2)), nullptr);
    table.Add(treeHandle(2))->value = 2;
    EXPECT_EQ(table.Find(treeHandle(2))->value, 2);
}

TEST(ItemRecordTable, ClearForgetsEverything)
{
    ItemRecordTable<Handle, Record> table;
    for (std::uint64_t i = 1; i <= 1000; ++i)
        table.Add(treeHandle(i));
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(treeHandle(1)), nullptr);
    Record* record = table.Add(treeHandle(1));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(table.Find(treeHandle(1)), record);
}

// A record whose making fails when asked to.
struct Fragile {
    static inline int failNext = 0;
    Fragile()
    {
        if (failNext != 0) {
            failNext = 0;
            throw std::bad_alloc();
        }
    }
    int value = 0;
    std::wstring text = L"a text long enough to live on the heap";
};

TEST(ItemRecordTable, ARecordThatCannotBeMadeLeavesTheTableAsItWas)
{
    // Within the first block of 1024 records, and as the first of the
    // second (2048), the third (4096) and the first of a huge page's size.
    for (const std::uint64_t failing : {std::uint64_t{65}, std::uint64_t{1025}, std::uint64_t{3073}, std::uint64_t{64513}}) {
        SCOPED_TRACE(failing);
        ItemRecordTable<Handle, Fragile> table;
        for (std::uint64_t n = 1; n < failing; ++n)
            table.Add(treeHandle(n))->value = static_cast<int>(n);
        Fragile::failNext = 1;
        EXPECT_THROW(table.Add(treeHandle(failing)), std::bad_alloc);
        EXPECT_EQ(table.Size(), failing - 1);
        EXPECT_EQ(table.Find(treeHandle(failing)), nullptr);
        for (std::uint64_t n = failing; n <= failing + 1500; ++n)
            table.Add(treeHandle(n))->value = static_cast<int>(n);
        for (std::uint64_t n = 1; n <= failing + 1500; ++n) {
            const Fragile* record = table.Find(treeHandle(n));
            ASSERT_NE(record, nullptr) << n;
            EXPECT_EQ(record->value, static_cast<int>(n));
        }
    }
}

} // namespace
