#include "wizard_test_support.h"

#include "imaging/read_write_interface.h"
#include "platform/ui/dialog_template.h"

namespace wizard_test {

void Install(const EditionProfile& edition)
{
    InstallEdition(edition);
    res::RegisterApplicationResources();
    using K = ui::ControlKind;
    ui::DialogTemplate page;
    page.id = res::kVolumeListPage;
    page.caption = L"Volume list";
    page.style = WS_CAPTION | WS_SYSMENU;
    page.cx = 513;
    page.cy = 300;
    page.fontFace = L"MS Shell Dlg";
    page.controls = {
        {K::ProgressBar, kVolumeListProgress, L"", {30, 200, 450, 10}},
        {K::ImageButton, kVolumeListBack, L"Back", {396, 274, 50, 16}},
        {K::MenuButton, res::kHelpButton, L"Help", {452, 274, 50, 16}},
        {K::PushButton, res::kExitButton, L"Exit", {8, 274, 40, 16}, 0, true},
    };
    ui::RegisterDialogTemplate(page);
    AppSharedState& state = AppState();
    delete state.g_imageReader;
    state.g_imageReader = nullptr;
    state.g_diskSectorCount = 0;
    state.g_imagePageId = 0;
}

BEGIN_MESSAGE_MAP(VolumeListStandIn, WizardPage)
    ON_BN_CLICKED(kVolumeListBack, &VolumeListStandIn::OnBack)
    ON_BN_CLICKED(res::kCloseBox, &VolumeListStandIn::OnCloseBox)
END_MESSAGE_MAP()

void VolumeListStandIn::OnCloseBox()
{
    if (ConfirmCloseApplication()) {
        OnCancel();
        EndProgram();
    }
}

CDialog* ScanModePageUnderTest::NewVolumeListPage(const VolumeListChoices& choices)
{
    m_imagePage.handedChoices.push_back(choices);
    if (m_imagePage.noVolumeListPage)
        return nullptr;
    if (m_imagePage.volumeListCreationFails) {
        m_imagePage.failedPages.push_back(std::make_unique<VolumeListStandIn>(true));
        return m_imagePage.failedPages.back().get();
    }
    return new VolumeListStandIn;
}

} // namespace wizard_test
