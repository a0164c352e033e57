// A top-level window of the model (a dialog, a page) as a Qt window. Its
// client area is the window's size; its controls are child widgets at the
// model's pixel rectangles. The window goes with its owner's window, so
// that it stays above it, and appears centred on it (on the screen when it
// has none). A page that takes another's place stands where that one stood:
// the next page shown while its owner is hidden takes the owner's place,
// and an owner shown again as its page goes (Back) takes the page's. Its
// title is the window's text; the close box is there when the window has a
// system menu. A disabled top-level window is not greyed: it only takes no
// input, as the input filter sees to.
#pragma once

#include "window_view.h"

namespace qtui {

class TopLevelView : public WindowView {
public:
    TopLevelView(ViewHost& host, HWND window);
    ~TopLevelView() override;

protected:
    void SyncStyle(DWORD style) override;
    void SyncText() override;
    void SyncRectangle() override;
    void SyncEnabled(bool enabled) override;
    void SyncShown(bool shown) override;

private:
    bool m_placed = false;
    bool m_resizable = false;
};

} // namespace qtui
