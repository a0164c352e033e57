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
    page.id = res::kScanModePage;
    page.caption = L"Next page";
    page.style = WS_CAPTION | WS_SYSMENU;
    page.cx = 513;
    page.cy = 300;
    page.fontFace = L"MS Shell Dlg";
    page.controls = {
        {K::ProgressBar, kNextPageProgress, L"", {30, 200, 450, 10}},
        {K::ImageButton, kNextPageNext, L"Next", {340, 274, 50, 16}},
        {K::ImageButton, kNextPageBack, L"Back", {396, 274, 50, 16}},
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

BEGIN_MESSAGE_MAP(LaterPage, WizardPage)
    ON_BN_CLICKED(kNextPageBack, &LaterPage::OnBack)
    ON_BN_CLICKED(res::kCloseBox, &LaterPage::OnCloseBox)
END_MESSAGE_MAP()

void LaterPage::OnCloseBox()
{
    if (ConfirmCloseApplication()) {
        OnCancel();
        EndProgram();
    }
}

} // namespace wizard_test
