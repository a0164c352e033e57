// The wizard from the image page to the recovery-mode page as the program
// has it, with the pages that are not part of the program yet (the results
// page, the raw-recovery page) stood in for, and with hooks that hold the
// volume list page's scan worker where a test needs it.
#pragma once

#include "wizard_test_support.h"

#include "wizard/parce_mode_ntfs_dlg.h"
#include "wizard/populate_drive_dlg.h"

#include <atomic>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <vector>

namespace page_chain {

// Back of the stand-ins of the results page (139) and the raw-recovery page (151).
constexpr int kResultsBack = 1057;
constexpr int kRawRecoveryBack = 1229;

// What a page after the recovery-mode or volume list page read from its
// parent when it opened.
struct Handed {
    int page = 0;
    VolumeInfo volume;
    ScanMode scanMode = kScanModeNone;
    BYTE driveFormatted = 0;
};

// What the test wants of the pages, and what they saw.
struct Chain {
    // The recovery-mode page's Next opens a stand-in of the results page;
    // otherwise the program's Next, which has no results page yet.
    bool resultsPageStandIn = true;
    // The volume list page's Next on "RAW" opens a stand-in of the
    // raw-recovery page; otherwise it opens none and stays.
    bool rawPageStandIn = false;
    int rawPagesAsked = 0;
    std::vector<Handed> handed;
    // Makes the advanced-options page the recovery-mode page's Next opens
    // (the program's own when empty).
    std::function<CDialog*()> newAdvancedOptionsPage;

    // The advance scan's worker is suspended at the first progress
    // position it sends (after the disk's first megabyte).
    bool holdScanAtFirstProgress = false;
    // Volume list pages deleted, and whether each one's scan worker (if it
    // had one) had ended before.
    std::vector<bool> volumeListPagesDeleted;

    // Waits until the worker is held — stopped at its next call into the
    // window layer — and gives its handle.
    HANDLE WaitForHeldScan();
    void ScanHeld(HANDLE worker);

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    HANDLE m_heldWorker = nullptr;
};

// Installs the edition as wizard_test::Install does, with stand-in
// templates for the results page and the raw-recovery page.
void Install(const EditionProfile& edition);

class VolumeListPageUnderTest : public PopulateDriveDlg {
public:
    explicit VolumeListPageUnderTest(Chain& chain) : m_chain(chain) {}
    ~VolumeListPageUnderTest() override;

protected:
    ParceModeNtfsDlg* NewRecoveryModePage() override;
    CDialog* NewRawRecoveryPage() override;
    afx_msg LRESULT OnProgressPosHeld(WPARAM position, LPARAM unused);

    DECLARE_MESSAGE_MAP()

private:
    Chain& m_chain;
    bool m_held = false;
};

class RecoveryModePageUnderTest : public ParceModeNtfsDlg {
public:
    explicit RecoveryModePageUnderTest(Chain& chain) : m_chain(chain) {}

protected:
    CDialog* NewResultsPage() override;
    CDialog* NewAdvancedOptionsPage() override;

private:
    Chain& m_chain;
};

// The results page or the raw-recovery page: it records what it read from
// its parent and goes back.
class NextPageStandIn : public WizardPage {
public:
    NextPageStandIn(Chain& chain, int templateId) : WizardPage(static_cast<UINT>(templateId)), m_chain(chain) {}

protected:
    BOOL OnInitDialog() override;
    void PostNcDestroy() override { delete this; }
    afx_msg void OnBack() { ShowPreviousPage(); }

    DECLARE_MESSAGE_MAP()

private:
    Chain& m_chain;
};

class ScanModePageUnderTest : public DriveParsingModes {
public:
    explicit ScanModePageUnderTest(Chain& chain) : m_chain(chain) {}

protected:
    CDialog* NewVolumeListPage(const VolumeListChoices& choices) override;

private:
    Chain& m_chain;
};

class ImagePageUnderTest : public VhdInputDialog {
public:
    explicit ImagePageUnderTest(Chain& chain) : m_chain(chain) {}

protected:
    DriveParsingModes* NewScanModePage() override { return new ScanModePageUnderTest(m_chain); }

private:
    Chain& m_chain;
};

// The wizard run on a headless user-interface thread.
struct ChainRun {
    Chain chain;
    ImagePageUnderTest page{chain};
    headless::Session session{[this] { return static_cast<int>(page.DoModal()); }};
    headless::Driver& driver = session.driver();
};

// The rows of a volume list as "number, file system, size, start sector",
// tab-separated, from the top.
std::vector<std::string> ListedVolumes(headless::Driver& driver);

// A volume list page that finds nothing and stays: the recovery-mode page
// is opened over it for a volume the test gives, as the volume list
// page's Next would.
class VolumeListHost : public VolumeListPageUnderTest {
public:
    using VolumeListPageUnderTest::VolumeListPageUnderTest;
    // On the user-interface thread: opens the recovery-mode page for `volume`.
    void OpenRecoveryModePage(const VolumeInfo& volume);

protected:
    void PostNcDestroy() override {}

private:
    VolumeInfo m_volume;
};

struct HostRun {
    Chain chain;
    VolumeListHost host{chain};
    headless::Session session{[this] { return static_cast<int>(host.DoModal()); }};
    headless::Driver& driver = session.driver();
};

} // namespace page_chain
