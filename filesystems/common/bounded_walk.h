// Every walk along links read from a volume (cluster chains, run lists,
// parent links, sibling chains, record chains) goes through one of these:
// a step budget and a visited set, so a cycle or an absurdly long chain
// ends the walk instead of hanging it.
//
// Walks are taken by the hundred thousand (one per folder listed, one per
// parent chain linked), most of them short: the first nodes are kept in
// place and searched in order, longer walks go into one open-addressed
// table, so no node costs an allocation of its own.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class BoundedWalk {
public:
    // At most `budget` nodes are visited.
    explicit BoundedWalk(std::uint64_t budget) : m_budget(budget) {}

    // Steps onto `node`. False when the budget is spent or the node was
    // visited before: the walk must end there.
    bool Visit(std::uint64_t node)
    {
        if (m_steps >= m_budget) {
            m_exhausted = true;
            return false;
        }
        if (!insert(node)) {
            m_cycle = true;
            return false;
        }
        ++m_steps;
        return true;
    }

    bool Visited(std::uint64_t node) const
    {
        if (node == kFree)
            return m_freeValueSeen;
        if (m_table.empty()) {
            for (std::size_t i = 0; i < m_inPlace; ++i) {
                if (m_first[i] == node)
                    return true;
            }
            return false;
        }
        for (std::size_t at = slotOf(node);; at = (at + 1) & (m_table.size() - 1)) {
            if (m_table[at] == node)
                return true;
            if (m_table[at] == kFree)
                return false;
        }
    }

    bool CycleFound() const { return m_cycle; }
    bool BudgetSpent() const { return m_exhausted; }
    std::uint64_t Steps() const { return m_steps; }

private:
    static constexpr std::size_t kInPlace = 16;
    // Marks a free slot of the table; the node of that value is kept aside.
    static constexpr std::uint64_t kFree = ~std::uint64_t{0};

    std::size_t slotOf(std::uint64_t node) const
    {
        return static_cast<std::size_t>((node * 0x9E3779B97F4A7C15ULL) >> m_shift);
    }

    // False when the node was there already.
    bool insert(std::uint64_t node)
    {
        if (node == kFree) {
            if (m_freeValueSeen)
                return false;
            m_freeValueSeen = true;
            return true;
        }
        if (m_table.empty()) {
            for (std::size_t i = 0; i < m_inPlace; ++i) {
                if (m_first[i] == node)
                    return false;
            }
            if (m_inPlace < kInPlace) {
                m_first[m_inPlace++] = node;
                return true;
            }
            grow();
            for (std::size_t i = 0; i < m_inPlace; ++i)
                place(m_first[i]);
        } else if ((m_inTable + 1) * 2 > m_table.size()) {
            grow();
        }
        for (std::size_t at = slotOf(node);; at = (at + 1) & (m_table.size() - 1)) {
            if (m_table[at] == node)
                return false;
            if (m_table[at] == kFree) {
                m_table[at] = node;
                ++m_inTable;
                return true;
            }
        }
    }

    // Twice the table (at first four times the nodes kept in place), the
    // nodes it had placed anew.
    void grow()
    {
        std::vector<std::uint64_t> old = std::move(m_table);
        const std::size_t size = old.empty() ? kInPlace * 4 : old.size() * 2;
        m_table.assign(size, kFree);
        m_shift = 64;
        for (std::size_t s = size; s > 1; s >>= 1)
            --m_shift;
        m_inTable = 0;
        for (std::uint64_t node : old) {
            if (node != kFree)
                place(node);
        }
    }

    void place(std::uint64_t node)
    {
        std::size_t at = slotOf(node);
        while (m_table[at] != kFree)
            at = (at + 1) & (m_table.size() - 1);
        m_table[at] = node;
        ++m_inTable;
    }

    std::uint64_t m_budget;
    std::uint64_t m_steps = 0;
    bool m_cycle = false;
    bool m_exhausted = false;
    bool m_freeValueSeen = false;
    std::array<std::uint64_t, kInPlace> m_first{};
    std::size_t m_inPlace = 0;
    std::vector<std::uint64_t> m_table;
    std::size_t m_inTable = 0;
    unsigned m_shift = 64;
};
