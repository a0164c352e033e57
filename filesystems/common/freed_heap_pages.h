// Handing the pages of freed heap blocks back to the system.
#pragma once

#if defined(__GLIBC__)
#include <malloc.h>
#endif

// A folder walk's records grow by doubling and its folder streams come and
// go: the blocks it freed stay resident in the parse thread's heap, which
// the tree, filled on another thread, never takes again. Once the walk is
// done their pages go back, and the listing holds only what it keeps.
inline void ReturnFreedHeapPages()
{
#if defined(__GLIBC__)
    malloc_trim(0);
#endif
}
