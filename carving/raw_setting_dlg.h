// RawSettingDlg: the signature editor, a modal dialog (155) that the
// raw-recovery page's Setting button opens. The user chooses a settings
// file (created, or emptied when it exists) and appends one record per
// Save from the fields, which stay filled so that similar records can be
// written in a row.
#pragma once

#include "settings_record.h"

#include "platform/framework/afxwin.h"
#include "platform/win32/cfile.h"

class RawSettingDlg : public CDialog {
public:
    explicit RawSettingDlg(CWnd* parent = nullptr);
    ~RawSettingDlg() override;

    // The settings file being written; not open until a file is chosen.
    CFile settingsFile;
    CString settingsPath;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    // Drops the key-downs of Enter and Escape, as the wizard pages do.
    BOOL PreTranslateMessage(MSG* message) override;

    afx_msg void OnChooseFile();
    afx_msg void AppendSignatureRecord();
    afx_msg void OnFieldHelp(UINT id);

    CEdit m_extension;
    CEdit m_startSignature;
    CEdit m_endSignature;
    CEdit m_sizeFieldOffset;
    CEdit m_sizeFieldBytes;
    CEdit m_headerSize;
    CEdit m_skipSize;
    CEdit m_approxSize;
    CEdit m_category;
    CEdit m_filePath;
    CEdit m_startSignatureOffset;
    CButton m_sizeIncludesHeader;
    CMFCButton m_save;
    CMFCButton m_ok;
    CMFCButton m_cancel;
    CMFCButton m_help[11];

    DECLARE_MESSAGE_MAP()

private:
    int report(LPCWSTR text);
    CString fieldText(CEdit& edit) const;
};
