// The road to the results page for its tests: the program's own pages,
// from the image page through the scan-mode, volume list and recovery-mode
// pages. A test that needs a volume record no disk gives (an unknown file
// system, say) edits the chosen record: the volume list page and the
// recovery-mode page then stand in as small pages that do what the results
// page relies on: the volume list stand-in (dialog 134) makes the
// edition's reader, opens it on the image and reads the partition tables;
// its Next takes the volume the test chose; the recovery-mode stand-in
// (dialog 136) holds that volume and the mode the test chose, as the real
// page does, and its Next opens the results page. The stand-ins are made
// from the real pages' templates, whose Next and Back they handle.
#pragma once

#include "wizard_test_support.h"

#include "wizard/recovery_mode_choice.h"
#include "wizard/volume_scan_dlg.h"

#include <functional>
#include <string>

namespace results_road {

constexpr int kRecoveryModePage = 136;
constexpr int kVolumeListNext = 1046;
constexpr int kVolumeListBack = 1036;
constexpr int kRecoveryModeNext = 1053;
constexpr int kRecoveryModeBack = 1051;

// What the user picks on the stand-ins.
struct Choice {
    // Index into the partition-table scan's volumes.
    std::size_t volume = 0;
    ScanMode mode = kScanModeStandard;
    // The volume list comes from the advance scan (sector by sector) and,
    // with a file system given, the volume is the first row of it.
    bool advanceScan = false;
    const wchar_t* volumeFileSystem = nullptr;
    // Changes the picked volume's record before the recovery-mode page
    // takes it (an unknown file system, say).
    std::function<void(VolumeInfo&)> edit;
};
Choice& TheChoice();

// Installs the edition, the resources and the stand-ins' templates.
void Install(const EditionProfile& edition);

class VolumeListStandIn : public WizardPage {
public:
    VolumeListStandIn() : WizardPage(res::kVolumeListPage) {}
    std::vector<VolumeInfo> volumes;

protected:
    BOOL OnInitDialog() override;
    void OnNext();
    void OnBack() { ShowPreviousPage(); }
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};

class RecoveryModeStandIn : public WizardPage, public RecoveryModeChoice {
public:
    RecoveryModeStandIn() : WizardPage(kRecoveryModePage) {}

protected:
    void OnNext();
    void OnBack() { ShowPreviousPage(); }
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};

class ScanModePage : public DriveParsingModes {
protected:
    CDialog* NewVolumeListPage(const VolumeListChoices& choices) override
    {
        if (TheChoice().edit)
            return new VolumeListStandIn;
        return DriveParsingModes::NewVolumeListPage(choices);
    }
};

class ImagePage : public VhdInputDialog {
protected:
    DriveParsingModes* NewScanModePage() override { return new ScanModePage; }
};

// The image page run modally on a headless user-interface thread.
struct Run {
    ImagePage page;
    headless::Session session{[this] { return static_cast<int>(page.DoModal()); }};
    headless::Driver& driver = session.driver();
};

// From the image page to the shown results page: the image chosen, the
// scan, the volume and the mode of TheChoice().
void GoToResults(Run& run, const std::string& image);

// From the image page to the recovery-mode page of the first volume of the
// fixture `image`, found by the standard scan.
void GoToRecoveryMode(headless::Driver& driver, const std::string& image);

} // namespace results_road
