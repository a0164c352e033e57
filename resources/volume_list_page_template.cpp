/*
 * Builds the volume list page template, which takes no edition and so is the same in both. It is
 * the only one of these pages with WS_THICKFRAME, which gives the dialog a sizing border. On the
 * left, a group box holds the volume list and its filter and add buttons. On the right, a
 * custom-settings checkbox heads a group with the selected volume, start and end sector edits with
 * spinners, and a file-system combo. Progress, stop, status and navigation fill the bottom.
 */
#include "volume_list_page_template.h"

#include "dialog_frame.h"
#include "resource_ids.h"

#include "platform/ui/control_messages.h"
#include "platform/ui/list_view.h"

namespace res {

ui::DialogTemplate VolumeListPageTemplate()
{
    using K = ui::ControlKind;
    using namespace volume_list_page;
    // WS_THICKFRAME sets this page apart from the two fixed-size pages.
    ui::DialogTemplate t = DialogFrame(kVolumeListPage, L"Volume List", WS_CAPTION | WS_SYSMENU | WS_THICKFRAME | DS_SETFONT);
    // Each UpDown starts at x 487, right where its edit ends (408 + 78 = 486), with the same y and
    // height, so it sits against the edit's right side. The combo's height of 80 covers its
    // dropped-down list, not just the visible field. CBS_SORT keeps the file-system names in
    // sorted order.
    t.controls = {
        {K::Picture, IDC_STATIC, L"", {0, 0, 513, 60}, 0, false, static_cast<int>(kBannerImage)},
        {K::GroupBox, IDC_STATIC, L"Volume List:", {10, 64, 330, 174}},
        {K::ListView, kList, L"", {16, 76, 318, 140}, LVS_SHOWSELALWAYS},
        {K::ImageButton, kFilterEntries, L"Filter Entries", {16, 220, 80, 14}, 0, false, static_cast<int>(kFilterImage)},
        {K::ImageButton, kAddCustomVolume, L"Add Custom Volume", {102, 220, 96, 14}, 0, false,
         static_cast<int>(kAddImage)},
        {K::CheckBox, kCustomSettings, L"Custom Settings For Selected Volume ", {350, 64, 154, 10}},
        {K::GroupBox, kCustomGroup, L"", {346, 76, 160, 112}},
        {K::Static, kSelectedVolumeLabel, L"Selected Volume :", {354, 88, 64, 10}},
        {K::Static, kSelectedVolume, L"", {422, 88, 74, 10}},
        {K::Static, kStartLabel, L"Start Sector:", {354, 106, 50, 10}},
        {K::Edit, kStartSector, L"", {408, 104, 78, 14}, ES_NUMBER},
        {K::UpDown, kStartSpin, L"", {487, 104, 10, 14}},
        {K::Static, kEndLabel, L"End Sector :", {354, 124, 50, 10}},
        {K::Edit, kEndSector, L"", {408, 122, 78, 14}, ES_NUMBER},
        {K::UpDown, kEndSpin, L"", {487, 122, 10, 14}},
        {K::Static, kFileSystemLabel, L"Treat file system as:", {354, 144, 90, 10}},
        {K::ComboBox, kFileSystem, L"", {354, 156, 143, 80}, CBS_SORT},
        {K::ProgressBar, kProgress, L"", {10, 244, 420, 10}},
        {K::ImageButton, kStop, L"Stop", {436, 242, 50, 14}, 0, false, static_cast<int>(kStopImage)},
        {K::Static, kStatus, L"", {10, 260, 420, 10}},
        {K::ImageButton, kBack, L"Back", {340, 274, 50, 16}, 0, false, static_cast<int>(kBackImage)},
        {K::ImageButton, kNext, L"Next", {396, 274, 50, 16}, 0, false, static_cast<int>(kNextImage)},
        {K::MenuButton, kHelpButton, L"Help", {452, 274, 50, 16}, 0, false, static_cast<int>(kHelpImage)},
        {K::PushButton, kExitButton, L"EXIT", {8, 274, 40, 16}, 0, true},
    };
    // The template is built anew on each call; nothing is cached.
    return t;
}

} // namespace res
