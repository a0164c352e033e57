// The layer's own buttons: the image button (a push button with a picture
// of the resources and a tooltip), the menu button (an image button with a
// drop-down mark; the model pops its menu up when it is clicked) and the
// link (its text as a link; the model opens the address when it is
// clicked).
#pragma once

#include "window_view.h"

namespace qtui {

class ImageButtonView : public WindowView {
public:
    enum class Kind { Image, Menu, Link };
    ImageButtonView(ViewHost& host, HWND window, Kind kind);

protected:
    void SyncStyle(DWORD style) override;
    void SyncText() override;
    void SyncContent() override;
};

} // namespace qtui
