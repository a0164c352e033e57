// CFileDialog: the open-file (or save-file) dialog, shown by the backend.
#pragma once

#include "cwnd.h"

#include "platform/ui/dialog_requests.h"

class CFileDialog {
public:
    // `filter` is the framework's form: pairs of description and patterns
    // separated by '|', ending with "||".
    explicit CFileDialog(BOOL openFileDialog, LPCWSTR defaultExtension = nullptr, LPCWSTR fileName = nullptr,
                         DWORD flags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT, LPCWSTR filter = nullptr,
                         CWnd* parent = nullptr, DWORD size = 0, BOOL vistaStyle = TRUE);
    virtual ~CFileDialog() = default;

    // IDOK when the user chose a file, IDCANCEL otherwise.
    virtual INT_PTR DoModal();
    CString GetPathName() const { return m_path; }
    CString GetFileName() const;

private:
    FileDialogRequest m_request;
    CWnd* m_parent;
    CString m_path;
};
