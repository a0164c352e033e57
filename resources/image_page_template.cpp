/*
 * Builds the image page's dialog template from one edition's set. It holds a banner, the image
 * path with a browse button, the disk-type radio pair, and a frame of label/value statics for the
 * image's details. Below them are the Next, Help and hidden Exit buttons.
 */
#include "image_page_template.h"

#include "dialog_frame.h"
#include "resource_ids.h"

#include "platform/ui/control_messages.h"

namespace res {

ui::DialogTemplate ImagePageTemplate(const EditionTemplates& edition)
{
    using K = ui::ControlKind;
    using namespace image_page;
    // No width or height is passed, so the frame gets DialogFrame's default size, unlike the
    // raw-recovery page.
    ui::DialogTemplate t = DialogFrame(kImagePage, L"Image", WS_CAPTION | WS_SYSMENU | DS_SETFONT);
    t.controls = {
        {K::Picture, IDC_STATIC, L"", {0, 0, 513, 60}, 0, false, static_cast<int>(kBannerImage)},
        {K::Edit, kPathEdit, L"", {30, 84, 420, 14}},
        {K::PushButton, kBrowse, L"...", {456, 84, 26, 14}},
        {K::RadioButton, kDynamicDisk, L"Dynamic Disk", {30, 104, 80, 10}, WS_GROUP, !edition.diskTypeChoice},
        {K::RadioButton, kFixedDisk, L"Fixed Disk", {120, 104, 80, 10}, 0, !edition.diskTypeChoice},
        {K::GroupBox, kInformationGroup, L"File Information:", {30, 122, 452, 112}},
        {K::Static, kVersionLabel, L"File Format Version:", {46, 140, 110, 10}},
        {K::Static, kVersionValue, L"", {160, 140, 150, 10}},
        {K::Static, kSizeLabel, L"Size of HDD:", {46, 158, 110, 10}},
        {K::Static, kSizeValue, L"", {160, 158, 150, 10}},
        {K::Static, kSectorsLabel, edition.sectorsLabel, {46, 176, 110, 10}},
        {K::Static, kSectorsValue, L"", {160, 176, 150, 10}},
        {K::Static, kHeadsLabel, L"Head:", {46, 194, 110, 10}},
        {K::Static, kHeadsValue, L"", {160, 194, 150, 10}},
        {K::Static, kCylindersLabel, L"Cylinder:", {46, 212, 110, 10}},
        {K::Static, kCylindersValue, L"", {160, 212, 150, 10}},
        {K::ImageButton, kNext, L"Next", {396, 274, 50, 16}, 0, false, static_cast<int>(kNextImage)},
        {K::MenuButton, kHelpButton, L"Help", {452, 274, 50, 16}, 0, false, static_cast<int>(kHelpImage)},
        {K::PushButton, kExitButton, L"EXIT", {8, 274, 40, 16}, 0, true},
    };
    return t;
}

} // namespace res
