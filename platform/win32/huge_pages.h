// Large arrays that are written once from start to end (a parser's
// records, its names) cost a page fault per 4 KiB touched; backed by huge
// pages they cost one per 2 MiB, which on a virtual machine is most of the
// time their filling takes.
#pragma once

#include <cstddef>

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
