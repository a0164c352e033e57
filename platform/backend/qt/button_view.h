// "Button" windows: push buttons, check boxes, radio buttons and group
// boxes. A click goes to the model, which decides the check state: the
// widgets never change it on their own.
#pragma once

#include "window_view.h"

namespace qtui {

class ButtonView : public WindowView {
public:
    ButtonView(ViewHost& host, HWND window);

protected:
    void SyncStyle(DWORD style) override;
    void SyncText() override;
    void SyncContent() override;

private:
    DWORD m_type;
};

} // namespace qtui
