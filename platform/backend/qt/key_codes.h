// Qt's keys as the platform's virtual-key codes.
#pragma once

#include "platform/ui/ui_types.h"

#include <Qt>

namespace qtui {

// 0 for a key the platform's pages have no code for.
WPARAM VirtualKeyOf(int qtKey, Qt::KeyboardModifiers modifiers);

} // namespace qtui
