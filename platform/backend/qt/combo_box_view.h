// "ComboBox" windows: a drop-down list. Choosing an item selects it in the
// model, which tells the parent.
#pragma once

#include "window_view.h"

namespace qtui {

class ComboBoxView : public WindowView {
public:
    ComboBoxView(ViewHost& host, HWND window);

protected:
    void SyncStyle(DWORD style) override;
    void SyncContent() override;
    void SyncText() override;
    // The model's rectangle of a drop-down list includes the open list; the
    // closed box keeps its own height.
    void SyncRectangle() override;
};

} // namespace qtui
