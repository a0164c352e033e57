// What the model asks the backend to show and waits for: message boxes,
// the file and folder dialogs and popup menus. Each is a Qt window that
// stays open while the model's messages keep flowing (ui::RunModalLoop);
// the user's answer ends that loop. A quit message ends it unanswered.
#pragma once

#include "platform/ui/dialog_requests.h"
#include "platform/win32/message_box.h"

#include <string>

class QString;
class QStyle;
class QWidget;

namespace qtui {

// The button the user pressed (IDOK, IDYES, ...); 0 when unanswered.
int RunMessageBox(const MessageBoxRequest& request, QWidget* owner);
// The width a message box keeps at least, so that the desktop's title bar
// shows its whole caption.
int CaptionWidth(const QString& caption, const QStyle* style);
bool RunFileDialog(const FileDialogRequest& request, QWidget* owner, std::wstring& path);
bool RunFolderDialog(const FolderDialogRequest& request, QWidget* owner, std::wstring& path);
// The chosen command; 0 when the menu was dismissed. It opens below
// `anchor` (the control that asked), or at the mouse without one.
UINT RunPopupMenu(HMENU menu, QWidget* anchor);

} // namespace qtui
