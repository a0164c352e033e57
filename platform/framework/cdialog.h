// CDialog: a dialog made from its template, modeless (Create) or modal
// (DoModal, which runs its own message loop until EndDialog).
#pragma once

#include "cwnd.h"

class CDialog : public CWnd {
public:
    CDialog() = default;
    explicit CDialog(UINT templateId, CWnd* parent = nullptr);
    ~CDialog() override;

    virtual BOOL Create(UINT templateId, CWnd* parent = nullptr);
    // The owner (the parent given, else the active window) is disabled
    // while the dialog runs. A quit message ends the loop with -1 and is
    // posted again for the loops outside.
    virtual INT_PTR DoModal();
    void EndDialog(int result);

    // The base exchanges the dialog's data (DoDataExchange) and returns TRUE.
    virtual BOOL OnInitDialog();
    // The base ends the dialog with IDOK or IDCANCEL.
    virtual void OnOK();
    virtual void OnCancel();

    // Gives the dialog's keys to the dialog keyboard (IsDialogMessage).
    BOOL PreTranslateMessage(MSG* message) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* result) override;

protected:
    UINT m_nIDTemplate = 0;
    CWnd* m_pParentWnd = nullptr;

    DECLARE_MESSAGE_MAP()

private:
    INT_PTR runModalLoop();
};
