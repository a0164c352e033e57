// What the wizard's tests share: the edition and resources, a stand-in
// for the pages that follow the image page (dialog 152, so the frame's
// behaviour between pages can be driven before those pages exist), and the
// image page run headless.
#pragma once

#include "editions/brunsolt/brunsolt_edition.h"
#include "editions/calvether/calvether_edition.h"
#include "imaging/app_shared_state.h"
#include "platform/backend/headless/session.h"
#include "resources/application_resources.h"
#include "resources/product_info.h"
#include "resources/resource_ids.h"
#include "platform/ui/ui_thread.h"
#include "wizard/vhd_input_dialog.h"
#include "wizard/wizard_page.h"

#include <memory>

namespace wizard_test {

// Controls of the stand-in page.
constexpr int kNextPageNext = 1229;
constexpr int kNextPageBack = 1051;
constexpr int kNextPageProgress = 1027;

// Installs the edition and the resources, with the stand-in's template,
// and clears the shared state.
void Install(const EditionProfile& edition);

// A later page as the frame makes every one: close and exit end the
// program, Back returns, the worker's progress drives its bar. It deletes
// itself when its window goes.
class LaterPage : public WizardPage {
public:
    LaterPage() : WizardPage(res::kScanModePage) {}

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
        DDX_Control(exchange, kNextPageProgress, m_progress);
    }
    void OnBack() { ShowPreviousPage(); }
    void OnCloseBox();
    void PostNcDestroy() override { delete this; }

    CProgressCtrl m_progress;
    DECLARE_MESSAGE_MAP()
};

// The image page with the stand-in as the page its Next opens.
class ImagePageUnderTest : public VhdInputDialog {
public:
    int nextPagesMade = 0;

protected:
    CDialog* NewScanModePage() override
    {
        ++nextPagesMade;
        return new LaterPage;
    }
};

// The image page run modally on a headless user-interface thread.
struct ImagePageRun {
    ImagePageUnderTest page;
    headless::Session session{[this] { return static_cast<int>(page.DoModal()); }};
    headless::Driver& driver = session.driver();
};

} // namespace wizard_test
