/*
 * Runs the advanced-mode candidate search and turns its results into choices. OnInitDialog reads
 * the search limit from the recovery-mode page and calls startSearch. That goes ahead only when
 * the parent is in advanced mode, the file system's row offers a search, an image reader is open
 * and a parser can be made; otherwise Back is enabled at once. The worker runs runSearch, which
 * fills the three lists and enables Next and Back. threadRunning tells the buttons whether the
 * worker is still on, and stopAll and the parser frame's flags carry the stop requests.
 */
#include "advance_options.h"

#include "page_pointers.h"
#include "volume_scan_dlg.h"
#include "worker_wake.h"

#include "filesystems/dispatch/candidate_search.h"
#include "filesystems/dispatch/parser_choice.h"
#include "imaging/app_shared_state.h"
#include "resources/resource_ids.h"

using namespace res::advanced_options_page;

namespace {

constexpr const wchar_t* kNoCandidateText = L"No File system Entry Found.Process cannot be continue...";

// The text of a list's entry.
CString entryText(const CComboBox& list, int index)
{
    // Gives an empty text when no entry is selected, as GetCurSel then returns a negative index.
    CString text;
    if (index >= 0)
        list.GetLBText(index, text);
    return text;
}

} // namespace

BEGIN_MESSAGE_MAP(advanceOptions, WizardPage)
    ON_BN_CLICKED(res::kExitButton, &advanceOptions::OnExit)
    ON_BN_CLICKED(res::kCloseBox, &advanceOptions::OnCloseRequest)
    ON_BN_CLICKED(kPause, &advanceOptions::OnPause)
    ON_BN_CLICKED(kResume, &advanceOptions::OnResume)
    ON_BN_CLICKED(kStop, &advanceOptions::OnStop)
    ON_BN_CLICKED(kNext, &advanceOptions::OnNext)
    ON_BN_CLICKED(kBack, &advanceOptions::OnBack)
END_MESSAGE_MAP()

advanceOptions::advanceOptions() : WizardPage(res::kAdvancedOptionsPage) {}

advanceOptions::~advanceOptions()
{
    // The parser goes with this page: never while the worker uses it.
    endWorker();
    ReleaseParser(m_parser);
}

void advanceOptions::DoDataExchange(CDataExchange* exchange)
{
    WizardPage::DoDataExchange(exchange);
    DDX_Control(exchange, kCandidateCombo, candidateCombo);
    DDX_Control(exchange, kClusterCombo, clusterCombo);
    DDX_Control(exchange, kHeapCombo, heapCombo);
    DDX_Control(exchange, kProgress, progress);
    DDX_Control(exchange, kStatus, statusText);
    DDX_Control(exchange, kPause, pauseButton);
    DDX_Control(exchange, kResume, resumeButton);
    DDX_Control(exchange, kStop, stopButton);
    DDX_Control(exchange, kNext, nextButton);
    DDX_Control(exchange, kBack, backButton);
}

BOOL advanceOptions::OnInitDialog()
{
    WizardPage::OnInitDialog();
    SetUpImageButton(pauseButton, L"Pause", res::kPauseImage);
    SetUpImageButton(resumeButton, L"Resume", res::kResumeImage);
    SetUpImageButton(stopButton, L"Stop", res::kStopImage);
    SetUpImageButton(nextButton, L"Next", res::kNextImage);
    SetUpImageButton(backButton, L"Back", res::kBackImage);
    SetWorkerProgressBar(&progress);

    // Cleared here and raised only by endWorker and OnExit; the worker reads it to know whether
    // the page is still wanted.
    stopAll = 0;
    nextButton.EnableWindow(FALSE);
    backButton.EnableWindow(FALSE);
    // Null when the parent is not a recovery-mode page, and startSearch then starts nothing.
    modePage = dynamic_cast<RecoveryModeChoice*>(GetParent());
    // The cluster and heap controls stay hidden unless startSearch finds a row that uses them.
    for (int id : {kClusterLabel, kClusterCombo, kHeapCombo, kHeapLabel})
        GetDlgItem(id)->ShowWindow(SW_HIDE);

    CString field;
    if (CWnd* parent = GetParent()) {
        if (CWnd* edit = parent->GetDlgItem(res::recovery_mode_page::kMaxFind))
            edit->GetWindowText(field);
    }
    // A missing field leaves the text empty; CandidateSearchLimit decides what limit that gives.
    maxFind = CandidateSearchLimit(field.GetString());
    statusText.SetWindowText(L"Processing.....");

    // Without a search there is nothing to wait for: Back leads away.
    if (!startSearch())
        backButton.EnableWindow(TRUE);
    return TRUE;
}

bool advanceOptions::startSearch()
{
    if (modePage == nullptr || modePage->scanMode != kScanModeAdvanced)
        return false;
    m_row = ChooseRow(modePage->volume.fileSystem.GetString());
    if (m_row == nullptr || !OffersCandidateSearch(*m_row))
        return false;
    readWriteInterface* reader = AppState().g_imageReader;
    if (reader == nullptr) {
        // Only rows that ask for it tell the user to restart; the others fail quietly.
        if (m_row->candidates.restartBoxWithoutReader)
            Report(kRestartProgramText);
        return false;
    }
    m_parser = CreateVolumeParser(m_row->kind);
    if (m_parser == nullptr)
        return false;
    if (m_row->selectedStatus != nullptr)
        statusText.SetWindowText(m_row->selectedStatus);
    const CandidateSearchRow& search = m_row->candidates;
    if (search.showsClusterLabel)
        GetDlgItem(kClusterLabel)->ShowWindow(SW_SHOW);
    // The cluster list is shown for every search, but its label only when the row asks for it.
    clusterCombo.ShowWindow(SW_SHOW);
    if (search.heapFormat != nullptr) {
        GetDlgItem(kHeapLabel)->ShowWindow(SW_SHOW);
        heapCombo.ShowWindow(SW_SHOW);
    }
    if (search.countLabel != nullptr)
        GetDlgItem(kCandidateLabel)->SetWindowText(search.countLabel);

    ParserWiring wiring;
    wiring.ownerWindow = m_hWnd;
    wiring.reader = reader;
    wiring.statusLine = &statusText;
    wiring.volume = modePage->volume;
    m_parser->Wire(wiring);
    // Set before the worker starts, so Stop and exit can reach the parser at once.
    currentParser = m_parser.get();
    // Raised before AfxBeginThread. Raised after it, this could overwrite the 0 of a worker that
    // had already ended, leaving Next and Back refusing for good.
    threadRunning = 1;
    worker = AfxBeginThread(&advanceOptions::SearchThread, this);
    if (worker == nullptr) {
        threadRunning = 0;
        return false;
    }
    return true;
}

UINT advanceOptions::SearchThread(LPVOID page)
{
    auto* self = static_cast<advanceOptions*>(page);
    // No exception leaves the worker: it would end the program. The page
    // is left usable, with what the search found.
    try {
        self->runSearch();
    } catch (const std::exception&) {
        // A page being left by Back or exit gets no report and no changed controls.
        if (self->stopAll.load() == 0) {
            self->Report(L"The search ended: not enough memory to go on.");
            self->showWorkControls(SW_HIDE);
            self->backButton.EnableWindow(TRUE);
        }
        self->threadRunning = 0;
    }
    return 0;
}

void advanceOptions::runSearch()
{
    const CandidateSearchRow& search = m_row->candidates;
    if (search.searchStatus != nullptr)
        statusText.SetWindowText(search.searchStatus);
    // The search reads stopAll itself, so Back or exit can end it part-way.
    const CandidateSearchResult result = currentParser->SearchCandidates(maxFind, stopAll);
    // A search ended this way fills no lists and leaves Next disabled.
    if (result.abandoned || stopAll.load() != 0) {
        threadRunning = 0;
        return;
    }
    const CandidateLists lists = MakeCandidateLists(*m_row, result);
    // Each entry keeps its candidate's index: the list is sorted by text.
    const struct {
        CComboBox& combo;
        const std::vector<CString>& texts;
    } filled[] = {{candidateCombo, lists.candidates}, {clusterCombo, lists.clusters}, {heapCombo, lists.heaps}};
    for (const auto& list : filled) {
        for (std::size_t i = 0; i < list.texts.size(); ++i) {
            // AddString returns the entry's place in the sorted list, and the data set there
            // follows the entry as later ones are inserted. With texts "B" then "A", "B" goes in
            // at 0 with data 0; "A" then takes place 0 and "B" moves to 1, still holding data 0.
            const int at = list.combo.AddString(list.texts[i].GetString());
            if (at >= 0)
                list.combo.SetItemData(at, static_cast<DWORD_PTR>(i));
        }
        // The first entry in sorted order is preselected; an empty list keeps no selection.
        if (!list.texts.empty())
            list.combo.SetCurSel(0);
    }
    if (!lists.box.IsEmpty())
        Report(lists.box.GetString());
    showWorkControls(SW_HIDE);
    if (search.doneStatus != nullptr)
        statusText.SetWindowText(search.doneStatus);
    // Cleared before the buttons are enabled, since OnNext and OnBack refuse while it is 1.
    threadRunning = 0;
    backButton.EnableWindow(TRUE);
    nextButton.EnableWindow(TRUE);
}

void advanceOptions::showWorkControls(int show)
{
    progress.ShowWindow(show);
    stopButton.ShowWindow(show);
    pauseButton.ShowWindow(show);
    resumeButton.ShowWindow(show);
}

CandidateChoice ChoiceFromLists(const CComboBox& candidates, const CComboBox& clusters, const CComboBox& heaps)
{
    // A list with no selection leaves its part of the choice at its default, and the cluster value
    // is then taken from an empty text.
    CandidateChoice choice;
    const int candidate = candidates.GetCurSel();
    if (candidate >= 0)
        choice.candidate = static_cast<INT64>(candidates.GetItemData(candidate));
    choice.clusterValue = ClusterValueOf(entryText(clusters, clusters.GetCurSel()).GetString());
    const int heap = heaps.GetCurSel();
    if (heap >= 0)
        choice.heap = static_cast<INT64>(heaps.GetItemData(heap));
    return choice;
}

void advanceOptions::OnPause()
{
    // Ignored when no worker runs or WorkerAlive reports its thread gone.
    if (threadRunning.load() == 0 || !WorkerAlive(worker))
        return;
    worker->SuspendThread();
    statusText.SetWindowText(L"Pause button pressed");
}

void advanceOptions::OnResume()
{
    if (threadRunning.load() == 0 || !WorkerAlive(worker))
        return;
    worker->ResumeThread();
    statusText.SetWindowText(L"Resume button pressed");
}

void advanceOptions::OnStop()
{
    if (currentParser == nullptr)
        return;
    // Unlike Back and exit, Stop leaves stopAll at 0, so the worker still fills the lists with
    // what the search returned.
    currentParser->Frame().stopRequested = 1;
    statusText.SetWindowText(L"stop button pressed");
    // A paused search could not see the flag. Next and Back wait for the
    // worker to end: it lists what it found so far.
    WakeWorker(worker);
}

void advanceOptions::OnNext()
{
    if (threadRunning.load() != 0)
        return;
    if (candidateCombo.GetCurSel() < 0) {
        Report(kNoCandidateText);
        return;
    }
    // With no cluster selected, Next does nothing and shows no message.
    if (clusterCombo.GetCurSel() < 0)
        return;
    // The worker may still be past its last step: the results page uses
    // its parser only once it has ended.
    WaitForWorker(worker);
    CDialog* next = NewResultsPage();
    if (next != nullptr)
        ShowNextPage(*next, res::kResultsPage);
}

CDialog* advanceOptions::NewResultsPage()
{
    VolumeScanDlg* page = NewVolumeScanPage();
    // Tells the results page it was opened from the advanced mode.
    page->scanMode = kScanModeAdvanced;
    return page;
}

void advanceOptions::endWorker()
{
    stopAll = 1;
    // Both stop flags are raised before the wait; a page with no parser sets only stopAll.
    if (currentParser != nullptr)
        currentParser->Frame().stopRequested = 1;
    WaitForWorker(worker);
}

void advanceOptions::OnBack()
{
    if (threadRunning.load() != 0)
        return;
    endWorker();
    ShowPreviousPage();
}

void advanceOptions::OnCloseRequest()
{
    if (ConfirmCloseApplication())
        OnExit();
}

void advanceOptions::OnExit()
{
    stopAll = 1;
    if (currentParser != nullptr) {
        currentParser->Frame().stopRequested = 1;
        statusText.SetWindowText(L"All thread Stopped");
        // The search ends at its next test and reaches the page no more.
        currentParser->Frame().abandoned = 1;
    }
    endWorker();
    // DestroyWindow leads to PostNcDestroy, which deletes the page; its destructor then waits
    // again and releases the parser.
    DestroyWindow();
    EndProgram();
}

// The results page borrows the parser after the search.
VolumeParser* AdvancedOptionsParser(CWnd* page)
{
    auto* options = dynamic_cast<advanceOptions*>(page);
    // Null while the worker still runs, so the results page never shares the parser with the
    // search.
    return options != nullptr && options->threadRunning.load() == 0 ? options->currentParser : nullptr;
}
