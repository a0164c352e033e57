// "msctls_updown32" windows: an up and a down arrow. A press on an arrow is
// a press on that half of the control in the model, which asks the page.
#pragma once

#include "window_view.h"

namespace qtui {

class UpDownView : public WindowView {
public:
    UpDownView(ViewHost& host, HWND window);
};

} // namespace qtui
