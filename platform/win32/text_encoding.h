// Conversions between the layer's wide strings and the UTF-8 the Linux
// kernel and C library take for paths and messages.
#pragma once

#include <string>
#include <string_view>

std::string WideToUtf8(std::wstring_view text);
// Appends the UTF-8 of `text` to `out`, as WideToUtf8 converts it.
void AppendUtf8(std::string& out, std::wstring_view text);
std::wstring Utf8ToWide(std::string_view text);
