// Linking a walk's records into their folders' chains of children.
#pragma once

#include <cstddef>
#include <vector>

// Links each record of `entries` under the record its `parent` index
// names, children in the order of their indices: the records are taken
// from the last to the first, each put at the head of its parent's
// children, so no walk along a chain and no list of last children is
// needed. A record whose parent lies outside the list or is itself is
// linked under none. `step(k)` is called before the k-th record of n
// taken (for a progress bar). With `ended`, the linking stops (some
// records left unlinked) once it answers true: nobody waits for the links
// of a page that closes.
template <typename Entry, typename Step, typename Ended>
void LinkInIndexOrder(std::vector<Entry>& entries, Step step, Ended ended)
{
    // How many records go between two asks of `ended`.
    constexpr std::size_t kAskEvery = 4096;
    const std::size_t n = entries.size();
    for (std::size_t i = 0; i < n; ++i) {
        if (i % kAskEvery == 0 && ended())
            return;
        entries[i].firstChild = nullptr;
        entries[i].nextSibling = nullptr;
    }
    for (std::size_t k = 0; k < n; ++k) {
        if (k % kAskEvery == 0 && ended())
            return;
        step(k);
        const std::size_t i = n - 1 - k;
        Entry& entry = entries[i];
        const std::size_t parent = entry.parent;
        if (parent >= n || parent == i)
            continue;
        entry.nextSibling = entries[parent].firstChild;
        entries[parent].firstChild = &entry;
    }
}

template <typename Entry, typename Step>
void LinkInIndexOrder(std::vector<Entry>& entries, Step step)
{
    LinkInIndexOrder(entries, step, [] { return false; });
}
