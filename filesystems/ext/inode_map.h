// The named inodes by key (inode number - 1), in ascending key order, and
// after them a record for each further name of a file (another hard link
// to it), under keys past every inode's. It is built once, after the
// directories are read, and never resized afterwards: a pointer to one of
// its records (a tree item's data) stays valid while the parser lives. A
// key is found by binary search, or at once when it lies next to the key
// found before (the children of a folder come in key order) or is a
// further name's. No keys are kept beside the records: they are the
// records' inodes and, for further names, their places.
#pragma once

#include "inode_record.h"

#include <algorithm>
#include <atomic>
#include <cstddef>
#include <vector>

class InodeMap {
public:
    // The map of these records; of records with the same key the last one
    // given is kept. The last `otherNames` records are further names: they
    // keep their order and take the keys from `firstOtherKey` on, which
    // lies past every other record's key (the caller keeps the last one
    // within INT32).
    void Assign(std::vector<InodeRecord> records, std::size_t otherNames = 0, INT32 firstOtherKey = 0)
    {
        const auto byKey = [](const InodeRecord& a, const InodeRecord& b) { return keyOf(a) < keyOf(b); };
        const auto named = records.end() - static_cast<std::ptrdiff_t>(otherNames);
        // Records usually come in key order already.
        if (!std::is_sorted(records.begin(), named, byKey))
            std::stable_sort(records.begin(), named, byKey);
        // Of a run of equal keys the last record stays, in its run's place.
        const auto kept = std::unique(std::make_reverse_iterator(named), records.rend(),
                                      [](const InodeRecord& a, const InodeRecord& b) { return keyOf(a) == keyOf(b); });
        records.erase(records.begin(), kept.base());
        m_records = std::move(records);
        m_inodes = m_records.size() - otherNames;
        m_firstOtherKey = firstOtherKey;
        m_last.store(0, std::memory_order_relaxed);
    }

    // The key of the record at `position` (in key order).
    INT32 KeyAt(std::size_t position) const
    {
        return position < m_inodes ? keyOf(m_records[position])
                                   : m_firstOtherKey + static_cast<INT32>(position - m_inodes);
    }

    InodeRecord* Find(INT32 key)
    {
        const std::size_t last = m_last.load(std::memory_order_relaxed);
        for (const std::size_t near : {last - 1, last + 1, last}) {
            if (near < m_records.size() && KeyAt(near) == key)
                return remember(near);
        }
        // Further names lie at their keys' places; the others are found by
        // halving.
        if (key >= m_firstOtherKey && static_cast<std::size_t>(key - m_firstOtherKey) < m_records.size() - m_inodes)
            return remember(m_inodes + static_cast<std::size_t>(key - m_firstOtherKey));
        const auto named = m_records.begin() + static_cast<std::ptrdiff_t>(m_inodes);
        const auto found = std::lower_bound(m_records.begin(), named, key,
                                            [](const InodeRecord& record, INT32 k) { return keyOf(record) < k; });
        if (found == named || keyOf(*found) != key)
            return nullptr;
        return remember(static_cast<std::size_t>(found - m_records.begin()));
    }
    const InodeRecord* Find(INT32 key) const { return const_cast<InodeMap*>(this)->Find(key); }

    std::size_t size() const { return m_records.size(); }
    bool empty() const { return m_records.empty(); }
    std::vector<InodeRecord>::iterator begin() { return m_records.begin(); }
    std::vector<InodeRecord>::iterator end() { return m_records.end(); }
    std::vector<InodeRecord>::const_iterator begin() const { return m_records.begin(); }
    std::vector<InodeRecord>::const_iterator end() const { return m_records.end(); }

    static INT32 keyOf(const InodeRecord& record) { return static_cast<INT32>(record.inode); }

private:
    InodeRecord* remember(std::size_t position)
    {
        m_last.store(position, std::memory_order_relaxed);
        return &m_records[position];
    }

    std::vector<InodeRecord> m_records;
    // The records before this position are keyed by their inodes; those
    // from it on are further names, under keys from m_firstOtherKey on.
    std::size_t m_inodes = 0;
    INT32 m_firstOtherKey = 0;
    // Where the last key was found; the walks of several threads may set
    // it, it only says where to look first.
    std::atomic<std::size_t> m_last{0};
};
