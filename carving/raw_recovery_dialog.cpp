/*
 * Runs the raw-recovery wizard page. Parse loads the default settings file and/or the file named
 * in the edit box into a lazily created myJpg engine. It then bounds the scan to the volume
 * selected on the parent page and starts the engine on a worker thread. The atomic busy flag is
 * set by Parse and cleared by the worker or by endParse, and while it is set, parse, browse and
 * setting are refused. Pause, resume and stop act on that worker. Closing, exiting and the
 * destructor all join it first. Clicking a tree item lists its file children in the list view.
 */
#include "raw_recovery_dialog.h"

#include "default_file_settings.h"
#include "raw_scan_range.h"
#include "raw_setting_dlg.h"

#include "wizard/controls/shell_file_info.h"
#include "wizard/populate_drive_dlg.h"
#include "wizard/worker_wake.h"

#include "imaging/app_shared_state.h"
#include "imaging/edition_value.h"
#include "imaging/read_write_interface.h"
#include "platform/framework/cfiledialog.h"
#include "platform/ui/shell_api.h"
#include "platform/win32/file_api.h"
#include "platform/win32/process_api.h"
#include "resources/resource_ids.h"

#include <vector>

using namespace res::raw_recovery_page;

namespace {

// User-facing report and status texts.
constexpr const wchar_t* kWaitText = L"Please wait for the running process.";
constexpr const wchar_t* kInvalidFileText = L"Please select a valid file..";
constexpr const wchar_t* kProcessingStatus = L"Processing.....";
constexpr const wchar_t* kParseEndedStatus = L"Scanning processing done.Select save button to save the data.";
constexpr const wchar_t* kScanEndedStatus = L"Scanning processing done.Select save button to save the data";

// Where the two programs differ on this page.
constexpr EditionFlag kParseDisablesLoadDefault{false, true};
// Each edition value holds one choice per program, and Get picks the running program's.
constexpr EditionFlag kScanEndEnablesSetting{true, false};
constexpr EditionText kPauseStatus{L"Pause button pressed", L"Pause button pressed."};
constexpr EditionText kResumeStatus{L"Resume button pressed", L"Resume button pressed."};

// CFileDialog filter format: pairs of display text and pattern separated by '|', ended by "||".
constexpr const wchar_t* kSettingsFileFilter = L".Text Files (*.txt)|*txt||";
constexpr DWORD kSettingsFileDialogFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT | OFN_ENABLESIZING;

// The folder of the running program, with its separator.
CString ProgramFolder()
{
    // GetModuleFileNameW returns the number of characters written, and fills the buffer when the
    // path is too long, hence the cap at 511.
    wchar_t path[512] = {};
    const DWORD length = GetModuleFileNameW(nullptr, path, 512);
    std::wstring folder(path, length < 512 ? length : 511);
    // The result keeps everything up to and including the last separator: "C:\Tools\app.exe" gives
    // "C:\Tools\", and a name with no separator gives an empty folder.
    const std::size_t slash = folder.find_last_of(L"/\\");
    folder.resize(slash == std::wstring::npos ? 0 : slash + 1);
    return CString(folder.c_str());
}

} // namespace

BEGIN_MESSAGE_MAP(RawRecoveryDialog, WizardPage)
    ON_BN_CLICKED(kParse, &RawRecoveryDialog::OnParse)
    ON_BN_CLICKED(kBrowseSettings, &RawRecoveryDialog::OnBrowseSettingsFile)
    ON_BN_CLICKED(kSetting, &RawRecoveryDialog::OnSetting)
    ON_BN_CLICKED(kStop, &RawRecoveryDialog::OnStop)
    ON_BN_CLICKED(kPause, &RawRecoveryDialog::OnPause)
    ON_BN_CLICKED(kResume, &RawRecoveryDialog::OnResume)
    ON_BN_CLICKED(kBack, &RawRecoveryDialog::OnBack)
    ON_BN_CLICKED(res::kCloseBox, &RawRecoveryDialog::OnCloseBox)
    ON_BN_CLICKED(res::kExitButton, &RawRecoveryDialog::OnExit)
    ON_MESSAGE(WM_TREE_LABELCLICK, &RawRecoveryDialog::OnTreeNotify)
END_MESSAGE_MAP()

RawRecoveryDialog* NewRawRecoveryDialog() { return new RawRecoveryDialog; }

RawRecoveryDialog::RawRecoveryDialog() : WizardPage(res::kRawRecoveryPage)
{
    // COM is initialized before the shell icon index is requested.
    CoInitialize(nullptr);
    folderIconIndex = CShellFileInfo::GetFolderIconIndex();
}

RawRecoveryDialog::~RawRecoveryDialog()
{
    // The engine and the tree the worker fills go with this object.
    stopAndJoinWorker();
}

void RawRecoveryDialog::DoDataExchange(CDataExchange* exchange)
{
    WizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kOutputFolder, outputFolderEdit);
    DDX_Control(exchange, kProgress, progress);
    DDX_Control(exchange, kTree, tree);
    DDX_Control(exchange, kFileList, fileList);
    DDX_Control(exchange, kLoadDefaultItems, loadDefaultItems);
    DDX_Control(exchange, kSettingsPath, settingsPathEdit);
    DDX_Control(exchange, kBack, backButton);
    DDX_Control(exchange, kBrowseSettings, browseSettingsButton);
    DDX_Control(exchange, kSetting, settingButton);
    DDX_Control(exchange, kPause, pauseButton);
    DDX_Control(exchange, kResume, resumeButton);
    DDX_Control(exchange, kStop, stopButton);
    DDX_Control(exchange, kStatus, statusText);
    DDX_Control(exchange, kParse, parseButton);
}

BOOL RawRecoveryDialog::OnInitDialog()
{
    WizardPage::OnInitDialog();
    tree.Initialize();
    tree.checkPropagation = TRUE;
    tree.showImages = TRUE;
    tree.readOnly = FALSE;
    CoInitialize(nullptr);
    // The tree uses the system image list, so the shell icon indices used by the engine and
    // folderIconIndex refer to the same images.
    tree.SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(CShellFileInfo::GetSystemImageList()));

    SetUpImageButton(backButton, L"Back", res::kBackImage);
    SetUpImageButton(settingButton, L"Setting", res::kSettingImage);
    SetUpImageButton(pauseButton, L"Pause", res::kPauseImage);
    SetUpImageButton(resumeButton, L"Resume", res::kResumeImage);
    SetUpImageButton(stopButton, L"Stop", res::kStopImage);
    SetUpImageButton(parseButton, L"Parse", res::kSearchImage);

    // The edit box starts out holding the default file's path as well, so Parse also treats that
    // path as the user file unless the user changes it.
    settingsPath = ProgramFolder() + kDefaultSettingsFileName;
    settingsPathEdit.SetWindowText(settingsPath.GetString());

    fileList.InsertColumn(0, L"File(s) List", LVCFMT_LEFT, 300);
    fileList.SetExtendedStyle(fileList.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    SetWorkerProgressBar(&progress);

    loadDefaultItems.SetCheck(BST_CHECKED);
    // Progress, pause, resume and stop are shown only while a parse is under way.
    showWorkControls(false);
    statusText.SetWindowText(L"Please select parse button to scan the default file.");
    return TRUE;
}

void RawRecoveryDialog::showWorkControls(bool show)
{
    const int command = show ? SW_SHOW : SW_HIDE;
    for (CWnd* control : {static_cast<CWnd*>(&progress), static_cast<CWnd*>(&pauseButton),
                          static_cast<CWnd*>(&resumeButton), static_cast<CWnd*>(&stopButton)})
        control->ShowWindow(command);
}

// Shared exit of the early returns in OnParse: it hides the work controls and clears busy so the
// page accepts commands again.
void RawRecoveryDialog::endParse()
{
    showWorkControls(false);
    statusText.SetWindowText(kParseEndedStatus);
    busy = 0;
}

void RawRecoveryDialog::OnParse()
{
    if (busy.load() != 0) {
        Report(kWaitText);
        return;
    }
    showWorkControls(true);
    settingButton.EnableWindow(FALSE);
    parseButton.EnableWindow(FALSE);
    if (kParseDisablesLoadDefault.Get())
        loadDefaultItems.EnableWindow(FALSE);
    // busy is set before any loading so that browse and setting refuse to run meanwhile.
    busy = 1;

    // The default file's outcome is not checked. Records from both files are appended to the same
    // engine, so types build up across loads.
    if (loadDefaultItems.GetCheck() == BST_CHECKED)
        LoadSettingsFile(settingsPath);
    CString userPath;
    settingsPathEdit.GetWindowText(userPath);
    // An empty edit box skips the user file, but a file that fails to open or decode stops the
    // parse.
    if (!userPath.IsEmpty() && !LoadUserSettingsFile(userPath)) {
        backButton.EnableWindow(TRUE);
        endParse();
        return;
    }
    // The engine exists only once loadSettings has run for some opened file.
    if (!engine) {
        Report(L"Enter the info file first..");
        endParse();
        return;
    }

    backButton.EnableWindow(FALSE);
    browseSettingsButton.EnableWindow(FALSE);
    settingsPathEdit.EnableWindow(FALSE);
    settingButton.EnableWindow(FALSE);
    engine->ownerWindow = m_hWnd;

    // The scan covers the chosen volume: from its start, for its size,
    // never past the disk's end.
    const auto* volumeList = dynamic_cast<PopulateDriveDlg*>(GetParent());
    // The parent must be a PopulateDriveDlg with a selected volume and an image reader must exist.
    // Otherwise a default-constructed range is used, and it is rejected below unless its bytes are
    // above 0.
    const VolumeInfo* volume = volumeList != nullptr ? volumeList->selectedVolume : nullptr;
    readWriteInterface* reader = AppState().g_imageReader;
    const RawScanRange range =
        volume != nullptr && reader != nullptr ? RawScanRangeOf(*volume, AppState().g_diskSectorCount) : RawScanRange();
    if (range.bytes <= 0) {
        backButton.EnableWindow(TRUE);
        browseSettingsButton.EnableWindow(TRUE);
        settingsPathEdit.EnableWindow(TRUE);
        Report(L"zero size volume..");
        endParse();
        return;
    }
    // Engine offsets count from this volume offset, and diskBytes bounds how far the scan reads.
    reader->volumeOffset = range.volumeOffset;
    engine->diskBytes = range.bytes;
    engine->reader = reader;
    // The worker receives this page, which must outlive it; the destructor joins it.
    worker = AfxBeginThread(&RawRecoveryDialog::RawScanThread, this);
    if (worker == nullptr) {
        backButton.EnableWindow(TRUE);
        endParse();
    }
}

// Runs on the worker: the scan, then it re-enables Back, restores the status and controls, and
// clears busy.
UINT RawRecoveryDialog::RawScanThread(LPVOID parameter)
{
    auto* page = static_cast<RawRecoveryDialog*>(parameter);
    page->backButton.EnableWindow(FALSE);
    page->engine->ownerWindow = page->m_hWnd;
    page->engine->tree = &page->tree;
    page->statusText.SetWindowText(kProcessingStatus);
    page->engine->RunRawScan();
    page->backButton.EnableWindow(TRUE);
    if (kScanEndEnablesSetting.Get())
        page->settingButton.EnableWindow(TRUE);
    page->statusText.SetWindowText(kScanEndedStatus);
    page->showWorkControls(false);
    page->busy = 0;
    return 1;
}

// Expects settingsFile to be open, and closes it on every path. A file exception is reported as a
// TooShort fault. On success the records are appended to the engine in file order.
bool RawRecoveryDialog::loadSettings(SettingsFileKind kind)
{
    statusText.SetWindowText(kProcessingStatus);
    if (!engine) {
        engine = std::make_unique<myJpg>();
        engine->ownerWindow = m_hWnd;
    }
    SettingsFileContents contents;
    try {
        const ULONGLONG length = settingsFile.GetLength();
        // The length is checked before any allocation, so the buffer size is bounded.
        contents.fault = CheckSettingsFileLength(length);
        if (contents.fault == SettingsFileFault::None) {
            // At most 1 MiB and a record: the length was checked.
            std::vector<BYTE> bytes(static_cast<std::size_t>(length));
            settingsFile.SeekToBegin();
            std::size_t got = 0;
            // read starts at 1 only to enter the loop. Reading stops once the buffer is full or a
            // Read returns 0, and a short file keeps only the bytes actually read.
            for (UINT read = 1; got < bytes.size() && read > 0; got += read)
                read = settingsFile.Read(bytes.data() + got, static_cast<UINT>(bytes.size() - got));
            bytes.resize(got);
            contents = DecodeSettingsFile(bytes, kind);
        }
    } catch (CFileException* error) {
        error->Delete();
        contents.fault = SettingsFileFault::TooShort;
    }
    settingsFile.Close();
    if (contents.fault != SettingsFileFault::None) {
        Report(kInvalidFileText);
        return false;
    }
    // lastIndex takes the index byte of the file's last record, or 0 for a file with none.
    lastIndex = contents.records.empty() ? 0 : contents.records.back().index;
    for (const SettingsRecord& record : contents.records)
        engine->AddSettingsRecord(record);
    return true;
}

void RawRecoveryDialog::LoadSettingsFile(const CString& path)
{
    // The member file may still be open from an earlier step, and it is closed before it is
    // reopened.
    if (settingsFile.IsOpen())
        settingsFile.Close();
    // A missing default file is skipped without a report.
    if (path.IsEmpty() || !settingsFile.Open(path.GetString(), CFile::modeRead | CFile::shareDenyNone))
        return;
    loadSettings(SettingsFileKind::Default);
}

BOOL RawRecoveryDialog::LoadUserSettingsFile(const CString& path)
{
    if (path.IsEmpty())
        return FALSE;
    if (settingsFile.IsOpen())
        settingsFile.Close();
    if (!settingsFile.Open(path.GetString(), CFile::modeRead | CFile::shareDenyNone)) {
        Report(L"Cannot open the selected file");
        return FALSE;
    }
    return loadSettings(SettingsFileKind::User) ? TRUE : FALSE;
}

void RawRecoveryDialog::OnBrowseSettingsFile()
{
    if (busy.load() != 0) {
        Report(kWaitText);
        return;
    }
    CFileDialog dialog(TRUE, nullptr, nullptr, kSettingsFileDialogFlags, kSettingsFileFilter, this);
    if (dialog.DoModal() != IDOK)
        return;
    const CString chosen = dialog.GetPathName();
    // Only a path that exists (_waccess mode 0) replaces the edit box's text.
    if (_waccess(chosen.GetString(), 0) == 0)
        settingsPathEdit.SetWindowText(chosen.GetString());
    if (settingsFile.IsOpen())
        settingsFile.Close();
}

void RawRecoveryDialog::OnSetting()
{
    if (busy.load() != 0) {
        Report(kWaitText);
        return;
    }
    RawSettingDlg editor(this);
    editor.DoModal();
}

bool RawRecoveryDialog::workerAlive() const { return WorkerAlive(worker); }

void RawRecoveryDialog::wakeWorker() { WakeWorker(worker); }

// Does nothing unless the worker is alive. Otherwise it sets the stop flag the scan tests at each
// sector, wakes the worker and waits for it to end.
void RawRecoveryDialog::stopAndJoinWorker()
{
    if (!workerAlive())
        return;
    if (engine)
        engine->stopRequested = 1;
    // A paused scan could not see the flag.
    wakeWorker();
    // On the user-interface thread the wait keeps serving what the worker
    // sends, its last box included.
    WaitForSingleObject(worker->m_hThread, INFINITE);
}

// Stop only asks the scan to end. busy and the controls are reset by the worker when it returns.
void RawRecoveryDialog::OnStop()
{
    if (engine)
        engine->stopRequested = 1;
    statusText.SetWindowText(L"Stop button pressed.Please wait for the process to stop");
    wakeWorker();
}

void RawRecoveryDialog::OnPause()
{
    if (!workerAlive())
        return;
    // Suspends the worker wherever it is, and OnResume continues it from the same point.
    worker->SuspendThread();
    statusText.SetWindowText(kPauseStatus.Get());
}

void RawRecoveryDialog::OnResume()
{
    if (!workerAlive())
        return;
    worker->ResumeThread();
    statusText.SetWindowText(kResumeStatus.Get());
}

void RawRecoveryDialog::OnBack()
{
    // Back is disabled while the scan runs; the page never goes before
    // its worker.
    if (workerAlive()) {
        Report(kWaitText);
        return;
    }
    ShowPreviousPage();
}

// Asks first, and the worker is joined before the page and program end.
void RawRecoveryDialog::OnCloseBox()
{
    if (!ConfirmCloseApplication())
        return;
    stopAndJoinWorker();
    OnCancel();
    EndProgram();
}

void RawRecoveryDialog::OnExit()
{
    // Exit does not ask; it joins the worker, closes the page and ends the message loop.
    stopAndJoinWorker();
    OnOK();
    PostQuitMessage(0);
}

// raw is the clicked tree item, and the list is cleared on every click. Only children whose icon
// differs from the folder icon are listed, so a category lists its files while the root, whose
// children are categories, lists nothing. Each row's data holds its tree item handle.
LRESULT RawRecoveryDialog::OnTreeNotify(WPARAM /*flags*/, LPARAM raw)
{
    const auto item = reinterpret_cast<HTREEITEM>(raw);
    fileList.DeleteAllItems();
    if (item == nullptr || !tree.ItemHasChildren(item))
        return 0;
    int row = 0;
    for (HTREEITEM child = tree.GetChildItem(item); child != nullptr; child = tree.GetNextSiblingItem(child)) {
        int image = 0;
        int selectedImage = 0;
        tree.GetItemImage(child, image, selectedImage);
        // A found file, not a category.
        if (image == folderIconIndex)
            continue;
        const CString text = tree.GetItemText(child);
        fileList.InsertItem(row, text.GetString());
        fileList.SetItemData(row, reinterpret_cast<DWORD_PTR>(child));
        ++row;
    }
    return 0;
}
