// The records a control keeps beside the items of its tree view, found by
// item handle. Records live in blocks that never move and are reused once
// their item is gone, so adding one allocates nothing by itself and its
// address holds while its item lives. A tree of 100,000 items costs a few
// large allocations instead of three small ones per item.
//
// Blocks double from 1024 records up to a huge page's worth (2 MiB), and
// those of 2 MiB, like a slot array of 2 MiB or more, lie on huge pages
// where the system offers them: a tree of a million items then costs a
// few dozen page faults for its records instead of about ten thousand.
//
// Each record is stored once with its handle, and numbered by its place
// in the blocks (the block's index in the high bits, the place within it
// in the low ones); the handle leads to that number through an open-addressed
// array of 32-bit slots (robin-hood order), so an item costs its record,
// its handle and a few bytes of slots. A control can keep a record's number instead of a
// pointer where it wants its links small.
//
// Items made one after another mostly have handles that count up in their
// low bits: they get neighbouring slots and neighbouring records, so walks
// over them touch few cache lines. The handle's high bits are mixed in, so
// handles that agree in all their low bits still spread out.
#pragma once

#include "platform/win32/huge_pages.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

#if __has_include(<sys/mman.h>)
#include <sys/mman.h>
#endif

template <typename Handle, typename Record>
class ItemRecordTable {
public:
    // A record's number: where it lives in the blocks, for as long as its
    // item does.
    using Place = std::uint32_t;
    static constexpr Place kNoPlace = ~Place{0};

    ItemRecordTable() = default;
    ~ItemRecordTable() { Clear(); }
    ItemRecordTable(const ItemRecordTable&) = delete;
    ItemRecordTable& operator=(const ItemRecordTable&) = delete;

    std::size_t Size() const { return m_count; }

    // The bytes the table holds for one record: the record with its
    // handle, and its slots at their fullest, while they grow to twice
    // their number (seven records per eight slots, the old slots held
    // until the new ones are settled).
    static constexpr std::size_t RecordBytes() { return sizeof(Node) + 4 * sizeof(std::uint32_t); }

    // The record of `handle`, or nullptr.
    Record* Find(Handle handle) const
    {
        const Place place = PlaceOf(handle);
        return place == kNoPlace ? nullptr : &node(place).record;
    }

    // The number of the record of `handle`, or kNoPlace.
    Place PlaceOf(Handle handle) const
    {
        const std::size_t at = slotOf(keyOf(handle));
        return at == kNoSlot ? kNoPlace : m_slots[at] - 1;
    }

    // The record and the handle of a live record's number.
    Record& At(Place place) const { return node(place).record; }
    Handle HandleAt(Place place) const { return handleOf(node(place).key); }

    // A record in its initial state for `handle` (a record it had before
    // starts afresh).
    Record* Add(Handle handle)
    {
        if (Record* existing = Find(handle)) {
            *existing = Record{};
            return existing;
        }
        // Everything that can fail comes before the table changes: a failed
        // allocation leaves it as it was (perhaps with more room).
        if (m_count + 1 > m_slotCount / 8 * 7)
            grow();
        const Place place = take();
        node(place).key = keyOf(handle);
        settle(place + 1);
        ++m_count;
        return &node(place).record;
    }

    // Forgets the record of `handle`; its storage goes to a later Add.
    void Remove(Handle handle)
    {
        std::size_t at = slotOf(keyOf(handle));
        if (at == kNoSlot)
            return;
        const Place place = m_slots[at] - 1;
        // The rest of the run moves back a slot, up to one that is empty or
        // holds its record at home: no marks of removed records.
        for (;;) {
            const std::size_t next = (at + 1) & m_mask;
            const std::uint32_t slot = m_slots[next];
            if (slot == 0 || distance(next, slot) == 0)
                break;
            m_slots[at] = slot;
            at = next;
        }
        m_slots[at] = 0;
        Node& gone = node(place);
        gone.record = Record{};
        gone.key = m_free;
        m_free = place;
        --m_count;
    }

    // Forgets every record and frees their storage.
    void Clear()
    {
        m_slots.reset();
        m_slotCount = 0;
        m_mask = 0;
        freeBlocks();
        m_free = kNoPlace;
        m_count = 0;
    }

private:
    // A free node's key holds the number of the next free node.
    struct Node {
        std::uintptr_t key;
        Record record;
    };

    static constexpr std::size_t kFirstSlots = 64;
    static constexpr std::size_t kFirstBlockNodes = 1024;
    // The records of the largest blocks fill a huge page.
    static constexpr std::size_t kLargestBlockNodes = std::max<std::size_t>(kFirstBlockNodes, kHugePageBytes / sizeof(Node));
    // Blocks are arrays of bytes (see NewLargeArray) that nodes are made in.
    static_assert(alignof(Node) <= alignof(std::max_align_t));
    static constexpr std::size_t placeShift()
    {
        std::size_t shift = 10;
        while ((std::size_t{1} << shift) < kLargestBlockNodes)
            ++shift;
        return shift;
    }
    static constexpr std::size_t kPlaceShift = placeShift();
    static constexpr std::size_t kPlaceMask = (std::size_t{1} << kPlaceShift) - 1;
    // Slot 0 means empty: a number is kept plus one, so the last block's
    // numbers stay below kNoPlace.
    static constexpr std::size_t kMostBlocks = std::size_t{kNoPlace} >> kPlaceShift;
    static_assert(kMostBlocks > 0);

    static std::size_t blockNodes(std::size_t block)
    {
        return block >= 16 ? kLargestBlockNodes : std::min(kFirstBlockNodes << block, kLargestBlockNodes);
    }

    // Storage of whole huge pages, zeroed, on a huge page's boundary and
    // advised to be backed by huge pages. Fresh pages of the system are
    // zero already, so nothing is written before its first use.
    static void* mapHuge(std::size_t bytes)
    {
#if __has_include(<sys/mman.h>)
        void* raw = ::mmap(nullptr, bytes + kHugePageBytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        if (raw == MAP_FAILED)
            throw std::bad_alloc();
        const auto start = reinterpret_cast<std::uintptr_t>(raw);
        const std::uintptr_t first = (start + kHugePageBytes - 1) & ~std::uintptr_t{kHugePageBytes - 1};
        if (first != start)
            ::munmap(raw, first - start);
        if (const std::uintptr_t tail = start + kHugePageBytes - first; tail != 0)
            ::munmap(reinterpret_cast<void*>(first + bytes), tail);
        AdviseHugePages(reinterpret_cast<void*>(first), bytes);
        return reinterpret_cast<void*>(first);
#else
        void* data = ::operator new(bytes, std::align_val_t{kHugePageBytes});
        std::memset(data, 0, bytes);
        return data;
#endif
    }
    static void unmapHuge(void* data, std::size_t bytes)
    {
#if __has_include(<sys/mman.h>)
        ::munmap(data, bytes);
#else
        (void)bytes;
        ::operator delete(data, std::align_val_t{kHugePageBytes});
#endif
    }

    static std::uintptr_t keyOf(Handle handle)
    {
        if constexpr (std::is_pointer_v<Handle>)
            return reinterpret_cast<std::uintptr_t>(handle);
        else
            return static_cast<std::uintptr_t>(handle);
    }
    static Handle handleOf(std::uintptr_t key)
    {
        if constexpr (std::is_pointer_v<Handle>)
            return reinterpret_cast<Handle>(key);
        else
            return static_cast<Handle>(key);
    }

    // The low 32 bits as they are (handles that count up take neighbouring
    // slots), shifted by a mix of the high bits.
    std::size_t home(std::uintptr_t key) const
    {
        const auto value = static_cast<std::uint64_t>(key);
        const std::uint64_t high = ((value >> 32) * 0x9E3779B97F4A7C15ull) >> 32;
        return static_cast<std::size_t>((value & 0xFFFFFFFFull) + high) & m_mask;
    }

    static constexpr std::size_t kNoSlot = ~std::size_t{0};

    // How far a slot's record lies past its home.
    std::size_t distance(std::size_t at, std::uint32_t slot) const { return (at - home(node(slot - 1).key)) & m_mask; }

    // The slots keep the records of a run in the order of their homes
    // (a record that has come further takes the slot from one nearer its
    // home), so a search stops at the first record nearer its home than
    // the search has come, and a removal at the first record at home.
    std::size_t slotOf(std::uintptr_t key) const
    {
        if (m_count == 0)
            return kNoSlot;
        std::size_t at = home(key);
        for (std::size_t come = 0;; at = (at + 1) & m_mask, ++come) {
            const std::uint32_t slot = m_slots[at];
            if (slot == 0)
                return kNoSlot;
            if (node(slot - 1).key == key)
                return at;
            if (distance(at, slot) < come)
                return kNoSlot;
        }
    }

    // Puts a record's slot value in its run; there is always an empty slot.
    void settle(std::uint32_t carried)
    {
        std::size_t at = home(node(carried - 1).key);
        for (std::size_t come = 0;; at = (at + 1) & m_mask, ++come) {
            const std::uint32_t slot = m_slots[at];
            if (slot == 0) {
                m_slots[at] = carried;
                return;
            }
            const std::size_t its = distance(at, slot);
            if (its < come) {
                m_slots[at] = carried;
                carried = slot;
                come = its;
            }
        }
    }

    Node* block(std::size_t index) const { return reinterpret_cast<Node*>(m_blocks[index].get()); }
    Node& node(Place place) const { return block(place >> kPlaceShift)[place & kPlaceMask]; }

    // Twice the slots: at most seven records per eight slots.
    void grow()
    {
        const std::size_t count = m_slotCount == 0 ? kFirstSlots : m_slotCount * 2;
        // Zeroed storage: the system's fresh pages are zero already, so a
        // large array costs no fill of its own.
        const std::size_t bytes = count * sizeof(std::uint32_t);
        SlotArray fresh;
        if (bytes >= kHugePageBytes)
            fresh = SlotArray(static_cast<std::uint32_t*>(mapHuge(bytes)), FreeSlots{bytes});
        else
            fresh = SlotArray(static_cast<std::uint32_t*>(std::calloc(count, sizeof(std::uint32_t))));
        if (!fresh)
            throw std::bad_alloc();
        SlotArray old = std::move(m_slots);
        const std::size_t oldCount = m_slotCount;
        m_slots = std::move(fresh);
        m_slotCount = count;
        m_mask = count - 1;
        for (std::size_t i = 0; i < oldCount; ++i) {
            if (old[i] != 0)
                settle(old[i]);
        }
    }

    Place take()
    {
        if (m_free != kNoPlace) {
            const Place place = m_free;
            m_free = static_cast<Place>(node(place).key);
            return place;
        }
        // Raw storage: a node is made when it is first taken. A block below
        // a huge page is backed whole at once (every block but the last is
        // filled whole); the largest come a huge page at a time as they
        // fill. A block had before a record that could not be made stays
        // for the next one.
        if (m_blocks.empty() || m_lastMade == blockNodes(m_blocks.size() - 1)) {
            if (m_blocks.size() == kMostBlocks)
                throw std::bad_alloc();
            m_blocks.push_back(NewLargeArray<std::byte>(blockNodes(m_blocks.size()) * sizeof(Node)));
            m_lastMade = 0;
        }
        // Nodes are made in order, each once; one whose record cannot be
        // made is not counted, so it is never destroyed.
        ::new (static_cast<void*>(block(m_blocks.size() - 1) + m_lastMade)) Node{0, Record{}};
        const auto place = static_cast<Place>(((m_blocks.size() - 1) << kPlaceShift) | m_lastMade);
        ++m_lastMade;
        return place;
    }

    void freeBlocks()
    {
        for (std::size_t index = 0; index < m_blocks.size(); ++index)
            std::destroy_n(block(index), index + 1 == m_blocks.size() ? m_lastMade : blockNodes(index));
        m_blocks = std::vector<LargeArray<std::byte>>();
        m_lastMade = 0;
    }

    // Mapped bytes, or 0 for an array of calloc.
    struct FreeSlots {
        std::size_t mapped = 0;
        void operator()(std::uint32_t* storage) const
        {
            if (mapped != 0)
                unmapHuge(storage, mapped);
            else
                std::free(storage);
        }
    };
    using SlotArray = std::unique_ptr<std::uint32_t[], FreeSlots>;

    SlotArray m_slots;
    std::size_t m_slotCount = 0;
    std::size_t m_mask = 0;
    std::vector<LargeArray<std::byte>> m_blocks;
    // Nodes made so far in the last block; the others are full.
    std::size_t m_lastMade = 0;
    Place m_free = kNoPlace;
    std::size_t m_count = 0;
};
