// Readable test failure output for the layer's types.
#pragma once

#include "platform/win32/cstring.h"
#include "platform/win32/text_encoding.h"

#include <ostream>

inline void PrintTo(const CString& text, std::ostream* out) { *out << '"' << WideToUtf8(text.str()) << '"'; }
