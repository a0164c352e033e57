// Every walk along links read from a volume (cluster chains, run lists,
// parent links, sibling chains, record chains) goes through one of these:
// a step budget and a visited set, so a cycle or an absurdly long chain
// ends the walk instead of hanging it.
#pragma once

#include <cstdint>
#include <unordered_set>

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
        if (!m_seen.insert(node).second) {
            m_cycle = true;
            return false;
        }
        ++m_steps;
        return true;
    }

    bool Visited(std::uint64_t node) const { return m_seen.count(node) != 0; }
    bool CycleFound() const { return m_cycle; }
    bool BudgetSpent() const { return m_exhausted; }
    std::uint64_t Steps() const { return m_steps; }

private:
    std::uint64_t m_budget;
    std::uint64_t m_steps = 0;
    bool m_cycle = false;
    bool m_exhausted = false;
    std::unordered_set<std::uint64_t> m_seen;
};
