// The views of a report list ("SysListView32") and of its header
// ("SysHeader32", a child window of the list): widgets that paint the
// model's rows, cells, check boxes, icons and header items where the model
// lays them out, and hand clicks, the wheel, the scroll bar and keys to
// the model.
#pragma once

#include "window_view.h"

namespace qtui {

class ListControlView : public WindowView {
public:
    ListControlView(ViewHost& host, HWND window);

protected:
    void SyncFont() override;
    void SyncStyle(DWORD style) override;
    void SyncContent() override;
    void SyncRectangle() override;
};

class HeaderControlView : public WindowView {
public:
    HeaderControlView(ViewHost& host, HWND window);

protected:
    void SyncFont() override;
    void SyncContent() override;
    void SyncRectangle() override;
};

} // namespace qtui
