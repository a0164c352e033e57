// Reading a run of bytes from an image file at a position, for the image
// page's header checks.
#pragma once

#include "platform/win32/cfile.h"

#include <cstddef>

// Reads up to `length` bytes at `offset` into `buffer`; fewer at the file's
// end or when the file fails (a failure is not an error here: the caller
// checks what it got).
std::size_t ReadFileAt(CFile& file, UINT64 offset, void* buffer, std::size_t length);
