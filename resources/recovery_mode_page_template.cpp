/*
 * Builds the recovery-mode page's template: a banner, a frame of three mode radios, the
 * maximum-count edit with its hint, and the formatted-drive check box. Below them are the Back,
 * Next, Help and hidden Exit buttons. Only the frame's caption and the optional instruction line
 * come from the edition.
 */
#include "recovery_mode_page_template.h"

#include "dialog_frame.h"

#include "platform/ui/control_messages.h"

namespace res {

ui::DialogTemplate RecoveryModePageTemplate(const EditionTemplates& edition)
{
    using K = ui::ControlKind;
    using namespace recovery_mode_page;
    ui::DialogTemplate t = DialogFrame(kRecoveryModePage, L"Recovery Mode", WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    t.controls = {
        {K::Picture, IDC_STATIC, L"", {0, 0, 513, 60}, 0, false, static_cast<int>(kBannerImage)},
        {K::GroupBox, kModeGroup, edition.recoveryModeGroupText, {30, 72, 190, 78}},
        {K::RadioButton, kStandard, L"Standard", {46, 88, 80, 10}, WS_GROUP},
        {K::RadioButton, kAdvanced, L"Advanced", {46, 106, 80, 10}},
        {K::RadioButton, kDeep, L"Deep", {46, 124, 80, 10}},
        {K::Static, kMaxFindLabel, L"Please Enter Max File Systems to Find :", {240, 88, 150, 10}},
        {K::Edit, kMaxFind, L"", {394, 86, 40, 14}, ES_NUMBER},
        {K::Static, kMaxFindHint, L"( By  Default  it's  = 3 )", {240, 106, 150, 10}},
        {K::CheckBox, kDriveFormatted, L"Is Drive Formated..?", {240, 124, 120, 10}, WS_GROUP},
        {K::ImageButton, kBack, L"Back", {340, 274, 50, 16}, 0, false, static_cast<int>(kBackImage)},
        {K::ImageButton, kNext, L"Next", {396, 274, 50, 16}, 0, false, static_cast<int>(kNextImage)},
        {K::MenuButton, kHelpButton, L"Help", {452, 274, 50, 16}, 0, false, static_cast<int>(kHelpImage)},
        {K::PushButton, kExitButton, L"EXIT", {8, 274, 40, 16}, 0, true},
    };
    // A null instruction leaves the line out, so the number of controls differs by edition.
    if (edition.recoveryModeInstruction != nullptr)
        t.controls.push_back({K::Static, IDC_STATIC, edition.recoveryModeInstruction, {30, 166, 300, 10}});
    return t;
}

} // namespace res
