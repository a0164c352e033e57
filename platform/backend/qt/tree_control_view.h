// The view of a tree view ("SysTreeView32"): a widget that paints the
// model's visible rows where the model lays them out — lines, expand
// buttons, state images (the check boxes), icons and labels in the items'
// colours — and hands clicks, the wheel, the scroll bars and keys to the
// model.
#pragma once

#include "window_view.h"

namespace qtui {

class TreeControlView : public WindowView {
public:
    TreeControlView(ViewHost& host, HWND window);

protected:
    void SyncFont() override;
    void SyncStyle(DWORD style) override;
    void SyncContent() override;
    void SyncRectangle() override;
};

} // namespace qtui
