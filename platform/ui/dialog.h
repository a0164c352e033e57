// Dialogs of the model: a window of the dialog class ("#32770") with the
// controls of its template, the default dialog procedure, the dialog
// keyboard (Enter, Escape) and the end of a dialog.
#pragma once

#include "dialog_template.h"
#include "ui_types.h"

#include <functional>

// Ends a dialog: the loop that runs it sees IsDialogEnded and returns.
BOOL EndDialog(HWND dialog, INT_PTR result);
// Enter presses the default push button (IDOK when there is none) and
// Escape sends IDCANCEL; any other message for the dialog or its controls
// is dispatched. False when the message is not for this dialog.
BOOL IsDialogMessageW(HWND dialog, MSG* message);
LRESULT DefDlgProcW(HWND dialog, UINT message, WPARAM wParam, LPARAM lParam);

namespace ui {

// Creates the dialog and its controls, owned by `owner`. `attach` is
// called with the dialog's window right after it exists, before its
// controls and WM_INITDIALOG (the framework connects its object there).
// The dialog is shown after WM_INITDIALOG when its template says
// WS_VISIBLE. Null when the template is unknown or a window fails.
HWND CreateDialogFromTemplate(int templateId, HWND owner, const std::function<void(HWND)>& attach, LPARAM initParam);

bool IsDialogEnded(HWND dialog, INT_PTR* result);
// The template identifier a dialog was made from; 0 for other windows.
int DialogTemplateIdOf(HWND window);

} // namespace ui
