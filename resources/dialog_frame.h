// What every dialog template of the program starts from: its identity,
// caption, style and size, in the dialog font every page uses.
#pragma once

#include "platform/ui/dialog_template.h"

namespace res {

// The wizard pages' size in dialog units.
constexpr int kPageWidth = 513;
constexpr int kPageHeight = 300;

ui::DialogTemplate DialogFrame(int id, const wchar_t* caption, DWORD style, int cx = kPageWidth, int cy = kPageHeight);

} // namespace res
