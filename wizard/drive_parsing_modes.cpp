/*
 * The message map routes each button, including both editions' save-control identifiers, to a
 * handler, and DoDataExchange binds the controls, taking the save controls' identifiers from the
 * active edition. OnInitDialog copies the image path from the parent page's path edit, reopens any
 * leftover reader on it and sets the defaults. Next or either scan command turns the check boxes
 * and range into VolumeListChoices, and launchScan passes them to a freshly made volume list page.
 */
#include "drive_parsing_modes.h"

#include "edition_profile.h"
#include "page_pointers.h"
#include "populate_drive_dlg.h"

#include "imaging/app_shared_state.h"
#include "imaging/read_write_interface.h"
#include "platform/win32/crt_numbers.h"

using namespace res::scan_mode_page;

BEGIN_MESSAGE_MAP(DriveParsingModes, WizardPage)
    ON_BN_CLICKED(kStandardScan, &DriveParsingModes::OnStandardScan)
    ON_BN_CLICKED(kAdvanceScan, &DriveParsingModes::OnAdvanceScan)
    ON_BN_CLICKED(kCustomSetting, &DriveParsingModes::OnCustomSetting)
    ON_BN_CLICKED(kNext, &DriveParsingModes::OnNext)
    ON_BN_CLICKED(kStandardScanCommand, &DriveParsingModes::LaunchStandardScan)
    ON_BN_CLICKED(kAdvancedScanCommand, &DriveParsingModes::LaunchAdvancedScan)
    ON_BN_CLICKED(kBack, &DriveParsingModes::OnBack)
    ON_BN_CLICKED(res::kCloseBox, &DriveParsingModes::OnCloseBox)
    ON_BN_CLICKED(res::kExitButton, &DriveParsingModes::OnExit)
    ON_BN_CLICKED(kSaveDiskImage, &DriveParsingModes::OnSaveDiskImageCheck)
    // Each edition's template holds one of the two identifiers.
    ON_BN_CLICKED(kCalvetherSaveControls.saveImage, &DriveParsingModes::OnSaveImage)
    ON_BN_CLICKED(kBrunsoltSaveControls.saveImage, &DriveParsingModes::OnSaveImage)
    ON_BN_CLICKED(kCalvetherSaveControls.stop, &DriveParsingModes::OnStopSave)
    ON_BN_CLICKED(kBrunsoltSaveControls.stop, &DriveParsingModes::OnStopSave)
END_MESSAGE_MAP()

DriveParsingModes::DriveParsingModes() : WizardPage(res::kScanModePage) {}

// The identifiers come from the installed edition's templates, so DoDataExchange needs
// InstallEdition to have run; ActiveEdition aborts otherwise.
const SaveControls& DriveParsingModes::saveControls() const { return ActiveEdition().templates->save; }

void DriveParsingModes::DoDataExchange(CDataExchange* exchange)
{
    WizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kStandardScan, m_standardScan);
    DDX_Control(exchange, kAdvanceScan, m_advanceScan);
    DDX_Control(exchange, kGptFormat, m_gptFormat);
    DDX_Control(exchange, kDoNotSkipVolumes, m_doNotSkipVolumes);
    DDX_Control(exchange, kCustomSetting, m_customSetting);
    DDX_Control(exchange, kStartSector, m_startSector);
    DDX_Control(exchange, kEndSector, m_endSector);
    DDX_Control(exchange, kStatus, m_status);
    DDX_Control(exchange, kSaveDiskImage, m_saveDiskImage);
    DDX_Control(exchange, saveControls().saveImage, m_saveImage);
    DDX_Control(exchange, saveControls().savePath, m_savePathEdit);
    DDX_Control(exchange, kProgress, m_progress);
    DDX_Control(exchange, saveControls().stop, m_stop);
    DDX_Control(exchange, kNext, m_next);
    DDX_Control(exchange, kBack, m_back);
}

BOOL DriveParsingModes::OnInitDialog()
{
    WizardPage::OnInitDialog();
    SetUpImageButton(m_next, L"Next", res::kNextImage);
    SetUpImageButton(m_back, L"Back", res::kBackImage);
    SetUpImageButton(m_stop, L"Stop", res::kStopImage);
    m_progress.ShowWindow(SW_HIDE);
    m_stop.ShowWindow(SW_HIDE);
    m_saveDiskImage.SetCheck(BST_UNCHECKED);
    // Called by hand after unchecking, so the Save Image button starts disabled to match the box.
    OnSaveDiskImageCheck();
    for (int id : {kStartLabel, kEndLabel, kStartSector, kEndSector})
        GetDlgItem(id)->EnableWindow(FALSE);

    // Without a parent window, imagePath keeps whatever it held before.
    if (CWnd* imagePage = GetParent())
        imagePage->GetDlgItemText(res::image_page::kPathEdit, imagePath);
    // A reader left by an earlier volume list page; whether it opens shows
    // on that page.
    if (readWriteInterface* reader = AppState().g_imageReader)
        reader->Open(imagePath);
    SetDlgItemText(kImagePath, imagePath);
    m_startSector.SetWindowText(L"0");
    m_endSector.SetWindowText(L"0");
    // Standard is the default mode; calling it also disables the advanced options.
    OnStandardScan();
    return TRUE;
}

void DriveParsingModes::OnStandardScan()
{
    m_standardScan.SetCheck(BST_CHECKED);
    m_advanceScan.SetCheck(BST_UNCHECKED);
    for (int id : {kDoNotSkipVolumes, kCustomSetting, kStartSector, kEndSector})
        GetDlgItem(id)->EnableWindow(FALSE);
}

// Only the two options come back; the range fields stay as they were until Custom Setting is
// clicked.
void DriveParsingModes::OnAdvanceScan()
{
    m_standardScan.SetCheck(BST_UNCHECKED);
    m_advanceScan.SetCheck(BST_CHECKED);
    m_doNotSkipVolumes.EnableWindow(TRUE);
    m_customSetting.EnableWindow(TRUE);
}

void DriveParsingModes::OnCustomSetting()
{
    // Follows the box's state after the click: checked enables the range and its labels, unchecked
    // disables them.
    const BOOL enable = m_customSetting.GetCheck() == BST_CHECKED;
    for (int id : {kStartLabel, kEndLabel, kStartSector, kEndSector})
        GetDlgItem(id)->EnableWindow(enable);
}

void DriveParsingModes::OnNext()
{
    // Anything but a checked Standard radio launches the advanced scan.
    if (m_standardScan.GetCheck() == BST_CHECKED)
        LaunchStandardScan();
    else
        LaunchAdvancedScan();
}

void DriveParsingModes::LaunchStandardScan() { launchScan(1); }

void DriveParsingModes::LaunchAdvancedScan() { launchScan(2); }

void DriveParsingModes::launchScan(int discoveryMode)
{
    VolumeListChoices choices;
    choices.imagePath = imagePath;
    // Checked and indeterminate both count as 1.
    choices.doNotSkipVolumes = m_doNotSkipVolumes.GetCheck() != BST_UNCHECKED ? 1 : 0;
    choices.discoveryMode = discoveryMode;
    choices.gptFormat = m_gptFormat.GetCheck() != BST_UNCHECKED ? 1 : 0;
    // The range goes along whichever scan is chosen; an end below 0 leaves
    // the whole disk.
    if (m_customSetting.GetCheck() != BST_UNCHECKED) {
        CString text;
        m_startSector.GetWindowText(text);
        // _wtoi64 gives 0 for text that is not a number, so an empty start box means sector 0; a
        // start of 2048 with an end of -1 keeps 0 and 0.
        const INT64 start = _wtoi64(text);
        m_endSector.GetWindowText(text);
        const INT64 end = _wtoi64(text);
        if (end >= 0) {
            choices.rangeStart = start;
            choices.rangeEnd = end;
        }
    }
    CDialog* next = NewVolumeListPage(choices);
    // A null page ends Next quietly, with no report.
    if (next == nullptr)
        return;
    if (!ShowNextPage(*next, res::kVolumeListPage))
        Report(L"error creating PopulateDriveDlgptr");
}

CDialog* DriveParsingModes::NewVolumeListPage(const VolumeListChoices& choices)
{
    // Each call makes a new page, points g_pPopulateDriveDlg at it and hands it the choices before
    // launchScan shows it.
    g_pPopulateDriveDlg = new PopulateDriveDlg;
    g_pPopulateDriveDlg->TakeChoices(choices);
    return g_pPopulateDriveDlg;
}

void DriveParsingModes::OnBack() { ShowPreviousPage(); }

void DriveParsingModes::OnCloseBox()
{
    // Only a confirmed close cancels the page and ends the program.
    if (ConfirmCloseApplication()) {
        OnCancel();
        EndProgram();
    }
}

void DriveParsingModes::OnExit()
{
    // Unlike the close box, Exit asks nothing: it closes the page with OK and posts a quit with
    // code 0.
    OnOK();
    PostQuitMessage(0);
}

void DriveParsingModes::OnSaveDiskImageCheck()
{
    m_saveImage.EnableWindow(m_saveDiskImage.GetCheck() == BST_CHECKED);
}
