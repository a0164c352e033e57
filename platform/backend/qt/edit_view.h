// "Edit" windows: a single-line edit. The user edits in the widget; what
// changed is typed into the model's edit, and the widget then shows what
// the model kept (an edit for digits keeps only digits).
#pragma once

#include "window_view.h"

namespace qtui {

class EditView : public WindowView {
public:
    EditView(ViewHost& host, HWND window);

protected:
    void SyncStyle(DWORD style) override;
    void SyncText() override;
};

} // namespace qtui
