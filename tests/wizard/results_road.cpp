/*
 * Walks a wizard test from the image page to the results page, and supplies the volume list and
 * recovery-mode pages used when a test edits the chosen volume record. Install resets the shared
 * Choice and the globals the pages read, so tests set Choice after it. GoToResults presses through
 * the pages by control id. Without an edit it picks a row and a mode on the program's own pages.
 * With an edit, ScanModePage opens VolumeListStandIn, whose Next edits a copy of the chosen volume
 * and opens RecoveryModeStandIn, whose Next opens the scan page.
 */
#include "results_road.h"

#include "support/fixtures.h"

#include "imaging/partition.h"
#include "imaging/read_write_interface.h"
#include "platform/win32/text_encoding.h"
#include "wizard/app_globals.h"

namespace results_road {

namespace {

// Hands the partition read the test's vector so the volumes it finds land there; row, filter and
// progress callbacks do nothing.
class TableOwner : public VolumeScanOwner {
public:
    explicit TableOwner(std::vector<VolumeInfo>& volumes) : m_volumes(volumes) {}
    std::vector<VolumeInfo>& Volumes() override { return m_volumes; }
    void InsertVolumeRowAtTop(const VolumeListRow&, std::unique_ptr<VolumeInfo>) override {}
    void EnableFilterEntries(bool) override {}
    void OnProgressRange(WPARAM, LPARAM) override {}
    void OnProgressPos(WPARAM, LPARAM) override {}

private:
    // A reference, so the owner must not outlive the vector; in OnInitDialog it lives only for
    // ReadPartitionTable.
    std::vector<VolumeInfo>& m_volumes;
};

} // namespace

Choice& TheChoice()
{
    // One Choice, shared by the pages and GoToResults.
    static Choice choice;
    return choice;
}

void Install(const EditionProfile& edition)
{
    wizard_test::Install(edition);
    // As the program starts: the tree's messages and the theme library.
    RegisterCheckTreeMessages();
    if (g_hThemeDll == nullptr)
        LoadThemeLibrary();
    AppState().g_rootItemText = L"ROOT";
    // Clears any settings left by an earlier test.
    TheChoice() = Choice();
}

BEGIN_MESSAGE_MAP(VolumeListStandIn, WizardPage)
    ON_BN_CLICKED(kVolumeListNext, &VolumeListStandIn::OnNext)
    ON_BN_CLICKED(kVolumeListBack, &VolumeListStandIn::OnBack)
END_MESSAGE_MAP()

BOOL VolumeListStandIn::OnInitDialog()
{
    WizardPage::OnInitDialog();
    // As the volume list page does after a Browse: a new reader of the
    // edition, opened on the scan-mode page's image.
    AppSharedState& state = AppState();
    // Deletes any reader an earlier page made before replacing it.
    delete state.g_imageReader;
    state.g_imageReader = ActiveEdition().newImageReader();
    const auto* scanMode = dynamic_cast<DriveParsingModes*>(CWnd::FromHandlePermanent(GetParent()->GetSafeHwnd()));
    // If the parent is not a DriveParsingModes or the open fails, volumes stays empty and OnNext
    // does nothing.
    if (scanMode != nullptr && state.g_imageReader->Open(scanMode->imagePath)) {
        TableOwner owner(volumes);
        Partition partition;
        partition.owner = &owner;
        partition.ReadPartitionTable(state.g_imageReader);
    }
    return TRUE;
}

void VolumeListStandIn::OnNext()
{
    // For example, index 2 with two volumes found leaves the page where it is.
    if (TheChoice().volume >= volumes.size())
        return;
    auto* next = new RecoveryModeStandIn;
    next->volume = volumes[TheChoice().volume];
    if (TheChoice().edit)
        TheChoice().edit(next->volume);
    next->scanMode = TheChoice().mode;
    // A page that is never shown is deleted here; a shown one deletes itself in PostNcDestroy.
    if (!ShowNextPage(*next, kRecoveryModePage))
        delete next;
}

BEGIN_MESSAGE_MAP(RecoveryModeStandIn, WizardPage)
    ON_BN_CLICKED(kRecoveryModeNext, &RecoveryModeStandIn::OnNext)
    ON_BN_CLICKED(kRecoveryModeBack, &RecoveryModeStandIn::OnBack)
END_MESSAGE_MAP()

void RecoveryModeStandIn::OnNext()
{
    VolumeScanDlg* next = NewVolumeScanPage();
    if (!ShowNextPage(*next, res::kResultsPage))
        delete next;
}

void GoToResults(Run& run, const std::string& image)
{
    auto& driver = run.driver;
    driver.Press(res::image_page::kBrowse);
    driver.AnswerFileDialog(Utf8ToWide(image));
    driver.Press(res::image_page::kNext);
    if (TheChoice().advanceScan)
        driver.Press(res::scan_mode_page::kAdvanceScan);
    driver.Press(res::scan_mode_page::kNext);
    if (!TheChoice().edit) {
        if (TheChoice().advanceScan) {
            driver.AnswerMessageBox(IDOK);
            driver.WaitForWorkers();
        }
        // The scan lists the volumes in the order it finds them.
        int row = static_cast<int>(TheChoice().volume);
        if (TheChoice().volumeFileSystem != nullptr) {
            const int rows = driver.ListRowCount(res::volume_list_page::kList);
            for (row = 0; row < rows; ++row) {
                const auto texts = driver.ListRowTexts(res::volume_list_page::kList, row);
                if (texts.size() > 1 && texts[1] == TheChoice().volumeFileSystem)
                    break;
            }
        }
        driver.ClickListRow(res::volume_list_page::kList, row);
        driver.Press(res::volume_list_page::kNext);
        driver.Press(TheChoice().mode == kScanModeDeep ? res::recovery_mode_page::kDeep : res::recovery_mode_page::kStandard);
        driver.Press(res::recovery_mode_page::kNext);
        return;
    }
    driver.Press(kVolumeListNext);
    driver.Press(kRecoveryModeNext);
}

void GoToRecoveryMode(headless::Driver& driver, const std::string& image)
{
    driver.Press(res::image_page::kBrowse);
    // Unlike GoToResults, this resolves the fixture name itself and always takes the standard
    // scan's first row.
    driver.AnswerFileDialog(Utf8ToWide(fixtures::Path(image)));
    driver.Press(res::image_page::kNext);
    driver.Press(res::scan_mode_page::kNext);
    driver.ClickListRow(res::volume_list_page::kList, 0);
    driver.Press(res::volume_list_page::kNext);
}

} // namespace results_road
