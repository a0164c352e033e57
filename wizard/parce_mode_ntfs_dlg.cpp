/*
 * Runs the recovery-mode page. When the page opens it copies the volume selected on the volume
 * list page and keeps the first three characters of its file system. It hides the Deep and
 * Advanced radios that OfferedModes leaves out for that prefix, then selects Standard. Every mode
 * button goes through chooseMode, which clears the drive-formatted flag, shows or puts away the
 * advanced options and records scanMode. Advanced then also offers the drive-formatted check where
 * OffersDriveFormatted allows it. Next builds the advanced-options page for Advanced and the
 * results page for the other modes, storing each in a global pointer before showing it.
 */
#include "parce_mode_ntfs_dlg.h"

#include "advance_options.h"
#include "page_pointers.h"
#include "volume_scan_dlg.h"

#include "edition_profile.h"
#include "populate_drive_dlg.h"

#include "filesystems/dispatch/file_system_table.h"
#include "imaging/app_shared_state.h"
#include "resources/resource_ids.h"

using namespace res::recovery_mode_page;

BEGIN_MESSAGE_MAP(ParceModeNtfsDlg, WizardPage)
    ON_BN_CLICKED(kStandard, &ParceModeNtfsDlg::OnStandard)
    ON_BN_CLICKED(kAdvanced, &ParceModeNtfsDlg::OnAdvanced)
    ON_BN_CLICKED(kDeep, &ParceModeNtfsDlg::OnDeep)
    ON_BN_CLICKED(kDriveFormatted, &ParceModeNtfsDlg::OnDriveFormatted)
    ON_BN_CLICKED(kNext, &ParceModeNtfsDlg::OnNext)
    ON_BN_CLICKED(kBack, &ParceModeNtfsDlg::OnBack)
    ON_BN_CLICKED(res::kCloseBox, &ParceModeNtfsDlg::OnCloseBox)
    ON_BN_CLICKED(res::kExitButton, &ParceModeNtfsDlg::OnExit)
END_MESSAGE_MAP()

ParceModeNtfsDlg::ParceModeNtfsDlg() : WizardPage(res::kRecoveryModePage) {}

void ParceModeNtfsDlg::DoDataExchange(CDataExchange* exchange)
{
    WizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kStandard, m_standard);
    DDX_Control(exchange, kAdvanced, m_advanced);
    DDX_Control(exchange, kDeep, m_deep);
    DDX_Control(exchange, kDriveFormatted, m_driveFormatted);
    DDX_Control(exchange, kMaxFind, m_maxFind);
    DDX_Control(exchange, kNext, m_next);
    DDX_Control(exchange, kBack, m_back);
}

BOOL ParceModeNtfsDlg::OnInitDialog()
{
    WizardPage::OnInitDialog();
    SetUpImageButton(m_next, L"Next", res::kNextImage);
    // The match-count edit is reset to 3 each time the page opens, before the advanced options are
    // put away.
    m_maxFind.SetWindowText(L"3");
    SetUpImageButton(m_back, L"Back", res::kBackImage);
    showAdvancedOptions(false);

    // The volume is copied only when the volume list page opened this page and had a selection. In
    // every other case `volume` keeps what it already held.
    if (prevPageId == res::kVolumeListPage) {
        auto* volumeList = dynamic_cast<PopulateDriveDlg*>(GetParent());
        if (volumeList != nullptr && volumeList->selectedVolume != nullptr)
            volume = *volumeList->selectedVolume;
    }
    // Example: " NTFS" becomes "NTFS" after TrimLeft and then "NTF". "FAT32" gives "FAT".
    // OfferedModes and OffersDriveFormatted see only this prefix.
    fsPrefix = volume.fileSystem;
    fsPrefix.TrimLeft();
    fsPrefix = fsPrefix.Left(3);

    // Only the modes the file system has; the others are hidden.
    const ModeSet offered = OfferedModes(fsPrefix.GetString());
    if ((offered & ModeBit(kScanModeDeep)) == 0)
        m_deep.ShowWindow(SW_HIDE);
    if ((offered & ModeBit(kScanModeAdvanced)) == 0)
        m_advanced.ShowWindow(SW_HIDE);

    // Standard is never hidden, so it is the safe starting choice. Going through OnStandard also
    // sets scanMode and the drive-formatted state as a click would.
    OnStandard();
    return TRUE;
}

void ParceModeNtfsDlg::showAdvancedOptions(bool show)
{
    // Editions with this flag keep the options on screen and only enable or disable the edit. The
    // other editions show or hide the label, the edit and the hint together.
    if (ActiveEdition().modeOptionsDisabledNotHidden) {
        m_maxFind.EnableWindow(show);
        return;
    }
    for (int id : {kMaxFindLabel, kMaxFind, kMaxFindHint})
        GetDlgItem(id)->ShowWindow(show ? SW_SHOW : SW_HIDE);
    // Hiding also hides the drive-formatted check. Showing leaves it hidden, because only
    // OnAdvanced brings it back, and only for file systems that offer it.
    if (!show)
        m_driveFormatted.ShowWindow(SW_HIDE);
}

void ParceModeNtfsDlg::chooseMode(CButton& radio, ScanMode mode)
{
    // Any change of mode clears the drive-formatted flag in the shared state, so a flag set under
    // Advanced never carries over to another mode.
    AppState().g_driveFormatted = 0;
    m_driveFormatted.SetCheck(BST_UNCHECKED);
    if (ActiveEdition().modeOptionsDisabledNotHidden)
        m_driveFormatted.EnableWindow(FALSE);
    showAdvancedOptions(mode == kScanModeAdvanced);
    // The radios are kept exclusive by hand: the chosen one is checked and the other two are
    // unchecked.
    if (radio.GetCheck() != BST_CHECKED)
        radio.SetCheck(BST_CHECKED);
    for (CButton* other : {&m_standard, &m_advanced, &m_deep})
        if (other != &radio)
            other->SetCheck(BST_UNCHECKED);
    scanMode = mode;
}

void ParceModeNtfsDlg::OnStandard() { chooseMode(m_standard, kScanModeStandard); }

void ParceModeNtfsDlg::OnDeep() { chooseMode(m_deep, kScanModeDeep); }

void ParceModeNtfsDlg::OnAdvanced()
{
    chooseMode(m_advanced, kScanModeAdvanced);
    // Whether the drive was formatted matters to the FAT parsers alone.
    if (OffersDriveFormatted(fsPrefix.GetString())) {
        if (ActiveEdition().modeOptionsDisabledNotHidden)
            m_driveFormatted.EnableWindow(TRUE);
        else
            m_driveFormatted.ShowWindow(SW_SHOW);
    }
}

void ParceModeNtfsDlg::OnDriveFormatted()
{
    AppState().g_driveFormatted = m_driveFormatted.GetCheck() == BST_CHECKED ? 1 : 0;
}

void ParceModeNtfsDlg::OnNext()
{
    // Next does nothing while scanMode is not positive.
    if (scanMode <= 0)
        return;
    CDialog* next = nullptr;
    UINT templateId = 0;
    if (scanMode == kScanModeAdvanced) {
        next = NewAdvancedOptionsPage();
        templateId = res::kAdvancedOptionsPage;
    } else {
        next = NewResultsPage();
        templateId = res::kResultsPage;
    }
    // A null page leaves the wizard on this page.
    if (next != nullptr)
        ShowNextPage(*next, templateId);
}

CDialog* ParceModeNtfsDlg::NewAdvancedOptionsPage()
{
    g_pAdvanceOptions = new advanceOptions;
    return g_pAdvanceOptions;
}

CDialog* ParceModeNtfsDlg::NewResultsPage()
{
    g_pVolumeScanDlg = NewVolumeScanPage();
    return g_pVolumeScanDlg;
}

void ParceModeNtfsDlg::OnBack() { ShowPreviousPage(); }

void ParceModeNtfsDlg::OnCloseBox()
{
    // The page is cancelled and the program ended only after the user confirms.
    if (ConfirmCloseApplication()) {
        OnCancel();
        EndProgram();
    }
}

void ParceModeNtfsDlg::OnExit()
{
    // Exit asks for no confirmation. It closes the page and posts WM_QUIT with exit code 0.
    OnOK();
    PostQuitMessage(0);
}
