/*
 * Wraps a dialog template window: Create shows it modeless, and DoModal builds the same window and
 * pumps messages in runModalLoop until ui::IsDialogEnded reports a result. Both bind the new
 * window to this object through SubclassWindow, so m_hWnd is set before the loop reads it.
 * OnWndMsg turns WM_INITDIALOG into OnInitDialog, and the message map sends IDOK and IDCANCEL to
 * OnOK and OnCancel, which end the dialog.
 */
#include "cdialog.h"

#include "platform/ui/dialog.h"

BEGIN_MESSAGE_MAP(CDialog, CWnd)
    ON_COMMAND(IDOK, &CDialog::OnOK)
    ON_COMMAND(IDCANCEL, &CDialog::OnCancel)
END_MESSAGE_MAP()

CDialog::CDialog(UINT templateId, CWnd* parent) : m_nIDTemplate(templateId), m_pParentWnd(parent) {}

CDialog::~CDialog()
{
    if (m_hWnd != nullptr)
        DestroyWindow();
}

BOOL CDialog::Create(UINT templateId, CWnd* parent)
{
    m_nIDTemplate = templateId;
    m_pParentWnd = parent;
    const HWND owner = parent == nullptr ? nullptr : parent->m_hWnd;
    const HWND dialog = ui::CreateDialogFromTemplate(
        static_cast<int>(templateId), owner, [this](HWND window) { SubclassWindow(window); }, 0);
    return dialog != nullptr ? TRUE : FALSE;
}

INT_PTR CDialog::DoModal()
{
    // With no parent given, the active window becomes the owner; an owner that is already disabled
    // is left alone and is not enabled afterwards.
    HWND owner = m_pParentWnd != nullptr ? m_pParentWnd->m_hWnd : ::GetActiveWindow();
    const bool disableOwner = owner != nullptr && ::IsWindowEnabled(owner);
    if (disableOwner)
        ::EnableWindow(owner, FALSE);
    const HWND dialog = ui::CreateDialogFromTemplate(
        static_cast<int>(m_nIDTemplate), owner, [this](HWND window) { SubclassWindow(window); }, 0);
    INT_PTR result = -1;
    if (dialog != nullptr) {
        // A dialog that ended during its own initialization is never shown, and the loop then
        // returns its result at once.
        if (!ui::IsDialogEnded(dialog, &result))
            ::ShowWindow(dialog, SW_SHOW);
        result = runModalLoop();
    }
    // The owner is enabled again before the dialog is destroyed, so it can take back activation.
    if (disableOwner)
        ::EnableWindow(owner, TRUE);
    if (dialog != nullptr && ::IsWindow(dialog))
        ::DestroyWindow(dialog);
    return result;
}

INT_PTR CDialog::runModalLoop()
{
    const HWND dialog = m_hWnd;
    INT_PTR result = -1;
    for (;;) {
        if (ui::IsDialogEnded(dialog, &result))
            return result;
        MSG message;
        // GetMessageW returns 0 on WM_QUIT; the quit is posted again so the outer message loops
        // end too.
        if (!::GetMessageW(&message, nullptr, 0, 0)) {
            ::PostQuitMessage(static_cast<int>(message.wParam));
            return -1;
        }
        if (!AfxPreTranslateMessage(&message)) {
            ::TranslateMessage(&message);
            ::DispatchMessageW(&message);
        }
    }
}

void CDialog::EndDialog(int result) { ::EndDialog(m_hWnd, result); }

BOOL CDialog::OnInitDialog()
{
    UpdateData(FALSE);
    return TRUE;
}

void CDialog::OnOK()
{
    UpdateData(TRUE);
    EndDialog(IDOK);
}

void CDialog::OnCancel() { EndDialog(IDCANCEL); }

BOOL CDialog::PreTranslateMessage(MSG* message)
{
    if (message->message == WM_KEYDOWN || message->message == WM_KEYUP || message->message == WM_CHAR)
        return ::IsDialogMessageW(m_hWnd, message);
    return FALSE;
}

BOOL CDialog::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result)
{
    if (message == WM_INITDIALOG) {
        *result = OnInitDialog();
        return TRUE;
    }
    return CWnd::OnWndMsg(message, wParam, lParam, result);
}
