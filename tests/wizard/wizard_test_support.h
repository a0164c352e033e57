// What the wizard's tests share: the edition and resources, a stand-in
// for the volume list page that the scan-mode page's Next opens (made from
// dialog 134, so the frame and what the scan-mode page hands over can be
// driven without a scan), and the image page run headless.
#pragma once

#include "editions/brunsolt/brunsolt_edition.h"
#include "editions/calvether/calvether_edition.h"
#include "imaging/app_shared_state.h"
#include "platform/backend/headless/session.h"
#include "resources/application_resources.h"
#include "resources/product_info.h"
#include "resources/resource_ids.h"
#include "platform/ui/ui_thread.h"
#include "wizard/drive_parsing_modes.h"
#include "wizard/vhd_input_dialog.h"
#include "wizard/wizard_page.h"

#include <memory>
#include <vector>

namespace wizard_test {

// Controls of the volume list page the stand-in uses.
constexpr int kVolumeListBack = res::volume_list_page::kBack;
constexpr int kVolumeListProgress = res::volume_list_page::kProgress;

// Installs the edition and the resources and clears the shared state.
void Install(const EditionProfile& edition);

// A later page as the frame makes every one: close and exit end the
// program, Back returns, the worker's progress drives its bar. It deletes
// itself when its window goes; one made to fail its creation does not.
class VolumeListStandIn : public WizardPage {
public:
    explicit VolumeListStandIn(bool failCreation = false)
        : WizardPage(res::kVolumeListPage), m_failCreation(failCreation) {}

    BOOL Create(UINT templateId, CWnd* parent = nullptr) override
    {
        return m_failCreation ? FALSE : WizardPage::Create(templateId, parent);
    }

protected:
    BOOL OnInitDialog() override
    {
        WizardPage::OnInitDialog();
        SetWorkerProgressBar(&m_progress);
        return TRUE;
    }
    void DoDataExchange(CDataExchange* exchange) override
    {
        WizardPage::DoDataExchange(exchange);
        DDX_Control(exchange, kVolumeListProgress, m_progress);
    }
    void OnBack() { ShowPreviousPage(); }
    void OnCloseBox();
    void PostNcDestroy() override { delete this; }

    CProgressCtrl m_progress;
    bool m_failCreation;
    DECLARE_MESSAGE_MAP()
};

class ImagePageUnderTest;

// The scan-mode page with the stand-in as the page its Next opens; what
// Next hands over is kept by the image page under test.
class ScanModePageUnderTest : public DriveParsingModes {
public:
    explicit ScanModePageUnderTest(ImagePageUnderTest& imagePage) : m_imagePage(imagePage) {}

protected:
    CDialog* NewVolumeListPage(const VolumeListChoices& choices) override;

private:
    ImagePageUnderTest& m_imagePage;
};

// The image page whose Next opens the scan-mode page under test.
class ImagePageUnderTest : public VhdInputDialog {
public:
    int scanModePagesMade = 0;
    // What the scan-mode pages' Next handed to the volume list page.
    std::vector<VolumeListChoices> handedChoices;
    // Next of the scan-mode page makes no volume list page (as the program
    // does until that page exists), or one whose creation fails.
    bool noVolumeListPage = false;
    bool volumeListCreationFails = false;
    // Pages whose creation failed: the scan-mode page keeps no hold of them.
    std::vector<std::unique_ptr<VolumeListStandIn>> failedPages;

protected:
    DriveParsingModes* NewScanModePage() override
    {
        ++scanModePagesMade;
        return new ScanModePageUnderTest(*this);
    }
};

// The image page run modally on a headless user-interface thread.
struct ImagePageRun {
    ImagePageUnderTest page;
    headless::Session session{[this] { return static_cast<int>(page.DoModal()); }};
    headless::Driver& driver = session.driver();
};

} // namespace wizard_test
