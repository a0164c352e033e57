// Names on disk are UTF-16; the layer's strings hold one wchar_t per
// character, so surrogate pairs are joined here, once for every parser.
#pragma once

#include "imaging/byte_view.h"

#include <cstddef>
#include <string>

// Decodes `units` little-endian UTF-16 code units starting at `offset`.
// A surrogate without its partner becomes U+FFFD; units past the end of the
// view are not read (the text ends there).
std::wstring DecodeUtf16Le(const ByteView& bytes, std::size_t offset, std::size_t units);
