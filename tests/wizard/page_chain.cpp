#include "page_chain.h"

#include "imaging/app_shared_state.h"
#include "platform/ui/dialog_template.h"
#include "platform/win32/text_encoding.h"

namespace page_chain {

// Waits up to 30 seconds for ScanHeld to publish a handle, then up to 30000 ms for that thread to
// stop, and throws DriverError on either timeout. The predicate form of wait_for also covers a
// notify that came before the wait began.
HANDLE Chain::WaitForHeldScan()
{
    std::unique_lock<std::mutex> guard(m_lock);
    if (!m_changed.wait_for(guard, std::chrono::seconds(30), [&] { return m_heldWorker != nullptr; }))
        throw headless::DriverError("the scan worker was never held");
    if (!WaitUntilThreadStops(m_heldWorker, 30000))
        throw headless::DriverError("the scan worker did not stop");
    return m_heldWorker;
}

void Chain::ScanHeld(HANDLE worker)
{
    {
        std::lock_guard<std::mutex> guard(m_lock);
        // The handle is written under the lock so the waiter's predicate reads it consistently;
        // the notify follows once the lock is released.
        m_heldWorker = worker;
    }
    m_changed.notify_all();
}

void Install(const EditionProfile& edition)
{
    wizard_test::Install(edition);
    using K = ui::ControlKind;
    for (const auto& [id, back] : {std::pair{res::kResultsPage, kResultsBack}, std::pair{res::kRawRecoveryPage, kRawRecoveryBack}}) {
        ui::DialogTemplate page;
        page.id = id;
        page.caption = L"Stand-in";
        page.style = WS_CAPTION | WS_SYSMENU;
        page.cx = 513;
        page.cy = 300;
        page.fontFace = L"MS Shell Dlg";
        page.controls = {
            {K::ImageButton, back, L"Back", {340, 274, 50, 16}},
            {K::MenuButton, res::kHelpButton, L"Help", {452, 274, 50, 16}},
        };
        ui::RegisterDialogTemplate(page);
    }
}

BEGIN_MESSAGE_MAP(VolumeListPageUnderTest, PopulateDriveDlg)
    ON_MESSAGE(WM_WORKER_PROGRESS_POS, &VolumeListPageUnderTest::OnProgressPosHeld)
END_MESSAGE_MAP()

VolumeListPageUnderTest::~VolumeListPageUnderTest()
{
    // A zero-timeout wait returns WAIT_OBJECT_0 only for a thread that has finished; a page that
    // never had a worker counts as ended.
    const bool workerEnded = m_scanThread == nullptr || WaitForSingleObject(m_scanThread->m_hThread, 0) == WAIT_OBJECT_0;
    m_chain.volumeListPagesDeleted.push_back(workerEnded);
}

ParceModeNtfsDlg* VolumeListPageUnderTest::NewRecoveryModePage() { return new RecoveryModePageUnderTest(m_chain); }

CDialog* VolumeListPageUnderTest::NewRawRecoveryPage()
{
    ++m_chain.rawPagesAsked;
    return m_chain.rawPageStandIn ? new NextPageStandIn(m_chain, res::kRawRecoveryPage) : nullptr;
}

LRESULT VolumeListPageUnderTest::OnProgressPosHeld(WPARAM position, LPARAM unused)
{
    // The base handler runs first, so the position is shown before the worker is held.
    const LRESULT result = OnProgressPos(position, unused);
    // The worker waits for this message; it stops at its next call into
    // the window layer: having read the next megabyte, before it reports
    // anything found there.
    if (m_chain.holdScanAtFirstProgress && !m_held && m_scanThread != nullptr) {
        m_held = true;
        SuspendThread(m_scanThread->m_hThread);
        m_chain.ScanHeld(m_scanThread->m_hThread);
    }
    return result;
}

CDialog* RecoveryModePageUnderTest::NewResultsPage()
{
    return m_chain.resultsPageStandIn ? new NextPageStandIn(m_chain, res::kResultsPage) : nullptr;
}

CDialog* RecoveryModePageUnderTest::NewAdvancedOptionsPage()
{
    return m_chain.newAdvancedOptionsPage ? m_chain.newAdvancedOptionsPage() : ParceModeNtfsDlg::NewAdvancedOptionsPage();
}

BEGIN_MESSAGE_MAP(NextPageStandIn, WizardPage)
    ON_BN_CLICKED(kResultsBack, &NextPageStandIn::OnBack)
    ON_BN_CLICKED(kRawRecoveryBack, &NextPageStandIn::OnBack)
END_MESSAGE_MAP()

BOOL NextPageStandIn::OnInitDialog()
{
    WizardPage::OnInitDialog();
    // What the results page reads from the recovery-mode page, and the
    // raw-recovery page from the volume list page.
    Handed handed;
    handed.page = static_cast<int>(m_nIDTemplate);
    handed.driveFormatted = AppState().g_driveFormatted;
    // What gets recorded depends on the parent: a recovery-mode page gives its volume and scan
    // mode, a volume list page its selected volume if one is set.
    if (auto* modePage = dynamic_cast<ParceModeNtfsDlg*>(GetParent())) {
        handed.volume = modePage->volume;
        handed.scanMode = modePage->scanMode;
    } else if (auto* volumeList = dynamic_cast<PopulateDriveDlg*>(GetParent())) {
        if (volumeList->selectedVolume != nullptr)
            handed.volume = *volumeList->selectedVolume;
    }
    m_chain.handed.push_back(handed);
    return TRUE;
}

CDialog* ScanModePageUnderTest::NewVolumeListPage(const VolumeListChoices& choices)
{
    auto* page = new VolumeListPageUnderTest(m_chain);
    page->TakeChoices(choices);
    return page;
}

std::vector<std::string> ListedVolumes(headless::Driver& driver)
{
    std::vector<std::string> lines;
    const int rows = driver.ListRowCount(res::volume_list_page::kList);
    for (int row = 0; row < rows; ++row) {
        std::string line;
        for (const std::wstring& text : driver.ListRowTexts(res::volume_list_page::kList, row))
            line += (line.empty() ? "" : "\t") + WideToUtf8(text);
        lines.push_back(line);
    }
    return lines;
}

void VolumeListHost::OpenRecoveryModePage(const VolumeInfo& volume)
{
    m_volume = volume;
    // selectedVolume points at the host's own copy, so it outlives the caller's argument while the
    // recovery-mode page reads it.
    selectedVolume = &m_volume;
    ParceModeNtfsDlg* page = NewRecoveryModePage();
    page->prevPageId = res::kVolumeListPage;
    ShowNextPage(*page, res::kRecoveryModePage);
}

} // namespace page_chain
