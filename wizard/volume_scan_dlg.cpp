// The results page's set-up: its controls, the recovery-mode page behind
// it, the parser its volume's file system chooses and the start of the
// parse worker; Back, EXIT and the close box.
#include "volume_scan_dlg.h"

#include "advance_options.h"

#include "edition_profile.h"

#include "controls/shell_file_info.h"

#include "imaging/app_shared_state.h"
#include "imaging/edition_identity.h"
#include "resources/resource_ids.h"

using namespace res::results_page;

BEGIN_MESSAGE_MAP(VolumeScanDlg, WizardPage)
    ON_BN_CLICKED(res::kExitButton, &VolumeScanDlg::OnExit)
    ON_BN_CLICKED(res::kCloseBox, &VolumeScanDlg::OnCloseRequest)
    ON_BN_CLICKED(kBack, &VolumeScanDlg::OnBack)
    ON_NOTIFY(NM_DBLCLK, kTree, &VolumeScanDlg::OnTreeDblClk)
    ON_NOTIFY(TVN_ITEMEXPANDINGW, kTree, &VolumeScanDlg::OnTreeItemExpanding)
    ON_MESSAGE(WM_TREE_LABELCLICK, &VolumeScanDlg::OnTreeLabelClicked)
    ON_NOTIFY(NM_CLICK, kFileList, &VolumeScanDlg::OnListClick)
    ON_BN_CLICKED(kSearchButton, &VolumeScanDlg::OnSearch)
    // Each edition's template shows one set of these.
    ON_BN_CLICKED(kCalvetherButtons.save, &VolumeScanDlg::OnSaveButton)
    ON_BN_CLICKED(kBrunsoltButtons.save, &VolumeScanDlg::OnSaveButton)
    ON_BN_CLICKED(kCalvetherButtons.stop, &VolumeScanDlg::OnStop)
    ON_BN_CLICKED(kBrunsoltButtons.stop, &VolumeScanDlg::OnStop)
    ON_BN_CLICKED(kCalvetherButtons.pause, &VolumeScanDlg::OnPause)
    ON_BN_CLICKED(kBrunsoltButtons.pause, &VolumeScanDlg::OnPause)
    ON_BN_CLICKED(kCalvetherButtons.resume, &VolumeScanDlg::OnResume)
    ON_BN_CLICKED(kBrunsoltButtons.resume, &VolumeScanDlg::OnResume)
END_MESSAGE_MAP()

VolumeScanDlg* NewVolumeScanPage() { return new VolumeScanDlg; }

VolumeScanDlg::VolumeScanDlg() : WizardPage(res::kResultsPage)
{
    CoInitialize(nullptr);
    folderIconIndex = CShellFileInfo::GetFolderIconIndex();
}

VolumeScanDlg::~VolumeScanDlg()
{
    // The parser and the controls the worker uses go with this object.
    joinWorker();
    ReleaseParser(m_ownedParser);
}

void VolumeScanDlg::PostNcDestroy() { delete this; }

const WorkButtons& VolumeScanDlg::workButtons() const { return ActiveEdition().templates->resultsButtons; }

void VolumeScanDlg::DoDataExchange(CDataExchange* exchange)
{
    WizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kVolumeLabel, volumeLabelEdit);
    DDX_Control(exchange, kSearchEdit, searchEdit);
    DDX_Control(exchange, kSearchButton, searchButton);
    DDX_Control(exchange, kTree, tree);
    DDX_Control(exchange, kFileList, fileList);
    DDX_Control(exchange, kProgress, progress);
    DDX_Control(exchange, kStatus, statusText);
    DDX_Control(exchange, kFileSize, fileSizeText);
    DDX_Control(exchange, kBack, backButton);
    DDX_Control(exchange, workButtons().save, saveButton);
    DDX_Control(exchange, kCandidateCombo, candidateCombo);
    DDX_Control(exchange, kClusterCombo, clusterCombo);
    DDX_Control(exchange, kHeapCombo, heapCombo);
    DDX_Control(exchange, kOutputFolder, outputFolderEdit);
    DDX_Control(exchange, workButtons().stop, stopButton);
    DDX_Control(exchange, workButtons().resume, resumeButton);
    DDX_Control(exchange, workButtons().pause, pauseButton);
}

BOOL VolumeScanDlg::OnInitDialog()
{
    WizardPage::OnInitDialog();
    SetUpImageButton(searchButton, L"Search", res::kSearchImage);
    SetUpImageButton(saveButton, L"Save", res::kSaveImage);
    SetUpImageButton(pauseButton, L"Pause", res::kPauseImage);
    SetUpImageButton(resumeButton, L"Resume", res::kResumeImage);
    SetUpImageButton(stopButton, L"Stop", res::kStopImage);
    SetUpImageButton(backButton, L"Back", res::kBackImage);
    // Brunsolt keeps no busy flag.
    if (!IsBrunsolt())
        busy = 1;

    tree.Initialize();
    tree.checkPropagation = TRUE;
    tree.showImages = TRUE;
    tree.readOnly = FALSE;
    outputFolderEdit.ShowWindow(SW_HIDE);
    backButton.EnableWindow(FALSE);
    CoInitialize(nullptr);
    systemImageList = CShellFileInfo::GetSystemImageList();
    tree.SendMessage(TVM_SETIMAGELIST, TVSIL_NORMAL, reinterpret_cast<LPARAM>(systemImageList));
    tree.toolTips = FALSE;

    fileList.InsertColumn(0, L"File(s) List", LVCFMT_LEFT, 80);
    fileList.InsertColumn(1, L"Creation Time", LVCFMT_LEFT, 90);
    fileList.InsertColumn(2, L"Access Time", LVCFMT_LEFT, 90);
    fileList.InsertColumn(3, L"Modification Time", LVCFMT_LEFT, 90);
    fileList.InsertColumn(4, L"Size", LVCFMT_LEFT, 80);
    fileList.InsertColumn(5, L"Attribute", LVCFMT_LEFT, 70);
    fileList.SetExtendedStyle(fileList.GetExtendedStyle() | LVS_EX_GRIDLINES | LVS_EX_CHECKBOXES |
                              LVS_EX_FULLROWSELECT | LVS_EX_INFOTIP);
    fileList.InitHeaderCheckBox();
    SetWorkerProgressBar(&progress);

    RecoveryModeChoice* modePage = findRecoveryModePage();
    const VolumeInfo volume = modePage != nullptr ? modePage->volume : VolumeInfo();
    volumeLabelEdit.SetWindowText(!volume.label.IsEmpty() ? volume.label.GetString() : volume.indexText.GetString());
    if (modePage != nullptr)
        scanMode = modePage->scanMode;
    for (CWnd* hidden : {static_cast<CWnd*>(&candidateCombo), static_cast<CWnd*>(&clusterCombo),
                         static_cast<CWnd*>(&heapCombo)})
        hidden->ShowWindow(SW_HIDE);
    for (int id : {kCandidateLabel, kClusterLabel, kAdvancedGroup, kHeapLabel})
        GetDlgItem(id)->ShowWindow(SW_HIDE);

    dispatchVolume(volume);
    if (!workerRunning())
        busy = 0;
    return TRUE;
}

// The recovery-mode page is the parent, or in the advanced mode the
// parent's parent (the advanced-options page stands between them, and its
// choices are copied first).
RecoveryModeChoice* VolumeScanDlg::findRecoveryModePage()
{
    CWnd* parent = GetParent();
    if (parent == nullptr)
        return nullptr;
    if (scanMode == kScanModeAdvanced) {
        copyAdvancedChoices(*parent);
        parent = parent->GetParent();
        if (parent == nullptr)
            return nullptr;
    }
    return dynamic_cast<RecoveryModeChoice*>(CWnd::FromHandlePermanent(parent->GetSafeHwnd()));
}

// Each of the advanced-options page's three lists, item by item at its own
// index, and its selection.
void VolumeScanDlg::copyAdvancedChoices(CWnd& advancedPage)
{
    const struct {
        int id;
        CComboBox& into;
    } lists[] = {{kCandidateCombo, candidateCombo}, {kClusterCombo, clusterCombo}, {kHeapCombo, heapCombo}};
    for (const auto& list : lists) {
        CWnd* source = advancedPage.GetDlgItem(list.id);
        if (source == nullptr)
            continue;
        const HWND from = source->GetSafeHwnd();
        const auto count = static_cast<int>(::SendMessageW(from, CB_GETCOUNT, 0, 0));
        for (int i = 0; i < count; ++i) {
            const auto length = static_cast<int>(::SendMessageW(from, CB_GETLBTEXTLEN, static_cast<WPARAM>(i), 0));
            std::wstring text(static_cast<std::size_t>(length < 0 ? 0 : length) + 1, L'\0');
            ::SendMessageW(from, CB_GETLBTEXT, static_cast<WPARAM>(i), reinterpret_cast<LPARAM>(text.data()));
            text.resize(text.find(L'\0'));
            list.into.InsertString(i, text.c_str());
            // The entry's data says which candidate it stands for.
            list.into.SetItemData(i, static_cast<DWORD_PTR>(::SendMessageW(from, CB_GETITEMDATA, static_cast<WPARAM>(i), 0)));
        }
        list.into.SetCurSel(static_cast<int>(::SendMessageW(from, CB_GETCURSEL, 0, 0)));
    }
}

void VolumeScanDlg::dispatchVolume(const VolumeInfo& volume)
{
    readWriteInterface* reader = AppState().g_imageReader;
    // In the advanced mode the advanced-options page's parser holds the
    // candidates chosen from.
    VolumeParser* borrowed = scanMode == kScanModeAdvanced ? AdvancedOptionsParser(GetParent()) : nullptr;
    if (borrowed != nullptr && reader != nullptr) {
        if (borrowed->Row().selectedStatus != nullptr)
            statusText.SetWindowText(borrowed->Row().selectedStatus);
        borrowed->ChooseCandidate(ChoiceFromLists(candidateCombo, clusterCombo, heapCombo));
        startParse(*borrowed, volume, reader);
        return;
    }
    DispatchDecision decision = DispatchVolume(volume, reader);
    switch (decision.action) {
    case DispatchAction::NotValidDrive:
        Report(NotValidDriveText());
        backButton.EnableWindow(TRUE);
        statusText.SetWindowText(kNotValidDriveStatus);
        return;
    case DispatchAction::NoReader:
        Report(kRestartProgramText);
        return;
    case DispatchAction::Start:
        break;
    }
    if (decision.choice.selectedStatus != nullptr)
        statusText.SetWindowText(decision.choice.selectedStatus);
    m_ownedParser = std::move(decision.parser);
    startParse(*m_ownedParser, volume, reader);
}

void VolumeScanDlg::startParse(VolumeParser& parser, const VolumeInfo& volume, readWriteInterface* reader)
{
    ParserWiring wiring;
    wiring.tree = &tree;
    wiring.ownerWindow = m_hWnd;
    wiring.reader = reader;
    wiring.statusLine = &statusText;
    wiring.volume = volume;
    parser.Wire(wiring);
    currentParser = &parser;
    // The recovery-mode page offers only the modes a file system parses.
    if (!currentParser->StartsParse(scanMode))
        return;
    // Running from here on, so nothing can slip in before the worker
    // starts.
    threadRunning = 1;
    parseThread = AfxBeginThread(&VolumeScanDlg::ParseThread, this);
    if (parseThread == nullptr)
        threadRunning = 0;
}

void VolumeScanDlg::OnBack()
{
    if (workerRunning() || busy.load() != 0) {
        Report(L"Please wait for the running process.");
        return;
    }
    // A worker may clear threadRunning before its last steps: the page
    // and its controls stay until it has ended.
    joinWorker();
    ShowPreviousPage();
}

void VolumeScanDlg::OnCloseRequest()
{
    if (ConfirmCloseApplication())
        OnExit();
}

void VolumeScanDlg::OnExit()
{
    if (currentParser != nullptr) {
        currentParser->Frame().stopRequested = 1;
        statusText.SetWindowText(L"All thread Stopped");
    }
    // The page and its parser go with the program: the worker, woken if
    // paused, ends at its next test without touching the page again or
    // showing its last box, and is waited for.
    exiting = 1;
    closing = 1;
    if (currentParser != nullptr)
        currentParser->Frame().abandoned = 1;
    wakeWorker();
    // Nothing the user sees waits for the worker: the page leaves the
    // screen first, and a program that ends its process at once does so
    // without waiting.
    ShowWindow(SW_HIDE);
    if (ActiveEdition().closeEndsProcessAtOnce)
        EndProgram();
    joinWorker();
    DestroyWindow();
    EndProgram();
}
