// The view for a window of the model, chosen by its class (and, for
// buttons and statics, its style). A new kind of control is one more view
// and one more line here.
#pragma once

#include "window_view.h"

#include <memory>

namespace qtui {

std::unique_ptr<WindowView> MakeView(ViewHost& host, HWND window);

} // namespace qtui
