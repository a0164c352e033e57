// The image page's access to an image file for its header checks: opening
// it read-only and reading a run of bytes at a position.
#pragma once

#include "platform/win32/cfile.h"

#include <cstddef>

// Opens the image read-only and records its length on the current reader;
// false when it cannot be opened.
bool OpenImageFile(CFile& file, const CString& path);

// Reads up to `length` bytes at `offset` into `buffer`; fewer at the file's
// end or when the file fails (a failure is not an error here: the caller
// checks what it got).
std::size_t ReadFileAt(CFile& file, UINT64 offset, void* buffer, std::size_t length);
