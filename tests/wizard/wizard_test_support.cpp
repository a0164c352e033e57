#include "wizard_test_support.h"

#include "imaging/read_write_interface.h"

namespace wizard_test {

void Install(const EditionProfile& edition)
{
    InstallEdition(edition);
    res::RegisterApplicationResources();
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
