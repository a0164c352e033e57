// Large arrays that are written once from start to end (a parser's
// records, its names) cost a page fault per 4 KiB touched; backed by huge
// pages they cost one per 2 MiB, which on a virtual machine is most of the
// time their filling takes.
#pragma once

#include <cstddef>
#include <memory>
#include <new>
#include <type_traits>

constexpr std::size_t kHugePageBytes = std::size_t{2} << 20;

// Asks that the whole huge pages inside [data, data + bytes) be backed by
// huge pages when first touched. Only advice: nothing changes where the
// system does not offer them.
void AdviseHugePages(void* data, std::size_t bytes);

// Backs the whole pages inside [data, data + bytes) now, a few hundred KiB
// per request, for memory that is about to be written from start to end:
// on a virtual machine a page fault per 4 KiB costs several times the
// memory's own clearing. Only a request: where the system does not offer
// it, the pages come as they are first touched.
void PrefaultPages(void* data, std::size_t bytes);

// Both for a large array about to be filled: whole huge pages are advised,
// and what lies outside them is backed at once.
void PrepareLargeArray(void* data, std::size_t bytes);

// Storage for an array that never moves and is filled from its start: one
// that reaches a huge page lies on whole huge pages and asks to be backed
// by them, a smaller one is backed at once (see PrepareLargeArray). Its
// elements are left as they come: each is written before it is read.
struct LargeArrayDelete {
    std::size_t alignment = alignof(std::max_align_t);
    void operator()(void* data) const { ::operator delete(data, std::align_val_t{alignment}); }
};
template <class T>
using LargeArray = std::unique_ptr<T[], LargeArrayDelete>;

template <class T>
LargeArray<T> NewLargeArray(std::size_t count)
{
    static_assert(std::is_trivially_default_constructible_v<T> && std::is_trivially_destructible_v<T>);
    std::size_t bytes = count * sizeof(T);
    const bool huge = bytes + sizeof(T) > kHugePageBytes;
    if (huge)
        bytes = (bytes + kHugePageBytes - 1) & ~(kHugePageBytes - 1);
    const std::size_t alignment = huge ? kHugePageBytes : alignof(std::max_align_t);
    LargeArray<T> array(static_cast<T*>(::operator new(bytes, std::align_val_t{alignment})), LargeArrayDelete{alignment});
    PrepareLargeArray(array.get(), bytes);
    return array;
}
