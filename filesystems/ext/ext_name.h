// How an ext name (bytes as stored) becomes text: a name that is valid
// UTF-8 is read as UTF-8; any other is read as Latin-1, byte for byte, so
// that names in an older 8-bit encoding stay readable and two different
// such names never become the same text.
#pragma once

#include "platform/win32/cstring.h"

#include <string_view>

// Whether the bytes are well-formed UTF-8 (no overlong forms, surrogates or
// code points past U+10FFFF).
bool IsUtf8(std::string_view bytes);

// The text of a NUL-terminated ext name (null: empty).
CString ExtNameText(const char* name);
