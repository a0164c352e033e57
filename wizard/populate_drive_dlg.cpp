/*
 * Runs the volume list page. OnInitDialog picks how volumes are found. Mode 1 reads the partition
 * tables through the shared image reader on the user-interface thread. Mode 2 starts
 * AdvancedScanThread, whose volume finder reports rows, progress and its end through ScanOwner as
 * synchronous messages to the page window. Each list row's item data leads back to its VolumeInfo:
 * in the standard scan it is an index plus one into `volumes`, in the advance scan a record owned
 * by m_rowRecords. Because of this, rowRecord and freeRowRecords depend on the same discovery mode
 * as the scan that filled the list. Next turns the selected row into its record, applies any
 * custom bounds or file system, and opens the recovery-mode or raw-recovery page. Back and Exit
 * first stop the worker and wait for it, as does destruction.
 */
#include "populate_drive_dlg.h"

#include "edition_profile.h"
#include "page_pointers.h"
#include "parce_mode_ntfs_dlg.h"
#include "vhd_input_dialog.h"

#include "carving/raw_recovery_dialog.h"
#include "imaging/app_shared_state.h"
#include "imaging/read_write_interface.h"
#include "platform/win32/crt_numbers.h"
#include "resources/resource_ids.h"

#include <limits>

using namespace res::volume_list_page;

namespace {

// What the advance scan's worker hands the user-interface thread: a row to
// insert at the top of the list, and the end of the scan.
constexpr UINT WM_INSERT_SCANNED_ROW = WM_APP + 1;
constexpr UINT WM_SCAN_ENDED = WM_APP + 2;

enum Column { kVolumeColumn, kFileSystemColumn, kSizeColumn, kStartColumn };

} // namespace

BEGIN_MESSAGE_MAP(PopulateDriveDlg, WizardPage)
    ON_BN_CLICKED(kStop, &PopulateDriveDlg::OnStop)
    ON_BN_CLICKED(kBack, &PopulateDriveDlg::OnBack)
    ON_BN_CLICKED(res::kExitButton, &PopulateDriveDlg::OnExit)
    ON_BN_CLICKED(res::kCloseBox, &PopulateDriveDlg::OnCloseBox)
    ON_BN_CLICKED(kNext, &PopulateDriveDlg::OnNext)
    ON_BN_CLICKED(kCustomSettings, &PopulateDriveDlg::OnCustomSettingsCheck)
    ON_NOTIFY(LVN_ITEMCHANGED, kList, &PopulateDriveDlg::OnVolumeSelChanged)
    ON_NOTIFY(NM_CLICK, kList, &PopulateDriveDlg::OnVolumeClick)
    ON_NOTIFY(UDN_DELTAPOS, kStartSpin, &PopulateDriveDlg::OnStartSpin)
    ON_NOTIFY(UDN_DELTAPOS, kEndSpin, &PopulateDriveDlg::OnEndSpin)
    ON_BN_CLICKED(kAddCustomVolume, &PopulateDriveDlg::OnAddCustomVolume)
    ON_BN_CLICKED(kFilterEntries, &PopulateDriveDlg::OnFilterEntries)
    ON_WM_DESTROY()
    ON_MESSAGE(WM_INSERT_SCANNED_ROW, &PopulateDriveDlg::OnInsertScannedRow)
    ON_MESSAGE(WM_SCAN_ENDED, &PopulateDriveDlg::OnScanEnded)
END_MESSAGE_MAP()

PopulateDriveDlg::PopulateDriveDlg() : WizardPage(res::kVolumeListPage) {}

PopulateDriveDlg::~PopulateDriveDlg() = default;

void PopulateDriveDlg::TakeChoices(const VolumeListChoices& choices)
{
    imagePath = choices.imagePath;
    discoveryMode = choices.discoveryMode;
    gptFormat = choices.gptFormat;
    doNotSkipVolumes = choices.doNotSkipVolumes;
    rangeStart = choices.rangeStart;
    rangeEnd = choices.rangeEnd;
}

void PopulateDriveDlg::DoDataExchange(CDataExchange* exchange)
{
    WizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kList, m_list);
    DDX_Control(exchange, kFilterEntries, m_filterEntries);
    DDX_Control(exchange, kAddCustomVolume, m_addCustomVolume);
    DDX_Control(exchange, kCustomSettings, m_customSettings);
    DDX_Control(exchange, kStartSector, m_startSector);
    DDX_Control(exchange, kEndSector, m_endSector);
    DDX_Control(exchange, kFileSystem, m_fileSystem);
    DDX_Control(exchange, kProgress, m_progress);
    DDX_Control(exchange, kStatus, m_status);
    DDX_Control(exchange, kStop, m_stop);
    DDX_Control(exchange, kBack, m_back);
    DDX_Control(exchange, kNext, m_next);
}

BOOL PopulateDriveDlg::OnInitDialog()
{
    WizardPage::OnInitDialog();
    SetWorkerProgressBar(&m_progress);
    SetUpImageButton(m_next, L"Next", res::kNextImage);
    SetUpImageButton(m_back, L"Back", res::kBackImage);
    SetUpImageButton(m_stop, L"Stop", res::kStopImage);
    SetUpImageButton(m_filterEntries, L"Filter volume entries.", res::kFilterImage);
    SetUpImageButton(m_addCustomVolume, L"Add Custom Volume entry.", res::kAddImage);

    selectedVolume = nullptr;
    customApplied = 0;
    m_customSettings.EnableWindow(FALSE);
    m_addCustomVolume.EnableWindow(FALSE);
    enableCustomControls(FALSE);

    // These texts are what OnVolumeClick matches against the file-system column. "RAW" is the one
    // choice that OnNext sends to the raw-recovery page.
    for (const wchar_t* fileSystem : {L"EXTX", L"FAT64", L"FAT32", L"FAT16", L"NTFS", L"HFS+", L"RAW"})
        m_fileSystem.AddString(fileSystem);
    int column = 0;
    for (const wchar_t* heading : {L"VOLUME", L"FILE_SYSTEM", L"VOLUME_SIZE", L"START_SECTOR"})
        m_list.InsertColumn(column++, heading, LVCFMT_LEFT, 80);
    m_list.SetExtendedStyle(m_list.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP |
                            LVS_EX_SINGLEROW);

    // The reader is replaced before either scan opens it. StandardScan and AdvancedScan call this
    // again themselves.
    applyReaderRule();
    if (discoveryMode == 1) {
        // The standard scan runs synchronously, so the bar is set to a 0–1000 range beforehand and
        // moved to 1000 when the scan returns.
        SendMessage(WM_WORKER_PROGRESS_RANGE, 0, 1000);
        StandardScan();
        SendMessage(WM_WORKER_PROGRESS_POS, 1000);
    } else if (discoveryMode == 2) {
        AdvancedScan();
    }
    return TRUE;
}

void PopulateDriveDlg::applyReaderRule()
{
    AppSharedState& state = AppState();
    if (state.g_imagePageId != static_cast<UINT32>(res::kImagePage))
        return;
    CWnd* scanModePage = GetParent();
    // The image page is reached as the parent of the parent page. A missing window at either step
    // leaves the reader as it is.
    auto* imagePage = dynamic_cast<VhdInputDialog*>(scanModePage == nullptr ? nullptr : scanModePage->GetParent());
    if (imagePage == nullptr || imagePage->imageType != 1)
        return;
    // The old reader is deleted and the edition's new reader takes its place in the shared state,
    // so every later user of g_imageReader sees the new one.
    delete state.g_imageReader;
    state.g_imageReader = ActiveEdition().newImageReader();
}

void PopulateDriveDlg::enableCustomControls(BOOL enable)
{
    // kCustomControls lists the start, end and file-system controls that take effect only with the
    // custom-settings check.
    for (int id : kCustomControls)
        GetDlgItem(id)->EnableWindow(enable);
}

VolumeListRow PopulateDriveDlg::rowTexts(const VolumeInfo& volume)
{
    VolumeListRow row;
    row.volume = volume.indexText;
    row.fileSystem = volume.fileSystem;
    row.volumeSize = volume.sizeText;
    // The start sector is the only column formatted here; the other texts are copied as the record
    // holds them.
    row.startSector.Format(L"%lld", static_cast<long long>(volume.startSector));
    return row;
}

int PopulateDriveDlg::insertVolumeRow(int position, const VolumeListRow& texts, DWORD_PTR data)
{
    // The row and its record arrive together: no row is ever without one.
    const int row = m_list.InsertItem(LVIF_TEXT | LVIF_PARAM, position, texts.volume, 0, 0, 0, static_cast<LPARAM>(data));
    m_list.SetItemText(row, kFileSystemColumn, texts.fileSystem);
    m_list.SetItemText(row, kSizeColumn, texts.volumeSize);
    m_list.SetItemText(row, kStartColumn, texts.startSector);
    return row;
}

DWORD_PTR PopulateDriveDlg::adoptRowRecord(std::unique_ptr<VolumeInfo> record)
{
    m_rowRecords.push_back(std::move(record));
    // The returned pointer stays valid while the unique_ptr remains in m_rowRecords, that is,
    // until freeRowRecords clears it.
    return reinterpret_cast<DWORD_PTR>(m_rowRecords.back().get());
}

VolumeInfo* PopulateDriveDlg::rowRecord(int row)
{
    const DWORD_PTR data = m_list.GetItemData(row);
    // Zero is never a valid item data in either scheme, so it means a row without a record.
    if (data == 0)
        return nullptr;
    if (isAdvanceScan())
        return reinterpret_cast<VolumeInfo*>(data);
    // Example: item data 3 gives volumes[2]. An index past the end of `volumes` yields null rather
    // than a stale element.
    const std::size_t index = static_cast<std::size_t>(data) - 1;
    return index < volumes.size() ? &volumes[index] : nullptr;
}

void PopulateDriveDlg::freeRowRecords()
{
    m_list.DeleteAllItems();
    // In the standard scan the rows hold only indexes, so the records in `volumes` and
    // selectedVolume are left untouched.
    if (!isAdvanceScan())
        return;
    m_rowRecords.clear();
    selectedVolume = nullptr;
}

void PopulateDriveDlg::StandardScan()
{
    m_addCustomVolume.ShowWindow(SW_HIDE);
    partition = std::make_unique<Partition>();
    // A nonzero gptFormat sets the finder's useGpt before the tables are read.
    if (gptFormat)
        partition->useGpt = 1;
    applyReaderRule();
    readWriteInterface* reader = AppState().g_imageReader;
    if (reader == nullptr) {
        Report(L"Information lost ..go back and parse again");
        return;
    }
    // A reader that fails to open skips the table read, but the page still finishes with the
    // filter enabled and the status texts below.
    if (!reader->Open(imagePath)) {
        Report(ActiveEdition().volumeImageNotOpenedText);
    } else {
        // The finder writes its status to m_status and fills `volumes` through m_scanOwner.
        partition->statusText = &m_status;
        partition->owner = &m_scanOwner;
        freeRowRecords();
        volumes.clear();
        partition->ReadPartitionTable(reader);
        // Inserted at the top from the last to the first, so row i shows volume i.
        for (std::size_t i = volumes.size(); i-- > 0;) {
            volumes[i].indexText.Format(L"%d", static_cast<int>(i));
            insertVolumeRow(0, rowTexts(volumes[i]), volumeData(i));
        }
        if (!volumes.empty())
            m_customSettings.EnableWindow(TRUE);
    }
    m_filterEntries.EnableWindow(TRUE);
    m_status.SetWindowText(L"Finished Scanning.");
    m_progress.ShowWindow(SW_HIDE);
    m_stop.ShowWindow(SW_HIDE);
    m_status.SetWindowText(L"Select volume and click next button...");
}

void PopulateDriveDlg::AdvancedScan()
{
    m_addCustomVolume.EnableWindow(FALSE);
    m_next.EnableWindow(FALSE);
    partition = std::make_unique<Partition>();
    // The finder skips volume contents unless the user asked not to.
    partition->skipVolumeContents = doNotSkipVolumes ? 0 : 1;
    if ((rangeStart > 0 && rangeEnd > rangeStart) || rangeEnd >= 0) {
        partition->startSector = rangeStart;
        partition->endSector = rangeEnd;
    }
    applyReaderRule();
    partition->statusText = &m_status;
    readWriteInterface* reader = AppState().g_imageReader;
    // On failure Next is re-enabled, because it was disabled above and no worker will end the
    // scan.
    if (reader == nullptr || !reader->Open(imagePath)) {
        m_next.EnableWindow(TRUE);
        Report(L"file not opened..");
        return;
    }
    freeRowRecords();
    volumes.clear();
    // Everything the worker touches is set before it starts; while it runs
    // the page neither goes back nor rebuilds the rows it inserts.
    partition->owner = &m_scanOwner;
    partition->ownerWindow = m_hWnd;
    m_back.EnableWindow(FALSE);
    m_filterEntries.EnableWindow(FALSE);
    // The worker receives the page itself and reaches its members through it.
    m_scanThread = AfxBeginThread(&PopulateDriveDlg::AdvancedScanThread, this);
    if (m_scanThread == nullptr)
        OnScanEnded(0, 0);
}

UINT PopulateDriveDlg::AdvancedScanThread(LPVOID parameter)
{
    auto* page = static_cast<PopulateDriveDlg*>(parameter);
    page->partition->ScanForVolumes(AppState().g_imageReader);
    // The rest runs on the user-interface thread, in step with Stop and Back.
    ::SendMessageW(page->m_hWnd, WM_SCAN_ENDED, 0, 0);
    return 0;
}

LRESULT PopulateDriveDlg::OnScanEnded(WPARAM, LPARAM)
{
    m_back.EnableWindow(TRUE);
    m_status.SetWindowText(L"Scanned Partitions");
    // When waitForScan has set m_leaving, the closing message box is skipped.
    if (!m_leaving)
        Report(L"populated partitions....");
    m_status.SetWindowText(L"Finished Scanning.");
    // The finder is destroyed here on the user-interface thread, after the worker's last use of
    // it.
    partition.reset();
    if (!volumes.empty())
        m_customSettings.EnableWindow(TRUE);
    m_addCustomVolume.EnableWindow(TRUE);
    m_next.EnableWindow(TRUE);
    m_progress.ShowWindow(SW_HIDE);
    m_stop.ShowWindow(SW_HIDE);
    m_status.SetWindowText(L"Select volume and click next button...");
    return 0;
}

LRESULT PopulateDriveDlg::OnInsertScannedRow(WPARAM row, LPARAM record)
{
    // The worker's row and its unique_ptr live on the worker's stack. They stay valid because the
    // worker is blocked in SendMessage, and ownership of the record moves to m_rowRecords here.
    auto& owned = *reinterpret_cast<std::unique_ptr<VolumeInfo>*>(record);
    insertVolumeRow(0, *reinterpret_cast<const VolumeListRow*>(row), adoptRowRecord(std::move(owned)));
    return 0;
}

void PopulateDriveDlg::ScanOwner::InsertVolumeRowAtTop(const VolumeListRow& row, std::unique_ptr<VolumeInfo> itemData)
{
    ::SendMessageW(m_page.m_hWnd, WM_INSERT_SCANNED_ROW, reinterpret_cast<WPARAM>(&row),
                   reinterpret_cast<LPARAM>(&itemData));
}

void PopulateDriveDlg::ScanOwner::EnableFilterEntries(bool enable) { m_page.m_filterEntries.EnableWindow(enable); }

void PopulateDriveDlg::ScanOwner::OnProgressRange(WPARAM low, LPARAM high)
{
    ::SendMessageW(m_page.m_hWnd, WM_WORKER_PROGRESS_RANGE, low, high);
}

void PopulateDriveDlg::ScanOwner::OnProgressPos(WPARAM position, LPARAM)
{
    ::SendMessageW(m_page.m_hWnd, WM_WORKER_PROGRESS_POS, position, 0);
}

void PopulateDriveDlg::waitForScan()
{
    if (m_scanThread == nullptr)
        return;
    // Setting m_leaving first keeps OnScanEnded from reporting while the page is leaving.
    m_leaving = true;
    // The scan clears its stop flag when it starts, so the flag is set
    // again until the worker has ended.
    for (;;) {
        if (partition)
            partition->stopRequested = 1;
        // The flag is set again at 50 ms intervals until the worker's thread handle is signalled.
        if (WaitForSingleObject(m_scanThread->m_hThread, 50) != WAIT_TIMEOUT)
            break;
    }
    // Cleared so that a second call, for example OnDestroy after OnBack, returns at once.
    m_scanThread = nullptr;
}

void PopulateDriveDlg::OnStop()
{
    // Stop only raises the flag. The worker ends when it next checks it, and Back is enabled again
    // so the user can leave at once.
    if (partition)
        partition->stopRequested = 1;
    m_back.EnableWindow(TRUE);
}

void PopulateDriveDlg::OnBack()
{
    waitForScan();
    freeRowRecords();
    // Back waits for the worker and deletes the rows before the previous page is shown.
    ShowPreviousPage();
}

void PopulateDriveDlg::OnDestroy() { waitForScan(); }

void PopulateDriveDlg::OnExit()
{
    waitForScan();
    freeRowRecords();
    OnOK();
    EndProgram();
}

void PopulateDriveDlg::OnCloseBox()
{
    if (ConfirmCloseApplication())
        OnExit();
}

void PopulateDriveDlg::OnCustomSettingsCheck() { enableCustomControls(m_customSettings.GetCheck() == BST_CHECKED); }

void PopulateDriveDlg::OnVolumeSelChanged(NMHDR*, LRESULT* result)
{
    *result = 0;
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    if (row < 0)
        return;
    const CString startText = m_list.GetItemText(row, kStartColumn);
    // _wtoi64 stops at the first non-digit, so a size text such as "10 MB" reads as 10.
    const INT64 start = _wtoi64(startText);
    const INT64 size = _wtoi64(m_list.GetItemText(row, kSizeColumn));
    // Texts of a hostile table may be anything: wrap rather than overflow.
    const auto span = static_cast<INT64>(static_cast<UINT64>(size) * 2048u);
    const INT64 end = span > 0 ? static_cast<INT64>(static_cast<UINT64>(start) + static_cast<UINT64>(span) - 1u) : 0;
    CString text;
    // The selected-volume field shows the row's position in the list, not the record's index text.
    text.Format(L"%d", row);
    SetDlgItemText(kSelectedVolume, text);
    m_startSector.SetWindowText(startText);
    text.Format(L"%lld", static_cast<long long>(end));
    m_endSector.SetWindowText(text);
}

void PopulateDriveDlg::OnVolumeClick(NMHDR* header, LRESULT* result)
{
    *result = 0;
    const int row = reinterpret_cast<NMITEMACTIVATE*>(header)->iItem;
    if (row < 0)
        return;
    // FindString matches a combo entry that begins with the column text, case-insensitively. Text
    // with no match leaves the combo's selection as it was.
    const int index = m_fileSystem.FindString(0, m_list.GetItemText(row, kFileSystemColumn));
    if (index != CB_ERR)
        m_fileSystem.SetCurSel(index);
}

void PopulateDriveDlg::stepEdit(CEdit& edit, const NMHDR* header)
{
    const int change = reinterpret_cast<const NMUPDOWN*>(header)->iDelta;
    CString text;
    edit.GetWindowText(text);
    INT64 value = _wtoi64(text);
    // A delta of -1 raises the value and +1 lowers it. The value stays within 0 and the INT64
    // maximum, and other deltas change nothing.
    if (change == -1 && value < std::numeric_limits<INT64>::max())
        ++value;
    else if (change == 1 && value > 0)
        --value;
    else
        return;
    text.Format(L"%lld", static_cast<long long>(value));
    edit.SetWindowText(text);
}

void PopulateDriveDlg::OnStartSpin(NMHDR* header, LRESULT* result)
{
    stepEdit(m_startSector, header);
    *result = 0;
}

void PopulateDriveDlg::OnEndSpin(NMHDR* header, LRESULT* result)
{
    stepEdit(m_endSector, header);
    *result = 0;
}

void PopulateDriveDlg::OnNext()
{
    const int row = m_list.GetNextItem(-1, LVNI_SELECTED);
    // The record comes from the row's item data, so a filtered or reordered list still resolves to
    // the right VolumeInfo.
    VolumeInfo* record = row < 0 ? nullptr : rowRecord(row);
    if (record == nullptr) {
        Report(L"please select a valid volume.");
        // The finder is released on every exit from Next, including this early return.
        partition.reset();
        return;
    }
    selectedVolume = record;
    const bool custom = m_customSettings.GetCheck() == BST_CHECKED;
    // A previous custom Next changed this record. Refilling it from the row's texts, which custom
    // settings never touch, undoes that change; " MB" is stripped so only the number remains.
    if (!custom && customApplied) {
        record->indexText = m_list.GetItemText(row, kVolumeColumn);
        record->fileSystem = m_list.GetItemText(row, kFileSystemColumn);
        record->sizeText = m_list.GetItemText(row, kSizeColumn);
        record->sizeText.Replace(L"MB", L"");
        record->sizeText.Trim();
        record->startSector = _wtoi64(m_list.GetItemText(row, kStartColumn));
    }
    CString chosen;
    if (custom) {
        // Only editions with customSettingsMarkRecord mark the record, so that a later plain Next
        // restores it.
        if (ActiveEdition().customSettingsMarkRecord)
            customApplied = 1;
        CString text;
        m_startSector.GetWindowText(text);
        const INT64 start = _wtoi64(text);
        m_endSector.GetWindowText(text);
        const INT64 end = _wtoi64(text);
        record->startSector = start;
        // Example: start 0 and end 4095 give a size of (4095 − 0 + 1) / 2048 = 2. An end at or
        // before the start gives "0".
        if (end > start)
            record->sizeText.Format(L"%lld",
                                    static_cast<long long>((static_cast<UINT64>(end) - static_cast<UINT64>(start) + 1) / 2048));
        else
            record->sizeText = L"0";
        if (m_fileSystem.GetCurSel() != CB_ERR) {
            m_fileSystem.GetWindowText(chosen);
            // A combo choice is stored under the spelling given here, so "EXTX" becomes "extX".
            // "RAW" has no form in this list, so the record keeps its file system until the branch
            // below.
            for (const wchar_t* form : {L"ntfs", L"fat16", L"fat32", L"fat64", L"extX", L"HFS+"})
                if (chosen.CompareNoCase(form) == 0)
                    record->fileSystem = form;
        }
    }

    // `chosen` is set only with custom settings and a combo selection, so "RAW" applies only then.
    if (chosen.CompareNoCase(L"RAW") == 0) {
        customApplied = 1;
        record->fileSystem = L"RAW";
        // A null raw page keeps the wizard on this page.
        if (CDialog* rawPage = NewRawRecoveryPage())
            ShowNextPage(*rawPage, res::kRawRecoveryPage);
    } else if (record->fileSystem.CompareNoCase(L"unknown") == 0) {
        Report(L"can not parse unknown volume");
    } else if (ParceModeNtfsDlg* modePage = NewRecoveryModePage()) {
        // The new page learns it came from here, which makes it copy selectedVolume in its
        // OnInitDialog.
        modePage->prevPageId = res::kVolumeListPage;
        ShowNextPage(*modePage, res::kRecoveryModePage);
    }
    partition.reset();
}

ParceModeNtfsDlg* PopulateDriveDlg::NewRecoveryModePage()
{
    g_pParceModeNtfsDlg = new ParceModeNtfsDlg;
    return g_pParceModeNtfsDlg;
}

CDialog* PopulateDriveDlg::NewRawRecoveryPage()
{
    RawRecoveryDialog* page = NewRawRecoveryDialog();
    // prevPageId is set before the page is stored in g_pRawRecoveryDialog and returned.
    page->prevPageId = res::kVolumeListPage;
    g_pRawRecoveryDialog = page;
    return page;
}

void PopulateDriveDlg::OnAddCustomVolume()
{
    const std::size_t n = volumes.size();
    VolumeInfo volume;
    // The custom entry starts with size 0 and start 0, which the custom controls then overwrite at
    // Next.
    volume.fileSystem = L"CUSTOM ";
    volume.indexText.Format(L"%d", static_cast<int>(n));
    volume.sizeText = L"0";
    volume.startSector = 0;
    m_customSettings.SetCheck(BST_CHECKED);
    m_customSettings.EnableWindow(TRUE);
    enableCustomControls(TRUE);
    volumes.push_back(volume);
    const int row = isAdvanceScan()
                        ? insertVolumeRow(0, rowTexts(volume), adoptRowRecord(std::make_unique<VolumeInfo>(volume)))
                        : insertVolumeRow(static_cast<int>(n), rowTexts(volume), volumeData(n));
    m_list.EnsureVisible(row, FALSE);
    m_list.SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_startSector.SetWindowText(L"0");
    m_endSector.SetWindowText(L"0");
}

void PopulateDriveDlg::OnFilterEntries()
{
    // Rows are rebuilt from `volumes`. In the advance scan the old owned copies are freed first
    // and fresh copies are made.
    freeRowRecords();
    // Only the volumes that start one sector after the volume before them,
    // the highest index at the top.
    for (std::size_t i = 1; i < volumes.size(); ++i) {
        // Example: start sectors 63, 64 and 2048 keep only index 1. Index 0 is never shown, since
        // it has no volume before it.
        if (static_cast<UINT64>(volumes[i].startSector) != static_cast<UINT64>(volumes[i - 1].startSector) + 1)
            continue;
        volumes[i].indexText.Format(L"%d", static_cast<int>(i));
        const DWORD_PTR data =
            isAdvanceScan() ? adoptRowRecord(std::make_unique<VolumeInfo>(volumes[i])) : volumeData(i);
        // Rows go in at the top in rising index order, so the highest index ends up first.
        insertVolumeRow(0, rowTexts(volumes[i]), data);
    }
}
