// One folder or file record of the catalog: what the tree, the file list
// and the save read. Entries live in the parser's table, one array in
// ascending CNID order, and link to each other by CNID; their names and
// extent lists lie in the parser's store, so an entry costs no allocation
// of its own.
#pragma once

#include "catalog_record.h"
#include "fork_data.h"

#include "platform/win32/cstring.h"
#include "platform/win32/win_types.h"

#include <cstddef>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>
#include <vector>

// An entry's name: UTF-16 in host order as the catalog holds it, every
// unit kept (NULs too) and every surrogate that has no partner made
// U+FFFD, so it reads back as the text it was decoded to. The units follow
// one unit that counts them and tells whether any pair is among them.
class HfspName {
public:
    static constexpr char16_t kHasPairs = 0x8000;

    HfspName() = default;
    explicit HfspName(const char16_t* counted) : m_counted(counted) {}

    std::size_t UnitCount() const { return m_counted != nullptr ? m_counted[0] & ~kHasPairs : 0; }
    const char16_t* Units() const { return m_counted != nullptr ? m_counted + 1 : nullptr; }
    bool HasPairs() const { return m_counted != nullptr && (m_counted[0] & kHasPairs) != 0; }
    bool IsEmpty() const { return UnitCount() == 0; }
    CString Text() const;
    operator CString() const { return Text(); }
    // Into a string whose buffer is kept for the next name.
    void CopyTo(CString& out) const;

private:
    const char16_t* m_counted = nullptr;
};

bool operator==(const HfspName& name, const wchar_t* text);

// A file's data-fork extents whose start block is not 0: the first in
// place (most files have no other), those after it in the parser's store,
// ended by one whose start block is 0.
class HfspExtentList {
public:
    HfspExtentList() = default;
    HfspExtentList(const HfsExtent& first, const HfsExtent* more) : m_first(first), m_more(more) {}

    bool empty() const { return m_first.startBlock == 0; }
    std::size_t size() const
    {
        std::size_t count = 0;
        ForEach([&](const HfsExtent&) { ++count; });
        return count;
    }
    template <typename Visit>
    void ForEach(Visit visit) const
    {
        if (empty())
            return;
        visit(m_first);
        for (const HfsExtent* at = m_more; at != nullptr && at->startBlock != 0; ++at)
            visit(*at);
    }

private:
    HfsExtent m_first;
    const HfsExtent* m_more = nullptr;
};

struct HfspEntry {
    // A link that leads to no entry.
    static constexpr UINT32 kNoLink = 0xFFFFFFFF;

    // hfs_catalog_record::kFolder or kFile.
    UINT16 type = 0;
    UINT16 fileMode = 0;
    UINT32 parentCNID = 0;
    UINT32 CNID = 0;
    UINT32 firstChild = kNoLink;
    UINT32 nextSibling = kNoLink;
    // The data fork's total blocks (files).
    UINT32 totalBlocks = 0;
    // Read with the record, so the file list needs no read of its own.
    HfsCatalogDates dates;
    // The volume byte at which the record's key lies (its node's place
    // plus the key's offset in the node).
    UINT64 recordPosition = 0;
    // The data fork's logical size (files; 0 for folders).
    UINT64 logicalSize = 0;
    HfspName name;
    // Files only.
    HfspExtentList extents;

    bool IsFolder() const { return type == hfs_catalog_record::kFolder; }
    bool IsFile() const { return type == hfs_catalog_record::kFile; }
};

// A hundred thousand of them are listed: what an entry holds beside its
// name stays within these bytes.
static_assert(sizeof(HfspEntry) <= 80);

// Links and IDs are followed while they are above 0 as signed 32-bit
// numbers; kNoLink is -1.
inline bool IsLinkedCnid(UINT32 cnid) { return static_cast<INT32>(cnid) > 0; }

// The entries' names and extent lists, copied into large chunks that live
// as long as the parser: entries point into them, and nothing in them
// moves. The chunks are not cleared first: every unit handed out is
// written by its taker.
class HfspStore {
public:
    // Room for `count` objects of T, to be written by the caller.
    template <typename T>
    T* Take(std::size_t count)
    {
        static_assert(std::is_trivially_copyable_v<T> && alignof(T) <= alignof(std::max_align_t));
        const std::size_t bytes = count * sizeof(T);
        std::size_t at = (m_used + alignof(T) - 1) / alignof(T) * alignof(T);
        if (m_chunks.empty() || at > m_room || m_room - at < bytes) {
            m_room = bytes > kChunkBytes ? bytes : kChunkBytes;
            m_chunks.emplace_back(new std::byte[m_room]);
            at = 0;
        }
        m_used = at + bytes;
        return reinterpret_cast<T*>(m_chunks.back().get() + at);
    }

    void Clear()
    {
        m_chunks.clear();
        m_used = m_room = 0;
    }

private:
    static constexpr std::size_t kChunkBytes = 256 * 1024;
    std::vector<std::unique_ptr<std::byte[]>> m_chunks;
    std::size_t m_used = 0;
    std::size_t m_room = 0;
};

// The entries by CNID: one array sorted by CNID, iterated in ascending
// CNID order as (CNID, entry) pairs, and found through a table indexed by
// CNID when the CNIDs are dense enough for it (a live catalog hands them
// out in turn), else by binary search.
class HfspEntryMap {
public:
    static constexpr std::size_t kNone = ~std::size_t{0};

    template <typename Entry>
    class Iterator {
    public:
        using value_type = std::pair<UINT32, Entry&>;
        explicit Iterator(Entry* at) : m_at(at) {}
        value_type operator*() const { return value_type(m_at->CNID, *m_at); }
        Iterator& operator++()
        {
            ++m_at;
            return *this;
        }
        bool operator==(const Iterator& other) const { return m_at == other.m_at; }
        bool operator!=(const Iterator& other) const { return m_at != other.m_at; }

    private:
        Entry* m_at;
    };

    Iterator<HfspEntry> begin() { return Iterator<HfspEntry>(m_records.data()); }
    Iterator<HfspEntry> end() { return Iterator<HfspEntry>(m_records.data() + m_records.size()); }
    Iterator<const HfspEntry> begin() const { return Iterator<const HfspEntry>(m_records.data()); }
    Iterator<const HfspEntry> end() const { return Iterator<const HfspEntry>(m_records.data() + m_records.size()); }

    bool empty() const { return m_records.empty(); }
    std::size_t size() const { return m_records.size(); }
    std::size_t count(UINT32 cnid) const { return IndexOf(cnid) != kNone ? 1 : 0; }

    // Where the entry of `cnid` lies in Records(); kNone when there is none.
    std::size_t IndexOf(UINT32 cnid) const;
    const HfspEntry* Find(UINT32 cnid) const
    {
        const std::size_t at = IndexOf(cnid);
        return at != kNone ? &m_records[at] : nullptr;
    }
    HfspEntry* Find(UINT32 cnid)
    {
        const std::size_t at = IndexOf(cnid);
        return at != kNone ? &m_records[at] : nullptr;
    }

    // In ascending CNID order. Their CNIDs are not to be changed.
    std::vector<HfspEntry>& Records() { return m_records; }
    const std::vector<HfspEntry>& Records() const { return m_records; }

    // Takes the entries, in any order; of two of one CNID the first stays.
    void Adopt(std::vector<HfspEntry>&& records);
    // Takes the entries out, in CNID order; the map is empty after.
    std::vector<HfspEntry> Release();
    // Adds an entry of a CNID the map does not hold; the entry.
    HfspEntry& Insert(const HfspEntry& entry);
    void clear();

private:
    bool denseEnough(UINT32 largest) const;
    void index();

    std::vector<HfspEntry> m_records;
    // Indexed by CNID: the entry's place in m_records, or kNoSlot; empty
    // when the CNIDs are too sparse for it.
    static constexpr UINT32 kNoSlot = 0xFFFFFFFF;
    std::vector<UINT32> m_slots;
};
