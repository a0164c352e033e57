// "Static" windows: text, a picture of the resources, or an etched line.
// Like the platform's statics they let clicks through to the window below.
#pragma once

#include "window_view.h"

namespace qtui {

class StaticView : public WindowView {
public:
    StaticView(ViewHost& host, HWND window);

protected:
    void SyncStyle(DWORD style) override;
    void SyncText() override;
    void SyncContent() override;

private:
    DWORD m_type;
};

} // namespace qtui
