// The image page: the first page and the program's main window. The user
// chooses the image file; the page shows the image's format version and
// size and opens the scan-mode page.
#pragma once

#include "wizard_page.h"

class VhdInputDialog : public WizardPage {
public:
    explicit VhdInputDialog(CWnd* parent = nullptr);

    // The path chosen with Browse; empty at construction.
    CString imagePath;
    // 1 once Browse ran (also when it was cancelled).
    int imageType = 0;

    // Shows or hides the ten statics of the image's information.
    void ShowInformation(bool show);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;

    afx_msg void OnBrowse();
    afx_msg void OnNext();
    afx_msg void OnCloseBox();

    // The page that Next opens: the scan-mode page, made from dialog 152.
    // It is not part of the program yet; until it is, Next stops after its
    // check of the path.
    virtual CDialog* NewScanModePage();

    CEdit m_pathEdit;
    CMFCButton m_nextButton;

    DECLARE_MESSAGE_MAP()
};

// Reads the VHDX header information of the file at `path` and shows it on
// the page. False when the path is not a VHDX file's, the file cannot be
// read, or its headers are not sound.
bool ReadVhdxInfo(VhdInputDialog* page, const CString& path);
