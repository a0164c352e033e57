// The image page: the first page and the program's main window. The user
// chooses the image file; the page shows the image's format version and
// size and opens the scan-mode page.
#pragma once

#include "wizard_page.h"

class DriveParsingModes;

class VhdInputDialog : public WizardPage {
public:
    explicit VhdInputDialog(CWnd* parent = nullptr);

    // The path chosen with Browse; empty at construction.
    CString imagePath;
    // 1 once Browse ran (also when it was cancelled).
    int imageType = 0;

    // Shows or hides the ten statics of the image's information.
    void ShowInformation(bool show);
    // Puts a path into the (disabled) path edit.
    void ShowPath(const CString& path);

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;

    afx_msg void OnBrowse();
    afx_msg void OnNext();
    afx_msg void OnCloseBox();
    // Brunsolt's choice of the disk type (hidden in Calvether).
    afx_msg void OnDynamicDisk();
    afx_msg void OnFixedDisk();

    // A new scan-mode page object for Next.
    virtual DriveParsingModes* NewScanModePage();

    CEdit m_pathEdit;
    CMFCButton m_nextButton;
    CButton m_dynamicDisk;
    CButton m_fixedDisk;

    DECLARE_MESSAGE_MAP()
};

// Reads the VHDX header information of the file at `path` and shows it on
// the page. False when the path is not a VHDX file's, the file cannot be
// read, or its headers are not sound.
bool ReadVhdxInfo(VhdInputDialog* page, const CString& path);

// Calvether's Browse, once the page holds the chosen image and an unopened
// reader: the VHDX header information. When it was read the page shows it
// and the reader goes; otherwise the reader stays for the volume list page.
void ShowVhdxInformation(VhdInputDialog& page);
