// The recovery-mode page: takes a copy of the volume chosen on the volume
// list page and lets the user choose how its file system is read —
// Standard, Advanced or Deep, only those the file system supports. Next
// goes on to the advanced-options page (Advanced) or to the results page.
// Both read `volume` and `scanMode` from this page.
#pragma once

#include "recovery_mode_choice.h"
#include "wizard_page.h"

#include "filesystems/common/scan_mode.h"
#include "imaging/volume_info.h"

// `volume` (the volume list page's selected volume, copied when the page
// opens) and `scanMode` come from RecoveryModeChoice, where the results
// page reads them.
class ParceModeNtfsDlg : public WizardPage, public RecoveryModeChoice {
public:
    ParceModeNtfsDlg();

    // 134 when the volume list page made this page.
    int prevPageId = -1;
    // The first three characters of the volume's file system after its
    // leading blanks; they decide the modes offered.
    CString fsPrefix;

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* exchange) override;
    void PostNcDestroy() override { delete this; }

    afx_msg void OnStandard();
    afx_msg void OnAdvanced();
    afx_msg void OnDeep();
    afx_msg void OnDriveFormatted();
    afx_msg void OnNext();
    afx_msg void OnBack();
    afx_msg void OnCloseBox();
    afx_msg void OnExit();

    // The advanced-options page (dialog 153) and the results page (dialog
    // 139) for Next; each reads what it needs from this page.
    virtual CDialog* NewAdvancedOptionsPage();
    virtual CDialog* NewResultsPage();

    CButton m_standard;
    CButton m_advanced;
    CButton m_deep;
    CButton m_driveFormatted;
    CEdit m_maxFind;
    CMFCButton m_next;
    CMFCButton m_back;

    DECLARE_MESSAGE_MAP()

private:
    // Shows the advanced mode's options, or puts them away.
    void showAdvancedOptions(bool show);
    // What every choice of a mode does first and last.
    void chooseMode(CButton& radio, ScanMode mode);
};
