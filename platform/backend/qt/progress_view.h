// "msctls_progress32" windows: a progress bar with the model's range and
// position.
#pragma once

#include "window_view.h"

namespace qtui {

class ProgressView : public WindowView {
public:
    ProgressView(ViewHost& host, HWND window);

protected:
    void SyncContent() override;
};

} // namespace qtui
